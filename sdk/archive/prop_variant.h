// PropVariant: a PROPVARIANT for the library to fill, emptied before the call and cleared with the
// library's own VariantClear afterwards (it may hold a BSTR the library allocated).
// Owned by one thread.
#pragma once

#include "sdk/archive/arc7z_library.h"

namespace arc7z {

class PropVariant {
 public:
  explicit PropVariant(const Arc7zLibrary& library) : library_(library) { value_.vt = VT_EMPTY; }
  ~PropVariant() { library_.VariantClear(&value_); }
  PropVariant(const PropVariant&) = delete;
  PropVariant& operator=(const PropVariant&) = delete;

  // For the call that fills it: any earlier value is cleared first.
  PROPVARIANT* out() {
    library_.VariantClear(&value_);
    value_.vt = VT_EMPTY;
    return &value_;
  }
  const PROPVARIANT& operator*() const { return value_; }
  const PROPVARIANT* operator->() const { return &value_; }

 private:
  const Arc7zLibrary& library_;
  PROPVARIANT value_{};
};

}  // namespace arc7z
