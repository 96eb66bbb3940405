// What a page tells its owner: navigation, bridge calls, new windows, downloads, pictures.
#pragma once

#include <string>
#include <vector>

namespace platform::browser {

struct NavigationRequest {
  std::string url;
  std::string frameId;
  bool topFrame = false;
  std::string method;   // "GET", "POST"
  std::string headers;  // "Name: value\r\n" lines
  std::string postData;
};

struct NavigationDone {
  std::string url;  // for an error page, the address that could not be reached
  std::string frameId;
  bool topFrame = false;
};

struct NavigationFailure {
  std::string url;
  std::string frameId;
  bool topFrame = false;
  int httpStatus = 0;     // an HTTP error answer (400 and above), else 0
  std::string errorText;  // a network failure ("net::ERR_CONNECTION_REFUSED"), else empty
};

struct NewWindowRequest {
  std::string url;         // the new window's address ("javascript:..." included)
  std::string contextUrl;  // the address of the page that asked
  std::string name;
  bool userGesture = false;
};

struct ExternalCall {
  std::string name;               // one of PageOptions::externalNames
  std::vector<std::string> args;  // every argument as the page's String() of it
  int contextId = 0;              // the calling document; answers go back into it
  bool topFrame = false;          // the calling document is the top frame's (not a frame in it)
  // The calling document's origin as the browser gave it when the document's script context was
  // made ("https://host:port", the port only when not the scheme's default); empty when unknown.
  // A document cannot change it (history.pushState changes the address, never the origin).
  std::string origin;
};

struct DownloadRequest {
  std::string url;
  std::string suggestedFilename;
};

// Receives a page's events on the page's owner thread (see PageOptions::post), one at a time, in
// the order the browser reported them. Implementations must not block for long.
class PageEvents {
 public:
  // A document is about to be requested (top frame or a frame). Setting `cancel` stops it and
  // the frame stays where it was. Redirects are not reported again.
  virtual void OnBeforeNavigate(const NavigationRequest&, bool& /*cancel*/) {}
  virtual void OnNavigateComplete(const NavigationDone&) {}
  // The top document and all its frames have loaded (never reported for frames).
  virtual void OnDocumentComplete(const std::string& /*url*/) {}
  virtual void OnNavigateError(const NavigationFailure&) {}
  // The page asked for a new window. The browser never opens one; unless cancelled, the address is
  // handed to PageOptions::openNewWindow.
  virtual void OnNewWindow(const NewWindowRequest&, bool& /*cancel*/) {}
  virtual void OnTitleChange(const std::string& /*title*/) {}
  // The page called window.external.<name>(...). The page does not wait for the host.
  virtual void OnExternalCall(const ExternalCall&) {}
  // An uncaught script error; the page goes on and nothing is shown.
  virtual void OnScriptError(const std::string& /*message*/) {}
  // The page started a download; nothing is saved.
  virtual void OnDownload(const DownloadRequest&) {}
  // A new picture of the page is available (Page::LatestPicture).
  virtual void OnNewPicture() {}

 protected:
  ~PageEvents() = default;
};

}  // namespace platform::browser
