// The classes CoCreateInstance makes (platform/com/class_table.h). This floor sits above com,
// shell and browser, so com never includes the layers that implement its classes.
#include "platform/com/class_table.h"

#include "platform/browser/web_browser.h"
#include "platform/shell/shell_link.h"

std::span<const ComClass> ComClassTable() {
  static constexpr ComClass kClasses[] = {
      {CLSID_ShellLink, platform::CreateShellLink, ComApartment::NotNeeded},
      {CLSID_WebBrowser, platform::browser::CreateWebBrowser, ComApartment::Needed},
  };
  return kClasses;
}
