// Keeping an extraction inside its output folder.
//
// Archive item paths come back exactly as stored, so a hostile archive may name "/etc/x" or
// "../../x"; and a symbolic link, once written, could lead later writes elsewhere. Items are
// checked by their path before anything is created, and every place that is about to be written
// is checked again with the links that exist on disk followed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace arc7z {

// The item path with "\" taken as a separator (written as "/"); nullopt when the path is
// absolute or has a ".." component.
std::optional<std::wstring> SafeItemPath(std::wstring itemPath);

// True when the (safe) item path names the output folder itself: "", ".", "./", "./." ...
bool NamesTheFolderItself(const std::wstring& itemPath);

// The output folder as the file system resolves it (existing links followed).
std::filesystem::path ResolveFolder(const std::filesystem::path& folder);

// True when path, with every existing link on it followed (a last or dangling one too), is
// resolvedRoot or lies below it.
bool StaysInside(const std::filesystem::path& resolvedRoot, const std::filesystem::path& path);

}  // namespace arc7z
