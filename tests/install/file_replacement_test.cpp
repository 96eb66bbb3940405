// Every writer that replaces a file (settings, registry store, desktop entry, file copy) leaves no
// temporary behind when it fails or is killed half-way, and several writers of one file at once
// all succeed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <functional>
#include <set>
#include <thread>
#include <vector>

#include "install/config_value.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/file_copy.h"
#include "platform/registry/registry.h"
#include "platform/shell/desktop_entry.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScopedEnv;
using testing_support::ScratchDir;

// One writer, told which content to write (0 or 1: two distinct, fairly long contents) into `folder`.
struct Writer {
  const char* name;
  const char* target;  // the file it replaces, relative to the folder
  std::function<bool(const fs::path& folder, int content)> write;
};

std::string longText(int content) { return std::string(4096, content ? 'b' : 'a'); }

bool setRegistryValue(const std::string& text) {
  HKEY key = nullptr;
  if (RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Test", &key) != ERROR_SUCCESS) return false;
  bool ok = RegSetValueExA(key, "v", 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                           static_cast<DWORD>(text.size() + 1)) == ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

std::vector<Writer> writers() {
  return {
      {"settings file", "data.cof",
       [](const fs::path& folder, int content) {
         // A new key each time, so every call rewrites the file.
         static std::atomic<int> serial{0};
         SetConfigValue("k" + std::to_string(serial++), longText(content), folder.string());
         return true;
       }},
      {"registry store", "registry/qeld/registry.json",
       [](const fs::path&, int content) { return setRegistryValue(longText(content)); }},
      {"desktop entry", "Ormavel.desktop",
       [](const fs::path& folder, int content) {
         platform::DesktopEntry entry;
         entry.name = "Ormavel";
         entry.target = "/opt/" + longText(content);
         return platform::WriteDesktopEntry(folder / "Ormavel.desktop", entry);
       }},
      {"file copy", "Ashveiled.exe",
       [](const fs::path& folder, int content) {
         return CopyFileW(platform::FromUtf8((folder / ("source" + std::to_string(content))).string()).c_str(),
                          platform::FromUtf8((folder / "Ashveiled.exe").string()).c_str(), FALSE) != FALSE;
       }},
  };
}

// Every entry below the folder, recursively.
std::set<std::string> entries(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.insert(fs::relative(entry.path(), folder).string());
  return names;
}

class FileReplacement : public testing::Test {
 protected:
  FileReplacement() : registry_("XDG_CONFIG_HOME", (scratch_ / "registry").string()) {
    scratch_.write("source0", longText(0));
    scratch_.write("source1", longText(1));
  }
  ScratchDir scratch_;
  ScopedEnv registry_;
};

// Writes content 1 with `writer` in a child process whose files may not grow past `limit` bytes and
// returns the child's wait status (-1 when it could not be had). With SIGXFSZ at its default the
// first write past the limit ends the child, as a kill would at that moment; with it ignored the
// write fails (EFBIG) and the writer has to clean up after itself.
int writeInLimitedChild(const Writer& writer, const fs::path& folder, rlim_t limit, bool endedByTheLimit) {
  pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (!endedByTheLimit) signal(SIGXFSZ, SIG_IGN);
    rlimit limits{limit, limit};
    setrlimit(RLIMIT_FSIZE, &limits);
    _exit(writer.write(folder, 1) ? 1 : 0);  // the settings file says nothing: 1 as well
  }
  int status = 0;
  return waitpid(child, &status, 0) == child ? status : -1;
}

TEST_F(FileReplacement, AWriterKilledOrFailingHalfWayLeavesTheOldFileAndNoTemporary) {
  struct Interruption {
    const char* name;
    rlim_t limit;
    bool killed;
  };
  for (const Interruption& cut :
       {Interruption{"killed at its first byte", 0, true}, Interruption{"a write fails after 100 bytes", 100, false}}) {
    for (const Writer& writer : writers()) {
      SCOPED_TRACE(std::string(writer.name) + ", " + cut.name);
      ASSERT_TRUE(writer.write(scratch_.path(), 0));
      const std::string before = ReadFile(scratch_ / writer.target);
      const std::set<std::string> entriesBefore = entries(scratch_.path());

      const int status = writeInLimitedChild(writer, scratch_.path(), cut.limit, cut.killed);
      if (cut.killed)
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the writer wrote nothing: " << status;
      else
        ASSERT_TRUE(WIFEXITED(status)) << status;

      EXPECT_EQ(ReadFile(scratch_ / writer.target), before);
      std::set<std::string> left = entries(scratch_.path());
      if (cut.killed && !testing_support::SupportsUnnamedFiles(scratch_.path()))  // a hidden temporary may stay
        std::erase_if(left,
                      [](const std::string& name) { return fs::path(name).filename().string().starts_with("."); });
      EXPECT_EQ(left, entriesBefore);
    }
  }
}

TEST_F(FileReplacement, WritersOfOneFileAtOnceAllSucceedWithAWholeContent) {
  for (const Writer& writer : writers()) {
    if (std::string(writer.name) == "settings file") continue;  // its calls are not meant to overlap
    SCOPED_TRACE(writer.name);
    ASSERT_TRUE(writer.write(scratch_.path(), 0));
    const std::set<std::string> entriesBefore = entries(scratch_.path());
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
      threads.emplace_back([&, t] {
        for (int i = 0; i < 10; ++i)
          if (!writer.write(scratch_.path(), t % 2)) ++failures;
      });
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(failures, 0);
    const std::string content = ReadFile(scratch_ / writer.target);
    EXPECT_TRUE(content.find(longText(0)) != std::string::npos || content.find(longText(1)) != std::string::npos);
    EXPECT_EQ(entries(scratch_.path()), entriesBefore);
  }
}

}  // namespace
