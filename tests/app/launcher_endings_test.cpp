// The ways a logged-in launcher that cannot play must still end, on a private X server: a login
// result it cannot use, a game that cannot be started, and a game that ends without ever opening
// the channel. Each ends through WM_CLOSE to the main window, so no hidden launcher keeps the
// single-instance lock. And the channel address the game is given when port 66 cannot be had.
#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <thread>

#include "app/qeld_game_launcher_vantu.h"
#include "platform/kernel/debug_output.h"
#include "platform/window/window.h"
#include "tests/support/private_network.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "ui/skin/skin_source.h"
// Last: it brings in Xlib.
#include "tests/support/on_private_display.h"

struct LauncherTestAccess {
  static void SetGamePath(QeldGameLauncherVantu& launcher, const std::string& path) { launcher.mExePath = path; }
};

namespace {

using testing_support::ScopedEnv;

class LauncherEndings : public testing_support::OnPrivateDisplay {
 protected:
  static void SetUpTestSuite() {
    // The game start opens the channel on port 66: in a namespace of our own it cannot take that
    // port from a launcher running elsewhere on the machine.
    privateNetwork_ = testing_support::EnterPrivateNetwork();
    OnPrivateDisplay::SetUpTestSuite();
    skin_testing::OpenPackagedSkin();
  }

  // A hidden main window (no first paint, so no package query) as the entry makes it.
  QeldGameLauncherVantu& newLauncher() {
    auto* launcher = new QeldGameLauncherVantu;  // lives until the process ends, as in the launcher
    EXPECT_NE(launcher->Create(nullptr, L"QeldGameLauncherVantu", WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0), nullptr);
    return *launcher;
  }

  // Runs `work` on a worker thread (the login window's thread in the launcher) while this thread
  // serves the main window; true when the main loop was told to quit. The window is served until
  // the work is done too: the worker may still be waiting on it (hiding it, say) when the quit comes.
  bool quitsAfter(const std::function<void()>& work) {
    std::atomic<bool> done{false};
    std::thread worker([&] {
      work();
      done = true;
    });
    bool quit = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!(quit && done) && std::chrono::steady_clock::now() < deadline) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) quit = true;
        DispatchMessageW(&msg);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    worker.join();
    return quit;
  }

  // Whether this process has a network namespace of its own, whose addresses a test may change.
  static inline bool privateNetwork_ = false;

  testing_support::ScratchDir scratch_;
  ScopedEnv home_{"HOME", (scratch_ / "home").string()};
  ScopedEnv data_{"XDG_DATA_HOME", (scratch_ / "data").string()};
  ScopedEnv config_{"XDG_CONFIG_HOME", (scratch_ / "config").string()};
};

TEST_F(LauncherEndings, LoginResultThatCannotStartTheGameEndsTheLauncher) {
  for (const char* result : {"not json", "", R"(["uuid"])", R"({"uuid":[1],"login_token":"t"})",
                             R"({"uuid":"7","login_token":{"value":"t"}})"}) {
    QeldGameLauncherVantu& launcher = newLauncher();
    platform::DebugCapture capture;
    EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(result); })) << result;
    std::vector<std::string> lines;
    for (const auto& line : capture.lines())
      if (line != "Notify") lines.push_back(line);  // the window's own notifications
    EXPECT_EQ(lines, (std::vector<std::string>{"QeldGameLauncherVantu onLoginSucc", "AppLogin, parse json fail",
                                               "QeldGameLauncherVantu OnClose!!!"}))
        << result;
  }
}

TEST_F(LauncherEndings, GameThatCannotBeStartedEndsTheLauncher) {
  QeldGameLauncherVantu& launcher = newLauncher();
  LauncherTestAccess::SetGamePath(launcher, (scratch_ / "no game here/Game.exe").string());
  platform::DebugCapture capture;
  EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(R"({"uuid":7,"login_token":"t"})"); }));
  EXPECT_TRUE(capture.contains("开启游戏~！"));
  EXPECT_TRUE(capture.contains("CreateProcessW failed, error 2"));
  EXPECT_TRUE(capture.contains("QeldGameLauncherVantu OnClose!!!"));
}

TEST_F(LauncherEndings, GameThatEndsWithoutConnectingEndsTheLauncher) {
  QeldGameLauncherVantu& launcher = newLauncher();
  const auto game = scratch_.write("qeld/Game.exe", "#!/bin/sh\nsleep 0.2\n");
  chmod(game.c_str(), 0755);
  LauncherTestAccess::SetGamePath(launcher, game.string());
  platform::DebugCapture capture;
  EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(R"({"uuid":7,"login_token":"t"})"); }));
  EXPECT_TRUE(capture.contains("开启游戏~！"));
  EXPECT_FALSE(capture.contains("OnWebSocketOpenCallback"));
  EXPECT_TRUE(capture.contains("game process ended without connecting to the channel"));
  EXPECT_TRUE(capture.contains("QeldGameLauncherVantu OnClose!!!"));
  // The game start hides the main window; it never shows it.
  EXPECT_FALSE(IsWindowVisible(launcher.GetHWND()));
}

// A game folder that someone else could have changed since the install folder was chosen is not
// started from: the launcher says why and ends, and the game never runs.
TEST_F(LauncherEndings, AGameInAFolderOthersCouldChangeIsNotStarted) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& install, const std::filesystem::path& game)> change;
    const char* why;
  };
  const std::vector<Case> cases = {
      {"install folder opened to all", [](const auto& install, const auto&) { chmod(install.c_str(), 0777); },
       "writable by group or others (mode 0777)"},
      {"game folder opened to the group", [](const auto&, const auto& game) { chmod(game.c_str(), 0775); },
       "writable by group or others (mode 0775)"},
      {"game folder swapped for a link",
       [](const auto&, const auto& game) {
         std::filesystem::rename(game, game.string() + ".moved");
         std::filesystem::create_directory_symlink(game.string() + ".moved", game);
       },
       "a link or not a folder"},
  };
  for (const Case& c : cases) {
    const auto install = scratch_ / c.name;
    const auto ran = install / "ran";
    const auto game =
        scratch_.write(std::string(c.name) + "/qeld/Game.exe", "#!/bin/sh\ntouch '" + ran.string() + "'\n");
    chmod(game.c_str(), 0755);
    c.change(install, game.parent_path());
    QeldGameLauncherVantu& launcher = newLauncher();
    LauncherTestAccess::SetGamePath(launcher, game.string());
    platform::DebugCapture capture;
    EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(R"({"uuid":7,"login_token":"t"})"); })) << c.name;
    std::string refused;
    for (const auto& line : capture.lines())
      if (line.starts_with("the game is not started: ")) refused = line;
    EXPECT_NE(refused.find(c.why), std::string::npos) << c.name << ": " << refused;
    EXPECT_FALSE(std::filesystem::exists(ran)) << c.name;
    EXPECT_TRUE(capture.contains("QeldGameLauncherVantu OnClose!!!")) << c.name;
  }
}

// Port 66 held by another socket (as root; an ordinary user may not listen there at all): the
// channel listens on a port the system picks, and that is the port the game's command line names.
TEST_F(LauncherEndings, TheGameIsGivenThePortTheChannelReallyListensOn) {
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(66);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    ASSERT_EQ(listen(holder, 1), 0);
  }
  QeldGameLauncherVantu& launcher = newLauncher();
  const auto arguments = scratch_ / "arguments.txt";
  const auto game = scratch_.write("qeld/Game.exe", "#!/bin/sh\nprintf '%s' \"$*\" > '" + arguments.string() + "'\n");
  chmod(game.c_str(), 0755);
  LauncherTestAccess::SetGamePath(launcher, game.string());
  platform::DebugCapture capture;
  EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(R"({"uuid":7,"login_token":"t"})"); }));
  close(holder);

  std::smatch fallback;
  std::string port;
  for (const auto& line : capture.lines())
    if (std::regex_match(line, fallback, std::regex(R"(WebSocketServer listens on 127\.0\.0\.1:(\d+) instead)")))
      port = fallback[1];
  ASSERT_FALSE(port.empty());
  EXPECT_NE(port, "66");
  const std::string given = testing_support::ReadFile(arguments);
  EXPECT_EQ(given.rfind("web_socket!=!ws://127.0.0.1:" + port + "/qeld/vantu,uid!=!7,login_token!=!t,device!=!", 0), 0u)
      << given;
}

// A "pay" for a page that is not the publisher's opens nothing: the pay window would carry the
// player's cookies there. The launcher goes on.
TEST_F(LauncherEndings, PayForAnotherSitesPageOpensNothing) {
  QeldGameLauncherVantu& launcher = newLauncher();
  for (const std::string address : {"https://evil.example/pay", "javascript:alert(1)", ""}) {
    platform::DebugCapture capture;
    const std::string message = R"({"cmd":"pay","param":{"url":")" + address + R"("}})";
    launcher.OnWebSocketMessageCallback(message);
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"OnWebSocketMessageCallback: " + message,
                                                         "pay_url refused, not a page of the publisher: " + address}));
  }
  EXPECT_TRUE(IsWindow(launcher.GetHWND()));
}

// Takes 127.0.0.1 off the loopback interface (set = false: the address 0.0.0.0 removes it) or
// puts it back (set = true).
bool setIpv4Loopback(bool set) {
  const int fd = socket(AF_INET, SOCK_DGRAM, 0);
  ifreq request{};
  std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
  auto* address = reinterpret_cast<sockaddr_in*>(&request.ifr_addr);
  address->sin_family = AF_INET;
  address->sin_addr.s_addr = htonl(set ? INADDR_LOOPBACK : INADDR_ANY);
  const bool done = ioctl(fd, SIOCSIFADDR, &request) == 0;
  close(fd);
  return done;
}

// Nothing of ours can listen (here: 127.0.0.1 is gone): the game is not sent to a port that may
// be another user's, but starts without a channel address, and the launcher ends with it.
TEST_F(LauncherEndings, WithoutAListeningChannelTheGameIsGivenNoChannelAddress) {
  if (!privateNetwork_) GTEST_SKIP() << "needs a network namespace of its own (root) to take 127.0.0.1 away";
  ASSERT_TRUE(setIpv4Loopback(false));
  struct Restore {
    ~Restore() { EXPECT_TRUE(setIpv4Loopback(true)); }
  } restore;
  QeldGameLauncherVantu& launcher = newLauncher();
  const auto arguments = scratch_ / "arguments.txt";
  const auto game = scratch_.write("qeld/Game.exe", "#!/bin/sh\nprintf '%s' \"$*\" > '" + arguments.string() + "'\n");
  chmod(game.c_str(), 0755);
  LauncherTestAccess::SetGamePath(launcher, game.string());
  platform::DebugCapture capture;
  EXPECT_TRUE(quitsAfter([&] { launcher.onLoginSucc(R"({"uuid":7,"login_token":"t"})"); }));

  EXPECT_TRUE(capture.contains("WebSocketServer cannot listen on 127.0.0.1:66: Cannot assign requested address"));
  EXPECT_TRUE(capture.contains("the game channel is not listening: the game starts without it"));
  const std::string given = testing_support::ReadFile(arguments);
  EXPECT_EQ(given.rfind("web_socket!=!,uid!=!7,login_token!=!t,device!=!", 0), 0u) << given;
  EXPECT_TRUE(capture.contains("game process ended without connecting to the channel"));
}

}  // namespace
