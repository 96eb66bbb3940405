/*
 * Helpers the web windows call from their skin hooks: the control factory, the style change and
 * browser lookup done in InitWindow, and the opening navigation.
 */
#include "web/skin_window_parts.h"

#include <cwctype>

#include "platform/codepage/codepage.h"
#include "platform/window/window.h"
#include "web/page_origin.h"
#include "web/web_browser_ex.h"

namespace web_windows {

const LPCWSTR kSkinResourceId = MAKEINTRESOURCEW(102);

namespace {

bool EqualsIgnoringCase(std::wstring_view a, std::wstring_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::towlower(a[i]) != std::towlower(b[i])) return false;
  return true;
}

}  // namespace

SkinUI::CControlUI* CreateBrowserControl(const std::wstring& tag) {
  if (EqualsIgnoringCase(tag, L"WebBrowserEx")) return new CWebBrowserExUI;  // owned by the control tree
  return nullptr;
}

void DropSizingFrame(HWND hwnd) {
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  // Without WS_THICKFRAME the border cannot be dragged to resize the window, and without
  // WS_MAXIMIZEBOX no maximize is offered.
  SetWindowLongW(hwnd, GWL_STYLE, style & ~static_cast<LONG>(WS_THICKFRAME | WS_MAXIMIZEBOX));
}

CWebBrowserExUI* FindBrowser(const SkinUI::CWindowManagerUI& manager) {
  SkinUI::CControlUI* control = manager.FindControl(L"browser");
  // GetInterface answers "WebBrowserEx" only on a CWebBrowserExUI, so the cast holds for any
  // non-null result.
  return control ? static_cast<CWebBrowserExUI*>(control->GetInterface(L"WebBrowserEx")) : nullptr;
}

void NavigateBlankThen(CWebBrowserExUI& browser, const std::string& address) {
  // The origin is set before either navigation, so the page's first external call is already
  // checked against it. The blank page has no http origin and cannot match.
  browser.mPageOrigin = web_bridge::OriginOf(address);
  browser.Navigate2(L"about:blank");
  browser.Navigate2(platform::FromCodePage(CP_OEMCP, address).c_str());
}

}  // namespace web_windows
