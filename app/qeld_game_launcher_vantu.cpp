// The main window's own behaviour: skin, set-up, notifications, closing, the progress display and
// the messages for the player.
#include "app/qeld_game_launcher_vantu.h"

#include <cmath>

#include "app/lib/launcher_constants.h"
#include "app/lib/module_path.h"
#include "app/lib/speed_line.h"
#include "install/device_id.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/command_line_to_argv.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/local_memory.h"
#include "platform/shell/shell_execute.h"
#include "sdk/web_socket_server.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"

QeldGameLauncherVantu::QeldGameLauncherVantu() = default;
QeldGameLauncherVantu::~QeldGameLauncherVantu() = default;

LPCWSTR QeldGameLauncherVantu::GetWindowClassName() const { return L"QeldGameLauncherVantu"; }
std::wstring QeldGameLauncherVantu::GetSkinFolder() { return L""; }
std::wstring QeldGameLauncherVantu::GetSkinFile() { return L"skin.xml"; }
SkinUI::UILIB_RESOURCETYPE QeldGameLauncherVantu::GetResourceType() const { return SkinUI::UILIB_ZIPRESOURCE; }
LPCWSTR QeldGameLauncherVantu::GetResourceID() const { return MAKEINTRESOURCEW(102); }

// Each control is looked up by its skin name and stays null when the skin lacks it, so every later
// use checks it first.
void QeldGameLauncherVantu::InitWindow() {
  mRunning = true;
  mProgressValLbl = dynamic_cast<SkinUI::CLabelUI*>(pm_.FindControl(L"progress_val_lbl"));
  mProgressLbl = dynamic_cast<SkinUI::CLabelUI*>(pm_.FindControl(L"progress_lbl"));
  // mSkinStatusText keeps the skin's text as the fallback for stages without text of their own,
  // while mProgressLblText follows the stage.
  if (mProgressLbl) mProgressLblText = mSkinStatusText = mProgressLbl->GetText();
  mRetryLbl = dynamic_cast<SkinUI::CLabelUI*>(pm_.FindControl(L"retry_lbl"));
  mSpeedLbl = dynamic_cast<SkinUI::CLabelUI*>(pm_.FindControl(L"speed_lbl"));
  mProgress = dynamic_cast<SkinUI::CProgressUI*>(pm_.FindControl(L"Progress"));
  mFacebookBtn = pm_.FindControl(L"facebook_btn");
  mGroupBtn = dynamic_cast<SkinUI::CButtonUI*>(pm_.FindControl(L"group_btn"));
  mHwnd = GetHWND();

  mModulePath = app::ModulePath();

  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  mDevice = GetDeviceId(mHwnd);
  // Arguments are read only when there is more than the program path. "-uninstall" matches as a
  // prefix and "--repair" only exactly.
  if (arguments && count > 1) {
    for (int i = 0; i < count; ++i) {
      std::string argument = platform::ToCodePage(CP_OEMCP, arguments[i]);
      OutputDebugStringA(("启动参数:" + argument).c_str());
      if (argument.rfind("-uninstall", 0) == 0) RunUninstall();
      if (argument == "--repair") mRepairRequested = true;
    }
  }
  // Frees the one block that CommandLineToArgvW allocated for the array and its strings.
  if (arguments) LocalFree(arguments);
}

void QeldGameLauncherVantu::Notify(SkinUI::TNotifyUI& msg) {
  OutputDebugStringA("Notify");
  // The callbacks are set before getVantuGamePackage starts the query, so its answer always finds
  // them.
  if (msg.sType == L"windowinit") {
    mApi.m_GetPackSuccCallBack = [this](std::string versionName, bool isAllowUpdate, std::string packageLink,
                                        std::string updatePackageLink) {
      OnGetGameSuccCallback(std::move(versionName), isAllowUpdate, std::move(packageLink),
                            std::move(updatePackageLink));
    };
    mApi.m_GetPackFailCallBack = [this](std::string message) { OnGetGameFailCallback(std::move(message)); };
    mApi.getVantuGamePackage();
  } else if (msg.sType == L"click") {
    if (mGroupBtn && msg.pSender == mGroupBtn) {
      // ShellExecuteW opens only http and https addresses.
      std::wstring page = platform::FromCodePage(CP_ACP, app::kCommunityUrl);
      ShellExecuteW(nullptr, L"open", page.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    } else {
      OnClick(msg);
    }
  }
}

// Runs on WM_CLOSE however it was sent. The countdown stops, mRunning tells the workers to stop,
// the channel server stops, and the quit message ends the running message loop.
LRESULT QeldGameLauncherVantu::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  OutputDebugStringA("QeldGameLauncherVantu OnClose!!!");
  KillTimer(mHwnd, kCountdownTimer);
  mGameHwnd = nullptr;
  mRunning = false;
  HobraSdk::gWebSocketServer.stop();
  PostQuitMessage(0);
  bHandled = true;
  return 0;
}

void QeldGameLauncherVantu::CloseMainWindow() { SendMessageW(mHwnd, WM_CLOSE, 0, 0); }

// At most one progress message waits in the main thread's queue however fast values arrive.
void QeldGameLauncherVantu::ReportProgress(int percent) {
  if (mProgressRelay.offer(percent)) PostMessageW(mHwnd, kProgressMessage, 0, 0);
}

// A posted message only signals that a value is waiting, and the value is taken from its relay
// here. A take that finds nothing changes nothing, and unlisted messages are left to the toolkit.
LRESULT QeldGameLauncherVantu::HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM, bool& bHandled) {
  bHandled = true;
  if (uMsg == kProgressMessage) {
    if (std::optional<int> percent = mProgressRelay.take()) ShowProgress(*percent);
  } else if (uMsg == kTransferMessage) {
    if (auto sample = mTransfers.take()) ShowTransfer(*sample);
  } else if (uMsg == kStageMessage) {
    if (std::optional<app::PipelineStage> stage = mStages.take()) ShowStage(*stage);
  } else if (uMsg == kNoticeMessage) {
    if (std::optional<app::PlayerNotice> notice = mNotices.take()) ShowNotice(std::move(*notice));
  } else if (uMsg == WM_TIMER && wParam == kCountdownTimer) {
    TickNotice();
  } else {
    bHandled = false;
  }
  return 0;
}

void QeldGameLauncherVantu::ShowProgress(int percent) {
  if (mProgressValLbl) mProgressValLbl->SetText(std::to_wstring(percent) + L"%");
  if (mProgress) {
    mProgress->SetMaxValue(100);
    mProgress->SetValue(percent);
  }
}

void QeldGameLauncherVantu::ReportStage(app::PipelineStage stage) {
  // Because of exchange, only a change of stage posts anything: repeated reports of the same stage
  // stop here.
  if (mStage.exchange(stage) != stage && mStages.offer(stage)) PostMessageW(mHwnd, kStageMessage, 0, 0);
}

// The stage's text stays under a message for the player and comes back when it goes.
void QeldGameLauncherVantu::ShowStage(app::PipelineStage stage) {
  const std::string text = app::StageText(stage);
  // A stage without text of its own brings back the skin's text.
  mProgressLblText = text.empty() ? mSkinStatusText : platform::FromUtf8(text);
  // While a message is up, the label keeps showing it, and the stored text comes back when
  // ShowNotice clears the message.
  if (mNotice.what.empty()) SetStatusText(mProgressLblText, "");
}

void QeldGameLauncherVantu::ReportNotice(app::PlayerNotice notice) {
  // Set on the worker's thread, so ReportMovingOn can tell whether a message is up without reading
  // mNotice, which belongs to the main thread.
  mNoticeUp = !notice.what.empty();
  if (mNotices.offer(std::move(notice))) PostMessageW(mHwnd, kNoticeMessage, 0, 0);
}

void QeldGameLauncherVantu::ReportMovingOn() {
  // exchange clears the flag, so only the first move after a message sends the empty notice.
  if (mNoticeUp.exchange(false)) ReportNotice({});
}

void QeldGameLauncherVantu::ShowNotice(app::PlayerNotice notice) {
  // A message without a countdown that is repeated as it stands (the disk is looked at again
  // every few seconds) is up already.
  if (!notice.what.empty() && !app::CountsDown(notice) && notice == mNotice) return;
  // The old countdown stops before the message is replaced, so none of its ticks acts on the new
  // one.
  KillTimer(mHwnd, kCountdownTimer);
  mNotice = std::move(notice);
  // The speed line's visibility reads mNotice, so it is refreshed right after the message changes.
  ShowSpeedLine();
  if (mNotice.what.empty()) {
    SetStatusText(mProgressLblText, "");
    return;
  }
  // E.g. a retryIn of 30 s puts mRetryAt 30 s from now, and each tick shows the seconds left to
  // it.
  mRetryAt = std::chrono::steady_clock::now() + mNotice.retryIn;
  OutputDebugStringA(("shown: " + app::ShownText(mNotice, mNotice.retryIn)).c_str());
  SetStatusText(platform::FromUtf8(mNotice.what), app::RetryText(mNotice, mNotice.retryIn));
  if (app::CountsDown(mNotice)) SetTimer(mHwnd, kCountdownTimer, 1000, nullptr);
}

void QeldGameLauncherVantu::TickNotice() {
  // Rounded: ticks come a second apart, give or take a little.
  const std::chrono::duration<double> left = mRetryAt - std::chrono::steady_clock::now();
  // E.g. 29.96 s left shows 30, and a late tick at -0.7 s rounds to -1 and is clamped to 0, which
  // ends the countdown.
  const std::chrono::seconds shown{std::max<long long>(0, std::llround(left.count()))};
  if (mRetryLbl) mRetryLbl->SetText(platform::FromUtf8(app::RetryText(mNotice, shown)));
  if (shown.count() > 0) return;
  KillTimer(mHwnd, kCountdownTimer);
  // Only a retry that belongs to the launcher asks for the package again; any other message just
  // stops counting.
  if (mNotice.retry == app::PlayerNotice::Retry::ByLauncher) mApi.getVantuGamePackage();
}

void QeldGameLauncherVantu::SetStatusText(const std::wstring& what, const std::string& retry) {
  if (mProgressLbl) mProgressLbl->SetText(what);
  if (mRetryLbl) mRetryLbl->SetText(platform::FromUtf8(retry));
}

void QeldGameLauncherVantu::ReportTransfer(std::optional<app::TransferSample> sample) {
  if (mTransfers.offer(std::move(sample))) PostMessageW(mHwnd, kTransferMessage, 0, 0);
}

void QeldGameLauncherVantu::ShowTransfer(const std::optional<app::TransferSample>& sample) {
  // nullopt resets the rate, which then has no phase, so SpeedLine turns empty and the line goes.
  if (sample)
    mRate.add(*sample);
  else
    mRate.reset();
  ShowSpeedLine();
}

void QeldGameLauncherVantu::ShowSpeedLine() {
  if (!mSpeedLbl) return;
  const std::wstring line = platform::FromUtf8(app::SpeedLine(mRate));
  const auto now = std::chrono::steady_clock::now();
  const bool appearsOrGoes = line.empty() || mSpeedLbl->GetText().empty();
  // E.g. a new text 0.3 s after the last change is dropped, and only a later sample 0.5 s or more
  // after that change shows it. A line that appears or goes is shown at once.
  if (line != mSpeedLbl->GetText() && (appearsOrGoes || now - mSpeedLineAt >= kSpeedLineEvery)) {
    mSpeedLbl->SetText(line);
    mSpeedLineAt = now;
  }
  // The line is shown only when it has text and no message for the player is up.
  mSpeedLbl->SetVisible(!mSpeedLbl->GetText().empty() && mNotice.what.empty());
}
