// The launcher's own path is read whole, however long: a copy of this test program is run from
// a folder whose path is far longer than the old 259-byte limit, and asked for its path.
#include "app/lib/module_path.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kExpectedPathVariable = "QELD_EXPECTED_MODULE_PATH";

TEST(ModulePath, IsTheWholePathOfTheExecutable) {
  if (const char* expected = std::getenv(kExpectedPathVariable)) {  // the copy, started below
    EXPECT_EQ(app::ModulePath(), expected);
    return;
  }
  testing_support::ScratchDir scratch;
  fs::path folder = scratch.path();
  for (int level = 0; level < 8; ++level)
    folder /= "a folder name of some length, forty-six bytes " + std::to_string(level);
  fs::create_directories(folder);
  const fs::path copy = folder / "Ashveiled.exe";
  ASSERT_GT(copy.string().size(), 400u);
  std::error_code error;
  fs::create_hard_link(fs::read_symlink("/proc/self/exe"), copy, error);
  if (error) fs::copy_file("/proc/self/exe", copy);  // another file system: a copy then

  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setenv(kExpectedPathVariable, copy.c_str(), 1);
    execl(copy.c_str(), copy.c_str(), "--gtest_filter=ModulePath.IsTheWholePathOfTheExecutable", nullptr);
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the copy saw another path (status " << status << ")";
  EXPECT_EQ(app::ModulePath(), fs::read_symlink("/proc/self/exe").string());
}

}  // namespace
