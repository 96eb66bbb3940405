// The per-user registry: keys under HKEY_CURRENT_USER holding text values (REG_SZ).
//
// The store is one file, $XDG_CONFIG_HOME/qeld/registry.json (else ~/.config/qeld/registry.json),
// read afresh by every call and replaced atomically (temporary file and rename) by every change,
// under a lock file, so several processes may use it at once. Key paths are compared without regard
// to case, as value names are. Only HKEY_CURRENT_USER exists. Thread-safe.
#pragma once

#include <filesystem>

#include "platform/types.h"

using REGSAM = DWORD;
using LSTATUS = LONG;

inline const HKEY HKEY_CURRENT_USER = reinterpret_cast<HKEY>(static_cast<ULONG_PTR>(0x80000001u));

inline constexpr REGSAM KEY_QUERY_VALUE = 0x0001;
inline constexpr REGSAM KEY_SET_VALUE = 0x0002;
inline constexpr REGSAM KEY_READ = 0x20019;
inline constexpr REGSAM KEY_WRITE = 0x20006;
inline constexpr REGSAM KEY_ALL_ACCESS = 0xF003F;

inline constexpr DWORD REG_SZ = 1;
inline constexpr DWORD ERROR_MORE_DATA = 234;

// Opens an existing key; ERROR_FILE_NOT_FOUND when it does not exist.
LSTATUS RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD options, REGSAM access, HKEY* result);
// Opens a key, creating it (and the keys above it) when missing.
LSTATUS RegCreateKeyA(HKEY parent, LPCSTR subKey, HKEY* result);
// Stores a text value. `data` holds `size` bytes, normally the text and its terminating zero.
LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data, DWORD size);
// Reads a value: with a null `data` only the size (terminating zero included) is returned.
LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, BYTE* data, LPDWORD size);
LSTATUS RegDeleteValueA(HKEY key, LPCSTR name);
LSTATUS RegCloseKey(HKEY key);

namespace platform {

// Where the store lives for the current environment.
std::filesystem::path RegistryStorePath();

}  // namespace platform
