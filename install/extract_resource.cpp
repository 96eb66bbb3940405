/*
 * Writes resource 103 out to a file. resourceBytes finds, sizes, loads and locks the resource in
 * the running module, then views its bytes where they lie without copying them. ExtractResource
 * checks whether the target exists and makes its parent folders when it does not. It compares an
 * existing file with the bytes through holdsExactly and writes the bytes through an atomic write
 * only when they differ.
 */
#include "install/extract_resource.h"

#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string_view>

#include "install/make_dirs.h"
#include "install/to_ansi.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/resources.h"

namespace {

constexpr WORD kResourceId = 103;

// The resource's bytes, or nothing after logging the step that failed.
std::optional<std::string_view> resourceBytes(const std::wstring& type) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(kResourceId), type.c_str());
  if (!found) {
    OutputDebugStringA("Find Resource Error!");
    return std::nullopt;
  }
  DWORD size = SizeofResource(nullptr, found);
  if (size == 0) {
    OutputDebugStringA("Get Resource Error!");
    return std::nullopt;
  }
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (!loaded) {
    OutputDebugStringA("Load Resource Error!");
    return std::nullopt;
  }
  const void* bytes = LockResource(loaded);
  if (!bytes) {
    OutputDebugStringA("Lock Resource Error!");
    return std::nullopt;
  }
  return std::string_view(static_cast<const char*>(bytes), size);
}

// True only for a regular file whose size equals the resource's and whose content matches byte for
// byte. The size check through stat avoids reading a file that cannot match, and a short read
// makes the result false.
bool holdsExactly(const std::string& path, std::string_view bytes) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::size_t>(info.st_size) != bytes.size())
    return false;
  std::ifstream in(path, std::ios::binary);
  std::string content(bytes.size(), '\0');
  return in.read(content.data(), static_cast<std::streamsize>(content.size())) && content == bytes;
}

}  // namespace

bool ExtractResource(const std::wstring& type, const std::wstring& path) {
  std::string target = ToAnsi(path);
  struct stat info {};
  // lstat looks at the entry itself, so a link at the target counts as existing whether or not it
  // points anywhere.
  bool exists = ::lstat(target.c_str(), &info) == 0;
  if (!exists) MakeDirs(target);

  auto bytes = resourceBytes(type);
  // The existing file is kept in two cases: the resource cannot be read, or the file already
  // matches. For example, a 0-byte leftover set against a 4096-byte resource fails the size check
  // and is rewritten.
  if (exists && (!bytes || holdsExactly(target, *bytes))) {
    OutputDebugStringA("Resource exist!");
    return true;
  }
  if (!bytes) return false;

  switch (platform::WriteFileAtomically(target, *bytes)) {
    case platform::AtomicWriteResult::Written: return true;
    case platform::AtomicWriteResult::CreateFailed: OutputDebugStringA("Create File Error!"); return false;
    case platform::AtomicWriteResult::WriteFailed: OutputDebugStringA("Write To File Error!"); return false;
  }
  return false;
}
