// The whole launcher, end to end: the real qeld-launcher binary on a private X server, the local
// publisher in this process, headless Chromium for the login and payment pages and the demo game.
// Everything the launcher touches lives in a scratch folder (HOME, XDG_*, a mount table whose one
// fixed disk is a scratch folder). The launcher's package service address is compiled in, so the
// test runs in a network namespace of its own when it can (as root): nothing else on the machine
// then shares that port or the game channel's port 66.
//
// Each road is judged as the player sees it too: which launcher windows are mapped at the login
// page and while the game runs, and what a task bar reads from every one of them (one WM_CLASS,
// the application icon); the desktop shortcut and the menu entry as desktops accept them, and the
// uninstall as the menu entry's action runs it. One first start runs as root, where the channel
// has port 66; one runs as an ordinary user (privileges dropped when the test runs as root), where
// the channel falls back to a port the system picks and the browser keeps its sandbox.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <glib.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/uninstall_registration.h"
#include "platform/registry/registry.h"
#include "tests/e2e/program.h"
#include "tests/support/desktop_file_check.h"
#include "tests/support/nginx_server.h"
#include "tests/support/private_network.h"
#include "tests/support/process_tree.h"
#include "tests/support/proxy_servers.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_certificates.h"
#include "tests/support/waitable_log.h"
#include "tests/support/xvfb_server.h"
#include "tools/publisher/publisher.h"
// Last: Xlib's macros.
#include "tests/e2e/mapped_windows.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessesMentioning;
using testing_support::ProcessesRunning;
using testing_support::Program;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using Lines = std::vector<std::string>;

constexpr auto kRunPatience = std::chrono::seconds(180);

Lines ReadLines(const fs::path& path) {
  Lines lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

bool AnyStartsWith(const Lines& lines, const std::string& prefix) {
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
}

// True when `expected` appear in `lines` in this order (other lines may come between).
bool InOrder(const Lines& lines, const Lines& expected) {
  auto at = lines.begin();
  for (const auto& want : expected) {
    at = std::find(at, lines.end(), want);
    if (at == lines.end()) return false;
    ++at;
  }
  return true;
}

std::string Joined(const Lines& lines) {
  std::string text;
  for (const auto& line : lines) text += "  | " + line + "\n";
  return text;
}

// What a folder still holds (for a failure message): the paths below it, or nothing when it is gone.
Lines FolderEntries(const fs::path& folder) {
  Lines entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().string());
  return entries;
}

// The first line of /proc/<pid>/status that starts with `field`, without it ("" when none).
std::string StatusField(pid_t pid, const std::string& field) {
  for (const auto& line : ReadLines("/proc/" + std::to_string(pid) + "/status"))
    if (line.rfind(field, 0) == 0) return line.substr(line.find_first_not_of(" \t", field.size()));
  return "";
}

std::string CommandLineOf(pid_t pid) {
  std::string line = testing_support::ReadProcessFile(pid, "cmdline");
  std::replace(line.begin(), line.end(), '\0', ' ');
  return line;
}

// What confines the browser that the launcher `launcher` started: its flags, and for each of its
// page (renderer) processes the seccomp mode and whether it lives in a user namespace of its own.
struct BrowserSandbox {
  bool browserFound = false;
  bool noSandboxFlag = false;
  int renderers = 0;
  int confinedRenderers = 0;  // seccomp filter on and a user namespace apart from the launcher's
  std::string detail;
};

BrowserSandbox LookAtBrowserSandbox(pid_t launcher) {
  BrowserSandbox seen;
  std::error_code error;
  const fs::path launcherNamespace = fs::read_symlink("/proc/" + std::to_string(launcher) + "/ns/user", error);
  for (pid_t pid : testing_support::ProcessTree(launcher)) {
    const std::string command = CommandLineOf(pid);
    if (command.find("--remote-debugging-pipe") != std::string::npos) {
      seen.browserFound = true;
      seen.noSandboxFlag = command.find("--no-sandbox") != std::string::npos;
    }
    if (command.find("--type=renderer") == std::string::npos) continue;
    ++seen.renderers;
    const std::string seccomp = StatusField(pid, "Seccomp:");
    const fs::path userNamespace = fs::read_symlink("/proc/" + std::to_string(pid) + "/ns/user", error);
    seen.detail += "renderer " + std::to_string(pid) + ": seccomp " + seccomp + ", " + userNamespace.string() +
                   " (launcher " + launcherNamespace.string() + ")\n";
    if (seccomp == "2" && userNamespace != launcherNamespace) ++seen.confinedRenderers;
  }
  return seen;
}

// The command of a desktop entry's group as a menu runs it: the Exec value unescaped and split by
// GLib, the library desktops start entries with.
Lines DesktopEntryCommand(const fs::path& entry, const std::string& group) {
  Lines command;
  GKeyFile* file = g_key_file_new();
  gchar* exec = nullptr;
  gchar** argv = nullptr;
  if (g_key_file_load_from_file(file, entry.c_str(), G_KEY_FILE_NONE, nullptr) &&
      (exec = g_key_file_get_string(file, group.c_str(), "Exec", nullptr)) &&
      g_shell_parse_argv(exec, nullptr, &argv, nullptr))
    for (gchar** arg = argv; *arg; ++arg) command.push_back(*arg);
  g_strfreev(argv);
  g_free(exec);
  g_key_file_free(file);
  return command;
}

// The scratch world of one player: home and XDG folders, a mount table whose one fixed disk is a
// scratch folder, the demo game's report.
struct World {
  explicit World(const fs::path& root) : root(root) {
    for (const char* folder : {"home/Desktop", "data", "config", "cache", "runtime", "disk"})
      fs::create_directories(root / folder);
    fs::permissions(root / "runtime", fs::perms::owner_all);
    disk = fs::canonical(root / "disk");
    std::ofstream(root / "mountinfo") << "30 1 8:0 / " + disk.string() + " rw - ext4 /dev/qeld rw\n";
    installFolder = disk / "qeld_vantu";
    gameExe = installFolder / "qeld" / "Game.exe";
    installedCopy = installFolder / "Ashveiled.exe";
    desktopShortcut = root / "home/Desktop/Ormavel.desktop";
    menuEntry = root / "data/applications/qeld-launcher.desktop";
    settings = root / "data/QELD_VANTU";
    for (int size : kIconSizes)
      icons.push_back(root / "data/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                      "qeld-launcher.png");
  }

  fs::path operator/(const std::string& name) const { return root / name; }
  std::string browserProfile() const { return (root / "cache/qeld-launcher/browser").string(); }
  Lines gameReport() const { return ReadLines(root / "game-report.txt"); }

  std::map<std::string, std::string> environment(const std::string& display, const std::string& gameScript) const {
    std::map<std::string, std::string> env = {
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
        {"DISPLAY", display},
        {"HOME", (root / "home").string()},
        {"XDG_DATA_HOME", (root / "data").string()},
        {"XDG_CONFIG_HOME", (root / "config").string()},
        {"XDG_CACHE_HOME", (root / "cache").string()},
        {"XDG_RUNTIME_DIR", (root / "runtime").string()},
        {"QELD_MOUNTINFO", (root / "mountinfo").string()},
        {"QELD_URL_OPENER", "/bin/true"},  // no system browser in tests
        {"QELD_GAME_SCRIPT", gameScript},
        {"QELD_GAME_REPORT", (root / "game-report.txt").string()},
    };
    if (const char* chromium = std::getenv("QELD_CHROMIUM")) env["QELD_CHROMIUM"] = chromium;
    // A sanitized build's programs take their suppressions and options from these.
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env[name] = value;
    return env;
  }

  static constexpr int kIconSizes[] = {32, 48, 64, 72, 96, 128, 192, 256};

  fs::path root, disk, installFolder, gameExe;
  // What the first start installs for the player.
  fs::path installedCopy, desktopShortcut, menuEntry, settings;
  std::vector<fs::path> icons;
};

// One launcher run as the player lived it: what they saw, and how it ended.
struct Walk {
  std::optional<int> code;
  Lines lines;                                      // the launcher's debug lines
  Lines atLoginPage;                                // the launcher's mapped windows once the login page was asked for
  Lines whileGameRuns;                              // ... once the game had connected (before it paid), given 3 s to go
  std::vector<testing_support::ShownWindow> shown;  // every window it mapped, as it was then
  bool reachedLoginPage = false;
  bool reachedGame = false;
  bool browserEndedWhileGameRuns = false;  // no browser process left before the game paid
};

// The login window as its skin makes it.
constexpr const char* kLoginWindowSize = "1280x720";
// The game pauses after connecting, so that the windows and processes can be looked at before the
// payment: long enough for the login page's browser to end (its grace period is 2 s).
constexpr auto kGamePause = std::chrono::milliseconds(7000);
const std::string kGameScript = "sleep:" + std::to_string(kGamePause.count()) + ",pay-close,sleep:300,exit";

class LauncherEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    privateNetwork_ = testing_support::EnterPrivateNetwork();
    if (!privateNetwork_)
      std::printf("no network namespace of our own: using the machine's ports %d and 66\n", QELD_PUBLISHER_PORT);
    xvfb_.emplace("1920x1080x24");

    publisher_.emplace(publisherConfig());
    publisher_->Start();
  }

  publisher::PublisherConfig publisherConfig() const {
    publisher::PublisherConfig config;
    config.port = QELD_PUBLISHER_PORT;
    config.gameExecutable = QELD_GAME_PATH;
    config.workDir = scratch_ / "publisher";
    config.versionName = QELD_DEMO_GAME_VERSION;
    config.demoLoginSeconds = 2;  // the login page logs in by itself
    return config;
  }

  void TearDown() override {
    for (const World* world : std::vector<const World*>{&world_, player_ ? &*player_ : nullptr}) {
      if (!world) continue;
      for (pid_t browser : ProcessesMentioning(world->browserProfile())) kill(browser, SIGKILL);
      for (pid_t game : ProcessesRunning(world->gameExe)) kill(game, SIGTERM);
      testing_support::eventually([&] { return ProcessesRunning(world->gameExe).empty(); }, std::chrono::seconds(10));
    }
    if (publisher_) publisher_->Stop();
  }

  // Each launcher run gets a fresh X server, so nothing one run left on the screen (windows,
  // focus, properties) meets the next. (The server runs with -noreset: the reset after the last
  // client of an earlier run had gone is what used to leave a new connection unserved.)
  void freshDisplay() {
    xvfb_.reset();
    xvfb_.emplace("1920x1080x24");
  }

  std::map<std::string, std::string> environment(const std::string& gameScript) const {
    return world_.environment(xvfb_->display(), gameScript);
  }

  // Runs the launcher (`command`) in `world` to its end, looking at its windows once the login
  // page has been asked for and once the game has connected; `atLoginPage` runs then too.
  Walk play(const std::vector<std::string>& command, const World& world, const fs::path& log,
            const std::function<void(pid_t launcher)>& atLoginPage = {}) {
    Walk seen;
    testing_support::MappedWindows windows(xvfb_->display());
    EXPECT_TRUE(windows.ok());
    Program run(command, world.environment(xvfb_->display(), kGameScript), log);
    EXPECT_TRUE(run.started());
    if (!run.started()) return seen;
    const auto ended = [&] { return run.wait(std::chrono::milliseconds(0)).has_value(); };
    testing_support::eventually(
        [&] {
          seen.atLoginPage = windows.of(run.pid());
          seen.reachedLoginPage =
              AnyStartsWith(publisher_->events(), "GET /web-sdk/") && Contains(seen.atLoginPage, kLoginWindowSize);
          return seen.reachedLoginPage || ended();
        },
        kRunPatience);
    if (seen.reachedLoginPage && atLoginPage) atLoginPage(run.pid());
    testing_support::eventually(
        [&] { return (seen.reachedGame = Contains(world.gameReport(), "channel: connected")) || ended(); },
        kRunPatience);
    if (seen.reachedGame) {
      // The login window closes once the login result has started the game, which may connect a
      // moment before the window is unmapped: what counts is what stays while the game plays,
      // long before it pays.
      testing_support::eventually([&] { return (seen.whileGameRuns = windows.of(run.pid())).empty(); },
                                  std::chrono::seconds(3));
      seen.browserEndedWhileGameRuns = testing_support::eventually(
          [&] { return ProcessesMentioning(world.browserProfile()).empty(); }, kGamePause - std::chrono::seconds(1));
    }
    seen.code = run.wait(kRunPatience);
    seen.lines = ReadLines(log);
    seen.shown = windows.shownBy(run.pid());
    return seen;
  }

  // The first start on a fresh home, from `launcher` in `world`: download, unpack, self-install,
  // login, the game started with `channel` as its channel address, pay, game_exit.
  void expectFirstStart(const World& world, const fs::path& launcher, const Walk& run, const std::string& channel) {
    const fs::path& installedCopy = world.installedCopy;
    const fs::path& settings = world.settings;
    const Lines& lines = run.lines;
    ASSERT_EQ(run.code, 0) << "launcher did not end after game_exit:\n" << Joined(lines);
    // The windows as the player sees them: at the login page the login window alone (the main
    // window hidden), while the game runs none.
    EXPECT_TRUE(run.reachedLoginPage) << Joined(run.atLoginPage);
    EXPECT_EQ(run.atLoginPage, Lines{kLoginWindowSize});
    EXPECT_TRUE(run.reachedGame);
    EXPECT_EQ(run.whileGameRuns, Lines{});
    EXPECT_TRUE(run.browserEndedWhileGameRuns) << "browser processes ran on while the game ran without a web window";
    // Every window the launcher showed (main, login, pay) carried the one WM_CLASS and the icon.
    std::map<std::string, int> titles;
    for (const auto& window : run.shown) {
      ++titles[window.title];
      EXPECT_EQ(window.wmClass, "qeld-launcher/qeld-launcher") << window.title << " " << window.size;
      EXPECT_EQ(window.iconSizes,
                (std::vector<unsigned long>(std::begin(World::kIconSizes), std::end(World::kIconSizes))))
          << window.title << " " << window.size;
    }
    EXPECT_GE(titles["QeldGameLauncherVantu"], 2);  // the main window, the login window
    EXPECT_GE(titles["pay"], 1);

    const std::string archive = (world.installFolder / "qeld.cache").string();
    EXPECT_TRUE(InOrder(
        lines,
        {"Notify", "OnGetGameSuccCallback~~~", "gameFolder: " + world.installFolder.string(), "zipFileName: " + archive,
         "exePath: " + world.gameExe.string(), "local file_version: , file version: " QELD_DEMO_GAME_VERSION,
         "exe version info is empty. start download game", "OnDownloadSucc, " + archive, "解压缩成功！",
         "删除压缩文件成功！", "Copy Launcher, from " + launcher.string() + " to " + installedCopy.string(),
         "QeldGameLauncherVantu onLoginSucc"}))
        << Joined(lines);
    EXPECT_TRUE(AnyStartsWith(lines, "OnDownloadStart, localFileLength = 0, fileTotalLength = ")) << Joined(lines);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(fs::is_regular_file(world.gameExe));
    EXPECT_FALSE(fs::exists(world.installFolder / "qeld.unpacking")) << "the mark of an unpacking outlived its success";
    // The distribution's 7-Zip library where the system has it; the launcher's own copy only where not.
    const bool systemLibrary = AnyStartsWith(lines, "7-zip library: /usr/lib/");
    EXPECT_TRUE(systemLibrary || AnyStartsWith(lines, "7-zip library: " + (settings / "ln7zxa.dll").string()))
        << Joined(lines);
    EXPECT_EQ(fs::is_regular_file(settings / "ln7zxa.dll"), !systemLibrary);

    // Self-install: the copy, the desktop entry that starts it, the uninstall values.
    ASSERT_TRUE(fs::is_regular_file(installedCopy));
    EXPECT_EQ(fs::file_size(installedCopy), fs::file_size(launcher));
    ASSERT_TRUE(fs::is_regular_file(world.desktopShortcut));
    EXPECT_NE(ReadFile(world.desktopShortcut).find(installedCopy.string()), std::string::npos)
        << ReadFile(world.desktopShortcut);
    EXPECT_EQ(uninstallValue(world, "DisplayIcon"), installedCopy.string());
    EXPECT_EQ(uninstallValue(world, "UninstallString"), installedCopy.string() + " -uninstall");
    EXPECT_EQ(uninstallValue(world, "DisplayName"), "Ormavel");
    EXPECT_EQ(uninstallValue(world, "DisplayVersion"), "1");
    // ... and for the desktop: the shortcut and the menu entry with its icon, as desktops accept them.
    for (const fs::path& entry : {world.desktopShortcut, world.menuEntry}) {
      const auto check = testing_support::ValidateDesktopFile(entry);
      EXPECT_TRUE(check.valid) << entry << "\n" << check.report;
      EXPECT_EQ(DesktopEntryCommand(entry, "Desktop Entry"), Lines{installedCopy.string()}) << ReadFile(entry);
      EXPECT_NE(ReadFile(entry).find("\nIcon=qeld-launcher\n"), std::string::npos) << ReadFile(entry);
    }
    for (const fs::path& icon : world.icons) EXPECT_TRUE(fs::is_regular_file(icon)) << icon;

    // The login result, and the game's exact command line with the device identity of data.cof:
    // read from what the game was given, since the launcher's debug lines show the token and the
    // identity masked (the settings folder did not exist when the identity was made, so it was not
    // stored).
    Lines report = world.gameReport();
    const std::string argumentsStart = "arguments: web_socket!=!" + channel + ",uid!=!";
    auto given = std::find_if(report.begin(), report.end(),
                              [&](const std::string& l) { return l.rfind(argumentsStart, 0) == 0; });
    ASSERT_NE(given, report.end()) << Joined(report);
    const auto field = [&](const std::string& name, const std::string& next) {
      const std::size_t start = given->find(name + "!=!") + name.size() + 3;
      return given->substr(start, next.empty() ? std::string::npos : given->find("," + next + "!=!") - start);
    };
    const std::string uid = field("uid", "login_token"), token = field("login_token", "device"),
                      device = field("device", "");
    EXPECT_FALSE(uid.empty());
    EXPECT_GT(token.size(), 4u);
    EXPECT_EQ(device.size(), 36u) << device;
    const std::string arguments =
        "web_socket!=!" + channel + ",uid!=!" + uid + ",login_token!=!" + token + ",device!=!" + device;
    const std::string maskedArguments = "web_socket!=!" + channel + ",uid!=!" + uid + ",login_token!=!" +
                                        token.substr(0, 4) + "…,device!=!" + device.substr(0, 4) + "…";
    EXPECT_TRUE(InOrder(
        lines, {"QeldGameLauncherVantu, uid: " + uid + ", token: " + token.substr(0, 4) + "…", "开启游戏~！",
                "startWebSocketServer~！", world.gameExe.string() + " " + maskedArguments, "OnWebSocketOpenCallback"}))
        << Joined(lines);
    // Neither the token nor the identity is in the launcher's output, whole.
    for (const std::string& line : lines) {
      EXPECT_EQ(line.find(token), std::string::npos) << line;
      EXPECT_EQ(line.find(device), std::string::npos) << line;
    }
    // The game reports its connection from another thread than its script steps.
    EXPECT_TRUE(InOrder(report, {"program: " + world.gameExe.string(), "arguments: " + arguments, "sent: pay-close",
                                 "sent: game_exit"}))
        << Joined(report);
    EXPECT_TRUE(Contains(report, "channel: connected")) << Joined(report);

    // "pay" opened the payment page (rewritten address) in the pay window, which closed again:
    // only then could the channel thread take "game_exit".
    EXPECT_TRUE(AnyStartsWith(lines, "pay_url: ")) << Joined(lines);
    auto payLine =
        std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("pay_url: ", 0) == 0; });
    if (payLine != lines.end()) {
      EXPECT_NE(payLine->find("%26sub%3D"), std::string::npos) << *payLine;
      EXPECT_EQ(payLine->find("&sub="), std::string::npos) << *payLine;
    }
    EXPECT_TRUE(AnyStartsWith(publisher_->events(), "GET /pay/")) << Joined(publisher_->events());
    EXPECT_TRUE(
        InOrder(lines, {"OnWebSocketMessageCallback: {\"cmd\":\"game_exit\"}", "QeldGameLauncherVantu OnClose!!!"}))
        << Joined(lines);

    // The launcher has ended, and its browser with it; the game goes on.
    EXPECT_TRUE(testing_support::eventually([&] { return ProcessesMentioning(world.browserProfile()).empty(); }))
        << "browser processes outlived the launcher";
    EXPECT_EQ(ProcessesRunning(world.gameExe).size(), 1u);
    for (pid_t game : ProcessesRunning(world.gameExe)) kill(game, SIGTERM);
    ASSERT_TRUE(testing_support::eventually([&] { return ProcessesRunning(world.gameExe).empty(); }));
  }

  static std::optional<std::string> uninstallValue(const World& world, const std::string& name) {
    ScopedEnv config("XDG_CONFIG_HOME", (world / "config").string());
    ScopedEnv home("HOME", (world / "home").string());
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return std::nullopt;
    char data[1024] = {};
    DWORD size = sizeof data, type = 0;
    LSTATUS status = RegQueryValueExA(key, name.c_str(), nullptr, &type, reinterpret_cast<BYTE*>(data), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return std::string(data);
  }

  // The uninstall, as the menu entry's action "Uninstall" runs it (`asPlayer` put before its
  // command): no pipeline; the values and the menu entry go, the script removes the install
  // folder, the desktop shortcut and the icons, then itself. The settings folder stays.
  void expectUninstallFromMenu(const World& world, const std::vector<std::string>& asPlayer) {
    const std::size_t eventsBefore = publisherEventCount();
    freshDisplay();
    const fs::path log = world / "uninstall.log";
    Lines command = DesktopEntryCommand(world.menuEntry, "Desktop Action Uninstall");
    ASSERT_EQ(command, (Lines{world.installedCopy.string(), "-uninstall"})) << ReadFile(world.menuEntry);
    command.insert(command.begin(), asPlayer.begin(), asPlayer.end());
    Program run(command, world.environment(xvfb_->display(), ""), log);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(std::chrono::seconds(60)), 0) << ReadFile(log);
    Lines lines = ReadLines(log);
    EXPECT_TRUE(InOrder(lines, {"启动参数:" + world.installedCopy.string(), "启动参数:-uninstall",
                                "由控制面板的卸载程序中启动该程序", world.installFolder.string()}))
        << Joined(lines);
    EXPECT_FALSE(Contains(lines, "OnGetGameSuccCallback~~~")) << Joined(lines);
    EXPECT_TRUE(publisherEventsSince(eventsBefore).empty()) << Joined(publisherEventsSince(eventsBefore));
    for (const char* name : {"DisplayIcon", "UninstallString", "DisplayName", "DisplayVersion"})
      EXPECT_FALSE(uninstallValue(world, name).has_value()) << name;
    EXPECT_FALSE(fs::exists(world.menuEntry));
    const fs::path script = world.settings / "uninstall.sh";
    EXPECT_TRUE(testing_support::eventually(
        [&] {
          return !fs::exists(world.installFolder) && !fs::exists(world.desktopShortcut) && !fs::exists(script) &&
                 std::none_of(world.icons.begin(), world.icons.end(),
                              [](const fs::path& icon) { return fs::exists(icon); });
        },
        std::chrono::seconds(30)))
        << "left: " << fs::exists(world.installFolder) << fs::exists(world.desktopShortcut) << fs::exists(script) << " "
        << Joined(FolderEntries(world.installFolder)) << Joined(FolderEntries(world / "data/icons"));
    EXPECT_TRUE(fs::is_regular_file(world.settings / "data.cof"));
    EXPECT_TRUE(fs::exists(world.disk));
  }

  // Starts the launcher (`command`, up to date) after the game lost or changed files, and waits
  // until it ends after a quick game: it repairs before the login window and says so in `lines`.
  Lines startAfterDamage(const World& world, const std::vector<std::string>& command, const fs::path& log) {
    freshDisplay();
    Program run(command, world.environment(xvfb_->display(), "sleep:500,exit"), log);
    EXPECT_TRUE(run.started());
    EXPECT_EQ(run.wait(kRunPatience), 0) << ReadFile(log);
    for (pid_t game : ProcessesRunning(world.gameExe)) kill(game, SIGTERM);
    EXPECT_TRUE(testing_support::eventually([&] { return ProcessesRunning(world.gameExe).empty(); }));
    return ReadLines(log);
  }

  // The game's files are checked before the login window: a file the player lost is found at a
  // plain start (its size alone) and put back from the blocks of the package that hold it; a file
  // changed in place is found when the player asks for a repair from the menu entry, and put back
  // from the whole package. The files that were fine and a file of the player's are not touched.
  void expectRepairs(const World& world) {
    const fs::path game = world.installFolder / "qeld";
    const fs::path lost = game / "data/readme.txt", changed = game / "data/world.dat";
    const std::string lostBytes = ReadFile(lost), changedBytes = ReadFile(changed);
    const fs::path playerFile = game / "data/my-notes.txt";
    std::ofstream(playerFile) << "the player's own\n";
    struct stat exeBefore {
    }, playerBefore{};
    ASSERT_EQ(stat(world.gameExe.c_str(), &exeBefore), 0);
    ASSERT_EQ(stat(playerFile.c_str(), &playerBefore), 0);
    const auto untouched = [&](const fs::path& file, const struct stat& before) {
      struct stat now {};
      return stat(file.c_str(), &now) == 0 && now.st_ino == before.st_ino &&
             now.st_mtim.tv_sec == before.st_mtim.tv_sec && now.st_mtim.tv_nsec == before.st_mtim.tv_nsec;
    };

    // The first start wrote the receipt; a game without one (installed before receipts were kept)
    // takes the list of the full package of its version, read from its header.
    const fs::path receipt = world.settings / "game_receipt.json";
    EXPECT_NE(ReadFile(receipt).find("\"data/world.dat\""), std::string::npos) << ReadFile(receipt);
    fs::remove(receipt);
    fs::remove(lost);
    std::size_t eventsBefore = publisherEventCount();
    Lines lines = startAfterDamage(world, {world.installedCopy.string()}, world / "repair-lost.log");
    EXPECT_TRUE(AnyStartsWith(lines, "快速检查：3 个文件，1 个损坏，用时 ")) << Joined(lines);
    EXPECT_TRUE(InOrder(lines, {"没有游戏清单，从安装包读取", "需要修复：data/readme.txt", "解压缩成功！",
                                "游戏清单已更新：3 个文件", "QeldGameLauncherVantu onLoginSucc"}))
        << Joined(lines);
    EXPECT_TRUE(AnyStartsWith(lines, "修复下载：")) << Joined(lines);
    EXPECT_EQ(ReadFile(lost), lostBytes);
    // Only ranges of the package: its headers and the one small block that holds the file.
    for (const auto& event : publisherEventsSince(eventsBefore)) {
      if (event.find("/packages/") != std::string::npos) {
        EXPECT_TRUE(event.find(" bytes=") != std::string::npos && !event.ends_with("bytes=0-")) << event;
      }
    }

    {
      std::fstream file(changed, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(4096);
      file.put(static_cast<char>(changedBytes[4096] ^ 0x5A));
    }
    Lines command = DesktopEntryCommand(world.menuEntry, "Desktop Action Repair");
    ASSERT_EQ(command, (Lines{world.installedCopy.string(), "--repair"})) << ReadFile(world.menuEntry);
    lines = startAfterDamage(world, command, world / "repair-changed.log");
    EXPECT_TRUE(AnyStartsWith(lines, "完整检查：3 个文件，1 个损坏，用时 ")) << Joined(lines);
    EXPECT_TRUE(InOrder(lines, {"启动参数:--repair", "需要修复：data/world.dat",
                                "OnDownloadSucc, " + (world.installFolder / "qeld.cache").string(), "解压缩成功！",
                                "删除压缩文件成功！", "QeldGameLauncherVantu onLoginSucc"}))
        << Joined(lines);
    EXPECT_EQ(ReadFile(changed), changedBytes);
    EXPECT_FALSE(fs::exists(world.installFolder / "qeld.cache"));
    EXPECT_FALSE(fs::exists(world.installFolder / "qeld.repair"));
    EXPECT_TRUE(untouched(world.gameExe, exeBefore));
    EXPECT_TRUE(untouched(playerFile, playerBefore));
  }

  std::size_t publisherEventCount() const { return publisher_->events().size(); }
  Lines publisherEventsSince(std::size_t first) const {
    Lines all = publisher_->events();
    return Lines(all.begin() + static_cast<long>(std::min(first, all.size())), all.end());
  }

  testing_support::ScratchDir scratch_;
  bool privateNetwork_ = false;
  std::optional<testing_support::XvfbServer> xvfb_;
  std::optional<publisher::LocalPublisher> publisher_;
  const World world_{scratch_.path()};
  std::optional<World> player_;  // the ordinary user's, when a test makes one
  const fs::path launcher_ = QELD_LAUNCHER_PATH;
};

TEST_F(LauncherEndToEnd, FirstStartInstallsAndPlaysThenUpToDateStartsRepairThenUninstall) {
  if (geteuid() != 0) GTEST_SKIP() << "the game channel's port 66 is only root's";
  const fs::path& settings = world_.settings;

  // First start on a fresh home: download, unpack, self-install, login, game, pay, game_exit.
  {
    const Walk run = play({launcher_.string()}, world_, world_ / "run1.log");
    expectFirstStart(world_, launcher_, run, "ws://127.0.0.1:66/qeld/vantu");
    if (HasFatalFailure()) return;
  }

  // Second start, up to date: no download and no self-install; a launcher started meanwhile ends at
  // once with 0 and leaves the running one alone.
  {
    const std::size_t eventsBefore = publisherEventCount();
    freshDisplay();
    const fs::path log = world_ / "run2.log";
    Program run({launcher_.string()}, environment("sleep:500,exit"), log);
    ASSERT_TRUE(run.started());
    std::optional<int> endedEarly;
    ASSERT_TRUE(testing_support::eventually([&] {
      if ((endedEarly = run.wait(std::chrono::milliseconds(0)))) return true;
      return Contains(ReadLines(log), "Notify");
    })) << "no first paint yet:\n"
        << ReadFile(log);
    ASSERT_FALSE(endedEarly) << "ended with " << *endedEarly << ":\n" << ReadFile(log);

    const fs::path secondLog = world_ / "second.log";
    const auto startedAt = std::chrono::steady_clock::now();
    Program second({launcher_.string()}, environment(""), secondLog);
    EXPECT_EQ(second.wait(std::chrono::seconds(20)), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - startedAt, std::chrono::seconds(10));
    EXPECT_EQ(ReadLines(secondLog), Lines{"微端正在运行"});

    std::optional<int> code = run.wait(kRunPatience);
    Lines lines = ReadLines(log);
    ASSERT_EQ(code, 0) << Joined(lines);
    EXPECT_TRUE(InOrder(lines, {"local file_version: " QELD_DEMO_GAME_VERSION ", file version: " QELD_DEMO_GAME_VERSION,
                                "exe version info is NOT empty.", "QeldGameLauncherVantu onLoginSucc", "开启游戏~！",
                                "QeldGameLauncherVantu OnClose!!!"}))
        << Joined(lines);
    EXPECT_FALSE(AnyStartsWith(lines, "OnDownloadStart")) << Joined(lines);
    EXPECT_TRUE(testing_support::eventually([&] { return ProcessesMentioning(world_.browserProfile()).empty(); }))
        << "browser processes outlived the launcher";
    // The settings folder exists now, so this start stored its identity; the game was given it.
    const std::string cof = ReadFile(settings / "data.cof");
    const std::size_t uuidAt = cof.find("uuid=");
    ASSERT_NE(uuidAt, std::string::npos) << cof;
    const std::string device = cof.substr(uuidAt + 5, cof.find('\n', uuidAt) - uuidAt - 5);
    Lines report = ReadLines(world_ / "game-report.txt");
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(AnyStartsWith(report, "arguments: web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!")) << Joined(report);
    EXPECT_TRUE(std::any_of(report.begin(), report.end(),
                            [&](const std::string& l) {
                              return l.rfind("arguments: ", 0) == 0 && l.size() > device.size() &&
                                     l.compare(l.size() - device.size() - 9, std::string::npos, "device!=!" + device) ==
                                         0;
                            }))
        << device << "\n"
        << Joined(report);
    EXPECT_FALSE(AnyStartsWith(lines, "Copy Launcher")) << Joined(lines);
    for (const auto& event : publisherEventsSince(eventsBefore))
      EXPECT_EQ(event.find("/packages/"), std::string::npos) << event;
    for (pid_t game : ProcessesRunning(world_.gameExe)) kill(game, SIGTERM);
    ASSERT_TRUE(testing_support::eventually([&] { return ProcessesRunning(world_.gameExe).empty(); }));
  }

  expectRepairs(world_);
  if (HasFatalFailure()) return;

  // The uninstall from the menu.
  expectUninstallFromMenu(world_, {});
}

// An ordinary user's first start, from the launcher they downloaded to game_exit: the game channel
// falls back to a port the system picks and the game is told that port; the browser keeps its
// sandbox; the player sees the same windows as anyone, and uninstalls from their own menu. As
// root, the test drops the launcher's privileges to "nobody" in a world owned by that user.
TEST_F(LauncherEndToEnd, AnOrdinaryUserWalksTheWholeRoad) {
  const bool asRoot = geteuid() == 0;
  constexpr uid_t kNobody = 65534;
  const uid_t player = asRoot ? kNobody : geteuid();
  // The player's world lies below the scratch folder, which that user must be able to pass.
  fs::permissions(scratch_.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  player_.emplace(scratch_ / "player");
  const fs::path launcher = *player_ / "Downloads/qeld-launcher";
  fs::create_directories(launcher.parent_path());
  fs::copy_file(launcher_, launcher);
  std::vector<std::string> asPlayer;  // what runs a command as the player
  if (asRoot) {
    for (const auto& entry : fs::recursive_directory_iterator(player_->root))
      ASSERT_EQ(lchown(entry.path().c_str(), kNobody, kNobody), 0) << entry.path();
    ASSERT_EQ(lchown(player_->root.c_str(), kNobody, kNobody), 0);
    asPlayer = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
  }
  std::vector<std::string> command = asPlayer;
  command.push_back(launcher.string());

  std::string runningAs;
  BrowserSandbox sandbox;
  const Walk run = play(command, *player_, *player_ / "run.log", [&](pid_t pid) {
    runningAs = StatusField(pid, "Uid:");
    sandbox = LookAtBrowserSandbox(pid);
  });
  const std::string id = std::to_string(player);
  EXPECT_EQ(runningAs, id + "\t" + id + "\t" + id + "\t" + id);  // real, effective, saved, file system

  // Port 66 is refused; the channel listens where the system lets it, and the game goes there.
  EXPECT_TRUE(Contains(run.lines, "WebSocketServer cannot listen on 127.0.0.1:66: Permission denied"))
      << Joined(run.lines);
  std::string port;
  for (const auto& line : run.lines) {
    const std::string prefix = "WebSocketServer listens on 127.0.0.1:", suffix = " instead";
    if (line.rfind(prefix, 0) == 0 && line.ends_with(suffix))
      port = line.substr(prefix.size(), line.size() - prefix.size() - suffix.size());
  }
  ASSERT_FALSE(port.empty()) << Joined(run.lines);
  expectFirstStart(*player_, launcher, run, "ws://127.0.0.1:" + port + "/qeld/vantu");

  // The browser ran with its sandbox: no opt-out flag, every page process under a seccomp
  // filter and in a user namespace of its own.
  EXPECT_TRUE(sandbox.browserFound);
  EXPECT_FALSE(sandbox.noSandboxFlag);
  EXPECT_GT(sandbox.renderers, 0);
  EXPECT_EQ(sandbox.confinedRenderers, sandbox.renderers) << sandbox.detail;

  const auto listed = [](const Lines& windows) {
    std::string text;
    for (const auto& window : windows) text += (text.empty() ? "" : " ") + window;
    return text;
  };
  Lines shown;
  for (const auto& window : run.shown) shown.push_back(window.title + " " + window.size + " " + window.wmClass);
  std::printf(
      "as uid %s: channel on port %s; launcher windows at the login page [%s], while the game ran [%s]; "
      "shown [%s]\n%s",
      id.c_str(), port.c_str(), listed(run.atLoginPage).c_str(), listed(run.whileGameRuns).c_str(),
      listed(shown).c_str(), sandbox.detail.c_str());

  // What the launcher wrote belongs to the player.
  for (const fs::path& file :
       {player_->installedCopy, player_->desktopShortcut, player_->menuEntry, player_->icons[0]}) {
    struct stat installed {};
    ASSERT_EQ(stat(file.c_str(), &installed), 0) << file;
    EXPECT_EQ(installed.st_uid, player) << file;
  }
  if (HasFatalFailure()) return;

  // The player's own menu entry takes it all away again.
  expectUninstallFromMenu(*player_, asPlayer);
}

// A first start whose package link, on the publisher's http portal, redirects to an https CDN
// (HTTP/2, a certificate from an authority the player's SSL_CERT_FILE trusts) that goes down in
// the middle of the download: the player is told, the download resumes by range once the CDN is
// back, the package unpacks whole and the login window opens.
TEST_F(LauncherEndToEnd, ThePackageComesFromAnHttpsCdnThatIsRestartedMidDownload) {
  const testing_support::TestCertificateAuthority authority(scratch_ / "authority");
  // Slow enough that the download is caught in its middle.
  testing_support::NginxServer cdn(scratch_ / "cdn",
                                   {scratch_ / "publisher", authority.issue("cdn"), "limit_rate 1m;"});
  publisher::PublisherConfig config = publisherConfig();
  config.packageRedirect = cdn.url("");
  publisher_->Stop();
  publisher_.emplace(config);
  publisher_->Start();

  const fs::path log = world_ / "cdn.log";
  const fs::path archive = world_.installFolder / "qeld.cache";
  testing_support::MappedWindows windows(xvfb_->display());
  auto env = environment("");
  env["SSL_CERT_FILE"] = authority.caFile().string();
  Program run({launcher_.string()}, env, log);
  ASSERT_TRUE(run.started());
  const auto ended = [&] { return run.wait(std::chrono::milliseconds(0)).has_value(); };

  const auto held = [&] {
    std::error_code error;
    const std::uintmax_t size = fs::file_size(archive, error);
    return error ? 0 : size;
  };
  ASSERT_TRUE(testing_support::eventually([&] { return held() > 0 || ended(); }, kRunPatience)) << ReadFile(log);
  ASSERT_FALSE(ended()) << ReadFile(log);
  cdn.stop();
  const std::uintmax_t heldWhileDown = held();
  ASSERT_TRUE(testing_support::eventually([&] { return AnyStartsWith(ReadLines(log), "shown: "); }, kRunPatience))
      << "the player was not told that the CDN is gone:\n"
      << ReadFile(log);
  EXPECT_EQ(held(), heldWhileDown);  // nothing of a failed attempt was kept
  ASSERT_TRUE(cdn.start());

  const bool reachedLoginPage = testing_support::eventually(
      [&] {
        return (AnyStartsWith(publisher_->events(), "GET /web-sdk/") &&
                Contains(windows.of(run.pid()), kLoginWindowSize)) ||
               ended();
      },
      kRunPatience);
  const Lines lines = ReadLines(log);
  ASSERT_TRUE(reachedLoginPage && !ended()) << Joined(lines);
  EXPECT_TRUE(InOrder(lines, {"exe version info is empty. start download game", "OnDownloadSucc, " + archive.string(),
                              "解压缩成功！", "删除压缩文件成功！"}))
      << Joined(lines);
  // Every attempt went on from the bytes held before it: nothing was thrown away.
  std::vector<unsigned long long> starts;
  for (const auto& line : lines) {
    const std::string prefix = "OnDownloadStart, localFileLength = ";
    if (line.rfind(prefix, 0) == 0) starts.push_back(std::stoull(line.substr(prefix.size())));
  }
  EXPECT_TRUE(std::is_sorted(starts.begin(), starts.end())) << Joined(lines);
  EXPECT_GT(starts.size(), 2u) << Joined(lines);
  // The unpacked game is the publisher's, byte for byte: the archive was whole.
  EXPECT_EQ(ReadFile(world_.gameExe), ReadFile(QELD_GAME_PATH));
  // The portal was asked at every attempt; the CDN answered over HTTP/2, the resumption by range.
  EXPECT_TRUE(AnyStartsWith(publisher_->events(), "GET /packages/full.7z")) << Joined(publisher_->events());
  const Lines served = cdn.accessLog();
  EXPECT_TRUE(std::any_of(served.begin(), served.end(), [](const std::string& line) {
    return line.rfind("GET /full.7z HTTP/2.0 range=bytes=", 0) == 0 && line.ends_with(" 206");
  })) << Joined(served);
}

// A first start with the player's proxy in http_proxy: the package query, the download and the
// login page in the embedded browser all pass it, loopback publisher and all.
TEST_F(LauncherEndToEnd, AFirstStartTakesThePlayersProxyEverywhere) {
  testing_support::Tinyproxy proxy(scratch_ / "tinyproxy");
  const fs::path log = world_ / "proxy.log";
  testing_support::MappedWindows windows(xvfb_->display());
  auto env = environment("");
  env["http_proxy"] = proxy.url();
  Program run({launcher_.string()}, env, log);
  ASSERT_TRUE(run.started());
  const auto ended = [&] { return run.wait(std::chrono::milliseconds(0)).has_value(); };

  const bool reachedLoginPage = testing_support::eventually(
      [&] {
        return (AnyStartsWith(publisher_->events(), "GET /web-sdk/") &&
                Contains(windows.of(run.pid()), kLoginWindowSize)) ||
               ended();
      },
      kRunPatience);
  ASSERT_TRUE(reachedLoginPage && !ended()) << ReadFile(log);
  const std::string origin = "http://127.0.0.1:" + std::to_string(QELD_PUBLISHER_PORT);
  const Lines passed = proxy.requests();
  for (const std::string& request : {"POST " + origin + "/api/Package/getVantuPackage ",
                                     "GET " + origin + "/packages/full.7z ", "GET " + origin + "/web-sdk/"})
    EXPECT_TRUE(AnyStartsWith(passed, request)) << request << " did not pass the proxy:\n" << Joined(passed);
  // Nothing went around it: the publisher served no more requests than the proxy passed.
  const Lines served = publisher_->events();
  const auto requests = std::count_if(served.begin(), served.end(), [](const std::string& event) {
    return event.rfind("query ", 0) == 0 || event.rfind("GET ", 0) == 0 || event.rfind("HEAD ", 0) == 0;
  });
  EXPECT_LE(requests, static_cast<long>(passed.size())) << Joined(served) << "\n" << Joined(passed);
}

}  // namespace
