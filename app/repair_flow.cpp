// The game check and repair: the receipt of what the packages put down is checked before the login
// window (file sizes at every start, contents when the player asks), and damaged files are put back
// from the full package, fetching and unpacking as little of it as the server allows.
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "app/lib/launcher_constants.h"
#include "app/lib/package_decision.h"
#include "app/lib/receipt_update.h"
#include "app/qeld_game_launcher_vantu.h"
#include "install/app_data_folder.h"
#include "install/install_location.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "sdk/game_check.h"
#include "sdk/package_files.h"
#include "sdk/repair_fetch.h"

namespace {

using platform::JoinPath;

// The sparse file a repair's blocks are fetched into, beside the download's ".cache" file.
constexpr const char* kRepairFileSuffix = ".repair";
// The damaged files named one by one in the debug output; the rest are counted.
constexpr std::size_t kDamagedFilesNamed = 20;

void LogDamagedFiles(const std::vector<std::string>& damaged) {
  for (std::size_t i = 0; i < damaged.size() && i < kDamagedFilesNamed; ++i)
    OutputDebugStringA(("需要修复：" + damaged[i]).c_str());
  if (damaged.size() > kDamagedFilesNamed)
    OutputDebugStringA(("另有 " + std::to_string(damaged.size() - kDamagedFilesNamed) + " 个文件需要修复").c_str());
}

}  // namespace

std::string QeldGameLauncherVantu::ReceiptPath() const {
  return JoinPath(GetAppDataFolder(mHwnd), HobraSdk::kReceiptFileName);
}

// A game installed before receipts were kept (or whose receipt was lost) is the full package of
// the version it has: its receipt is that package's list of files, read from its header.
std::optional<HobraSdk::GameReceipt> QeldGameLauncherVantu::ReceiptOfInstalledPackage(const std::string& version,
                                                                                      const std::string& packageLink) {
  OutputDebugStringA("没有游戏清单，从安装包读取");
  std::optional<std::vector<HobraSdk::ReceiptFile>> files =
      HobraSdk::packageFilesByRange(WriteExtractionLibrary(), packageLink);
  if (!files) return std::nullopt;
  HobraSdk::GameReceipt receipt = app::ReceiptAfterUnpack(std::nullopt, std::move(*files), version, packageLink, false);
  if (!HobraSdk::WriteReceipt(ReceiptPath(), receipt)) OutputDebugStringA("游戏清单写入失败");
  return receipt;
}

bool QeldGameLauncherVantu::RepairBeforeLogin(const std::string& version, const std::string& packageLink) {
  const bool full = mRepairRequested.exchange(false);
  std::optional<HobraSdk::GameReceipt> receipt = HobraSdk::ReadReceipt(ReceiptPath());
  if (!receipt) receipt = ReceiptOfInstalledPackage(version, packageLink);
  if (!receipt) {
    OutputDebugStringA("没有游戏清单，无法检查游戏文件");
    return false;
  }
  const std::string gameFolder = JoinPath(GetInstallPath(mHwnd, app::kInstallFolderName), app::kGameFolderStem);
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::string> damaged;
  if (full) {
    ReportStage(app::PipelineStage::Check);
    ReportProgress(0);
    damaged = HobraSdk::FullCheck(*receipt, gameFolder, [this](std::uint64_t done, std::uint64_t total) {
      ReportProgress(app::HeldPercent(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total)));
      ReportTransfer(app::TransferSample{app::TransferPhase::Check, std::chrono::steady_clock::now(), done, total});
    });
    ReportTransfer(std::nullopt);
  } else {
    damaged = HobraSdk::QuickCheck(*receipt, gameFolder);
  }
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  OutputDebugStringA(((full ? "完整检查：" : "快速检查：") + std::to_string(receipt->files.size()) + " 个文件，" +
                      std::to_string(damaged.size()) + " 个损坏，用时 " + std::to_string(took.count()) + " ms")
                         .c_str());
  if (damaged.empty()) return false;
  StartRepair(std::move(damaged), packageLink);
  return true;
}

void QeldGameLauncherVantu::StartRepair(std::vector<std::string> damaged, const std::string& packageLink) {
  LogDamagedFiles(damaged);
  ReportStage(app::PipelineStage::Repair);
  ReportProgress(0);
  const std::string installFolder = GetInstallPath(mHwnd, app::kInstallFolderName);
  const std::string repairFile = JoinPath(installFolder, std::string(app::kGameFolderStem) + kRepairFileSuffix);
  const std::wstring library = WriteExtractionLibrary();
  const std::optional<HobraSdk::RepairFetchResult> fetched = HobraSdk::fetchRepairBlocks(
      library, packageLink, damaged, repairFile, [this](std::uint64_t done, std::uint64_t total) {
        ReportProgress(app::HeldPercent(static_cast<std::int64_t>(done), static_cast<std::int64_t>(total)));
        ReportTransfer(
            app::TransferSample{app::TransferPhase::Download, std::chrono::steady_clock::now(), done, total});
      });
  mRepair = std::move(damaged);
  if (fetched) {
    OutputDebugStringA(
        ("修复下载：" + std::to_string(fetched->fetchedBytes) + " / " + std::to_string(fetched->archiveBytes) + " 字节")
            .c_str());
    mRepairFromBlocks = true;
    UnpackPackage(repairFile);
    return;
  }
  DownloadPackage(packageLink);
}

void QeldGameLauncherVantu::RecordUnpackedFiles() {
  mRepairFromBlocks = false;
  const std::optional<std::vector<std::string>> damaged = std::exchange(mRepair, std::nullopt);
  const std::string receiptPath = ReceiptPath();
  std::vector<HobraSdk::ReceiptFile> files = std::exchange(mUnpackedFiles, {});
  // A full package's files make the receipt by themselves: the stored one is read only to add to it.
  std::optional<HobraSdk::GameReceipt> stored =
      damaged || mPackage.isUpdate ? HobraSdk::ReadReceipt(receiptPath) : std::nullopt;
  HobraSdk::GameReceipt receipt;
  if (damaged) {
    if (!stored) return;  // gone meanwhile: the next check reads the package's list again
    app::RepairedReceipt repaired = app::ReceiptAfterRepair(std::move(*stored), *damaged, std::move(files));
    for (const std::string& path : repaired.notInPackage) OutputDebugStringA(("安装包中没有：" + path).c_str());
    receipt = std::move(repaired.receipt);
  } else if (mPackage.isUpdate && !stored) {
    return;  // an update lists only what it changes: the check before the login reads the full package's list
  } else {
    receipt = app::ReceiptAfterUnpack(std::move(stored), std::move(files), mPackage.version, mPackage.link,
                                      mPackage.isUpdate);
  }
  if (HobraSdk::WriteReceipt(receiptPath, receipt))
    OutputDebugStringA(("游戏清单已更新：" + std::to_string(receipt.files.size()) + " 个文件").c_str());
  else
    OutputDebugStringA(("游戏清单写入失败：" + receiptPath).c_str());
}
