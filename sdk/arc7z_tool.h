// Arc7zTool: unpacks a 7z archive into a folder on a worker thread of its own, with the system's
// 7-Zip library where it has one (systemLibraryPath), else the one at dllPath, and reports
// progress, success or failure through its callbacks. It may start while the archive is still
// downloading (`arriving`).
//
// extract copies the whole tool into the worker, so the caller's object may go as soon as
// extract returns. Every callback runs on that worker (progress from inside the library's
// extraction loop): a receiver that updates windows must hand the values over itself.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sdk/archive/arriving_archive_stream.h"
#include "sdk/archive/extraction_library.h"
#include "sdk/game_receipt.h"

namespace HobraSdk {

class Arc7zTool {
 public:
  // The bytes unpacking adds to the disk (each file's size less that of the file it replaces),
  // once the archive is open and before anything is written. The extraction waits until it
  // returns: a receiver may hold it back until the disk has room.
  std::function<void(std::uint64_t bytes)> roomCallback;
  // The bytes the archive unpacks to, as the extraction starts.
  std::function<void(std::uint64_t totalBytes)> totalCallback;
  std::function<void(double fraction)> progressCallback;    // bytes done / totalSize
  std::function<void(std::wstring fileName)> fileCallback;  // name of each file before it is written
  std::function<void(std::wstring archivePath)> successCallback;
  std::function<void(std::wstring archivePath, std::string message)> failureCallback;  // message in UTF-8
  // After a successful extraction, before successCallback: the files it put down (every file and
  // link it extracted, with the size and CRC32 the archive records; folders are not listed).
  std::function<void(std::vector<ReceiptFile> files)> filesCallback;
  std::wstring dllPath;  // the launcher's own copy of the library
  // The distribution's library, loaded instead of dllPath where it is present and the
  // administrator's (see extraction_library.h).
  std::string systemLibraryPath = arc7z::kSystemLibraryPath;
  // When set, only the items of these paths ("/"-separated, as the archive names them) are
  // extracted; every other file in the output folder is left as it is. Paths the archive does not
  // hold are skipped (filesCallback does not list them).
  std::optional<std::vector<std::string>> onlyPaths;
  std::uint64_t totalSize = 0;  // total bytes to unpack, as last reported by the library
  // When set, the archive is unpacked while it downloads: its header from the pieces held in
  // memory, the rest from the download's file as it arrives. The outcome is told only after the
  // download's end (arrival->finish()), and only if the complete file holds the header that was
  // read; when the unpacking failed or it does not, the complete file is unpacked again, as it
  // would be without streaming. A download cancelled meanwhile (it starts again from zero) ends
  // the extraction with neither callback: the next download brings its own.
  std::shared_ptr<const arc7z::ArrivingArchive> arriving;
  // Held while the extraction runs, so that extractions into one folder follow one another (one
  // called off may still be ending when the next begins).
  std::shared_ptr<std::mutex> folderLock;

  // Starts the worker and returns at once. Exactly one of successCallback and failureCallback
  // is called later (when set), unless `arriving` is cancelled.
  void extract(std::wstring archivePath, std::wstring outputDir) const;

  // Receivers of the extraction's reports.
  void onTotalSize(std::uint64_t total);
  void onProgress(std::uint64_t done);
  void onFileName(const std::wstring& name);

 private:
  void run(const std::wstring& archivePath, const std::wstring& outputDir);
  // Unpacks the complete archive at archivePath, or the arriving one; the failure's text, if any.
  std::optional<std::string> unpack(const std::wstring& archivePath, const std::wstring& outputDir,
                                    std::vector<ReceiptFile>& files, bool whileArriving);
};

}  // namespace HobraSdk
