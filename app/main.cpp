// The launcher's process entry: shows the main window from the skin package until it is closed.
#include "platform/kernel/module.h"
#include "ui/core/window_impl_base.h"

namespace {

// The main window as the skin describes it; the launcher's controller takes its place.
class MainWindow : public SkinUI::WindowImplBase {
 public:
  LPCWSTR GetWindowClassName() const override { return L"QeldGameLauncherVantu"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"skin.xml"; }
  SkinUI::UILIB_RESOURCETYPE GetResourceType() const override { return SkinUI::UILIB_ZIPRESOURCE; }
  LPCWSTR GetResourceID() const override { return MAKEINTRESOURCEW(102); }
  LRESULT OnClose(UINT, WPARAM, LPARAM, bool&) override {
    PostQuitMessage(0);
    return 0;
  }
};

}  // namespace

int main(int, char**) {
  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  auto* window = new MainWindow;  // lives until the process ends
  window->Create(nullptr, L"QeldGameLauncherVantu", WS_VISIBLE | WS_OVERLAPPEDWINDOW, 0, 0, 0, 0, 0);
  window->CenterWindow();
  ShowWindow(window->GetHWND(), SW_SHOW);
  SkinUI::CWindowManagerUI::MessageLoop();
  return 0;
}
