// Splitting a command line into arguments, by the desktop platform's rules.
//
// The first argument is the program: a leading double quote runs it to the next double quote
// (backslashes are plain there), otherwise it runs to the first blank. The others are separated by
// blanks (space, tab) and follow these rules:
//   - double quotes begin and end quoted parts, in which blanks are ordinary characters;
//   - 2n backslashes before a double quote give n backslashes, and the quote begins or ends a
//     quoted part; 2n+1 backslashes give n backslashes and a literal double quote;
//   - backslashes not followed by a double quote are literal;
//   - inside a quoted part, two double quotes give one literal double quote and the part goes on.
// An empty line gives the executable's path as the only argument. Thread-safe.
#pragma once

#include "platform/types.h"

// Returns an array of argument texts, terminated by a null entry, with their count in *count; the
// caller frees the whole array with one LocalFree. Null (ERROR_INVALID_PARAMETER) without a count.
LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count);
