/*
 * Gives each fuzz process a private scratch folder, made under TMPDIR (or /tmp) on the first call
 * to ScratchRoot, with HOME and the XDG folders pointed inside it, and removes that folder at
 * exit. FreshFolder, WriteFile and ReadFile all work below or beside that root. Silence mutes the
 * debug hook and standard output, and Fail and Check turn a broken promise into an abort.
 */
#include "fuzz/support/fuzz_support.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/kernel/debug_output.h"

namespace fuzz {
namespace {

// Runs at exit through atexit; the error_code overload keeps remove_all from throwing there.
void RemoveScratch() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchRoot(), ignored);
}

std::filesystem::path MakeScratch() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qeld-fuzz-XXXXXX";
  // mkdtemp replaces the six X's in place, so pattern becomes the path of the folder it made.
  if (!::mkdtemp(pattern.data())) Fail("cannot make a scratch folder");
  const std::filesystem::path root = pattern;
  // Each variable points at a folder that already exists; setenv with 1 overwrites the user's real
  // values.
  for (const auto& [variable, folder] : {std::pair{"HOME", "home"},
                                         {"XDG_DATA_HOME", "home/.local/share"},
                                         {"XDG_CONFIG_HOME", "home/.config"},
                                         {"XDG_CACHE_HOME", "home/.cache"},
                                         {"XDG_RUNTIME_DIR", "runtime"}}) {
    std::filesystem::create_directories(root / folder);
    ::setenv(variable, (root / folder).c_str(), 1);
  }
  ::chmod((root / "runtime").c_str(), 0700);
  return root;
}

}  // namespace

const std::filesystem::path& ScratchRoot() {
  // A function-local static, so MakeScratch runs once, and the cleanup is registered only after
  // the folder exists.
  static const std::filesystem::path root = [] {
    std::filesystem::path made = MakeScratch();
    std::atexit(RemoveScratch);
    return made;
  }();
  return root;
}

std::filesystem::path FreshFolder(const std::string& name) {
  const std::filesystem::path folder = ScratchRoot() / name;
  std::error_code ignored;
  // Removal errors are ignored because a missing folder is the normal first case;
  // create_directories still throws if it cannot make the folder.
  std::filesystem::remove_all(folder, ignored);
  std::filesystem::create_directories(folder);
  return folder;
}

void WriteFile(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The stream state covers both opening and writing, so this one test also catches a path that
  // cannot be opened.
  if (!out) Fail("cannot write " + path.string());
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, the same as an empty file.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void Silence() {
  platform::SetDebugOutputHook([](std::string_view) {}, /*echo=*/false);
  const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null >= 0) {
    // Flushing before dup2 sends text already buffered to the old standard output; stderr stays
    // open, so Fail's message still shows.
    std::fflush(stdout);
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

void Fail(const std::string& what) {
  std::fprintf(stderr, "fuzz check failed: %s\n", what.c_str());
  // abort does not run atexit handlers, so the scratch folder of a failing run stays on disk.
  std::abort();
}

}  // namespace fuzz
