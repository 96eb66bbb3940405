// The web browser object's own window (a child of the host's window): it shows the page's latest
// picture, gives the page its mouse input and takes the focus when clicked, so that the host
// passes the page its keys (TranslateAccelerator).
#include <mutex>

#include "platform/browser/key_names.h"
#include "platform/browser/web_browser.h"
#include "platform/browser/web_browser_object.h"
#include "platform/codepage/codepage.h"
#include "platform/com/com_runtime.h"
#include "platform/window/input.h"
#include "platform/window/key_text.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"

namespace platform::browser {

namespace {

WebBrowserObject* ObjectOf(HWND hwnd) {
  return reinterpret_cast<WebBrowserObject*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

int Modifiers() {
  int modifiers = 0;
  if (GetKeyState(VK_SHIFT) & 0x8000) modifiers |= kShift;
  if (GetKeyState(VK_CONTROL) & 0x8000) modifiers |= kControl;
  if (GetKeyState(VK_MENU) & 0x8000) modifiers |= kAlt;
  return modifiers;
}

LRESULT ViewProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_NCCREATE: {
      auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
      break;
    }
    case WM_PAINT: {
      // Inside a layered window only the layered picture shows, and the host takes the page into
      // it with WM_PRINT: painting here would only give the view a full-size picture of its own.
      if (GetWindowLongW(GetAncestor(hwnd, GA_ROOT), GWL_EXSTYLE) & WS_EX_LAYERED) {
        ValidateRect(hwnd, nullptr);
        return 0;
      }
      PAINTSTRUCT paint;
      HDC hdc = BeginPaint(hwnd, &paint);
      RECT client{};
      GetClientRect(hwnd, &client);
      if (auto* object = ObjectOf(hwnd)) object->PaintView(hdc, client);
      EndPaint(hwnd, &paint);
      return 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL:
      if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN) SetFocus(hwnd);
      if (auto* object = ObjectOf(hwnd)) object->ForwardMouse(message, wParam, lParam);
      return 0;
    case WM_DESTROY:
      if (auto* object = ObjectOf(hwnd)) object->OnViewDestroyed();
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      break;
    default: break;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

void RegisterViewClass() {
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc;
    wc.lpfnWndProc = ViewProc;
    wc.lpszClassName = kWebBrowserViewClass;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    RegisterClassExW(&wc);
  });
}

}  // namespace

HWND CreateViewWindow(HWND parent, const RECT& position, WebBrowserObject* object) {
  RegisterViewClass();
  const int width = std::max<LONG>(1, position.right - position.left);
  const int height = std::max<LONG>(1, position.bottom - position.top);
  return CreateWindowExW(0, kWebBrowserViewClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, position.left,
                         position.top, width, height, parent, nullptr, nullptr, object);
}

void WebBrowserObject::PaintView(HDC hdc, const RECT& client) {
  Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, hdc, &client, nullptr, nullptr, 0);
}

void WebBrowserObject::ForwardMouse(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!page_) return;
  MouseInput input;
  input.x = GET_X_LPARAM(lParam);
  input.y = GET_Y_LPARAM(lParam);
  input.modifiers = Modifiers();
  switch (message) {
    case WM_MOUSEMOVE:
      input.type = MouseInput::Type::Moved;
      input.button = (wParam & MK_LBUTTON) ? MouseInput::Button::Left : MouseInput::Button::None;
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK: input.type = MouseInput::Type::Pressed; break;
    case WM_MOUSEWHEEL: {
      POINT point{input.x, input.y};  // screen coordinates
      if (view_) ScreenToClient(view_, &point);
      input.type = MouseInput::Type::Wheel;
      input.x = point.x;
      input.y = point.y;
      input.deltaY = -GET_WHEEL_DELTA_WPARAM(wParam) * 100.0 / WHEEL_DELTA;  // one notch: 100 pixels down or up
      page_->Mouse(input);
      return;
    }
    default: input.type = MouseInput::Type::Released; break;
  }
  if (message == WM_RBUTTONUP) {
    // The host decides about the context menu; this browser shows none either way.
    if (auto handler = UIHandler()) {
      POINT screen{input.x, input.y};
      if (view_) ClientToScreen(view_, &screen);
      handler->ShowContextMenu(0, &screen, nullptr, nullptr);
    }
  }
  if (message != WM_MOUSEMOVE) {
    const bool left = message == WM_LBUTTONDOWN || message == WM_LBUTTONUP || message == WM_LBUTTONDBLCLK;
    const bool right = message == WM_RBUTTONDOWN || message == WM_RBUTTONUP || message == WM_RBUTTONDBLCLK;
    input.button = left ? MouseInput::Button::Left : right ? MouseInput::Button::Right : MouseInput::Button::Middle;
    input.clickCount = (message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK) ? 2 : 1;
  }
  page_->Mouse(input);
}

HRESULT WebBrowserObject::TranslateAccelerator(LPMSG message) {
  if (!message || !page_) return S_FALSE;
  if (message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return S_FALSE;
  // The host sees the key first; what it takes does not reach the page.
  if (auto handler = UIHandler())
    if (handler->TranslateAccelerator(message, nullptr, 0) == S_OK) return S_OK;
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  KeyInput key;
  key.modifiers = Modifiers();
  switch (message->message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
      const KeyName name = KeyNameOf(static_cast<int>(message->wParam), shift);
      key.key = name.key;
      key.code = name.code;
      key.virtualKey = static_cast<int>(message->wParam);
      // The key's text goes with the key press (the page then sees keydown, keypress, input).
      std::u32string typed = win::TakeKeyText(*message);
      if (!typed.empty())
        key.text = ToUtf8(std::wstring(typed.begin(), typed.end()));
      else if (name.key.size() == 1 && !(key.modifiers & (kControl | kAlt)))
        key.text = name.key;
      key.type = key.text.empty() ? KeyInput::Type::RawKeyDown : KeyInput::Type::KeyDown;
      break;
    }
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      const KeyName name = KeyNameOf(static_cast<int>(message->wParam), shift);
      key.key = name.key;
      key.code = name.code;
      key.virtualKey = static_cast<int>(message->wParam);
      key.type = KeyInput::Type::KeyUp;
      break;
    }
    case WM_CHAR:
    case WM_SYSCHAR: {
      const wchar_t ch = static_cast<wchar_t>(message->wParam);
      key.text = ToUtf8(std::wstring_view(&ch, 1));
      key.key = key.text;
      key.type = KeyInput::Type::Char;
      break;
    }
    default: return S_FALSE;
  }
  page_->Key(key);
  // Escape is the page's and also the window's (a skinned window closes on it), as the platform
  // browser leaves keys that are no accelerator of its own to the host.
  if (message->message == WM_KEYDOWN && message->wParam == VK_ESCAPE) return S_FALSE;
  return S_OK;
}

}  // namespace platform::browser
