// DOM names of the keys of the desktop's virtual key codes, for KeyInput.
#pragma once

#include <string>

namespace platform::browser {

struct KeyName {
  std::string key;   // DOM key value: "Tab", "a", "A", "ArrowLeft"; empty when unknown
  std::string code;  // DOM code: "Tab", "KeyA", "ArrowLeft"; empty when unknown
};

// The names of a virtual key (VK_BACK = 8, VK_TAB = 9, 'A' = 65 ...). Letters give the upper-case
// key when `shift` is held.
KeyName KeyNameOf(int virtualKey, bool shift = false);

}  // namespace platform::browser
