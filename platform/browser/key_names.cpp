/*
 * Maps a virtual key code to its DOM key and code names by range checks first (letters, digits, F
 * keys) and then a table of single keys; a code it does not cover gives two empty names.
 */
#include "platform/browser/key_names.h"

namespace platform::browser {

KeyName KeyNameOf(int vk, bool shift) {
  if (vk >= 'A' && vk <= 'Z') {
    // Only letters depend on `shift`: 65 gives key "a", or "A" when shifted, and its code is
    // "KeyA" either way.
    char letter = static_cast<char>(shift ? vk : vk - 'A' + 'a');
    return {std::string(1, letter), std::string("Key") + static_cast<char>(vk)};
  }
  // Digits ignore `shift`: 55 gives key "7" and code "Digit7".
  if (vk >= '0' && vk <= '9')
    return {std::string(1, static_cast<char>(vk)), std::string("Digit") + static_cast<char>(vk)};
  if (vk >= 0x70 && vk <= 0x7B) {  // F1 to F12
    // The offset from 0x70 counts from F1, so 0x7B gives "F12" for both names.
    std::string name = "F" + std::to_string(vk - 0x70 + 1);
    return {name, name};
  }
  switch (vk) {
    case 0x08: return {"Backspace", "Backspace"};
    case 0x09: return {"Tab", "Tab"};
    case 0x0D: return {"Enter", "Enter"};
    // These three modifiers always report the left-hand key's code.
    case 0x10: return {"Shift", "ShiftLeft"};
    case 0x11: return {"Control", "ControlLeft"};
    case 0x12: return {"Alt", "AltLeft"};
    case 0x1B: return {"Escape", "Escape"};
    case 0x20: return {" ", "Space"};
    case 0x21: return {"PageUp", "PageUp"};
    case 0x22: return {"PageDown", "PageDown"};
    case 0x23: return {"End", "End"};
    case 0x24: return {"Home", "Home"};
    case 0x25: return {"ArrowLeft", "ArrowLeft"};
    case 0x26: return {"ArrowUp", "ArrowUp"};
    case 0x27: return {"ArrowRight", "ArrowRight"};
    case 0x28: return {"ArrowDown", "ArrowDown"};
    case 0x2D: return {"Insert", "Insert"};
    case 0x2E: return {"Delete", "Delete"};
    // Both names empty marks the key as unknown.
    default: return {};
  }
}

}  // namespace platform::browser
