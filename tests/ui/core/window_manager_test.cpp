/*
 * Checks the window manager without a native window. Controls are built from markup by
 * CDialogBuilder and attached with AttachDialog. The tests then query lookup by name and the
 * caption drag hit test after UpdateLayout. They also check the order in which SendNotify reaches
 * the sender's OnNotify handlers and the registered notifiers.
 */
#include "ui/core/window_manager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/core/container.h"
#include "ui/window/dialog_builder.h"

namespace {

using namespace SkinUI;

class RecordingNotifier : public INotifyUI {
 public:
  // Logs each notification as tag, colon and type, narrowing the wide type character by character.
  // With removeOnNotify set, it unregisters itself from inside Notify.
  RecordingNotifier(std::string tag, std::vector<std::string>& log) : tag_(std::move(tag)), log_(log) {}
  void Notify(TNotifyUI& msg) override {
    log_.push_back(tag_ + ":" + std::string(msg.sType.begin(), msg.sType.end()));
    if (removeOnNotify) msg.pSender->GetManager()->RemoveNotifier(this);
  }
  bool removeOnNotify = false;

 private:
  std::string tag_;
  std::vector<std::string>& log_;
};

std::unique_ptr<CControlUI> BuildTree(CWindowManagerUI& manager, const std::wstring& xml) {
  CDialogBuilder builder;
  // Uses EXPECT rather than ASSERT, since gtest's fatal assertions only work in functions
  // returning void.
  EXPECT_TRUE(builder.GetMarkup().Load(xml));
  return builder.Create(nullptr, &manager);
}

// The nested, later "twin" wins. Lookup is case sensitive, so "Btn" is found and "btn" is not, and
// an empty name finds nothing.
TEST(WindowManager, FindsControlsByExactNameTheLaterOfTwoWinning) {
  CWindowManagerUI manager;
  manager.AttachDialog(BuildTree(manager,
                                 L"<Window><Container name=\"root\"><Label name=\"twin\" text=\"first\"/>"
                                 L"<Container><Label name=\"twin\" text=\"second\"/></Container>"
                                 L"<Button name=\"Btn\"/></Container></Window>"));
  ASSERT_NE(manager.FindControl(L"twin"), nullptr);
  EXPECT_EQ(manager.FindControl(L"twin")->GetText(), L"second");
  EXPECT_EQ(manager.FindControl(L"root"), manager.GetRoot());
  EXPECT_NE(manager.FindControl(L"Btn"), nullptr);
  EXPECT_EQ(manager.FindControl(L"btn"), nullptr);
  EXPECT_EQ(manager.FindControl(L""), nullptr);
}

TEST(WindowManager, CaptionPressesDragUnlessOverAButtonOptionOrText) {
  CWindowManagerUI manager;
  manager.AttachDialog(BuildTree(manager,
                                 L"<Window caption=\"0,0,20,100\"><Container>"
                                 L"<Button float=\"true\" pos=\"10,10,50,50\"/>"
                                 L"<Label float=\"true\" pos=\"60,10,90,50\"/>"
                                 L"</Container></Window>"));
  const RECT client{0, 0, 300, 200};
  manager.UpdateLayout(client);
  EXPECT_TRUE(manager.IsCaptionDragPoint({5, 5}, client));     // the background container
  EXPECT_FALSE(manager.IsCaptionDragPoint({20, 20}, client));  // the button
  EXPECT_TRUE(manager.IsCaptionDragPoint({70, 20}, client));   // a label drags too
  EXPECT_FALSE(manager.IsCaptionDragPoint({5, 100}, client));  // below the caption
  // Caption "0,0,20,100" acts as a right margin of 20 and a height of 100. With a client width of
  // 300, column 279 drags and column 280 does not, and row 100 is already outside.
  EXPECT_TRUE(manager.IsCaptionDragPoint({279, 99}, client));
  EXPECT_FALSE(manager.IsCaptionDragPoint({280, 50}, client));  // inside the right margin

  // A manager with no dialog has no control under any point, so nothing drags even inside the
  // caption.
  CWindowManagerUI empty;
  empty.SetWindowAttribute(L"caption", L"0,0,0,100");
  EXPECT_FALSE(empty.IsCaptionDragPoint({5, 5}, client));  // no control there
}

TEST(WindowManager, NotificationsReachTheSenderFirstThenNotifiersInOrder) {
  CWindowManagerUI manager;
  manager.AttachDialog(BuildTree(manager, L"<Window><Button name=\"b\"/></Window>"));
  std::vector<std::string> log;
  CControlUI* button = manager.FindControl(L"b");
  button->OnNotify.push_back([&log](TNotifyUI& msg) { log.push_back("sender:" + std::to_string(msg.wParam)); });
  RecordingNotifier first("first", log), second("second", log);
  EXPECT_TRUE(manager.AddNotifier(&first));
  EXPECT_TRUE(manager.AddNotifier(&second));
  // Adding the same notifier twice fails.
  EXPECT_FALSE(manager.AddNotifier(&first));
  first.removeOnNotify = true;

  // The sender's handler runs first, then the notifiers in the order they were added. "first"
  // removes itself during "click" without "second" missing it, so "windowinit" reaches only the
  // sender, whose wParam defaults to 0, and "second".
  manager.SendNotify(button, L"click", 7);
  manager.SendNotify(button, L"windowinit");
  EXPECT_EQ(log,
            (std::vector<std::string>{"sender:7", "first:click", "second:click", "sender:0", "second:windowinit"}));
}

}  // namespace
