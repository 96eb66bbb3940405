// CNotifyPump: hands a notification to the handler its table names for it.
//
// Each entry is a notification type, a control name ("" matches any control) and a handler; the
// first entry matching the notification's type and its sender's name takes it. A window fills
// its table once; used on the window's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/core/notify.h"

namespace SkinUI {

class CNotifyPump {
 public:
  using Handler = std::function<void(TNotifyUI&)>;

  void AddEntry(std::wstring type, std::wstring controlName, Handler handler);
  // Answers whether an entry took the notification.
  bool LoopDispatch(TNotifyUI& msg);
  void NotifyPump(TNotifyUI& msg) { LoopDispatch(msg); }

 protected:
  ~CNotifyPump() = default;

 private:
  struct Entry {
    std::wstring type;
    std::wstring controlName;
    Handler handler;
  };
  std::vector<Entry> entries_;
};

}  // namespace SkinUI
