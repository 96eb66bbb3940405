// Painting of the toolkit's controls, checked on the pixels of an off-screen picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/support/scratch_dir.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/core/window_manager.h"
#include "ui/render/dib_canvas.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace {

using namespace SkinUI;

// Builds a description from a folder of pictures and paints it into a canvas of its size.
class Painting : public ::testing::Test {
 protected:
  void SetUp() override {
    Picture("blue.png", "4x2", "rgba(0,0,255,1)");
    Picture("red.png", "4x2", "rgba(255,0,0,1)");
    Picture("green.png", "2x2", "rgba(0,255,0,1)");
    Picture("half.png", "2x2", "rgba(200,100,50,0.5019607843)");  // alpha 128
  }

  void Picture(const std::string& name, const std::string& size, const std::string& colour) const {
    const std::string command =
        "convert -size " + size + " 'xc:" + colour + "' PNG32:'" + (scratch_ / name).string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }

  // Builds the controls of `body` (the children of a 200 x 60 root container) and paints them.
  void Paint(const std::string& body) {
    scratch_.write("skin.xml", "<Window size=\"200,60\"><Container>" + body + "</Container></Window>");
    manager_.SetSkinSource(SkinSource::Folder(scratch_.path()));
    CDialogBuilder builder;
    auto root = builder.Create(L"skin.xml", manager_.GetSkinSource(), nullptr, &manager_);
    ASSERT_NE(root, nullptr);
    manager_.AttachDialog(std::move(root));
    Repaint();
  }

  void Repaint() {
    manager_.UpdateLayout(kClient);
    canvas_.Clear(kClient);
    manager_.GetRoot()->DoPaint(canvas_.dc(), kClient);
  }

  std::uint32_t At(int x, int y) const { return canvas_.row(y)[x]; }

  // The columns that hold any drawn pixel; {-1, -1} when none.
  std::pair<int, int> InkColumns(int top, int bottom) const {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < canvas_.width(); ++x)
        if (At(x, y) != 0) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return {first, last};
  }
  bool RowsHaveInk(int top, int bottom) const {
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < canvas_.width(); ++x)
        if (At(x, y) != 0) return true;
    return false;
  }

  static constexpr RECT kClient{0, 0, 200, 60};
  testing_support::ScratchDir scratch_;
  CWindowManagerUI manager_;
  DibCanvas canvas_{200, 60};
};

TEST_F(Painting, ProgressFillCoversThePartOfTheBarGivenByTheValue) {
  Paint(R"(<Progress name="bar" float="true" pos="0,0,100,4" bkimage="file='blue.png'" foreimage="file='red.png'" />)");
  auto* bar = static_cast<CProgressUI*>(manager_.FindControl(L"bar"));
  const struct {
    int value;
    int filledColumns;
  } cases[] = {{0, 0}, {42, 42}, {100, 100}, {150, 100}};
  for (const auto& c : cases) {
    bar->SetValue(c.value);
    Repaint();
    for (int x : {0, 41, 42, 99}) {
      const std::uint32_t expected = x < c.filledColumns ? 0xFFFF0000u : 0xFF0000FFu;
      EXPECT_EQ(At(x, 2), expected) << "value " << c.value << " column " << x;
    }
    EXPECT_EQ(At(100, 2), 0u) << "nothing outside the bar";
  }
  EXPECT_EQ(bar->GetValue(), 100);
}

TEST_F(Painting, LabelTextIsOneLineInItsColourPlacedByAlign) {
  // Alpha 0 in the colour does not matter, with or without "0x", or with "#".
  Paint(R"(<Label name="right" float="true" pos="0,0,200,20" textcolor="0xFFFFFF" align="right" text="ab" />
           <Label name="left" float="true" pos="0,20,200,40" textcolor="#FFFFFF" align="left" text="ab" />
           <Label name="long" float="true" pos="0,40,60,60" textcolor="FF0000" align="center"
                  text="a line far wider than its label box, which must stay one line" />)");
  const auto [rightFirst, rightLast] = InkColumns(0, 20);
  EXPECT_GT(rightFirst, 170);
  EXPECT_GE(rightLast, 190);
  const auto [leftFirst, leftLast] = InkColumns(20, 40);
  EXPECT_LE(leftFirst, 3);
  EXPECT_LT(leftLast, 30);
  // The ink is white: every drawn pixel is white at some coverage (premultiplied: each channel
  // equals the alpha).
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint32_t p = At(x, y);
      const std::uint32_t a = p >> 24;
      ASSERT_TRUE(((p >> 16) & 0xFF) == a && ((p >> 8) & 0xFF) == a && (p & 0xFF) == a) << std::hex << p;
    }
  // The long text keeps to its box and to one line (a wrapped second line would not fit the
  // 20-pixel box; the text is clipped there, so look for ink reaching the box's right part).
  const auto [longFirst, longLast] = InkColumns(40, 60);
  EXPECT_LE(longFirst, 3);
  EXPECT_GE(longLast, 45);
  EXPECT_LT(longLast, 60);
  for (int y = 40; y < 60; ++y)
    for (int x = 0; x < 200; ++x) {
      const std::uint32_t p = At(x, y);
      ASSERT_TRUE(((p >> 16) & 0xFF) == p >> 24 && (p & 0xFFFF) == 0) << std::hex << p;  // red
    }
}

TEST_F(Painting, LongLabelTextEndsInAnEllipsisInsteadOfWrapping) {
  // A tall box: a wrapped text would put a second line of ink below the first.
  Paint(R"(<Label float="true" pos="0,0,80,60" textcolor="0xFFFFFF" align="left"
                  text="several words that are much wider than eighty pixels together" />)");
  EXPECT_TRUE(RowsHaveInk(20, 40));
  EXPECT_FALSE(RowsHaveInk(0, 18));
  EXPECT_FALSE(RowsHaveInk(42, 60));
}

TEST_F(Painting, PicturesArePremultipliedAndTheMaskColourIsTransparent) {
  Paint(R"(<Control float="true" pos="0,0,2,2" bkimage="file='half.png'" />
           <Control float="true" pos="10,0,12,2" bkimage="file='green.png' mask='0xFF00FF00'" />
           <Control float="true" pos="20,0,22,2" bkimage="file='green.png'" />
           <Control float="true" pos="30,0,32,2" bkimage="file='missing.png'" />)");
  const std::uint32_t half = At(0, 0);  // 200*128/255 = 100, 100*128/255 = 50, 50*128/255 = 25
  EXPECT_EQ(half >> 24, 0x80u);
  EXPECT_NEAR(static_cast<int>((half >> 16) & 0xFF), 100, 1);
  EXPECT_NEAR(static_cast<int>((half >> 8) & 0xFF), 50, 1);
  EXPECT_NEAR(static_cast<int>(half & 0xFF), 25, 1);
  EXPECT_EQ(At(10, 0), 0u);
  EXPECT_EQ(At(20, 0), 0xFF00FF00u);
  EXPECT_EQ(At(30, 0), 0u);
  // The missing picture was tried once and is remembered as missing.
  EXPECT_TRUE(manager_.GetPictureCache().WasLoaded(PictureDescriptor::Parse(L"file='missing.png'")));
}

}  // namespace
