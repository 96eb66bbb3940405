/*
 * Tests the CommandLineToArgvW port against a table of quoting and backslash cases, the recording
 * of main's arguments into the line that GetCommandLineW returns, and GetModuleFileNameA. Recorded
 * argument lists are split back with the same function, so each list must make the round trip
 * unchanged.
 */
#include "platform/kernel/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/command_line_to_argv.h"
#include "platform/kernel/local_memory.h"
#include "platform/kernel/module.h"
#include "platform/last_error.h"

namespace {

// Splits `line` and copies the result into wstrings, checking that the array ends with a null
// entry before freeing it with LocalFree.
std::vector<std::wstring> split(const std::wstring& line) {
  int count = -1;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  EXPECT_NE(argv, nullptr);
  if (!argv) return {};
  std::vector<std::wstring> arguments(argv, argv + count);
  EXPECT_EQ(argv[count], nullptr);
  LocalFree(argv);
  return arguments;
}

struct SplitCase {
  const wchar_t* line;
  std::vector<std::wstring> arguments;
};

TEST(CommandLine, SplitsByThePlatformRules) {
  // Rules the table holds: 2n backslashes before a quote become n and the quote toggles quoting;
  // 2n+1 become n and a literal quote; backslashes not before a quote stay; a doubled quote inside
  // quotes gives one quote; an unclosed quote runs to the end. For example a, three backslashes,
  // quote, b gives a, backslash, quote, b.
  const SplitCase cases[] = {
      {L"prog a b", {L"prog", L"a", L"b"}},
      {L"prog \t a   b  ", {L"prog", L"a", L"b"}},
      {L"\"C:\\Program Files\\x.exe\" -uninstall", {L"C:\\Program Files\\x.exe", L"-uninstall"}},
      // The program name keeps its backslashes even before a quote.
      {L"\"dir\\\\\" next", {L"dir\\\\", L"next"}},
      {L"prog \"a b\" c", {L"prog", L"a b", L"c"}},
      {L"prog a\"b c\"d", {L"prog", L"ab cd"}},
      {L"prog \"\" x", {L"prog", L"", L"x"}},
      {L"prog a\\\\b", {L"prog", L"a\\\\b"}},
      {L"prog a\\\"b", {L"prog", L"a\"b"}},
      {L"prog a\\\\\"b c\"", {L"prog", L"a\\b c"}},
      {L"prog a\\\\\\\"b", {L"prog", L"a\\\"b"}},
      {L"prog \"a\"\"b\" c", {L"prog", L"a\"b", L"c"}},
      {L"prog \"a b", {L"prog", L"a b"}},
      {L"prog \"C:\\dir\\\\\"", {L"prog", L"C:\\dir\\"}},
  };
  for (const auto& c : cases) EXPECT_EQ(split(c.line), c.arguments) << platform::ToUtf8(c.line);
}

TEST(CommandLine, EmptyLineGivesTheExecutablePath) {
  char path[MAX_PATH] = {};
  ASSERT_GT(GetModuleFileNameA(nullptr, path, sizeof path), 0u);
  // An empty line gives just the executable's path, the same one GetModuleFileNameA reports.
  EXPECT_EQ(split(L""), std::vector<std::wstring>{platform::FromUtf8(path)});

  int count = 0;
  // Without a count pointer the call returns null even for a valid line.
  EXPECT_EQ(CommandLineToArgvW(L"x", nullptr), nullptr);
  // A null line behaves like an empty one and gives exactly one argument.
  LPWSTR* argv = CommandLineToArgvW(nullptr, &count);
  ASSERT_NE(argv, nullptr);
  EXPECT_EQ(count, 1);
  LocalFree(argv);
}

// Each table is recorded as if it were main's argv and must split back to the same strings: empty
// arguments, trailing backslashes, quotes, tabs and UTF-8 text included.
TEST(CommandLine, RecordedArgumentsComeBackUnchanged) {
  const std::vector<std::string> tables[] = {
      {"/opt/qeld/qeld-launcher"},
      {"/opt/my games/qeld-launcher", "-uninstall", "two words", ""},
      {"prog", "quote\"inside", "trailing\\", "both\\\"", "tab\there", "dir\\\\", "启动参数"},
      {"prog", "\\\\server\\share\\", "a b\\", "\"", "\\"},
  };
  for (const auto& arguments : tables) {
    std::vector<char*> argv;
    for (const auto& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    platform::RecordCommandLine(static_cast<int>(argv.size()), argv.data());
    std::vector<std::wstring> expected;
    for (const auto& a : arguments) expected.push_back(platform::FromUtf8(a));
    EXPECT_EQ(split(GetCommandLineW()), expected) << platform::ToUtf8(GetCommandLineW());
  }
  // The last recording shows the quoting: arguments with no space or quote are written bare,
  // backslashes and all; inside quotes, trailing backslashes are doubled before the closing quote,
  // and a quote is escaped.
  EXPECT_EQ(std::wstring(GetCommandLineW()), L"prog \\\\server\\share\\ \"a b\\\\\" \"\\\"\" \\");
}

TEST(Module, FileNameIsThisExecutable) {
  char path[MAX_PATH] = {};
  DWORD length = GetModuleFileNameA(nullptr, path, sizeof path);
  ASSERT_GT(length, 0u);
  EXPECT_EQ(std::string(path).size(), length);
  // The file name part of the path is the test program's own name.
  EXPECT_EQ(std::string(path).substr(std::string(path).rfind('/') + 1), "command_line_test");
  EXPECT_EQ(GetModuleFileNameA(GetModuleHandleW(nullptr), path, sizeof path), length);

  char small[5] = {'x', 'x', 'x', 'x', 'x'};
  // With a 5-byte buffer the call returns 5, sets ERROR_INSUFFICIENT_BUFFER, and writes the first
  // 4 characters followed by a terminating null.
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), sizeof small);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::string(small), std::string(path, 4));
}

}  // namespace
