/*
 * Checks, with HOME pointed at a scratch directory and XDG_CONFIG_HOME unset, that the shell's
 * desktop folder resolves to HOME/Desktop through an item list. It then checks that a shell link
 * saved through IPersistFile becomes a desktop entry whose Exec line quotes the target path. Last,
 * it checks that asking the link factory for an unsupported interface fails with E_NOINTERFACE.
 */
#include "platform/shell/shell_link.h"

#include <gtest/gtest.h>

#include "platform/com/com_ptr.h"
#include "platform/shell/shell_allocator.h"
#include "platform/shell/special_folders.h"
#include "tests/support/scratch_dir.h"

namespace {

TEST(ShellLink, SavingWritesADesktopEntryOnTheDesktop) {
  testing_support::ScratchDir scratch;
  testing_support::ScopedEnv home("HOME", scratch.path().string());
  // Unset, so no user-dirs file in a config home can redirect the desktop away from HOME/Desktop.
  testing_support::ScopedEnv config("XDG_CONFIG_HOME", std::nullopt);
  std::filesystem::create_directories(scratch / "Desktop");

  // The desktop folder as the self-install finds it: an item list freed by the shell allocator.
  IMalloc* allocator = nullptr;
  ASSERT_EQ(SHGetMalloc(&allocator), S_OK);
  LPITEMIDLIST items = nullptr;
  ASSERT_EQ(SHGetSpecialFolderLocation(nullptr, CSIDL_DESKTOP, &items), S_OK);
  char desktop[MAX_PATH] = {};
  ASSERT_TRUE(SHGetPathFromIDListA(items, desktop));
  allocator->Free(items);
  allocator->Release();
  EXPECT_EQ(std::string(desktop), (scratch / "Desktop").string());

  platform::ComPtr<IShellLinkW> link;
  ASSERT_EQ(platform::CreateShellLink(IID_IShellLinkW, reinterpret_cast<void**>(link.put())), S_OK);
  std::wstring target = (scratch / "qeld vantu" / "Ashveiled.exe").wstring();
  // The target need not exist; the space in its folder name is why the expected Exec value wraps
  // the path in double quotes.
  ASSERT_EQ(link->SetPath(target.c_str()), S_OK);
  platform::ComPtr<IPersistFile> file;
  ASSERT_EQ(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())), S_OK);
  std::wstring shortcut = (scratch / "Desktop" / "Ormavel.desktop").wstring();
  ASSERT_EQ(file->Save(shortcut.c_str(), FALSE), S_OK);

  // The expected Name matches the shortcut file's stem, Ormavel, not the target's name.
  EXPECT_EQ(testing_support::ReadFile(scratch / "Desktop" / "Ormavel.desktop"),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ormavel\nExec=\"" +
                (scratch / "qeld vantu" / "Ashveiled.exe").string() +
                "\"\nTerminal=false\nIcon=qeld-launcher\nStartupWMClass=qeld-launcher\n");

  void* unknown = nullptr;
  // IMalloc is not offered by a shell link, and the out pointer stays null on that failure.
  EXPECT_EQ(platform::CreateShellLink(IID_IMalloc, &unknown), E_NOINTERFACE);
  EXPECT_EQ(unknown, nullptr);
}

}  // namespace
