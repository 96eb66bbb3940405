/*
 * Keeps one caret per thread, as a window and a rectangle held in thread_local state. CreateCaret
 * sets the caret and SetCaretPos moves it without changing its size. The getters and DestroyCaret
 * report failure until a caret exists.
 */
#include "platform/window/caret.h"

namespace {

struct Caret {
  HWND window = nullptr;
  RECT rect{};
};

thread_local Caret caret;

}  // namespace

BOOL CreateCaret(HWND hwnd, HBITMAP, int width, int height) {
  if (!hwnd || width < 0 || height < 0) return FALSE;
  caret.window = hwnd;
  caret.rect = RECT{0, 0, width, height};
  return TRUE;
}

BOOL DestroyCaret() {
  if (!caret.window) return FALSE;
  caret = Caret{};
  return TRUE;
}

BOOL SetCaretPos(int x, int y) {
  if (!caret.window) return FALSE;
  const LONG width = caret.rect.right - caret.rect.left, height = caret.rect.bottom - caret.rect.top;
  // Width and height are kept: a 2x16 caret moved to (10, 5) becomes (10, 5)-(12, 21).
  caret.rect = RECT{x, y, x + width, y + height};
  return TRUE;
}

BOOL GetCaretPos(LPPOINT point) {
  if (!point || !caret.window) return FALSE;
  *point = POINT{caret.rect.left, caret.rect.top};
  return TRUE;
}

namespace platform {

bool GetThreadCaret(HWND* window, RECT* rect) {
  if (!caret.window) return false;
  if (window) *window = caret.window;
  if (rect) *rect = caret.rect;
  return true;
}

}  // namespace platform
