/*
 * Allocates each BSTR as one malloc block: a size_t header holding the length in bytes, then the
 * characters and a terminating zero. The BSTR points at the first character, so it reads as an
 * ordinary wide string. SysFreeString and SysStringLen step back by the header size to find the
 * block and its length, so they work only on pointers made by SysAllocStringLen. VariantClear
 * frees whatever the variant's tag says it owns, then resets it through VariantInit.
 */
#include "platform/com/automation.h"

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/com/dispatch.h"

namespace {

// A BSTR points just past a length word (in bytes, as the string's users expect) and ends in a zero.
struct BstrHeader {
  std::size_t bytes;
};

}  // namespace

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) {
  // Room for length + 1 characters so the terminating zero fits: length 3 with a 4-byte wchar_t
  // needs the header plus 16 bytes.
  auto* block = static_cast<unsigned char*>(std::malloc(sizeof(BstrHeader) + (length + 1) * sizeof(OLECHAR)));
  if (!block) return nullptr;
  // The length is kept in bytes; SysStringLen divides by sizeof(OLECHAR) to get characters back.
  reinterpret_cast<BstrHeader*>(block)->bytes = length * sizeof(OLECHAR);
  auto* chars = reinterpret_cast<OLECHAR*>(block + sizeof(BstrHeader));
  if (text)
    std::memcpy(chars, text, length * sizeof(OLECHAR));
  else
    std::memset(chars, 0, length * sizeof(OLECHAR));
  chars[length] = 0;
  return chars;
}

BSTR SysAllocString(const OLECHAR* text) {
  if (!text) return nullptr;
  return SysAllocStringLen(text, static_cast<UINT>(std::wcslen(text)));
}

void SysFreeString(BSTR text) {
  if (text) std::free(reinterpret_cast<unsigned char*>(text) - sizeof(BstrHeader));
}

UINT SysStringLen(BSTR text) {
  if (!text) return 0;
  auto* header = reinterpret_cast<const BstrHeader*>(reinterpret_cast<unsigned char*>(text) - sizeof(BstrHeader));
  return static_cast<UINT>(header->bytes / sizeof(OLECHAR));
}

void VariantInit(VARIANT* value) {
  std::memset(value, 0, sizeof(VARIANT));
  value->vt = VT_EMPTY;
}

HRESULT VariantClear(VARIANT* value) {
  if (!value) return E_INVALIDARG;
  switch (value->vt) {
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    case VT_DISPATCH:
      if (value->pdispVal) value->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (value->punkVal) value->punkVal->Release();
      break;
    default: break;  // numbers, booleans and references own nothing
  }
  VariantInit(value);
  return S_OK;
}
