/*
 * Tests the ShellExecute emulation. "open" on an http or https address passes it to the program
 * named by QELD_URL_OPENER. Other verbs, other schemes, bare paths, empty targets and null targets
 * are refused. A shell script target is run detached. Success is a result above 32, and the
 * detached programs report by writing a file the test polls for.
 */
#include "platform/shell/shell_execute.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "platform/kernel/spawn.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ReadFile;

// Waits (up to 10 s) for a file written by a detached program.
bool waitForFile(const std::filesystem::path& file) {
  // 1000 tries of 10 ms each give 10 s at most.
  for (int i = 0; i < 1000 && !std::filesystem::exists(file); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return std::filesystem::exists(file);
}

// Results of 32 or less are error codes under the Win32 convention.
bool succeeded(HINSTANCE result) { return reinterpret_cast<INT_PTR>(result) > 32; }

TEST(ShellExecute, OpensOnlyWebAddressesInTheBrowser) {
  testing_support::ScratchDir scratch;
  auto seen = scratch / "opened.txt";
  // The opener writes a .tmp file and renames it, so the file only appears once it is complete.
  auto opener = scratch.write("opener.sh", "#!/bin/sh\nprintf '%s' \"$1\" > \"" + seen.string() + ".tmp\" && mv \"" +
                                               seen.string() + ".tmp\" \"" + seen.string() + "\"\n");
  std::filesystem::permissions(opener, std::filesystem::perms::owner_all);
  testing_support::ScopedEnv env("QELD_URL_OPENER", opener.string());

  // The uppercase scheme is accepted, and the query with its "&" arrives as one argument.
  EXPECT_TRUE(succeeded(ShellExecuteW(nullptr, L"open", L"HTTPS://127.0.0.1/community/?a=1&b=2", nullptr, nullptr, 1)));
  ASSERT_TRUE(waitForFile(seen));
  EXPECT_EQ(ReadFile(seen), "HTTPS://127.0.0.1/community/?a=1&b=2");

  const wchar_t* refused[] = {L"file:///bin/sh", L"/usr/bin/xterm", L"javascript:alert(1)", L"http://", L"", nullptr};
  for (const wchar_t* target : refused)
    EXPECT_FALSE(succeeded(ShellExecuteW(nullptr, L"open", target, nullptr, nullptr, 1))) << (target ? "x" : "null");
  // Only the "open" verb is honoured, even for a web address.
  EXPECT_FALSE(succeeded(ShellExecuteW(nullptr, L"edit", L"http://127.0.0.1/", nullptr, nullptr, 1)));
}

TEST(ShellExecute, RunsShellScriptsDetached) {
  testing_support::ScratchDir scratch;
  auto marker = scratch / "ran.txt";
  auto script = scratch.write("job.sh", "echo $$ > \"" + marker.string() + ".tmp\"; mv \"" + marker.string() +
                                            ".tmp\" \"" + marker.string() + "\"\n");
  // With a null verb, the script is run detached, and it signals through the marker file.
  EXPECT_TRUE(succeeded(ShellExecuteA(nullptr, nullptr, script.c_str(), nullptr, nullptr, 0)));
  ASSERT_TRUE(waitForFile(marker));
  // A file that is not a shell script is not run.
  EXPECT_FALSE(succeeded(ShellExecuteA(nullptr, nullptr, "/bin/true", nullptr, nullptr, 0)));
  // Starting a program that does not exist reports failure.
  EXPECT_FALSE(platform::SpawnDetached({"/nonexistent/program"}));
}

}  // namespace
