// The publisher's web pages: the login page under "/web-sdk/", the payment page, the checkout
// page the payment page opens in the system browser, and the community page.
#pragma once

#include <string>

namespace publisher {

std::string LoginPage();
std::string PaymentPage();
std::string CheckoutPage();
std::string CommunityPage();

}  // namespace publisher
