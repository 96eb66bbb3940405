// The 7-Zip library's data types and codes as its Linux build lays them out.
//
//   BSTR         a wide string allocated by the library (byte-length prefix, zero end): only the
//                library's SysAllocString/SysFreeString may make or free one (Arc7zLibrary).
//   FILETIME     100 ns ticks since 1601-01-01 UTC.
//   PROPVARIANT  16 bytes: the type code, three reserved words (which the library uses for time
//                precision, so they are not always zero), and an 8-byte value.
//   kpid*        item and archive property numbers; NAskMode / NOperationResult the extraction codes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

namespace arc7z {

using BSTR = wchar_t*;
using PROPID = std::uint32_t;
using VARTYPE = std::uint16_t;

struct FILETIME {
  std::uint32_t dwLowDateTime;
  std::uint32_t dwHighDateTime;
};

enum : VARTYPE {
  VT_EMPTY = 0,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_BOOL = 11,
  VT_UI1 = 17,
  VT_UI2 = 18,
  VT_UI4 = 19,
  VT_I8 = 20,
  VT_UI8 = 21,
  VT_FILETIME = 64,
};

struct PROPVARIANT {
  VARTYPE vt;
  std::uint16_t wReserved1;
  std::uint16_t wReserved2;
  std::uint16_t wReserved3;
  union {
    std::int16_t boolVal;  // VT_BOOL: -1 true, 0 false
    std::uint32_t ulVal;
    std::int32_t lVal;
    std::uint64_t uhVal;
    std::int64_t hVal;
    FILETIME filetime;
    BSTR bstrVal;
  };
};
static_assert(sizeof(PROPVARIANT) == 16 && offsetof(PROPVARIANT, ulVal) == 8);

// Property numbers.
enum : PROPID {
  kpidPath = 3,
  kpidName = 4,
  kpidIsDir = 6,
  kpidSize = 7,
  kpidPackSize = 8,
  kpidAttrib = 9,
  kpidCTime = 10,
  kpidATime = 11,
  kpidMTime = 12,
  kpidCRC = 19,
  kpidBlock = 27,
};

// Attribute word: the low 16 bits are the desktop platform's attribute bits; with
// FILE_ATTRIBUTE_UNIX_EXTENSION set, the high 16 bits hold a POSIX st_mode.
inline constexpr std::uint32_t FILE_ATTRIBUTE_READONLY = 0x01;
inline constexpr std::uint32_t FILE_ATTRIBUTE_DIRECTORY = 0x10;
inline constexpr std::uint32_t FILE_ATTRIBUTE_ARCHIVE = 0x20;
inline constexpr std::uint32_t FILE_ATTRIBUTE_UNIX_EXTENSION = 0x8000;

namespace NAskMode {
enum : std::int32_t { kExtract = 0, kTest = 1, kSkip = 2, kReadExternal = 3 };
}

namespace NOperationResult {
enum : std::int32_t {
  kOK = 0,
  kUnsupportedMethod = 1,
  kDataError = 2,
  kCRCError = 3,
};
}

// Seek origins of the stream interfaces.
enum : std::uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };

// The library's code for a negative seek position, and for errors carried as errno values.
inline constexpr HRESULT HRESULT_NEGATIVE_SEEK = static_cast<HRESULT>(0x80070083u);
inline HRESULT HResultFromErrno(int error) {
  return static_cast<HRESULT>(0x80000000u | (0x0800u << 16) | static_cast<std::uint32_t>(error & 0xFFFF));
}

}  // namespace arc7z
