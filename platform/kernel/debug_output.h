// The debugger output channel: the launcher's only diagnostics.
//
// Each call writes one line to standard error (a missing final line end is added).
// Tests install a capture hook to see the exact texts. Safe to call from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"

void OutputDebugStringA(LPCSTR text);
void OutputDebugStringW(LPCWSTR text);

namespace platform {

// Receives each text exactly as written (narrow, UTF-8), before a line end is added.
using DebugOutputHook = std::function<void(std::string_view)>;

// Installs a process-wide hook that sees every debug text. While a hook is installed the texts
// still go to standard error unless `echo` is false. Pass an empty hook to remove it.
void SetDebugOutputHook(DebugOutputHook hook, bool echo = true);

// Collects the debug texts written while it lives (RAII over SetDebugOutputHook).
// Thread-safe: texts may arrive from any thread.
class DebugCapture {
 public:
  explicit DebugCapture(bool echo = false);
  ~DebugCapture();
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  std::vector<std::string> lines() const;
  bool contains(std::string_view text) const;  // a line equal to text
  std::size_t count(std::string_view text) const;
  void clear();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace platform
