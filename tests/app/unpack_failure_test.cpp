// A downloaded archive that does not unpack (a partial file of another package, say) is deleted
// and the package is asked for again, with the real extraction library written from the
// executable's resources. One that never unpacks is fetched three times, then called damaged; a
// disk too small to unpack onto is told before anything is written, and a disk that fills while
// unpacking is told and asked again after a wait (main window on a private X server, real package
// service and archives made by 7z).
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "sdk/archive/extraction_library.h"
#include "tests/support/http_test_server.h"
#include "tests/support/process_lifetime.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
#include "tests/support/small_disk.h"
#include "tests/support/waitable_log.h"
// Last: it brings in Xlib.
#include "tests/app/on_main_window.h"

namespace {

using testing_support::ScopedEnv;

// A scratch home whose only drive is its folder "disk", and the launcher's debug lines.
class UnpackFailure : public testing::Test {
 protected:
  std::string driveOnly(const std::filesystem::path& disk) {
    std::filesystem::create_directories(disk);
    return scratch_.write("mountinfo", "30 1 8:0 / " + disk.string() + " rw - ext4 /dev/q rw\n").string();
  }

  testing_support::ScratchDir scratch_;
  ScopedEnv home_{"HOME", (scratch_ / "home").string()};
  ScopedEnv data_{"XDG_DATA_HOME", (scratch_ / "data").string()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (scratch_ / "config").string()};
  ScopedEnv mounts_{"QELD_MOUNTINFO", driveOnly(scratch_ / "disk")};
  platform::DebugCapture capture_;
};

TEST_F(UnpackFailure, ArchiveIsDeletedAndThePackageQueriedAgain) {
  const auto archive = scratch_.write("disk/qeld_vantu/qeld.cache", std::string(4096, 'x'));

  // No window: the pipeline steps need none. It outlives the new query, as in the launcher.
  auto* launcher = testing_support::KeptForTheProcess(new QeldGameLauncherVantu);
  launcher->OnDownloadSucc(archive.string());
  ASSERT_TRUE(testing_support::eventually([&] { return capture_.contains("删除压缩文件成功！"); }))
      << capture_.lines().size();
  EXPECT_TRUE(capture_.contains("解压缩失败！" + archive.string()));
  EXPECT_FALSE(capture_.contains("解压缩成功！"));
  EXPECT_FALSE(std::filesystem::exists(archive));
  // The launcher's own copy of the library is written only where the system has none of its own.
  EXPECT_EQ(std::filesystem::is_regular_file(scratch_ / "data/QELD_VANTU/ln7zxa.dll"),
            !arc7z::IsSystemOwnedLibrary(arc7z::kSystemLibraryPath));
  EXPECT_TRUE(testing_support::eventually([&] {
    for (const auto& line : capture_.lines())
      if (line.rfind("Api::getVantuGamePackage, postUrl = ", 0) == 0) return true;
    return false;
  }));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "disk/qeld_vantu/qeld/Game.exe"));
  EXPECT_TRUE(std::filesystem::exists(scratch_ / "disk/qeld_vantu/qeld.unpacking"))
      << "an unpacking that failed is not marked";
}

// A launcher ended while it unpacked a package left the game executable of the new version among
// files of the old one: at the next start the executable's version is not trusted, and the full
// package is fetched (here from a server that is not there: the download only has to begin).
TEST_F(UnpackFailure, AGameWhoseUnpackingDidNotFinishIsInstalledAgain) {
  std::filesystem::create_directories(scratch_ / "disk/qeld_vantu/qeld");
  std::filesystem::copy_file(QELD_ELF_VERSION_FIXTURE, scratch_ / "disk/qeld_vantu/qeld/Game.exe");
  scratch_.write("disk/qeld_vantu/qeld.unpacking", "");

  auto* launcher = testing_support::KeptForTheProcess(new QeldGameLauncherVantu);
  launcher->OnGetGameSuccCallback("1.0.3.12", true, "http://127.0.0.1:9/full.7z", "http://127.0.0.1:9/update.7z");

  EXPECT_TRUE(capture_.contains("local file_version: 1.0.3.12, file version: 1.0.3.12"));
  EXPECT_TRUE(capture_.contains("上次解压未完成，重新安装完整的游戏：" +
                                (scratch_ / "disk/qeld_vantu/qeld.unpacking").string()));
  EXPECT_TRUE(capture_.contains("exe version info is empty. start download game"));
  EXPECT_FALSE(capture_.contains("exe version info is NOT empty."));
}

using UnpackOnMainWindow = told_testing::OnMainWindow;

enum class RangeAnswers { Honoured, Refused };

// A package service whose package is `archive`, counting the queries. A server that refuses
// ranges keeps the package's header from being read before the download.
struct PackageService {
  explicit PackageService(std::string archive, RangeAnswers ranges = RangeAnswers::Honoured)
      : bytes(std::move(archive)) {
    server.Post("/api/Package/getVantuPackage", [this](const httplib::Request&, httplib::Response& response) {
      ++queries;
      response.set_content(told_testing::PackageAnswer(server.url("/full.7z")), "application/json");
    });
    server.Get("/full.7z", [this, ranges](const httplib::Request& request, httplib::Response& response) {
      if (ranges == RangeAnswers::Refused && request.has_header("Range")) {
        response.status = 416;
        return;
      }
      response.set_content(bytes, "application/octet-stream");
    });
    server.start();
  }
  std::string bytes;
  std::atomic<int> queries{0};
  testing_support::HttpTestServer server;
};

TEST_F(UnpackOnMainWindow, APackageThatNeverUnpacksIsFetchedThreeTimesThenCalledDamaged) {
  useDisk(scratch_ / "disk");
  const std::string archive = (scratch_ / "disk/qeld_vantu/qeld.cache").string();
  PackageService service(std::string(4096, 'x'));
  start(service.server.url(""));

  ASSERT_TRUE(shows("게임 패키지가 손상되었습니다. 런처를 다시 시작해 주세요.", "")) << message();
  EXPECT_TRUE(capture_.contains("shown: 게임 패키지가 손상되었습니다. 런처를 다시 시작해 주세요."));
  // The damage is decided where a fourth query would have started: none did.
  EXPECT_EQ(linesStarting("解压缩失败！" + archive), 3);
  EXPECT_EQ(linesStarting("OnDownloadSucc, " + archive), 3);
  EXPECT_EQ(queries(), 3);
  EXPECT_EQ(service.queries, 3);
  EXPECT_FALSE(std::filesystem::exists(archive));
}

// Packs the scratch folder "content" with, last, a file of noise whose packed bytes are damaged:
// the unpacking goes through every other file and fails at the end, where a package that unpacked
// would open the login window (beyond what these tests look at, and on the unpacking's thread).
std::string PackWithDamagedLastFile(const testing_support::ScratchDir& scratch, std::size_t noiseBytes,
                                    const std::string& packOptions) {
  const std::string noise = testing_support::RandomBytes(noiseBytes, 3);
  scratch.write("content/zz_last.bin", noise);
  EXPECT_TRUE(testing_support::Pack7z(scratch / "content", scratch / "package.7z", packOptions));
  std::string package = testing_support::ReadFile(scratch / "package.7z");
  // Noise is stored as it is: its bytes are found in the archive.
  const std::size_t stored = package.find(noise.substr(noiseBytes / 2, 64));
  EXPECT_NE(stored, std::string::npos);
  if (stored != std::string::npos) package[stored] ^= 0x55;
  return package;
}

// A package of 1.6 MB unpacked that weighs about 100 KB.
std::string HeavyPackage(const testing_support::ScratchDir& scratch) {
  scratch.write("content/Game.exe", std::string(1'500'000, 'g'));
  return PackWithDamagedLastFile(scratch, 100'000, "-ms=off");
}

// A package that unpacks to much more than it weighs, from a server that refuses ranges (so its
// unpacked size is not known before the download), on a disk that holds it twice but not what
// it unpacks to: said before anything is written, with how much unpacking needs and what is free;
// the archive is kept and unpacking starts by itself once there is room.
TEST_F(UnpackOnMainWindow, ADiskShortOfTheUnpackedSizeIsToldBeforeAnythingIsWritten) {
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch_ / "disk", 1024 * 1024, why)) GTEST_SKIP() << why;
  useDisk(scratch_ / "disk");
  PackageService service(HeavyPackage(scratch_), RangeAnswers::Refused);
  const auto downloaded = scratch_ / "disk/qeld_vantu/qeld.cache";
  start(service.server.url(""));

  ASSERT_TRUE(serveUntil([&] { return message().starts_with("디스크 공간이 부족합니다. 필요: 1.6 MB, 남은 공간: "); }))
      << message();
  EXPECT_EQ(retry(), "공간이 확보되면 자동으로 계속합니다.");
  EXPECT_EQ(linesStarting("磁盘空间不足，需要：1600000，可用："), 1);
  EXPECT_TRUE(std::filesystem::exists(downloaded));
  EXPECT_FALSE(std::filesystem::exists(scratch_ / "disk/qeld_vantu/qeld/Game.exe")) << "written before the room";

  ASSERT_TRUE(disk.resize(8 * 1024 * 1024));
  ASSERT_TRUE(serveUntil([&] { return linesStarting("解压缩失败！" + downloaded.string()) == 1; })) << message();
  EXPECT_EQ(testing_support::ReadFile(scratch_ / "disk/qeld_vantu/qeld/Game.exe"), std::string(1'500'000, 'g'));
}

// The same package from a server that answers ranges: its header tells the unpacked size before
// the download, so the shortage is told before a byte of the archive is written, with the
// archive's bytes and the unpacked size together; the download starts once there is room.
TEST_F(UnpackOnMainWindow, ADiskShortOfTheUnpackedSizeIsToldBeforeTheDownloadWhenTheHeaderIsRead) {
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch_ / "disk", 1024 * 1024, why)) GTEST_SKIP() << why;
  useDisk(scratch_ / "disk");
  PackageService service(HeavyPackage(scratch_));
  const auto downloaded = scratch_ / "disk/qeld_vantu/qeld.cache";
  start(service.server.url(""));

  ASSERT_TRUE(serveUntil([&] { return message().starts_with("디스크 공간이 부족합니다. 필요: "); })) << message();
  EXPECT_TRUE(capture_.contains("解压所需空间：1600000"));
  EXPECT_EQ(linesStarting("磁盘空间不足，需要：" + std::to_string(service.bytes.size() + 1'600'000) + "，可用："), 1);
  EXPECT_FALSE(std::filesystem::exists(downloaded)) << "the archive was written before the room";
  EXPECT_EQ(std::filesystem::is_regular_file(scratch_ / "data/QELD_VANTU/ln7zxa.dll"),
            !arc7z::IsSystemOwnedLibrary(arc7z::kSystemLibraryPath));

  ASSERT_TRUE(disk.resize(8 * 1024 * 1024));
  ASSERT_TRUE(serveUntil([&] { return linesStarting("解压缩失败！" + downloaded.string()) == 1; })) << message();
}

// A thousand small files take a page of the disk each, more than their bytes say.
std::string ManySmallFilesPackage(const testing_support::ScratchDir& scratch) {
  for (int i = 0; i < 1000; ++i) scratch.write("content/data/" + std::to_string(i), "x");
  scratch.write("content/Game.exe", "game");
  EXPECT_TRUE(testing_support::Pack7z(scratch / "content", scratch / "package.7z"));
  return testing_support::ReadFile(scratch / "package.7z");
}

// The same files, packed in solid blocks of 1000 files, so that the damaged last file's block is
// decoded on its own.
std::string ManySmallFilesPackageDamagedAtItsEnd(const testing_support::ScratchDir& scratch) {
  for (int i = 0; i < 1000; ++i) scratch.write("content/data/" + std::to_string(i), "x");
  scratch.write("content/Game.exe", "game");
  return PackWithDamagedLastFile(scratch, 2'000, "-ms=1000f");
}

// The disk fills while unpacking the downloaded archive: told, and asked again after a wait; the
// archive is kept, so the next try does not download it again.
TEST_F(UnpackOnMainWindow, AFullDiskWhileUnpackingKeepsTheArchiveAndIsAskedAgainLater) {
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch_ / "disk", 1024 * 1024, why)) GTEST_SKIP() << why;
  useDisk(scratch_ / "disk");
  PackageService service(ManySmallFilesPackage(scratch_), RangeAnswers::Refused);
  const std::string downloaded = (scratch_ / "disk/qeld_vantu/qeld.cache").string();
  start(service.server.url(""));

  ASSERT_TRUE(shows("디스크 공간이 부족합니다.", "2초 후 다시 시도합니다.")) << message();
  EXPECT_TRUE(capture_.contains("shown: 디스크 공간이 부족합니다. 2초 후 다시 시도합니다."));
  EXPECT_EQ(linesStarting("解压缩失败！" + downloaded), 1);
  EXPECT_TRUE(std::filesystem::exists(downloaded)) << "the sound archive was deleted";
  EXPECT_EQ(queries(), 1);  // the launcher waits before it asks again
  // Asked again after the wait: the archive is complete, so nothing is downloaded again; the
  // files written before stay, and the room for the rest is now known to be missing.
  ASSERT_TRUE(serveUntil([&] { return queries() == 2 && linesStarting("OnDownloadSucc, " + downloaded) == 2; }));
  const std::size_t size = std::filesystem::file_size(downloaded);
  EXPECT_TRUE(capture_.contains("OnDownloadStart, localFileLength = " + std::to_string(size) +
                                ", fileTotalLength = " + std::to_string(size)));
  ASSERT_TRUE(serveUntil([&] { return message().starts_with("디스크 공간이 부족합니다. 필요: "); })) << message();
  EXPECT_TRUE(std::filesystem::exists(downloaded));
}

// The same disk filling while the package unpacks as it downloads: the download then lacks room
// for the rest of the archive, which the player is told; once there is room, the archive is
// downloaded to its end and unpacked up to its damaged last file.
TEST_F(UnpackOnMainWindow, AFullDiskWhileUnpackingDuringTheDownloadIsToldAndGoesOnOnceThereIsRoom) {
  testing_support::SmallDisk disk;
  std::string why;
  if (!disk.mount(scratch_ / "disk", 1024 * 1024, why)) GTEST_SKIP() << why;
  useDisk(scratch_ / "disk");
  PackageService service(ManySmallFilesPackageDamagedAtItsEnd(scratch_));
  const std::string downloaded = (scratch_ / "disk/qeld_vantu/qeld.cache").string();
  start(service.server.url(""));

  ASSERT_TRUE(serveUntil([&] { return message().starts_with("디스크 공간이 부족합니다."); })) << message();
  EXPECT_EQ(linesStarting("开始边下载边解压："), 1);
  ASSERT_TRUE(disk.resize(16 * 1024 * 1024));
  ASSERT_TRUE(serveUntil([&] { return linesStarting("解压缩失败！" + downloaded) == 1; })) << message();
  EXPECT_EQ(linesStarting("OnDownloadSucc, " + downloaded), 1);
  EXPECT_EQ(testing_support::ReadFile(scratch_ / "disk/qeld_vantu/qeld/Game.exe"), "game");
  EXPECT_EQ(testing_support::ReadFile(scratch_ / "disk/qeld_vantu/qeld/data/999"), "x");
}

}  // namespace
