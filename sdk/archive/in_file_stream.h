// CInFileStream: the archive file opened for reading, as the library's seekable input stream.
// The library may call it from its worker threads, one call at a time.
#pragma once

#include <string>

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"

namespace arc7z {

class CInFileStream final : public platform::ComObject<IInStream, IStreamGetSize> {
 public:
  // Opens path for reading; false when it cannot be opened.
  bool Open(const std::wstring& path);

  HRESULT Read(void* data, std::uint32_t size, std::uint32_t* processed) override;
  HRESULT Seek(std::int64_t offset, std::uint32_t origin, std::uint64_t* newPosition) override;
  HRESULT GetSize(std::uint64_t* size) override;

 private:
  ~CInFileStream() override;
  int fd_ = -1;
};

}  // namespace arc7z
