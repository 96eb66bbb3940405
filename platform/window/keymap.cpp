/*
 * Maps X keysyms to virtual-key codes. Letters of either case, digits, keypad digits and F1-F12
 * are mapped by their offset within contiguous ranges, and named keys go through the switch.
 * Keypad navigation keys share the main keys' codes, and anything else gives 0.
 */
#include "platform/window/keymap.h"

#include <X11/keysym.h>

#include "platform/window/virtual_keys.h"

namespace platform::win {

WPARAM VirtualKeyFromKeysym(KeySym k) {
  // Both cases give the uppercase code: XK_q gives 'Q'.
  if (k >= XK_a && k <= XK_z) return 'A' + (k - XK_a);
  if (k >= XK_A && k <= XK_Z) return 'A' + (k - XK_A);
  if (k >= XK_0 && k <= XK_9) return '0' + (k - XK_0);
  // XK_KP_3 gives VK_NUMPAD0 + 3.
  if (k >= XK_KP_0 && k <= XK_KP_9) return VK_NUMPAD0 + (k - XK_KP_0);
  if (k >= XK_F1 && k <= XK_F12) return VK_F1 + (k - XK_F1);
  switch (k) {
    case XK_BackSpace: return VK_BACK;
    case XK_Tab:
    case XK_ISO_Left_Tab: return VK_TAB;
    // Keypad Enter gives VK_RETURN, the same as the main Enter key.
    case XK_Return:
    case XK_KP_Enter: return VK_RETURN;
    case XK_Escape: return VK_ESCAPE;
    case XK_space: return VK_SPACE;
    case XK_Prior:
    case XK_KP_Prior: return VK_PRIOR;
    case XK_Next:
    case XK_KP_Next: return VK_NEXT;
    case XK_End:
    case XK_KP_End: return VK_END;
    case XK_Home:
    case XK_KP_Home: return VK_HOME;
    case XK_Left:
    case XK_KP_Left: return VK_LEFT;
    case XK_Up:
    case XK_KP_Up: return VK_UP;
    case XK_Right:
    case XK_KP_Right: return VK_RIGHT;
    case XK_Down:
    case XK_KP_Down: return VK_DOWN;
    case XK_Insert:
    case XK_KP_Insert: return VK_INSERT;
    case XK_Delete:
    case XK_KP_Delete: return VK_DELETE;
    case XK_Shift_L:
    case XK_Shift_R: return VK_SHIFT;
    case XK_Control_L:
    case XK_Control_R: return VK_CONTROL;
    case XK_Alt_L:
    case XK_Alt_R: return VK_MENU;
    case XK_Pause: return VK_PAUSE;
    case XK_Caps_Lock: return VK_CAPITAL;
    case XK_KP_Multiply: return VK_MULTIPLY;
    case XK_KP_Add: return VK_ADD;
    case XK_KP_Subtract: return VK_SUBTRACT;
    case XK_KP_Decimal: return VK_DECIMAL;
    case XK_KP_Divide: return VK_DIVIDE;
    default: return 0;
  }
}

}  // namespace platform::win
