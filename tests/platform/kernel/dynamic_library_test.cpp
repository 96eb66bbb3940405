/*
 * Tests the LoadLibraryW, GetProcAddress and FreeLibrary layer: each failure to load must leave
 * the matching Windows error code, and a loaded library must find its exports while its names and
 * the program's stay apart.
 */
#include "platform/kernel/dynamic_library.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/codepage/codepage.h"
#include "platform/last_error.h"
#include "qeld_config.h"
#include "tests/support/scratch_dir.h"

namespace {

using testing_support::ScratchDir;

TEST(DynamicLibrary, LoadFailuresSayWhy) {
  ScratchDir dir;
  std::filesystem::create_directories(dir / "folder");
  const struct {
    std::wstring path;
    DWORD error;
  } cases[] = {
      {platform::FromUtf8((dir / "missing.dll").string()), ERROR_MOD_NOT_FOUND},
      {platform::FromUtf8((dir / "no/such/folder/lib.so").string()), ERROR_MOD_NOT_FOUND},
      {L"libqeld-no-such-library.so", ERROR_MOD_NOT_FOUND},
      {platform::FromUtf8(dir.write("text.dll", "not a library").string()), ERROR_BAD_EXE_FORMAT},
      {platform::FromUtf8((dir / "folder").string()), ERROR_BAD_EXE_FORMAT},
      {L"", ERROR_MOD_NOT_FOUND},
  };
  // Missing files, folders or names, the empty path among them, give ERROR_MOD_NOT_FOUND; a file
  // that is not a library, or a folder, gives ERROR_BAD_EXE_FORMAT. The last error is cleared
  // first so a stale value cannot pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(platform::ToUtf8(c.path));
    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(LoadLibraryW(c.path.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The library keeps its names to itself and binds to its own; ours are not visible to it.
TEST(DynamicLibrary, LoadsLocallyAndFindsExports) {
  ScratchDir dir;
  std::filesystem::path copy = dir / "ln7zxa.dll";
  // The library named by QELD_7Z_LIBRARY is loaded from a copy under another name, so the load
  // goes by the given path.
  std::filesystem::copy_file(QELD_7Z_LIBRARY, copy);

  HMODULE module = LoadLibraryW(platform::FromUtf8(copy.string()).c_str());
  ASSERT_NE(module, nullptr);
  EXPECT_NE(GetProcAddress(module, "CreateObject"), nullptr);
  SetLastError(ERROR_SUCCESS);
  // An unknown export returns null and sets ERROR_PROC_NOT_FOUND.
  EXPECT_EQ(GetProcAddress(module, "NoSuchExport"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_PROC_NOT_FOUND);

  // RTLD_DEFAULT searches the global scope: a null CreateObject shows the library was loaded
  // locally, and the null platform names show this program does not export them.
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "CreateObject"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "SysFreeString"), nullptr);
  EXPECT_EQ(dlsym(RTLD_DEFAULT, "GetLastError"), nullptr) << "this program exports its platform names";

  EXPECT_EQ(FreeLibrary(module), TRUE);
}

}  // namespace
