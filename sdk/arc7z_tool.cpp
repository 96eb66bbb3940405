#include "sdk/arc7z_tool.h"

#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "sdk/archive/arc_extractor.h"
#include "sdk/package_files.h"

namespace HobraSdk {

void Arc7zTool::extract(std::wstring archivePath, std::wstring outputDir) const {
  std::thread([tool = *this, archivePath = std::move(archivePath), outputDir = std::move(outputDir)]() mutable {
    tool.run(archivePath, outputDir);
  }).detach();
}

void Arc7zTool::onTotalSize(std::uint64_t total) {
  totalSize = total;
  if (totalCallback) totalCallback(total);
}

void Arc7zTool::onProgress(std::uint64_t done) {
  // Nothing to unpack gives no fraction (0 / 0).
  if (progressCallback && totalSize > 0) progressCallback(static_cast<double>(done) / static_cast<double>(totalSize));
}

void Arc7zTool::onFileName(const std::wstring& name) {
  if (fileCallback) fileCallback(name);
}

void Arc7zTool::run(const std::wstring& archivePath, const std::wstring& outputDir) {
  std::unique_lock<std::mutex> folder;
  if (folderLock) folder = std::unique_lock(*folderLock);
  std::vector<ReceiptFile> files;
  std::optional<std::string> failure;
  if (arriving) {
    OutputDebugStringA(("开始边下载边解压：" + arriving->path).c_str());
    failure = unpack(archivePath, outputDir, files, /*whileArriving=*/true);
    if (!arriving->arrival->waitFinished()) {
      OutputDebugStringA(("下载从头开始，解压随之重来：" + arriving->path).c_str());
      return;
    }
    if (!failure && !arc7z::FileHoldsHeader(*arriving))
      failure = "the downloaded file's header is not the one read before";
    if (failure) {
      OutputDebugStringA(("边下载边解压未成功，从完整的文件重新解压：" + *failure).c_str());
      failure = unpack(archivePath, outputDir, files, /*whileArriving=*/false);
    }
  } else {
    failure = unpack(archivePath, outputDir, files, /*whileArriving=*/false);
  }
  if (!failure) {
    if (filesCallback) filesCallback(std::move(files));
    if (successCallback) successCallback(archivePath);
    return;
  }
  std::cout << *failure << std::endl;
  OutputDebugStringA(failure->c_str());
  if (failureCallback) failureCallback(archivePath, *failure);
}

std::optional<std::string> Arc7zTool::unpack(const std::wstring& archivePath, const std::wstring& outputDir,
                                             std::vector<ReceiptFile>& files, bool whileArriving) {
  try {
    // The extractor goes before the library it uses.
    const std::unique_ptr<arc7z::Arc7zLibrary> library = arc7z::LoadExtractionLibrary(systemLibraryPath, dllPath);
    arc7z::ArcExtractor extractor(*library, arc7z::kFormat7z);
    extractor.setProgressCallback([this](std::uint64_t done) { onProgress(done); });
    extractor.setFileNameCallback([this](const std::wstring& name) { onFileName(name); });
    extractor.setTotalCallback([this](std::uint64_t total) { onTotalSize(total); });
    if (roomCallback) extractor.setRoomCallback(roomCallback);
    // The library's parallel decoder keeps a block's output until the whole block is in: one
    // thread decodes the bytes as they come (and needs no block buffers).
    if (whileArriving) extractor.setDecodingThreads(1);
    const std::vector<arc7z::ArchiveItem> written =
        whileArriving
            ? extractor.extract(platform::ComPtr<arc7z::IInStream>::Adopt(new arc7z::CArrivingArchiveStream(*arriving)),
                                archivePath, outputDir, onlyPaths)
            : extractor.extract(archivePath, outputDir, onlyPaths);
    files = ReceiptFilesOf(written);
    return std::nullopt;
  } catch (const std::exception& error) {
    // An ArcException; anything else (no memory, a file system error) fails the extraction the
    // same way rather than ending the process from a detached thread.
    return error.what();
  }
}

}  // namespace HobraSdk
