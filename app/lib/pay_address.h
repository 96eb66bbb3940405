// The payment address the game sends is rewritten before the payment page is opened.
#pragma once

#include <string>

namespace app {

// Replaces every "&sub=" by "%26sub%3D", left to right; inserted text is never searched again.
std::string RewritePayAddress(std::string address);

}  // namespace app
