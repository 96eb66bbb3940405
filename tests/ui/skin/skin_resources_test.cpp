// The packaged window descriptions build into the trees the windows rely on.
#include <gtest/gtest.h>

#include <array>
#include <memory>

#include "tests/support/scratch_dir.h"
#include "tests/support/skin_fixtures.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/core/container.h"
#include "ui/core/window_manager.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace {

using namespace SkinUI;

// Flattens a RECT into left, top, right, bottom, so EXPECT_EQ can compare it and print it as one
// value.
std::array<LONG, 4> Box(const RECT& rc) { return {rc.left, rc.top, rc.right, rc.bottom}; }

// Stands in for the browser control, which the windows' builder callback makes.
class BrowserStandIn : public CControlUI {
 public:
  // Only the class name is given; Find<BrowserStandIn> finds the control through dynamic_cast,
  // whatever the name says.
  std::wstring_view GetClass() const override { return L"WebBrowserEx"; }
};

class WindowCallback : public IDialogBuilderCallback {
 public:
  CControlUI* CreateControl(const std::wstring& tag) override {
    // Only the WebBrowserEx tag gets a control; every other tag gets nullptr.
    return tag == L"WebBrowserEx" ? new BrowserStandIn : nullptr;
  }
};

// Builds a packaged description the way a window does, and lays it out at the window's size.
struct Window {
  CWindowManagerUI manager;
  WindowCallback callback;
  std::wstring error;

  // Steps run in order: the tree is attached first, then the window attributes it brought are
  // read, and layout runs last at their initial size, so every position is in client coordinates
  // from (0,0).
  Window(const SkinSource& source, const std::wstring& file) {
    CDialogBuilder builder;
    manager.AttachDialog(builder.Create(file, source, &callback, &manager));
    // Kept so a test whose root is missing can print why the markup failed.
    error = builder.GetMarkup().GetLastErrorMessage();
    const SIZE size = manager.GetWindowAttributes().initSize;
    manager.UpdateLayout({0, 0, size.cx, size.cy});
  }
  template <typename T>
  T* Find(const wchar_t* name) {
    // nullptr both when no control has that name and when the control is of another type.
    return dynamic_cast<T*>(manager.FindControl(name));
  }
};

// The parameter picks the source: false reads the resources folder, true reads a package made from
// it.
class SkinResources : public testing::TestWithParam<bool> {
 protected:
  // The resources folder itself, or a package zipped from it.
  SkinSource Source() {
    if (!GetParam()) return SkinSource::Folder(skin_testing::ResourcesFolder());
    std::map<std::string, std::string> files;
    // Only the three descriptions are zipped; these tests check picture file names, not picture
    // data.
    for (const char* name : {"skin.xml", "login.xml", "pay.xml"})
      files[name] = testing_support::ReadFile(skin_testing::ResourcesFolder() + "/" + name);
    return SkinSource::Package(std::make_shared<const ZipArchive>(skin_testing::MakePackage(scratch_, files)));
  }
  testing_support::ScratchDir scratch_;
};

TEST_P(SkinResources, MainWindow) {
  Window w(Source(), L"skin.xml");
  ASSERT_NE(w.manager.GetRoot(), nullptr) << w.error;
  const WindowAttributes& a = w.manager.GetWindowAttributes();
  EXPECT_EQ(a.initSize.cx, 800);
  EXPECT_EQ(a.initSize.cy, 400);
  EXPECT_EQ(a.maxInfo.cx, 800);
  EXPECT_EQ(a.maxInfo.cy, 400);
  // The caption rect reaches 150 down; the point 400,100 at the end of this test counts as a drag
  // point.
  EXPECT_EQ(Box(a.caption), (std::array<LONG, 4>{0, 0, 0, 150}));
  EXPECT_TRUE(a.layered);
  EXPECT_EQ(a.layeredImage.file, L"background.png");
  EXPECT_EQ(a.layeredOpacity, 255);
  ASSERT_NE(w.manager.GetFont(1), nullptr);
  // Font 1 exists, and the default font is 微软雅黑 at size 11.
  EXPECT_EQ(w.manager.GetDefaultFontInfo(), (TFontInfo{L"微软雅黑", 11}));

  auto* root = w.Find<CContainerUI>(L"vlayout_background");
  ASSERT_EQ(root, w.manager.GetRoot());
  EXPECT_EQ(root->GetClass(), L"Container");
  EXPECT_EQ(root->GetBkImage().file, L"background.png");
  EXPECT_EQ(Box(root->GetPos()), (std::array<LONG, 4>{0, 0, 800, 400}));
  // Six direct children under the root container.
  ASSERT_EQ(root->GetCount(), 6);

  auto* group = w.Find<CButtonUI>(L"group_btn");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->GetBkImage().file, L"group.png");
  // 171 x 54, the same size as group.png.
  EXPECT_EQ(Box(group->GetPos()), (std::array<LONG, 4>{425, 300, 596, 354}));

  auto* label = w.Find<CLabelUI>(L"progress_lbl");
  auto* value = w.Find<CLabelUI>(L"progress_val_lbl");
  auto* retry = w.Find<CLabelUI>(L"retry_lbl");  // under the label: when a failed step is tried again
  auto* speed = w.Find<CLabelUI>(L"speed_lbl");  // in its place while a transfer runs and no message is up
  ASSERT_NE(label, nullptr);
  ASSERT_NE(value, nullptr);
  ASSERT_NE(retry, nullptr);
  ASSERT_NE(speed, nullptr);
  EXPECT_EQ(label->GetText(), L"다운로드 중, 잠시만 기다려주세요. ");
  EXPECT_EQ(value->GetText(), L"");
  EXPECT_EQ(retry->GetText(), L"");
  EXPECT_EQ(speed->GetText(), L"");
  EXPECT_FALSE(speed->IsVisible());
  for (CLabelUI* l : {label, value, retry, speed}) {
    EXPECT_EQ(l->GetFont(), 1);
    // Masking with 0xFFFFFF ignores the colour's alpha byte.
    EXPECT_EQ(l->GetTextColor() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(l->GetTextAlign(), TextAlign::Right);
    EXPECT_TRUE(l->IsStrokeEnabled());
    EXPECT_FALSE(l->IsEffectEnabled());
  }
  // From the bar's left end, so that a message for the player fits on the line.
  EXPECT_EQ(Box(label->GetPos()), (std::array<LONG, 4>{335, 267, 655, 280}));
  // The value label follows on from the text label and is 30 wide, so it ends at 685, where the
  // progress bar ends.
  EXPECT_EQ(Box(value->GetPos()), (std::array<LONG, 4>{655, 267, 685, 280}));
  // The same columns as the text label, 16 pixels lower.
  EXPECT_EQ(Box(retry->GetPos()), (std::array<LONG, 4>{335, 283, 655, 296}));
  // Hidden controls are not laid out: where it goes once shown.
  EXPECT_EQ(Box(speed->FloatPos(root->GetPos())), (std::array<LONG, 4>{335, 283, 655, 296}));

  auto* progress = w.Find<CProgressUI>(L"Progress");
  ASSERT_NE(progress, nullptr);
  EXPECT_EQ(progress->GetValue(), 0);
  EXPECT_EQ(progress->GetBkImage().file, L"progress_bg.png");
  EXPECT_EQ(progress->GetForeImage().file, L"progress_fore.png");
  // 350 x 6, the size of both progress pictures.
  EXPECT_EQ(Box(progress->GetPos()), (std::array<LONG, 4>{335, 253, 685, 259}));

  // The description has no control of this name.
  EXPECT_EQ(w.manager.FindControl(L"facebook_btn"), nullptr);
  EXPECT_TRUE(w.manager.IsCaptionDragPoint({400, 100}, root->GetPos()));
}

TEST_P(SkinResources, LoginWindowNamedInCapitals) {
  // Only the package run asks for capitals, because a package finds names whatever their case; the
  // folder run uses the file's own name.
  Window w(Source(), GetParam() ? L"LOGIN.XML" : L"login.xml");
  ASSERT_NE(w.manager.GetRoot(), nullptr) << w.error;
  const WindowAttributes& a = w.manager.GetWindowAttributes();
  EXPECT_EQ(a.initSize.cx, 1280);
  EXPECT_EQ(a.initSize.cy, 720);
  // The minimum width and the maximum height both equal the initial size.
  EXPECT_EQ(a.minInfo.cx, 1280);
  EXPECT_EQ(a.maxInfo.cy, 720);
  EXPECT_EQ(Box(a.caption), (std::array<LONG, 4>{0, 0, 0, 100}));
  EXPECT_TRUE(a.layered);
  EXPECT_EQ(a.layeredImage.file, L"login_bg.png");
  EXPECT_EQ(a.layeredOpacity, 255);
  // "bktrans" is kept as a custom value and changes none of the window's attributes.
  ASSERT_NE(w.manager.GetWindowCustomAttribute(L"bktrans"), nullptr);
  // A manager given the same five attributes by hand; if "bktrans" changed any attribute, the
  // fields compared below would differ.
  CWindowManagerUI without;
  for (const auto& [name, value] : {std::pair{L"size", L"1280, 720"},
                                    {L"mininfo", L"1280, 720"},
                                    {L"maxinfo", L"1280, 720"},
                                    {L"caption", L"0,0,0,100"},
                                    {L"layeredimage", L"file='login_bg.png'"}})
    without.SetWindowAttribute(name, value);
  const WindowAttributes& b = without.GetWindowAttributes();
  // Compared as one tuple, so a failure prints all six fields.
  EXPECT_EQ(std::make_tuple(a.showDirty, a.noActivate, a.opacity, a.layered, a.layeredOpacity, a.defaultFontColor),
            std::make_tuple(b.showDirty, b.noActivate, b.opacity, b.layered, b.layeredOpacity, b.defaultFontColor));

  auto* root = dynamic_cast<CContainerUI*>(w.manager.GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetBkImage().file, L"login_bg.png");
  ASSERT_EQ(root->GetCount(), 3);
  auto* minimise = w.Find<CButtonUI>(L"minbtn");
  auto* close = w.Find<CButtonUI>(L"closebtn");
  ASSERT_NE(minimise, nullptr);
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(minimise->GetStateImage().file, L"login_min.png");
  EXPECT_EQ(close->GetStateImage().file, L"login_close.png");
  // The buttons are 50 x 50 and 60 x 60, the sizes of their pictures.
  EXPECT_EQ(Box(minimise->GetPos()), (std::array<LONG, 4>{1135, 25, 1185, 75}));
  EXPECT_EQ(Box(close->GetPos()), (std::array<LONG, 4>{1185, 20, 1245, 80}));
  auto* browser = w.Find<BrowserStandIn>(L"browser");
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(Box(browser->GetPos()), (std::array<LONG, 4>{120, 110, 660, 668}));
  // Checked for null first, so that a missing attribute fails the test instead of being
  // dereferenced.
  ASSERT_NE(browser->GetCustomAttribute(L"delaycreate"), nullptr);
  EXPECT_EQ(*browser->GetCustomAttribute(L"delaycreate"), L"false");

  const RECT client = root->GetPos();
  EXPECT_FALSE(w.manager.IsCaptionDragPoint({1150, 40}, client));  // a press on "minbtn" clicks it
  // Inside the caption's top 100 rows and over no button, so the window is dragged.
  EXPECT_TRUE(w.manager.IsCaptionDragPoint({700, 40}, client));
}

TEST_P(SkinResources, PayWindow) {
  Window w(Source(), L"pay.xml");
  ASSERT_NE(w.manager.GetRoot(), nullptr) << w.error;
  const WindowAttributes& a = w.manager.GetWindowAttributes();
  // Every size is one pixel, and the one browser fills it.
  EXPECT_EQ(a.initSize.cx, 1);
  EXPECT_EQ(a.initSize.cy, 1);
  EXPECT_EQ(a.minInfo.cy, 1);
  EXPECT_EQ(a.maxInfo.cx, 1);
  EXPECT_FALSE(a.layered);
  auto* root = dynamic_cast<CContainerUI*>(w.manager.GetRoot());
  ASSERT_NE(root, nullptr);
  // The root is a VerticalLayout, which is still a CContainerUI, so the cast above succeeds.
  EXPECT_EQ(root->GetClass(), L"VerticalLayout");
  ASSERT_EQ(root->GetCount(), 1);
  auto* browser = w.Find<BrowserStandIn>(L"browser");
  ASSERT_EQ(browser, root->GetItemAt(0));
  EXPECT_EQ(Box(browser->GetPos()), (std::array<LONG, 4>{0, 0, 1, 1}));
}

// Names each run "Folder" or "Package", so a failure shows which source it read.
INSTANTIATE_TEST_SUITE_P(FromFolderAndPackage, SkinResources, testing::Bool(),
                         [](const auto& info) { return info.param ? "Package" : "Folder"; });

}  // namespace
