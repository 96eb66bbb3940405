/*
 * Keeps a process-wide registry of window classes keyed by name under one mutex. RegisterClassExW
 * copies a WNDCLASSEXW into a shared WindowClass, and FindClass hands that shared object to window
 * code. UnregisterClassW only drops the registry's reference, so windows that already hold a class
 * keep it. The cursor calls just remember a handle per thread.
 */
#include "platform/window/window_class.h"

#include <map>
#include <mutex>

#include "platform/last_error.h"
#include "platform/window/window_object.h"

namespace platform::win {

namespace {
struct Classes {
  std::mutex mutex;
  std::map<std::wstring, std::shared_ptr<const WindowClass>> byName;
  // Each successful registration takes the next atom; a rejected duplicate takes none.
  ATOM nextAtom = 0xC000;
};
Classes& classes() {
  static Classes* c = new Classes;
  return *c;
}
}  // namespace

std::shared_ptr<const WindowClass> FindClass(LPCWSTR name) {
  // Classes are looked up by string only, so an atom passed as the name finds nothing.
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  Classes& c = classes();
  std::lock_guard lock(c.mutex);
  auto it = c.byName.find(name);
  return it == c.byName.end() ? nullptr : it->second;
}

}  // namespace platform::win

using platform::win::WindowClass;

ATOM RegisterClassExW(const WNDCLASSEXW* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !*wc->lpszClassName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Only the style, procedure, cursor, brush and instance are kept; the extra byte counts, icons
  // and menu name are dropped.
  auto cls = std::make_shared<WindowClass>();
  cls->name = wc->lpszClassName;
  cls->style = wc->style;
  cls->proc = wc->lpfnWndProc;
  cls->cursor = wc->hCursor;
  cls->background = wc->hbrBackground;
  cls->instance = wc->hInstance;
  auto& c = platform::win::classes();
  std::lock_guard lock(c.mutex);
  if (c.byName.count(cls->name)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  c.byName[cls->name] = cls;
  return c.nextAtom++;
}

BOOL UnregisterClassW(LPCWSTR className, HINSTANCE) {
  if (!className || IS_INTRESOURCE(className)) return FALSE;
  auto& c = platform::win::classes();
  std::lock_guard lock(c.mutex);
  if (!c.byName.erase(className)) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  return TRUE;
}

BOOL GetClassInfoExW(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc) {
  auto cls = platform::win::FindClass(className);
  if (!cls || !wc) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  wc->style = cls->style;
  wc->lpfnWndProc = cls->proc;
  wc->hCursor = cls->cursor;
  wc->hbrBackground = cls->background;
  wc->hInstance = cls->instance;
  // The caller's own pointer is returned as the name, not the registry's copy.
  wc->lpszClassName = className;
  return TRUE;
}

HCURSOR LoadCursorW(HINSTANCE, LPCWSTR name) {
  return name == IDC_ARROW ? reinterpret_cast<HCURSOR>(const_cast<wchar_t*>(IDC_ARROW)) : nullptr;
}

HCURSOR SetCursor(HCURSOR cursor) {
  thread_local HCURSOR current = nullptr;
  HCURSOR previous = current;
  current = cursor;
  return previous;
}
