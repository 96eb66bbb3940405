// Replacing a file's whole content at once: the one way this program writes a file that others
// read (settings, registry store, desktop entries, icons, libraries, the launcher's own copy).
//
// The bytes go to a temporary file in the target's folder, which is synced and then renamed over
// the target: a reader sees the old file or the new one, never a part, and a power cut after
// commit() keeps the new one. The temporary is an unnamed file (O_TMPFILE) where the file system
// offers one, so a writer killed at any point before commit() leaves nothing behind; elsewhere
// it is a hidden ".<name>.XXXXXX" file beside the target, removed on every failure (only a kill
// can leave it, and desktops and file managers do not show it). Every temporary name is unique,
// so several writers of one target may run at once; the last commit wins.
//
// WriteFileAtomically is the whole job in one call; AtomicFile is the same for content written
// in pieces. Both are safe from any thread (for different objects).
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string_view>

namespace platform {

enum class AtomicWriteResult {
  Written,
  CreateFailed,  // no temporary file could be made in the folder, or it could not take the target's name
  WriteFailed,   // the bytes could not all be written or synced
};

// Writes `bytes` as the whole content of `path`, with exactly the permission bits `mode`
// (whatever the umask says). On failure the target is left as it was.
AtomicWriteResult WriteFileAtomically(const std::filesystem::path& path, std::string_view bytes, mode_t mode = 0600);

// One replacement in progress. Destroyed without commit(), it discards what was written.
class AtomicFile {
 public:
  AtomicFile(std::filesystem::path target, mode_t mode);
  ~AtomicFile();
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Appends bytes; false once anything failed (later calls then do nothing).
  bool write(std::string_view bytes);
  // Syncs the content and puts it in place of the target. Call once.
  AtomicWriteResult commit();
  // errno of the first failure, 0 while all went well.
  int error() const { return error_; }

 private:
  void fail(AtomicWriteResult result);
  bool linkInPlace();

  std::filesystem::path target_;
  std::filesystem::path named_;  // the hidden temporary's path, empty while the file has no name
  int fd_ = -1;
  int error_ = 0;
  AtomicWriteResult failure_ = AtomicWriteResult::Written;
};

// Test seam: false makes new AtomicFiles use the hidden named temporary even where the file
// system offers unnamed files, so that path can be tested anywhere.
void SetUnnamedTemporariesEnabled(bool enabled);

}  // namespace platform
