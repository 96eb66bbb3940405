// The test skin (tests/fixtures/skin_keys/keys.xml) drawn into memory: every picture key, the
// resource elements and the window-wide colours, checked on pixels whose colours tell which part
// of which picture they come from.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "ui/control/button.h"
#include "ui/control/option.h"
#include "ui/control/text.h"
#include "ui/core/window_manager.h"
#include "ui/render/dib_canvas.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace {

using namespace SkinUI;

// nine.png
constexpr std::uint32_t kRed = 0xFFFF0000, kCyan = 0xFF00FFFF, kGreen = 0xFF00FF00, kOrange = 0xFFFF8000,
                        kGrey = 0xFF808080, kPurple = 0xFF8000FF, kBlue = 0xFF0000FF, kMagenta = 0xFFFF00FF,
                        kYellow = 0xFFFFFF00;
// quad.png
constexpr std::uint32_t kQuadRed = 0xFFFF0000, kQuadGreen = 0xFF00C000, kQuadBlue = 0xFF0000FF, kQuadWhite = 0xFFFFFFFF;
// The root container's colour.
constexpr std::uint32_t kBackground = 0xFF202830;

struct Expected {
  const char* what;
  int x, y;
  std::uint32_t colour;
};

class KeysSkin : public ::testing::Test, public INotifyUI {
 protected:
  void SetUp() override {
    manager_.SetSkinSource(SkinSource::Folder(std::filesystem::path(QELD_SOURCE_DIR) / "tests/fixtures/skin_keys"));
    CDialogBuilder builder;
    auto root = builder.Create(L"keys.xml", manager_.GetSkinSource(), nullptr, &manager_);
    ASSERT_NE(root, nullptr) << std::wstring(builder.GetMarkup().GetLastErrorMessage());
    manager_.AttachDialog(std::move(root));
    manager_.AddNotifier(this);
    Repaint();
  }
  void Notify(TNotifyUI& msg) override { notifications_.emplace_back(msg.sType, msg.wParam); }

  void Repaint() {
    manager_.UpdateLayout(kClient);
    canvas_.Clear(kClient);
    manager_.GetRoot()->DoPaint(canvas_.dc(), kClient);
  }
  // Paints one control alone on a cleared canvas: its ink is then its colour at some coverage.
  void PaintAlone(const std::wstring& name) {
    canvas_.Clear(kClient);
    CControlUI* control = manager_.FindControl(name);
    ASSERT_NE(control, nullptr);
    control->DoPaint(canvas_.dc(), control->GetPos());
  }
  template <typename T>
  T& Control(const std::wstring& name) {
    CControlUI* control = manager_.FindControl(name);
    EXPECT_NE(control, nullptr) << std::string(name.begin(), name.end());
    return *dynamic_cast<T*>(control);
  }

  std::uint32_t At(int x, int y) const { return canvas_.row(y)[x]; }
  void ExpectPixels(const std::vector<Expected>& cases) const {
    for (const Expected& c : cases)
      EXPECT_EQ(At(c.x, c.y), c.colour) << c.what << " at " << c.x << "," << c.y << ": " << std::hex << At(c.x, c.y);
  }
  // The number of drawn pixels in `rc`, each of which must be `colour` at some coverage
  // (premultiplied, one step of rounding allowed); -1 when one is another colour.
  int Ink(const RECT& rc, std::uint32_t colour) const {
    int count = 0;
    for (LONG y = rc.top; y < rc.bottom; ++y)
      for (LONG x = rc.left; x < rc.right; ++x) {
        const std::uint32_t p = At(x, y);
        if (p == 0) continue;
        const std::uint32_t a = p >> 24;
        for (int shift : {16, 8, 0})
          if (std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>(((colour >> shift) & 0xFF) * a / 255)) >
              1)
            return -1;
        ++count;
      }
    return count;
  }

  static constexpr RECT kClient{0, 0, 320, 250};
  CWindowManagerUI manager_;
  DibCanvas canvas_{320, 250};
  std::vector<std::pair<std::wstring, WPARAM>> notifications_;
};

TEST_F(KeysSkin, NinePartsKeepTheCornersStretchTheRestAndMayLeaveTheMiddleOut) {
  // "nine" covers 10,30 to 50,60 with 2-pixel corners; "hole" the same 50 pixels to the right.
  std::vector<Expected> cases;
  for (const int dx : {0, 50}) {
    const bool hole = dx != 0;
    const std::vector<Expected> part = {
        {"top left corner", 10, 30, kRed},
        {"its last pixel", 11, 31, kRed},
        {"top edge begins", 12, 30, kCyan},
        {"top edge", 30, 31, kCyan},
        {"top edge ends", 47, 30, kCyan},
        {"top right corner", 48, 30, kGreen},
        {"its last pixel", 49, 31, kGreen},
        {"left edge", 10, 45, kOrange},
        {"left edge begins", 11, 32, kOrange},
        {"right edge", 49, 45, kPurple},
        {"right edge ends", 48, 57, kPurple},
        {"bottom left corner", 10, 58, kBlue},
        {"bottom edge", 30, 59, kMagenta},
        {"bottom right corner", 49, 59, kYellow},
        {"middle", 30, 45, hole ? kBackground : kGrey},
        {"middle begins", 12, 32, hole ? kBackground : kGrey},
        {"middle ends", 47, 57, hole ? kBackground : kGrey},
    };
    for (Expected c : part) {
      c.x += dx;
      cases.push_back(c);
    }
  }
  ExpectPixels(cases);
}

TEST_F(KeysSkin, TilesRepeatInTheirDirectionAndStretchInTheOther) {
  ExpectPixels({
      // "xtiled" 110,30: columns repeat every 4 pixels, the 4 rows stretch over 30.
      {"xtiled", 110, 30, kQuadRed},
      {"xtiled", 112, 30, kQuadGreen},
      {"xtiled", 114, 30, kQuadRed},
      {"xtiled", 149, 44, kQuadGreen},
      {"xtiled", 110, 59, kQuadBlue},
      {"xtiled", 148, 45, kQuadWhite},
      // "ytiled" 160,30: rows repeat every 4 pixels, the 4 columns stretch over 40.
      {"ytiled", 160, 30, kQuadRed},
      {"ytiled", 160, 32, kQuadBlue},
      {"ytiled", 179, 34, kQuadRed},
      {"ytiled", 180, 30, kQuadGreen},
      {"ytiled", 199, 33, kQuadWhite},
      {"ytiled", 199, 59, kQuadGreen},
      // "tiled" 210,30: both.
      {"tiled", 210, 30, kQuadRed},
      {"tiled", 212, 31, kQuadGreen},
      {"tiled", 210, 32, kQuadBlue},
      {"tiled", 213, 33, kQuadWhite},
      {"tiled", 249, 59, kQuadGreen},
      // "plain" 260,30, a bare entry name: the whole picture stretched.
      {"plain", 260, 30, kQuadRed},
      {"plain", 279, 44, kQuadRed},
      {"plain", 280, 44, kQuadGreen},
      {"plain", 299, 30, kQuadGreen},
      {"plain", 260, 45, kQuadBlue},
      {"plain", 299, 59, kQuadWhite},
  });
}

TEST_F(KeysSkin, SourceDestMaskFadeColourAndResourcePictures) {
  ExpectPixels({
      // "part" 10,90: the green quarter of quad.png stretched into 5,5 to 35,25 of the control.
      {"outside dest", 14, 94, kBackground},
      {"dest", 15, 95, kQuadGreen},
      {"dest", 44, 114, kQuadGreen},
      {"outside dest", 45, 115, kBackground},
      // "mask" 60,90: red became transparent.
      {"masked", 60, 90, kBackground},
      {"masked", 65, 95, kBackground},
      {"kept", 99, 90, kQuadGreen},
      {"kept", 60, 119, kQuadBlue},
      // "color" 160,90 and "res" 210,90 (the executable's resource "keys_picture" of type "PNG").
      {"color", 160, 90, 0xFF336699},
      {"color", 199, 119, 0xFF336699},
      {"res", 210, 90, 0xFFA0522D},
      {"res", 249, 119, 0xFFA0522D},
  });
  // "fade" 110,90: half of the white quarter over the background.
  const std::uint32_t faded = At(149, 119);
  EXPECT_EQ(faded >> 24, 0xFFu);
  for (const int shift : {16, 8, 0}) {
    const int background = (kBackground >> shift) & 0xFF;
    EXPECT_NEAR(static_cast<int>((faded >> shift) & 0xFF), (255 * 128 + background * 127) / 255, 1) << shift;
  }
}

TEST_F(KeysSkin, HslPicturesFollowTheWindowsColourAdjustment) {
  // "hsl" 260,90 is quad.png marked "hsl"; "plain" 260,30 is the same picture unmarked.
  const auto quarters = [this](int top) {
    return std::vector<std::uint32_t>{At(260, top), At(299, top), At(260, top + 29), At(299, top + 29)};
  };
  EXPECT_EQ(quarters(90), quarters(30)) << "no adjustment yet";

  manager_.SetHSL(true, 300, 100, 100);  // hues turn by 120 degrees
  Repaint();
  EXPECT_EQ(quarters(90), (std::vector<std::uint32_t>{0xFF00FF00, 0xFF0000C0, 0xFFFF0000, 0xFFFFFFFF}));
  EXPECT_EQ(quarters(30), (std::vector<std::uint32_t>{kQuadRed, kQuadGreen, kQuadBlue, kQuadWhite}));

  manager_.SetHSL(true, 180, 100, 0);  // no lightness: black
  Repaint();
  EXPECT_EQ(quarters(90), (std::vector<std::uint32_t>(4, 0xFF000000)));

  manager_.SetHSL(false, 180, 100, 0);
  Repaint();
  EXPECT_EQ(quarters(90), quarters(30));
}

TEST_F(KeysSkin, ResourceElementsShapeWhatTheBuilderMakes) {
  // "Image" loaded named.png with its own mask: the descriptor naming it has none.
  ExpectPixels({{"masked by the Image element", 10, 150, kBackground}, {"kept", 49, 179, 0xFF123456}});
  // "Default" gave every Button its attributes before the element's own.
  auto& styled = Control<CButtonUI>(L"styled");
  EXPECT_EQ(styled.GetText(), L"default");
  EXPECT_EQ(styled.GetTextColor(), 0xFFFFD700u);
  EXPECT_EQ(styled.GetTextAlign(), TextAlign::Center);
  auto& own = Control<CButtonUI>(L"own");
  EXPECT_EQ(own.GetText(), L"own");
  EXPECT_EQ(own.GetTextColor(), 0xFFFFD700u);
  // "MultiLanguage" text 7, named by "%{7}".
  EXPECT_EQ(Control<CLabelUI>(L"languages").GetText(), L"text by id");
}

TEST_F(KeysSkin, WindowColoursReachTheControlsThatUseThem) {
  const WindowAttributes& window = manager_.GetWindowAttributes();
  PaintAlone(L"languages");
  EXPECT_GT(Ink(Control<CLabelUI>(L"languages").GetPos(), window.defaultFontColor), 10);
  PaintAlone(L"disabled");
  EXPECT_GT(Ink(Control<CLabelUI>(L"disabled").GetPos(), window.disabledFontColor), 10);

  // Links in the link colour, plain words in the default colour; the link under the pointer in
  // the hover colour.
  auto& links = Control<CTextUI>(L"links");
  ASSERT_EQ(links.GetLinkCount(), 2);
  EXPECT_EQ(links.GetLinkContent(0), L"first");
  EXPECT_EQ(links.GetLinkContent(1), L"two");
  PaintAlone(L"links");
  const RECT one = links.GetLinkRect(0), two = links.GetLinkRect(1);
  ASSERT_GT(one.left, links.GetPos().left + 20);  // after "Links: "
  ASSERT_GT(two.left, one.right);
  EXPECT_GT(Ink(one, window.linkFontColor), 5);
  EXPECT_GT(Ink(two, window.linkFontColor), 5);
  EXPECT_GT(Ink(RECT{links.GetPos().left, one.top, one.left, one.bottom}, window.defaultFontColor), 10);

  TEventUI move;
  move.Type = EventType::MouseMove;
  move.ptMouse = {(two.left + two.right) / 2, (two.top + two.bottom) / 2};
  links.DoEvent(move);
  EXPECT_EQ(links.GetHoverLink(), 1);
  PaintAlone(L"links");
  EXPECT_GT(Ink(two, window.linkHoverFontColor), 5);
  EXPECT_GT(Ink(one, window.linkFontColor), 5);

  // A click on a link sends "link" with its index.
  TEventUI press = move;
  press.Type = EventType::ButtonDown;
  press.ptMouse = {(one.left + one.right) / 2, (one.top + one.bottom) / 2};
  links.DoEvent(press);
  press.Type = EventType::ButtonUp;
  links.DoEvent(press);
  EXPECT_EQ(notifications_, (std::vector<std::pair<std::wstring, WPARAM>>{{L"link", 0}}));

  // A selected option shows the selection colour behind its text.
  Repaint();
  ExpectPixels({{"selected option", 211, 206, window.selectedColor}});
  Control<COptionUI>(L"option").Selected(false);
  Repaint();
  ExpectPixels({{"unselected option", 211, 206, kBackground}});
}

}  // namespace
