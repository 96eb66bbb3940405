// The launch pipeline: package answer, download, unpacking and self-install. Each step runs on the
// thread of the component that reports the previous one.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <utility>

#include "app/lib/download_limit.h"
#include "app/lib/launcher_constants.h"
#include "app/lib/package_decision.h"
#include "app/lib/self_install.h"
#include "app/qeld_game_launcher_vantu.h"
#include "install/app_data_folder.h"
#include "install/config_value.h"
#include "install/desktop_shortcut.h"
#include "install/extract_resource.h"
#include "install/file_version.h"
#include "install/install_location.h"
#include "install/make_dirs.h"
#include "install/to_ansi.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/kernel/private_folder.h"
#include "platform/kernel/volumes.h"
#include "sdk/arc7z_tool.h"
#include "sdk/archive/extraction_library.h"
#include "sdk/archive_header_fetch.h"
#include "sdk/disk_room.h"
#include "sdk/download_tool.h"

namespace {

using platform::JoinPath;

constexpr const char* kExtractionLibraryName = "ln7zxa.dll";

// The mark an unpacking of a whole package leaves in the install folder until it has worked: a
// launcher ended in the middle leaves files of two versions, among them perhaps the new game
// executable, whose version then cannot be trusted.
std::string UnpackingMark(const std::string& installFolder) {
  return JoinPath(installFolder, std::string(app::kGameFolderStem) + ".unpacking");
}

void MarkUnpacking(const std::string& installFolder) {
  const int fd = platform::OpenInPrivateFolder(UnpackingMark(installFolder), O_WRONLY | O_CREAT, 0644);
  if (fd >= 0) ::close(fd);
}

// Deletes the downloaded archive and says how that went.
void DeleteArchive(const std::wstring& archivePath) {
  if (std::remove(ToAnsi(archivePath).c_str()) == 0)
    OutputDebugStringA("删除压缩文件成功！");
  else
    OutputDebugStringA(std::strerror(errno));
}

// Whether the disk the archive was unpacked beside has less room left than the archive takes.
bool NoRoomToUnpack(const std::wstring& archivePath) {
  std::error_code error;
  const std::uintmax_t archiveBytes = std::filesystem::file_size(ToAnsi(archivePath), error);
  const std::optional<std::int64_t> free =
      HobraSdk::availableBytes(std::filesystem::path(ToAnsi(archivePath)).parent_path());
  return !error && free && app::UnpackFailedForRoom(static_cast<std::uint64_t>(*free), archiveBytes);
}

// Byte counts from an archive's header, for the downloader's signed sizes.
std::int64_t AtMostInt64(std::uint64_t bytes) {
  return static_cast<std::int64_t>(std::min<std::uint64_t>(bytes, std::numeric_limits<std::int64_t>::max()));
}

// The player's speed cap from the settings file; none when it is unset or unreadable.
std::int64_t DownloadLimit(HWND owner) {
  const std::string setting = GetConfigValue(app::kDownloadLimitKey, GetAppDataFolder(owner));
  const std::optional<std::int64_t> limit = app::DownloadLimitBytesPerSecond(setting);
  if (!limit)
    OutputDebugStringA((std::string(app::kDownloadLimitKey) + " 无效：" + setting).c_str());
  else if (*limit > 0)
    OutputDebugStringA(("下载限速：" + std::to_string(*limit) + " B/s").c_str());
  return limit.value_or(0);
}

// A transfer's bytes as they stand now; negative or unknown figures count as none.
app::TransferSample TransferNow(app::TransferPhase phase, double doneBytes, double totalBytes) {
  const auto bytes = [](double value) {
    return value > 0 ? static_cast<std::uint64_t>(std::min(value, 1e19)) : std::uint64_t{0};
  };
  return {phase, std::chrono::steady_clock::now(), bytes(doneBytes), bytes(totalBytes)};
}

}  // namespace

// The extraction library's path: the distribution's where the system has it (it gets the
// system's security updates), else the launcher's own copy, written out of the executable's
// resources into the app data folder (a file already holding it is left alone). Either way the
// app data folder exists afterwards: the settings file can be written only once it does.
std::wstring QeldGameLauncherVantu::WriteExtractionLibrary() const {
  const std::string settings = GetAppDataFolder(mHwnd);
  if (arc7z::IsSystemOwnedLibrary(arc7z::kSystemLibraryPath)) {
    MakeDirs(settings + platform::kPathSeparator);
    return platform::FromUtf8(arc7z::kSystemLibraryPath);
  }
  const std::wstring library = platform::FromCodePage(CP_ACP, JoinPath(settings, kExtractionLibraryName));
  ExtractResource(L"Dll7zxa", library);
  return library;
}

void QeldGameLauncherVantu::OnGetGameFailCallback(std::string message) {
  OutputDebugStringA(message.c_str());
  ReportNotice(app::QueryFailureNotice(message, mQueryBackoff.next()));
}

void QeldGameLauncherVantu::OnGetGameSuccCallback(std::string versionName, bool isAllowUpdate, std::string packageLink,
                                                  std::string updatePackageLink) {
  OutputDebugStringA("OnGetGameSuccCallback~~~");
  mQueryBackoff.reset();
  ReportTransfer(std::nullopt);  // whatever was transferring before has ended
  ReportMovingOn();
  const std::string gameFolder = GetInstallPath(mHwnd, app::kInstallFolderName);
  const std::string zipFileName = JoinPath(gameFolder, std::string(app::kGameFolderStem) + ".cache");
  mExePath = JoinPath(JoinPath(gameFolder, app::kGameFolderStem), app::kGameExeName);
  OutputDebugStringA(("gameFolder: " + gameFolder).c_str());
  OutputDebugStringA(("zipFileName: " + zipFileName).c_str());
  OutputDebugStringA(("exePath: " + mExePath).c_str());

  std::string localVersion = GetFileVersion(mExePath);
  OutputDebugStringA(("local file_version: " + localVersion + ", file version: " + versionName).c_str());
  if (const std::string mark = UnpackingMark(gameFolder); !localVersion.empty() && std::filesystem::exists(mark)) {
    OutputDebugStringA(("上次解压未完成，重新安装完整的游戏：" + mark).c_str());
    localVersion.clear();  // the full package, unpacked again, puts every file right
  }

  app::PackageDecision decision =
      app::DecidePackage(localVersion, versionName, isAllowUpdate, packageLink, updatePackageLink);
  for (const auto& line : decision.debugLines) OutputDebugStringA(line.c_str());
  mFullPackageLink = packageLink;
  if (decision.action == app::PackageDecision::Action::OpenLogin) {
    if (!RepairBeforeLogin(versionName, packageLink)) OpenLoginWindow();
    return;
  }
  if (decision.createFolders) MakeDirs(gameFolder + platform::kPathSeparator);
  mPackage = {versionName, decision.link, decision.isUpdate};
  mRepair.reset();
  ReportStage(app::PipelineStage::Download);
  DownloadPackage(decision.link);
  OutputDebugStringA(packageLink.c_str());
  OutputDebugStringA(updatePackageLink.c_str());
}

void QeldGameLauncherVantu::DownloadPackage(const std::string& link) {
  const std::string gameFolder = GetInstallPath(mHwnd, app::kInstallFolderName);
  const std::string zipFileName = JoinPath(gameFolder, std::string(app::kGameFolderStem) + ".cache");
  mArrival.reset();
  HobraSdk::DownloadOptions options;
  // When the server answers ranges, the archive's header is read first: it tells what unpacking
  // adds to the disk (the files it replaces in an older install count less), and the package
  // unpacks while it downloads. Otherwise the room is known once the archive is here (until then
  // the archive counts twice), and unpacking waits for the whole archive.
  options.beforeBody = [this, library = WriteExtractionLibrary(), zipFileName,
                        unpackFolder = JoinPath(gameFolder, app::kGameFolderStem)](const std::string& url,
                                                                                   std::int64_t archiveBytes) {
    std::optional<HobraSdk::ArchiveHeaderByRange> read =
        HobraSdk::readArchiveHeaderByRange(library, url, archiveBytes, unpackFolder);
    HobraSdk::BodyPlan plan;
    mArrival.reset();
    if (!read) {
      plan.roomToKeep = [archiveBytes] { return archiveBytes; };
      return plan;
    }
    const std::int64_t room = AtMostInt64(read->unpackedBytes);
    plan.roomToKeep = [this, room] { return std::max<std::int64_t>(room - AtMostInt64(UnpackedSoFar()), 0); };
    // A repair unpacks some files only, once the package is here.
    if (!mRepair) {
      mArrival = std::make_shared<arc7z::ArrivingFile>(static_cast<std::uint64_t>(archiveBytes));
      UnpackWhileDownloading(zipFileName, std::move(read->header.pieces));
    }
    plan.arrival = mArrival;
    return plan;
  };
  options.maxBytesPerSecond = DownloadLimit(mHwnd);
  HobraSdk::Api::downloadFile(
      link, zipFileName, [this](std::int64_t local, std::int64_t total) { OnDownloadStart(local, total); },
      [this](double percent, double total, double done, double speed) {
        OnDownloadProgress(percent, total, done, speed);
      },
      [this](std::string path) { OnDownloadSucc(std::move(path)); },
      [this](const HobraSdk::DownloadFailure& failure) { OnDownloadFail(failure); }, std::move(options));
}

void QeldGameLauncherVantu::OnDownloadStart(std::int64_t localFileLength, std::int64_t fileTotalLength) {
  OutputDebugStringA(("OnDownloadStart, localFileLength = " + std::to_string(localFileLength) +
                      ", fileTotalLength = " + std::to_string(fileTotalLength))
                         .c_str());
  // The bar shows what the file really holds from the start of every attempt on.
  mAttemptStartBytes = localFileLength;
  ReportProgress(app::HeldPercent(localFileLength, fileTotalLength));
  ReportTransfer(TransferNow(app::TransferPhase::Download, localFileLength, fileTotalLength));
}

// The speed comes from the bytes the file holds over time, not from the library's figure, which
// averages over the current attempt only.
void QeldGameLauncherVantu::OnDownloadProgress(double percent, double totalBytes, double doneBytes, double) {
  ReportProgress(app::DownloadPercent(percent));
  ReportTransfer(TransferNow(app::TransferPhase::Download, doneBytes, totalBytes));
  if (doneBytes > static_cast<double>(mAttemptStartBytes.load())) ReportMovingOn();  // bytes flow again
}

void QeldGameLauncherVantu::OnDownloadFail(const HobraSdk::DownloadFailure& failure) {
  ReportNotice(app::DownloadFailureNotice(failure));
}

void QeldGameLauncherVantu::OnDownloadSucc(std::string path) {
  OutputDebugStringA(("OnDownloadSucc, " + path).c_str());
  ReportMovingOn();
  if (!mArrival) {
    UnpackPackage(path);
    return;
  }
  // The unpacking began while the archive arrived and ends by itself: the bar shows what is left.
  ReportStage(app::PipelineStage::Unpack);
  mUnpackingUnseen = false;
  ShowUnpacking();
}

HobraSdk::Arc7zTool QeldGameLauncherVantu::UnpackTool(std::shared_ptr<const arc7z::ArrivingFile> arrival) {
  const std::string installFolder = GetInstallPath(mHwnd, app::kInstallFolderName);
  if (!mRepair) MarkUnpacking(installFolder);  // until it has worked
  HobraSdk::Arc7zTool tool;
  tool.dllPath = WriteExtractionLibrary();
  tool.onlyPaths = mRepair;
  tool.folderLock = mUnpackFolderLock;
  tool.roomCallback = [this, installFolder, arrival](std::uint64_t bytes) {
    WaitForRoomToUnpack(installFolder, bytes, arrival.get());
  };
  tool.totalCallback = [this](std::uint64_t totalBytes) { OnUnzipTotal(totalBytes); };
  tool.progressCallback = [this](double fraction) { OnUnzipProgress(fraction); };
  tool.filesCallback = [this](std::vector<HobraSdk::ReceiptFile> files) { mUnpackedFiles = std::move(files); };
  tool.successCallback = [this](std::wstring archive) { OnUnzipSucc(std::move(archive)); };
  tool.failureCallback = [this](std::wstring archive, std::string message) {
    OnUnzipFail(std::move(archive), std::move(message));
  };
  return tool;
}

void QeldGameLauncherVantu::UnpackPackage(const std::string& path) {
  const std::string unpackFolder = JoinPath(GetInstallPath(mHwnd, app::kInstallFolderName), app::kGameFolderStem);
  ReportStage(mRepair ? app::PipelineStage::Repair : app::PipelineStage::Unpack);
  mUnpackingUnseen = false;
  UnpackTool(nullptr).extract(platform::FromCodePage(CP_ACP, path), platform::FromCodePage(CP_ACP, unpackFolder));
}

void QeldGameLauncherVantu::UnpackWhileDownloading(const std::string& path, std::vector<arc7z::ArchivePiece> header) {
  const std::string unpackFolder = JoinPath(GetInstallPath(mHwnd, app::kInstallFolderName), app::kGameFolderStem);
  mUnzipFraction = 0;
  mUnpackTotal = 0;
  mUnpackingUnseen = true;
  HobraSdk::Arc7zTool tool = UnpackTool(mArrival);
  tool.arriving =
      std::make_shared<const arc7z::ArrivingArchive>(arc7z::ArrivingArchive{path, mArrival, std::move(header)});
  tool.extract(platform::FromCodePage(CP_ACP, path), platform::FromCodePage(CP_ACP, unpackFolder));
}

void QeldGameLauncherVantu::WaitForRoomToUnpack(const std::string& installFolder, std::uint64_t bytes,
                                                const arc7z::ArrivingFile* arrival) {
  // An unpacking whose download starts again needs no room: it ends.
  const bool waited = HobraSdk::waitForRoomOnDisk(
      installFolder, [bytes, arrival] { return arrival && arrival->cancelled() ? 0 : AtMostInt64(bytes); },
      [this](std::int64_t needed, std::int64_t available) {
        ReportNotice(
            app::NotEnoughRoomNotice(static_cast<std::uint64_t>(needed), static_cast<std::uint64_t>(available)));
      },
      HobraSdk::DownloadTool::kRoomCheckInterval);
  if (waited) ReportMovingOn();
}

// The unpacking's speed counts unpacked bytes: the share done of this total. While the archive
// still downloads, the bar shows the download: the unpacking's figures wait for its end.
void QeldGameLauncherVantu::OnUnzipTotal(std::uint64_t totalBytes) {
  mUnpackTotal = totalBytes;
  mUnzipFraction = 0;
  if (!mUnpackingUnseen) ReportTransfer(TransferNow(app::TransferPhase::Unpack, 0, static_cast<double>(totalBytes)));
}

void QeldGameLauncherVantu::OnUnzipProgress(double fraction) {
  mUnzipFraction = fraction;
  if (!mUnpackingUnseen) ShowUnpacking();
}

void QeldGameLauncherVantu::ShowUnpacking() {
  const double fraction = mUnzipFraction;
  ReportProgress(app::UnzipPercent(fraction));
  const auto total = static_cast<double>(mUnpackTotal.load());
  ReportTransfer(TransferNow(app::TransferPhase::Unpack, fraction * total, total));
}

std::uint64_t QeldGameLauncherVantu::UnpackedSoFar() const {
  return static_cast<std::uint64_t>(mUnzipFraction * static_cast<double>(mUnpackTotal.load()));
}

void QeldGameLauncherVantu::OnUnzipSucc(std::wstring archivePath) {
  OutputDebugStringA("解压缩成功！");
  ReportTransfer(std::nullopt);
  mUnpackFailures = 0;
  mRoomBackoff.reset();
  const bool repaired = mRepair.has_value();
  RecordUnpackedFiles();
  std::remove(UnpackingMark(GetInstallPath(mHwnd, app::kInstallFolderName)).c_str());
  DeleteArchive(archivePath);
  CopyLauncher();
  CreateDesktopShortcut();
  RegisterUninstall();
  // An update adds to files it trusts to be whole: the game is looked at once it is in (read back
  // when the player asked for a repair), and what it finds is put back from the full package.
  if (repaired || !RepairBeforeLogin(mPackage.version, mFullPackageLink)) OpenLoginWindow();
}

// A package that does not unpack is deleted and fetched again, at once, a few times; then the
// launcher stops and says the package is damaged (the next launcher start tries again). A full
// disk is no fault of the package: it is kept, and the launcher asks again after a wait (finding
// the archive complete), for as long as it runs.
void QeldGameLauncherVantu::OnUnzipFail(std::wstring archivePath, std::string) {
  OutputDebugStringA(("解压缩失败！" + ToAnsi(archivePath)).c_str());
  // The blocks a repair fetched did not give the files: the whole package is fetched instead.
  if (std::exchange(mRepairFromBlocks, false)) {
    DeleteArchive(archivePath);
    DownloadPackage(mFullPackageLink);
    return;
  }
  // The archive is sound when the disk was full: it stays for the next try.
  if (NoRoomToUnpack(archivePath)) {
    ReportNotice(app::NoRoomToUnpackNotice(mRoomBackoff.next()));
    return;
  }
  DeleteArchive(archivePath);
  if (++mUnpackFailures >= kUnpackAttempts) {
    ReportNotice(app::DamagedPackageNotice());
    return;
  }
  ReportNotice(app::UnpackFailureNotice());
  mApi.getVantuGamePackage();
}

void QeldGameLauncherVantu::CopyLauncher() { app::CopyLauncher(mHwnd, mModulePath); }

void QeldGameLauncherVantu::CreateDesktopShortcut() {
  install::CreateDesktopShortcut(app::InstalledLauncherPath(mHwnd));
}

void QeldGameLauncherVantu::RegisterUninstall() { app::RegisterUninstall(mHwnd); }
