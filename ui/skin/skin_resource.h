// Opening the process's skin package from where a window's resource type says it is.
//
// The package is opened once per process: when one is open already, it stays in use and these
// calls answer it. Safe from any thread.
#pragma once

#include <filesystem>
#include <memory>

#include "platform/types.h"
#include "ui/skin/zip_archive.h"

namespace SkinUI {

// The executable resource of type "ZIPRES" with the numeric id `id` (made with MAKEINTRESOURCEW),
// copied. Null when it cannot be found or loaded, or is empty.
std::shared_ptr<const ZipArchive> OpenSkinPackageResource(HINSTANCE instance, LPCWSTR id);
// A zip file on disk. Null when it cannot be read.
std::shared_ptr<const ZipArchive> OpenSkinPackageFile(const std::filesystem::path& file);

}  // namespace SkinUI
