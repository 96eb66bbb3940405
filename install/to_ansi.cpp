/*
 * Converts wide text to narrow text through the ANSI code page.
 */
#include "install/to_ansi.h"

#include "platform/codepage/codepage.h"

std::string ToAnsi(const std::wstring& text) { return platform::ToCodePage(CP_ACP, text); }
