/*
 * Checks how CDialogBuilder turns an XML description into a control tree for a CWindowManagerUI:
 * which tags become controls, when children, parents and attributes meet, and how window
 * attributes, fonts, defaults, language texts, pictures, broken input and deep nesting are
 * handled. Build loads the markup into the builder, then creates the tree and attaches it,
 * recording whether AttachDialog accepted it. RecordingControl and Callback show the order in
 * which the builder works, by logging each attribute together with the control's state at that
 * moment.
 */
#include "ui/window/dialog_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "ui/control/label.h"
#include "ui/control/progress.h"
#include "ui/core/container.h"
#include "ui/core/window_manager.h"
#include "ui/skin/skin_source.h"

namespace {

using namespace SkinUI;

// A container the window knows and the toolkit does not; it records how its attributes arrive.
class RecordingControl : public CContainerUI {
 public:
  std::wstring_view GetClass() const override { return L"Recording"; }
  // Each entry notes whether the control already has a manager and a parent and how many children
  // that parent holds at that moment; the attribute is then passed on so known ones still take
  // effect.
  void SetAttribute(std::wstring_view name, std::wstring_view value) override {
    std::wstring entry(name);
    entry += L"=";
    entry += value;
    if (GetManager()) entry += L" bound";
    if (GetParent()) entry += L" attached";
    if (auto* container = dynamic_cast<CContainerUI*>(GetParent()); container && container->GetCount() > 0)
      entry += L" siblings:" + std::to_wstring(container->GetCount());
    log->push_back(entry);
    CContainerUI::SetAttribute(name, value);
  }
  // Must be set before the first attribute arrives; Callback sets it right after making the
  // control.
  std::vector<std::wstring>* log = nullptr;
};

class Callback : public IDialogBuilderCallback {
 public:
  // Every tag the builder does not know is recorded; null for anything but "Recording" leaves that
  // element to be skipped.
  CControlUI* CreateControl(const std::wstring& tag) override {
    asked.push_back(tag);
    if (tag != L"Recording") return nullptr;
    auto* control = new RecordingControl;
    control->log = &log;
    return control;
  }
  std::vector<std::wstring> asked;
  std::vector<std::wstring> log;
};

// Keeps the manager and builder alive together, so a test can inspect both after Build; ok holds
// the result of AttachDialog.
struct Built {
  CWindowManagerUI manager;
  CDialogBuilder builder;
  bool ok = false;
};

// An ASSERT in a void helper returns only from Build, so markup that cannot be loaded leaves ok
// false.
void Build(Built& built, const std::wstring& xml, IDialogBuilderCallback* callback = nullptr) {
  ASSERT_TRUE(built.builder.GetMarkup().Load(xml)) << std::wstring(built.builder.GetMarkup().GetLastErrorMessage());
  built.ok = built.manager.AttachDialog(built.builder.Create(callback, &built.manager));
}

// Tags are matched without regard to case ("container", "LABEL"); a tag the callback also refuses
// is dropped with its whole subtree; only the first top-level control becomes the root, and the
// callback is asked only about tags the builder does not know.
TEST(DialogBuilder, UnknownTagsAreSkippedWithTheirChildrenAndTheCallbackFillsIn) {
  Callback callback;
  Built built;
  Build(built,
        L"<Window><container name=\"root\">"
        L"  <Mystery name=\"m\"><Label name=\"lost\"/></Mystery>"
        L"  <Recording name=\"custom\"/>"
        L"  <LABEL name=\"kept\"/>"
        L"</container><Container name=\"second_root\"/></Window>",
        &callback);
  ASSERT_TRUE(built.ok);
  auto* root = dynamic_cast<CContainerUI*>(built.manager.GetRoot());
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetName(), L"root");
  ASSERT_EQ(root->GetCount(), 2);
  EXPECT_EQ(root->GetItemAt(0)->GetClass(), L"Recording");
  EXPECT_EQ(root->GetItemAt(1)->GetClass(), L"Label");
  EXPECT_EQ(built.manager.FindControl(L"lost"), nullptr);
  EXPECT_EQ(built.manager.FindControl(L"m"), nullptr);
  EXPECT_EQ(built.manager.FindControl(L"second_root"), nullptr);
  EXPECT_EQ(callback.asked, (std::vector<std::wstring>{L"Mystery", L"Recording"}));
}

// The log shows children built before the parent's own attributes, and each control added to its
// parent and bound to the window before its attributes; the sibling count includes the control
// itself (x, then y as the second).
TEST(DialogBuilder, ChildrenComeFirstThenEachControlIsAttachedBoundAndGetsItsAttributesInOrder) {
  Callback callback;
  Built built;
  Build(built,
        L"<Window><Recording name=\"outer\" a=\"1\">"
        L"<Recording x=\"1\"><Recording deep=\"1\"/></Recording><Recording y=\"2\"/>"
        L"</Recording></Window>",
        &callback);
  // The root has no parent; its attributes still arrive bound to the window, in document order.
  EXPECT_EQ(callback.log,
            (std::vector<std::wstring>{L"deep=1 bound attached siblings:1", L"x=1 bound attached siblings:1",
                                       L"y=2 bound attached siblings:2", L"name=outer bound", L"a=1 bound"}));
}

// A known attribute given twice takes the last value, an unknown one keeps the first; "Name" is
// not "name", so it becomes a custom value.
TEST(DialogBuilder, UnknownAttributesBecomeCustomValuesFirstOneWinning) {
  Built built;
  Build(
      built,
      L"<Window><Label name=\"l\" text=\"a\" text=\"b\" tooltip2=\"first\" tooltip2=\"second\" Name=\"x\"/></Window>");
  const CControlUI* label = built.manager.FindControl(L"l");
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), L"b");  // known attributes apply in order
  ASSERT_NE(label->GetCustomAttribute(L"tooltip2"), nullptr);
  EXPECT_EQ(*label->GetCustomAttribute(L"tooltip2"), L"first");
  ASSERT_NE(label->GetCustomAttribute(L"Name"), nullptr);  // control attribute names are exact
  EXPECT_EQ(*label->GetCustomAttribute(L"Name"), L"x");
}

// Case is ignored for SIZE, Caption and ShowDirty, but LayeredImage, NoActivate and LayeredOpacity
// count only in lower case and are otherwise kept as custom window values; the repeated bktrans
// keeps "true", and opacity 300 ends as 255.
TEST(DialogBuilder, WindowAttributeNamesIgnoreCaseExceptThreeExactOnes) {
  Built built;
  Build(built,
        L"<Window SIZE=\"640, 480\" Caption=\"1,2,3,4\" ShowDirty=\"TRUE\" "
        L"LayeredImage=\"file='a.png'\" NoActivate=\"true\" LayeredOpacity=\"9\" "
        L"bktrans=\"true\" bktrans=\"false\" opacity=\"300\"><Control/></Window>");
  const WindowAttributes& w = built.manager.GetWindowAttributes();
  EXPECT_EQ(w.initSize.cx, 640);
  EXPECT_EQ(w.initSize.cy, 480);
  EXPECT_EQ(w.caption.bottom, 4);
  EXPECT_TRUE(w.showDirty);
  EXPECT_FALSE(w.layered);
  EXPECT_FALSE(w.noActivate);
  EXPECT_EQ(w.layeredOpacity, 255);
  EXPECT_EQ(w.opacity, BYTE{255});
  for (const wchar_t* custom : {L"LayeredImage", L"NoActivate", L"LayeredOpacity"})
    EXPECT_NE(built.manager.GetWindowCustomAttribute(custom), nullptr) << std::wstring(custom);
  ASSERT_NE(built.manager.GetWindowCustomAttribute(L"bktrans"), nullptr);
  EXPECT_EQ(*built.manager.GetWindowCustomAttribute(L"bktrans"), L"true");

  // The same three in lower case take effect: an image makes the window layered, and "True" is
  // read as true.
  Built exact;
  Build(exact, L"<Window layeredimage=\"file='a.png'\" noactivate=\"True\" layeredopacity=\"9\"><Control/></Window>");
  const WindowAttributes& e = exact.manager.GetWindowAttributes();
  EXPECT_TRUE(e.layered);
  EXPECT_EQ(e.layeredImage.file, L"a.png");
  EXPECT_TRUE(e.noActivate);
  EXPECT_EQ(e.layeredOpacity, 9);
}

// Size 11.4 becomes 11 and a missing size gives 12; a second font with id 2 replaces the first
// entirely, so its bold is gone; entries without an id, with a negative id or without a name are
// ignored; a 40-character name keeps its first 31; an unknown id gives the default font.
TEST(DialogBuilder, FontsNeedIdAndNameAndLaterOnesReplaceEarlierOnes) {
  Built built;
  Build(built,
        L"<Window>"
        L"<Font id=\"1\" name=\"微软雅黑\" size=\"11.4\" default=\"true\"/>"
        L"<Font id=\"2\" name=\"A\" BOLD=\"TRUE\" italic=\"true\" underline=\"no\"/>"
        L"<Font id=\"2\" name=\"B\" size=\"20\"/>"
        L"<Font name=\"no id\"/>"
        L"<Font id=\"-1\" name=\"negative\"/>"
        L"<Font id=\"4\"/>"
        L"<Font id=\"5\" name=\"0123456789012345678901234567890123456789\" bold=\"TRUE\" italic=\"true\"/>"
        L"<Control/></Window>");
  const CWindowManagerUI& m = built.manager;
  ASSERT_NE(m.GetFont(1), nullptr);
  EXPECT_EQ(m.GetFont(1)->sFontName, L"微软雅黑");
  EXPECT_EQ(m.GetFont(1)->iSize, 11);
  EXPECT_EQ(m.GetDefaultFontInfo(), *m.GetFont(1));
  EXPECT_EQ(m.GetFont(2)->sFontName, L"B");
  EXPECT_EQ(m.GetFont(2)->iSize, 20);
  EXPECT_FALSE(m.GetFont(2)->bBold);
  EXPECT_EQ(m.GetFont(4), nullptr);
  EXPECT_EQ(m.GetFont(-1), nullptr);
  const TFontInfo* five = m.GetFont(5);
  ASSERT_NE(five, nullptr);
  EXPECT_EQ(five->sFontName, L"0123456789012345678901234567890");
  EXPECT_EQ(five->iSize, 12);
  EXPECT_TRUE(five->bBold);
  EXPECT_TRUE(five->bItalic);
  EXPECT_FALSE(five->bUnderline);
  EXPECT_EQ(m.GetFontInfo(99), m.GetDefaultFontInfo());
}

// Each case has its own manager and builder; a missing file and an unclosed tag give nullptr with
// the markup's error text, and a window with no control gives nullptr with no error.
TEST(DialogBuilder, ADescriptionThatCannotBeReadOrHasNoControlGivesNothing) {
  testing_support::ScratchDir scratch;
  scratch.write("only_window.xml", "<Window size=\"1,1\"/>");
  scratch.write("broken.xml", "<Window><Control></Window>");
  const SkinSource source = SkinSource::Folder(scratch.path());
  const struct {
    const wchar_t* file;
    const wchar_t* error;
  } cases[] = {
      {L"missing.xml", L"Error opening file"}, {L"broken.xml", L"Unmatched closing tag"}, {L"only_window.xml", L""}};
  for (const auto& c : cases) {
    CWindowManagerUI manager;
    CDialogBuilder builder;
    EXPECT_EQ(builder.Create(c.file, source, nullptr, &manager), nullptr) << std::wstring(c.file);
    EXPECT_EQ(std::wstring(builder.GetMarkup().GetLastErrorMessage()), c.error);
  }
}

// Controls nested deeper than any window needs are refused like any other bad description,
// however deep they go; up to the limit they are built.
TEST(DialogBuilder, ControlsNestedTooDeeplyGiveNothing) {
  // Builds depth nested Container elements, all opened and then all closed.
  const auto nested = [](int depth) {
    std::wstring xml = L"<Window>";
    for (int i = 0; i < depth; ++i) xml += L"<Container>";
    for (int i = 0; i < depth; ++i) xml += L"</Container>";
    return xml + L"</Window>";
  };
  // The limit itself is accepted; one more level, and far more, are refused.
  for (int depth : {CDialogBuilder::kMaxNesting, CDialogBuilder::kMaxNesting + 1, 60000}) {
    Built built;
    Build(built, nested(depth));
    EXPECT_EQ(built.ok, depth <= CDialogBuilder::kMaxNesting) << depth;
  }
}

// Default names match classes without regard to case, as do NAME and VALUE; the value is an
// attribute list applied before the element's own, a later Default for a class replaces the
// earlier one whole, and a Default without a name adds nothing.
TEST(DialogBuilder, DefaultsGiveAClassItsAttributesBeforeTheElementsOwn) {
  Callback callback;
  Built built;
  Build(built,
        L"<Window>"
        L"<Default name=\"recording\" value=\"a=&quot;default&quot; b='second' \"/>"
        L"<Default NAME=\"Label\" VALUE=\"text=&quot;from the default&quot; textcolor=&quot;#FF00FF00&quot;\"/>"
        L"<Default name=\"Label\" value=\"textcolor=&quot;#FF0000FF&quot;\"/>"  // replaces the one before
        L"<Default value=\"a=&quot;no class&quot;\"/>"
        L"<Recording name=\"r\" a=\"own\"><Label name=\"l\"/><label name=\"m\" text=\"own\"/></Recording>"
        L"</Window>",
        &callback);
  EXPECT_EQ(callback.log,
            (std::vector<std::wstring>{L"a=default bound", L"b=second bound", L"name=r bound", L"a=own bound"}));
  auto* l = dynamic_cast<CLabelUI*>(built.manager.FindControl(L"l"));
  auto* m = dynamic_cast<CLabelUI*>(built.manager.FindControl(L"m"));
  ASSERT_TRUE(l && m);
  EXPECT_EQ(l->GetText(), L"");  // the later default has no text
  EXPECT_EQ(l->GetTextColor(), 0xFF0000FFu);
  EXPECT_EQ(m->GetText(), L"own");  // tags compare without regard to case

  // A shared default reaches other windows; a window's own default comes first.
  Built sharing, other;
  // A shared default from one window reaches a Progress in another, whose max of 50 clamps the
  // value 80; that window's own Label default still applies, and the first window finds the shared
  // list under "progress".
  Build(sharing,
        L"<Window><Default name=\"Progress\" value=\"max=&quot;50&quot;\" shared=\"true\"/><Control/></Window>");
  Build(other,
        L"<Window><Default name=\"Label\" value=\"text=&quot;mine&quot;\"/>"
        L"<Container><Progress name=\"p\" value=\"80\"/><Label name=\"l\"/></Container></Window>");
  EXPECT_EQ(dynamic_cast<CProgressUI*>(other.manager.FindControl(L"p"))->GetValue(), 50);
  EXPECT_EQ(other.manager.FindControl(L"l")->GetText(), L"mine");
  EXPECT_EQ(built.manager.GetDefaultAttributeList(L"progress"), L"max=\"50\"");
}

// %{n} is replaced by the text with that id, also inside texts that come from a Default; ID and
// VALUE ignore case, a later id 2 replaces the earlier one, and a negative id is never stored.
TEST(DialogBuilder, MultiLanguageTextsReplaceTheirIdsInControlTexts) {
  Built built;
  Build(built,
        L"<Window>"
        L"<MultiLanguage id=\"1\" value=\"시작\"/><MultiLanguage ID=\"2\" VALUE=\"{a}%{1}{/a}\"/>"
        L"<MultiLanguage id=\"2\" value=\"later\"/><MultiLanguage id=\"-3\" value=\"negative\"/>"
        L"<Default name=\"Button\" value=\"text=&quot;%{2}&quot;\"/>"
        L"<Container><Label name=\"whole\" text=\"%{1}\"/>"
        L"<Label name=\"within\" text=\"[%{1}] %{9} %{x} %{-3} %{ 1} %{1\"/><Button name=\"b\"/></Container>"
        L"</Window>");
  EXPECT_EQ(built.manager.FindControl(L"whole")->GetText(), L"시작");
  // Unknown ids and what is not an id stay as written.
  EXPECT_EQ(built.manager.FindControl(L"within")->GetText(), L"[시작] %{9} %{x} %{-3} %{ 1} %{1");
  EXPECT_EQ(built.manager.FindControl(L"b")->GetText(), L"later");  // the later text, through a default
}

// Image elements load pictures by name when the dialog is built: red.png with its red mask reads
// back transparent, a resource is found by "file" or "res" as the same cached picture, and names
// that are neither files nor resources give nothing.
TEST(DialogBuilder, ImagesAreLoadedAheadUnderTheirNames) {
  testing_support::ScratchDir scratch;
  ASSERT_EQ(std::system(("convert -size 2x1 xc:'#FF0000' PNG32:'" + (scratch / "red.png").string() + "'").c_str()), 0);
  CWindowManagerUI manager;
  manager.SetSkinSource(SkinSource::Folder(scratch.path()));
  CDialogBuilder builder;
  ASSERT_TRUE(builder.GetMarkup().Load(
      L"<Window><Image name=\"red.png\" mask=\"#FF0000\"/><Image name=\"keys_picture\" restype=\"png\"/>"
      L"<Image name=\"shared_picture\" restype=\"PNG\" shared=\"true\"/><Image name=\"missing.png\"/>"
      L"<Image mask=\"#000000\"/><Control/></Window>"));
  // "shared_picture" is no resource: nothing is kept under that name.
  ASSERT_TRUE(manager.AttachDialog(builder.Create(nullptr, &manager)));
  // The Image element's mask holds for a descriptor naming the picture without one.
  const auto red = manager.GetPicture(PictureDescriptor::Parse(L"red.png"));
  ASSERT_NE(red, nullptr);
  EXPECT_TRUE(red->hasAlpha);
  EXPECT_EQ(red->at(0, 0), 0u);
  // An executable resource by name and type, found by "file" or "res".
  const auto resource = manager.GetPicture(PictureDescriptor::Parse(L"file='keys_picture'"));
  ASSERT_NE(resource, nullptr);
  EXPECT_EQ(resource->at(1, 1), 0xFFA0522Du);
  EXPECT_EQ(manager.GetPicture(PictureDescriptor::Parse(L"res='keys_picture'")), resource);
  EXPECT_EQ(manager.GetPicture(PictureDescriptor::Parse(L"shared_picture")), nullptr);
  EXPECT_EQ(manager.GetPicture(PictureDescriptor::Parse(L"missing.png")), nullptr);

  // A shared one reaches other windows.
  CWindowManagerUI first, second;
  // Added as shared on the first window, the picture is found from the second.
  first.AddImage(L"keys_picture", L"PNG", std::nullopt, true);
  EXPECT_EQ(second.GetPicture(PictureDescriptor::Parse(L"keys_picture"))->at(0, 0), 0xFFA0522Du);
}

}  // namespace
