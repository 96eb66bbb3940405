// The platform's web browser object (CLSID_WebBrowser) over one headless-browser page.
//
// What the object offers: IOleObject (client site, in-place activation in the host's window,
// extent), IOleInPlaceObject, IOleInPlaceActiveObject (keys forwarded to the page), IViewObject2
// (the page's latest picture drawn into a device context), IWebBrowser2 (Navigate2, get_Document),
// IConnectionPointContainer (DWebBrowserEvents2: 102, 105, 250, 252, 259, 271, 273).
// What it asks of its host, through the client site's QueryInterface: IOleInPlaceSite,
// IDocHostUIHandler (until one is installed with ICustomDoc::SetUIHandler), IOleCommandTarget
// (script errors) and IServiceProvider (the download manager).
//
// The page is made at the first navigation, in the size of the object's rectangle; the object's
// window (a child of the host's) forwards mouse input to it and takes the focus when clicked.
// A new window the page asks for (273) opens in the system's browser when the host does not cancel
// it, the page asked from a click or a key, and the address is http or https. Page calls of
// window.external reach the host's object when its IExternalCallGate (if any) lets them.
// Threading: the object belongs to the thread that created it, inside CoInitialize. Every event
// and host question is delivered on that thread through its message queue; never block there.
#pragma once

#include "platform/browser/web_browser_interfaces.h"

namespace platform::browser {

// A new web browser object asked for with `iid` (what CoCreateInstance uses for CLSID_WebBrowser).
HRESULT CreateWebBrowser(REFIID iid, void** object);

// The window class of the object's own window inside the host's window.
inline constexpr const wchar_t* kWebBrowserViewClass = L"QeldWebBrowserView";

}  // namespace platform::browser
