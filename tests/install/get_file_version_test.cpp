/*
 * Checks that GetFileVersion gives a program's file version as dotted text, and empty text for any
 * path it cannot read a version from. It also checks that ToAnsi turns wide text into narrow
 * bytes.
 */
#include "install/file_version.h"

#include <gtest/gtest.h>

#include <string>

#include "install/to_ansi.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(GetFileVersion, VersionTextOfProgramFiles) {
  EXPECT_EQ(GetFileVersion(QELD_ELF_VERSION_FIXTURE), "1.0.3.12");
#ifdef QELD_PE_VERSION_FIXTURE
  EXPECT_EQ(GetFileVersion(QELD_PE_VERSION_FIXTURE), "10.0.19041.1");  // the file version, not 2.5.0.0
#endif
}

TEST(GetFileVersion, NothingReadableGivesEmptyText) {
  testing_support::ScratchDir scratch;
  // An empty path, a missing file, a file that is not a program, a program with no version data
  // and a folder each give empty text.
  EXPECT_EQ(GetFileVersion(""), "");
  EXPECT_EQ(GetFileVersion((scratch / "qeld/Game.exe").string()), "");
  EXPECT_EQ(GetFileVersion(scratch.write("qeld/Game.exe", "not a program").string()), "");
  EXPECT_EQ(GetFileVersion("/proc/self/exe"), "");  // a program without version information
  EXPECT_EQ(GetFileVersion(scratch.path().string()), "");
}

TEST(ToAnsi, WideTextToTheNarrowCodePage) {
  EXPECT_EQ(ToAnsi(L"Ormavel"), "Ormavel");
  EXPECT_EQ(ToAnsi(L"删除压缩文件成功！"), "删除压缩文件成功！");
  std::wstring unpaired = L"a";
  unpaired += static_cast<wchar_t>(0xD800);  // not a character: replaced, never dropped silently
  // The lone surrogate becomes the three UTF-8 bytes of U+FFFD, and the Chinese text above passes
  // unchanged, so the narrow form here is UTF-8.
  EXPECT_EQ(ToAnsi(unpaired), "a\xEF\xBF\xBD");
}

}  // namespace
