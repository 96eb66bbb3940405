// Which running processes count as the player's own launcher: only those of the same user.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "app/lib/running_launcher.h"
#include "tests/support/waitable_log.h"

namespace {

TEST(RunningLauncher, OwnProcessCounts) {
  EXPECT_TRUE(app::RunsAsThisUser(static_cast<unsigned long>(::getpid())));
  EXPECT_FALSE(app::RunsAsThisUser(0x7FFFFFFF));  // no such process
}

TEST(RunningLauncher, AnotherUsersProcessDoesNotCount) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's process needs root to start";

  // A process that becomes another user (nobody) and waits.
  const pid_t other = ::fork();
  ASSERT_GE(other, 0);
  if (other == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(1);
    ::pause();
    ::_exit(0);
  }
  const std::string proc = "/proc/" + std::to_string(other);
  EXPECT_TRUE(testing_support::eventually([&] {
    struct stat info {};
    return ::stat(proc.c_str(), &info) == 0 && info.st_uid == 65534;
  }));
  EXPECT_FALSE(app::RunsAsThisUser(static_cast<unsigned long>(other)));
  ::kill(other, SIGKILL);
  ::waitpid(other, nullptr, 0);
}

}  // namespace
