// A small modal message window: the text, the title and an OK button.
// Without a display the title and text go to standard error and the answer is IDOK.
#pragma once

#include "platform/types.h"

inline constexpr UINT MB_OK = 0x00000000;
inline constexpr UINT MB_ICONERROR = 0x00000010;
inline constexpr UINT MB_ICONWARNING = 0x00000030;
inline constexpr UINT MB_ICONINFORMATION = 0x00000040;
inline constexpr UINT MB_TOPMOST = 0x00040000;
inline constexpr int IDOK = 1;

// Runs its own message loop on the calling thread (other windows of the thread keep working);
// the owner is disabled meanwhile. A WM_QUIT arriving meanwhile ends the box and is posted again.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
