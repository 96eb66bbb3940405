// The game start: the channel server, the game process, the search for the game's window, and
// the watch over a game that never connects.
#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "app/lib/game_command_line.h"
#include "app/lib/launcher_constants.h"
#include "app/qeld_game_launcher_vantu.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/masked_text.h"
#include "platform/kernel/private_folder.h"
#include "platform/kernel/process.h"
#include "platform/last_error.h"
#include "sdk/web_socket_server.h"

namespace {

// While the game's window is not there yet, the search pauses this long between attempts, so
// that it neither takes a whole core nor floods the X server while the game starts.
constexpr auto kSearchPause = std::chrono::milliseconds(20);
constexpr auto kFoundPause = std::chrono::milliseconds(300);
// Listening takes milliseconds; the bound only keeps a stuck server from holding up the game.
constexpr auto kListenPatience = std::chrono::seconds(5);

}  // namespace

void QeldGameLauncherVantu::StartGame() {
  OutputDebugStringA("开启游戏~！");
  HobraSdk::gWebSocketServer.openCallback = [this] { OnWebSocketOpenCallback(); };
  HobraSdk::gWebSocketServer.messageCallback = [this](const std::string& message) {
    OnWebSocketMessageCallback(message);
  };
  HobraSdk::gWebSocketServer.closeCallback = [this] { OnWebSocketCloseCallback(); };
  auto listened = std::make_shared<std::promise<std::uint16_t>>();
  std::future<std::uint16_t> listenedPort = listened->get_future();
  HobraSdk::gWebSocketServer.listenCallback = [listened](std::uint16_t port) { listened->set_value(port); };
  std::thread([] { HobraSdk::gWebSocketServer.run(app::kChannelPort, app::kChannelPath); }).detach();
  OutputDebugStringA("startWebSocketServer~！");

  // The game is told where the channel really listens: port 66, or the port the server took
  // instead (an ordinary user may not listen below 1024). When nothing of ours listens, the game
  // is given no address at all: a port that is not ours may be another user's, who would read
  // what the game says. The game then plays without the channel (no payment window), and the
  // launcher ends with it (WatchGameProcess).
  std::uint16_t port = 0;
  if (listenedPort.wait_for(kListenPatience) == std::future_status::ready) port = listenedPort.get();
  if (!port) OutputDebugStringA("the game channel is not listening: the game starts without it");
  const std::string channel = port ? app::ChannelAddress(port) : std::string();
  std::wstring commandLine = app::BuildGameCommandLine(mExePath, channel, mUid, mLoginToken, mDevice);
  OutputDebugStringA(platform::WithSecretsMasked(platform::ToUtf8(commandLine), {mLoginToken, mDevice}).c_str());
  // The folders were checked when the install folder was chosen, maybe long before the login:
  // checked again, nobody else can have swapped the game in since.
  if (!GameFoldersStillPrivate()) {
    CloseMainWindow();
    return;
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    // No game will ever open the channel: a launcher left waiting would hold the
    // single-instance lock with no window to close.
    OutputDebugStringA(("CreateProcessW failed, error " + std::to_string(GetLastError())).c_str());
    CloseMainWindow();
    return;
  }
  std::thread([this, handle = process.hProcess] { WatchGameProcess(handle); }).detach();
  std::thread([this] { FindGameWindow(); }).detach();
  ::ShowWindow(mHwnd, SW_HIDE);
}

bool QeldGameLauncherVantu::GameFoldersStillPrivate() const {
  const std::filesystem::path gameFolder = std::filesystem::path(mExePath).parent_path();
  for (const std::filesystem::path& folder : {gameFolder.parent_path(), gameFolder}) {
    const platform::CheckedFolder checked = platform::CheckFolder(folder.string());
    // A missing folder holds no game: starting it fails and says so.
    if (checked.check == platform::FolderCheck::Private || checked.check == platform::FolderCheck::Missing) continue;
    OutputDebugStringA(
        ("the game is not started: " + folder.string() + " " + platform::FolderCheckText(checked)).c_str());
    return false;
  }
  return true;
}

void QeldGameLauncherVantu::WatchGameProcess(HANDLE process) {
  WaitForSingleObject(process, INFINITE);
  CloseHandle(process);
  if (mGameConnected || !mRunning) return;
  OutputDebugStringA("game process ended without connecting to the channel");
  CloseMainWindow();
}

void QeldGameLauncherVantu::FindGameWindow() {
  while (mRunning) {
    if (mGameHwnd.load() == nullptr) {
      OutputDebugStringA("NULL == mGameHwnd， FindWindowEx");
      HWND found = FindWindowExW(nullptr, nullptr, nullptr, app::kProductName);
      // OnClose may have cleared the handle meanwhile; a found window must not bring it back.
      if (found && mRunning) mGameHwnd = found;
      if (!found) std::this_thread::sleep_for(kSearchPause);
    } else {
      std::this_thread::sleep_for(kFoundPause);
    }
  }
}
