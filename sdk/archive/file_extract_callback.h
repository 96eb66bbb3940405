// FileExtractCallback: an extraction callback that writes every item below an output folder.
//
// Per item the library asks for a stream (GetStream), says whether the item is really extracted
// (PrepareOperation) and reports its result (SetOperationResult), after it has released the
// stream. Files are written through COutFileStream, replacing what is there, and get their
// modification time and mode (without set-id and sticky bits, nor group or other write bits);
// symbolic links are made as links; folders get their mode and time at the end (FinishFolders),
// so a read-only folder can still be filled; an item naming the output folder itself leaves its
// mode and time alone. Nothing is written outside the output folder (output_path.h). The first
// failed item fails every later call, which stops the library.
// Thread-safe: the library calls it from its worker threads (Callback::Guard).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/com/com_ptr.h"
#include "sdk/archive/arc_input_archive.h"
#include "sdk/archive/archive_items.h"
#include "sdk/archive/extract_callback.h"
#include "sdk/archive/link_target_stream.h"
#include "sdk/archive/out_file_stream.h"

namespace arc7z {

class FileExtractCallback final : public ExtractCallback {
 public:
  // outputDir is empty or ends with "/".
  static platform::ComPtr<FileExtractCallback> Create(const ArcArchiveHandler& handler, const ArcInputArchive& archive,
                                                      const std::wstring& archivePath, const std::wstring& outputDir);

  HRESULT GetStream(std::uint32_t index, ISequentialOutStream** stream, std::int32_t askMode) override;
  HRESULT PrepareOperation(std::int32_t askMode) override;
  HRESULT SetOperationResult(std::int32_t result) override;

  // After a failed Extract: the item in progress got no result, so its partial file is removed.
  void DiscardUnfinishedItem();
  // After Extract, failed or not: every symbolic link the archive's items name (made now or by an
  // earlier extraction of it) is followed through all links that exist by now (one made later may
  // lead an earlier one out), dangling ones too; those that leave the folder are removed, and fail
  // an extraction that had not failed yet. Links the archive does not name are the player's and
  // are left alone.
  void RemoveLinksLeavingTheOutputFolder(const std::vector<ArchiveItem>& items);
  // After a successful Extract: applies the folders' modes and times, deepest first.
  void FinishFolders();
  // After Extract: the indices of the files and links written with a sound result, in the order
  // written.
  const std::vector<std::uint32_t>& ExtractedFiles() const { return extracted_; }

 private:
  struct Item {
    std::uint32_t index = 0;
    std::wstring path;  // as the archive names it, "/"-separated
    std::wstring diskPath;
    std::optional<std::uint32_t> attributes;
    std::optional<FILETIME> modified;
    bool isFolder = false;
    bool isLink = false;
  };

  FileExtractCallback(const ArcArchiveHandler& handler, const ArcInputArchive& archive, const std::wstring& archivePath,
                      const std::wstring& outputDir);
  ~FileExtractCallback() override = default;

  HRESULT ReadItem(std::uint32_t index, Item& item);
  HRESULT OpenFile(ISequentialOutStream** stream);
  HRESULT CloseFile();
  bool MakeLink();  // false when the link was refused (an error is counted)
  void ApplyMode(const Item& item, bool isFolder) const;
  HRESULT Refuse(const std::wstring& text);

  const ArcInputArchive& archive_;
  std::wstring archivePath_;
  std::wstring outputDir_;
  std::filesystem::path root_;
  Item item_;
  bool extracting_ = false;
  platform::ComPtr<COutFileStream> file_;
  platform::ComPtr<CLinkTargetStream> link_;
  std::vector<Item> folders_;
  std::vector<std::uint32_t> extracted_;
};

}  // namespace arc7z
