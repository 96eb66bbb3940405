/*
 * Turns a TransferRate into the text under the progress bar. SpeedLine formats the speed with
 * SizeText, then appends TimeLeftText's countdown when there is one.
 */
#include "app/lib/speed_line.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "app/lib/size_text.h"

namespace app {

std::string TimeLeftText(TransferRate::Seconds left) {
  const double seconds = std::ceil(left.count());
  // !(seconds > 0) also catches NaN, so zero, negative and NaN times all give the empty text.
  if (!(seconds > 0)) return "";
  if (seconds < 60) return std::to_string(static_cast<int>(seconds)) + "초 남음";
  // Capped far beyond any real download, so that the conversion below stays defined.
  const auto minutes = static_cast<std::uint64_t>(std::min(std::ceil(seconds / 60), 1e12));
  if (minutes < 60) return std::to_string(minutes) + "분 남음";
  // E.g. 125 minutes gives "2시간 5분 남음".
  return std::to_string(minutes / 60) + "시간 " + std::to_string(minutes % 60) + "분 남음";
}

std::string SpeedLine(const TransferRate& rate) {
  const std::optional<double> speed = rate.bytesPerSecond();
  if (!speed) return "";
  std::string line = SizeText(static_cast<std::uint64_t>(std::llround(std::max(*speed, 0.0)))) + "/s";
  if (const std::optional<TransferRate::Seconds> left = rate.timeLeft()) {
    const std::string leftText = TimeLeftText(*left);
    if (!leftText.empty()) line += " · " + leftText;
  }
  return line;
}

}  // namespace app
