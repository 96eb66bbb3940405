// The payment address the game sends is checked, then rewritten before the payment page is opened.
#pragma once

#include <string>
#include <string_view>

namespace app {

// Whether the payment window may open `address`, which opens with the player's login cookies: a
// page of the publisher only. That is an https address on the publisher's domain: the web SDK
// base's host and the hosts under it or, when that host has a parent domain
// ("sdk.publisher.example" has "publisher.example"), that domain and the hosts under it; a numeric
// host stands only for itself. Or else an address of the web SDK base's own origin (scheme, host
// and port), which is how a publisher served over plain http on this machine is reached.
// A base such as "sdk.example.co.uk" would count all of "example.co.uk": the base is fixed at
// build time, and the rule is meant for a base named under the publisher's own domain.
// Schemes and hosts must be written in lower case; an address with user information
// ("https://host@elsewhere/"), a backslash before its path, or spaces and control characters
// anywhere is refused, since browsers read those differently from what they seem to say.
bool IsPublisherPayAddress(std::string_view address, std::string_view webSdkBase);

// Replaces every "&sub=" by "%26sub%3D", left to right; inserted text is never searched again.
std::string RewritePayAddress(std::string address);

}  // namespace app
