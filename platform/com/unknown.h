// IUnknown: the root of every COM-style interface.
//
// Exactly three virtual slots (QueryInterface, AddRef, Release) and no virtual destructor, so an
// interface pointer has the same binary layout as the one a separately built module expects.
// Objects are destroyed by their last Release, never through an interface pointer.
#pragma once

#include "platform/com/guid.h"

inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IUnknown {
  using Base = void;  // the root of the interface chain (see com_object.h)
  static constexpr const IID& iid = IID_IUnknown;

  virtual HRESULT QueryInterface(REFIID iid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
