/*
 * Converts text between wide strings and UTF-8 or GBK, and builds WideCharToMultiByte and
 * MultiByteToWideChar on top of that. CP_ACP, CP_OEMCP and CP_UTF8 all go through the hand-written
 * UTF-8 encoder and decoder, and any other code page goes through iconv as GBK. Malformed or
 * unconvertible input does not stop a conversion: it becomes U+FFFD or '?', and the two API
 * functions detect it afterwards by converting the result back and comparing it with the input.
 */
#include "platform/codepage/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/last_error.h"

namespace platform {
namespace {

// Stands for each malformed or unconvertible unit in wide output.
constexpr char32_t kReplacement = 0xFFFD;

// The ANSI and OEM code pages are treated as UTF-8, so only a distinct code page such as CP_GBK
// reaches iconv.
bool isUtf8CodePage(UINT codePage) { return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8; }

// Excludes the surrogate range D800 to DFFF and everything above 10FFFF, which have no UTF-8 form.
bool isScalarValue(char32_t c) { return c < 0xD800 || (c > 0xDFFF && c <= 0x10FFFF); }

void appendUtf8(std::string& out, char32_t c) {
  // A lone surrogate in the wide input is written as U+FFFD, the bytes EF BF BD.
  if (!isScalarValue(c)) c = kReplacement;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes UTF-8; each malformed sequence becomes one U+FFFD. Returns false when one was seen.
bool decodeUtf8(std::string_view in, std::wstring& out) {
  bool clean = true;
  std::size_t i = 0;
  while (i < in.size()) {
    auto b = static_cast<unsigned char>(in[i]);
    if (b < 0x80) {
      out += static_cast<wchar_t>(b);
      ++i;
      continue;
    }
    // Lead bytes C0, C1 and F5 to FF get no length and so are malformed on their own.
    int extra = b >= 0xC2 && b <= 0xDF ? 1 : b >= 0xE0 && b <= 0xEF ? 2 : b >= 0xF0 && b <= 0xF4 ? 3 : 0;
    // Keeps the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for four.
    char32_t c = b & (0x3F >> extra);
    bool ok = extra > 0;
    std::size_t j = i + 1;
    for (int k = 0; ok && k < extra; ++k, ++j) {
      if (j >= in.size() || (static_cast<unsigned char>(in[j]) & 0xC0) != 0x80)
        ok = false;
      else
        c = (c << 6) | (static_cast<unsigned char>(in[j]) & 0x3F);
    }
    // For example, with E2 41 the fault is at 41 and the loop has stepped j to 2, so j-1 resumes
    // at 41 and the output is U+FFFD then 'A'; a lone 80 has no extra bytes and moves on by one.
    if (!ok) j = std::max(i + 1, j - 1);  // the bytes consumed before the fault
    // Overlong forms and surrogates are malformed too.
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && c < 0x10000) || !isScalarValue(c))) ok = false;
    out += static_cast<wchar_t>(ok ? c : kReplacement);
    clean = clean && ok;
    i = j;
  }
  return clean;
}

// Converts with iconv between wchar_t and a named code page. Each unconvertible input unit is
// replaced (by `replacement` in the output) and reported through the return value.
template <typename Out>
bool iconvConvert(const char* to, const char* from, const char* in, std::size_t inBytes, Out& out,
                  std::basic_string_view<typename Out::value_type> replacement, std::size_t inUnit) {
  iconv_t cd = iconv_open(to, from);
  // If iconv cannot open the pair, nothing is appended and false is returned.
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  bool clean = true;
  // E2BIG only means this buffer filled, so the loop keeps what was written and calls iconv again
  // with the rest.
  std::vector<char> buffer(4096);
  char* src = const_cast<char*>(in);
  std::size_t left = inBytes;
  while (left > 0) {
    char* dst = buffer.data();
    std::size_t room = buffer.size();
    std::size_t r = iconv(cd, &src, &left, &dst, &room);
    out.append(reinterpret_cast<const typename Out::value_type*>(buffer.data()),
               (buffer.size() - room) / sizeof(typename Out::value_type));
    // Any other failure, such as an invalid or truncated sequence, appends the replacement and
    // skips one input unit, at most what is left, so the loop always moves forward.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      clean = false;
      out.append(replacement);
      std::size_t skip = std::min(left, inUnit);
      src += skip;
      left -= skip;
    }
  }
  iconv_close(cd);
  return clean;
}

}  // namespace

std::string ToUtf8(std::wstring_view wide) {
  std::string out;
  // One byte per unit is only a starting reservation; non-ASCII units take more.
  out.reserve(wide.size());
  for (wchar_t c : wide) appendUtf8(out, static_cast<char32_t>(c));
  return out;
}

std::wstring FromUtf8(std::string_view narrow) {
  std::wstring out;
  out.reserve(narrow.size());
  // The flag is dropped; malformed input simply shows up as U+FFFD.
  decodeUtf8(narrow, out);
  return out;
}

std::string ToCodePage(UINT codePage, std::wstring_view wide) {
  if (isUtf8CodePage(codePage)) return ToUtf8(wide);
  std::string out;
  // The wide text reaches iconv as raw wchar_t bytes, so a skipped unit is sizeof(wchar_t) bytes
  // and each one becomes '?'.
  iconvConvert("GBK", "WCHAR_T", reinterpret_cast<const char*>(wide.data()), wide.size() * sizeof(wchar_t), out,
               std::string_view("?"), sizeof(wchar_t));
  return out;
}

std::wstring FromCodePage(UINT codePage, std::string_view narrow) {
  if (isUtf8CodePage(codePage)) return FromUtf8(narrow);
  std::wstring out;
  // Bad GBK bytes are skipped one at a time, each giving its own U+FFFD.
  iconvConvert("WCHAR_T", "GBK", narrow.data(), narrow.size(), out, std::wstring_view(L"\uFFFD"), 1);
  return out;
}

}  // namespace platform

namespace {

bool supported(UINT codePage) {
  return codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_UTF8 || codePage == CP_GBK;
}

// Copies a converted result into the caller's buffer with the platform's length rules.
template <typename Char, typename Str>
int deliver(const Str& converted, Char* buffer, int bufferSize) {
  int needed = static_cast<int>(converted.size());
  // A size of 0 is a size query: the count is returned and nothing is written, and no terminator
  // is added beyond what the input carried.
  if (bufferSize == 0) return needed;
  if (needed > bufferSize) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(buffer, converted.data(), converted.size() * sizeof(Char));
  return needed;
}

}  // namespace

int WideCharToMultiByte(UINT codePage, DWORD, LPCWSTR wide, int wideLength, LPSTR narrow, int narrowSize, LPCSTR,
                        LPBOOL usedDefaultChar) {
  // A zero length is rejected as invalid rather than converting nothing.
  if (!supported(codePage) || wide == nullptr || wideLength < -1 || wideLength == 0 || narrowSize < 0 ||
      (narrowSize > 0 && narrow == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With length -1 the terminating zero is converted too and counted.
  std::size_t count = wideLength == -1 ? std::wcslen(wide) + 1 : static_cast<std::size_t>(wideLength);
  std::wstring_view input(wide, count);
  std::string converted = platform::ToCodePage(codePage, input);
  // Found by round trip: a character GBK lacks becomes '?', which decodes back as '?' and so
  // differs from the input.
  if (usedDefaultChar) *usedDefaultChar = platform::FromCodePage(codePage, converted) != input;
  return deliver(converted, narrow, narrowSize);
}

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR narrow, int narrowLength, LPWSTR wide, int wideSize) {
  if (!supported(codePage) || narrow == nullptr || narrowLength < -1 || narrowLength == 0 || wideSize < 0 ||
      (wideSize > 0 && wide == nullptr)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::size_t count = narrowLength == -1 ? std::strlen(narrow) + 1 : static_cast<std::size_t>(narrowLength);
  std::string_view input(narrow, count);
  std::wstring converted = platform::FromCodePage(codePage, input);
  // Input with a malformed sequence comes back different after decoding and re-encoding, so the
  // call fails instead of delivering U+FFFD.
  if ((flags & MB_ERR_INVALID_CHARS) && platform::ToCodePage(codePage, converted) != input) {
    SetLastError(ERROR_NO_UNICODE_TRANSLATION);
    return 0;
  }
  return deliver(converted, wide, wideSize);
}
