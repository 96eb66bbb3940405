// Replacing a file's content all at once: the bytes go to a temporary file in the same folder,
// which is then renamed over the target. A reader sees the old file or the new one, never a part;
// a failed write leaves the old file as it was and no temporary behind. The new file has mode 0600.
// Thread-safe (for different targets).
#pragma once

#include <string>
#include <string_view>

enum class AtomicWriteResult {
  Written,
  CreateFailed,  // no temporary file could be made, or it could not take the target's name
  WriteFailed,   // the bytes could not all be written
};

AtomicWriteResult WriteFileAtomically(const std::string& path, std::string_view bytes);
