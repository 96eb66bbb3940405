#include "app/lib/size_text.h"

#include <cstdio>

namespace app {

std::string SizeText(std::uint64_t bytes) {
  static constexpr const char* kUnits[] = {"B", "KB", "MB", "GB", "TB", "PB"};
  double amount = static_cast<double>(bytes);
  std::size_t unit = 0;
  // 999,500 bytes would print as "1000 KB": such amounts move up a unit already.
  while (amount >= 999.5 && unit + 1 < std::size(kUnits)) {
    amount /= 1000.0;
    ++unit;
  }
  char text[32];
  if (unit == 0)
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  else if (amount < 99.95)
    std::snprintf(text, sizeof text, "%.1f %s", amount, kUnits[unit]);
  else
    std::snprintf(text, sizeof text, "%.0f %s", amount, kUnits[unit]);
  return text;
}

}  // namespace app
