// CControlUI: the base of every control of a skinned window.
//
// A control has a name, a place in its window's control tree (parent, manager), a rectangle,
// sizing data for its container's layout (fixed position and size from "pos", minimum and
// maximum sizes, "float"), a text, a background picture and custom attributes. Attributes are
// applied one at a time by name in the order a description writes them; an attribute the
// control does not know is kept as a custom value (first occurrence wins) and has no effect.
// A control belongs to the thread of its window.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "ui/core/event.h"
#include "ui/core/notify.h"
#include "ui/geometry.h"
#include "ui/render/picture_descriptor.h"

namespace SkinUI {

class CWindowManagerUI;

class CControlUI {
 public:
  CControlUI() = default;
  virtual ~CControlUI();
  CControlUI(const CControlUI&) = delete;
  CControlUI& operator=(const CControlUI&) = delete;

  // The tag the control is made from ("Control", "Container", "Button" ...).
  virtual std::wstring_view GetClass() const;
  // The control as the kind named (compared without regard to case): "Control" answers this
  // control; a derived control answers its own kinds. Null for a kind it is not.
  virtual void* GetInterface(std::wstring_view name);

  const std::wstring& GetName() const { return sName_; }
  void SetName(std::wstring_view name) { sName_ = name; }

  // Tree.
  CWindowManagerUI* GetManager() const { return pManager_; }
  CControlUI* GetParent() const { return pParent_; }
  // Binds the control (and, for containers, its children) to a window.
  virtual void SetManager(CWindowManagerUI* manager, CControlUI* parent);
  // Visits the control and, for containers, every descendant, parents first.
  virtual void ForEach(const std::function<void(CControlUI&)>& visit);

  // Text.
  const std::wstring& GetText() const { return sText_; }
  virtual void SetText(std::wstring_view text);

  // Position and sizing.
  const RECT& GetPos() const { return rcItem_; }
  virtual void SetPos(const RECT& rc);
  bool IsFloat() const { return bFloat_; }
  void SetFloat(bool value);
  SIZE GetFixedXY() const { return cXY_; }
  int GetFixedWidth() const { return cxyFixed_.cx; }
  int GetFixedHeight() const { return cxyFixed_.cy; }
  int GetMinWidth() const { return cxyMin_.cx; }
  int GetMinHeight() const { return cxyMin_.cy; }
  int GetMaxWidth() const { return cxyMax_.cx; }
  int GetMaxHeight() const { return cxyMax_.cy; }
  // The rectangle a floating control takes inside a parent whose rectangle is `parent`.
  RECT FloatPos(const RECT& parent) const;

  bool IsVisible() const { return bVisible_; }
  virtual void SetVisible(bool value);
  bool IsEnabled() const { return bEnabled_; }
  void SetEnabled(bool value);

  // Background picture, drawn stretched over the control.
  const PictureDescriptor& GetBkImage() const { return bkImage_; }

  // Attributes.
  virtual void SetAttribute(std::wstring_view name, std::wstring_view value);
  // A custom value, or null when the control has none of that name.
  const std::wstring* GetCustomAttribute(std::wstring_view name) const;
  void AddCustomAttribute(std::wstring_view name, std::wstring_view value);

  // Hit testing: the innermost visible control under the point, or null.
  virtual CControlUI* FindControlAt(POINT pt);

  // Handlers called with every notification this control sends, before the window's notifiers.
  std::vector<std::function<void(TNotifyUI&)>> OnNotify;

  // Events from the window manager (pointer, keys, focus, timers).
  virtual void DoEvent(TEventUI& event);
  bool IsFocused() const { return bFocused_; }
  // Gives this control the keyboard focus of its window.
  void SetFocus();

  // Painting: draws the part of the control inside `rcPaint` on `hDC`: background picture,
  // state picture, text.
  virtual void DoPaint(HDC hDC, const RECT& rcPaint);
  virtual void PaintBkImage(HDC hDC);
  virtual void PaintStatusImage(HDC hDC);
  virtual void PaintText(HDC hDC);

  // Asks the window to repaint this control, or to lay it out (NeedUpdate) or its parent out
  // again (NeedParentUpdate) before the next paint.
  void Invalidate();
  void NeedUpdate();
  void NeedParentUpdate();
  bool IsUpdateNeeded() const { return bUpdateNeeded_; }

 protected:
  CWindowManagerUI* pManager_ = nullptr;
  CControlUI* pParent_ = nullptr;
  std::wstring sName_;
  std::wstring sText_;
  RECT rcItem_{};
  SIZE cXY_{};
  SIZE cxyFixed_{};
  SIZE cxyMin_{};
  SIZE cxyMax_{9999, 9999};
  bool bFloat_ = false;
  bool bVisible_ = true;
  bool bEnabled_ = true;
  bool bUpdateNeeded_ = true;
  bool bFocused_ = false;
  RECT rcPaint_{};  // the part being painted, during DoPaint
  PictureDescriptor bkImage_;
  std::map<std::wstring, std::wstring, std::less<>> customAttributes_;

 private:
  static std::optional<std::pair<SIZE CControlUI::*, LONG SIZE::*>> SizeAttribute(std::wstring_view name);
};

}  // namespace SkinUI
