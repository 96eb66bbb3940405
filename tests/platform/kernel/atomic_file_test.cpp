/*
 * Tests AtomicFile and WriteFileAtomically, which replace a file's content so that a reader sees
 * either the old text or the whole new one. Every test runs twice through the boolean parameter:
 * once with unnamed temporaries enabled, and once with them disabled so that the hidden named
 * temporary is used. The checks cover an exact mode despite the umask, an untouched target with no
 * leftovers when commit is skipped or when creating or writing fails, and what a writer killed
 * before its commit leaves behind.
 */
#include "platform/kernel/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <set>

#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::AtomicFile;
using platform::AtomicWriteResult;
using platform::WriteFileAtomically;
using testing_support::ReadFile;
using testing_support::ScratchDir;

// Collects the names of the entries directly inside `folder`, so a test can assert that no
// temporary remains beside the target.
std::set<std::string> names(const fs::path& folder) {
  std::set<std::string> found;
  for (const auto& entry : fs::directory_iterator(folder)) found.insert(entry.path().filename().string());
  return found;
}

// Both kinds of temporary: an unnamed file, and the hidden named one used where there is none.
class AtomicFileTest : public testing::TestWithParam<bool> {
 protected:
  // The switch is a free setting, not owned by the fixture, so the destructor puts it back to true
  // and later tests start from that state.
  AtomicFileTest() { platform::SetUnnamedTemporariesEnabled(GetParam()); }
  void SetUp() override {
    // The unnamed run is skipped when the scratch folder's file system cannot make unnamed files,
    // since it would have nothing to test.
    if (GetParam() && !testing_support::SupportsUnnamedFiles(scratch_.path()))
      GTEST_SKIP() << "the scratch folder's file system has no unnamed files";
  }
  ~AtomicFileTest() override { platform::SetUnnamedTemporariesEnabled(true); }
  ScratchDir scratch_;
};

TEST_P(AtomicFileTest, ReplacesTheWholeFileWithExactlyTheGivenMode) {
  const fs::path target = scratch_.write("icon.png", "an old and longer content");
  // A umask of 077 would strip the group and other bits from a normal create; the later check for
  // exactly 0644 shows the requested mode wins over the mask. The old mask is restored right after
  // the commit.
  const mode_t oldMask = umask(077);
  AtomicFile file(target, 0644);
  EXPECT_TRUE(file.write("new "));
  // After the first write the target still reads the old, longer content: data reaches only the
  // temporary until commit.
  EXPECT_EQ(ReadFile(target), "an old and longer content");  // nothing shows before the commit
  EXPECT_TRUE(file.write("content"));
  EXPECT_EQ(file.commit(), AtomicWriteResult::Written);
  umask(oldMask);

  EXPECT_EQ(ReadFile(target), "new content");
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
  // Only the target is left in the folder: no temporary name stays beside it after the commit.
  EXPECT_EQ(names(scratch_.path()), std::set<std::string>{"icon.png"});

  // The one-call form also creates a file that did not exist before, again with exactly the given
  // mode.
  EXPECT_EQ(WriteFileAtomically(scratch_ / "new.desktop", "[Desktop Entry]\n", 0755), AtomicWriteResult::Written);
  ASSERT_EQ(stat((scratch_ / "new.desktop").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  EXPECT_EQ(names(scratch_.path()), (std::set<std::string>{"icon.png", "new.desktop"}));
}

TEST_P(AtomicFileTest, WithoutCommitOrOnFailureNothingChangesAndNothingStays) {
  const fs::path target = scratch_.write("data.cof", "uuid=1\n");
  {
    // Leaving scope without commit discards everything written, and the old content stays.
    AtomicFile abandoned(target, 0600);
    abandoned.write("uuid=2\n");
  }
  EXPECT_EQ(ReadFile(target), "uuid=1\n");
  EXPECT_EQ(names(scratch_.path()), std::set<std::string>{"data.cof"});

  // The parent folder does not exist, so the temporary cannot be made: write returns false, commit
  // reports CreateFailed, and error() keeps ENOENT.
  AtomicFile nowhere(scratch_ / "missing folder" / "data.cof", 0600);
  EXPECT_FALSE(nowhere.write("x"));
  EXPECT_EQ(nowhere.commit(), AtomicWriteResult::CreateFailed);
  EXPECT_EQ(nowhere.error(), ENOENT);

  // A folder in the target's place cannot be replaced by a file.
  fs::create_directories(scratch_ / "a folder");
  // A directory at the target's path fails at creation and is left as it was, with no temporary
  // beside it.
  EXPECT_EQ(WriteFileAtomically(scratch_ / "a folder", "x"), AtomicWriteResult::CreateFailed);
  EXPECT_TRUE(fs::is_directory(scratch_ / "a folder"));
  EXPECT_EQ(names(scratch_.path()), (std::set<std::string>{"a folder", "data.cof"}));

  // A write that fails part-way (the file may not grow past 10 bytes): in a child process, since
  // the limit holds for the whole process.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // SIGXFSZ is ignored so that going past RLIMIT_FSIZE makes the write fail with EFBIG instead
    // of killing the child; the 19-byte text is over the 10-byte limit.
    signal(SIGXFSZ, SIG_IGN);
    rlimit tenBytes{10, 10};
    setrlimit(RLIMIT_FSIZE, &tenBytes);
    AtomicFile file(target, 0600);
    const bool wrote = file.write("more than ten bytes");
    const AtomicWriteResult result = file.commit();
    // The child reports through its exit code only; _exit skips the test framework's teardown and
    // atexit handlers in the forked copy.
    _exit(!wrote && result == AtomicWriteResult::WriteFailed && file.error() == EFBIG ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // After the failed write the target keeps its old content and no temporary remains.
  EXPECT_EQ(ReadFile(target), "uuid=1\n");
  EXPECT_EQ(names(scratch_.path()), (std::set<std::string>{"a folder", "data.cof"}));
}

// A writer killed before its commit: an unnamed temporary vanishes with it; the named one stays,
// hidden (a dot name, not ending like the target).
TEST_P(AtomicFileTest, AKilledWriterLeavesNoVisibleTemporary) {
  const fs::path target = scratch_.write("Ormavel.desktop", "[Desktop Entry]\n");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    AtomicFile file(target, 0755);
    file.write("[Desktop Entry]\nName=half");
    // SIGKILL gives AtomicFile's destructor no chance to run, so only what the file system does by
    // itself decides what is left.
    raise(SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(ReadFile(target), "[Desktop Entry]\n");
  std::set<std::string> left = names(scratch_.path());
  left.erase("Ormavel.desktop");
  // An unnamed temporary vanishes with the killed process; the named one stays, and must start
  // with a dot and the target's name and must not end like the target.
  if (GetParam()) {
    EXPECT_TRUE(left.empty());
  } else {
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left.begin()->starts_with(".Ormavel.desktop.")) << *left.begin();
    EXPECT_FALSE(left.begin()->ends_with(".desktop")) << *left.begin();
  }
}

// Names the two runs Unnamed and HiddenNamed in the test output.
INSTANTIATE_TEST_SUITE_P(Temporaries, AtomicFileTest, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "Unnamed" : "HiddenNamed";
                         });

}  // namespace
