// Choosing the 7-Zip library an extraction loads: the distribution's, where the system has it.
//
// The launcher carries a copy of the library, written out at run time; the distribution's copy
// (package p7zip-full) gets the system's security updates, which the carried one never does. The
// system's copy is taken only from its absolute path (no library search) and only when it is
// the administrator's: a regular file owned by root in a folder owned by root, neither writable
// by anyone else.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "sdk/archive/arc7z_library.h"

namespace arc7z {

// Where the distribution installs the library.
inline constexpr char kSystemLibraryPath[] = "/usr/lib/p7zip/7z.so";

// True when path is an absolute path to a library file as described above.
bool IsSystemOwnedLibrary(const std::filesystem::path& path);

// The system's library at systemPath when it is the administrator's and loads as one we speak;
// otherwise the one at carriedPath. A debug line names the file loaded. Throws the ArcException
// of loading carriedPath when that fails too.
std::unique_ptr<Arc7zLibrary> LoadExtractionLibrary(const std::filesystem::path& systemPath,
                                                    const std::wstring& carriedPath);

}  // namespace arc7z
