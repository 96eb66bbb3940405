/*
 * Turns attribute text into integers, sizes, rectangles, booleans and colours, and splits
 * attribute lists into name and value pairs. ParseSize and ParseRect go through ReadIntegers,
 * which walks one position across the text with ReadInteger, so each number starts where the
 * previous one ended, plus one skipped character. Case-insensitive comparison and lowering touch
 * only ASCII letters.
 */
#include "ui/markup/attribute_values.h"

#include <algorithm>
#include <cwchar>
#include <string>

namespace SkinUI {
namespace {

// Reads one decimal integer at `pos` (leading white space and a sign allowed) and moves `pos`
// past it; an absent number reads as 0.
LONG ReadInteger(const std::wstring& text, std::size_t& pos) {
  // Past the end answers 0 and leaves pos where it is.
  if (pos >= text.size()) return 0;
  const wchar_t* start = text.c_str() + pos;
  wchar_t* end = nullptr;
  const long value = std::wcstol(start, &end, 10);
  // wcstol sets end to start when no number follows, so pos does not move then; for "12,34" read
  // from 0, pos moves to 2.
  pos += static_cast<std::size_t>(end - start);
  // Clamped to the 32-bit range so that a wider long is not wrapped when narrowed to LONG.
  return static_cast<LONG>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Reads `count` integers, each after the first preceded by one separator character.
template <std::size_t N>
void ReadIntegers(std::wstring_view value, LONG (&out)[N]) {
  const std::wstring text(value);
  std::size_t pos = 0;
  for (std::size_t i = 0; i < N; ++i) {
    // One character is skipped whatever it is: for "10, 20" pos stops at the comma (2), skips it
    // to 3, and wcstol skips the space itself, giving 20. With ",," between numbers, the second
    // reads as 0, and numbers missing at the end read as 0.
    if (i > 0) ++pos;  // the separator, whatever it is
    out[i] = ReadInteger(text, pos);
  }
}

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

}  // namespace

LONG ParseInteger(std::wstring_view value) {
  const std::wstring text(value);
  std::size_t pos = 0;
  return ReadInteger(text, pos);
}

SIZE ParseSize(std::wstring_view value) {
  LONG v[2];
  ReadIntegers(value, v);
  return {v[0], v[1]};
}

RECT ParseRect(std::wstring_view value) {
  LONG v[4];
  ReadIntegers(value, v);
  return {v[0], v[1], v[2], v[3]};
}

bool ParseBool(std::wstring_view value, LetterCase letterCase) {
  return letterCase == LetterCase::Exact ? value == L"true" : EqualsIgnoringCase(value, L"true");
}

DWORD ParseColor(std::wstring_view value) {
  // Only one leading '#' is removed; wcstoul in base 16 stops at the first character that is not
  // hexadecimal and answers 0 when it reads nothing, so "#FF0000" gives 0x00FF0000, whose alpha is
  // 0.
  if (!value.empty() && value.front() == L'#') value.remove_prefix(1);
  const std::wstring text(value);
  return static_cast<DWORD>(std::wcstoul(text.c_str(), nullptr, 16));  // accepts a "0x" prefix
}

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  // Sizes are compared first, so std::equal never reads past the end of b.
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return AsciiLower(x) == AsciiLower(y); });
}

std::wstring AsciiLowerCase(std::wstring_view text) {
  std::wstring lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), AsciiLower);
  return lower;
}

void ForEachListedAttribute(std::wstring_view list,
                            const std::function<void(std::wstring_view name, std::wstring_view value)>& visit) {
  // Each round skips white space, finds the next '=', requires a quote right after it and takes
  // the text up to the same quote as the value; for a="1" b='2', visit gets (a, 1) and then (b,
  // 2). The name is everything from the start to '=' with trailing white space trimmed.
  const auto isSpace = [](wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; };
  std::size_t pos = 0;
  while (true) {
    while (pos < list.size() && isSpace(list[pos])) ++pos;
    const std::size_t equals = list.find(L'=', pos);
    // A malformed tail ends the walk without error; pairs already visited stay visited.
    if (pos >= list.size() || equals == std::wstring_view::npos || equals + 1 >= list.size()) return;
    const wchar_t quote = list[equals + 1];
    if (quote != L'"' && quote != L'\'') return;
    // The search starts after the opening quote, so a value cannot hold its own quote character
    // but may hold the other one.
    const std::size_t close = list.find(quote, equals + 2);
    if (close == std::wstring_view::npos) return;
    std::wstring_view name = list.substr(pos, equals - pos);
    while (!name.empty() && isSpace(name.back())) name.remove_suffix(1);
    if (name.empty()) return;
    visit(name, list.substr(equals + 2, close - equals - 2));
    pos = close + 1;
  }
}

}  // namespace SkinUI
