// Opening things the way the desktop shell would.
//
// ShellExecuteW opens web addresses (http and https only) in the user's default browser through
// `xdg-open`; a page or a game can therefore never make the launcher run a file. ShellExecuteA
// runs a shell script (a file ending in ".sh") with /bin/sh, detached and without a window;
// addresses are treated as by ShellExecuteW. Anything else is refused. Both return a value above
// 32 on success, as their namesakes do. Safe from any thread.
//
// Test seam: the environment variable QELD_URL_OPENER names the program used instead of xdg-open
// (it receives the address as its one argument).
#pragma once

#include <string>

#include "platform/types.h"

inline constexpr INT SE_ERR_ACCESSDENIED = 5;
inline constexpr INT SE_ERR_NOASSOC = 31;

HINSTANCE ShellExecuteW(HWND owner, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
HINSTANCE ShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters, LPCSTR directory, INT show);

namespace platform {

// True for an address with the scheme http or https (in any letter case) and something after it.
bool IsWebAddress(const std::string& address);

}  // namespace platform
