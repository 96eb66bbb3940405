/*
 * Tests the emulated CreateProcessW, which starts POSIX programs from a Windows-style command
 * line. Each test starts a shell script from makeReporter. The script writes its working folder
 * and arguments to "<script>.out" beside itself, and the test compares that file with the split it
 * expects from the command line. The handle is waited on with WaitForSingleObject and read with
 * GetExitCodeProcess before CloseHandle, and a closed handle no longer waits. A missing program
 * fails with ERROR_FILE_NOT_FOUND.
 */
#include "platform/kernel/process.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

#include "platform/kernel/handle.h"
#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

// A program that writes its working folder and its arguments, one per line, then exits with 7.
fs::path makeReporter(const testing_support::ScratchDir& scratch, const std::string& relative) {
  // The script writes to "$0.out", and the tests read it back at the script's path plus ".out".
  // That only works if the program is started with its full path as $0.
  fs::path script = scratch.write(
      relative, "#!/bin/sh\n{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } > \"$0.out\"\nexit 7\n");
  // owner_all replaces the mode with owner read, write and execute. Without the execute bit the
  // script could not be started.
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

// The program path holds a blank and is not quoted, yet the program must still be found. The
// arguments hold one unclosed quote, so the whole tail from "web_socket" to "d" must arrive as
// exactly one argument.
TEST(Process, UnquotedPathWithSpacesAndTheGameArguments) {
  testing_support::ScratchDir scratch;
  fs::path game = makeReporter(scratch, "my games/qeld/Game.exe");
  std::wstring line =
      game.wstring() + L" web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!42,login_token!=!a\"b c,device!=!d";

  // Setting the first member of STARTUPINFOW to its size fills the cb field; the rest is zeroed.
  PROCESS_INFORMATION info{};
  STARTUPINFOW startup{sizeof(STARTUPINFOW)};
  // CreateProcessW takes a writable command line, hence line.data(). The scratch folder is passed
  // as the working folder, so pwd prints it on the first output line.
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             scratch.path().wstring().c_str(), &startup, &info));
  // A 30 s bound makes a hung child fail the test rather than block it.
  ASSERT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeProcess(info.hProcess, &code));
  // The 7 is the script's own "exit 7".
  EXPECT_EQ(code, 7u);
  EXPECT_TRUE(CloseHandle(info.hProcess));
  // The quote begins a quoted part, so "b c,device..." stays one argument with the blank in it.
  EXPECT_EQ(
      testing_support::ReadFile(game.string() + ".out"),
      scratch.path().string() + "\nweb_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!42,login_token!=!ab c,device!=!d\n");
}

// With a quoted program path, "two three" in quotes must become one argument with the quotes
// removed. No working folder is given, so the child uses the test's current folder. A null
// STARTUPINFOW is accepted.
TEST(Process, QuotedPathAndMissingPrograms) {
  testing_support::ScratchDir scratch;
  fs::path program = makeReporter(scratch, "a b/run");
  std::wstring quoted = L"\"" + program.wstring() + L"\" one \"two three\"";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, quoted.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  ASSERT_EQ(WaitForSingleObject(info.hProcess, INFINITE), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  EXPECT_EQ(testing_support::ReadFile(program.string() + ".out"), fs::current_path().string() + "\none\ntwo three\n");

  // This path names no file; the trailing " x" is only an argument.
  std::wstring missing = (scratch.path() / "nothing here").wstring() + L" x";
  // Clearing the error first proves the failing call set ERROR_FILE_NOT_FOUND itself.
  SetLastError(0);
  EXPECT_FALSE(CreateProcessW(nullptr, missing.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

// A 50 ms wait on a 30 s sleep must time out, and the exit code must read STILL_ACTIVE.
TEST(Process, WaitTimesOutWhileTheProgramRuns) {
  std::wstring line = L"/bin/sleep 30";
  PROCESS_INFORMATION info{};
  ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, nullptr, &info));
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 50), WAIT_TIMEOUT);
  DWORD code = 0;
  GetExitCodeProcess(info.hProcess, &code);
  EXPECT_EQ(code, STILL_ACTIVE);
  // dwProcessId is used directly as the POSIX pid here, so SIGTERM ends the sleep and the handle
  // becomes signaled.
  kill(static_cast<pid_t>(info.dwProcessId), SIGTERM);
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 30000), WAIT_OBJECT_0);
  CloseHandle(info.hProcess);
  // Waiting on a handle that was already closed gives WAIT_FAILED, not a hang.
  EXPECT_EQ(WaitForSingleObject(info.hProcess, 0), WAIT_FAILED);
}

}  // namespace
