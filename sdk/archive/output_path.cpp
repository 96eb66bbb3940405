#include "sdk/archive/output_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <deque>

#include "platform/kernel/path_separator.h"

namespace arc7z {

namespace {

namespace fs = std::filesystem;

// As many links as the kernel follows in one path before it gives up (ELOOP).
constexpr int kMaxLinksFollowed = 40;

// The absolute path `path` leads to with every link on it followed, the last one and dangling
// ones included (a link whose target is missing still says where a later write would go).
// Past a missing component the rest is taken as written. nullopt when it cannot be told: a
// loop of links, or a component the file system will not show.
std::optional<fs::path> FollowLinks(const fs::path& path) {
  std::error_code error;
  const fs::path start = fs::absolute(path, error);
  if (error) return std::nullopt;
  const fs::path relative = start.relative_path();
  std::deque<fs::path> rest(relative.begin(), relative.end());
  fs::path resolved = "/";
  int linksFollowed = 0;
  bool missing = false;
  while (!rest.empty()) {
    const fs::path part = std::move(rest.front());
    rest.pop_front();
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      resolved = resolved.parent_path();
      continue;
    }
    fs::path next = resolved / part;
    struct stat info {};
    if (!missing && lstat(next.c_str(), &info) != 0) {
      if (errno != ENOENT && errno != ENOTDIR) return std::nullopt;
      missing = true;
    } else if (!missing && S_ISLNK(info.st_mode)) {
      if (++linksFollowed > kMaxLinksFollowed) return std::nullopt;
      const fs::path target = fs::read_symlink(next, error);
      if (error) return std::nullopt;
      const fs::path targetParts = target.relative_path();
      rest.insert(rest.begin(), targetParts.begin(), targetParts.end());
      if (target.is_absolute()) resolved = "/";
      continue;
    }
    resolved = std::move(next);
  }
  return resolved;
}

}  // namespace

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

bool NamesTheFolderItself(const std::wstring& itemPath) {
  return std::all_of(itemPath.begin(), itemPath.end(),
                     [](wchar_t c) { return c == L'.' || c == platform::kWidePathSeparator; }) &&
         itemPath.find(L"..") == std::wstring::npos;
}

std::filesystem::path ResolveFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::path resolved = std::filesystem::weakly_canonical(folder.empty() ? "." : folder, error);
  if (error) resolved = std::filesystem::absolute(folder.empty() ? "." : folder, error).lexically_normal();
  if (!resolved.has_filename() && resolved.has_relative_path()) resolved = resolved.parent_path();
  return resolved;
}

bool StaysInside(const std::filesystem::path& resolvedRoot, const std::filesystem::path& path) {
  const std::optional<fs::path> resolved = FollowLinks(path);
  if (!resolved) return false;
  auto [inRoot, inPath] = std::mismatch(resolvedRoot.begin(), resolvedRoot.end(), resolved->begin(), resolved->end());
  return inRoot == resolvedRoot.end();
}

}  // namespace arc7z
