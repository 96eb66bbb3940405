// The publisher's web pages: the login page under "/web-sdk/", the payment page, the checkout
// page the payment page opens in the system browser, and the community page.
#pragma once

#include <string>

namespace publisher {

// With a name, the page logs that player in by itself as soon as the launcher has answered
// init_client (tests and the unattended demo use it); without one it waits for the player.
std::string LoginPage(const std::string& autoLoginName = "");
std::string PaymentPage();
std::string CheckoutPage();
std::string CommunityPage();

}  // namespace publisher
