/*
 * Writes and deletes values under the current user's uninstall key. Each call opens the key and
 * closes it through KeyCloser on every return path.
 */
#include "install/uninstall_registration.h"

#include <cstdio>

#include "platform/registry/registry.h"

namespace install {
namespace {

// Closes a registry key when it goes out of scope.
class KeyCloser {
 public:
  explicit KeyCloser(HKEY key) : key_(key) {}
  ~KeyCloser() { RegCloseKey(key_); }
  KeyCloser(const KeyCloser&) = delete;
  KeyCloser& operator=(const KeyCloser&) = delete;

 private:
  HKEY key_;
};

}  // namespace

bool SetUninstallValue(const std::string& name, const std::string& value) {
  HKEY key = nullptr;
  // Opening is tried first, and the key is created only when that fails, so an existing key is
  // written in place.
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
      RegCreateKeyA(HKEY_CURRENT_USER, kUninstallKey, &key) != ERROR_SUCCESS)
    return false;
  KeyCloser closer(key);
  return RegSetValueExA(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                        static_cast<DWORD>(value.size() + 1)) == ERROR_SUCCESS;
}

void RemoveUninstallValues() {
  // The key is opened anew for each name. A name whose opening or deletion fails is skipped
  // without stopping the rest.
  for (const char* name : {"DisplayIcon", "UninstallString", "DisplayName", "DisplayVersion"}) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) continue;
    KeyCloser closer(key);
    if (RegDeleteValueA(key, name) == ERROR_SUCCESS) {
      std::fputs("sucess\n", stdout);
      std::fflush(stdout);
    }
  }
}

}  // namespace install
