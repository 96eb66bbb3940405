// The downloader's speed debug line. Safe from any thread.
#pragma once

#include <string>

namespace HobraSdk {

// "下载速度" + the speed scaled to G, M, KB or B (strictly above 2^30, 2^20, 2^10 bytes per second),
// printed with "%f", + the unit: 1048576 gives "下载速度1024.000000KB".
std::string formatDownloadSpeed(double bytesPerSecond);

}  // namespace HobraSdk
