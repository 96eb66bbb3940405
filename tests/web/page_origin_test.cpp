// The origin of an address, written as the browser writes a document's origin.
#include "web/page_origin.h"

#include <gtest/gtest.h>

namespace {

TEST(PageOrigin, IsSchemeHostAndAPortThatIsNotTheDefault) {
  struct Case {
    const char* address;
    const char* origin;
  };
  const Case cases[] = {
      {"https://sdk.example.test/web-sdk/#/login?app_id=1&mac=x", "https://sdk.example.test"},
      {"http://127.0.0.1:8123/web-sdk/", "http://127.0.0.1:8123"},
      {"HTTPS://SDK.Example.TEST:8443/a?b#c", "https://sdk.example.test:8443"},
      {"http://host:80/", "http://host"},  // the default port is not written
      {"https://host:443", "https://host"},
      {"https://host:80/", "https://host:80"},  // another scheme's default is a port like any
      {"http://host:08080/", "http://host:8080"},
      {"http://host:/x", "http://host"},
      {"http://user:secret@host:81/", "http://host:81"},  // credentials are no part of it
      {"http://evil.test@sdk.example.test/", "http://sdk.example.test"},
      {"http://sdk.example.test?@evil.test/", "http://sdk.example.test"},
      {"http://sdk.example.test#@evil.test/", "http://sdk.example.test"},
      {"http:\\\\sdk.example.test\\x", "http://sdk.example.test"},
      {"http://[::1]:8080/x", "http://[::1]:8080"},
      {"http://[::1]/x", "http://[::1]"},
      // Nothing a page could be matched with.
      {"file:///etc/passwd", ""},
      {"javascript:alert(1)", ""},
      {"about:blank", ""},
      {"data:text/html,<p>", ""},
      {"sdk.example.test/web-sdk/", ""},
      {"http:/sdk.example.test/", ""},
      {"http:///path", ""},
      {"http://host:99999/", ""},
      {"http://host:8o/", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(web_bridge::OriginOf(c.address), c.origin) << c.address;
}

}  // namespace
