// The separator that joins path components. Code that builds paths joins with these constants
// rather than a literal, so that the platform's convention lives in one place.
#pragma once

namespace platform {

inline constexpr char kPathSeparator = '/';
inline constexpr wchar_t kWidePathSeparator = L'/';

}  // namespace platform
