#include "platform/browser/proxy_arguments.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace platform::browser {
namespace {

// A variable as libcurl reads it: set and not empty.
std::optional<std::string> Read(const EnvironmentLookup& lookup, const std::string& name) {
  auto value = lookup(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

std::string Upper(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
  return text;
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::optional<std::string> CurlAllProxy(const EnvironmentLookup& lookup) {
  if (auto proxy = Read(lookup, "all_proxy")) return proxy;
  return Read(lookup, "ALL_PROXY");
}

std::optional<std::string> CurlProxyFor(const std::string& scheme, const EnvironmentLookup& lookup) {
  const std::string name = scheme + "_proxy";
  if (auto proxy = Read(lookup, name)) return proxy;
  if (name != "http_proxy")
    if (auto proxy = Read(lookup, Upper(name))) return proxy;
  return CurlAllProxy(lookup);
}

// "[scheme://][user:password@]host[:port][/…]" as Chromium's "scheme://host:port", with the
// port libcurl would use. Chromium takes no credentials on its command line, so they are dropped.
std::optional<std::string> ChromiumProxyUri(const std::string& proxy) {
  std::string scheme = "http";
  std::string rest = proxy;
  if (auto separator = proxy.find("://"); separator != std::string::npos) {
    scheme = Lower(proxy.substr(0, separator));
    rest = proxy.substr(separator + 3);
  }
  std::string kind;
  if (scheme == "http" || scheme == "https")
    kind = scheme;
  else if (scheme == "socks4" || scheme == "socks4a")
    kind = "socks4";
  else if (scheme == "socks5" || scheme == "socks5h")
    kind = "socks5";  // Chromium always lets a socks5 proxy resolve the host name
  else
    return std::nullopt;

  std::string authority = rest.substr(0, rest.find_first_of("/?#"));
  if (auto at = authority.rfind('@'); at != std::string::npos) authority.erase(0, at + 1);
  if (authority.empty()) return std::nullopt;
  // The port follows the last colon, or the closing bracket of an IPv6 address.
  auto colon = authority.rfind(':');
  if (authority.front() == '[') {
    const auto close = authority.find(']');
    if (close == std::string::npos) return std::nullopt;
    colon = close + 1 < authority.size() && authority[close + 1] == ':' ? close + 1 : std::string::npos;
  }
  const std::string host = authority.substr(0, colon);
  std::string port = colon == std::string::npos ? "" : authority.substr(colon + 1);
  if (host.empty()) return std::nullopt;
  if (port.empty()) port = kind == "https" ? "443" : "1080";
  if (port.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
  return kind + "://" + host + ":" + port;
}

constexpr const char* kSeparators = ", \t";

bool IsHostNameCharacter(unsigned char c) { return std::isalnum(c) || c == '-' || c == '_' || c == '.'; }

// One no_proxy entry as Chromium's bypass rules matching the same hosts; none for an entry
// libcurl can never match (a port, a wildcard, a bad prefix length).
void AddBypassRules(std::string entry, std::vector<std::string>& rules) {
  const auto slash = entry.find('/');
  const std::string address = entry.substr(0, slash);
  const long bits = slash == std::string::npos ? 0 : std::strtol(entry.c_str() + slash + 1, nullptr, 10);
  unsigned char bytes[16];
  for (auto [family, width] : {std::pair{AF_INET, 32L}, std::pair{AF_INET6, 128L}}) {
    if (inet_pton(family, address.c_str(), bytes) != 1) continue;
    if (bits < 0 || bits > width) return;
    rules.push_back(address + "/" + std::to_string(bits == 0 ? width : bits));
    return;
  }
  if (!entry.empty() && entry.back() == '.') entry.pop_back();
  if (!entry.empty() && entry.front() == '.') entry.erase(0, 1);
  if (entry.empty() || !std::all_of(entry.begin(), entry.end(), IsHostNameCharacter)) return;
  entry = Lower(entry);           // libcurl compares without regard to case; Chromium's hosts are lowercase
  rules.push_back(entry);         // the host itself
  rules.push_back("*." + entry);  // and its subdomains
}

// libcurl's list: entries separated by commas or blanks.
std::vector<std::string> BypassRules(const std::string& noProxy) {
  std::vector<std::string> rules;
  std::size_t at = 0;
  while ((at = noProxy.find_first_not_of(kSeparators, at)) != std::string::npos) {
    const std::size_t end = std::min(noProxy.find_first_of(kSeparators, at), noProxy.size());
    AddBypassRules(noProxy.substr(at, end - at), rules);
    at = end;
  }
  return rules;
}

}  // namespace

std::optional<std::string> ProcessEnvironment(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (!value) return std::nullopt;
  return value;
}

std::vector<std::string> ChromiumProxyArguments(const EnvironmentLookup& lookup) {
  auto noProxy = Read(lookup, "no_proxy");
  if (!noProxy) noProxy = Read(lookup, "NO_PROXY");
  std::string rules;
  auto addRule = [&rules](const std::string& scheme, const std::optional<std::string>& proxy) {
    if (!proxy) return;
    if (auto uri = ChromiumProxyUri(*proxy)) rules += (rules.empty() ? "" : ";") + scheme + "=" + *uri;
  };
  if (noProxy != "*") {
    addRule("http", CurlProxyFor("http", lookup));
    addRule("https", CurlProxyFor("https", lookup));
    addRule("socks", CurlAllProxy(lookup));  // Chromium's fallback for every other scheme
  }
  // Said outright: without a --proxy-server the browser would read the environment by rules of
  // its own (taking HTTP_PROXY, say), and the headless shell ignores --no-proxy-server.
  if (rules.empty()) return {"--proxy-server=direct://"};

  // Chromium sends loopback hosts direct unless told otherwise; libcurl does not. Later rules
  // override earlier ones, so the player's own entries (localhost, say) still go direct.
  std::string bypass = "<-loopback>";
  for (const auto& rule : BypassRules(noProxy.value_or(""))) bypass += ";" + rule;
  return {"--proxy-server=" + rules, "--proxy-bypass-list=" + bypass};
}

}  // namespace platform::browser
