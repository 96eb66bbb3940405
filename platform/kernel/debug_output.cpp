/*
 * Sends debug texts to an optional process-wide hook and to standard error. Both OutputDebugString
 * entry points narrow their text and pass it to writeLine, which reads the single shared slot
 * under its mutex. SetDebugOutputHook replaces what that slot holds, and DebugCapture installs a
 * hook that appends to a shared list, which its readers query under a second lock.
 */
#include "platform/kernel/debug_output.h"

#include <unistd.h>

#include <algorithm>
#include <memory>
#include <mutex>

#include "platform/codepage/codepage.h"

namespace platform {
namespace {

struct HookSlot {
  std::mutex mutex;
  DebugOutputHook hook;
  bool echo = true;
};

HookSlot& hookSlot() {
  static HookSlot* slot = new HookSlot;  // never destroyed: threads may write during exit
  return *slot;
}

void writeLine(std::string_view text) {
  HookSlot& slot = hookSlot();
  bool echo = true;
  {
    // The hook runs while the slot's mutex is held, so hook calls from different threads never
    // overlap and a replaced hook is not called once SetDebugOutputHook returns.
    std::lock_guard lock(slot.mutex);
    if (slot.hook) slot.hook(text);
    echo = slot.echo;
  }
  if (!echo) return;
  std::string line(text);
  // An empty text still produces a lone line end.
  if (line.empty() || line.back() != '\n') line += '\n';
  // One write per line keeps lines from different threads whole.
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    ssize_t n = ::write(STDERR_FILENO, p, left);
    // A failed or empty write ends the attempt, and the rest of the line is dropped.
    if (n <= 0) break;
    p += n;
    left -= static_cast<std::size_t>(n);
  }
}

}  // namespace

void SetDebugOutputHook(DebugOutputHook hook, bool echo) {
  HookSlot& slot = hookSlot();
  std::lock_guard lock(slot.mutex);
  slot.hook = std::move(hook);
  // Removing the hook turns echoing back on, so standard error is never left silent when no hook
  // is installed.
  slot.echo = slot.hook ? echo : true;
}

struct DebugCapture::State {
  mutable std::mutex mutex;
  std::vector<std::string> lines;
};

DebugCapture::DebugCapture(bool echo) : state_(std::make_shared<State>()) {
  SetDebugOutputHook(
      [state = state_](std::string_view text) {
        std::lock_guard lock(state->mutex);
        state->lines.emplace_back(text);
      },
      echo);
}

DebugCapture::~DebugCapture() { SetDebugOutputHook({}); }

std::vector<std::string> DebugCapture::lines() const {
  std::lock_guard lock(state_->mutex);
  return state_->lines;
}

bool DebugCapture::contains(std::string_view text) const { return count(text) > 0; }

std::size_t DebugCapture::count(std::string_view text) const {
  std::lock_guard lock(state_->mutex);
  return static_cast<std::size_t>(std::count(state_->lines.begin(), state_->lines.end(), text));
}

void DebugCapture::clear() {
  std::lock_guard lock(state_->mutex);
  state_->lines.clear();
}

}  // namespace platform

void OutputDebugStringA(LPCSTR text) { platform::writeLine(text ? text : ""); }

void OutputDebugStringW(LPCWSTR text) { platform::writeLine(text ? platform::ToUtf8(text) : std::string()); }
