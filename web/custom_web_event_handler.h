// The launcher's browser event handlers: CCustomWebEventHandler (login window) and
// CustomPayWebEventHandler (pay window), which behave alike.
//
// Each navigation start, of the page or of a frame, writes "BeforeNavigate2" and goes ahead; a
// new window whose address begins with "javascript" (exact case) is refused, any other is left to
// the browser; every host question gets the fixed answer of CWebBrowserEventHandler (no context
// menu, the browser keeps its keys, downloads save nothing). Stateless: one object may serve any
// number of controls. Called on the thread of the control's window.
#pragma once

#include <string>

#include "ui/control/web_browser_event_handler.h"

namespace web_events {

// True when the new window's address must be refused: at least 10 characters whose first 10 are
// exactly "javascript".
bool IsScriptAddress(const std::string& address);

// The behaviour both handler classes share.
class LauncherWebEventHandler : public SkinUI::CWebBrowserEventHandler {
 public:
  void BeforeNavigate2(IDispatch* pDisp, VARIANT*& url, VARIANT*& Flags, VARIANT*& TargetFrameName, VARIANT*& PostData,
                       VARIANT*& Headers, VARIANT_BOOL*& Cancel) override;
  void NewWindow3(IDispatch**& pDisp, VARIANT_BOOL*& Cancel, DWORD dwFlags, BSTR bstrUrlContext, BSTR bstrUrl) override;

 protected:
  LauncherWebEventHandler() = default;
  ~LauncherWebEventHandler() = default;
};

}  // namespace web_events

// The login window's handler.
class CCustomWebEventHandler : public web_events::LauncherWebEventHandler {};

// The pay window's handler.
class CustomPayWebEventHandler : public web_events::LauncherWebEventHandler {};
