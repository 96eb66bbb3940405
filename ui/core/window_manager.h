// CWindowManagerUI: what one skinned window owns besides its native window.
//
//   control tree   the root control (owned), the name table, hit testing by point
//   layout         "layout needed" and the dirty rectangle that painting consumes
//   window         the window attributes of the description (size, caption, min/max sizes,
//                  layered picture and opacity, whole-window opacity, no activation, dirty
//                  outline, default colours, custom values)
//   resources      the window's font table and default font, named pictures ("Image"), default
//                  attributes of control classes ("Default"), texts by id ("MultiLanguage");
//                  the process-wide shared fonts, pictures and defaults
//   pictures       where pictures are read from, the window's decoded-picture table and the
//                  colour adjustment of pictures marked "hsl"
//   notifications  notifiers and message filters; synchronous and queued notification sending
//   messages       (window_manager_messages.cpp) the native window it serves: messages turned
//                  into control events, painting, timers of controls, focus, accelerator
//                  translators, native child windows; pre-translation and the message loop
//   layered        (window_manager_layered.cpp) the 10 ms refresh of a layered window's picture
//   process        the module instance (SetInstance)
//
// A manager and everything it owns belong to the thread of its window; only the shared font
// table, the instance and the list of managers are process-wide (and locked or set before any
// window exists).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/types.h"
#include "platform/window/messages.h"
#include "ui/core/control.h"
#include "ui/core/font_info.h"
#include "ui/core/notify.h"
#include "ui/render/dib_canvas.h"
#include "ui/render/hsl.h"
#include "ui/render/picture_cache.h"
#include "ui/render/picture_descriptor.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

// The window attributes a description gives ("Window" element).
struct WindowAttributes {
  SIZE initSize{};
  RECT caption{};  // drag area: left to (width - right) across, top to bottom down
  SIZE minInfo{};  // each part applies only when above 0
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
  DWORD linkFontColor = 0xFF0000FF;       // links of "Text" controls
  DWORD linkHoverFontColor = 0xFFD3215F;  // the link under the pointer
  DWORD selectedColor = 0xFFBAE4FF;       // behind selected options
};

// The timer of a layered window's refresh, and its period.
inline constexpr UINT_PTR kLayeredUpdateTimerId = 0x2000;
inline constexpr UINT kLayeredUpdatePeriodMs = 10;
// Message numbers from WM_APP on: the toolkit owns WM_APP up to WM_APP_FIRST_WINDOW_MESSAGE - 1
// and never uses a number above; the windows built on it (the launcher's, the tests') number theirs
// from WM_APP_FIRST_WINDOW_MESSAGE on (the launcher's progress message is
// WM_APP_FIRST_WINDOW_MESSAGE itself), so the two never meet.
// The message that delivers queued notifications.
inline constexpr UINT WM_APP_NOTIFY = WM_APP + 1;
inline constexpr UINT WM_APP_FIRST_WINDOW_MESSAGE = WM_APP + 0x100;
// The colour of the "showdirty" outline around each repainted area.
inline constexpr DWORD kDirtyOutlineColor = 0xFFFF0000;
// The WM_PRINT flags a native child window is captured with.
inline constexpr LPARAM kNativeWindowPrintFlags = 0x35;

class CWindowManagerUI {
 public:
  CWindowManagerUI() = default;
  ~CWindowManagerUI();

  // Process-wide: the module whose resources hold the skin package, set before any window.
  static void SetInstance(HINSTANCE instance);
  static HINSTANCE GetInstance();
  // The folder of the running executable.
  static std::filesystem::path GetInstancePath();

  // Binds the manager to its window: takes a device context of it and enters the process-wide
  // list of managers.
  void Init(HWND hWnd);
  HWND GetPaintWindow() const { return hWndPaint_; }
  HDC GetPaintDC() const { return hDcPaint_; }
  bool IsLayered() const { return window_.layered; }
  // Handles a message of the window: true when it did (lRes then holds the answer).
  bool MessageHandler(UINT uMsg, WPARAM wParam, LPARAM lParam, LRESULT& lRes);
  // Paints the layered window's dirty area and shows it (what each 10 ms tick does when dirty).
  void PaintLayered();
  // The picture a layered window showed last (client size; empty before the first refresh).
  const DibCanvas& GetLayeredPicture() const { return layerCanvas_; }
  // Frees the window's pictures (layered and off-screen pictures, decoded skin pictures and their
  // bitmaps) while it is hidden or gone; the next showing decodes and paints them again in full.
  void ReleasePictures();
  // The bytes the window's pictures hold (layered and off-screen pictures, the layered image's
  // stretched alpha, bitmaps of decoded pictures).
  std::size_t PictureBytes() const;

  // Pre-translation of a message taken from the thread's queue: the accelerator translators, then
  // the message filters of the window's manager (of every ancestor's manager for a child window).
  // Answers whether the message was consumed.
  static bool TranslateMessage(const MSG* pMsg);
  // Runs the thread's message loop with pre-translation until WM_QUIT; answers its code.
  static int MessageLoop();
  // One step of a loop: pre-translation, then TranslateMessage and DispatchMessageW unless the
  // message was consumed.
  static void DispatchLoopMessage(const MSG& msg);

  // Focus: sends "killfocus" and "setfocus" and the matching control events.
  CControlUI* GetFocus() const { return pFocus_; }
  void SetFocus(CControlUI* control);

  // Timers of controls, delivered as Timer events with the control's own id.
  bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
  bool KillTimer(CControlUI* control, UINT id);
  void KillTimer(CControlUI* control);

  // Native child windows shown through a layered window's picture (captured with WM_PRINT).
  // Adding one marks its area dirty.
  bool AddNativeWindow(CControlUI* control, HWND hChildWnd);
  bool RemoveNativeWindow(HWND hChildWnd);

  bool AddTranslateAccelerator(ITranslateAccelerator* translator);
  bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

  // Drawing resources: the native font for a font id (-1 or unknown: the default font) and the
  // bitmap holding a decoded picture, both made on first use and kept with the window. Once the
  // bitmap is made, the picture table keeps only the picture's size and alpha flag.
  HFONT GetFontHandle(int id);
  const DibCanvas* GetPictureBitmap(const PictureDescriptor& descriptor, const Picture& picture);
  CWindowManagerUI(const CWindowManagerUI&) = delete;
  CWindowManagerUI& operator=(const CWindowManagerUI&) = delete;

  // Control tree. Attaching binds every control to this window, builds the name table and asks
  // for a layout; a previous root is destroyed.
  bool AttachDialog(std::unique_ptr<CControlUI> root);
  CControlUI* GetRoot() const { return pRoot_.get(); }
  // The control with that name (exact comparison; of two with one name, the later in the tree).
  CControlUI* FindControl(std::wstring_view name) const;
  // The innermost visible control under a point in client coordinates, or null.
  CControlUI* FindControl(POINT pt) const;
  // Forgets every reference to a control (and its children) that is going away.
  void ReapObjects(CControlUI* control);

  // Layout and invalidation.
  void NeedUpdate() { bUpdateNeeded_ = true; }
  bool IsUpdateNeeded() const { return bUpdateNeeded_; }
  // Lays the tree out in the client rectangle when a layout is due.
  void UpdateLayout(const RECT& client);
  void Invalidate(const RECT& rc);
  const RECT& GetDirtyRect() const { return rcDirty_; }
  void ClearDirtyRect() { rcDirty_ = {}; }

  // Window attributes. Names compare without regard to case except "noactivate",
  // "layeredopacity" and "layeredimage"; unknown names become custom values (first one wins).
  // "noactivate" and "opacity" reach the native window at once (WS_EX_NOACTIVATE; WS_EX_LAYERED
  // with SetLayeredWindowAttributes).
  void SetWindowAttribute(std::wstring_view name, std::wstring_view value);
  const WindowAttributes& GetWindowAttributes() const { return window_; }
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
  void SetDefaultFont(const TFontInfo& font) { defaultFont_ = font; }
  const TFontInfo& GetDefaultFontInfo() const { return defaultFont_; }

  // Pictures, read from the skin source (or the resources of the instance) and kept once decoded
  // (failures too).
  void SetSkinSource(SkinSource source) { skinSource_ = std::move(source); }
  const SkinSource& GetSkinSource() const { return skinSource_; }
  std::shared_ptr<const Picture> GetPicture(const PictureDescriptor& descriptor);
  const PictureCache& GetPictureCache() const { return pictures_; }
  // "Image": loads a picture ahead under its name: the package entry of that name, or with
  // `resType` the executable resource; `mask` (when given) becomes transparent. Descriptors naming
  // it get this picture. Answers false when it cannot be had.
  bool AddImage(const std::wstring& name, const std::wstring& resType, std::optional<DWORD> mask, bool shared);
  // The colour adjustment of pictures marked "hsl" (hsl.h): hue 0 to 360, saturation and
  // lightness 0 to 200; 180, 100, 100 leaves them as they are. A change repaints the window.
  void SetHSL(bool useHSL, short hue, short saturation, short lightness);
  bool IsUseHSL() const { return bUseHSL_; }
  const HslAdjustment& GetHSL() const { return hsl_; }

  // "Default": attributes a control class (its tag, compared without regard to case) gets before
  // its own, as a list of name="value" pairs; the window's, else the process-wide shared ones
  // ("" when none).
  void AddDefaultAttributeList(std::wstring_view controlClass, std::wstring_view attributes, bool shared);
  std::wstring GetDefaultAttributeList(std::wstring_view controlClass) const;
  // "MultiLanguage": texts by id. A control's text names one as "%{id}" (anywhere in the text);
  // ResolveText replaces every such reference with a known id's text.
  void AddMultiLanguageString(int id, std::wstring_view text);
  const std::wstring* GetMultiLanguageString(int id) const;
  std::wstring ResolveText(std::wstring_view text) const;

  // Notifications. Synchronous sending calls the sender's own handlers, then every notifier in
  // the order they were added.
  bool AddNotifier(INotifyUI* notifier);
  bool RemoveNotifier(INotifyUI* notifier);
  void SendNotify(TNotifyUI& msg);
  // Queued sending (`async`): a repeat of a queued type from the same control replaces it, and the
  // window gets WM_APP_NOTIFY once, on which the queue is delivered in order.
  void SendNotify(CControlUI* sender, std::wstring_view type, WPARAM wParam = 0, LPARAM lParam = 0, bool async = false);
  bool AddMessageFilter(IMessageFilterUI* filter);
  bool RemoveMessageFilter(IMessageFilterUI* filter);
  const std::vector<IMessageFilterUI*>& GetMessageFilters() const { return messageFilters_; }
  POINT GetMousePos() const { return ptLastMousePos_; }

 private:
  struct ControlTimer {
    CControlUI* control;
    UINT localId;
    UINT_PTR windowId;
  };
  struct NativeWindow {
    CControlUI* control;
    HWND hwnd;
  };

  // Lays the tree out when due; the first layout after attaching sends "windowinit".
  void EnsureLayout();
  void PaintWindow();
  // Draws the control tree's part inside `area` (and nothing outside it).
  void PaintTree(HDC hDC, const RECT& area);
  void ArmLayeredTimer();
  void OnLayeredTimer();
  void DeliverQueuedNotifications();
  bool PreMessageHandler(const MSG& msg);
  void OnMouseEvent(UINT uMsg, WPARAM wParam, LPARAM lParam);
  void SetHover(CControlUI* control, POINT pt);
  static void SendEvent(CControlUI* control, EventType type, POINT pt, WPARAM key = 0, WPARAM wParam = 0);
  // Captures the visible native child windows meeting `dirty` into the layered picture.
  void CaptureNativeWindows(const RECT& dirty);
  // Applies the layered image's alpha to the dirty area of the layered picture.
  void ApplyLayeredMask(const RECT& dirty, const RECT& client);
  // "showdirty": outlines the area just painted.
  void OutlineDirty(HDC hDC, const RECT& area);
  // Makes the native window translucent as "opacity" says.
  void ApplyOpacity();

  HWND hWndPaint_ = nullptr;
  HDC hDcPaint_ = nullptr;
  bool bFirstLayout_ = true;
  bool bLayeredTimerArmed_ = false;
  CControlUI* pFocus_ = nullptr;
  CControlUI* pEventHover_ = nullptr;
  CControlUI* pEventClick_ = nullptr;
  std::vector<ControlTimer> timers_;
  UINT_PTR nextTimerId_ = 0x4000;
  std::vector<NativeWindow> nativeWindows_;
  std::vector<ITranslateAccelerator*> translators_;
  std::vector<TNotifyUI> asyncNotify_;
  bool bAsyncNotifyPosted_ = false;
  DibCanvas offscreen_;                   // non-layered painting
  DibCanvas layerCanvas_;                 // the layered window's picture
  std::vector<std::uint8_t> layerAlpha_;  // the layered image's alpha stretched over the client area
  std::map<std::wstring, HFONT> fontHandles_;
  std::map<std::wstring, DibCanvas> pictureBitmaps_;  // by the pictures' cache keys ("|hsl": adjusted)
  bool bUseHSL_ = false;
  HslAdjustment hsl_;
  std::map<std::wstring, std::wstring, std::less<>> defaultAttributes_;  // by lower-case class
  std::map<int, std::wstring> texts_;

  std::unique_ptr<CControlUI> pRoot_;
  std::map<std::wstring, CControlUI*, std::less<>> names_;
  bool bUpdateNeeded_ = false;
  RECT rcDirty_{};
  WindowAttributes window_;
  std::map<std::wstring, std::wstring, std::less<>> windowCustomAttributes_;
  std::map<int, TFontInfo> fonts_;
  TFontInfo defaultFont_;
  SkinSource skinSource_;
  PictureCache pictures_;
  std::vector<INotifyUI*> notifiers_;
  std::vector<IMessageFilterUI*> messageFilters_;
  POINT ptLastMousePos_{-1, -1};
};

}  // namespace SkinUI
