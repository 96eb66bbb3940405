// Wide text to narrow text in the ANSI code page (UTF-8 here). Thread-safe.
#pragma once

#include <string>

// Characters the code page cannot represent become its replacement character.
std::string ToAnsi(const std::wstring& text);
