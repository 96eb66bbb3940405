// TEventUI: what the window manager tells one control (pointer, keys, focus, timers).
//
// The manager turns window messages into these and hands them to the control concerned with
// DoEvent. A value type, used on the window's thread.
#pragma once

#include "platform/types.h"

namespace SkinUI {

class CControlUI;

enum class EventType {
  MouseEnter,
  MouseLeave,
  MouseMove,
  ButtonDown,
  ButtonUp,
  DblClick,
  KeyDown,
  KeyUp,
  Char,
  SetFocus,
  KillFocus,
  Timer,
};

struct TEventUI {
  EventType Type = EventType::MouseMove;
  CControlUI* pSender = nullptr;
  DWORD dwTimestamp = 0;
  POINT ptMouse{};   // client coordinates
  WPARAM chKey = 0;  // virtual key (KeyDown, KeyUp) or character (Char)
  WORD wKeyState = 0;
  WPARAM wParam = 0;  // the timer id for Timer
  LPARAM lParam = 0;
};

}  // namespace SkinUI
