// The user's special folders.
//
//   CSIDL_LOCAL_APPDATA  $XDG_DATA_HOME when it is an absolute path, else $HOME/.local/share
//   CSIDL_DESKTOP        the XDG_DESKTOP_DIR line of $XDG_CONFIG_HOME/user-dirs.dirs (else
//                        ~/.config/user-dirs.dirs), "$HOME" expanded; else $HOME/Desktop
// $HOME falls back to the account's home folder. Folders are reported, never created. Tests point
// HOME and the XDG variables at scratch folders. Thread-safe as long as the environment is not
// changed meanwhile.
#pragma once

#include <string>

#include "platform/types.h"

inline constexpr int CSIDL_DESKTOP = 0x0000;
inline constexpr int CSIDL_LOCAL_APPDATA = 0x001c;

// An item list names one folder. It is allocated with malloc: the shell allocator frees it.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

// S_OK and a new item list, or E_INVALIDARG for a folder not offered here.
HRESULT SHGetSpecialFolderLocation(HWND owner, int folder, LPITEMIDLIST* items);

// Writes the folder's path (UTF-8) into path, a buffer of MAX_PATH bytes. FALSE, with an empty
// text, when the path does not fit or the list is null.
BOOL SHGetPathFromIDListA(LPCITEMIDLIST items, LPSTR path);

namespace platform {

// The folder's full path without a final "/", or empty for a folder not offered here.
std::wstring SpecialFolderPath(int folder);

// The user's home folder: $HOME, else the account's home folder.
std::string HomeFolder();

// An XDG base folder: the variable's value when it is an absolute path, else `underHome` below
// the home folder (for example "XDG_CACHE_HOME" and ".cache").
std::string XdgBaseFolder(const char* variable, const char* underHome);

}  // namespace platform
