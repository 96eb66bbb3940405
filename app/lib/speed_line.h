// The line under the progress bar while a transfer runs: its speed and the time it has left, in
// the skin's language, e.g. "12.3 MB/s · 2분 남음".
#pragma once

#include <string>

#include "app/lib/transfer_rate.h"

namespace app {

// "N초 남음" under a minute, "N분 남음" under an hour, "N시간 M분 남음" beyond; rounded up to the unit
// shown, so it never promises less than is left. Empty when nothing is left.
std::string TimeLeftText(TransferRate::Seconds left);

// The speed in decimal units per second, then the time left when it is known; empty until the
// speed is known.
std::string SpeedLine(const TransferRate& rate);

}  // namespace app
