/*
 * Splits a wide command line into separate argument texts and returns them as one block the caller
 * can free. splitArguments reads the program name by its own rule, then scans the rest one
 * character at a time, tracking whether it is inside a quoted part. CommandLineToArgvW takes
 * either that split or the executable path alone, sizes a single allocation for the pointers plus
 * the texts, and copies them in.
 */
#include "platform/kernel/command_line_to_argv.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/local_memory.h"
#include "platform/kernel/module.h"
#include "platform/last_error.h"

namespace {

bool isBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

std::vector<std::wstring> splitArguments(std::wstring_view line) {
  std::vector<std::wstring> arguments;
  std::size_t i = 0;

  // The program name.
  std::wstring program;
  // A quoted program name takes everything up to the next quote, blanks and backslashes included;
  // with no closing quote it runs to the end of the line.
  if (i < line.size() && line[i] == L'"') {
    ++i;
    while (i < line.size() && line[i] != L'"') program += line[i++];
    if (i < line.size()) ++i;  // the closing quote
  } else {
    while (i < line.size() && !isBlank(line[i])) program += line[i++];
  }
  // The program entry is always added, even when empty, so a line of only blanks still gives one
  // argument.
  arguments.push_back(std::move(program));

  while (true) {
    while (i < line.size() && isBlank(line[i])) ++i;
    if (i >= line.size()) break;
    std::wstring argument;
    bool quoted = false;
    while (i < line.size() && (quoted || !isBlank(line[i]))) {
      wchar_t c = line[i];
      // Example: a\\\"b (three backslashes, then a quote) gives a\"b, one backslash and a literal
      // quote; two backslashes before a quote give one backslash and toggle quoting.
      if (c == L'\\') {
        std::size_t backslashes = 0;
        while (i < line.size() && line[i] == L'\\') ++backslashes, ++i;
        if (i < line.size() && line[i] == L'"') {
          argument.append(backslashes / 2, L'\\');
          if (backslashes % 2 == 1) {
            argument += L'"';
            ++i;
          }
          // An even count leaves the quote to the next round, where it begins or ends a quoted part.
        } else {
          argument.append(backslashes, L'\\');
        }
      } else if (c == L'"') {
        // Inside a quoted part a doubled quote adds one quote and keeps the part open, so "a""b"
        // gives a"b.
        if (quoted && i + 1 < line.size() && line[i + 1] == L'"') {
          argument += L'"';
          i += 2;
        } else {
          quoted = !quoted;
          ++i;
        }
      } else {
        argument += c;
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
  return arguments;
}

std::wstring executablePath() {
  char path[4096] = {};
  GetModuleFileNameA(nullptr, path, sizeof path);
  return platform::FromUtf8(path);
}

}  // namespace

LPWSTR* CommandLineToArgvW(LPCWSTR commandLine, int* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::vector<std::wstring> arguments;
  if (!commandLine || !*commandLine)
    arguments.push_back(executablePath());
  else
    arguments = splitArguments(commandLine);

  // One block: the pointer array, then the texts it points into.
  std::size_t bytes = (arguments.size() + 1) * sizeof(LPWSTR);
  // Example with 8-byte pointers and 4-byte wide characters: arguments a and bc take 3*8 = 24
  // bytes of pointers plus (2+3)*4 = 20 of text, 44 in all.
  for (const auto& argument : arguments) bytes += (argument.size() + 1) * sizeof(wchar_t);
  auto* argv = static_cast<LPWSTR*>(platform::LocalAlloc(bytes));
  if (!argv) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The texts start right after the null-terminated pointer array, so one LocalFree on argv
  // releases both.
  auto* text = reinterpret_cast<wchar_t*>(argv + arguments.size() + 1);
  for (std::size_t n = 0; n < arguments.size(); ++n) {
    argv[n] = text;
    std::memcpy(text, arguments[n].c_str(), (arguments[n].size() + 1) * sizeof(wchar_t));
    text += arguments[n].size() + 1;
  }
  argv[arguments.size()] = nullptr;
  *count = static_cast<int>(arguments.size());
  return argv;
}
