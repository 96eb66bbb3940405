/*
 * Turns the settings text for the download cap into bytes a second. It trims blanks, reads a whole
 * decimal number of kbps, and refuses negatives and values whose byte count would overflow.
 */
#include "app/lib/download_limit.h"

#include <charconv>
#include <limits>
#include <string_view>

namespace app {

std::optional<std::int64_t> DownloadLimitBytesPerSecond(const std::string& setting) {
  std::string_view text = setting;
  // A hand-edited file may keep a CR or spaces around the number.
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  // Nothing but blanks means no cap, the same as "0".
  if (text.empty()) return 0;
  std::int64_t kbps = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), kbps);
  // from_chars reads a leading minus, so "-5" parses and is refused here; "12abc" stops early and
  // fails the end check.
  if (error != std::errc() || end != text.data() + text.size() || kbps < 0) return std::nullopt;
  // Checked before multiplying so that kbps * 125 stays within int64; for example "8" gives 1000
  // bytes a second.
  if (kbps > std::numeric_limits<std::int64_t>::max() / 125) return std::nullopt;
  return kbps * 125;
}

}  // namespace app
