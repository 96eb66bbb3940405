// MessageBoxW: a small window of our own with the text, the title and an OK button, run by a
// loop on the calling thread.
#include "platform/window/message_box.h"

#include <cstdio>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/gdi/gdi.h"
#include "platform/window/input.h"
#include "platform/window/monitor.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

namespace {

// Sizes in pixels for the box. The button is placed from the bottom-right corner: with 360 by 150
// it spans x 260 to 344 and y 106 to 136, and both painting and hit testing use these same
// coordinates.
constexpr int kWidth = 360;
constexpr int kHeight = 150;
const RECT kButton{kWidth - 100, kHeight - 44, kWidth - 16, kHeight - 14};
constexpr wchar_t kClassName[] = L"QeldMessageBox";

// Lives on MessageBoxW's stack and is reached by the window through GWLP_USERDATA. done is the
// only exit condition of the modal loop.
struct BoxState {
  std::wstring text;
  bool done = false;
};

// state is null for any message that arrives before WM_NCCREATE stores the pointer, which is why
// every use of it checks for null.
LRESULT boxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto* state = reinterpret_cast<BoxState*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  switch (msg) {
    // lpCreateParams is the &state passed as the last argument to CreateWindowExW. TRUE lets
    // creation go on.
    case WM_NCCREATE:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                        reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC hdc = BeginPaint(hwnd, &ps);
      RECT all{0, 0, kWidth, kHeight};
      // The brushes are created on every paint and deleted once EndPaint has released the DC.
      HBRUSH background = CreateSolidBrush(RGB(240, 240, 240));
      HBRUSH button = CreateSolidBrush(RGB(225, 225, 225));
      FillRect(hdc, &all, background);
      FillRect(hdc, &kButton, button);
      SetBkMode(hdc, TRANSPARENT);
      SetTextColor(hdc, RGB(0, 0, 0));
      // Leaves 56 pixels at the bottom for the button row. With these sizes the text wraps within
      // x 16 to 344 and y 16 to 94, and DT_NOPREFIX shows '&' literally.
      RECT textBox{16, 16, kWidth - 16, kHeight - 56};
      DrawTextW(hdc, state ? state->text.c_str() : L"", -1, &textBox, DT_WORDBREAK | DT_NOPREFIX);
      // A copy, because DrawTextW takes a non-const rectangle and kButton is const.
      RECT ok = kButton;
      DrawTextW(hdc, L"OK", -1, &ok, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      EndPaint(hwnd, &ps);
      DeleteObject(background);
      DeleteObject(button);
      return 0;
    }
    case WM_LBUTTONUP: {
      POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      // Only a release inside the button closes the box. DestroyWindow leads to WM_DESTROY, which
      // sets done.
      if (PtInRect(&kButton, p)) DestroyWindow(hwnd);
      return 0;
    }
    case WM_KEYDOWN:
      // Enter, Escape and Space all close the box the same way OK does.
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_SPACE) DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      if (state) state->done = true;
      return 0;
    default: return DefWindowProcW(hwnd, msg, wParam, lParam);
  }
}

void registerClass() {
  WNDCLASSEXW wc;
  wc.lpfnWndProc = boxProc;
  wc.lpszClassName = kClassName;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  RegisterClassExW(&wc);  // already registered by an earlier box: fine
}

}  // namespace

// The type flags are ignored and the answer is always IDOK.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT) {
  BoxState state;
  state.text = text ? text : L"";
  registerClass();
  int x = 0, y = 0;
  // Centres the box in the work area. For a work area of 0,0 to 1920,1040 this gives x = 780 and y
  // = 445.
  if (HMONITOR monitor = MonitorFromWindow(owner, MONITOR_DEFAULTTOPRIMARY)) {
    MONITORINFO info;
    GetMonitorInfoW(monitor, &info);
    x = info.rcWork.left + (info.rcWork.right - info.rcWork.left - kWidth) / 2;
    y = info.rcWork.top + (info.rcWork.bottom - info.rcWork.top - kHeight) / 2;
  }
  HWND box = CreateWindowExW(0, kClassName, caption ? caption : L"", WS_POPUP | WS_CAPTION | WS_SYSMENU, x, y, kWidth,
                             kHeight, owner, nullptr, nullptr, &state);
  if (!box) {  // no display: say it on standard error
    std::string line = platform::ToUtf8(caption ? caption : L"") + ": " + platform::ToUtf8(state.text) + "\n";
    std::fputs(line.c_str(), stderr);
    return IDOK;
  }
  // Records whether the owner was enabled, so that only an owner this call disabled is enabled
  // again afterwards.
  const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
  if (ownerWasEnabled) EnableWindow(owner, FALSE);
  ShowWindow(box, SW_SHOW);
  SetFocus(box);
  MSG msg;
  bool quit = false;
  int quitCode = 0;
  while (!state.done) {
    // Only this box's messages and what the system makes (paint, timers) run meanwhile.
    if (!GetMessageW(&msg, nullptr, 0, 0)) {
      // WM_QUIT ends the loop early. Its exit code is kept and posted again once cleanup is done,
      // so the caller's own loop sees it too.
      quit = true;
      quitCode = static_cast<int>(msg.wParam);
      break;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  // The box still exists when the loop was left through WM_QUIT rather than through WM_DESTROY.
  if (IsWindow(box)) DestroyWindow(box);
  if (ownerWasEnabled) EnableWindow(owner, TRUE);
  if (quit) PostQuitMessage(quitCode);
  return IDOK;
}
