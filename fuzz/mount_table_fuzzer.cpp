// The mount table (/proc/self/mountinfo): mount points are named by whoever mounts them, a USB
// stick's label or a FUSE file system's user included. The drive list built from it is
// well-formed, every listed root reports its own type, and the install disk is one of them.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "install/install_location.h"
#include "install/to_ansi.h"
#include "platform/kernel/volumes.h"

namespace {

std::filesystem::path table;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  table = fuzz::ScratchRoot() / "mountinfo";
  ::setenv("QELD_MOUNTINFO", table.c_str(), 1);
  ::setenv("QELD_SYSFS", fuzz::FreshFolder("sys").c_str(), 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(table, fuzz::AsText(data, size));

  const DWORD needed = GetLogicalDriveStringsW(0, nullptr);
  std::wstring list(needed, L'\0');
  const DWORD length = GetLogicalDriveStringsW(needed, list.data());
  fuzz::Check(length < needed && list[length] == L'\0' && (length == 0 || list[length - 1] == L'\0'),
              "the drive list is not terminated as promised");
  std::vector<std::wstring> roots;
  for (const wchar_t* root = list.c_str(); *root; root += roots.back().size() + 1) roots.emplace_back(root);
  for (const std::wstring& root : roots) {
    fuzz::Check(root.front() == L'/' && root.back() == L'/', "a drive root that is not an absolute folder");
    fuzz::Check(GetDriveTypeW(root.c_str()) != DRIVE_NO_ROOT_DIR, "a listed drive root is not known as one");
  }

  const std::string disk = ChooseInstallDisk();
  bool listed = disk.empty() == roots.empty();
  for (const std::wstring& root : roots) listed = listed || ToAnsi(root) == disk;
  fuzz::Check(listed, "the install disk is not a listed drive");
  return 0;
}
