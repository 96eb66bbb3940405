/*
 * Checks that WriteDesktopEntry replaces an existing file with an entry whose Exec line quotes the
 * target, sets mode 0755, leaves no .tmp file and fails when the directory is missing, and how
 * QuoteDesktopExecArgument escapes reserved characters.
 */
#include "platform/shell/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "tests/support/scratch_dir.h"

namespace {

TEST(DesktopEntry, NamesAQuotedTargetAndIsExecutable) {
  testing_support::ScratchDir scratch;
  auto file = scratch / "Ormavel.desktop";
  scratch.write("Ormavel.desktop", "old content");
  ASSERT_TRUE(platform::WriteDesktopEntry(file, "Ormavel", "/media/my disk/qeld_vantu/Ashveiled.exe"));
  EXPECT_EQ(testing_support::ReadFile(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ormavel\n"
            "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\"\nTerminal=false\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_FALSE(std::filesystem::exists(scratch / "Ormavel.desktop.tmp"));

  EXPECT_FALSE(platform::WriteDesktopEntry(scratch / "missing" / "x.desktop", "x", "/bin/true"));
}

TEST(DesktopEntry, ExecQuotingEscapesReservedCharacters) {
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/a b/c"), "\"/a b/c\"");
  // Each of $, " and ` gets two backslashes before it, a backslash becomes four, % is doubled, and
  // the whole is wrapped in double quotes.
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/x$y\"z`\\w%"), "\"/x\\\\$y\\\\\"z\\\\`\\\\\\\\w%%\"");
}

}  // namespace
