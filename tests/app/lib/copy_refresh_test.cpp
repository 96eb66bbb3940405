// The player's copy of the launcher is refreshed from a newer build: two real builds of a stand-in
// that makes the launcher's start-up refresh, and differ only in their file version.
#include "app/lib/copy_refresh.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "install/file_version.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/small_disk.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

constexpr const char* kOld = QELD_STAND_IN_OLD;  // file version 9.0.0.1
constexpr const char* kNew = QELD_STAND_IN_NEW;  // file version 9.0.0.2

TEST(CompareFileVersions, NumberByNumberAndNoVersionIsOldest) {
  struct Case {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"1.0.0.2", "1.0.0.1", 1}, {"1.0.0.10", "1.0.0.9", 1}, {"2.0.0.0", "1.9.9.9", 1},
      {"1.2.3.4", "1.2.3.4", 0}, {"1.0.0.0", "", 1},         {"", "", 0},
      {"1.0.0", "1.0.0.0", -1},  {"1.0.0.x", "0.0.0.0", -1},
  };
  for (const Case& c : cases) {
    const int result = app::CompareFileVersions(c.a, c.b);
    EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
    const int reverse = app::CompareFileVersions(c.b, c.a);
    EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign) << c.b << " vs " << c.a;
  }
}

class CopyRefreshTest : public testing::Test {
 protected:
  // The player's copy in a private install folder below `disk`, made from `build`.
  void installCopy(const fs::path& disk, const char* build) {
    copy = disk / "qeld_vantu" / "Ashveiled.exe";
    fs::create_directories(copy.parent_path());
    fs::permissions(copy.parent_path(), fs::perms(0700));
    fs::copy_file(build, copy);
    fs::permissions(copy, fs::perms(0755));
  }
  // The launcher the copy was last made from, recorded in the settings.
  void recordSource(const char* build, fs::perms mode = fs::perms(0755)) {
    source = scratch / "package" / "qeld-launcher";
    fs::create_directories(source.parent_path());
    fs::copy_file(build, source, fs::copy_options::overwrite_existing);
    fs::permissions(source, mode);
    scratch.write("data/QELD_VANTU/data.cof", "launcher_source=" + source.string() + "\n");
  }
  // Starts the copy with two arguments the shell would otherwise change; its standard output.
  std::string runCopy() {
    std::string out;
    FILE* pipe = ::popen(("'" + copy.string() + "' 'one two' '$x' 2>/dev/null").c_str(), "r");
    if (!pipe) return "<not started>";
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
    return out;
  }

  testing_support::ScratchDir scratch;
  ScopedEnv data{"XDG_DATA_HOME", (scratch / "data").string()};
  fs::path copy;
  fs::path source;
};

TEST_F(CopyRefreshTest, AnOlderCopyTakesTheNewerBuildAndRunsItWithTheSameArguments) {
  installCopy(scratch / "disk", kOld);
  recordSource(kNew);

  EXPECT_EQ(runCopy(), "9.0.0.2 [one two] [$x]\n");
  EXPECT_EQ(GetFileVersion(copy.string()), "9.0.0.2");
  EXPECT_TRUE(ReadFile(copy) == ReadFile(kNew)) << "the copy is not the newer build";
  EXPECT_EQ(fs::status(copy).permissions() & fs::perms::all, fs::perms(0755));
  // Current now: the next start runs it as it is.
  EXPECT_EQ(app::RefreshLauncherCopy(copy.string(), app::LauncherSources()), app::CopyRefresh::UpToDate);
}

// The copy stays as it is: the source is older, or another user could have chosen its content.
TEST_F(CopyRefreshTest, ACopyIsNeverReplacedByAnOlderOrUntrustedBuild) {
  struct Case {
    const char* what;
    const char* copyBuild;
    const char* sourceBuild;
    fs::perms sourceMode;
    const char* runs;
  } cases[] = {
      {"older source", kNew, kOld, fs::perms(0755), "9.0.0.2 [one two] [$x]\n"},
      {"same version", kOld, kOld, fs::perms(0755), "9.0.0.1 [one two] [$x]\n"},
      {"newer source that others may write", kOld, kNew, fs::perms(0777), "9.0.0.1 [one two] [$x]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(scratch / "disk");
    installCopy(scratch / "disk", c.copyBuild);
    recordSource(c.sourceBuild, c.sourceMode);
    const std::string before = ReadFile(copy);

    EXPECT_EQ(runCopy(), c.runs);
    EXPECT_TRUE(ReadFile(copy) == before) << "the copy was replaced";
  }
}

// The newer build does not fit on the copy's disk beside the copy: the copy stays whole, runs, and
// nothing is left behind.
TEST_F(CopyRefreshTest, AFailedReplacementLeavesTheOldCopyWorking) {
  testing_support::SmallDisk disk;
  std::string why;
  const auto copyBytes = fs::file_size(kOld);
  if (!disk.mount(scratch / "disk", copyBytes + (64 << 10), why)) GTEST_SKIP() << why;
  installCopy(scratch / "disk", kOld);
  recordSource(kNew);
  const std::string before = ReadFile(copy);

  EXPECT_EQ(app::RefreshLauncherCopy(copy.string(), app::LauncherSources()), app::CopyRefresh::Failed);
  EXPECT_EQ(runCopy(), "9.0.0.1 [one two] [$x]\n");
  EXPECT_TRUE(ReadFile(copy) == before) << "the copy was damaged";
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(copy.parent_path())) ++entries;
  EXPECT_EQ(entries, 1u) << "a temporary file was left beside the copy";
}

}  // namespace
