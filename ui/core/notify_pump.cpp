/*
 * Looks up handlers in insertion order. The first entry whose type matches, and whose name is
 * empty or equals the sender's, runs, and the search then stops.
 */
#include "ui/core/notify_pump.h"

#include "ui/core/control.h"

namespace SkinUI {

void CNotifyPump::AddEntry(std::wstring type, std::wstring controlName, Handler handler) {
  entries_.push_back({std::move(type), std::move(controlName), std::move(handler)});
}

bool CNotifyPump::LoopDispatch(TNotifyUI& msg) {
  for (const Entry& entry : entries_) {
    if (entry.type != msg.sType) continue;
    // An entry with a name never matches a notification that has no sender.
    if (!entry.controlName.empty() && (!msg.pSender || msg.pSender->GetName() != entry.controlName)) continue;
    entry.handler(msg);
    return true;
  }
  return false;
}

}  // namespace SkinUI
