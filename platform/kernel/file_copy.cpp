#include "platform/kernel/file_copy.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/codepage/codepage.h"
#include "platform/kernel/last_error.h"

BOOL CopyFileW(LPCWSTR from, LPCWSTR to, BOOL failIfExists) {
  namespace fs = std::filesystem;
  if (!from || !to) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const fs::path source(platform::ToUtf8(from));
  const fs::path destination(platform::ToUtf8(to));
  std::error_code ec;
  if (!fs::is_regular_file(source, ec)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (fs::exists(destination, ec)) {
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    if (fs::equivalent(source, destination, ec)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
  }
  fs::path temporary = destination;
  temporary += ".copy-" + std::to_string(::getpid());
  if (!fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec) ||
      (fs::rename(temporary, destination, ec), ec)) {
    fs::remove(temporary, ec);
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  return TRUE;
}
