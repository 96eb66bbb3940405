#include "platform/com/com_runtime.h"

#include <cstdlib>

#include "platform/browser/web_browser.h"
#include "platform/shell/shell_link.h"

namespace {

thread_local int initCount = 0;

}  // namespace

HRESULT CoInitialize(LPVOID reserved) {
  if (reserved) return E_INVALIDARG;
  return initCount++ == 0 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

bool CoIsThreadInitialized() { return initCount > 0; }

HRESULT CoCreateInstance(REFCLSID classId, IUnknown* outer, DWORD context, REFIID iid, LPVOID* object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (outer) return CLASS_E_NOAGGREGATION;
  if (!(context & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
  if (classId == CLSID_ShellLink) return platform::CreateShellLink(iid, object);
  if (classId == CLSID_WebBrowser) {
    // The object's events come through this thread's apartment.
    if (!CoIsThreadInitialized()) return CO_E_NOTINITIALIZED;
    return platform::browser::CreateWebBrowser(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

LPVOID CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
