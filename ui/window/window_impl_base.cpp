/*
 * Drives a frameless skinned window. HandleMessage sends each message to its On… handler, and
 * whatever that handler marks unhandled goes to the manager pm_ and then to CWindowWnd's default
 * processing. WM_CREATE opens the skin source and builds the controls through CDialogBuilder, with
 * this object as the builder callback. It attaches them to pm_ and only then calls InitWindow, so
 * overrides can look controls up. The non-client handlers remove the system frame, find the resize
 * edges from the manager's sizeBox and ask the manager for caption dragging.
 */
#include "ui/window/window_impl_base.h"

#include <cstdio>
#include <cstdlib>

#include "platform/window/message_box.h"
#include "platform/window/monitor.h"
#include "platform/window/paint.h"
#include "ui/markup/attribute_values.h"
#include "ui/skin/skin_resource.h"
#include "ui/skin/skin_source.h"
#include "ui/window/dialog_builder.h"

namespace SkinUI {
namespace {

// The answer OnNcCalcSize gives after it has clamped a maximized window's client rectangle.
constexpr LRESULT kNcCalcSizeRedraw = 768;

RECT WorkAreaOf(HWND hWnd) {
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(hWnd, MONITOR_DEFAULTTONEAREST), &monitor);
  return monitor.rcWork;
}

}  // namespace

WindowImplBase::WindowImplBase() {
  // Notify hands every notification to NotifyPump, which finds this entry and calls OnClick for
  // "click".
  AddEntry(L"click", L"", [this](TNotifyUI& msg) { OnClick(msg); });
}

// Empty hook, called once from OnCreate after the controls are attached and the notifier is added.
void WindowImplBase::InitWindow() {}

void WindowImplBase::OnClick(TNotifyUI& msg) {
  if (!msg.pSender) return;
  const std::wstring& name = msg.pSender->GetName();
  // Minimize, maximize and restore go through WM_SYSCOMMAND rather than direct calls, so
  // OnSysCommand sees them and swaps the maximize and restore buttons.
  if (name == L"closebtn")
    Close(1);
  else if (name == L"minbtn")
    SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  else if (name == L"maxbtn")
    SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  else if (name == L"restorebtn")
    SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM wParam) {
  if (wParam == VK_ESCAPE) {
    Close(1);
    return 1;
  }
  return 0;
}

UILIB_RESOURCETYPE WindowImplBase::GetResourceType() const { return UILIB_FILE; }
std::wstring WindowImplBase::GetZIPFileName() const { return L""; }
LPCWSTR WindowImplBase::GetResourceID() const { return L""; }

// Left unhandled so pm_ and CWindowWnd's default processing still see WM_CLOSE and WM_DESTROY;
// overrides can act first.
LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& bHandled) {
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  // A minimized window leaves the message to the manager and the default processing.
  if (IsIconic(hWnd_)) {
    bHandled = false;
    return 0;
  }
  // Otherwise the message is handled here, so the default non-client painting never runs.
  // Deactivation (wParam 0) answers TRUE and activation answers FALSE.
  return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM wParam, LPARAM lParam, bool&) {
  // When not maximized the message is handled with 0 and the rectangle is left untouched, so the
  // client area covers the whole window and no system frame remains.
  if (!IsZoomed(hWnd_)) return 0;
  // With wParam set, lParam points to NCCALCSIZE_PARAMS whose first rectangle is the proposed
  // client area; otherwise lParam is that rectangle itself.
  RECT* client = wParam ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lParam)->rgrc[0] : reinterpret_cast<RECT*>(lParam);
  // Clamping to the work area means a proposed (-8,-8,1928,1088) with work area (0,0,1920,1040)
  // becomes (0,0,1920,1040), so nothing spills past the usable screen.
  const RECT work = WorkAreaOf(hWnd_);
  *client = {std::max(client->left, work.left), std::max(client->top, work.top), std::min(client->right, work.right),
             std::min(client->bottom, work.bottom)};
  return kNcCalcSizeRedraw;
}

// Handled without drawing, so no system frame or caption is painted.
LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&) { return 0; }

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
  // lParam holds screen coordinates; they are converted to client coordinates to compare with the
  // client rectangle.
  POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
  ScreenToClient(hWnd_, &pt);
  RECT client;
  GetClientRect(hWnd_, &client);
  // Resize edges exist only when not maximized; a maximized window answers only caption or client.
  if (!IsZoomed(hWnd_)) {
    const RECT& box = pm_.GetWindowAttributes().sizeBox;
    // sizeBox gives each edge's band width. With sizeBox (4,4,4,4) and an 800x600 client, (2,2)
    // answers HTTOPLEFT, (2,300) HTLEFT and (400,598) HTBOTTOM. The tests are strict, so x 0 to 3
    // is the left band.
    if (pt.y < client.top + box.top) {
      if (pt.x < client.left + box.left) return HTTOPLEFT;
      if (pt.x > client.right - box.right) return HTTOPRIGHT;
      return HTTOP;
    }
    if (pt.y > client.bottom - box.bottom) {
      if (pt.x < client.left + box.left) return HTBOTTOMLEFT;
      if (pt.x > client.right - box.right) return HTBOTTOMRIGHT;
      return HTBOTTOM;
    }
    if (pt.x < client.left + box.left) return HTLEFT;
    if (pt.x > client.right - box.right) return HTRIGHT;
  }
  // Outside the bands, the manager decides whether the point drags the window.
  return pm_.IsCaptionDragPoint(pt, client) ? HTCAPTION : HTCLIENT;
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool& bHandled) {
  auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
  MONITORINFO monitor;
  GetMonitorInfoW(MonitorFromWindow(hWnd_, MONITOR_DEFAULTTONEAREST), &monitor);
  const RECT& work = monitor.rcWork;
  // ptMaxPosition is relative to the monitor, so the work area's offset from the monitor's corner
  // places a maximized window on the work area; the largest tracking size is the work area's size.
  info->ptMaxPosition = {work.left - monitor.rcMonitor.left, work.top - monitor.rcMonitor.top};
  info->ptMaxTrackSize = {Width(work), Height(work)};
  const SIZE& minInfo = pm_.GetWindowAttributes().minInfo;
  info->ptMinTrackSize = {minInfo.cx, minInfo.cy};
  bHandled = false;  // the manager applies "mininfo" and "maxinfo" too
  return 0;
}

// Each expansion is a handler that leaves its message to pm_ and the default processing; overrides
// set bHandled themselves.
#define SKINUI_NOT_HANDLED(Handler)                                       \
  LRESULT WindowImplBase::Handler(UINT, WPARAM, LPARAM, bool& bHandled) { \
    bHandled = false;                                                     \
    return 0;                                                             \
  }
SKINUI_NOT_HANDLED(OnMouseWheel)
SKINUI_NOT_HANDLED(OnMouseHover)
SKINUI_NOT_HANDLED(OnChar)
SKINUI_NOT_HANDLED(OnKeyDown)
SKINUI_NOT_HANDLED(OnKillFocus)
SKINUI_NOT_HANDLED(OnSetFocus)
SKINUI_NOT_HANDLED(OnLButtonDown)
SKINUI_NOT_HANDLED(OnLButtonUp)
SKINUI_NOT_HANDLED(OnMouseMove)
SKINUI_NOT_HANDLED(HandleCustomMessage)
#undef SKINUI_NOT_HANDLED

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, bool& bHandled) {
  // A nonzero roundCorner clips the window to a rounded rectangle, rebuilt on each size change
  // because the region matches the window's size.
  const SIZE corner = pm_.GetWindowAttributes().roundCorner;
  if (wParam != SIZE_MINIMIZED && (corner.cx != 0 || corner.cy != 0)) {
    RECT rc;
    GetWindowRect(hWnd_, &rc);
    // SetWindowRgn takes coordinates relative to the window's top left, so the screen rectangle is
    // moved to the origin: (100,50,900,650) becomes (0,0,800,600).
    OffsetRect(&rc, -rc.left, -rc.top);
    SetWindowRgn(hWnd_, CreateRoundRectRgn(rc.left, rc.top, rc.right, rc.bottom, corner.cx, corner.cy), TRUE);
  }
  // Unhandled, so pm_ and the default processing still see WM_SIZE.
  bHandled = false;
  return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT uMsg, WPARAM wParam, LPARAM lParam, bool&) {
  // The system uses the low four bits of the command, so they are masked before comparing.
  // SC_CLOSE becomes WM_CLOSE, so OnClose and its overrides decide.
  if ((wParam & 0xFFF0) == SC_CLOSE) {
    SendMessage(WM_CLOSE);
    return 0;
  }
  const bool zoomed = IsZoomed(hWnd_);
  // Default processing runs here directly because bHandled stays true, so HandleMessage will not
  // run it again; the zoom state is read before and after it.
  const LRESULT result = CWindowWnd::HandleMessage(uMsg, wParam, lParam);
  if (zoomed != static_cast<bool>(IsZoomed(hWnd_))) {
    CControlUI* maxButton = pm_.FindControl(L"maxbtn");
    CControlUI* restoreButton = pm_.FindControl(L"restorebtn");
    // zoomed is the state before the command. Leaving maximized shows the maximize button and
    // hides restore, and entering it does the reverse; either button may be absent.
    if (maxButton) maxButton->SetVisible(zoomed);
    if (restoreButton) restoreButton->SetVisible(!zoomed);
  }
  return result;
}

bool WindowImplBase::OpenSkinSource() {
  // An empty resource path is filled from the instance path and GetSkinFolder() before any source
  // is opened.
  std::filesystem::path folder = GetSkinResourcePath();
  if (folder.empty()) {
    folder = CWindowManagerUI::GetInstancePath() / GetSkinFolder();
    SetSkinResourcePath(folder);
  }
  switch (GetResourceType()) {
    case UILIB_ZIP:
      if (!OpenSkinPackageFile(folder / GetZIPFileName())) {
        // An unreadable zip file fails the description with "Error opening zip file".
        pm_.SetSkinSource(SkinSource::Package(std::make_shared<ZipArchive>(std::vector<std::uint8_t>{})));
        return true;
      }
      break;
    case UILIB_ZIPRESOURCE:
      // Without the package resource no source is set, and OnCreate returns with no controls.
      if (!OpenSkinPackageResource(CWindowManagerUI::GetInstance(), GetResourceID())) return false;
      break;
    default:  // files in the resource folder (and, for UILIB_RESOURCE, the description elsewhere)
      pm_.SetSkinSource(SkinSource::Folder(folder));
      return true;
  }
  // Both package cases end here, with the source taken from CurrentSkinSource for GetSkinFolder().
  pm_.SetSkinSource(CurrentSkinSource(GetSkinFolder()));
  return true;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
  // WS_CLIPSIBLINGS and WS_CLIPCHILDREN are added to GetStyle's style, which lacks WS_CAPTION. The
  // SetWindowPos below with SWP_FRAMECHANGED makes the system recompute the frame for that style.
  SetWindowLongW(hWnd_, GWL_STYLE, GetStyle() | static_cast<LONG>(WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
  RECT client;
  GetClientRect(hWnd_, &client);
  // The frame is applied again; the window keeps the place it was created at.
  SetWindowPos(hWnd_, nullptr, 0, 0, Width(client), Height(client), SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOZORDER);

  // The manager is bound to the window before the skin source is set on it and before this object
  // becomes its message filter.
  pm_.Init(hWnd_);
  pm_.AddMessageFilter(this);
  if (!OpenSkinSource()) return 0;  // no package: the window stays without controls

  // The builder calls CreateControl on this window for tags the toolkit does not know.
  CDialogBuilder builder;
  std::unique_ptr<CControlUI> root;
  // UILIB_RESOURCE loads the description from the executable itself; every other type reads
  // GetSkinFile() through the skin source just set on pm_.
  if (GetResourceType() != UILIB_RESOURCE)
    root = builder.Create(GetSkinFile(), pm_.GetSkinSource(), this, &pm_);
  else if (builder.GetMarkup().LoadFromResource(CWindowManagerUI::GetInstance(), ParseInteger(GetSkinFile())))
    root = builder.Create(this, &pm_);  // the skin file names the "xml" resource by number
  if (!root) {
    MessageBoxW(nullptr, L"加载资源文件失败", L"SkinUI", MB_OK | MB_ICONERROR);
    // _Exit does not flush stdio, so buffered output is written first.
    std::fflush(nullptr);
    std::_Exit(1);  // at once: other threads may be running, static objects stay as they are
  }
  // The notifier is added only after the controls are attached, and InitWindow runs last so it
  // sees both.
  pm_.AttachDialog(std::move(root));
  pm_.AddNotifier(this);
  InitWindow();
  return 0;
}

// Without WS_CAPTION the window shows no system caption; OnNcHitTest answers HTCAPTION for
// dragging instead.
LONG WindowImplBase::GetStyle() { return GetWindowLongW(hWnd_, GWL_STYLE) & ~static_cast<LONG>(WS_CAPTION); }

LRESULT WindowImplBase::HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) {
  LRESULT lRes = 0;
  // Every message starts as handled; a handler that clears bHandled passes it to pm_ and, if pm_
  // does not take it, to default processing.
  bool bHandled = true;
  switch (uMsg) {
    case WM_CREATE: lRes = OnCreate(uMsg, wParam, lParam, bHandled); break;
    case WM_DESTROY: lRes = OnDestroy(uMsg, wParam, lParam, bHandled); break;
    case WM_SIZE: lRes = OnSize(uMsg, wParam, lParam, bHandled); break;
    case WM_SETFOCUS: lRes = OnSetFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_KILLFOCUS: lRes = OnKillFocus(uMsg, wParam, lParam, bHandled); break;
    case WM_CLOSE: lRes = OnClose(uMsg, wParam, lParam, bHandled); break;
    case WM_GETMINMAXINFO: lRes = OnGetMinMaxInfo(uMsg, wParam, lParam, bHandled); break;
    case WM_NCCALCSIZE: lRes = OnNcCalcSize(uMsg, wParam, lParam, bHandled); break;
    case WM_NCHITTEST: lRes = OnNcHitTest(uMsg, wParam, lParam, bHandled); break;
    case WM_NCPAINT: lRes = OnNcPaint(uMsg, wParam, lParam, bHandled); break;
    case WM_NCACTIVATE: lRes = OnNcActivate(uMsg, wParam, lParam, bHandled); break;
    case WM_KEYDOWN: lRes = OnKeyDown(uMsg, wParam, lParam, bHandled); break;
    case WM_CHAR: lRes = OnChar(uMsg, wParam, lParam, bHandled); break;
    case WM_SYSCOMMAND: lRes = OnSysCommand(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEMOVE: lRes = OnMouseMove(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONDOWN: lRes = OnLButtonDown(uMsg, wParam, lParam, bHandled); break;
    case WM_LBUTTONUP: lRes = OnLButtonUp(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEWHEEL: lRes = OnMouseWheel(uMsg, wParam, lParam, bHandled); break;
    case WM_MOUSEHOVER: lRes = OnMouseHover(uMsg, wParam, lParam, bHandled); break;
    default: lRes = HandleCustomMessage(uMsg, wParam, lParam, bHandled); break;
  }
  if (bHandled) return lRes;
  if (pm_.MessageHandler(uMsg, wParam, lParam, lRes)) return lRes;
  return CWindowWnd::HandleMessage(uMsg, wParam, lParam);
}

void WindowImplBase::OnFinalMessage(HWND) {
  // Removed so pm_ no longer calls back into this object once its window is gone.
  pm_.RemoveMessageFilter(this);
  pm_.RemoveNotifier(this);
  pm_.ReapObjects(pm_.GetRoot());
  pm_.ReleasePictures();  // the object may outlive its window (the login window does)
}

void WindowImplBase::Notify(TNotifyUI& msg) { NotifyPump(msg); }

LRESULT WindowImplBase::MessageHandler(UINT uMsg, WPARAM wParam, LPARAM, bool&) {
  // Only Return and Escape key presses reach ResponseDefaultKeyEvent; the base answers 0 for
  // Return.
  if (uMsg == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return ResponseDefaultKeyEvent(wParam);
  return 0;
}

// Null makes the builder skip an unknown tag together with its children.
CControlUI* WindowImplBase::CreateControl(const std::wstring&) { return nullptr; }

}  // namespace SkinUI
