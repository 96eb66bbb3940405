// CDialogBuilder: builds a window's controls from its description.
//
// Steps: read and parse the description; apply the resource elements among the children of
// "Window" in document order ("Font", "Image", "Default", "MultiLanguage"; their attribute names
// compare without regard to case); apply the window attributes in document order (both only when
// a manager is given); then build the controls. Each control element becomes a control (toolkit
// tag, else the builder callback's), its children are built first, then it is attached to its
// parent and bound to the manager, and then it gets the "Default" attributes of its tag and its
// own attributes, each in written order. The first control element is the root. A tag nobody
// knows is skipped with its children. Used on the thread of the window it builds. It makes the
// toolkit's controls, so it sits above ui/core and ui/control.
#pragma once

#include <memory>
#include <string_view>

#include "ui/core/control.h"
#include "ui/core/notify.h"
#include "ui/markup/markup.h"

namespace SkinUI {

class CWindowManagerUI;
class CContainerUI;
class SkinSource;

class CDialogBuilder {
 public:
  // The deepest nesting of control elements built; a deeper description is refused.
  static constexpr int kMaxNesting = 256;

  // Reads the description `skinFile` from `source` and builds it. Null when it cannot be read or
  // parsed (GetMarkup() has the error text), holds no control or nests controls deeper than
  // kMaxNesting.
  std::unique_ptr<CControlUI> Create(std::wstring_view skinFile, const SkinSource& source,
                                     IDialogBuilderCallback* callback, CWindowManagerUI* manager);
  // Builds the description already loaded in GetMarkup().
  std::unique_ptr<CControlUI> Create(IDialogBuilderCallback* callback, CWindowManagerUI* manager);

  CMarkup& GetMarkup() { return xml_; }

  // A control for a toolkit tag (compared without regard to case), or null.
  static std::unique_ptr<CControlUI> CreateToolkitControl(std::wstring_view tag);

 private:
  void ApplyFont(const CMarkupNode& node, CWindowManagerUI* manager);
  // Builds the control elements among `first` and its siblings into `parent` (null: answers the
  // first as the root) at nesting `depth` (1 for the root). Answers the root. Past kMaxNesting it
  // builds nothing more and marks the description refused.
  std::unique_ptr<CControlUI> Parse(CMarkupNode first, CContainerUI* parent, CWindowManagerUI* manager, int depth = 1);

  // The built root, or null when the description turned out too deep.
  std::unique_ptr<CControlUI> UnlessTooDeep(std::unique_ptr<CControlUI> root) const;

  CMarkup xml_;
  IDialogBuilderCallback* pCallback_ = nullptr;
  bool bTooDeep_ = false;
};

}  // namespace SkinUI
