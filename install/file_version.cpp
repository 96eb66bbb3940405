/*
 * Reads a file's fixed version resource and formats its four 16-bit parts as dotted text. The
 * narrow path is widened from the ANSI code page before the version calls.
 */
#include "install/file_version.h"

#include <unistd.h>

#include <cstdio>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/version/file_version.h"

std::string GetFileVersion(const std::string& path) {
  std::wstring wide = platform::FromCodePage(CP_ACP, path);
  if (path.empty() || ::access(path.c_str(), F_OK) != 0) return "";
  DWORD handle = 0;
  DWORD size = GetFileVersionInfoSizeW(wide.c_str(), &handle);
  if (size == 0) return "";
  std::vector<BYTE> block(size);
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!GetFileVersionInfoW(wide.c_str(), handle, size, block.data()) ||
      !VerQueryValueW(block.data(), L"\\", reinterpret_cast<LPVOID*>(&info), &length))
    return "";
  char text[64];
  std::snprintf(text, sizeof text, "%d.%d.%d.%d", HIWORD(info->dwFileVersionMS), LOWORD(info->dwFileVersionMS),
                HIWORD(info->dwFileVersionLS), LOWORD(info->dwFileVersionLS));
  return text;
}
