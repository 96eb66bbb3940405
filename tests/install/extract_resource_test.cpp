/*
 * Checks ExtractResource, which writes a resource carried by the executable, chosen by type name,
 * to a target path, making any missing folders first. An identical file is left in place, a
 * differing one is replaced whole, and each failure is named by one debug line. The fixture holds
 * the expected bytes and captures debug output for each test.
 */
#include "install/extract_resource.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using Lines = std::vector<std::string>;

// The executable carries fixtures/resources/binary.bin as DLL7ZXA 103 and an empty EMPTYRES 103.
class ExtractResourceTest : public testing::Test {
 protected:
  // The expected bytes, compared with what lands at the target.
  std::string library = ReadFile(std::string(QELD_SOURCE_DIR) + "/tests/fixtures/resources/binary.bin");
  testing_support::ScratchDir scratch;
  // Neither data nor QELD_VANTU exists yet, so the call has to make both.
  fs::path target = scratch / "data/QELD_VANTU/ln7zxa.dll";
  platform::DebugCapture capture;

  // Counts direct entries only, to show that no temporary file is left beside the target.
  std::size_t entriesIn(const fs::path& folder) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder), {}));
  }
};

// An unchanged inode shows the file was neither rewritten through a new file nor replaced.
ino_t inodeOf(const fs::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_ino;
}

TEST_F(ExtractResourceTest, WritesTheLibraryIntoNewFolders) {
  // Here the type name is matched without regard to case: "Dll7zxa" finds DLL7ZXA.
  EXPECT_TRUE(ExtractResource(L"Dll7zxa", target.wstring()));
  EXPECT_EQ(ReadFile(target), library);
  EXPECT_TRUE(capture.lines().empty());
  EXPECT_EQ(entriesIn(target.parent_path()), 1u);
}

TEST_F(ExtractResourceTest, IdenticalFileIsLeftAlone) {
  ASSERT_TRUE(ExtractResource(L"DLL7ZXA", target.wstring()));
  ino_t before = inodeOf(target);
  EXPECT_TRUE(ExtractResource(L"Dll7zxa", target.wstring()));
  EXPECT_EQ(inodeOf(target), before);
  EXPECT_EQ(capture.lines(), Lines{"Resource exist!"});
}

// A library cut short by an earlier failed write, or otherwise damaged, must not stay for ever.
TEST_F(ExtractResourceTest, DifferingFileIsReplacedWhole) {
  for (std::string damaged :
       {std::string(), library.substr(0, library.size() / 2), library + "x", std::string(library.size(), 'z')}) {
    scratch.write("data/QELD_VANTU/ln7zxa.dll", damaged);
    EXPECT_TRUE(ExtractResource(L"Dll7zxa", target.wstring()));
    EXPECT_EQ(ReadFile(target), library);
    EXPECT_EQ(entriesIn(target.parent_path()), 1u);  // no temporary left
  }
  EXPECT_TRUE(capture.lines().empty());
}

TEST_F(ExtractResourceTest, ResourceFailuresAreNamed) {
  EXPECT_FALSE(ExtractResource(L"NOSUCHTYPE", target.wstring()));
  EXPECT_TRUE(fs::is_directory(target.parent_path()));  // the folders are made all the same
  EXPECT_FALSE(fs::exists(target));
  EXPECT_FALSE(ExtractResource(L"EmptyRes", target.wstring()));
  // A missing type and an empty resource give different messages.
  EXPECT_EQ(capture.lines(), (Lines{"Find Resource Error!", "Get Resource Error!"}));

  // With the resource missing, a file already there is kept and counts as done.
  scratch.write("data/QELD_VANTU/ln7zxa.dll", "older library");
  capture.clear();
  // Without the resource, an existing target counts as success whatever it holds.
  EXPECT_TRUE(ExtractResource(L"NOSUCHTYPE", target.wstring()));
  EXPECT_EQ(ReadFile(target), "older library");
  EXPECT_EQ(capture.lines(), (Lines{"Find Resource Error!", "Resource exist!"}));
}

TEST_F(ExtractResourceTest, FileThatCannotBeCreated) {
  fs::path underFile = scratch.write("plain", "") / "ln7zxa.dll";
  // A regular file stands where a folder is needed.
  EXPECT_FALSE(ExtractResource(L"Dll7zxa", underFile.wstring()));
  fs::create_directories(target);  // a folder in the way
  EXPECT_FALSE(ExtractResource(L"Dll7zxa", target.wstring()));
  EXPECT_TRUE(fs::is_directory(target));
  EXPECT_EQ(capture.lines(), (Lines{"Create File Error!", "Create File Error!"}));
  // Only the folder that is in the way remains in the parent.
  EXPECT_EQ(entriesIn(target.parent_path()), 1u);
}

// In a child process limited to 1000-byte files, the 3000-byte write fails part way.
TEST_F(ExtractResourceTest, FailedWriteLeavesNoPartialFile) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Ignoring SIGXFSZ turns the oversize write into a failing call instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    rlimit limit{1000, 1000};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    bool result = ExtractResource(L"Dll7zxa", target.wstring());
    // The folder was made, but no file, partial or temporary, is left in it.
    bool ok = !result && capture.lines() == Lines{"Write To File Error!"} && !fs::exists(target) &&
              entriesIn(target.parent_path()) == 0;
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_TRUE(ExtractResource(L"Dll7zxa", target.wstring()));  // a later run succeeds
  EXPECT_EQ(ReadFile(target), library);
}

}  // namespace
