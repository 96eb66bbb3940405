// CLinkTargetStream: collects the data of a symbolic-link item — its target — in memory.
// Used by one thread at a time, like an output file.
#pragma once

#include <string>

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"

namespace arc7z {

class CLinkTargetStream final : public platform::ComObject<ISequentialOutStream> {
 public:
  static constexpr std::size_t kMaxTarget = 4096;  // PATH_MAX

  const std::string& target() const { return target_; }

  HRESULT Write(const void* data, std::uint32_t size, std::uint32_t* processed) override {
    if (processed) *processed = 0;
    if (target_.size() + size > kMaxTarget) return E_FAIL;
    target_.append(static_cast<const char*>(data), size);
    if (processed) *processed = size;
    return S_OK;
  }

 private:
  ~CLinkTargetStream() override = default;
  std::string target_;
};

}  // namespace arc7z
