/*
 * Checks how identities are made. GenerateUuid gives lowercase 8-4-4-4-12 hex text with a clock
 * reading inside it. GetDeviceId stores one identity in data.cof under XDG_DATA_HOME's QELD_VANTU
 * folder and reuses it, replacing a stored value of any other form. SeedFromSystem is checked with
 * getrandom made to fail, in a forked child so that the filter never reaches the test process.
 */
#include "install/device_id.h"

#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <regex>
#include <set>

#include "install/random_seed.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFile;

const std::regex kForm("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}");

// Takes steady_clock nanoseconds cut to their low 52 bits, the 13 hex digits the identity carries.
// Reading the clock just before and just after GenerateUuid brackets the value inside it.
std::uint64_t clockDigits() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  return static_cast<std::uint64_t>(ns.count()) & ((std::uint64_t{1} << 52) - 1);
}

TEST(GenerateUuid, FormAndClockDigits) {
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) {
    std::uint64_t before = clockDigits();
    std::string id = GenerateUuid();
    std::uint64_t after = clockDigits();
    ASSERT_TRUE(std::regex_match(id, kForm)) << id;
    std::string digits;
    for (char c : id)
      if (c != '-') digits += c;
    // With the dashes removed the identity has 32 hex digits. Digits 15 to 27, thirteen of them,
    // are read as the clock: 13 × 4 = 52 bits.
    std::uint64_t clock = std::stoull(digits.substr(15, 13), nullptr, 16);
    if (before <= after) {  // the 52-bit clock may wrap between the two reads
      EXPECT_GE(clock, before);
      EXPECT_LE(clock, after);
    }
    seen.insert(id);
  }
  // 200 calls gave 200 distinct identities.
  EXPECT_EQ(seen.size(), 200u);
}

class DeviceIdTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  // The data folder points into scratch but is not created, so GetDeviceId finds no settings
  // folder until a test makes one.
  testing_support::ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  std::filesystem::path settings = scratch / "data/QELD_VANTU";
};

TEST_F(DeviceIdTest, WithoutSettingsFolderEachRunGetsANewUnstoredId) {
  std::string first = GetDeviceId(nullptr);
  std::string second = GetDeviceId(nullptr);
  EXPECT_TRUE(std::regex_match(first, kForm));
  EXPECT_NE(first, second);
  // Nothing was stored, and the folder was not created in order to store it.
  EXPECT_FALSE(std::filesystem::exists(scratch / "data"));
}

TEST_F(DeviceIdTest, StoredOnceThenStable) {
  std::filesystem::create_directories(settings);
  std::string id = GetDeviceId(nullptr);
  EXPECT_EQ(ReadFile(settings / "data.cof"), "uuid=" + id + "\n");
  // The second call reads the stored identity back instead of making a new one.
  EXPECT_EQ(GetDeviceId(nullptr), id);
}

// The identity goes unescaped into JSON texts, the login address and the game's command line: a
// stored value of any other form is replaced by a new identity, in the file too, so that the
// device keeps that identity from then on.
TEST_F(DeviceIdTest, AStoredValueNotOfTheIdentityFormIsReplaced) {
  const std::string stored[] = {
      "not a uuid at all",
      "0123abcd-0123-4567-89ab-0123456789a\"",     // a quote where a digit belongs
      "0123abcd-0123-4567-89ab-0123456789ab&x=1",  // longer, with a query key
      "0123abcd-0123-4567-89ab-0123456789a",       // one digit short
      "0123ABCD-0123-4567-89AB-0123456789AB",      // upper case
      "0123abcd+0123-4567-89ab-0123456789ab",      // a wrong separator
  };
  for (const std::string& value : stored) {
    SCOPED_TRACE(value);
    scratch.write("data/QELD_VANTU/data.cof", "uuid=" + value + "\n");
    const std::string id = GetDeviceId(nullptr);
    EXPECT_TRUE(std::regex_match(id, kForm)) << id;
    EXPECT_EQ(ReadFile(settings / "data.cof"), "uuid=" + id + "\n");
    // The replacement was written over the bad value, so the next call returns it unchanged.
    EXPECT_EQ(GetDeviceId(nullptr), id);
  }
  const std::string good = "0123abcd-0123-4567-89ab-0123456789ab";
  scratch.write("data/QELD_VANTU/data.cof", "uuid=" + good + "\n");
  // A stored value of the right form is kept as it is.
  EXPECT_EQ(GetDeviceId(nullptr), good);
}

TEST_F(DeviceIdTest, EmptyStoredValueGivesANewIdEveryRun) {
  scratch.write("data/QELD_VANTU/data.cof", "uuid=\n");
  std::string first = GetDeviceId(nullptr);
  EXPECT_TRUE(std::regex_match(first, kForm));
  // The empty value reads as missing, and a write never replaces an existing key. So the line
  // stays and every call makes a new identity.
  EXPECT_NE(GetDeviceId(nullptr), first);
  EXPECT_EQ(ReadFile(settings / "data.cof"), "uuid=\n");
}

// In a child process whose getrandom calls fail: the failure is reported and identities are still
// made.
TEST(RandomSeed, FailingRandomSourceIsReportedNotFatal) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Loads the syscall number. For getrandom the filter returns ENOSYS as the error; any other
    // call is allowed.
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_getrandom, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (ENOSYS & SECCOMP_RET_DATA)),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(sizeof filter / sizeof filter[0]), filter};
    // Without CAP_SYS_ADMIN, a filter can be installed only after no_new_privs is set. Exit code
    // 77 tells the parent that seccomp is not available, so it skips.
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) != 0)
      _exit(77);
    platform::DebugCapture capture;
    std::uint32_t one = SeedFromSystem();
    std::uint32_t two = SeedFromSystem();
    // Each seed logs its failure once, the two seeds still differ, and identities keep their form.
    bool ok =
        capture.count("invalid random_device value") == 2 && one != two && std::regex_match(GenerateUuid(), kForm);
    // _exit leaves the child without running the test framework's exit handlers; the parent reads
    // the verdict from the exit status.
    _exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "seccomp filters are not available here";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  platform::DebugCapture capture;
  // Without the filter, the parent's seed logs nothing.
  SeedFromSystem();
  EXPECT_TRUE(capture.lines().empty());
}

}  // namespace
