// Readers for the attribute value forms of window descriptions.
//
// integer:   decimal; reading stops at the first character that is not a digit ("11.4" is 11).
// size:      two integers separated by one character; white space may precede the second.
// rectangle: four integers left, top, right, bottom, each separated by one character.
// boolean:   "true" is true, anything else false (IgnoringCase: for window and font attributes).
// colour:    hexadecimal ARGB; a leading "#" is skipped, a leading "0x" accepted.
// Pure functions; safe from any thread.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace SkinUI {

enum class LetterCase { Exact, IgnoringCase };

LONG ParseInteger(std::wstring_view value);
SIZE ParseSize(std::wstring_view value);
RECT ParseRect(std::wstring_view value);
bool ParseBool(std::wstring_view value, LetterCase letterCase = LetterCase::Exact);
DWORD ParseColor(std::wstring_view value);

// Compares ASCII letters without regard to case (tag and attribute names).
bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b);
// The text with its ASCII letters in lower case.
std::wstring AsciiLowerCase(std::wstring_view text);

// Calls `visit` with each pair of an attribute list such as a "Default" element's value:
// name="value" pairs separated by white space, each value in double or single quotes (the one
// that opens it closes it). Reading stops at the first text that is no such pair.
void ForEachListedAttribute(std::wstring_view list,
                            const std::function<void(std::wstring_view name, std::wstring_view value)>& visit);

}  // namespace SkinUI
