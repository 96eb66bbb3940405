// ArcException: a failure of the archive layer, carrying a message (UTF-8, from the wide text
// the layer composes) and the failing result or system error, which callers may ignore.
#pragma once

#include <stdexcept>
#include <string>

#include "platform/codepage/codepage.h"

namespace arc7z {

class ArcException : public std::runtime_error {
 public:
  explicit ArcException(const std::wstring& message, long code = 0)
      : std::runtime_error(platform::ToUtf8(message)), code_(code) {}
  long code() const { return code_; }

 private:
  long code_;
};

}  // namespace arc7z
