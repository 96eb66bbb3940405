// The shell's memory allocator, which frees the item lists the shell hands out.
#pragma once

#include "platform/com/unknown.h"

inline constexpr IID IID_IMalloc = {0x00000002, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IMalloc : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IMalloc;
  virtual void* Alloc(SIZE_T size) = 0;
  virtual void Free(void* block) = 0;

 protected:
  ~IMalloc() = default;
};

// The process-wide allocator (never destroyed; references are not counted). Thread-safe.
HRESULT SHGetMalloc(IMalloc** allocator);
