// Test helpers: a scratch folder removed at the end of the test, and scoped environment values.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace testing_support {

// A fresh folder below $QELD_TEST_TMP (else the system temp folder), removed with its contents
// when the object dies. Tests write only here: never into the real home folder or "/".
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  // Writes a file (creating its folders) and returns its path.
  std::filesystem::path write(const std::string& relative, const std::string& content) const;

 private:
  std::filesystem::path path_;
};

std::string ReadFile(const std::filesystem::path& path);

// True when the folder's file system can make unnamed files (O_TMPFILE), which atomic file
// replacement uses so that a killed writer leaves nothing behind.
bool SupportsUnnamedFiles(const std::filesystem::path& folder);

// Sets (or, with nullopt, unsets) an environment variable and restores it when the object dies.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace testing_support
