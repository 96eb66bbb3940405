#include "sdk/archive/arc7z_library.h"

#include "platform/kernel/dynamic_library.h"
#include "platform/last_error.h"
#include "sdk/archive/arc_exception.h"

namespace arc7z {

namespace {

template <class Func>
Func Export(HMODULE module, const char* name) {
  return reinterpret_cast<Func>(GetProcAddress(module, name));
}

// The interface type the library reports as module property 0; 0 means IUnknown has exactly the
// three slots we declare.
constexpr PROPID kModuleInterfaceType = 0;

bool SpeaksOurInterface(HMODULE module) {
  auto getModuleProp = Export<HRESULT (*)(PROPID, PROPVARIANT*)>(module, "GetModuleProp");
  if (!getModuleProp) return false;
  PROPVARIANT value{};
  value.vt = VT_EMPTY;
  if (getModuleProp(kModuleInterfaceType, &value) != S_OK) return false;
  return value.vt == VT_UI4 && value.ulVal == 0;  // a VT_UI4 holds nothing to free
}

ArcException LoadFailure(DWORD error) {
  return ArcException(L"Cannot load 7-zip library (error " + std::to_wstring(error) + L")", error);
}

}  // namespace

Arc7zLibrary::Arc7zLibrary(const std::wstring& path) {
  module_ = LoadLibraryW(path.c_str());
  if (!module_) throw LoadFailure(GetLastError());
  createObject_ = Export<CreateObjectFunc>(module_, "CreateObject");
  if (!createObject_) {
    DWORD error = GetLastError();
    FreeLibrary(module_);
    throw ArcException(L"Cannot get CreateObject (error " + std::to_wstring(error) + L")", error);
  }
  sysAllocString_ = Export<decltype(sysAllocString_)>(module_, "SysAllocString");
  sysFreeString_ = Export<decltype(sysFreeString_)>(module_, "SysFreeString");
  variantClear_ = Export<decltype(variantClear_)>(module_, "VariantClear");
  if (!sysAllocString_ || !sysFreeString_ || !variantClear_ || !SpeaksOurInterface(module_)) {
    // A library, but not one whose binary interface we speak.
    FreeLibrary(module_);
    throw LoadFailure(ERROR_BAD_EXE_FORMAT);
  }
}

Arc7zLibrary::~Arc7zLibrary() { FreeLibrary(module_); }

}  // namespace arc7z
