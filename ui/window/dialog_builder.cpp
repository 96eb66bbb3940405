/*
 * Builds a tree of controls from a window description. Create loads the markup. When the root is
 * "Window", it first applies the root's Font, Image, Default and MultiLanguage children and then
 * its own attributes to the manager, and builds the controls from the root's first child; any
 * other root is built as a control itself. Parse walks siblings, creating each control from a
 * toolkit tag or through the callback, recursing into containers, and then setting the control's
 * manager and attributes. Nesting past kMaxNesting sets bTooDeep_, which makes Create answer null
 * even when part of the tree was built.
 */
#include "ui/window/dialog_builder.h"

#include <optional>

#include "ui/control/activex.h"
#include "ui/control/button.h"
#include "ui/control/label.h"
#include "ui/control/option.h"
#include "ui/control/progress.h"
#include "ui/control/text.h"
#include "ui/control/vertical_layout.h"
#include "ui/control/web_browser.h"
#include "ui/core/container.h"
#include "ui/core/window_manager.h"
#include "ui/markup/attribute_values.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {
namespace {

// Resource elements: children of "Window" that are not controls.
bool IsResourceTag(std::wstring_view tag) {
  // Parse skips these tags at every depth, so a resource element placed among controls is ignored
  // rather than built.
  return EqualsIgnoringCase(tag, L"Font") || EqualsIgnoringCase(tag, L"Image") || EqualsIgnoringCase(tag, L"Default") ||
         EqualsIgnoringCase(tag, L"MultiLanguage");
}

// The value of a resource element's attribute, its name compared without regard to case.
std::optional<std::wstring_view> Attribute(const CMarkupNode& node, std::wstring_view name) {
  for (int i = 0; i < node.GetAttributeCount(); ++i)
    if (EqualsIgnoringCase(node.GetAttributeName(i), name)) return node.GetAttributeValue(i);
  return std::nullopt;
}

bool Flag(const CMarkupNode& node, std::wstring_view name) {
  return ParseBool(Attribute(node, name).value_or(L""), LetterCase::IgnoringCase);
}

// "Image": name (required), restype, mask, shared.
void ApplyImage(const CMarkupNode& node, CWindowManagerUI& manager) {
  const std::wstring name(Attribute(node, L"name").value_or(L""));
  // An element without a name is ignored. The mask stays empty unless the attribute is given, so
  // an absent mask differs from a mask of colour 0.
  if (name.empty()) return;
  std::optional<DWORD> mask;
  if (const auto value = Attribute(node, L"mask")) mask = ParseColor(*value);
  manager.AddImage(name, std::wstring(Attribute(node, L"restype").value_or(L"")), mask, Flag(node, L"shared"));
}

// "Default": name (the control class), value (its attribute list), shared.
void ApplyDefault(const CMarkupNode& node, CWindowManagerUI& manager) {
  const auto name = Attribute(node, L"name");
  const auto value = Attribute(node, L"value");
  // An empty value is accepted, but a missing value, or a missing or empty name, drops the
  // element.
  if (name && !name->empty() && value) manager.AddDefaultAttributeList(*name, *value, Flag(node, L"shared"));
}

// "MultiLanguage": id (at least 0), value (the text).
void ApplyMultiLanguage(const CMarkupNode& node, CWindowManagerUI& manager) {
  const auto id = Attribute(node, L"id");
  const auto value = Attribute(node, L"value");
  // A negative id such as -1 drops the element, as does a missing value.
  if (id && !id->empty() && value && ParseInteger(*id) >= 0) manager.AddMultiLanguageString(ParseInteger(*id), *value);
}

}  // namespace

std::unique_ptr<CControlUI> CDialogBuilder::CreateToolkitControl(std::wstring_view tag) {
  // Tags match without regard to case. Null lets Parse ask the callback for a control it does not
  // know.
  if (EqualsIgnoringCase(tag, L"Control")) return std::make_unique<CControlUI>();
  if (EqualsIgnoringCase(tag, L"Container")) return std::make_unique<CContainerUI>();
  if (EqualsIgnoringCase(tag, L"VerticalLayout")) return std::make_unique<CVerticalLayoutUI>();
  if (EqualsIgnoringCase(tag, L"Button")) return std::make_unique<CButtonUI>();
  if (EqualsIgnoringCase(tag, L"Label")) return std::make_unique<CLabelUI>();
  if (EqualsIgnoringCase(tag, L"Text")) return std::make_unique<CTextUI>();
  if (EqualsIgnoringCase(tag, L"Option")) return std::make_unique<COptionUI>();
  if (EqualsIgnoringCase(tag, L"Progress")) return std::make_unique<CProgressUI>();
  if (EqualsIgnoringCase(tag, L"ActiveX")) return std::make_unique<CActiveXUI>();
  if (EqualsIgnoringCase(tag, L"WebBrowser")) return std::make_unique<CWebBrowserUI>();
  return nullptr;
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(std::wstring_view skinFile, const SkinSource& source,
                                                   IDialogBuilderCallback* callback, CWindowManagerUI* manager) {
  // A description that cannot be loaded answers null before the callback is stored.
  if (!xml_.LoadFromFile(skinFile, source)) return nullptr;
  return Create(callback, manager);
}

std::unique_ptr<CControlUI> CDialogBuilder::Create(IDialogBuilderCallback* callback, CWindowManagerUI* manager) {
  pCallback_ = callback;
  // Reset on each build, so a builder can be used again after a description that was too deep.
  bTooDeep_ = false;
  const CMarkupNode root = xml_.GetRoot();
  if (!root.IsValid()) return nullptr;
  if (!EqualsIgnoringCase(root.GetName(), L"Window")) return UnlessTooDeep(Parse(root, nullptr, manager));

  // Without a manager the resource elements and window attributes are skipped, but the controls
  // are still built.
  if (manager) {
    for (CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
      const std::wstring_view tag = node.GetName();
      if (EqualsIgnoringCase(tag, L"Font"))
        ApplyFont(node, manager);
      else if (EqualsIgnoringCase(tag, L"Image"))
        ApplyImage(node, *manager);
      else if (EqualsIgnoringCase(tag, L"Default"))
        ApplyDefault(node, *manager);
      else if (EqualsIgnoringCase(tag, L"MultiLanguage"))
        ApplyMultiLanguage(node, *manager);
    }
    // Window attributes are applied after all resource children, whatever their place in the
    // markup.
    for (int i = 0; i < root.GetAttributeCount(); ++i)
      manager->SetWindowAttribute(root.GetAttributeName(i), root.GetAttributeValue(i));
  }
  return UnlessTooDeep(Parse(root.GetChild(), nullptr, manager));
}

std::unique_ptr<CControlUI> CDialogBuilder::UnlessTooDeep(std::unique_ptr<CControlUI> root) const {
  return bTooDeep_ ? nullptr : std::move(root);
}

void CDialogBuilder::ApplyFont(const CMarkupNode& node, CWindowManagerUI* manager) {
  // id starts at -1, so a font without an id fails the check below.
  int id = -1;
  TFontInfo font;
  bool shared = false;
  bool isDefault = false;
  for (int i = 0; i < node.GetAttributeCount(); ++i) {
    const std::wstring_view name = node.GetAttributeName(i);
    const std::wstring_view value = node.GetAttributeValue(i);
    // Every value is parsed as a flag up front; only the boolean keys use the result.
    const bool flag = ParseBool(value, LetterCase::IgnoringCase);
    if (EqualsIgnoringCase(name, L"id"))
      id = ParseInteger(value);
    else if (EqualsIgnoringCase(name, L"name"))
      font.sFontName = value.substr(0, kMaxFontFaceLength);
    else if (EqualsIgnoringCase(name, L"size"))
      font.iSize = ParseInteger(value);
    else if (EqualsIgnoringCase(name, L"bold"))
      font.bBold = flag;
    else if (EqualsIgnoringCase(name, L"underline"))
      font.bUnderline = flag;
    else if (EqualsIgnoringCase(name, L"italic"))
      font.bItalic = flag;
    else if (EqualsIgnoringCase(name, L"default"))
      isDefault = flag;
    else if (EqualsIgnoringCase(name, L"shared"))
      shared = flag;
  }
  if (id < 0 || font.sFontName.empty()) return;  // both are required
  manager->AddFont(id, font, shared);
  // Only a font that passed the checks and was added can become the default.
  if (isDefault) manager->SetDefaultFont(font);
}

std::unique_ptr<CControlUI> CDialogBuilder::Parse(CMarkupNode first, CContainerUI* parent, CWindowManagerUI* manager,
                                                  int depth) {
  // Every level costs stack here and in every walk of the control tree later: a description
  // deeper than any window needs is refused before it can exhaust the stack.
  if (depth > kMaxNesting) {
    bTooDeep_ = true;
    return nullptr;
  }
  std::unique_ptr<CControlUI> root;
  for (CMarkupNode node = first; node.IsValid(); node = node.GetSibling()) {
    const std::wstring_view tag = node.GetName();
    if (IsResourceTag(tag)) continue;

    std::unique_ptr<CControlUI> control = CreateToolkitControl(tag);
    // The unique_ptr takes ownership of the raw pointer the callback returns.
    if (!control && pCallback_) control.reset(pCallback_->CreateControl(std::wstring(tag)));
    if (!control) continue;  // unknown: skipped with its children

    // Children are built before this control joins its parent, so its subtree is complete when it
    // is added. The children of a control that is not a container are skipped.
    if (node.HasChildren()) {
      if (auto* container = dynamic_cast<CContainerUI*>(control.get()))
        Parse(node.GetChild(), container, manager, depth + 1);
    }
    CControlUI* built = control.get();
    // Children go to the parent in markup order. At the top level only the first control is kept;
    // a later one is destroyed when continue leaves its scope.
    if (parent)
      parent->Add(std::move(control));
    else if (!root)
      root = std::move(control);
    else
      continue;  // only the first control element at the top becomes the root

    // The children received the manager during their own Parse call, before this control receives
    // it here.
    built->SetManager(manager, parent);
    // The class's default attributes first, so the element's own override them.
    if (manager)
      ForEachListedAttribute(
          manager->GetDefaultAttributeList(tag),
          [built](std::wstring_view name, std::wstring_view value) { built->SetAttribute(name, value); });
    // The element's own attributes follow, in markup order.
    for (int i = 0; i < node.GetAttributeCount(); ++i)
      built->SetAttribute(node.GetAttributeName(i), node.GetAttributeValue(i));
  }
  return root;
}

}  // namespace SkinUI
