// Unpacking an archive while its file arrives: the arrival's waits, and Arc7zTool reading a cache
// file that a feeder thread fills as a download would, with the header read by range from a real
// HTTP server beforehand.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/arc7z_tool.h"
#include "sdk/archive/arriving_archive_stream.h"
#include "sdk/archive/arriving_file.h"
#include "sdk/archive_header_fetch.h"
#include "tests/support/file_route.h"
#include "tests/support/http_test_server.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"
#include "tests/support/waitable_log.h"

namespace {

namespace fs = std::filesystem;
using arc7z::ArrivingFile;
using testing_support::ReadFile;
using testing_support::ScratchDir;
using testing_support::WaitableLog;

TEST(ArrivingFile, WaitsWakeForNewBytesAndForACancel) {
  ArrivingFile file(100);
  auto beyondTen = std::async(std::launch::async, [&] { return file.waitBeyond(10); });
  file.arrived(5);  // not yet beyond byte 10
  EXPECT_EQ(beyondTen.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
  file.arrived(40);
  EXPECT_EQ(beyondTen.get(), 40u);
  file.arrived(30);  // never fewer than told before
  EXPECT_EQ(file.waitBeyond(0), 40u);

  auto finished = std::async(std::launch::async, [&] { return file.waitFinished(); });
  auto beyondAll = std::async(std::launch::async, [&] { return file.waitBeyond(60); });
  file.cancel();
  EXPECT_FALSE(finished.get());
  EXPECT_EQ(beyondAll.get(), std::nullopt);
  EXPECT_EQ(file.waitBeyond(0), std::nullopt) << "a cancelled file still serves bytes";
}

TEST(ArrivingFile, TheWholeFileEndsTheWaitAtItsEnd) {
  ArrivingFile file(100);
  file.arrived(100);
  EXPECT_EQ(file.waitBeyond(100), 100u);  // nothing lies beyond the end: no wait
  file.finish();
  EXPECT_TRUE(file.waitFinished());
}

// An archive served for its header and a cache file that a test fills piece by piece.
class StreamedExtraction : public testing::Test {
 protected:
  struct Outcome {
    bool succeeded = false;
    std::string failure;
  };

  // Packs `folder` into an archive, serves it for the header reads and reads its header.
  std::vector<arc7z::ArchivePiece> serveAndReadHeader(const fs::path& folder, const std::string& options) {
    archivePath = scratch / "served" / "package.7z";
    EXPECT_TRUE(testing_support::Pack7z(folder, archivePath, options));
    archive = ReadFile(archivePath);
    testing_support::serveFile(server, "/package.7z", archivePath);
    server.start();
    const auto read = HobraSdk::readArchiveHeaderByRange(platform::FromUtf8(QELD_7Z_LIBRARY), server.url("/package.7z"),
                                                         static_cast<std::int64_t>(archive.size()), "");
    EXPECT_TRUE(read.has_value());
    return read ? read->header.pieces : std::vector<arc7z::ArchivePiece>{};
  }

  // Six parts of 512 KiB of random bytes below source/data: three solid blocks of 1 MiB each
  // when packed with -ms=1m (the library reads ahead 1 MiB of packed bytes before it decodes).
  fs::path writeParts() const {
    for (int i = 0; i < 6; ++i)
      scratch.write("source/data/part" + std::to_string(i), testing_support::RandomBytes(512 * 1024, i));
    return scratch / "source";
  }

  // Starts the streamed extraction of the served archive's file into `output`.
  void startExtraction(std::vector<arc7z::ArchivePiece> header) {
    arrival = std::make_shared<ArrivingFile>(archive.size());
    HobraSdk::Arc7zTool tool;
    tool.systemLibraryPath = "";
    tool.dllPath = platform::FromUtf8(QELD_7Z_LIBRARY);
    tool.arriving = std::make_shared<const arc7z::ArrivingArchive>(
        arc7z::ArrivingArchive{cache.string(), arrival, std::move(header)});
    tool.fileCallback = [names = names](std::wstring name) { names->add(platform::ToUtf8(name)); };
    tool.filesCallback = [listed = listed](std::vector<HobraSdk::ReceiptFile> files) {
      for (const auto& file : files) listed->add(file.path);
    };
    tool.successCallback = [outcomes = outcomes](std::wstring) { outcomes->add({true, ""}); };
    tool.failureCallback = [outcomes = outcomes](std::wstring, std::string message) {
      outcomes->add({false, message});
    };
    tool.extract(platform::FromUtf8(cache.string()), platform::FromUtf8(output.string()));
  }

  // Appends bytes [from, to) of `bytes` to the cache file, then tells the arrival.
  void feed(const std::string& bytes, std::size_t from, std::size_t to) {
    std::ofstream(cache, std::ios::binary | std::ios::app)
        .write(bytes.data() + from, static_cast<std::streamsize>(to - from));
    arrival->arrived(to);
  }

  ScratchDir scratch;
  testing_support::HttpTestServer server;
  fs::path archivePath;
  std::string archive;
  const fs::path cache = scratch / "qeld.cache";
  const fs::path output = scratch / "qeld";
  std::shared_ptr<ArrivingFile> arrival;
  std::shared_ptr<WaitableLog<std::string>> names = std::make_shared<WaitableLog<std::string>>();
  std::shared_ptr<WaitableLog<std::string>> listed = std::make_shared<WaitableLog<std::string>>();
  std::shared_ptr<WaitableLog<Outcome>> outcomes = std::make_shared<WaitableLog<Outcome>>();
  platform::DebugCapture capture;
};

// The first file is written while most of the archive has not
// arrived, every file once the rest is there, and the outcome only after the download's end.
TEST_F(StreamedExtraction, ReadsTheFileAsItArrivesAndTellsTheOutcomeOnlyAfterTheDownloadsEnd) {
  const fs::path source = writeParts();
  scratch.write("source/empty", "");
  fs::create_symlink("data/part0", source / "link");
  startExtraction(serveAndReadHeader(source, "-ms=1m -mx=1"));

  feed(archive, 0, archive.size() / 2);
  // A file is named as it begins: part1's name means part0, before it in their block, is written.
  ASSERT_TRUE(names->waitUntil([](const std::vector<std::string>& seen) {
    return std::find(seen.begin(), seen.end(), "part1") != seen.end();
  })) << "nothing unpacked from the first half";
  EXPECT_TRUE(ReadFile(output / "data/part0") == ReadFile(source / "data/part0"));

  feed(archive, archive.size() / 2, archive.size());
  ASSERT_TRUE(names->waitForCount(7));  // six parts and the empty file; the link is no file
  EXPECT_FALSE(outcomes->waitForCount(1, std::chrono::milliseconds(200))) << "told before the download's end";
  arrival->finish();
  ASSERT_TRUE(outcomes->waitForCount(1));
  EXPECT_TRUE(outcomes->values()[0].succeeded) << outcomes->values()[0].failure;
  for (int i = 0; i < 6; ++i) {
    const std::string part = "data/part" + std::to_string(i);
    EXPECT_TRUE(ReadFile(output / part) == ReadFile(source / part)) << part;
  }
  EXPECT_EQ(fs::read_symlink(output / "link"), "data/part0");
  EXPECT_EQ(listed->values().size(), 8u);
  EXPECT_EQ(capture.count("开始边下载边解压：" + cache.string()), 1u);
  EXPECT_EQ(capture.count(
                "边下载边解压未成功，从完整的文件重新解压：the downloaded file's header is not the one read before"),
            0u);
}

// The download starts its file again from zero: the extraction ends without a word, and the
// next one (the download brings it) may take the folder.
TEST_F(StreamedExtraction, ADownloadStartedAgainEndsItWithoutAnOutcome) {
  startExtraction(serveAndReadHeader(writeParts(), "-ms=1m -mx=1"));
  feed(archive, 0, archive.size() / 2);
  ASSERT_TRUE(names->waitForCount(1));

  arrival->cancel();
  ASSERT_TRUE(
      testing_support::eventually([&] { return capture.contains("下载从头开始，解压随之重来：" + cache.string()); }));
  EXPECT_FALSE(outcomes->waitForCount(1, std::chrono::milliseconds(200)));
}

// Two archives of one size whose data is the same but whose names differ: the header read first
// is the other archive's. The unpacking from the arriving file works, but the complete file's
// header is not the one it read: the file is unpacked again, and the files listed are its own.
TEST_F(StreamedExtraction, AHeaderThatIsNotTheFilesOwnHasTheCompleteFileUnpackedAgain) {
  const std::string content = testing_support::RandomBytes(300 * 1024, 9);
  scratch.write("first/one.bin", content);
  scratch.write("second/two.bin", content);
  for (const char* name : {"first/one.bin", "second/two.bin"}) {
    const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (scratch / name).c_str(), times, 0), 0);
  }
  const fs::path secondArchive = scratch / "second.7z";
  ASSERT_TRUE(testing_support::Pack7z(scratch / "second", secondArchive, "-mhc=off -mx=1"));
  const std::string second = ReadFile(secondArchive);
  startExtraction(serveAndReadHeader(scratch / "first", "-mhc=off -mx=1"));
  ASSERT_EQ(second.size(), archive.size());
  ASSERT_NE(second, archive);

  feed(second, 0, second.size());
  arrival->finish();
  ASSERT_TRUE(outcomes->waitForCount(1));
  EXPECT_TRUE(outcomes->values()[0].succeeded) << outcomes->values()[0].failure;
  EXPECT_TRUE(capture.contains(
      "边下载边解压未成功，从完整的文件重新解压：the downloaded file's header is not the one read before"));
  EXPECT_EQ(listed->values(), std::vector<std::string>{"two.bin"});
  EXPECT_TRUE(ReadFile(output / "two.bin") == content);
}

}  // namespace
