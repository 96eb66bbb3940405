// IDispatch: calls by name and number, the way page scripts and event sources reach an object.
// Each object decides its own threading; the browser's objects belong to the thread that made them.
#pragma once

#include "platform/com/automation.h"
#include "platform/com/unknown.h"

inline constexpr IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Type information is never offered here; the type exists so the signatures read as usual.
struct ITypeInfo;

struct IDispatch : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IDispatch;

  virtual HRESULT GetTypeInfoCount(UINT* count) = 0;
  virtual HRESULT GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) = 0;
  // Maps names to dispatch ids (one id slot per name).
  virtual HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID locale, DISPID* ids) = 0;
  // Calls a member: a method, or a property get or put. Arguments arrive last first.
  virtual HRESULT Invoke(DISPID id, REFIID riid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                         EXCEPINFO* exception, UINT* argumentError) = 0;

 protected:
  ~IDispatch() = default;
};

namespace platform {

// The answers of an object that offers no type information.
inline HRESULT NoTypeInfoCount(UINT* count) {
  if (count) *count = 0;
  return E_NOTIMPL;
}

// The answer of an object that offers no members by name: every id slot unknown.
inline HRESULT NoMemberNames(UINT count, DISPID* ids) {
  for (UINT i = 0; ids && i < count; ++i) ids[i] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

}  // namespace platform
