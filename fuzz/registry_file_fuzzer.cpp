// The per-user registry file (registry.json in the user's config folder), which any program of
// the user may have written. Whatever it holds, the uninstall entry can be written, read back and
// removed, and no call ends the process.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "install/uninstall_registration.h"
#include "platform/registry/registry.h"

namespace {

std::string Query(const char* name) {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, install::kUninstallKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return "<no key>";
  DWORD size = 0;
  std::string value = "<no value>";
  if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
    value.assign(size, '\0');
    if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(value.data()), &size) != ERROR_SUCCESS)
      value = "<unreadable>";
    else
      value.resize(size > 0 ? size - 1 : 0);
  }
  RegCloseKey(key);
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  fuzz::ScratchRoot();
  std::filesystem::create_directories(platform::RegistryStorePath().parent_path());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(platform::RegistryStorePath(), fuzz::AsText(data, size));
  Query("DisplayName");
  Query("UninstallString");
  fuzz::Check(install::SetUninstallValue("DisplayName", "Ormavel"), "the uninstall entry cannot be written");
  fuzz::Check(Query("DisplayName") == "Ormavel", "the uninstall entry does not read back");
  install::RemoveUninstallValues();
  fuzz::Check(Query("DisplayName") == "<no value>", "the uninstall entry is still there after its removal");
  return 0;
}
