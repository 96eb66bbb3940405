// Small makers of VARIANT values for building dispatch arguments. None of them
// takes ownership: a dispatch pointer is borrowed (no AddRef) and references
// point at storage the caller keeps alive for the length of the call.
#pragma once

#include "platform/com/automation.h"

namespace platform {

inline VARIANT LongVariant(LONG value) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

inline VARIANT DispatchVariant(IDispatch *object) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

inline VARIANT VariantReference(VARIANT *target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_VARIANT;
  v.pvarVal = target;
  return v;
}

inline VARIANT BoolReference(VARIANT_BOOL *target) {
  VARIANT v;
  VariantInit(&v);
  v.vt = VT_BYREF | VT_BOOL;
  v.pboolVal = target;
  return v;
}

}  // namespace platform
