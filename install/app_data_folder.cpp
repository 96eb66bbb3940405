#include "install/app_data_folder.h"

#include "install/to_ansi.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"
#include "platform/shell/special_folders.h"

std::string GetAppDataFolder(HWND) {
  // The whole path is kept: cutting it to a fixed buffer would name some other folder.
  std::wstring folder = platform::SpecialFolderPath(CSIDL_LOCAL_APPDATA) + platform::kWidePathSeparator + L"QELD_VANTU";
  OutputDebugStringW(folder.c_str());
  return ToAnsi(folder);
}
