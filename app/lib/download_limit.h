// The player's cap on the download's speed: the settings file's "download_limit_kbps", in
// kilobits a second as connection speeds are sold (1 kbps = 125 bytes a second).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace app {

inline constexpr const char* kDownloadLimitKey = "download_limit_kbps";

// Bytes a second for the setting's value: 0 (no cap) for an empty value or "0"; nullopt for a
// value that is not a whole number of kbps (digits, spaces around them allowed).
std::optional<std::int64_t> DownloadLimitBytesPerSecond(const std::string& setting);

}  // namespace app
