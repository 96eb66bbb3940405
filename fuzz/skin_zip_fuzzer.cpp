// The skin package's zip reader. The package normally travels inside the executable, but a skin
// can be opened from a file on disk as well. Whatever the archive holds, reading its entries
// fails cleanly or gives exactly the bytes its directory promises.
#include <zlib.h>
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "ui/markup/markup.h"
#include "ui/skin/skin_source.h"
#include "ui/skin/zip_archive.h"

namespace {

// Entries read per input: enough for every seed, while an archive of 65,535 tiny entries stays fast.
constexpr std::size_t kMaxEntriesRead = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto package = std::make_shared<const SkinUI::ZipArchive>(std::vector<std::uint8_t>(data, data + size));
  const SkinUI::SkinSource source = SkinUI::SkinSource::Package(package);
  const auto& entries = package->entries();
  for (std::size_t i = 0; i < entries.size() && i < kMaxEntriesRead; ++i) {
    std::string bytes;
    std::wstring error;
    const std::wstring name = platform::FromUtf8(entries[i].name);
    if (!source.Read(name, SkinUI::kMaxDescriptionSize, bytes, error)) continue;
    const SkinUI::ZipArchive::Entry* entry = package->find(platform::ToUtf8(name));
    fuzz::Check(entry && bytes.size() == entry->size, "an entry read with another size than its directory says");
    fuzz::Check(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())) == entry->crc,
                "an entry read with another checksum than its directory says");
  }
  // The window description the way a window loads it.
  SkinUI::CMarkup markup;
  markup.LoadFromFile(L"skin.xml", source);
  return 0;
}
