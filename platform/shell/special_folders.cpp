/*
 * Resolves the user's home, XDG base and desktop folders from the environment and from
 * user-dirs.dirs, and serves them through the item-list calls. An item list is just a malloc'd
 * UTF-8 copy of the path. SpecialFolderPath picks the folder and SHGetSpecialFolderLocation copies
 * it into a new list. SHGetPathFromIDListA copies it back out into a MAX_PATH buffer.
 */
#include "platform/shell/special_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>

#include "platform/codepage/codepage.h"

// An item list is the folder's path itself: UTF-8, zero-terminated.
namespace platform {
namespace {

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string HomeFolder() {
  std::string home = environment("HOME");
  if (!home.empty()) return home;
  // sysconf gives -1 when there is no fixed limit, and 16384 bytes is then used as getpwuid_r's
  // string buffer.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // Both conditions are needed: getpwuid_r returns 0 with found left null when the account has no
  // entry.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found) return found->pw_dir;
  return {};
}

std::string XdgBaseFolder(const char* variable, const char* underHome) {
  std::string value = environment(variable);
  // An empty or relative value is ignored and underHome below the home folder is used instead.
  if (!value.empty() && value[0] == '/') return value;
  return HomeFolder() + "/" + underHome;
}

namespace {

std::string withoutFinalSlash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// The value of XDG_DESKTOP_DIR="..." in user-dirs.dirs: an absolute path or one that starts with
// $HOME; anything else is not a usable answer.
std::string desktopFolder() {
  std::ifstream in(XdgBaseFolder("XDG_CONFIG_HOME", ".config") + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    std::size_t start = line.find_first_not_of(" \t");
    // 17 is the length of XDG_DESKTOP_DIR=" including the opening quote. Leading spaces and tabs
    // are skipped and every other line is ignored.
    if (start == std::string::npos || line.compare(start, 17, "XDG_DESKTOP_DIR=\"") != 0) continue;
    // open is the index of the opening quote, so the value runs from open + 1 to the next quote.
    // For XDG_DESKTOP_DIR="$HOME/Desk" the value is $HOME/Desk.
    std::size_t open = start + 16;
    std::size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    std::string value = line.substr(open + 1, close - open - 1);
    // $HOME counts only when followed by nothing or "/". So "$HOMEX" is not expanded, while
    // "$HOME/Desk" becomes the home folder plus "/Desk".
    if (value.rfind("$HOME", 0) == 0 && (value.size() == 5 || value[5] == '/')) return HomeFolder() + value.substr(5);
    if (!value.empty() && value[0] == '/') return value;
  }
  // A missing file, or no usable line, gives $HOME/Desktop.
  return HomeFolder() + "/Desktop";
}

}  // namespace

std::wstring SpecialFolderPath(int folder) {
  switch (folder) {
    case CSIDL_LOCAL_APPDATA: return FromUtf8(withoutFinalSlash(XdgBaseFolder("XDG_DATA_HOME", ".local/share")));
    case CSIDL_DESKTOP: return FromUtf8(withoutFinalSlash(desktopFolder()));
    default: return {};
  }
}

}  // namespace platform

HRESULT SHGetSpecialFolderLocation(HWND, int folder, LPITEMIDLIST* items) {
  if (!items) return E_INVALIDARG;
  *items = nullptr;
  std::wstring path = platform::SpecialFolderPath(folder);
  if (path.empty()) return E_INVALIDARG;
  std::string text = platform::ToUtf8(path);
  // malloc rather than new, because the shell allocator frees the list.
  auto* list = static_cast<char*>(std::malloc(text.size() + 1));
  if (!list) return E_OUTOFMEMORY;
  std::memcpy(list, text.c_str(), text.size() + 1);
  *items = reinterpret_cast<LPITEMIDLIST>(list);
  return S_OK;
}

BOOL SHGetPathFromIDListA(LPCITEMIDLIST items, LPSTR path) {
  if (!path) return FALSE;
  path[0] = '\0';
  if (!items) return FALSE;
  const char* text = reinterpret_cast<const char*>(items);
  std::size_t length = std::strlen(text);
  // The path plus its terminator must fit in MAX_PATH bytes, so 259 characters is the longest path
  // accepted.
  if (length >= MAX_PATH) return FALSE;
  std::memcpy(path, text, length + 1);
  return TRUE;
}
