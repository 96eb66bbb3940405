/*
 * Opens a 7z archive from only its known pieces, by wrapping them in a sparse stream whose other
 * bytes read as zero, and lists its items through the library, then turns those items into the
 * disk room an unpack needs. The stream's stray-read flag is checked after listing, whatever the
 * listing gave, so no result built on zero-filled bytes is returned.
 */
#include "sdk/archive/header_unpacked_size.h"

#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_archive_opener.h"
#include "sdk/archive/arc_exception.h"
#include "sdk/archive/arc_input_archive.h"
#include "sdk/archive/sparse_archive_stream.h"
#include "sdk/archive/unpack_room.h"

namespace arc7z {

std::optional<std::vector<ArchiveItem>> ItemsFromPieces(const Arc7zLibrary& library, std::uint64_t archiveBytes,
                                                        const std::vector<ArchivePiece>& pieces, std::string& why) {
  // The stream is held here so that its flag can still be read after the archive built on it is
  // gone at the end of the try block.
  auto stream = platform::ComPtr<CSparseArchiveStream>::Adopt(new CSparseArchiveStream(archiveBytes));
  for (const ArchivePiece& piece : pieces) stream->AddPiece(piece.offset, piece.bytes);
  std::optional<std::vector<ArchiveItem>> items;
  try {
    const ArcArchiveOpener opener(library, kFormat7z);
    const ArcInputArchive archive(opener, platform::ComPtr<IInStream>::Adopt(stream.share()));
    items = ListItems(archive, library);
    if (!items) why = "无法列出压缩包内容";
  } catch (const ArcException& error) {
    why = error.what();
  }
  // Whatever the library made of them, zeros in place of real bytes say nothing.
  if (stream->ReadOutsidePieces()) {
    why = "头之外还需要读取数据";
    return std::nullopt;
  }
  return items;
}

std::optional<std::uint64_t> UnpackedSizeFromPieces(const Arc7zLibrary& library, std::uint64_t archiveBytes,
                                                    const std::vector<ArchivePiece>& pieces,
                                                    const std::filesystem::path& outputDir, std::string& why) {
  const std::optional<std::vector<ArchiveItem>> items = ItemsFromPieces(library, archiveBytes, pieces, why);
  if (!items) return std::nullopt;
  return BytesToUnpack(*items, outputDir);
}

}  // namespace arc7z
