/*
 * MakeDirs creates every folder named before a '/' in a path and gives 0 on success or -1 on
 * failure. Whatever follows the last '/' is left alone as a file name, and '\' is an ordinary
 * character. New folders get mode 0700, and paths over 260 characters are refused. A failure stops
 * the walk without undoing folders made earlier.
 */
#include "install/make_dirs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

class MakeDirsTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  std::string base = scratch.path().string();
};

TEST_F(MakeDirsTest, MakesTheFoldersBeforeEachSeparator) {
  EXPECT_EQ(MakeDirs(base + "/a/b/c/"), 0);
  EXPECT_TRUE(fs::is_directory(base + "/a/b/c"));
  EXPECT_EQ(MakeDirs(base + "/a/b/c/"), 0);  // already there

  EXPECT_EQ(MakeDirs(base + "/x/y/ln7zxa.dll"), 0);
  EXPECT_TRUE(fs::is_directory(base + "/x/y"));
  EXPECT_FALSE(fs::exists(base + "/x/y/ln7zxa.dll"));

  EXPECT_EQ(MakeDirs(base + "/back\\slash/"), 0);  // "\" is part of a name here
  EXPECT_TRUE(fs::is_directory(base + "/back\\slash"));

  struct stat info {};
  ASSERT_EQ(stat((base + "/a/b").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_F(MakeDirsTest, LengthLimitIs260) {
  auto pathOfLength = [&](std::size_t length, const std::string& top) {
    std::string path = base + "/" + top + "/";
    // One more character is kept back for the closing '/', so the result is exactly length
    // characters long.
    path += std::string(length - path.size() - 1, 'n');
    return path + "/";
  };
  std::string exact = pathOfLength(260, "ok");
  ASSERT_EQ(exact.size(), 260u);
  EXPECT_EQ(MakeDirs(exact), 0);
  EXPECT_TRUE(fs::is_directory(exact));

  std::string over = pathOfLength(261, "long");
  EXPECT_EQ(MakeDirs(over), -1);
  // The over-long path is refused before any folder is made.
  EXPECT_FALSE(fs::exists(base + "/long"));
}

TEST_F(MakeDirsTest, StopsAtTheFirstFolderThatCannotBeMade) {
  scratch.write("made/blocker", "a file, not a folder");
  // blocker is a regular file, so a folder of that name cannot be made.
  EXPECT_EQ(MakeDirs(base + "/made/blocker/"), -1);
  // "stay" is made, then the walk meets the file; what was made before stays.
  EXPECT_EQ(MakeDirs(base + "/stay/../made/blocker/inner/more/"), -1);
  EXPECT_TRUE(fs::is_directory(base + "/stay"));
  EXPECT_TRUE(fs::is_regular_file(base + "/made/blocker"));
}

}  // namespace
