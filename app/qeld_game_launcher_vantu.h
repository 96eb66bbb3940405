// QeldGameLauncherVantu: the launcher's main window and the controller of everything it does —
// the package check, download, unpacking and self-install, the login window, the game start and
// the game channel.
//
// Threading: the window, InitWindow, Notify and OnClose belong to the main thread. The pipeline
// callbacks run on the threads of the components that report them (package query, download,
// extraction, login window, channel server, game-window finder); they never touch the main
// window's controls: progress values and the messages for the player travel to the main thread
// in posted messages. mRunning and mGameHwnd are atomics; every other member shared between
// threads is written once, before the threads that read it exist, or used by the pipeline's
// steps, each started by the one before. The one object lives until the process ends.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/lib/latest_value.h"
#include "app/lib/pipeline_stage.h"
#include "app/lib/player_messages.h"
#include "app/lib/transfer_rate.h"
#include "sdk/api.h"
#include "sdk/arc7z_tool.h"
#include "sdk/archive/arriving_file.h"
#include "sdk/archive/header_unpacked_size.h"
#include "sdk/download_failure.h"
#include "sdk/game_receipt.h"
#include "ui/window/window_impl_base.h"

namespace SkinUI {
class CLabelUI;
class CProgressUI;
class CButtonUI;
class CControlUI;
}  // namespace SkinUI

class LoginWindow;

class QeldGameLauncherVantu : public SkinUI::WindowImplBase {
 public:
  // Posted to mHwnd when a worker has a new progress percentage waiting (see latest_value.h).
  // The first number the toolkit leaves to its windows (window_manager.h).
  static constexpr UINT kProgressMessage = SkinUI::WM_APP_FIRST_WINDOW_MESSAGE;
  // Posted to mHwnd when a worker has a new message for the player waiting.
  static constexpr UINT kNoticeMessage = SkinUI::WM_APP_FIRST_WINDOW_MESSAGE + 1;
  // Posted to mHwnd when a worker has a new transfer sample (or the end of the transfers) waiting.
  static constexpr UINT kTransferMessage = SkinUI::WM_APP_FIRST_WINDOW_MESSAGE + 2;
  // Posted to mHwnd when a worker has moved the pipeline to another stage (the label's text).
  static constexpr UINT kStageMessage = SkinUI::WM_APP_FIRST_WINDOW_MESSAGE + 3;
  // Ticks each second while a message counts down to its next try (below the toolkit's ids).
  static constexpr UINT_PTR kCountdownTimer = 0x1000;
  // The speed line under the bar changes at most this often.
  static constexpr std::chrono::milliseconds kSpeedLineEvery{500};
  // A package that fails to unpack this many times in a row is not fetched again.
  static constexpr int kUnpackAttempts = 3;

  QeldGameLauncherVantu();
  ~QeldGameLauncherVantu() override;

  LPCWSTR GetWindowClassName() const override;
  void InitWindow() override;
  std::wstring GetSkinFolder() override;
  std::wstring GetSkinFile() override;
  SkinUI::UILIB_RESOURCETYPE GetResourceType() const override;
  LPCWSTR GetResourceID() const override;
  LRESULT OnClose(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, bool& bHandled) override;
  void Notify(SkinUI::TNotifyUI& msg) override;

  // The launch pipeline (package query, download and extraction threads).
  void OnGetGameSuccCallback(std::string versionName, bool isAllowUpdate, std::string packageLink,
                             std::string updatePackageLink);
  void OnGetGameFailCallback(std::string message);
  void OnDownloadStart(std::int64_t localFileLength, std::int64_t fileTotalLength);
  void OnDownloadProgress(double percent, double totalBytes, double doneBytes, double bytesPerSecond);
  void OnDownloadSucc(std::string path);
  void OnDownloadFail(const HobraSdk::DownloadFailure& failure);
  // Unpacks the archive at `path` into the game folder: the whole package, or the repair's files.
  void UnpackPackage(const std::string& path);
  // Extraction thread, before anything is written: returns once the install folder's disk has
  // room for `bytes`, telling the player while it has not.
  void WaitForRoomToUnpack(const std::string& installFolder, std::uint64_t bytes,
                           const arc7z::ArrivingFile* arrival = nullptr);
  void OnUnzipTotal(std::uint64_t totalBytes);
  void OnUnzipProgress(double fraction);
  void OnUnzipSucc(std::wstring archivePath);
  void OnUnzipFail(std::wstring archivePath, std::string message);

  // The game check before the login window (package-query thread): the receipt's quick check at
  // every start, its full check when the player asked for a repair. Starts the repair of what it
  // finds damaged and returns true then; false when the login may open.
  bool RepairBeforeLogin(const std::string& version, const std::string& packageLink);
  // The receipt of a game that has none: the files of the full package of its version, stored.
  std::optional<HobraSdk::GameReceipt> ReceiptOfInstalledPackage(const std::string& version,
                                                                 const std::string& packageLink);
  // Puts the damaged files back from the full package at `packageLink`: only the blocks that hold
  // them when the server answers ranges, else the whole package by the downloader; then only
  // those files are unpacked.
  void StartRepair(std::vector<std::string> damaged, const std::string& packageLink);

  // Self-install after every unpacked package (extraction thread).
  void CopyLauncher();
  void CreateDesktopShortcut();
  void RegisterUninstall();

  // The login window: opened on the calling thread, whose message loop it then runs.
  void OpenLoginWindow();
  void onLoginWindowClose();
  void onLoginSucc(std::string result);

  // The game start and the game channel.
  void StartGame();
  void FindGameWindow();
  void OnWebSocketOpenCallback();
  void OnWebSocketMessageCallback(const std::string& message);
  void OnWebSocketCloseCallback();

 private:
  // Tests reach the game path without a package answer.
  friend struct LauncherTestAccess;

  // The uninstall run started by "-uninstall" (main thread, during InitWindow).
  void RunUninstall();
  // Ends the launcher the one normal way: WM_CLOSE sent to the main window.
  void CloseMainWindow();
  // Hands a percentage from a worker thread to the main thread; a burst keeps only the latest.
  void ReportProgress(int percent);
  void ShowProgress(int percent);
  // Hands a message for the player from a worker thread to the main thread; an empty one gives
  // the label its own text back.
  void ReportNotice(app::PlayerNotice notice);
  // The player's message goes, once the pipeline moves on (worker threads).
  void ReportMovingOn();
  // Main thread: shows a message and starts its countdown; each tick counts down and, at zero,
  // asks for the package again where the launcher is the one to try again.
  void ShowNotice(app::PlayerNotice notice);
  void TickNotice();
  // The message on the label above the bar's right end, when it tries again on the line below.
  void SetStatusText(const std::wstring& what, const std::string& retry);
  // Hands the bytes a transfer has done from a worker thread to the main thread; nothing ends
  // the transfers (the speed line goes).
  void ReportTransfer(std::optional<app::TransferSample> sample);
  // Main thread: feeds the rate and shows its line (speed_lbl, where retry_lbl counts down), changed
  // at most each kSpeedLineEvery unless it appears or goes; hidden while a message is up.
  void ShowTransfer(const std::optional<app::TransferSample>& sample);
  void ShowSpeedLine();
  // Hands the pipeline's stage from a worker thread to the main thread, when it changes.
  void ReportStage(app::PipelineStage stage);
  void ShowStage(app::PipelineStage stage);
  // Downloads the package at `link` into the game folder's ".cache" file and unpacks it: while it
  // arrives when its header can be read first, else once it is here.
  void DownloadPackage(const std::string& link);
  // The extraction of the package into the game's folder, with the pipeline's callbacks; `arrival`
  // when it reads the archive as it downloads.
  HobraSdk::Arc7zTool UnpackTool(std::shared_ptr<const arc7z::ArrivingFile> arrival);
  // Starts unpacking the archive at `path` as mArrival tells it arrives (download thread).
  void UnpackWhileDownloading(const std::string& path, std::vector<arc7z::ArchivePiece> header);
  // Hands the unpacking's progress to the main thread, as it stands.
  void ShowUnpacking();
  // The bytes the unpacking has put down, about.
  std::uint64_t UnpackedSoFar() const;
  // The receipt after an unpacking that worked (extraction thread): the package's files written
  // down, or the repaired ones.
  void RecordUnpackedFiles();
  // The extraction library's path: the system's where it has one, else the launcher's own copy,
  // written out beside the settings where it is not yet.
  std::wstring WriteExtractionLibrary() const;
  // The game's receipt file, beside the settings.
  std::string ReceiptPath() const;
  // False, with a debug line, when the install folder or the game's folder is no longer a private
  // folder of the player's (see platform/kernel/private_folder.h).
  bool GameFoldersStillPrivate() const;
  // Waits for the game process; a game that ends without ever opening the channel ends the
  // launcher too, which would otherwise wait hidden for a channel that never comes.
  void WatchGameProcess(HANDLE process);

  HobraSdk::Api mApi;
  SkinUI::CLabelUI* mProgressValLbl = nullptr;
  SkinUI::CLabelUI* mProgressLbl = nullptr;
  SkinUI::CLabelUI* mRetryLbl = nullptr;
  SkinUI::CLabelUI* mSpeedLbl = nullptr;
  SkinUI::CProgressUI* mProgress = nullptr;
  SkinUI::CControlUI* mFacebookBtn = nullptr;
  SkinUI::CButtonUI* mGroupBtn = nullptr;
  HWND mHwnd = nullptr;
  std::atomic<HWND> mGameHwnd{nullptr};
  std::string mExePath;
  std::string mDevice;
  std::string mUid;
  std::string mLoginToken;
  std::atomic<bool> mRunning{false};
  LoginWindow* mLoginWindow = nullptr;
  std::string mModulePath;

  // Percentages on their way from the download and extraction threads to the main thread.
  app::LatestValue<int> mProgressRelay;
  // Messages for the player on their way to the main thread; set while one is up (workers' view).
  app::LatestValue<app::PlayerNotice> mNotices;
  std::atomic<bool> mNoticeUp{false};
  // The bytes the file held when the current download attempt began: more than that is progress.
  std::atomic<std::int64_t> mAttemptStartBytes{0};
  // The bytes the package unpacks to, told before the first file is written, and the share done.
  std::atomic<std::uint64_t> mUnpackTotal{0};
  std::atomic<double> mUnzipFraction{0};
  // Set while the package unpacks before its download has ended: the bar shows the download.
  std::atomic<bool> mUnpackingUnseen{false};
  // How far the archive has come, when it unpacks while it downloads: set by the download thread
  // before the body (again after a new start from zero), read by it when the download ends.
  std::shared_ptr<arc7z::ArrivingFile> mArrival;
  // Held by each extraction into the game's folder, so that they follow one another.
  std::shared_ptr<std::mutex> mUnpackFolderLock = std::make_shared<std::mutex>();
  // Transfer samples on their way to the main thread; nullopt ends the transfers.
  app::LatestValue<std::optional<app::TransferSample>> mTransfers;
  // Failed unpackings since the last one that worked.
  std::atomic<int> mUnpackFailures{0};
  // The launcher's waits before it asks for the package again, each growing while its failure
  // repeats: the query's until a query is answered, a full disk's until a package unpacks. Used
  // by the pipeline's steps, which follow one another.
  HobraSdk::RetryBackoff mQueryBackoff;
  HobraSdk::RetryBackoff mRoomBackoff;
  // Main thread: the label's own text, the message shown, and when it tries again.
  std::wstring mProgressLblText;
  app::PlayerNotice mNotice;
  std::chrono::steady_clock::time_point mRetryAt;
  // Main thread: the speed and time left of the transfer under way, and when its line last changed.
  app::TransferRate mRate;
  std::chrono::steady_clock::time_point mSpeedLineAt;
  // The pipeline's stage as the workers last reported it, and on its way to the main thread.
  std::atomic<app::PipelineStage> mStage{app::PipelineStage::Download};
  app::LatestValue<app::PipelineStage> mStages;
  // Main thread: the skin's own text of the label above the bar.
  std::wstring mSkinStatusText;
  // "--repair" on the command line: the next check reads every file back. Set before the pipeline
  // starts, taken by its first check.
  std::atomic<bool> mRepairRequested{false};
  // The package being downloaded and unpacked, and the full package's address (what a repair
  // fetches from). Set by the package answer's step, read by the steps that follow.
  struct Package {
    std::string version;
    std::string link;
    bool isUpdate = false;
  };
  Package mPackage;
  std::string mFullPackageLink;
  // The damaged files a repair puts back (none: a whole package is unpacking), whether the archive
  // is the sparse file of their blocks, and the files the last extraction put down.
  std::optional<std::vector<std::string>> mRepair;
  bool mRepairFromBlocks = false;
  std::vector<HobraSdk::ReceiptFile> mUnpackedFiles;
  // Set once the game has opened the channel.
  std::atomic<bool> mGameConnected{false};
};
