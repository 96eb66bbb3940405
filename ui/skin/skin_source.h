// Where a window's description and pictures are read from: a folder on disk or the skin package
// (a zip archive held in memory), and the process-wide source that windows use by default.
//
// A SkinSource is a small immutable value; copies share the package. The process-wide state is
// set before windows exist (resource path) or by the first window (package) and only read after;
// it is guarded all the same, since windows live on several threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ui/skin/zip_archive.h"

namespace SkinUI {

// Largest window description read: 4 MiB. A larger (or empty) description is refused.
inline constexpr std::size_t kMaxDescriptionSize = 4u * 1024u * 1024u;

class SkinSource {
 public:
  SkinSource() = default;  // the current folder
  static SkinSource Folder(std::filesystem::path folder);
  // Entries are looked up below `folderInPackage` ("" is the package root).
  static SkinSource Package(std::shared_ptr<const ZipArchive> package, std::wstring folderInPackage = L"");

  bool isPackage() const { return package_ != nullptr; }

  // Reads a whole file into `out`. At most `limit` bytes are accepted. On failure answers false
  // and sets `error` to one of the texts: "Error opening file", "File is empty", "File too large",
  // "Could not read file" (folder); "Error opening zip file", "Could not find ziped file",
  // "File is empty", "File too large", "Could not unzip file" (package).
  bool Read(std::wstring_view name, std::size_t limit, std::string& out, std::wstring& error) const;

 private:
  bool ReadFromFolder(std::wstring_view name, std::size_t limit, std::string& out, std::wstring& error) const;
  bool ReadFromPackage(std::wstring_view name, std::size_t limit, std::string& out, std::wstring& error) const;

  std::filesystem::path folder_;
  std::shared_ptr<const ZipArchive> package_;
  std::wstring folderInPackage_;
};

// Process-wide skin state.
void SetSkinResourcePath(std::filesystem::path folder);
std::filesystem::path GetSkinResourcePath();
// Opens the skin package from a copy of the bytes, unless a package is already open: the first
// package stays in use for the rest of the process. Answers the open package.
std::shared_ptr<const ZipArchive> OpenSkinPackage(const void* data, std::size_t size);
std::shared_ptr<const ZipArchive> GetSkinPackage();
// The source windows read from: the open package (entries below `skinFolder`), else the resource
// folder (which the window base sets, when empty, to the instance folder and its skin folder).
SkinSource CurrentSkinSource(std::wstring_view skinFolder = L"");

}  // namespace SkinUI
