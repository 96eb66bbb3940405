/*
 * Checks ChromiumProxyArguments, which reads proxy variables through a lookup callback and returns
 * Chromium command-line flags. ArgumentsFor wraps a fixed map as that callback. Proxied builds the
 * expected pair of proxy-server and bypass-list flags, and kDirect is the single flag expected
 * when no proxy applies. Each table row carries a label that is printed with any failing
 * comparison, so all rows run even after one fails.
 */
#include "platform/browser/proxy_arguments.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using platform::browser::ChromiumProxyArguments;
using Environment = std::map<std::string, std::string>;
using Flags = std::vector<std::string>;

// Names absent from the map yield nullopt, while a name present with an empty value yields an
// empty string; the empty-variable rows rely on the code under test treating both the same.
Flags ArgumentsFor(const Environment& environment) {
  return ChromiumProxyArguments([&](const std::string& name) -> std::optional<std::string> {
    auto it = environment.find(name);
    if (it == environment.end()) return std::nullopt;
    return it->second;
  });
}

// "<-loopback>" heads every expected bypass list, so loopback addresses go through the proxy
// unless no_proxy names them; no_proxy entries are appended after it.
Flags Proxied(const std::string& rules, const std::string& bypass = "<-loopback>") {
  return {"--proxy-server=" + rules, "--proxy-bypass-list=" + bypass};
}

// Going direct means one flag and no bypass list at all.
const Flags kDirect = {"--proxy-server=direct://"};

struct Case {
  const char* what;
  Environment environment;
  Flags expected;
};

// Which variable wins, as libcurl reads them.
TEST(ProxyArguments, TheVariablesLibcurlWouldUse) {
  // The precedence rows: lowercase before uppercase, uppercase HTTP_PROXY never read, a scheme's
  // own variable before all_proxy, and all_proxy filling http, https and socks alike. In the
  // all_proxy rows socks5h comes out as socks5.
  const Case cases[] = {
      {"nothing set", {}, kDirect},
      {"http_proxy", {{"http_proxy", "http://127.0.0.1:3128"}}, Proxied("http=http://127.0.0.1:3128")},
      {"uppercase HTTP_PROXY is ignored", {{"HTTP_PROXY", "http://127.0.0.1:3128"}}, kDirect},
      {"uppercase HTTPS_PROXY", {{"HTTPS_PROXY", "http://proxy:8080"}}, Proxied("https=http://proxy:8080")},
      {"lowercase https_proxy first",
       {{"https_proxy", "http://lower:1"}, {"HTTPS_PROXY", "http://upper:2"}},
       Proxied("https=http://lower:1")},
      {"all_proxy for both schemes and the rest",
       {{"all_proxy", "socks5h://127.0.0.1:1080"}},
       Proxied("http=socks5://127.0.0.1:1080;https=socks5://127.0.0.1:1080;socks=socks5://127.0.0.1:1080")},
      {"uppercase ALL_PROXY",
       {{"ALL_PROXY", "socks5://s:9"}},
       Proxied("http=socks5://s:9;https=socks5://s:9;socks=socks5://s:9")},
      {"lowercase all_proxy first",
       {{"all_proxy", "http://lower:1"}, {"ALL_PROXY", "http://upper:2"}},
       Proxied("http=http://lower:1;https=http://lower:1;socks=http://lower:1")},
      {"a scheme's own proxy before all_proxy",
       {{"http_proxy", "http://web:3128"}, {"all_proxy", "socks5://s:1080"}},
       Proxied("http=http://web:3128;https=socks5://s:1080;socks=socks5://s:1080")},
      {"uppercase HTTP_PROXY does not stand before all_proxy",
       {{"HTTP_PROXY", "http://web:3128"}, {"all_proxy", "http://all:8080"}},
       Proxied("http=http://all:8080;https=http://all:8080;socks=http://all:8080")},
      {"an empty variable counts as unset",
       {{"http_proxy", ""}, {"all_proxy", "http://all:8080"}},
       Proxied("http=http://all:8080;https=http://all:8080;socks=http://all:8080")},
  };
  // Each row's label goes into the failure message so a broken row is named.
  for (const auto& c : cases) EXPECT_EQ(ArgumentsFor(c.environment), c.expected) << c.what;
}

// A proxy address as libcurl understands it, in Chromium's form.
TEST(ProxyArguments, ProxyAddressesInChromiumsForm) {
  // Address rows: a missing scheme means http, a missing port is 1080, or 443 for an https proxy,
  // and the scheme is matched without regard to case. socks4a and socks5h map to socks4 and
  // socks5. In "user:p@ss@proxy:3128" the host is taken after the last '@'. Anything with an
  // unsupported scheme, an empty host or a non-numeric port makes the whole result direct.
  const Case cases[] = {
      {"no scheme: http, libcurl's port 1080", {{"http_proxy", "proxy.lan"}}, Proxied("http=http://proxy.lan:1080")},
      {"http without a port", {{"http_proxy", "http://proxy.lan"}}, Proxied("http=http://proxy.lan:1080")},
      {"https proxy: port 443", {{"http_proxy", "HTTPS://proxy.lan"}}, Proxied("http=https://proxy.lan:443")},
      {"socks4a", {{"http_proxy", "socks4a://s"}}, Proxied("http=socks4://s:1080")},
      {"socks4", {{"http_proxy", "socks4://s:1081"}}, Proxied("http=socks4://s:1081")},
      {"socks5h", {{"http_proxy", "socks5h://s:1082"}}, Proxied("http=socks5://s:1082")},
      {"credentials and path dropped",
       {{"http_proxy", "http://user:p@ss@proxy:3128/path?x#y"}},
       Proxied("http=http://proxy:3128")},
      {"IPv6 with a port", {{"http_proxy", "http://[::1]:3128"}}, Proxied("http=http://[::1]:3128")},
      {"IPv6 without a port", {{"http_proxy", "[::1]"}}, Proxied("http=http://[::1]:1080")},
      {"a kind libcurl refuses", {{"http_proxy", "ftp://proxy:21"}}, kDirect},
      {"no host", {{"http_proxy", "http://:3128"}}, kDirect},
      {"a port that is no number", {{"http_proxy", "http://proxy:web"}}, kDirect},
  };
  for (const auto& c : cases) EXPECT_EQ(ArgumentsFor(c.environment), c.expected) << c.what;
}

// no_proxy: the same hosts go direct for both; loopback goes through the proxy unless listed.
TEST(ProxyArguments, NoProxyAsLibcurlReadsIt) {
  const std::string proxy = "http=http://p:1";
  // no_proxy rows: a lone "*" makes everything direct, but not with blanks around it or other
  // entries beside it. Each host becomes itself plus a "*." form, lowercased, with leading and
  // trailing dots removed. Addresses gain /32 or /128, an explicit /0 also becomes /32, and
  // entries with ports, wildcards, bad prefix lengths, brackets or slashes are dropped. Commas and
  // whitespace both separate entries, and empty entries are skipped.
  const Case cases[] = {
      {"* sends everything direct", {{"http_proxy", "http://p:1"}, {"no_proxy", "*"}}, kDirect},
      {"NO_PROXY too", {{"http_proxy", "http://p:1"}, {"NO_PROXY", "*"}}, kDirect},
      {"an empty no_proxy counts as unset",
       {{"http_proxy", "http://p:1"}, {"no_proxy", ""}, {"NO_PROXY", "*"}},
       kDirect},
      {"lowercase no_proxy first",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "a.lan"}, {"NO_PROXY", "*"}},
       Proxied(proxy, "<-loopback>;a.lan;*.a.lan")},
      {"* among others is no wildcard",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "*,a.lan"}},
       Proxied(proxy, "<-loopback>;a.lan;*.a.lan")},
      {"hosts match their subdomains; dots around them and case ignored",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "localhost, .example.com,example.org.,Host_1"}},
       Proxied(proxy,
               "<-loopback>;localhost;*.localhost;example.com;*.example.com;example.org;*.example.org;host_1;"
               "*.host_1")},
      {"addresses with and without a prefix length",
       {{"http_proxy", "http://p:1"}, {"no_proxy", "127.0.0.1,10.0.0.0/8,192.168.1.1/0,::1,fd00::/8"}},
       Proxied(proxy, "<-loopback>;127.0.0.1/32;10.0.0.0/8;192.168.1.1/32;::1/128;fd00::/8")},
      {"entries libcurl never matches are left out",
       {{"http_proxy", "http://p:1"},
        {"no_proxy", "host:8080,*.wild,10.0.0.0/33,10.0.0.0/-1,10.0.0.0/99999999999999999999,[::1],a/b,ok"}},
       Proxied(proxy, "<-loopback>;ok;*.ok")},
      {"* with blanks is no wildcard", {{"http_proxy", "http://p:1"}, {"no_proxy", " * "}}, Proxied(proxy)},
      {"commas and blanks between entries",
       {{"http_proxy", "http://p:1"}, {"no_proxy", " a.lan ,, \tb.lan c.lan,"}},
       Proxied(proxy, "<-loopback>;a.lan;*.a.lan;b.lan;*.b.lan;c.lan;*.c.lan")},
  };
  // As above, each failure message names its row.
  for (const auto& c : cases) EXPECT_EQ(ArgumentsFor(c.environment), c.expected) << c.what;
}

}  // namespace
