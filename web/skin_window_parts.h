// What the login and pay windows share: the skin resource id, the "WebBrowserEx" builder tag,
// the style change and the browser lookup of InitWindow, and the two first navigations.
// Called on the window's own thread.
#pragma once

#include <string>

#include "platform/types.h"
#include "ui/core/window_manager.h"

class CWebBrowserExUI;

namespace web_windows {

// The skin package: executable resource "ZIPRES" 102.
extern const LPCWSTR kSkinResourceId;

// A new CWebBrowserExUI for the tag "WebBrowserEx" (any letter case), else null.
SkinUI::CControlUI* CreateBrowserControl(const std::wstring& tag);

// Clears WS_THICKFRAME and WS_MAXIMIZEBOX from the window's style.
void DropSizingFrame(HWND hwnd);

// The control named "browser" when it is a CWebBrowserExUI, else null.
CWebBrowserExUI* FindBrowser(const SkinUI::CWindowManagerUI& manager);

// Navigates to "about:blank" and at once (without waiting) to `address`; the address is the
// one that stays, and the page's calls are taken from its origin only (mPageOrigin).
void NavigateBlankThen(CWebBrowserExUI& browser, const std::string& address);

}  // namespace web_windows
