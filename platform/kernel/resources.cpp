/*
 * Looks up resources in the ResourceRecord array that the linker gathers between
 * __start_qeld_resources and __stop_qeld_resources. FindResourceW and EnumResourceNamesW walk it
 * in link order, matching types with sameName and names with matches. The HRSRC returned is the
 * record's own address, so SizeofResource and LoadResource read the record directly, and
 * LockResource returns the data pointer unchanged.
 */
#include "platform/kernel/resources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "platform/kernel/module.h"
#include "platform/last_error.h"

namespace {

// Layout written by cmake/QeldResources.cmake: five address-sized words per resource.
struct ResourceRecord {
  const char* type;
  const unsigned char* data;
  std::uintptr_t size;
  std::uintptr_t id;  // when `name` is null
  const char* name;   // a named resource, or null
};

}  // namespace

// Bounds of the record section, provided by the linker; both are null in an executable without
// resources, hence weak.
extern "C" const ResourceRecord __start_qeld_resources[] __attribute__((weak, visibility("hidden")));
extern "C" const ResourceRecord __stop_qeld_resources[] __attribute__((weak, visibility("hidden")));

namespace {

wchar_t asciiLower(wchar_t c) { return c >= L'A' && c <= L'Z' ? c - L'A' + L'a' : c; }

// Both strings must end together: "Png" matches L"PNG", but "Pn" does not.
bool sameName(const char* stored, LPCWSTR wanted) {
  for (; *stored && *wanted; ++stored, ++wanted)
    if (asciiLower(static_cast<unsigned char>(*stored)) != asciiLower(*wanted)) return false;
  return *stored == '\0' && *wanted == L'\0';
}

// "#123" names the numeric id 123, as a resource script would.
bool numberName(LPCWSTR name, std::uintptr_t& id) {
  // A lone "#" is not a number, and the name is then compared as text.
  if (name[0] != L'#' || name[1] == L'\0') return false;
  id = 0;
  for (LPCWSTR c = name + 1; *c; ++c) {
    // The bound is tested before each multiplication, so id never overflows. "#70000" reaches
    // 70000 and is then refused by the final check.
    if (*c < L'0' || *c > L'9' || id > 0xFFFF) return false;
    id = id * 10 + static_cast<std::uintptr_t>(*c - L'0');
  }
  return id <= 0xFFFF;
}

// An integer name or a "#" text matches only unnamed records. Any other text matches only named
// ones.
bool matches(const ResourceRecord& record, LPCWSTR name) {
  std::uintptr_t id = 0;
  if (IS_INTRESOURCE(name))
    id = reinterpret_cast<std::uintptr_t>(name);
  else if (!numberName(name, id))
    return record.name && sameName(record.name, name);
  return !record.name && record.id == id;
}

}  // namespace

HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type) {
  if (!platform::IsExecutableModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  bool typeFound = false;
  // Records hold type names, so an integer type never matches and ends in
  // ERROR_RESOURCE_TYPE_NOT_FOUND. typeFound tells a missing type from a missing name.
  if (type && !IS_INTRESOURCE(type)) {
    // The `r &&` test ends the walk at once when the weak start symbol is null.
    for (const ResourceRecord* r = __start_qeld_resources; r && r < __stop_qeld_resources; ++r) {
      if (!sameName(r->type, type)) continue;
      typeFound = true;
      if (matches(*r, name)) return reinterpret_cast<HRSRC>(const_cast<ResourceRecord*>(r));
    }
  }
  SetLastError(typeFound ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_TYPE_NOT_FOUND);
  return nullptr;
}

DWORD SizeofResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return static_cast<DWORD>(reinterpret_cast<const ResourceRecord*>(resource)->size);
}

HGLOBAL LoadResource(HMODULE, HRSRC resource) {
  if (!resource) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return const_cast<unsigned char*>(reinterpret_cast<const ResourceRecord*>(resource)->data);
}

LPVOID LockResource(HGLOBAL loaded) { return loaded; }

BOOL FreeResource(HGLOBAL loaded) {
  for (const ResourceRecord* r = __start_qeld_resources; r && r < __stop_qeld_resources; ++r) {
    if (r->data != loaded) continue;
    // The whole pages inside the resource; they are clean pages of the executable's file.
    const auto page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    // Only pages wholly inside the resource are given back, so neighbouring data is untouched.
    // With 4096-byte pages, data at 0x1010 of size 0x3000 gives begin 0x2000 and end 0x4000.
    const auto begin = (reinterpret_cast<std::uintptr_t>(r->data) + page - 1) / page * page;
    const auto end = (reinterpret_cast<std::uintptr_t>(r->data) + r->size) / page * page;
    if (begin < end) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
  }
  return FALSE;
}

BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param) {
  if (!platform::IsExecutableModule(module)) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return FALSE;
  }
  bool typeFound = false;
  if (type && !IS_INTRESOURCE(type) && callback) {
    for (const ResourceRecord* r = __start_qeld_resources; r && r < __stop_qeld_resources; ++r) {
      if (!sameName(r->type, type)) continue;
      typeFound = true;
      // Names are widened byte by byte. The text lives for this iteration only, so a callback that
      // keeps it must copy it.
      std::wstring text = r->name ? std::wstring(r->name, r->name + std::strlen(r->name)) : L"";  // ASCII
      if (!callback(module, type, r->name ? text.data() : reinterpret_cast<LPWSTR>(r->id), param)) {
        SetLastError(ERROR_RESOURCE_ENUM_USER_STOP);
        return FALSE;
      }
    }
  }
  if (typeFound) return TRUE;
  SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return FALSE;
}
