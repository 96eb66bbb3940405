/*
 * Decides whether a payment address belongs to the publisher, and rewrites it before the payment
 * page opens. originOf splits an address into scheme, host and port, and IsPublisherPayAddress
 * compares the address's parts with those of the web SDK base. isUnder matches a host against a
 * domain only on a label boundary. The Origin parts are views into the caller's text, so they live
 * only as long as that text.
 */
#include "app/lib/pay_address.h"

#include <algorithm>
#include <optional>

namespace app {
namespace {

struct Origin {
  std::string_view scheme, host, port;
  bool operator==(const Origin&) const = default;
};

bool isHostCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-'; }

// Scheme, host and port of "scheme://host[:port][/?#...]", or nothing for anything else.
std::optional<Origin> originOf(std::string_view address) {
  // Any byte from 0 to space, or DEL, refuses the whole address.
  if (std::any_of(address.begin(), address.end(),
                  [](char c) { return static_cast<unsigned char>(c) <= 0x20 || c == 0x7F; }))
    return std::nullopt;
  const std::size_t colon = address.find("://");
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Origin origin;
  origin.scheme = address.substr(0, colon);
  if (!std::all_of(origin.scheme.begin(), origin.scheme.end(), [](char c) { return c >= 'a' && c <= 'z'; }))
    return std::nullopt;
  std::string_view authority = address.substr(colon + 3);
  // The authority ends at the first of these four characters; the rest of the address is not
  // examined.
  authority = authority.substr(0, authority.find_first_of("/?#\\"));
  if (const std::size_t portColon = authority.find(':'); portColon != std::string_view::npos) {
    origin.port = authority.substr(portColon + 1);
    authority = authority.substr(0, portColon);
    // The port must be one or more digits; its value is not range-checked.
    if (origin.port.empty() ||
        !std::all_of(origin.port.begin(), origin.port.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return std::nullopt;
  }
  origin.host = authority;  // user information, brackets and escapes fail the host's characters
  if (origin.host.empty() || !std::all_of(origin.host.begin(), origin.host.end(), isHostCharacter)) return std::nullopt;
  return origin;
}

// "pay.example.com" is under "example.com" but "evilexample.com" is not: the character before the
// suffix must be a dot.
bool isUnder(std::string_view host, std::string_view domain) {
  return host == domain ||
         (host.size() > domain.size() && host.ends_with(domain) && host[host.size() - domain.size() - 1] == '.');
}

}  // namespace

bool IsPublisherPayAddress(std::string_view address, std::string_view webSdkBase) {
  const std::optional<Origin> pay = originOf(address), publisher = originOf(webSdkBase);
  if (!pay || !publisher) return false;
  if (*pay == *publisher) return true;
  // Beyond the exact origin, only https is accepted, and the pay address's port is not compared.
  if (pay->scheme != "https") return false;
  const std::string_view host = publisher->host;
  const bool numeric = std::all_of(host.begin(), host.end(), [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
  if (numeric) return pay->host == host;
  // The parent domain of a name of three labels or more; a shorter name stands for itself.
  const std::string_view domain =
      std::count(host.begin(), host.end(), '.') >= 2 ? host.substr(host.find('.') + 1) : host;
  return isUnder(pay->host, domain);
}

std::string RewritePayAddress(std::string address) {
  static constexpr std::string_view kFind = "&sub=";
  static constexpr std::string_view kReplace = "%26sub%3D";
  // Searching again from at + kReplace.size() skips the inserted text; "a&sub=1&sub=2" becomes
  // "a%26sub%3D1%26sub%3D2".
  for (std::size_t at = address.find(kFind); at != std::string::npos; at = address.find(kFind, at + kReplace.size()))
    address.replace(at, kFind.size(), kReplace);
  return address;
}

}  // namespace app
