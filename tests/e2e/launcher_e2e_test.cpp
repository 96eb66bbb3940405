// The whole launcher, end to end: the real qeld-launcher binary on a private X server, the local
// publisher in this process, headless Chromium for the login and payment pages and the demo game.
// Everything the launcher touches lives in a scratch folder (HOME, XDG_*, a mount table whose one
// fixed disk is a scratch folder). The game channel listens on port 66 and the launcher's
// package service address is compiled in, so the test runs as root in a network namespace of its
// own when it can: nothing else on the machine then shares those ports.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
// After gtest: Xlib defines None.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <glib.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "install/uninstall_registration.h"
#include "tests/support/desktop_file_check.h"
#include "platform/registry/registry.h"
#include "tests/platform/support/xvfb_server.h"
#include "tests/support/private_network.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"
#include "tools/publisher/publisher.h"

namespace {

namespace fs = std::filesystem;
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

// Processes whose executable is `exe` (the games the launcher started; they outlive it).
std::vector<pid_t> ProcessesRunning(const fs::path& exe) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::error_code linkError;
    fs::path target = fs::read_symlink(entry.path() / "exe", linkError);
    if (!linkError && target == exe) found.push_back(std::stoi(name));
  }
  return found;
}

// Processes whose command line mentions `text` (the browser processes keep their profile in the
// scratch cache folder).
std::vector<pid_t> ProcessesMentioning(const std::string& text) {
  std::vector<pid_t> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    std::ifstream in(entry.path() / "cmdline", std::ios::binary);
    std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (line.find(text) != std::string::npos) found.push_back(std::stoi(name));
  }
  return found;
}

// What a folder still holds (for a failure message): the paths below it, or nothing when it is gone.
Lines FolderEntries(const fs::path& folder) {
  Lines entries;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    entries.push_back(it->path().string());
  return entries;
}

// One program started with its own environment, standard output and error going to a file.
class Program {
 public:
  Program(const std::vector<std::string>& argv, const std::map<std::string, std::string>& environment,
          const fs::path& output) {
    std::vector<std::string> envText;
    for (const auto& [name, value] : environment) envText.push_back(name + "=" + value);
    std::vector<char*> args, env;
    std::vector<std::string> argText = argv;
    for (auto& a : argText) args.push_back(a.data());
    args.push_back(nullptr);
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    if (posix_spawn(&pid_, argText[0].c_str(), &actions, nullptr, args.data(), env.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !exitCode_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }
  // The exit code, or nothing when the program is still running after `patience`.
  std::optional<int> wait(std::chrono::milliseconds patience) {
    testing_support::eventually(
        [&] {
          int status = 0;
          if (waitpid(pid_, &status, WNOHANG) == pid_)
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
          return exitCode_.has_value();
        },
        patience);
    return exitCode_;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// What a task bar learns about every top-level window that is mapped on a display while the
// watcher lives: its process, title, WM_CLASS and the sizes of its _NET_WM_ICON.
class WindowWatcher {
 public:
  struct Seen {
    unsigned long pid = 0;
    std::string title, wmClass;
    std::vector<unsigned long> iconSizes;
  };

  explicit WindowWatcher(const std::string& display) : thread_([this, display] { watch(display); }) {
    testing_support::eventually([&] { return ready_.load(); }, std::chrono::seconds(20));
  }
  ~WindowWatcher() {
    stop_ = true;
    thread_.join();
  }
  std::vector<Seen> seenOf(pid_t pid) const {
    std::lock_guard lock(mutex_);
    std::vector<Seen> found;
    for (const auto& seen : seen_)
      if (seen.pid == static_cast<unsigned long>(pid)) found.push_back(seen);
    return found;
  }

 private:
  void watch(const std::string& name) {
    Display* d = XOpenDisplay(name.c_str());
    if (!d) return;
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });  // windows may go while we read them
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);
    ready_ = true;
    while (!stop_) {
      if (!XPending(d)) {
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, 50);
        continue;
      }
      XEvent event;
      XNextEvent(d, &event);
      if (event.type != MapNotify) continue;
      Seen seen = read(d, event.xmap.window);
      std::lock_guard lock(mutex_);
      seen_.push_back(seen);
    }
    XCloseDisplay(d);
  }
  static Seen read(Display* d, ::Window w) {
    Seen seen;
    auto cardinals = [&](const char* property) {
      std::vector<unsigned long> values;
      Atom type;
      int format = 0;
      unsigned long count = 0, after = 0;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(d, w, XInternAtom(d, property, False), 0, 1 << 24, False, XA_CARDINAL, &type, &format,
                             &count, &after, &data) == Success && data && format == 32)
        values.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
      if (data) XFree(data);
      return values;
    };
    if (auto pid = cardinals("_NET_WM_PID"); !pid.empty()) seen.pid = pid[0];
    if (char* title = nullptr; XFetchName(d, w, &title) && title) {
      seen.title = title;
      XFree(title);
    }
    if (XClassHint hint{}; XGetClassHint(d, w, &hint)) {
      seen.wmClass = std::string(hint.res_name) + "/" + hint.res_class;
      XFree(hint.res_name);
      XFree(hint.res_class);
    }
    const auto icon = cardinals("_NET_WM_ICON");
    for (std::size_t at = 0; at + 2 <= icon.size(); at += 2 + icon[at] * icon[at + 1]) seen.iconSizes.push_back(icon[at]);
    return seen;
  }

  std::atomic<bool> ready_ = false, stop_ = false;
  mutable std::mutex mutex_;
  std::vector<Seen> seen_;
  std::thread thread_;
};

// The command of a desktop entry's group as a menu runs it: the Exec value unescaped and split by
// GLib, the library desktops start entries with.
std::vector<std::string> DesktopEntryCommand(const fs::path& entry, const std::string& group) {
  std::vector<std::string> command;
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

class LauncherEndToEnd : public testing::Test {
 protected:
  void SetUp() override {
    if (geteuid() != 0) GTEST_SKIP() << "the game channel listens on port 66, which only root may open";
    privateNetwork_ = testing_support::EnterPrivateNetwork();
    if (!privateNetwork_)
      std::printf("no network namespace of our own: using the machine's ports %d and 66\n", QELD_PUBLISHER_PORT);
    xvfb_.emplace("1920x1080x24");

    for (const char* folder : {"home/Desktop", "data", "config", "cache", "runtime", "disk"})
      fs::create_directories(scratch_ / folder);
    fs::permissions(scratch_ / "runtime", fs::perms::owner_all);
    disk_ = fs::canonical(scratch_ / "disk");
    scratch_.write("mountinfo", "30 1 8:0 / " + disk_.string() + " rw - ext4 /dev/qeld rw\n");
    installFolder_ = disk_ / "qeld_vantu";
    gameExe_ = installFolder_ / "qeld" / "Game.exe";

    publisher::PublisherConfig config;
    config.port = QELD_PUBLISHER_PORT;
    config.gameExecutable = QELD_GAME_PATH;
    config.workDir = scratch_ / "publisher";
    config.versionName = QELD_DEMO_GAME_VERSION;
    config.demoLoginSeconds = 1;  // the login page logs in by itself
    publisher_.emplace(config);
    publisher_->Start();
  }

  void TearDown() override {
    for (pid_t browser : ProcessesMentioning(browserProfile())) kill(browser, SIGKILL);
    for (pid_t game : ProcessesRunning(gameExe_)) kill(game, SIGTERM);
    testing_support::eventually([&] { return ProcessesRunning(gameExe_).empty(); }, std::chrono::seconds(10));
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
    std::map<std::string, std::string> env = {
        {"PATH", std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin"},
        {"DISPLAY", xvfb_->display()},
        {"HOME", (scratch_ / "home").string()},
        {"XDG_DATA_HOME", (scratch_ / "data").string()},
        {"XDG_CONFIG_HOME", (scratch_ / "config").string()},
        {"XDG_CACHE_HOME", (scratch_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (scratch_ / "runtime").string()},
        {"QELD_MOUNTINFO", (scratch_ / "mountinfo").string()},
        {"QELD_URL_OPENER", "/bin/true"},  // no system browser in tests
        {"QELD_GAME_SCRIPT", gameScript},
        {"QELD_GAME_REPORT", (scratch_ / "game-report.txt").string()},
    };
    if (const char* chromium = std::getenv("QELD_CHROMIUM")) env["QELD_CHROMIUM"] = chromium;
    return env;
  }

  std::optional<std::string> uninstallValue(const std::string& name) const {
    ScopedEnv config("XDG_CONFIG_HOME", (scratch_ / "config").string());
    ScopedEnv home("HOME", (scratch_ / "home").string());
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

  std::string browserProfile() const { return (scratch_ / "cache/qeld-launcher/browser").string(); }

  std::size_t publisherEventCount() const { return publisher_->events().size(); }
  Lines publisherEventsSince(std::size_t first) const {
    Lines all = publisher_->events();
    return Lines(all.begin() + static_cast<long>(std::min(first, all.size())), all.end());
  }

  testing_support::ScratchDir scratch_;
  bool privateNetwork_ = false;
  std::optional<testing_support::XvfbServer> xvfb_;
  std::optional<publisher::LocalPublisher> publisher_;
  fs::path disk_, installFolder_, gameExe_;
  const fs::path launcher_ = QELD_LAUNCHER_PATH;
};

TEST_F(LauncherEndToEnd, FirstStartInstallsAndPlaysThenUpToDateStartThenUninstall) {
  const fs::path desktopEntry = scratch_ / "home/Desktop/Ormavel.desktop";
  const fs::path installedCopy = installFolder_ / "Ashveiled.exe";
  const fs::path settings = scratch_ / "data/QELD_VANTU";
  const fs::path menuEntry = scratch_ / "data/applications/qeld-launcher.desktop";
  std::vector<fs::path> icons;
  for (int size : {32, 48, 64, 72, 96, 128, 192, 256})
    icons.push_back(scratch_ / "data/icons/hicolor" / (std::to_string(size) + "x" + std::to_string(size)) / "apps" /
                    "qeld-launcher.png");

  // First start on a fresh home: download, unpack, self-install, login, game, pay, game_exit.
  {
    const fs::path log = scratch_ / "run1.log";
    std::optional<WindowWatcher> watcher(xvfb_->display());
    Program run({launcher_.string()}, environment("pay-close,sleep:300,exit"), log);
    ASSERT_TRUE(run.started());
    std::optional<int> code = run.wait(kRunPatience);
    const auto windows = watcher->seenOf(run.pid());
    watcher.reset();
    Lines lines = ReadLines(log);
    ASSERT_EQ(code, 0) << "launcher did not end after game_exit:\n" << Joined(lines);

    const std::string archive = (installFolder_ / "qeld.cache").string();
    EXPECT_TRUE(InOrder(lines, {"Notify", "OnGetGameSuccCallback~~~", "gameFolder: " + installFolder_.string(),
                                "zipFileName: " + archive, "exePath: " + gameExe_.string(),
                                "local file_version: , file version: " QELD_DEMO_GAME_VERSION,
                                "exe version info is empty. start download game", "OnDownloadSucc, " + archive,
                                "解压缩成功！", "删除压缩文件成功！",
                                "Copy Launcher, from " + launcher_.string() + " to " + installedCopy.string(),
                                "QeldGameLauncherVantu onLoginSucc"}))
        << Joined(lines);
    EXPECT_TRUE(AnyStartsWith(lines, "OnDownloadStart, localFileLength = 0, fileTotalLength = ")) << Joined(lines);
    EXPECT_FALSE(fs::exists(archive));
    EXPECT_TRUE(fs::is_regular_file(gameExe_));
    EXPECT_TRUE(fs::is_regular_file(settings / "ln7zxa.dll"));

    // Self-install: the copy, the desktop entry that starts it, the uninstall values.
    ASSERT_TRUE(fs::is_regular_file(installedCopy));
    EXPECT_EQ(fs::file_size(installedCopy), fs::file_size(launcher_));
    ASSERT_TRUE(fs::is_regular_file(desktopEntry));
    EXPECT_NE(ReadFile(desktopEntry).find(installedCopy.string()), std::string::npos) << ReadFile(desktopEntry);
    EXPECT_EQ(uninstallValue("DisplayIcon"), installedCopy.string());
    EXPECT_EQ(uninstallValue("UninstallString"), installedCopy.string() + " -uninstall");
    EXPECT_EQ(uninstallValue("DisplayName"), "Ormavel");
    EXPECT_EQ(uninstallValue("DisplayVersion"), "1");
    // ... and for the desktop: the shortcut and the menu entry with its icon, as desktops accept them.
    for (const fs::path& entry : {desktopEntry, menuEntry}) {
      const auto check = testing_support::ValidateDesktopFile(entry);
      EXPECT_TRUE(check.valid) << entry << "\n" << check.report;
      EXPECT_EQ(DesktopEntryCommand(entry, "Desktop Entry"), Lines{installedCopy.string()}) << ReadFile(entry);
      EXPECT_NE(ReadFile(entry).find("\nIcon=qeld-launcher\n"), std::string::npos) << ReadFile(entry);
    }
    for (const fs::path& icon : icons) EXPECT_TRUE(fs::is_regular_file(icon)) << icon;

    // Every window the launcher showed (main, login, pay) carried the one WM_CLASS and the icon.
    std::map<std::string, int> titles;
    for (const auto& window : windows) {
      ++titles[window.title];
      EXPECT_EQ(window.wmClass, "qeld-launcher/qeld-launcher") << window.title;
      EXPECT_EQ(window.iconSizes, (std::vector<unsigned long>{32, 48, 64, 72, 96, 128, 192, 256})) << window.title;
    }
    EXPECT_GE(titles["QeldGameLauncherVantu"], 2);  // the main window, the login window
    EXPECT_GE(titles["pay"], 1);

    // The login result, and the game's exact command line with the device identity of data.cof.
    auto uidLine = std::find_if(lines.begin(), lines.end(),
                                [](const std::string& l) { return l.rfind("QeldGameLauncherVantu, uid: ", 0) == 0; });
    ASSERT_NE(uidLine, lines.end()) << Joined(lines);
    const std::string rest = uidLine->substr(std::strlen("QeldGameLauncherVantu, uid: "));
    const std::string uid = rest.substr(0, rest.find(", token: "));
    const std::string token = rest.substr(rest.find(", token: ") + std::strlen(", token: "));
    EXPECT_FALSE(uid.empty());
    EXPECT_FALSE(token.empty());
    // The settings folder did not exist when the identity was made, so it was not stored: it is
    // read back from the command line the launcher wrote.
    const std::string commandStart = gameExe_.string() + " web_socket!=!";
    auto commandLine = std::find_if(lines.begin(), lines.end(),
                                    [&](const std::string& l) { return l.rfind(commandStart, 0) == 0; });
    ASSERT_NE(commandLine, lines.end()) << Joined(lines);
    const std::string device = commandLine->substr(commandLine->rfind("device!=!") + std::strlen("device!=!"));
    EXPECT_EQ(device.size(), 36u) << device;
    const std::string arguments =
        "web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!" + uid + ",login_token!=!" + token + ",device!=!" + device;
    EXPECT_TRUE(InOrder(lines, {"开启游戏~！", "startWebSocketServer~！", gameExe_.string() + " " + arguments,
                                "OnWebSocketOpenCallback"}))
        << Joined(lines);
    Lines report = ReadLines(scratch_ / "game-report.txt");
    // The game reports its connection from another thread than its script steps.
    EXPECT_TRUE(InOrder(report, {"program: " + gameExe_.string(), "arguments: " + arguments, "sent: pay-close",
                                 "sent: game_exit"}))
        << Joined(report);
    EXPECT_TRUE(Contains(report, "channel: connected")) << Joined(report);

    // "pay" opened the payment page (rewritten address) in the pay window, which closed again:
    // only then could the channel thread take "game_exit".
    EXPECT_TRUE(AnyStartsWith(lines, "pay_url: ")) << Joined(lines);
    auto payLine = std::find_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("pay_url: ", 0) == 0; });
    if (payLine != lines.end()) {
      EXPECT_NE(payLine->find("%26sub%3D"), std::string::npos) << *payLine;
      EXPECT_EQ(payLine->find("&sub="), std::string::npos) << *payLine;
    }
    EXPECT_TRUE(AnyStartsWith(publisher_->events(), "GET /pay/")) << Joined(publisher_->events());
    EXPECT_TRUE(InOrder(lines, {"OnWebSocketMessageCallback: {\"cmd\":\"game_exit\"}", "QeldGameLauncherVantu OnClose!!!"}))
        << Joined(lines);

    // The launcher has ended, and its browser with it; the game goes on.
    EXPECT_TRUE(testing_support::eventually([&] { return ProcessesMentioning(browserProfile()).empty(); }))
        << "browser processes outlived the launcher";
    EXPECT_EQ(ProcessesRunning(gameExe_).size(), 1u);
    for (pid_t game : ProcessesRunning(gameExe_)) kill(game, SIGTERM);
    ASSERT_TRUE(testing_support::eventually([&] { return ProcessesRunning(gameExe_).empty(); }));
  }

  // Second start, up to date: no download and no self-install; a launcher started meanwhile ends at
  // once with 0 and leaves the running one alone.
  {
    const std::size_t eventsBefore = publisherEventCount();
    freshDisplay();
    const fs::path log = scratch_ / "run2.log";
    Program run({launcher_.string()}, environment("sleep:500,exit"), log);
    ASSERT_TRUE(run.started());
    std::optional<int> endedEarly;
    ASSERT_TRUE(testing_support::eventually([&] {
      if ((endedEarly = run.wait(std::chrono::milliseconds(0)))) return true;
      return Contains(ReadLines(log), "Notify");
    })) << "no first paint yet:\n" << ReadFile(log);
    ASSERT_FALSE(endedEarly) << "ended with " << *endedEarly << ":\n" << ReadFile(log);

    const fs::path secondLog = scratch_ / "second.log";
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
    EXPECT_TRUE(testing_support::eventually([&] { return ProcessesMentioning(browserProfile()).empty(); }))
        << "browser processes outlived the launcher";
    // The settings folder exists now, so this start stored its identity; the game was given it.
    const std::string cof = ReadFile(settings / "data.cof");
    const std::size_t uuidAt = cof.find("uuid=");
    ASSERT_NE(uuidAt, std::string::npos) << cof;
    const std::string device = cof.substr(uuidAt + 5, cof.find('\n', uuidAt) - uuidAt - 5);
    Lines report = ReadLines(scratch_ / "game-report.txt");
    ASSERT_FALSE(report.empty());
    EXPECT_TRUE(AnyStartsWith(report, "arguments: web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!")) << Joined(report);
    EXPECT_TRUE(std::any_of(report.begin(), report.end(), [&](const std::string& l) {
      return l.rfind("arguments: ", 0) == 0 && l.size() > device.size() &&
             l.compare(l.size() - device.size() - 9, std::string::npos, "device!=!" + device) == 0;
    })) << device << "\n" << Joined(report);
    EXPECT_FALSE(AnyStartsWith(lines, "Copy Launcher")) << Joined(lines);
    for (const auto& event : publisherEventsSince(eventsBefore))
      EXPECT_EQ(event.find("/packages/"), std::string::npos) << event;
    for (pid_t game : ProcessesRunning(gameExe_)) kill(game, SIGTERM);
    ASSERT_TRUE(testing_support::eventually([&] { return ProcessesRunning(gameExe_).empty(); }));
  }

  // The uninstall, as the menu entry's action "Uninstall" runs it: no pipeline; the values and the
  // menu entry go, the script removes the install folder, the desktop shortcut and the icons, then
  // itself. The settings folder stays.
  {
    const std::size_t eventsBefore = publisherEventCount();
    freshDisplay();
    const fs::path log = scratch_ / "uninstall.log";
    const Lines command = DesktopEntryCommand(menuEntry, "Desktop Action Uninstall");
    ASSERT_EQ(command, (Lines{installedCopy.string(), "-uninstall"})) << ReadFile(menuEntry);
    Program run(command, environment(""), log);
    ASSERT_TRUE(run.started());
    EXPECT_EQ(run.wait(std::chrono::seconds(60)), 0) << ReadFile(log);
    Lines lines = ReadLines(log);
    EXPECT_TRUE(InOrder(lines, {"启动参数:" + installedCopy.string(), "启动参数:-uninstall", "由控制面板的卸载程序中启动该程序",
                                installFolder_.string()}))
        << Joined(lines);
    EXPECT_FALSE(Contains(lines, "OnGetGameSuccCallback~~~")) << Joined(lines);
    EXPECT_TRUE(publisherEventsSince(eventsBefore).empty()) << Joined(publisherEventsSince(eventsBefore));
    for (const char* name : {"DisplayIcon", "UninstallString", "DisplayName", "DisplayVersion"})
      EXPECT_FALSE(uninstallValue(name).has_value()) << name;
    EXPECT_FALSE(fs::exists(menuEntry));
    EXPECT_TRUE(testing_support::eventually(
        [&] {
          return !fs::exists(installFolder_) && !fs::exists(desktopEntry) && !fs::exists(settings / "uninstall.sh") &&
                 std::none_of(icons.begin(), icons.end(), [](const fs::path& icon) { return fs::exists(icon); });
        },
        std::chrono::seconds(30)))
        << "left: " << fs::exists(installFolder_) << fs::exists(desktopEntry) << fs::exists(settings / "uninstall.sh")
        << " " << Joined(FolderEntries(installFolder_));
    EXPECT_TRUE(fs::is_regular_file(settings / "data.cof"));
    EXPECT_TRUE(fs::exists(disk_));
  }
}

}  // namespace
