// File version information: the fixed file information of a program file.
//
// Read from a PE file's version resource (type 16, the VS_VERSIONINFO block) or from an ELF file's
// version note (platform/version/file_version_note.h). The information block handed out is one
// VS_FIXEDFILEINFO; VerQueryValueW answers only its root block "\\". Files are read, never
// mapped or run. Thread-safe.
#pragma once

#include "platform/types.h"

inline constexpr DWORD VS_FFI_SIGNATURE = 0xFEEF04BD;

struct VS_FIXEDFILEINFO {
  DWORD dwSignature;
  DWORD dwStrucVersion;
  DWORD dwFileVersionMS;
  DWORD dwFileVersionLS;
  DWORD dwProductVersionMS;
  DWORD dwProductVersionLS;
  DWORD dwFileFlagsMask;
  DWORD dwFileFlags;
  DWORD dwFileOS;
  DWORD dwFileType;
  DWORD dwFileSubtype;
  DWORD dwFileDateMS;
  DWORD dwFileDateLS;
};

// Size of the information block, or 0 when the file is missing (ERROR_FILE_NOT_FOUND) or has no
// version information (ERROR_RESOURCE_TYPE_NOT_FOUND). *handle, when given, is set to 0.
DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle);

// Copies the information block into data (length bytes, at least the size above).
BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD handle, DWORD length, LPVOID data);

// subBlock "\\": *buffer points at the VS_FIXEDFILEINFO inside block, *length is its size.
BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID* buffer, UINT* length);
