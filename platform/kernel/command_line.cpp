#include "platform/kernel/command_line.h"

#include <fstream>
#include <iterator>
#include <mutex>

#include "platform/codepage/codepage.h"

namespace platform {
namespace {

std::wstring& recordedLine() {
  static std::wstring* line = new std::wstring;  // never destroyed: read until the process ends
  return *line;
}

std::once_flag& fallbackOnce() {
  static std::once_flag once;
  return once;
}

bool needsQuotes(std::wstring_view argument) {
  return argument.empty() || argument.find_first_of(L" \t\n\v\"") != std::wstring_view::npos;
}

// Backslashes are literal unless they come before a double quote: there they are doubled, and the
// quote itself is escaped with one more.
void appendQuoted(std::wstring& line, std::wstring_view argument) {
  line += L'"';
  std::size_t backslashes = 0;
  for (wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"')
      line.append(backslashes * 2 + 1, L'\\');
    else
      line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');  // before the closing quote
  line += L'"';
}

}  // namespace

std::wstring BuildCommandLine(const std::vector<std::string>& arguments) {
  std::wstring line;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    std::wstring argument = FromUtf8(arguments[i]);
    if (i > 0) line += L' ';
    if (i == 0) {
      bool quote = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
      line += quote ? L"\"" + argument + L"\"" : argument;
    } else if (needsQuotes(argument)) {
      appendQuoted(line, argument);
    } else {
      line += argument;
    }
  }
  return line;
}

void RecordCommandLine(int argc, char** argv) {
  std::call_once(fallbackOnce(), [] {});  // a recorded line is never overwritten by the fallback
  recordedLine() = BuildCommandLine(std::vector<std::string>(argv, argv + argc));
}

}  // namespace platform

LPWSTR GetCommandLineW() {
  std::call_once(platform::fallbackOnce(), [] {
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    std::string content{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < content.size();) {
      std::size_t end = content.find('\0', start);
      if (end == std::string::npos) end = content.size();
      arguments.push_back(content.substr(start, end - start));
      start = end + 1;
    }
    platform::recordedLine() = platform::BuildCommandLine(arguments);
  });
  return platform::recordedLine().data();
}
