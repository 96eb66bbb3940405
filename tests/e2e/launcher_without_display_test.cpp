// The real launcher where it cannot show a window: DISPLAY unset, a display that does not exist,
// one whose server refuses us, one that drops every connection. Each time it says so in one line
// on standard error naming the display, ends at once with a non-zero status (a launcher left
// waiting would hold the single-instance lock for ever) and writes nothing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/e2e/program.h"
#include "tests/support/dropping_display.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/xvfb_server.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(LauncherWithoutDisplay, SaysSoInOneLineEndsAtOnceAndWritesNothing) {
  testing_support::ScratchDir scratch;
  // A server that asks for a cookie the launcher does not have.
  const fs::path cookies = scratch.write("cookies", "");
  ASSERT_EQ(std::system(("xauth -q -f '" + cookies.string() + "' add :0 . 0123456789abcdef0123456789abcdef").c_str()),
            0);
  testing_support::XvfbServer refusing("640x480x24", {"-auth", cookies.string()});
  testing_support::DroppingDisplay dropping;
  const std::string missing = ":" + std::to_string(testing_support::UnusedDisplayNumber());

  struct Case {
    const char* name;
    std::optional<std::string> display;
    std::string line;  // the whole line, or its beginning when it ends in ": "
  };
  const std::vector<Case> cases = {
      {"unset", std::nullopt, "qeld-launcher: no X display: DISPLAY is not set"},
      {"missing", missing, "qeld-launcher: cannot open X display \"" + missing + "\""},
      {"refusing", refusing.display(), "qeld-launcher: cannot open X display \"" + refusing.display() + "\": "},
      {"dropping", dropping.display(), "qeld-launcher: cannot open X display \"" + dropping.display() + "\""},
  };
  const fs::path home = scratch / "home";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"home", "data", "config", "cache", "runtime"}) fs::create_directories(scratch / folder);
    std::map<std::string, std::string> environment = {
        {"PATH", "/usr/bin:/bin"},
        {"HOME", home.string()},
        {"XDG_DATA_HOME", (scratch / "data").string()},
        {"XDG_CONFIG_HOME", (scratch / "config").string()},
        {"XDG_CACHE_HOME", (scratch / "cache").string()},
        {"XDG_RUNTIME_DIR", (scratch / "runtime").string()},
        {"XAUTHORITY", (scratch / "no-cookies").string()},
    };
    if (c.display) environment["DISPLAY"] = *c.display;

    const fs::path output = scratch / "output.txt";
    const auto started = std::chrono::steady_clock::now();
    testing_support::Program launcher({QELD_LAUNCHER_PATH}, environment, output);
    ASSERT_TRUE(launcher.started());
    // "At once": a few seconds of patience on a loaded machine; the launcher gives up on a
    // display after about a second.
    const std::optional<int> code = launcher.wait(20s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    ASSERT_TRUE(code.has_value()) << "still running after " << took.count() << " ms";
    EXPECT_EQ(*code, 1);
    EXPECT_LT(took, 10s);
    std::printf("%s: ended after %lld ms\n", c.name, static_cast<long long>(took.count()));

    const std::string said = testing_support::ReadFile(output);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.back(), '\n');
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;  // one line
    const std::string line = said.substr(0, said.size() - 1);
    if (c.line.ends_with(": ")) {
      EXPECT_EQ(line.rfind(c.line, 0), 0u) << line;
      EXPECT_GT(line.size(), c.line.size()) << line;  // with the server's reason
    } else {
      EXPECT_EQ(line, c.line);
    }
    // Nothing written: no settings, no registry, no lock file, no browser profile.
    for (const char* folder : {"home", "data", "config", "cache", "runtime"})
      EXPECT_TRUE(fs::is_empty(scratch / folder)) << folder;
  }
}

}  // namespace
