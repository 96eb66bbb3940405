/*
 * Reads window descriptions and pictures from a folder or from the skin package, and keeps the
 * process-wide resource path and package behind one mutex. Read uses the package when the
 * SkinSource holds one, else the folder; both refuse empty files and files over the limit.
 * OpenSkinPackage keeps the first package for the rest of the process. CurrentSkinSource builds a
 * source from whichever state is set, preferring the package.
 */
#include "ui/skin/skin_source.h"

#include <fstream>
#include <mutex>
#include <system_error>

#include "platform/codepage/codepage.h"

namespace SkinUI {

SkinSource SkinSource::Folder(std::filesystem::path folder) {
  SkinSource source;
  source.folder_ = std::move(folder);
  return source;
}

SkinSource SkinSource::Package(std::shared_ptr<const ZipArchive> package, std::wstring folderInPackage) {
  SkinSource source;
  source.package_ = std::move(package);
  source.folderInPackage_ = std::move(folderInPackage);
  return source;
}

bool SkinSource::Read(std::wstring_view name, std::size_t limit, std::string& out, std::wstring& error) const {
  return package_ ? ReadFromPackage(name, limit, out, error) : ReadFromFolder(name, limit, out, error);
}

bool SkinSource::ReadFromFolder(std::wstring_view name, std::size_t limit, std::string& out,
                                std::wstring& error) const {
  const std::filesystem::path path = folder_ / std::filesystem::path(platform::ToUtf8(name));
  std::ifstream file(path, std::ios::binary);
  std::error_code ec;
  // The size is taken through an error_code, so a failure sets ec instead of throwing.
  const auto size = std::filesystem::file_size(path, ec);
  if (!file || ec || std::filesystem::is_directory(path)) {
    error = L"Error opening file";
    return false;
  }
  if (size == 0) {
    error = L"File is empty";
    return false;
  }
  // The limit is checked before any memory is allocated for the contents.
  if (size > limit) {
    error = L"File too large";
    return false;
  }
  out.assign(static_cast<std::size_t>(size), '\0');
  if (!file.read(out.data(), static_cast<std::streamsize>(size))) {
    error = L"Could not read file";
    return false;
  }
  return true;
}

bool SkinSource::ReadFromPackage(std::wstring_view name, std::size_t limit, std::string& out,
                                 std::wstring& error) const {
  if (!package_->valid()) {
    error = L"Error opening zip file";
    return false;
  }
  // The name is appended to folderInPackage_ as given; e.g. "skin/" and "main.xml" give
  // "skin/main.xml". The lookup ignores ASCII case.
  const ZipArchive::Entry* entry = package_->find(platform::ToUtf8(folderInPackage_ + std::wstring(name)));
  if (!entry) {
    error = L"Could not find ziped file";
    return false;
  }
  if (entry->size == 0) {
    error = L"File is empty";
    return false;
  }
  // entry->size is the uncompressed size from the directory, so the limit is enforced before
  // anything is inflated.
  if (entry->size > limit) {
    error = L"File too large";
    return false;
  }
  if (package_->read(*entry, out) != ZipArchive::ReadStatus::Ok) {
    error = L"Could not unzip file";
    return false;
  }
  return true;
}

namespace {

struct ProcessSkin {
  std::mutex mutex;
  std::filesystem::path resourcePath;
  std::shared_ptr<const ZipArchive> package;
};

ProcessSkin& Process() {
  // A function-local static: it is built on first use, whichever thread gets there first.
  static ProcessSkin state;
  return state;
}

}  // namespace

void SetSkinResourcePath(std::filesystem::path folder) {
  std::lock_guard lock(Process().mutex);
  Process().resourcePath = std::move(folder);
}

std::filesystem::path GetSkinResourcePath() {
  std::lock_guard lock(Process().mutex);
  return Process().resourcePath;
}

std::shared_ptr<const ZipArchive> OpenSkinPackage(const void* data, std::size_t size) {
  std::lock_guard lock(Process().mutex);
  // Later calls leave the first package in place and do not use their bytes.
  if (!Process().package) {
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    Process().package = std::make_shared<const ZipArchive>(std::vector<std::uint8_t>(bytes, bytes + size));
  }
  return Process().package;
}

std::shared_ptr<const ZipArchive> GetSkinPackage() {
  std::lock_guard lock(Process().mutex);
  return Process().package;
}

SkinSource CurrentSkinSource(std::wstring_view skinFolder) {
  std::lock_guard lock(Process().mutex);
  if (Process().package) return SkinSource::Package(Process().package, std::wstring(skinFolder));
  return SkinSource::Folder(Process().resourcePath);
}

}  // namespace SkinUI
