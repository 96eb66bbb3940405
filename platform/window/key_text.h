// Internal: the text a key press typed, kept from the X event until TranslateMessage asks for it.
// Owner thread only (thread-local).
#pragma once

#include <string>

#include "platform/window/messages.h"

namespace platform::win {

void RememberKeyText(const MSG& keyDown, std::u32string text);
std::u32string TakeKeyText(const MSG& keyDown);  // empty when the message carries no text

}  // namespace platform::win
