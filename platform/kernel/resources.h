// Module resources: data linked into the executable at build time.
//
// The CMake function qeld_add_resource(target TYPE ID FILE) (cmake/QeldResources.cmake) places a
// file's bytes in the executable together with a record (type name, numeric id, bytes) in the
// section "qeld_resources"; these calls find them. Types are names, matched without regard to
// ASCII letter case. A resource is named by a numeric id (MAKEINTRESOURCEW, or the text "#123")
// or by a text name, matched without regard to ASCII letter case. The module is the executable (null
// or GetModuleHandleW(nullptr)). Resource data is read-only and lives as long as the process.
// Thread-safe.
#pragma once

#include "platform/types.h"

// Null when not found: ERROR_RESOURCE_TYPE_NOT_FOUND / ERROR_RESOURCE_NAME_NOT_FOUND, or
// ERROR_MOD_NOT_FOUND for a module other than the executable.
HRSRC FindResourceW(HMODULE module, LPCWSTR name, LPCWSTR type);
DWORD SizeofResource(HMODULE module, HRSRC resource);
HGLOBAL LoadResource(HMODULE module, HRSRC resource);
LPVOID LockResource(HGLOBAL loaded);
// The resource is not needed for a while: the memory its bytes occupy is given back to the system
// (they are read from the executable again when next used). Answers FALSE, as the platform's
// FreeResource does.
BOOL FreeResource(HGLOBAL loaded);

// Calls `callback` with the name of every resource of `type`, in link order: a numeric id, or a
// text that lives for the call (a named resource). FALSE
// with ERROR_RESOURCE_ENUM_USER_STOP when the callback answered FALSE (which ends the walk), with
// ERROR_RESOURCE_TYPE_NOT_FOUND when there is no resource of that type.
using ENUMRESNAMEPROCW = BOOL (*)(HMODULE module, LPCWSTR type, LPWSTR name, LONG_PTR param);
BOOL EnumResourceNamesW(HMODULE module, LPCWSTR type, ENUMRESNAMEPROCW callback, LONG_PTR param);
