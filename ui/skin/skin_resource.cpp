#include "ui/skin/skin_resource.h"

#include <fstream>
#include <iterator>
#include <vector>

#include "ui/skin/skin_source.h"

#if __has_include("platform/kernel/resources.h")
#include "platform/kernel/resources.h"
#define SKINUI_HAVE_MODULE_RESOURCES 1
#endif

namespace SkinUI {

std::shared_ptr<const ZipArchive> OpenSkinPackageResource([[maybe_unused]] HINSTANCE instance,
                                                          [[maybe_unused]] LPCWSTR id) {
  if (auto open = GetSkinPackage()) return open;
#ifdef SKINUI_HAVE_MODULE_RESOURCES
  const HRSRC resource = FindResourceW(instance, id, L"ZIPRES");
  if (!resource) return nullptr;
  const DWORD size = SizeofResource(instance, resource);
  const HGLOBAL loaded = LoadResource(instance, resource);
  const void* data = loaded ? LockResource(loaded) : nullptr;
  if (!data || size == 0) return nullptr;
  return OpenSkinPackage(data, size);
#else
  return nullptr;  // this build links no resources: only a package opened from memory is used
#endif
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
