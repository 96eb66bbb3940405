// The player's proxy, as the environment names it, for the embedded browser.
//
// The launcher's own requests (package query, download) go through libcurl, which reads the
// proxy from the environment by itself. The browser is given the same decision on its command
// line: these functions read the variables exactly as libcurl does, so that the login page and
// the downloads always take the same road.
//
// libcurl's reading, for a request to an http or https address:
// - the proxy: "<scheme>_proxy", then its uppercase form except for "HTTP_PROXY" (which a web
//   server may set from a request header), then "all_proxy", then "ALL_PROXY"; an empty value
//   counts as unset. A proxy address without a scheme is an http proxy; without a port, port 443
//   for an https proxy and 1080 for every other kind.
// - the hosts that go direct: "no_proxy", else "NO_PROXY". "*" alone sends everything direct;
//   otherwise a list, separated by commas or blanks, of host names, which
//   match that host and its subdomains (a leading or trailing dot ignored), and IP addresses
//   with an optional "/bits" prefix length, which match IP address hosts.
// - loopback hosts (localhost, 127.0.0.0/8, ::1) go through the proxy like any other host.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace platform::browser {

// Reads one environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const std::string& name)>;

// The process environment.
std::optional<std::string> ProcessEnvironment(const std::string& name);

// Chromium's flags for the same decision: "--proxy-server=http=…;https=…[;socks=…]" (all_proxy
// also as the fallback for the browser's other schemes) and "--proxy-bypass-list=<-loopback>;…"
// when a proxy is set, else "--proxy-server=direct://", so that the browser never falls back to
// reading the environment or the desktop's settings by rules of its own. A proxy address that
// libcurl refuses (an unknown kind, no host, a bad port) is left out.
std::vector<std::string> ChromiumProxyArguments(const EnvironmentLookup& lookup);

}  // namespace platform::browser
