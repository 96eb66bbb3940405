// The origin of a web page address: the part a browser compares to tell one site's documents from
// another's, written as the browser writes it ("https://host", "http://host:port").
// Pure functions; safe from any thread.
#pragma once

#include <string>

namespace web_bridge {

// "scheme://host[:port]" of an http or https address: scheme and host in lower case, no user
// name or password, the port as a plain number and only when it is not the scheme's default (80,
// 443). Empty for any other scheme and for an address a browser would not load (no host, a port
// that is not a number from 0 to 65535). Hosts the browser would rewrite (IPv4 short forms,
// percent escapes, names beyond ASCII) come back as written, so they match nothing the browser
// reports: a page that cannot be matched gets no calls rather than calls from elsewhere.
std::string OriginOf(const std::string& address);

}  // namespace web_bridge
