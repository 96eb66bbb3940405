// The caret: one per thread, owned by a window, kept as a position and a size.
//
// Nothing is drawn on screen by this layer; a window that shows the caret draws it from here
// (the browser host draws it into a layered window's picture). Calls affect the calling thread's
// caret only.
#pragma once

#include "platform/types.h"

// Makes `hwnd`'s caret of width x height pixels at (0, 0), replacing the thread's previous caret.
// `bitmap` is accepted and not used (a solid caret).
BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height);
BOOL DestroyCaret();
BOOL SetCaretPos(int x, int y);   // client coordinates of the caret's window
BOOL GetCaretPos(LPPOINT point);  // FALSE when the thread has no caret

namespace platform {

// The thread's caret: its window and its rectangle in that window's client coordinates.
bool GetThreadCaret(HWND* window, RECT* rect);

}  // namespace platform
