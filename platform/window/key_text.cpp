/*
 * Keeps, per thread, the text each key press typed until TranslateMessage claims it by the
 * message's window, lParam and time. Older entries are dropped along with a claimed one, and the
 * queue stays near 64 entries.
 */
#include "platform/window/key_text.h"

#include <deque>

namespace platform::win {

namespace {
struct Entry {
  HWND hwnd;
  LPARAM lParam;
  DWORD time;
  std::u32string text;
};
thread_local std::deque<Entry> pending;
}  // namespace

void RememberKeyText(const MSG& keyDown, std::u32string text) {
  if (text.empty()) return;
  if (pending.size() > 64) pending.pop_front();  // key presses nobody translated
  pending.push_back({keyDown.hwnd, keyDown.lParam, keyDown.time, std::move(text)});
}

std::u32string TakeKeyText(const MSG& keyDown) {
  for (auto it = pending.begin(); it != pending.end(); ++it) {
    if (it->hwnd == keyDown.hwnd && it->lParam == keyDown.lParam && it->time == keyDown.time) {
      std::u32string text = std::move(it->text);
      pending.erase(pending.begin(), it + 1);
      return text;
    }
  }
  return {};
}

}  // namespace platform::win
