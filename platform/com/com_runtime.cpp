/*
 * Keeps a per-thread CoInitialize count, creates objects by finding their class id in the
 * link-time class table, parses class-id strings, and wraps malloc and free as the task allocator.
 * CoCreateInstance refuses aggregation and any context without CLSCTX_INPROC_SERVER before it
 * searches, and checks the apartment requirement only for the entry that matches.
 */
#include "platform/com/com_runtime.h"

#include <cstdlib>

#include "platform/com/class_table.h"

namespace {

// Being thread_local, initialising one thread says nothing about another; CoUninitialize never
// takes it below zero.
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
  for (const ComClass& entry : ComClassTable()) {
    if (entry.classId != classId) continue;
    if (entry.apartment == ComApartment::Needed && !CoIsThreadInitialized()) return CO_E_NOTINITIALIZED;
    return entry.create(iid, object);
  }
  return REGDB_E_CLASSNOTREG;
}

HRESULT CLSIDFromString(LPCOLESTR text, CLSID* classId) {
  if (!classId) return E_POINTER;
  *classId = CLSID{};
  if (!text) return E_INVALIDARG;
  // Positions of the 32 digits between the braces and dashes.
  static constexpr char kPattern[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
  unsigned char digits[16] = {};
  int digit = 0;
  for (int i = 0; kPattern[i]; ++i) {
    // A shorter string stops early when its terminating zero meets a pattern character, so reading
    // never passes the zero.
    const wchar_t c = text[i];
    if (kPattern[i] != 'x') {
      if (c != static_cast<wchar_t>(kPattern[i])) return E_INVALIDARG;
      continue;
    }
    int value;
    if (c >= L'0' && c <= L'9')
      value = c - L'0';
    else if (c >= L'a' && c <= L'f')
      value = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F')
      value = c - L'A' + 10;
    else
      return E_INVALIDARG;
    // Two hex digits fill one byte, high nibble first: for "AB" the byte becomes 0xA and then
    // 0xAB.
    digits[digit / 2] = static_cast<unsigned char>(digits[digit / 2] << 4 | value);
    ++digit;
  }
  // The character after the closing brace must end the string, so trailing text is rejected.
  if (text[sizeof(kPattern) - 1] != 0) return E_INVALIDARG;
  CLSID id;
  // The bytes are read big-endian in text order, so the first eight digits form Data1 exactly as
  // written.
  id.Data1 = static_cast<DWORD>(digits[0]) << 24 | digits[1] << 16 | digits[2] << 8 | digits[3];
  id.Data2 = static_cast<WORD>(digits[4] << 8 | digits[5]);
  id.Data3 = static_cast<WORD>(digits[6] << 8 | digits[7]);
  for (int i = 0; i < 8; ++i) id.Data4[i] = digits[8 + i];
  *classId = id;
  return S_OK;
}

// A zero size still gets a distinct one-byte block.
LPVOID CoTaskMemAlloc(std::size_t size) { return std::malloc(size ? size : 1); }

void CoTaskMemFree(LPVOID block) { std::free(block); }
