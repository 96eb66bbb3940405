#include "platform/codepage/codepage.h"

#include <gtest/gtest.h>

#include "platform/last_error.h"

namespace {

TEST(CodePage, Utf8RoundTripForTheNarrowCodePages) {
  const std::wstring text = L"加载资源文件失败 ünï 🎮";
  for (UINT cp : {CP_ACP, CP_OEMCP, CP_UTF8}) {
    std::string narrow = platform::ToCodePage(cp, text);
    EXPECT_EQ(narrow, "加载资源文件失败 ünï 🎮");
    EXPECT_EQ(platform::FromCodePage(cp, narrow), text);
  }
}

TEST(CodePage, GbkBytes) {
  // "中文" in GBK is D6 D0 CE C4.
  EXPECT_EQ(platform::ToCodePage(CP_GBK, L"中文"), "\xD6\xD0\xCE\xC4");
  EXPECT_EQ(platform::FromCodePage(CP_GBK, "\xD6\xD0\xCE\xC4"), L"中文");
  // A character GBK lacks becomes '?'.
  EXPECT_EQ(platform::ToCodePage(CP_GBK, L"a🎮b"), "a?b");
}

TEST(CodePage, InvalidGbkBytesBecomeOneReplacementCharacterEach) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},                  // no character starts with FF
      {"\xD6\xD0\xD6", L"中\uFFFD"},  // a first byte at the end, without its second
      {"\xD6"
       "0",
       L"\uFFFD"
       "0"},  // a second byte that cannot follow: the first alone is bad
      {"\xFF\xFF", L"\uFFFD\uFFFD"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FromCodePage(CP_GBK, c.in), c.out) << c.in;
}

TEST(CodePage, MalformedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::wstring out;
  } cases[] = {
      {"a\xFF"
       "b",
       L"a\uFFFDb"},
      {"\xC0\xAF", L"\uFFFD\uFFFD"},  // overlong lead bytes are invalid one by one
      {"\xE4\xB8", L"\uFFFD"},        // truncated sequence
      {"\xED\xA0\x80x", L"\uFFFDx"},  // a surrogate encoded in UTF-8
      {"\xE4\xB8"
       "a",
       L"\uFFFDa"},  // the byte after a broken sequence is kept
  };
  for (const auto& c : cases) EXPECT_EQ(platform::FromUtf8(c.in), c.out) << c.in;
}

TEST(CodePage, LengthRulesOfTheBufferCalls) {
  // Asking with -1 counts the terminating zero; an explicit length does not.
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"中a", -1, nullptr, 0, nullptr, nullptr), 5);
  EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, L"中a", 2, nullptr, 0, nullptr, nullptr), 4);
  char buffer[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
  ASSERT_EQ(WideCharToMultiByte(CP_OEMCP, 0, L"中a", -1, buffer, 6, nullptr, nullptr), 5);
  EXPECT_STREQ(buffer, "中a");

  wchar_t wide[3];
  ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "中a", -1, wide, 3), 3);
  EXPECT_STREQ(wide, L"中a");

  // Too small a buffer fails with the platform's error.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, wide, 3), 0);
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

  // Invalid input fails only when asked to.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xFF", 1, nullptr, 0), 0);
  EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xFF", 1, nullptr, 0), 1);

  BOOL usedDefault = FALSE;
  WideCharToMultiByte(CP_GBK, 0, L"🎮", 1, nullptr, 0, nullptr, &usedDefault);
  EXPECT_TRUE(usedDefault);
  EXPECT_EQ(WideCharToMultiByte(12345, 0, L"a", 1, nullptr, 0, nullptr, nullptr), 0);
}

}  // namespace
