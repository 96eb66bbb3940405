/*
 * Reduces an http or https address to the origin text a browser reports, so the bridge can compare
 * the two as plain strings. Any address it cannot read yields empty text, which matches no page.
 */
#include "web/page_origin.h"

#include <algorithm>
#include <cctype>

namespace web_bridge {

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

}  // namespace

std::string OriginOf(const std::string& address) {
  const std::size_t colon = address.find(':');
  if (colon == std::string::npos) return {};
  const std::string scheme = Lower(address.substr(0, colon));
  if (scheme != "http" && scheme != "https") return {};
  // Browsers read a backslash as a slash in web addresses.
  std::size_t at = colon + 1;
  for (int slash = 0; slash < 2; ++slash, ++at)
    if (at >= address.size() || (address[at] != '/' && address[at] != '\\')) return {};
  std::string authority = address.substr(at, address.find_first_of("/\\?#", at) - at);
  if (const std::size_t user = authority.rfind('@'); user != std::string::npos) authority.erase(0, user + 1);

  // An IPv6 host is in brackets; the port follows the last colon after it.
  const std::size_t hostEnd = authority.rfind(']');
  // For "[::1]:8080", hostEnd is 4 and the search from there finds the colon at 5, so the host is
  // "[::1]" and the port "8080". Without brackets, the first colon ends the host.
  const std::size_t portColon = authority.find(':', hostEnd == std::string::npos ? 0 : hostEnd);
  const std::string host = Lower(authority.substr(0, portColon));
  if (host.empty() || host == "[]") return {};
  std::string origin = scheme + "://" + host;
  if (portColon == std::string::npos) return origin;
  const std::string port = authority.substr(portColon + 1);
  if (port.empty()) return origin;  // "host:" is the default port
  if (port.size() > 5 || !std::all_of(port.begin(), port.end(), [](unsigned char c) { return std::isdigit(c); }))
    return {};
  const long number = std::stol(port);
  if (number > 65535) return {};
  if ((scheme == "http" && number == 80) || (scheme == "https" && number == 443)) return origin;
  return origin + ":" + std::to_string(number);
}

}  // namespace web_bridge
