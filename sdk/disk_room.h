// Room on a disk, looked at before work that writes to it. Safe from any thread.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

namespace HobraSdk {

// The bytes free for this user on the disk of `folder`; nullopt when that cannot be read.
std::optional<std::int64_t> availableBytes(const std::filesystem::path& folder);

// Returns once the disk of `folder` has needed() bytes free for this user, or when its free space
// cannot be read (a write will tell). While it has not: a debug line "磁盘空间不足，需要：N，可用：M",
// onShort(needed, available), and another look after `interval`. True when it waited.
bool waitForRoomOnDisk(const std::filesystem::path& folder, const std::function<std::int64_t()>& needed,
                       const std::function<void(std::int64_t needed, std::int64_t available)>& onShort,
                       std::chrono::seconds interval);

}  // namespace HobraSdk
