/*
 * Reads free space with std::filesystem::space and polls it until a caller-given need fits,
 * reporting each shortfall before sleeping.
 */
#include "sdk/disk_room.h"

#include <string>
#include <thread>

#include "platform/kernel/debug_output.h"

namespace HobraSdk {

std::optional<std::int64_t> availableBytes(const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::space_info space = std::filesystem::space(folder, error);
  if (error) return std::nullopt;
  return static_cast<std::int64_t>(space.available);
}

bool waitForRoomOnDisk(const std::filesystem::path& folder, const std::function<std::int64_t()>& needed,
                       const std::function<void(std::int64_t needed, std::int64_t available)>& onShort,
                       std::chrono::seconds interval) {
  bool waited = false;
  for (;;) {
    // needed() is asked afresh on each round, so the target can change while waiting.
    const std::int64_t bytes = needed();
    const std::optional<std::int64_t> available = availableBytes(folder);
    // An unreadable free space returns at once, and so does a need met exactly, where available
    // equals bytes.
    if (!available || *available >= bytes) return waited;
    OutputDebugStringA(
        ("磁盘空间不足，需要：" + std::to_string(bytes) + "，可用：" + std::to_string(*available)).c_str());
    onShort(bytes, *available);
    waited = true;
    std::this_thread::sleep_for(interval);
  }
}

}  // namespace HobraSdk
