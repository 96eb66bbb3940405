#include "install/app_data_folder.h"

#include "install/to_ansi.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/shell/special_folders.h"

namespace {

// The whole path is kept: cutting it to a fixed buffer would name some other folder.
std::wstring appDataFolder() {
  return platform::SpecialFolderPath(CSIDL_LOCAL_APPDATA) + platform::kWidePathSeparator + L"QELD_VANTU";
}

}  // namespace

std::string GetAppDataFolder(HWND) {
  const std::wstring folder = appDataFolder();
  OutputDebugStringW(folder.c_str());
  return ToAnsi(folder);
}

std::string AppDataFolderPath() { return ToAnsi(appDataFolder()); }
