// A game package (7z) through the extraction layer into a scratch folder. Packages come over plain
// HTTP, so anyone on the path can shape them. Whatever the archive holds, the extraction succeeds or
// fails with a text, and nothing is written, nor left reachable through a link (dangling or not),
// outside the output folder, and nothing it writes may be changed by other users.
#include <memory>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_extractor.h"
#include "sdk/archive/output_path.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<arc7z::Arc7zLibrary> library;
fs::path archive;

// Only the output folder is in the box; every link below it, followed to its end with every link
// on the way (a missing target taken as written), stays inside it; and no file or folder it made is
// writable by group or others.
void CheckNothingEscaped(const fs::path& box, const fs::path& out) {
  for (const auto& entry : fs::directory_iterator(box))
    if (entry.path() != out) fuzz::Fail("the extraction wrote beside its output folder: " + entry.path().string());
  if (!fs::exists(out)) return;
  const fs::path root = fs::canonical(out);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink()) {
      const fs::perms perms = it->symlink_status(ec).permissions();
      if (!ec && (perms & (fs::perms::group_write | fs::perms::others_write)) != fs::perms::none)
        fuzz::Fail("the extraction made something others may write: " + it->path().string());
      continue;
    }
    if (!arc7z::StaysInside(root, it->path()))
      fuzz::Fail("a link leads out of the output folder: " + it->path().string() + " -> " +
                 fs::read_symlink(it->path(), ec).string());
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  archive = fuzz::ScratchRoot() / "package.7z";
  library = std::make_unique<arc7z::Arc7zLibrary>(platform::FromUtf8(QELD_7Z_LIBRARY));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteFile(archive, fuzz::AsText(data, size));
  const fs::path box = fuzz::FreshFolder("box");
  const fs::path out = box / "out";
  try {
    arc7z::ArcExtractor extractor(*library, arc7z::kFormat7z);
    extractor.extract(platform::FromUtf8(archive.string()), platform::FromUtf8(out.string()));
  } catch (const std::exception& failure) {  // as the extraction tool takes every failure
    fuzz::Check(failure.what()[0] != '\0', "an extraction failed without a text");
  }
  CheckNothingEscaped(box, out);
  return 0;
}
