/*
 * Parses an Origin value only far enough to isolate its host and optional port, then compares the
 * lowercased host with the three loopback spellings.
 */
#include "sdk/loopback_origin.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace HobraSdk {
namespace {

bool isPort(std::string_view text) {
  return !text.empty() && std::ranges::all_of(text, [](unsigned char c) { return std::isdigit(c) != 0; });
}

}  // namespace

bool IsLoopbackOrigin(std::string_view origin) {
  std::size_t separator = origin.find("://");
  // No "://" at all, as in "null", or nothing before it, as in "://localhost", is foreign.
  if (separator == std::string_view::npos || separator == 0) return false;
  std::string_view authority = origin.substr(separator + 3);

  // An IPv6 host is bracketed; otherwise the host ends at the port's colon.
  std::size_t hostEnd = authority.starts_with('[') ? authority.find(']') : authority.find(':');
  if (authority.starts_with('[')) {
    if (hostEnd == std::string_view::npos) return false;
    // Keeps the closing bracket in the host, so "[::1]" compares whole.
    ++hostEnd;
  }
  hostEnd = std::min(hostEnd, authority.size());
  std::string_view rest = authority.substr(hostEnd);
  // Only ":" followed by at least one digit may follow the host; "localhost:" is refused.
  if (!rest.empty() && !(rest.front() == ':' && isPort(rest.substr(1)))) return false;

  std::string host(authority.substr(0, hostEnd));
  std::ranges::transform(host, host.begin(), [](unsigned char c) { return std::tolower(c); });
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace HobraSdk
