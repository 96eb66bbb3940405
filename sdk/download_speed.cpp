/*
 * Scales a byte rate to a unit and formats the downloader's speed debug line.
 */
#include "sdk/download_speed.h"

#include <cstdio>

namespace HobraSdk {

std::string formatDownloadSpeed(double bytesPerSecond) {
  constexpr double kKilo = 1024.0;
  constexpr double kMega = 1048576.0;
  constexpr double kGiga = 1073741824.0;

  double scaled = bytesPerSecond;
  const char* unit = "B";
  // Thresholds are strict: exactly 1024 B/s stays "1024.000000B", while 1025 becomes "1.000977KB".
  if (bytesPerSecond > kGiga) {
    scaled = bytesPerSecond / kGiga;
    unit = "G";
  } else if (bytesPerSecond > kMega) {
    scaled = bytesPerSecond / kMega;
    unit = "M";
  } else if (bytesPerSecond > kKilo) {
    scaled = bytesPerSecond / kKilo;
    unit = "KB";
  }
  char number[64];
  // "%f" always prints six decimals.
  std::snprintf(number, sizeof number, "%f", scaled);
  return std::string("下载速度") + number + unit;
}

}  // namespace HobraSdk
