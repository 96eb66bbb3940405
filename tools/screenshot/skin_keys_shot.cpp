// Takes a screenshot of the window description test skin (tests/fixtures/skin_keys/keys.xml):
// every picture key, window attribute and resource element, as the screen shows them.
//
//   xvfb-run -a -s "-screen 0 640x480x24" build/tools/screenshot/skin-keys-shot docs/screenshots/skin-keys.png
//
// Opens the skin's window, turns the hues of its "hsl" pictures by 120 degrees, puts the pointer
// over the second link (which repaints the links with the dirty outline around them), then saves
// the window's rectangle of the screen with ImageMagick's `import`. Exit code 0 on success.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/kernel/module.h"
#include "tools/screenshot/window_picture.h"
#include "ui/control/text.h"
#include "ui/skin/skin_source.h"
#include "ui/window/window_impl_base.h"

namespace {

class KeysWindow : public SkinUI::WindowImplBase {
 public:
  LPCWSTR GetWindowClassName() const override { return L"SkinKeys"; }
  std::wstring GetSkinFolder() override { return L""; }
  std::wstring GetSkinFile() override { return L"keys.xml"; }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output.png>\n", argv[0]);
    return 2;
  }
  SkinUI::CWindowManagerUI::SetInstance(GetModuleHandleW(nullptr));
  SkinUI::SetSkinResourcePath(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_keys");
  KeysWindow window;
  if (!window.Create(nullptr, L"skin keys", WS_POPUP, 0, 40, 40, 0, 0)) {
    std::fprintf(stderr, "no window (is there a display?)\n");
    return 1;
  }
  window.GetManager().SetHSL(true, 300, 100, 100);
  window.ShowWindow(true, false);
  screenshot::Pump(std::chrono::milliseconds(300));

  auto* links = dynamic_cast<SkinUI::CTextUI*>(window.GetManager().FindControl(L"links"));
  if (links) {
    const RECT two = links->GetLinkRect(1);
    SendMessageW(window.GetHWND(), WM_MOUSEMOVE, 0, MAKELPARAM((two.left + two.right) / 2, (two.top + two.bottom) / 2));
  }
  screenshot::Pump(std::chrono::milliseconds(300));

  const int status = screenshot::SaveWindowPicture(window.GetHWND(), argv[1]) ? 0 : 1;
  DestroyWindow(window.GetHWND());
  return status;
}
