/*
 * Copies the stored address into CoTaskMemAlloc memory for the caller to free, ignoring the
 * context and left moniker.
 */
#include "platform/browser/url_moniker.h"

#include <cstring>

#include "platform/com/com_runtime.h"

namespace platform::browser {

HRESULT UrlMoniker::GetDisplayName(IBindCtx*, IMoniker*, LPOLESTR* name) {
  if (!name) return E_POINTER;
  *name = static_cast<LPOLESTR>(CoTaskMemAlloc((url_.size() + 1) * sizeof(OLECHAR)));
  if (!*name) return E_OUTOFMEMORY;
  // The size plus one also copies the terminating null.
  std::memcpy(*name, url_.c_str(), (url_.size() + 1) * sizeof(OLECHAR));
  return S_OK;
}

}  // namespace platform::browser
