// Conversions between wide text (wchar_t, UTF-32 here) and narrow text in a code page.
//
// CP_ACP and CP_OEMCP are this platform's narrow code page: UTF-8, so every narrow string in the
// program is UTF-8. Code page 936 (GBK) is available for data that really is GBK. Both calls work
// as their namesakes: a zero output size asks for the length needed, the length counts the
// terminating zero only when the input length is -1, and 0 means failure (see GetLastError).
// Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

inline constexpr UINT CP_ACP = 0;
inline constexpr UINT CP_OEMCP = 1;
inline constexpr UINT CP_GBK = 936;
inline constexpr UINT CP_UTF8 = 65001;

// MultiByteToWideChar flag: fail on invalid input instead of replacing it.
inline constexpr DWORD MB_ERR_INVALID_CHARS = 0x08;

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize,
                        LPCSTR defaultChar, LPBOOL usedDefaultChar);
int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide, int wideSize);

namespace platform {

// Whole-string forms. Characters that cannot be converted become the replacement character
// (U+FFFD, or '?' in GBK); they never fail.
std::string ToUtf8(std::wstring_view wide);
std::wstring FromUtf8(std::string_view narrow);
std::string ToCodePage(UINT codePage, std::wstring_view wide);
std::wstring FromCodePage(UINT codePage, std::string_view narrow);

}  // namespace platform
