#include "sdk/archive/output_path.h"

#include <algorithm>

#include "platform/kernel/path_separator.h"

namespace arc7z {

std::optional<std::wstring> SafeItemPath(std::wstring itemPath) {
  constexpr wchar_t separator = platform::kWidePathSeparator;
  std::replace(itemPath.begin(), itemPath.end(), L'\\', separator);
  if (itemPath.starts_with(separator)) return std::nullopt;
  for (std::size_t start = 0; start <= itemPath.size();) {
    std::size_t end = std::min(itemPath.find(separator, start), itemPath.size());
    if (itemPath.compare(start, end - start, L"..") == 0) return std::nullopt;
    start = end + 1;
  }
  return itemPath;
}

std::filesystem::path ResolveFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
  if (error) resolved = std::filesystem::absolute(folder.empty() ? "." : folder, error).lexically_normal();
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

bool StaysInside(const std::filesystem::path& resolvedRoot, const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
  if (error) return false;
  auto [inRoot, inPath] = std::mismatch(resolvedRoot.begin(), resolvedRoot.end(), resolved.begin(), resolved.end());
  return inRoot == resolvedRoot.end();
}

}  // namespace arc7z
