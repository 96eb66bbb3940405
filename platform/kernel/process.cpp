/*
 * Starts programs from a command line with posix_spawn and wraps each child in a ProcessObject
 * registered as a handle. findProgram picks the executable, splitArguments splits the remainder,
 * and CreateProcessW builds argv with the program path first. WaitForSingleObject and
 * GetExitCodeProcess look the handle up and share one collect step, which reaps the child under a
 * mutex so its status is taken once. A child that was never reaped is waited for by a detached
 * thread when its object is destroyed.
 */
#include "platform/kernel/process.h"

#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/command_line_to_argv.h"
#include "platform/kernel/handle.h"
#include "platform/kernel/local_memory.h"
#include "platform/last_error.h"

extern char** environ;

namespace {

// A started program. Whoever waits first collects its exit status; a process that was never
// waited for is collected by a background thread when its handle is closed.
class ProcessObject : public platform::KernelObject {
 public:
  // pidfd_open may fail, leaving -1; wait then falls back to sleeping in 10 ms steps.
  explicit ProcessObject(pid_t pid) : pid_(pid), pidfd_(static_cast<int>(syscall(SYS_pidfd_open, pid, 0))) {}

  ~ProcessObject() override {
    if (pidfd_ >= 0) close(pidfd_);
    std::lock_guard lock(mutex_);
    // Without this, an unwaited child would stay a zombie. The thread blocks in waitpid so that
    // destruction does not.
    if (!reaped_)
      std::thread([pid = pid_] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
      }).detach();
  }

  DWORD wait(DWORD milliseconds) {
    // Sleeping on the process descriptor; when it is missing, polling the status every 10 ms.
    const bool forever = milliseconds == INFINITE;
    for (DWORD waited = 0;;) {
      if (collect()) return WAIT_OBJECT_0;
      if (!forever && waited >= milliseconds) return WAIT_TIMEOUT;
      // With a timeout each step is at most 10 ms, so a 25 ms wait runs steps of 10, 10 and 5.
      // Waiting forever with a descriptor polls with -1 and sleeps until the process ends.
      int slice = forever ? (pidfd_ >= 0 ? -1 : 10) : static_cast<int>(std::min<DWORD>(milliseconds - waited, 10));
      if (pidfd_ >= 0) {
        pollfd fd{pidfd_, POLLIN, 0};
        // A readable descriptor means the process ended; the loop returns to collect without
        // counting the time.
        if (poll(&fd, 1, slice) > 0) continue;
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(slice));
      }
      waited += static_cast<DWORD>(slice < 0 ? 0 : slice);
    }
  }

  bool exitCode(DWORD& code) {
    if (!collect()) {
      code = STILL_ACTIVE;
      return true;
    }
    std::lock_guard lock(mutex_);
    // A process killed by a signal reports 128 plus the signal number, so SIGKILL (9) gives 137.
    code = WIFEXITED(status_) ? static_cast<DWORD>(WEXITSTATUS(status_)) : 128u + static_cast<DWORD>(WTERMSIG(status_));
    return true;
  }

 private:
  bool collect() {
    std::lock_guard lock(mutex_);
    if (!reaped_) {
      pid_t r = waitpid(pid_, &status_, WNOHANG);
      // ECHILD also counts as reaped: the child can no longer be collected, and waiting for it
      // would never end.
      reaped_ = r == pid_ || (r < 0 && errno == ECHILD);
    }
    return reaped_;
  }

  const pid_t pid_;
  const int pidfd_;
  std::mutex mutex_;
  bool reaped_ = false;
  int status_ = 0;
};

bool isProgramFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

// Splits the line into the program's path and the text of its arguments.
bool findProgram(const std::wstring& line, std::string& program, std::wstring& rest) {
  // Without a closing quote, the whole remainder is the program and no arguments follow.
  if (!line.empty() && line[0] == L'"') {
    std::size_t end = line.find(L'"', 1);
    program = platform::ToUtf8(line.substr(1, end == std::wstring::npos ? std::wstring::npos : end - 1));
    rest = end == std::wstring::npos ? L"" : line.substr(end + 1);
    return isProgramFile(program);
  }
  // Example: for `/opt/My Game/run.sh -v` the first candidate is "/opt/My", then "/opt/My
  // Game/run.sh". That one is taken, with rest "-v". The whole line is the last candidate tried.
  for (std::size_t end = 0; end != std::wstring::npos;) {
    end = line.find_first_of(L" \t", end + 1);
    std::string candidate = platform::ToUtf8(line.substr(0, end));
    if (isProgramFile(candidate)) {
      program = candidate;
      rest = end == std::wstring::npos ? L"" : line.substr(end + 1);
      return true;
    }
  }
  return false;
}

// The argument texts of `rest`, split by the platform's rules for every argument but the first.
std::vector<std::string> splitArguments(const std::wstring& rest) {
  std::vector<std::string> arguments;
  // The dummy "x" takes the first slot, whose splitting rules differ, and is then dropped: `a "b
  // c"` yields a and b c.
  std::wstring line = L"x " + rest;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  for (int i = 1; argv && i < count; ++i) arguments.push_back(platform::ToUtf8(argv[i]));
  LocalFree(argv);
  return arguments;
}

}  // namespace

BOOL CreateProcessW(LPCWSTR, LPWSTR commandLine, void*, void*, BOOL, DWORD, void*, LPCWSTR currentDirectory,
                    LPSTARTUPINFOW, LPPROCESS_INFORMATION processInformation) {
  std::string program;
  std::wstring rest;
  if (!commandLine || !findProgram(commandLine, program, rest)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::vector<std::string> arguments = splitArguments(rest);
  arguments.insert(arguments.begin(), program);
  std::vector<char*> argv;
  // argv points into `arguments`, which must outlive the posix_spawn call below.
  for (auto& a : arguments) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);
  sigset_t none;
  sigemptyset(&none);
  // The empty mask keeps the child from inheriting signals that the calling thread has blocked.
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);  // handles are not inherited
  std::string directory = currentDirectory ? platform::ToUtf8(currentDirectory) : std::string();
  if (!directory.empty()) posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());

  pid_t pid = 0;
  int error = posix_spawn(&pid, program.c_str(), &actions, &attributes, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    SetLastError(error == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  HANDLE process = platform::RegisterHandle(std::make_unique<ProcessObject>(pid));
  if (processInformation) {
    *processInformation = {process, nullptr, static_cast<DWORD>(pid), 0};
  } else {
    // With nowhere to return the handle, it is closed at once, and the destructor reaps the child
    // in the background.
    CloseHandle(process);
  }
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  // dynamic_cast rejects handles of other kinds, such as named mutexes, so they end in
  // WAIT_FAILED.
  auto* process = dynamic_cast<ProcessObject*>(platform::LookupHandle(handle));
  if (!process) {
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  return process->wait(milliseconds);
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  auto* process = dynamic_cast<ProcessObject*>(platform::LookupHandle(handle));
  if (!process || !exitCode) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return process->exitCode(*exitCode) ? TRUE : FALSE;
}
