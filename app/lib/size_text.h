// Amounts of data as the player reads them: decimal units, as disks and network speeds are sold.
#pragma once

#include <cstdint>
#include <string>

namespace app {

// "0 B", "999 B", "1.5 KB", "12.3 MB", "650 MB", "6.4 GB", "1.2 TB": one decimal below 100 of a
// unit, none from 100 on.
std::string SizeText(std::uint64_t bytes);

}  // namespace app
