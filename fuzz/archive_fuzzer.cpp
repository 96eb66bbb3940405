// A game package (7z) through the extraction layer into a scratch folder. Packages come over plain
// HTTP, so anyone on the path can shape them. Whatever the archive holds, the extraction succeeds or
// fails with a text, and nothing is written, nor left reachable through a link, outside the output
// folder.
#include <memory>
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "qeld_config.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_extractor.h"

namespace {

namespace fs = std::filesystem;

std::unique_ptr<arc7z::Arc7zLibrary> library;
fs::path archive;

bool Inside(const fs::path& root, const fs::path& path) {
  const fs::path relative = path.lexically_relative(root);
  return !relative.empty() && *relative.begin() != "..";
}

// Only the output folder is in the box, and every link below it, followed to its end with every
// link on the way, stays inside it.
void CheckNothingEscaped(const fs::path& box, const fs::path& out) {
  for (const auto& entry : fs::directory_iterator(box))
    if (entry.path() != out) fuzz::Fail("the extraction wrote beside its output folder: " + entry.path().string());
  if (!fs::exists(out)) return;
  const fs::path root = fs::canonical(out);
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(out, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink()) continue;
    const fs::path target = fs::weakly_canonical(it->path(), ec);
    if (!ec && !Inside(root, target))
      fuzz::Fail("a link leads out of the output folder: " + it->path().string() + " -> " + target.string());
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
