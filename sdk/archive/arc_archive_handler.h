// ArcArchiveHandler: what every archive operation shares — the library and the caller's
// optional receivers of the total size, the bytes done and each file name.
//
// The receivers are set before an operation starts and then only read; they are called from the
// library's threads, one call at a time (the callback objects serialise them).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "sdk/archive/arc7z_library.h"

namespace arc7z {

class ArcArchiveHandler {
 public:
  using SizeCallback = std::function<void(std::uint64_t)>;
  using FileNameCallback = std::function<void(const std::wstring&)>;

  explicit ArcArchiveHandler(const Arc7zLibrary& library) : library_(library) {}

  const Arc7zLibrary& library() const { return library_; }

  void setTotalCallback(SizeCallback callback) { totalCallback_ = std::move(callback); }
  // Told, before an extraction writes anything, the bytes it adds to the disk (unpack_room.h).
  void setRoomCallback(SizeCallback callback) { roomCallback_ = std::move(callback); }
  bool wantsRoom() const { return static_cast<bool>(roomCallback_); }
  void setProgressCallback(SizeCallback callback) { progressCallback_ = std::move(callback); }
  void setFileNameCallback(FileNameCallback callback) { fileNameCallback_ = std::move(callback); }

  // Each reports to its receiver when one is set.
  void reportTotal(std::uint64_t total) const {
    if (totalCallback_) totalCallback_(total);
  }
  void reportRoom(std::uint64_t bytes) const {
    if (roomCallback_) roomCallback_(bytes);
  }
  void reportProgress(std::uint64_t done) const {
    if (progressCallback_) progressCallback_(done);
  }
  void reportFileName(const std::wstring& name) const {
    if (fileNameCallback_) fileNameCallback_(name);
  }

 private:
  const Arc7zLibrary& library_;
  SizeCallback totalCallback_;
  SizeCallback roomCallback_;
  SizeCallback progressCallback_;
  FileNameCallback fileNameCallback_;
};

}  // namespace arc7z
