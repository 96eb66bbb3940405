// Shell links: the objects that make desktop shortcuts.
//
// A shell link holds a target path; saving it through IPersistFile writes a desktop entry
// (platform/shell/desktop_entry.h) named after the file, which starts the target and, as a
// shortcut on Windows shows its target's icon, shows the application icon and names the program's
// WM_CLASS (platform/shell/application.h). Only the target path is kept: the launcher sets nothing
// else. Objects are made by CreateShellLink (what
// CoCreateInstance uses for CLSID_ShellLink); they belong to the thread that uses them.
#pragma once

#include "platform/com/unknown.h"

inline constexpr CLSID CLSID_ShellLink = {0x00021401, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IShellLinkW = {0x000214F9, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr IID IID_IPersistFile = {0x0000010B, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

struct IShellLinkW : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IShellLinkW;
  virtual HRESULT SetPath(LPCWSTR path) = 0;
  virtual HRESULT GetPath(LPWSTR path, int size) = 0;

 protected:
  ~IShellLinkW() = default;
};

struct IPersistFile : IUnknown {
  using Base = IUnknown;
  static constexpr const IID& iid = IID_IPersistFile;
  // Writes the link to `fileName` (replacing a file of that name). The shortcut's display name is
  // the file name without its extension.
  virtual HRESULT Save(LPCWSTR fileName, BOOL remember) = 0;

 protected:
  ~IPersistFile() = default;
};

namespace platform {

// A new shell link asked for with `iid` (IUnknown, IShellLinkW or IPersistFile).
HRESULT CreateShellLink(REFIID iid, void** object);

}  // namespace platform
