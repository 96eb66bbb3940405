/*
 * Tests CopyFileW: it replaces the destination's whole content, gives the copy the source's mode,
 * refuses to overwrite when asked, and on failure changes no file and sets a Windows error code.
 */
#include "platform/kernel/file_copy.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(CopyFile, ReplacesAnExistingFileWholeAndKeepsTheMode) {
  testing_support::ScratchDir scratch;
  auto source = scratch.write("launcher", "new launcher");
  std::filesystem::permissions(source, std::filesystem::perms::owner_all);
  auto destination = scratch.write("install dir/Ashveiled.exe", "an older, longer launcher copy");
  // The destination's older, longer content must not outlive the new length, and the folder must
  // afterwards hold only the destination, with no temporary left.
  ASSERT_TRUE(CopyFileW(source.wstring().c_str(), destination.wstring().c_str(), FALSE));
  EXPECT_EQ(testing_support::ReadFile(destination), "new launcher");
  struct stat info {};
  ASSERT_EQ(stat(destination.c_str(), &info), 0);
  // The source was set to owner_all, 0700, and the copy carries that mode.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch / "install dir"), {}), 1);

  SetLastError(0);
  // With the last argument TRUE an existing destination is refused with ERROR_FILE_EXISTS.
  EXPECT_FALSE(CopyFileW(source.wstring().c_str(), destination.wstring().c_str(), TRUE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
}

TEST(CopyFile, OntoItselfOrFromNothingFailsAndChangesNothing) {
  testing_support::ScratchDir scratch;
  auto file = scratch.write("Ashveiled.exe", "running launcher");
  // A copy onto itself is refused with ERROR_SHARING_VIOLATION and the file keeps its content.
  EXPECT_FALSE(CopyFileW(file.wstring().c_str(), file.wstring().c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_SHARING_VIOLATION);
  EXPECT_EQ(testing_support::ReadFile(file), "running launcher");

  EXPECT_FALSE(CopyFileW((scratch / "missing").wstring().c_str(), (scratch / "x").wstring().c_str(), FALSE));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  // A missing destination folder is not created by the failed copy.
  EXPECT_FALSE(CopyFileW(file.wstring().c_str(), (scratch / "no folder" / "x").wstring().c_str(), FALSE));
  EXPECT_FALSE(std::filesystem::exists(scratch / "no folder"));
}

}  // namespace
