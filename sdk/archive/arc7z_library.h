// Arc7zLibrary: the loaded 7-Zip library module and the entry points this layer uses.
//
// Loading checks the library's binary interface before anything is asked of it: it must export
// GetModuleProp and report interface type 0 (an IUnknown without a virtual destructor, as
// declared in arc_interfaces.h); older builds lay their objects out differently and would crash
// the host. The library's own BSTR and variant helpers are used for everything it allocates or
// frees. Unloaded when destroyed. After construction every member is safe from any thread.
#pragma once

#include <string>

#include "platform/com/guid.h"
#include "sdk/archive/arc_types.h"

namespace arc7z {

class Arc7zLibrary {
 public:
  using CreateObjectFunc = HRESULT (*)(const GUID* classId, const GUID* interfaceId, void** object);

  // Throws ArcException "Cannot load 7-zip library (error N)" or "Cannot get CreateObject (error N)".
  explicit Arc7zLibrary(const std::wstring& path);
  ~Arc7zLibrary();
  Arc7zLibrary(const Arc7zLibrary&) = delete;
  Arc7zLibrary& operator=(const Arc7zLibrary&) = delete;

  HRESULT CreateObject(const GUID& classId, const GUID& interfaceId, void** object) const {
    return createObject_(&classId, &interfaceId, object);
  }
  BSTR SysAllocString(const wchar_t* text) const { return sysAllocString_(text); }
  void SysFreeString(BSTR text) const { sysFreeString_(text); }
  HRESULT VariantClear(PROPVARIANT* value) const { return variantClear_(value); }

 private:
  HMODULE module_ = nullptr;
  CreateObjectFunc createObject_ = nullptr;
  BSTR (*sysAllocString_)(const wchar_t*) = nullptr;
  void (*sysFreeString_)(BSTR) = nullptr;
  HRESULT (*variantClear_)(PROPVARIANT*) = nullptr;
};

}  // namespace arc7z
