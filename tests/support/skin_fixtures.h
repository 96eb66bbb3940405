// Helpers for the toolkit's tests: skin packages made by the `zip` command.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/scratch_dir.h"
#include "ui/skin/skin_source.h"

namespace skin_testing {

enum class Compression { Stored, Deflated };

// Writes the files into a fresh folder of `scratch` and zips them there; answers the archive's bytes.
inline std::vector<std::uint8_t> MakePackage(const testing_support::ScratchDir& scratch,
                                             const std::map<std::string, std::string>& files,
                                             Compression compression = Compression::Deflated) {
  static int serial = 0;
  const std::filesystem::path folder = scratch / ("package" + std::to_string(++serial));
  std::string names;
  for (const auto& [name, content] : files) {
    scratch.write(folder.filename().string() + "/" + name, content);
    names += " '" + name + "'";
  }
  const std::string command = "cd '" + folder.string() + "' && zip -q -X " +
                              (compression == Compression::Stored ? "-0 " : "-9 ") + "package.zip" + names;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  const std::string bytes = testing_support::ReadFile(folder / "package.zip");
  return {bytes.begin(), bytes.end()};
}

inline std::string ResourcesFolder() { return std::string(QELD_SOURCE_DIR) + "/resources"; }

// Zips resources/ as the build does and opens it as the process's skin package (the first package
// opened stays in use for the rest of the process).
inline void OpenPackagedSkin() {
  testing_support::ScratchDir scratch;
  const std::string command =
      "cd '" + ResourcesFolder() + "' && zip -q -X -j '" + (scratch / "skin.zip").string() + "' *.xml *.png";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  const std::string package = testing_support::ReadFile(scratch / "skin.zip");
  SkinUI::OpenSkinPackage(package.data(), package.size());
}

}  // namespace skin_testing
