// A downloaded archive that does not unpack (a partial file of another package, say) is deleted
// and the package is asked for again, with the real extraction library written from the
// executable's resources.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/process_lifetime.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"

namespace {

using testing_support::ScopedEnv;

TEST(UnpackFailure, ArchiveIsDeletedAndThePackageQueriedAgain) {
  testing_support::ScratchDir scratch;
  ScopedEnv home("HOME", (scratch / "home").string());
  ScopedEnv data("XDG_DATA_HOME", (scratch / "data").string());
  ScopedEnv config("XDG_CONFIG_HOME", (scratch / "config").string());
  std::filesystem::create_directories(scratch / "disk");
  ScopedEnv mounts("QELD_MOUNTINFO",
                   scratch.write("mountinfo", "30 1 8:0 / " + (scratch / "disk").string() + " rw - ext4 /dev/q rw\n").string());
  const auto archive = scratch.write("disk/qeld_vantu/qeld.cache", std::string(4096, 'x'));

  platform::DebugCapture capture;
  // No window: the pipeline steps need none. It outlives the new query, as in the launcher.
  auto* launcher = testing_support::KeptForTheProcess(new QeldGameLauncherVantu);
  launcher->OnDownloadSucc(archive.string());
  ASSERT_TRUE(testing_support::eventually([&] { return capture.contains("删除压缩文件成功！"); })) << capture.lines().size();
  EXPECT_TRUE(capture.contains("解压缩失败！" + archive.string()));
  EXPECT_FALSE(capture.contains("解压缩成功！"));
  EXPECT_FALSE(std::filesystem::exists(archive));
  EXPECT_TRUE(std::filesystem::is_regular_file(scratch / "data/QELD_VANTU/ln7zxa.dll"));
  EXPECT_TRUE(testing_support::eventually([&] {
    for (const auto& line : capture.lines())
      if (line.rfind("Api::getVantuGamePackage, postUrl = ", 0) == 0) return true;
    return false;
  }));
  EXPECT_FALSE(std::filesystem::exists(scratch / "disk/qeld_vantu/qeld/Game.exe"));
}

}  // namespace
