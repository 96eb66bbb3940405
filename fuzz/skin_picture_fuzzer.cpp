// A picture of the skin (PNG, or anything the decoder takes) read through the skin's loader and
// painted the ways the controls paint pictures: whole, stretched by its corners, a part of it,
// masked, tiled, as a progress bar's fill.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "ui/core/control.h"
#include "ui/core/window_manager.h"
#include "ui/render/dib_canvas.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace {

constexpr RECT kClient{0, 0, 96, 64};
constexpr const wchar_t* kDescription =
    L"<Window size=\"96,64\"><Container bkimage=\"p.png\">"
    L"<Control float=\"true\" pos=\"0,0,40,30\" bkimage=\"file='p.png' corner='2,2,2,2'\"/>"
    L"<Control float=\"true\" pos=\"8,8,90,60\" bkimage=\"file='p.png' source='1,1,9,9' mask='0xFF00FF'\"/>"
    L"<Control float=\"true\" pos=\"0,30,96,64\" bkimage=\"file='p.png' dest='0,0,7,5' xtiled='true' ytiled='true'\"/>"
    L"<Progress float=\"true\" pos=\"4,50,92,58\" bkimage=\"p.png\" foreimage=\"file='p.png' fade='128'\" "
    L"value=\"40\"/>"
    L"</Container></Window>";

std::filesystem::path folder;
SkinUI::DibCanvas* canvas = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  folder = fuzz::FreshFolder("skin");
  canvas = new SkinUI::DibCanvas(kClient.right, kClient.bottom);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(folder / "p.png", fuzz::AsText(data, size));
  SkinUI::CWindowManagerUI manager;
  manager.SetSkinSource(SkinUI::SkinSource::Folder(folder));
  SkinUI::CDialogBuilder builder;
  fuzz::Check(builder.GetMarkup().Load(kDescription), "the picture's description does not parse");
  fuzz::Check(manager.AttachDialog(builder.Create(nullptr, &manager)), "the picture's description builds nothing");
  manager.UpdateLayout(kClient);
  canvas->Clear(kClient);
  manager.GetRoot()->DoPaint(canvas->dc(), kClient);
  return 0;
}
