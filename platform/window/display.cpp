#include "platform/window/display.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/window/thread_queue.h"
#include "platform/window/window_identity.h"

namespace platform {
namespace {

// Standard error's output, held in memory while the object lives and handed out by take().
class StderrCapture {
 public:
  StderrCapture() : saved_(dup(STDERR_FILENO)), held_(memfd_create("stderr", MFD_CLOEXEC)) {
    if (saved_ >= 0 && held_ >= 0) dup2(held_, STDERR_FILENO);
  }
  ~StderrCapture() {
    restore();
    if (held_ >= 0) close(held_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string take() {
    restore();
    std::string text;
    if (held_ < 0) return text;
    char buffer[512];
    for (off_t at = 0;;) {
      const ssize_t n = pread(held_, buffer, sizeof buffer, at);
      if (n <= 0) break;
      text.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
    return text;
  }

 private:
  void restore() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
  }

  int saved_;
  int held_;
};

// The last line with something printable in it.
std::string LastLine(const std::string& text) {
  std::string last, line;
  for (char c : text) {
    if (c == '\n') {
      if (line.find_first_not_of(" \t\r") != std::string::npos) last = line;
      line.clear();
    } else if (c != '\0') {
      line += c;
    }
  }
  return line.find_first_not_of(" \t\r") != std::string::npos ? line : last;
}

}  // namespace

std::optional<std::string> ConnectDisplay() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) return "no X display: DISPLAY is not set";
  StderrCapture capture;
  const bool open = win::ThreadQueue::Current().display() != nullptr;
  const std::string text = capture.take();
  if (open) {
    // Nothing to explain: whatever was written meanwhile goes where it was meant to.
    [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, text.data(), text.size());
    // The windows to come carry the icon: it is decoded meanwhile.
    win::PrepareWindowIdentity();
    return std::nullopt;
  }
  const std::string said = LastLine(text);
  std::string why = std::string("cannot open X display \"") + name + "\"";
  if (!said.empty()) why += ": " + said;
  return why;
}

}  // namespace platform
