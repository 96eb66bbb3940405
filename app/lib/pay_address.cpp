#include "app/lib/pay_address.h"

namespace app {

std::string RewritePayAddress(std::string address) {
  static constexpr std::string_view kFind = "&sub=";
  static constexpr std::string_view kReplace = "%26sub%3D";
  for (std::size_t at = address.find(kFind); at != std::string::npos; at = address.find(kFind, at + kReplace.size()))
    address.replace(at, kFind.size(), kReplace);
  return address;
}

}  // namespace app
