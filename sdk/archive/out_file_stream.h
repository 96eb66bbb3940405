// COutFileStream: one output file, created anew for writing, as the library's output stream.
// Used by one thread at a time: the library writes, then the extract callback closes it.
#pragma once

#include <ctime>
#include <string>

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"

namespace arc7z {

class COutFileStream final : public platform::ComObject<IOutStream> {
 public:
  // Creates path, which must not exist (a link at that name is not followed); false on failure.
  bool Create(const std::string& path);
  // Sets the last-write time of the open file, leaving its access time.
  bool SetModificationTime(const timespec& time);
  // Closes the file; the system error, or 0.
  int Close();
  bool IsOpen() const { return fd_ >= 0; }

  HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) override;
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;
  HRESULT SetSize(std::uint64_t newSize) override;

 private:
  ~COutFileStream() override;
  int fd_ = -1;
};

}  // namespace arc7z
