/*
 * Turns 7z archive items into receipt entries, either from items already listed or from a remote
 * package whose header alone is fetched by range and listed with the extraction library.
 */
#include "sdk/package_files.h"

#include "platform/kernel/debug_output.h"
#include "sdk/archive/arc7z_library.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/header_unpacked_size.h"
#include "sdk/archive_header_fetch.h"
#include "sdk/range_fetch.h"

namespace HobraSdk {
namespace {

// The header is fetched before the library is loaded, so a server that refuses ranges fails
// without loading it; the library's ArcException becomes the reason in why.
std::optional<std::vector<arc7z::ArchiveItem>> readPackageItems(const std::wstring& libraryPath, const std::string& url,
                                                                std::string& why) {
  RangeFetcher fetcher(url);
  const std::optional<ArchiveHeaderPieces> header = fetchArchiveHeader(fetcher, why);
  if (!header) return std::nullopt;
  try {
    const arc7z::Arc7zLibrary library(libraryPath);
    // The same fetcher that read the header supplies the file length the pieces are read against.
    return arc7z::ItemsFromPieces(library, *fetcher.fileBytes(), header->pieces, why);
  } catch (const arc7z::ArcException& error) {
    why = error.what();
    return std::nullopt;
  }
}

}  // namespace

// Entries keep the items' order and are not sorted here; folders are dropped, and an item without
// a CRC records 0.
std::vector<ReceiptFile> ReceiptFilesOf(const std::vector<arc7z::ArchiveItem>& items) {
  std::vector<ReceiptFile> files;
  files.reserve(items.size());
  for (const arc7z::ArchiveItem& item : items)
    if (!item.isFolder) files.push_back({item.path, item.size, item.crc.value_or(0), item.isLink});
  return files;
}

std::optional<std::vector<ReceiptFile>> packageFilesByRange(const std::wstring& libraryPath, const std::string& url) {
  std::string why;
  const std::optional<std::vector<arc7z::ArchiveItem>> items = readPackageItems(libraryPath, url, why);
  // Both the header fetch and the listing leave their reason in why, which the debug line carries.
  if (!items) {
    OutputDebugStringA(("无法读取安装包的文件列表：" + why).c_str());
    return std::nullopt;
  }
  return ReceiptFilesOf(*items);
}

}  // namespace HobraSdk
