// CWindowManagerUI: what one skinned window owns besides its native window.
//
//   control tree   the root control (owned), the name table, hit testing by point
//   layout         "layout needed" and the dirty rectangle that painting consumes
//   window         the window attributes of the description (size, caption, min/max sizes,
//                  layered picture and opacity, default colours, custom values)
//   fonts          the window's font table and default font; the process-wide shared fonts
//   pictures       where pictures are read from and the window's decoded-picture table
//   notifications  notifiers and message filters; synchronous notification sending
//
// A manager and everything it owns belong to the thread of its window; only the shared font
// table is process-wide (and locked).
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "ui/core/control.h"
#include "ui/core/font_info.h"
#include "ui/core/notify.h"
#include "ui/render/picture_cache.h"
#include "ui/render/picture_descriptor.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

// The window attributes a description gives ("Window" element).
struct WindowAttributes {
  SIZE initSize{};
  RECT caption{};      // drag area: left to (width - right) across, top to bottom down
  SIZE minInfo{};      // each part applies only when above 0
  SIZE maxInfo{};
  RECT sizeBox{};
  SIZE roundCorner{};
  bool showDirty = false;
  bool noActivate = false;
  std::optional<BYTE> opacity;  // whole-window constant opacity
  bool layered = false;         // set by "layeredimage"
  PictureDescriptor layeredImage;
  BYTE layeredOpacity = 255;
  DWORD disabledFontColor = 0xFF808080;
  DWORD defaultFontColor = 0xFF000000;
  DWORD linkFontColor = 0xFF0000FF;
  DWORD linkHoverFontColor = 0xFF0000FF;
  DWORD selectedColor = 0xFF0000FF;
};

class CWindowManagerUI {
 public:
  CWindowManagerUI() = default;
  ~CWindowManagerUI();
  CWindowManagerUI(const CWindowManagerUI&) = delete;
  CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;

  // Control tree. Attaching binds every control to this window, builds the name table and asks
  // for a layout; a previous root is destroyed.
  bool AttachDialog(std::unique_ptr<CControlUI> root);
  CControlUI* GetRoot() const { return m_pRoot.get(); }
  // The control with that name (exact comparison; of two with one name, the later in the tree).
  CControlUI* FindControl(std::wstring_view name) const;
  // The innermost visible control under a point in client coordinates, or null.
  CControlUI* FindControl(POINT pt) const;
  // Forgets every reference to a control (and its children) that is going away.
  void ReapObjects(CControlUI* control);

  // Layout and invalidation.
  void NeedUpdate() { m_bUpdateNeeded = true; }
  bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
  // Lays the tree out in the client rectangle when a layout is due.
  void UpdateLayout(const RECT& client);
  void Invalidate(const RECT& rc);
  const RECT& GetDirtyRect() const { return m_rcDirty; }
  void ClearDirtyRect() { m_rcDirty = {}; }

  // Window attributes. Names compare without regard to case except "noactivate",
  // "layeredopacity" and "layeredimage"; unknown names become custom values (first one wins).
  void SetWindowAttribute(std::wstring_view name, std::wstring_view value);
  const WindowAttributes& GetWindowAttributes() const { return m_window; }
  const std::wstring* GetWindowCustomAttribute(std::wstring_view name) const;
  // Whether a press at `pt` (client coordinates) in a client area `client` drags the window:
  // inside the caption area, over a control that is not a button, option or text.
  bool IsCaptionDragPoint(POINT pt, const RECT& client) const;

  // Fonts: the window's table, then the process-wide shared one; a later font with the same id
  // replaces the earlier.
  void AddFont(int id, const TFontInfo& font, bool shared);
  const TFontInfo* GetFont(int id) const;
  // The font with that id, else the window's default font.
  const TFontInfo& GetFontInfo(int id) const;
  void SetDefaultFont(const TFontInfo& font) { m_defaultFont = font; }
  const TFontInfo& GetDefaultFontInfo() const { return m_defaultFont; }

  // Pictures, read from the skin source and kept once decoded (failures too).
  void SetSkinSource(SkinSource source) { m_skinSource = std::move(source); }
  const SkinSource& GetSkinSource() const { return m_skinSource; }
  std::shared_ptr<const Picture> GetPicture(const PictureDescriptor& descriptor);
  const PictureCache& GetPictureCache() const { return m_pictures; }

  // Notifications. Synchronous sending calls the sender's own handlers, then every notifier in
  // the order they were added.
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(TNotifyUI& msg);
  void SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam = 0, LPARAM lParam = 0);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  const std::vector<IMessageFilterUI*>& GetMessageFilters() const { return m_messageFilters; }
  POINT GetMousePos() const { return m_ptLastMousePos; }

 private:
  std::unique_ptr<CControlUI> m_pRoot;
  std::map<std::wstring, CControlUI*, std::less<>> m_names;
  bool m_bUpdateNeeded = false;
  RECT m_rcDirty{};
  WindowAttributes m_window;
  std::map<std::wstring, std::wstring, std::less<>> m_windowCustomAttributes;
  std::map<int, TFontInfo> m_fonts;
  TFontInfo m_defaultFont;
  SkinSource m_skinSource;
  PictureCache m_pictures;
  std::vector<INotifyUI*> m_notifiers;
  std::vector<IMessageFilterUI*> m_messageFilters;
  POINT m_ptLastMousePos{-1, -1};
};

}  // namespace SkinUI
