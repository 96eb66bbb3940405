// The separator that joins path components. Code that builds paths joins with these constants
// rather than a literal, so that the platform's convention lives in one place.
#pragma once

#include <string>

namespace platform {

inline constexpr char kPathSeparator = '/';
inline constexpr wchar_t kWidePathSeparator = L'/';

// `name` below `folder`.
inline std::string JoinPath(const std::string& folder, const std::string& name) {
  return folder + kPathSeparator + name;
}

}  // namespace platform
