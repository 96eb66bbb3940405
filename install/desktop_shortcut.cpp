/*
 * Finds the desktop folder through the shell's item-ID calls and saves a shell link there that
 * starts the target, after installing the application icons. GetDesktopFolder feeds
 * DesktopShortcutPath, which CreateDesktopShortcut uses as the save path. Each call to
 * CreateDesktopShortcut initialises COM before the link work and uninitialises it afterwards.
 */
#include "install/desktop_shortcut.h"

#include "install/application_icons.h"
#include "platform/codepage/codepage.h"
#include "platform/com/com_ptr.h"
#include "platform/com/com_runtime.h"
#include "platform/kernel/path_separator.h"
#include "platform/shell/shell_allocator.h"
#include "platform/shell/shell_link.h"
#include "platform/shell/special_folders.h"

namespace install {

std::string GetDesktopFolder() {
  // Zero-filled, so a failed lookup returns "".
  char path[MAX_PATH] = {};
  IMalloc* allocator = nullptr;
  if (FAILED(SHGetMalloc(&allocator))) return "";
  LPITEMIDLIST items = nullptr;
  if (SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items))) {
    SHGetPathFromIDListA(items, path);
    // The ID list is freed with the shell allocator, and the allocator is released whether or not
    // the lookup succeeded.
    allocator->Free(items);
  }
  allocator->Release();
  return path;
}

std::string DesktopShortcutPath() {
  std::string folder = GetDesktopFolder();
  if (folder.empty()) return "";
  return folder + platform::kPathSeparator + kShortcutFileName;
}

void CreateDesktopShortcut(const std::string& target) {
  InstallApplicationIcons();  // the picture the shortcut shows
  if (FAILED(CoInitialize(nullptr))) return;
  {
    platform::ComPtr<IShellLinkW> link;
    if (SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(link.put())))) {
      // The narrow target is read as ANSI-code-page text and widened for the wide link interface.
      link->SetPath(platform::FromCodePage(CP_ACP, target).c_str());
      platform::ComPtr<IPersistFile> file;
      std::string shortcut = DesktopShortcutPath();
      // An empty shortcut path skips the save; the results of SetPath and Save are not checked.
      if (!shortcut.empty() && SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put()))))
        file->Save(platform::FromCodePage(CP_ACP, shortcut).c_str(), FALSE);
    }
  }
  CoUninitialize();
}

}  // namespace install
