// A window description (the skin's XML) read, built into controls, laid out and painted. Skins are
// data a stranger can shape once they are opened from a file; whatever the description says, the
// window comes out built or refused, never a crash.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "ui/core/control.h"
#include "ui/core/window_manager.h"
#include "ui/render/dib_canvas.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace {

// The main window's size; pictures come from the launcher's own skin folder.
constexpr RECT kClient{0, 0, 800, 400};
SkinUI::DibCanvas* canvas = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  canvas = new SkinUI::DibCanvas(kClient.right, kClient.bottom);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SkinUI::CWindowManagerUI manager;
  manager.SetSkinSource(SkinUI::SkinSource::Folder(QELD_SOURCE_DIR "/resources"));
  SkinUI::CDialogBuilder builder;
  if (!builder.GetMarkup().LoadFromMem(fuzz::AsText(data, size))) return 0;
  if (!manager.AttachDialog(builder.Create(nullptr, &manager))) return 0;
  manager.UpdateLayout(kClient);
  canvas->Clear(kClient);
  manager.GetRoot()->DoPaint(canvas->dc(), kClient);
  return 0;
}
