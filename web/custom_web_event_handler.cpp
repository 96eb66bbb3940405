/*
 * Implements the shared browser handler: navigation starts are logged, and new windows with script
 * addresses are cancelled.
 */
#include "web/custom_web_event_handler.h"

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"

namespace web_events {

bool IsScriptAddress(const std::string& address) {
  // "javascript:void(0)" is refused; "JavaScript:void(0)" and anything shorter than 10 characters
  // are not.
  return address.size() >= 10 && address.compare(0, 10, "javascript") == 0;
}

void LauncherWebEventHandler::BeforeNavigate2(IDispatch*, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                                              VARIANT_BOOL*&) {
  OutputDebugStringA("BeforeNavigate2");
}

void LauncherWebEventHandler::NewWindow3(IDispatch**&, VARIANT_BOOL*& Cancel, DWORD, BSTR, BSTR bstrUrl) {
  const std::string address =
      bstrUrl ? platform::ToCodePage(CP_ACP, std::wstring_view(bstrUrl, SysStringLen(bstrUrl))) : std::string();
  if (IsScriptAddress(address) && Cancel) *Cancel = 1;
}

}  // namespace web_events
