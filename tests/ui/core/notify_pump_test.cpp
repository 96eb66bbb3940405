/*
 * Checks that a notify pump gives a notification to the first added entry whose type and sender
 * name match, and that LoopDispatch reports whether any entry took it.
 */
#include "ui/core/notify_pump.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/control/button.h"

namespace {

using namespace SkinUI;

class Pump : public CNotifyPump {};

TEST(NotifyPump, TheFirstEntryMatchingTypeAndSenderNameTakesTheNotification) {
  std::vector<std::string> calls;
  Pump pump;
  pump.AddEntry(L"click", L"closebtn", [&calls](TNotifyUI&) { calls.push_back("close"); });
  // An empty name matches any sender, even a nameless or null one, so this entry takes every click
  // that closebtn's entry does not, and the minbtn entry never runs.
  pump.AddEntry(L"click", L"", [&calls](TNotifyUI& msg) { calls.push_back("any:" + std::to_string(msg.wParam)); });
  pump.AddEntry(L"click", L"minbtn", [&calls](TNotifyUI&) { calls.push_back("never"); });

  CButtonUI close, minimise, nameless;
  close.SetName(L"closebtn");
  minimise.SetName(L"minbtn");
  // Types match case-sensitively: "Click" finds no entry, as "setfocus" does not.
  const struct {
    const wchar_t* type;
    CControlUI* sender;
    bool taken;
  } cases[] = {{L"click", &close, true},  {L"click", &minimise, true},  {L"click", &nameless, true},
               {L"click", nullptr, true}, {L"setfocus", &close, false}, {L"Click", &close, false}};
  for (const auto& c : cases) {
    TNotifyUI msg;
    msg.sType = c.type;
    msg.pSender = c.sender;
    msg.wParam = 3;
    EXPECT_EQ(pump.LoopDispatch(msg), c.taken) << std::wstring(c.type);
  }
  EXPECT_EQ(calls, (std::vector<std::string>{"close", "any:3", "any:3", "any:3"}));
}

}  // namespace
