/*
 * Picks the 7-Zip library to load: the system copy when its file and folder pass the
 * root-ownership check, otherwise the carried copy.
 */
#include "sdk/archive/extraction_library.h"

#include <sys/stat.h>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "sdk/archive/arc_exception.h"

namespace arc7z {

namespace {

// Owned by root and writable by no one else.
bool AdministratorsOnly(const struct stat& info) {
  return info.st_uid == 0 && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

bool IsSystemOwnedLibrary(const std::filesystem::path& path) {
  if (!path.is_absolute()) return false;
  struct stat file {
  }, folder{};
  // lstat does not follow links, so a symbolic link at the path, or in place of its folder, fails
  // the S_ISREG or S_ISDIR test.
  return lstat(path.c_str(), &file) == 0 && S_ISREG(file.st_mode) && AdministratorsOnly(file) &&
         lstat(path.parent_path().c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && AdministratorsOnly(folder);
}

std::unique_ptr<Arc7zLibrary> LoadExtractionLibrary(const std::filesystem::path& systemPath,
                                                    const std::wstring& carriedPath) {
  if (IsSystemOwnedLibrary(systemPath)) {
    try {
      auto library = std::make_unique<Arc7zLibrary>(platform::FromUtf8(systemPath.string()));
      OutputDebugStringA(("7-zip library: " + systemPath.string()).c_str());
      return library;
    } catch (const ArcException& error) {
      OutputDebugStringA(("7-zip library " + systemPath.string() + " not used: " + error.what()).c_str());
    }
  }
  auto library = std::make_unique<Arc7zLibrary>(carriedPath);
  OutputDebugStringA(("7-zip library: " + platform::ToUtf8(carriedPath)).c_str());
  return library;
}

}  // namespace arc7z
