/*
 * Opens the process's skin package from an executable resource or from a zip file. When a package
 * is already open, both functions answer that package without reading the resource or the file.
 */
#include "ui/skin/skin_resource.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "platform/kernel/resources.h"
#include "ui/skin/skin_source.h"

namespace SkinUI {

std::shared_ptr<const ZipArchive> OpenSkinPackageResource(HINSTANCE instance, LPCWSTR id) {
  if (auto open = GetSkinPackage()) return open;
  const HRSRC resource = FindResourceW(instance, id, L"ZIPRES");
  if (!resource) return nullptr;
  const DWORD size = SizeofResource(instance, resource);
  const HGLOBAL loaded = LoadResource(instance, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  // A resource that cannot be locked, or that has zero size, answers null instead of opening an
  // empty package.
  if (!data || size == 0) return nullptr;
  return OpenSkinPackage(data, size);
}

std::shared_ptr<const ZipArchive> OpenSkinPackageFile(const std::filesystem::path& file) {
  if (auto open = GetSkinPackage()) return open;
  std::ifstream in(file, std::ios::binary);
  if (!in) return nullptr;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (bytes.empty()) return nullptr;
  return OpenSkinPackage(bytes.data(), bytes.size());
}

}  // namespace SkinUI
