/*
 * Tests the named mutex: CreateMutexW with a name keeps a lock file in the folder named by
 * XDG_RUNTIME_DIR, reports ERROR_ALREADY_EXISTS while the name is held in this or another process,
 * and frees the name when the creating handle closes or the holding process ends. The fixture
 * points XDG_RUNTIME_DIR at a scratch folder. Further tests check that an exec'd child does not
 * keep the lock and that a missing runtime folder falls back to a private folder under /tmp.
 */
#include "platform/kernel/mutex.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "platform/kernel/handle.h"
#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

// The lock file is this name plus .lock inside the runtime folder.
constexpr LPCWSTR kName = L"PomoThorneLanucher";

class MutexTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  // Declared after scratch, so the folder exists before the variable names it; members are built
  // in declaration order.
  testing_support::ScopedEnv runtime{"XDG_RUNTIME_DIR", scratch.path().string()};
};

// Starts a process that creates the mutex and keeps it until `release` is closed.
pid_t holdInAnotherProcess(int& release) {
  // ready carries the child's one-byte status to the parent; hold stays open in the parent, and
  // the child blocks reading it until release is closed.
  int ready[2], hold[2];
  if (pipe(ready) != 0 || pipe(hold) != 0) return -1;
  pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    close(hold[1]);
    HANDLE mutex = CreateMutexW(nullptr, FALSE, kName);
    // 'y' only when the child created the name fresh; a failure or ERROR_ALREADY_EXISTS gives 'n'.
    char status = mutex && GetLastError() == ERROR_SUCCESS ? 'y' : 'n';
    if (write(ready[1], &status, 1) != 1) _exit(2);
    char byte;
    // read returns 0 once the parent closes the write end, and the child then exits, giving up the
    // name.
    while (read(hold[0], &byte, 1) > 0) {
    }
    _exit(0);
  }
  // The parent closes its copies of the child's ends, so end of file can reach the child on hold
  // and the parent on ready.
  close(ready[1]);
  close(hold[0]);
  char status = 'n';
  if (read(ready[0], &status, 1) != 1 || status != 'y') status = 'n';
  close(ready[0]);
  release = hold[1];
  // On success release is the write end the caller must close; the child's pid is returned only
  // after it reported 'y'.
  return status == 'y' ? child : -1;
}

TEST_F(MutexTest, HeldByAnotherProcessUntilItEnds) {
  int release = -1;
  pid_t holder = holdInAnotherProcess(release);
  ASSERT_GT(holder, 0);

  HANDLE second = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(second, nullptr);
  // A handle is returned even while another process holds the name; only the last error tells the
  // two cases apart.
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(CloseHandle(second));

  // Closing release lets the child end; after that the name must be free again.
  close(release);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  HANDLE after = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(after, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_TRUE(CloseHandle(after));
  EXPECT_TRUE(std::filesystem::exists(scratch / "PomoThorneLanucher.lock"));
}

TEST_F(MutexTest, ClosingTheHolderFreesTheName) {
  HANDLE first = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  HANDLE again = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  // A name containing a slash is accepted as a separate name.
  HANDLE other = CreateMutexW(nullptr, FALSE, L"Other/Name");
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);

  EXPECT_TRUE(CloseHandle(first));
  // A second close of the same handle fails with ERROR_INVALID_HANDLE.
  EXPECT_FALSE(CloseHandle(first));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  // Closing the first handle freed the name even though `again` is still open.
  HANDLE third = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  for (HANDLE h : {again, other, third}) EXPECT_TRUE(CloseHandle(h));
}

// A program started by the launcher (the game) must not keep the lock once the launcher is gone.
TEST_F(MutexTest, StartedProgramsDoNotInheritTheLock) {
  HANDLE mutex = CreateMutexW(nullptr, FALSE, kName);
  ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
  int execed[2];
  // O_CLOEXEC closes the child's write end when exec succeeds, and _exit closes it if exec fails,
  // so the parent's read sees end of file only then; the parent first closes its own copy.
  ASSERT_EQ(pipe2(execed, O_CLOEXEC), 0);
  pid_t child = fork();
  if (child == 0) {
    execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    _exit(127);
  }
  ASSERT_GT(child, 0);
  close(execed[1]);
  char byte;
  EXPECT_EQ(read(execed[0], &byte, 1), 0);  // end of file: the child has run exec
  close(execed[0]);
  EXPECT_TRUE(CloseHandle(mutex));

  // The name is free once the parent's handle closes while sleep still runs, so the lock did not
  // pass across exec.
  HANDLE next = CreateMutexW(nullptr, FALSE, kName);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  CloseHandle(next);
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

TEST_F(MutexTest, StaleRuntimeFolderFallsBackToAPrivateTmpFolder) {
  // XDG_RUNTIME_DIR names a folder that does not exist; the lock then goes to /tmp/qeld-<uid>,
  // which must have mode 0700. A per-pid name keeps test runs apart in that shared place.
  testing_support::ScopedEnv stale("XDG_RUNTIME_DIR", (scratch / "gone").string());
  std::string name = "qeld-mutex-test-" + std::to_string(getpid());
  std::wstring wideName(name.begin(), name.end());
  HANDLE first = CreateMutexW(nullptr, FALSE, wideName.c_str());
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  HANDLE second = CreateMutexW(nullptr, FALSE, wideName.c_str());
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);

  std::filesystem::path folder = "/tmp/qeld-" + std::to_string(getuid());
  EXPECT_TRUE(std::filesystem::exists(folder / (name + ".lock")));
  EXPECT_EQ(std::filesystem::status(folder).permissions(), std::filesystem::perms::owner_all);
  CloseHandle(first);
  CloseHandle(second);
  // Only the lock file is removed; the folder is left in place.
  std::filesystem::remove(folder / (name + ".lock"));
}

}  // namespace
