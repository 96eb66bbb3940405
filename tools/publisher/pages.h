// The publisher's web pages: the login page under "/web-sdk/", the payment page, the checkout
// page the payment page opens in the system browser, and the community page.
#pragma once

#include <string>

namespace publisher {

// With demoLoginSeconds > 0 the page fills in "demo-player" (when the name field is empty) and logs
// in by itself after that many seconds, unless the player has logged in already.
std::string LoginPage(int demoLoginSeconds = 0);
std::string PaymentPage();
std::string CheckoutPage();
std::string CommunityPage();

}  // namespace publisher
