#include "sdk/arc7z_tool.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/codepage/codepage.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;
using testing_support::ScratchDir;

std::wstring Wide(const fs::path& path) { return platform::FromUtf8(path.string()); }
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }

void Shell(const std::string& command) {
  int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

using testing_support::RandomBytes;

std::string Numbers(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += std::to_string(i) + "\n";
  return text;
}

void Pack(const fs::path& folder, const fs::path& archive, const std::string& options = "") {
  ASSERT_TRUE(testing_support::Pack7z(folder, archive, options)) << folder << " -> " << archive;
}

// Gives every entry below root its own modification time (100 ns precision, as archives keep).
void StampTimes(const fs::path& root) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) entries.push_back(entry.path());
  std::sort(entries.begin(), entries.end(),
            [](const fs::path& a, const fs::path& b) { return a.string() > b.string(); });
  long step = 0;
  for (const auto& entry : entries) {
    timespec times[2] = {{0, UTIME_OMIT}, {1600000000 + step * 3600, 123456700 + step * 100}};
    ++step;
    ASSERT_EQ(utimensat(AT_FDCWD, entry.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << entry;
  }
}

void Write(const fs::path& file, const std::string& content, mode_t mode = 0644) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
  chmod(file.c_str(), mode);
}

// Files, nested and empty folders, an empty file, a read-only file and folder, a set-user-id
// program, a non-ASCII name and a link within the tree.
void MakeNormalTree(const fs::path& root) {
  Write(root / "a.txt", "hello, archive\n");
  Write(root / "b.bin", RandomBytes(100000, 1));
  Write(root / "nested/numbers.txt", Numbers(20000));
  Write(root / "nested/deeper/c.txt", "c\n");
  Write(root / "empty.txt", "");
  Write(root / "ro.txt", "read only\n", 0444);
  Write(root / "ünï_ß€.txt", "non-ASCII name\n");
  Write(root / "tool.sh", "#!/bin/sh\n", 04755);
  Write(root / "rodir/inside.txt", "inside a read-only folder\n");
  chmod((root / "rodir").c_str(), 0555);
  fs::create_directories(root / "emptydir");
  fs::create_symlink("deeper/c.txt", root / "nested/link_to_c");
  StampTimes(root);
}

struct stat LinkStatus(const fs::path& path) {
  struct stat info {};
  lstat(path.c_str(), &info);
  return info;
}

// The extracted tree has exactly the source's entries with their contents, link targets,
// modification times and permission bits (set-id and sticky bits, group and other write dropped).
void ExpectSameTree(const fs::path& source, const fs::path& extracted) {
  std::size_t sourceCount = 0;
  for (const auto& entry : fs::recursive_directory_iterator(source)) {
    ++sourceCount;
    fs::path relative = entry.path().lexically_relative(source);
    SCOPED_TRACE(relative.string());
    struct stat want = LinkStatus(entry.path());
    struct stat got = LinkStatus(extracted / relative);
    ASSERT_EQ(got.st_mode & S_IFMT, want.st_mode & S_IFMT);
    if (S_ISLNK(want.st_mode)) {
      EXPECT_EQ(fs::read_symlink(extracted / relative), fs::read_symlink(entry.path()));
      continue;
    }
    EXPECT_EQ(got.st_mode & 07777, want.st_mode & 0755);
    EXPECT_EQ(got.st_mtim.tv_sec, want.st_mtim.tv_sec);
    EXPECT_EQ(got.st_mtim.tv_nsec, want.st_mtim.tv_nsec);
    if (S_ISREG(want.st_mode)) {
      EXPECT_EQ(ReadFile(extracted / relative), ReadFile(entry.path()));
    }
  }
  std::size_t extractedCount = std::distance(fs::recursive_directory_iterator(extracted), {});
  EXPECT_EQ(extractedCount, sourceCount);
}

std::uint32_t Crc32(const std::string& bytes) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// The CRC32 of `bytes` as the archive's header stores it (little-endian).
std::string StoredCrc(const std::string& bytes) {
  const std::uint32_t crc = Crc32(bytes);
  return std::string(reinterpret_cast<const char*>(&crc), sizeof crc);
}

// Rewrites an archive packed with -mx=0 -mhc=off, whose stored bytes and header are plain: each
// `from` (its first occurrence) becomes `to`, of the same length, and the CRCs of the header and
// of the start header are made right again, so the library takes the change for the archive's
// own. A change to an item's stored bytes comes with one to its CRC (StoredCrc).
void Rewrite7z(const fs::path& archive, const std::vector<std::pair<std::string, std::string>>& changes) {
  std::string bytes = ReadFile(archive);
  for (const auto& [from, to] : changes) {
    ASSERT_EQ(from.size(), to.size());
    const std::size_t at = bytes.find(from);
    ASSERT_NE(at, std::string::npos) << "not in the archive: " << from;
    bytes.replace(at, from.size(), to);
  }
  // The start header: CRC (8), next header offset (12), size (20) and CRC (28), little-endian.
  std::uint64_t headerOffset = 0, headerSize = 0;
  std::memcpy(&headerOffset, bytes.data() + 12, 8);
  std::memcpy(&headerSize, bytes.data() + 20, 8);
  ASSERT_LE(32 + headerOffset + headerSize, bytes.size());
  const std::string headerCrc = StoredCrc(bytes.substr(32 + headerOffset, headerSize));
  bytes.replace(28, 4, headerCrc);
  const std::string startCrc = StoredCrc(bytes.substr(12, 20));
  bytes.replace(8, 4, startCrc);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Receipt entries as "path size crc [link]" lines, to compare and print.
std::vector<std::string> Describe(const std::vector<HobraSdk::ReceiptFile>& files) {
  std::vector<std::string> lines;
  for (const auto& file : files)
    lines.push_back(file.path + " " + std::to_string(file.size) + " " + std::to_string(file.crc) +
                    (file.isLink ? " link" : ""));
  return lines;
}

// What filesCallback must list for the given source files and links (relative paths): their
// size and CRC32, a link's of its target text, an empty file's CRC 0; sorted by path.
std::vector<std::string> ExpectedReceipt(const fs::path& source, std::vector<std::string> paths = {}) {
  if (paths.empty())
    for (const auto& entry : fs::recursive_directory_iterator(source))
      if (!entry.is_directory() || entry.is_symlink())
        paths.push_back(entry.path().lexically_relative(source).string());
  std::sort(paths.begin(), paths.end());
  std::vector<HobraSdk::ReceiptFile> files;
  for (const std::string& path : paths) {
    const bool link = fs::is_symlink(source / path);
    const std::string bytes = link ? fs::read_symlink(source / path).string() : ReadFile(source / path);
    files.push_back({path, bytes.size(), Crc32(bytes), link});
  }
  return Describe(files);
}

std::vector<fs::path> RegularFilesBelow(const fs::path& folder) {
  std::vector<fs::path> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  return files;
}

// Changes `count` bytes of the archive at `offset`.
void FlipBytes(const fs::path& archive, std::size_t offset, std::size_t count) {
  std::string bytes = ReadFile(archive);
  ASSERT_LE(offset + count, bytes.size());
  for (std::size_t i = 0; i < count; ++i) bytes[offset + i] = static_cast<char>(~bytes[offset + i]);
  std::ofstream(archive, std::ios::binary | std::ios::trunc) << bytes;
}

// Builds the stand-in library of tests/fixtures/archive with the given -D options.
void BuildFakeLibrary(const fs::path& target, const std::string& defines) {
  Shell("TMPDIR=" + Quote(target.parent_path()) + " cc -shared -fPIC " + defines + " -o " + Quote(target) +
        " " QELD_SOURCE_DIR "/tests/fixtures/archive/fake_library.c");
}

// One case: everything lives in one scratch folder; the archive and the output folder are two
// levels down, so even a path that escaped would stay inside the scratch folder.
struct Scene {
  ScratchDir dir;
  fs::path source = dir / "src";
  fs::path archive = dir / "game/qeld.cache";
  fs::path library = dir / "ln7zxa.dll";
  // The system's library the tool prefers: missing unless a case says otherwise, so that the
  // library at `library` is the one loaded.
  fs::path systemLibrary = dir / "system/7z.so";
  fs::path output = dir / "game/qeld";
  std::wstring outputArgument = Wide(output);         // no trailing separator
  std::optional<std::vector<std::string>> onlyPaths;  // the tool's onlyPaths

  void useRealLibrary() const { fs::copy_file(QELD_7Z_LIBRARY, library); }
};

struct Outcome {
  bool finished = false;
  bool succeeded = false;
  std::wstring archivePath;
  std::string message;
  std::vector<double> progress;
  std::vector<std::wstring> files;
  std::optional<std::uint64_t> room;
  std::vector<HobraSdk::ReceiptFile> written;  // from filesCallback, sorted by path
};

// Runs the tool as the launcher does and waits for its one final callback; `adjust` may add to
// the tool's set-up.
Outcome Extract(const Scene& scene, const std::function<void(HobraSdk::Arc7zTool&)>& adjust = {}) {
  struct Shared {
    std::mutex mutex;
    std::condition_variable done;
    Outcome outcome;
  };
  auto shared = std::make_shared<Shared>();
  auto record = [shared](auto&& change) {
    std::lock_guard lock(shared->mutex);
    change(shared->outcome);
    shared->done.notify_all();
  };
  HobraSdk::Arc7zTool tool;
  tool.dllPath = Wide(scene.library);
  tool.systemLibraryPath = scene.systemLibrary.string();
  tool.onlyPaths = scene.onlyPaths;
  tool.roomCallback = [record](std::uint64_t bytes) { record([&](Outcome& o) { o.room = bytes; }); };
  tool.filesCallback = [record](std::vector<HobraSdk::ReceiptFile> files) {
    std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
    record([&](Outcome& o) { o.written = files; });
  };
  tool.progressCallback = [record](double f) { record([&](Outcome& o) { o.progress.push_back(f); }); };
  tool.fileCallback = [record](std::wstring name) { record([&](Outcome& o) { o.files.push_back(name); }); };
  tool.successCallback = [record](std::wstring path) {
    record([&](Outcome& o) { o.finished = o.succeeded = true, o.archivePath = path; });
  };
  tool.failureCallback = [record](std::wstring path, std::string message) {
    record([&](Outcome& o) { o.finished = true, o.archivePath = path, o.message = message; });
  };
  if (adjust) adjust(tool);
  tool.extract(Wide(scene.archive), scene.outputArgument);

  std::unique_lock lock(shared->mutex);
  EXPECT_TRUE(shared->done.wait_for(lock, std::chrono::minutes(5), [&] { return shared->outcome.finished; }))
      << "no final callback";
  return shared->outcome;
}

struct Case {
  const char* name;
  std::function<void(Scene&)> prepare;
  // Empty: the extraction succeeds. Otherwise the exact failure text (see Expand).
  std::string failure;
  std::function<void(const Scene&, const Outcome&)> check = [](const Scene&, const Outcome&) {};
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The failure text with "{archive}", "{source}" and "{output}" replaced by the scene's paths.
std::string Expand(std::string text, const Scene& scene) {
  for (auto [name, path] :
       {std::pair{"{archive}", &scene.archive}, {"{source}", &scene.source}, {"{output}", &scene.output}})
    if (auto at = text.find(name); at != std::string::npos) text.replace(at, std::strlen(name), path->string());
  return text;
}

const Case kCases[] = {
    {"NormalArchive",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
     },
     "",
     [](const Scene& s, const Outcome& o) {
       ExpectSameTree(s.source, s.output);
       ASSERT_FALSE(o.progress.empty());
       EXPECT_DOUBLE_EQ(o.progress.back(), 1.0);
       EXPECT_TRUE(std::is_sorted(o.progress.begin(), o.progress.end()));
       std::vector<std::wstring> files = o.files;
       std::sort(files.begin(), files.end());
       EXPECT_EQ(files,
                 (std::vector<std::wstring>{L"a.txt", L"b.bin", L"c.txt", L"empty.txt", L"inside.txt", L"link_to_c",
                                            L"numbers.txt", L"ro.txt", L"tool.sh", L"ünï_ß€.txt"}));
       EXPECT_EQ(Describe(o.written), ExpectedReceipt(s.source));
     }},
    {"ReplacesExistingFilesEvenReadOnlyOnes",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
       Write(s.output / "ro.txt", "old", 0444);
       Write(s.output / "rodir/inside.txt", "old", 0444);
       chmod((s.output / "rodir").c_str(), 0555);
       Write(s.dir / "victim.txt", "victim");
       fs::create_symlink(s.dir / "victim.txt", s.output / "a.txt");  // replaced, not followed
       s.outputArgument += L"/";
     },
     "",
     [](const Scene& s, const Outcome&) {
       ExpectSameTree(s.source, s.output);
       EXPECT_EQ(ReadFile(s.dir / "victim.txt"), "victim");
     }},
    {"NothingToUnpack",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "empty.txt", "");
       fs::create_directories(s.source / "folder");
       Pack(s.source, s.archive, "-t7z");
     },
     "",
     [](const Scene& s, const Outcome& o) {
       EXPECT_TRUE(fs::is_regular_file(s.output / "empty.txt"));
       EXPECT_TRUE(fs::is_directory(s.output / "folder"));
       for (double f : o.progress) EXPECT_TRUE(std::isfinite(f) && f >= 0 && f <= 1) << f;
     }},
    {"ZipNamedLikeTheArchive",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "a.txt", "zip");
       Pack(s.source, s.archive, "-tzip");
     },
     "Cannot open archive '{archive}'"},
    {"TruncatedArchive",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
       fs::resize_file(s.archive, fs::file_size(s.archive) / 2);
     },
     "Cannot open archive '{archive}'", [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.output)); }},
    {"FlippedStoredBytes",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "1.bin", RandomBytes(65536, 2));
       Write(s.source / "2.bin", RandomBytes(65536, 3));
       Pack(s.source, s.archive, "-t7z -mx=0 -ms=off");
       // Damage whichever file is stored first; the other must then not be written.
       std::string archive = ReadFile(s.archive);
       std::size_t first = archive.find(ReadFile(s.source / "1.bin").substr(1000, 64));
       std::size_t second = archive.find(ReadFile(s.source / "2.bin").substr(1000, 64));
       ASSERT_NE(first, std::string::npos);
       ASSERT_NE(second, std::string::npos);
       FlipBytes(s.archive, std::min(first, second), 2);
       fs::rename(s.source / (first < second ? "2.bin" : "1.bin"), s.source / "later");  // for the check
     },
     "CRC Failed",
     [](const Scene& s, const Outcome&) {
       std::string later = ReadFile(s.source / "later");
       for (const auto& file : RegularFilesBelow(s.output)) EXPECT_NE(ReadFile(file), later) << file;
     }},
    {"FlippedCompressedBytes",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "1_numbers.txt", Numbers(20000));
       Write(s.source / "2_later.txt", "written after the damaged file\n");
       Pack(s.source, s.archive, "-t7z -m0=lzma2 -ms=on");
       FlipBytes(s.archive, 32 + 2000, 8);  // inside the compressed numbers
     },
     "Data Error", [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.output / "2_later.txt")); }},
    {"EncryptedData",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z -psecret");
     },
     "Password is not defined",
     [](const Scene& s, const Outcome&) {
       for (const auto& file : RegularFilesBelow(s.output)) EXPECT_EQ(fs::file_size(file), 0u) << file;
     }},
    {"EncryptedHeaders",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z -psecret -mhe=on");
     },
     "Cannot open archive '{archive}'"},
    {"MissingLibrary",
     [](Scene& s) {
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
     },
     "Cannot load 7-zip library (error 126)"},
    {"LibraryFileThatIsNoLibrary",
     [](Scene& s) {
       Write(s.library, "MZ not really a library");
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
     },
     "Cannot load 7-zip library (error 193)"},
    {"LibraryWithoutCreateObject",
     [](Scene& s) {
       BuildFakeLibrary(s.library, "-DINTERFACE_TYPE=0");
       Write(s.archive, "7z");
     },
     "Cannot get CreateObject (error 127)"},
    {"LibraryWithAnotherObjectLayout",
     [](Scene& s) {
       BuildFakeLibrary(s.library, "-DWITH_CREATE_OBJECT -DINTERFACE_TYPE=1");
       Write(s.archive, "7z");
     },
     "Cannot load 7-zip library (error 193)"},
    {"LibraryTooOldToTellItsLayout",
     [](Scene& s) {
       BuildFakeLibrary(s.library, "-DWITH_CREATE_OBJECT");
       Write(s.archive, "7z");
     },
     "Cannot load 7-zip library (error 193)"},
    {"ItemInParentFolder",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "evil.txt", "evil");
       fs::create_directories(s.source / "sub");
       Shell("cd " + Quote(s.source / "sub") + " && 7z a -t7z -bso0 -bsp0 -spf " + Quote(s.archive) + " ../evil.txt");
     },
     "Item path leaves the output folder: ../evil.txt",
     [](const Scene& s, const Outcome&) {
       EXPECT_FALSE(fs::exists(s.dir / "game/evil.txt"));
       EXPECT_TRUE(RegularFilesBelow(s.output).empty());
     }},
    {"ItemWithAbsolutePath",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "abs.txt", "absolute");
       Shell("7z a -t7z -bso0 -bsp0 -spf " + Quote(s.archive) + " " + Quote(s.source / "abs.txt"));
       fs::remove(s.source / "abs.txt");
     },
     "Item path leaves the output folder: {source}/abs.txt",
     [](const Scene& s, const Outcome&) {
       EXPECT_FALSE(fs::exists(s.source / "abs.txt"));
       EXPECT_TRUE(RegularFilesBelow(s.output).empty());
     }},
    {"LinkLeavingTheOutputFolder",
     [](Scene& s) {
       s.useRealLibrary();
       fs::create_directories(s.source);
       fs::create_symlink("../../outside", s.source / "escape");
       Pack(s.source, s.archive, "-t7z");
     },
     "Symbolic link leaves the output folder: escape",
     [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::is_symlink(s.output / "escape")); }},
    {"ItemThroughExistingLinkLeavingTheOutputFolder",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "data/x.txt", "x");
       Pack(s.source, s.archive, "-t7z");
       fs::create_directories(s.dir / "elsewhere");
       fs::create_directories(s.output);
       fs::create_symlink(s.dir / "elsewhere", s.output / "data");
     },
     "Item path leaves the output folder: data",
     [](const Scene& s, const Outcome&) { EXPECT_FALSE(fs::exists(s.dir / "elsewhere/x.txt")); }},
    {"LinkLeavingThroughALaterLink",
     [](Scene& s) {
       s.useRealLibrary();
       fs::create_directories(s.source / "sub");
       // When "a" is made, "sub/up" does not exist yet and "sub/up/.." looks like "sub".
       fs::create_symlink("sub/up/..", s.source / "a");
       fs::create_symlink("..", s.source / "sub/up");
       Pack(s.source, s.archive, "-t7z");
     },
     "Symbolic link leaves the output folder: a",
     [](const Scene& s, const Outcome&) {
       EXPECT_FALSE(fs::is_symlink(s.output / "a"));
       EXPECT_TRUE(fs::is_symlink(s.output / "sub/up"));  // this one stays inside
     }},
    {"DanglingLinkLeavingThroughALaterLink",
     [](Scene& s) {
       s.useRealLibrary();
       fs::create_directories(s.source / "sub");
       // Once "sub/up" leads to the output folder, "a" leads to a missing name beside it, where
       // a later write through "a" would land.
       fs::create_symlink("sub/up/../missing", s.source / "a");
       fs::create_symlink("..", s.source / "sub/up");
       Pack(s.source, s.archive, "-t7z");
     },
     "Symbolic link leaves the output folder: a",
     [](const Scene& s, const Outcome&) {
       EXPECT_FALSE(fs::is_symlink(s.output / "a"));
       EXPECT_TRUE(fs::is_symlink(s.output / "sub/up"));
     }},
    {"LinkTargetWithANulByte",
     [](Scene& s) {
       s.useRealLibrary();
       fs::create_directories(s.source);
       // Read whole, the target comes back into the output folder ("qeld"); up to the NUL it
       // leaves it.
       const std::string stored = "../escapeZ/../qeld/x";
       std::string hostile = stored;
       hostile[9] = '\0';
       fs::create_symlink(stored, s.source / "l");
       Pack(s.source, s.archive, "-t7z -mx=0 -mhc=off");
       Rewrite7z(s.archive, {{stored, hostile}, {StoredCrc(stored), StoredCrc(hostile)}});
     },
     "Symbolic link has an invalid target: l",
     [](const Scene& s, const Outcome&) {
       EXPECT_FALSE(fs::is_symlink(s.output / "l"));
       EXPECT_FALSE(fs::is_symlink(s.dir / "game/escape"));
     }},
    {"ModesLetNoOtherUserWrite",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "shared.txt", "x", 0666);
       Write(s.source / "shared.sh", "x", 0777);
       Write(s.source / "group.sh", "x", 0770);
       Write(s.source / "private.sh", "x", 0700);
       Write(s.source / "read_only.txt", "x", 0444);
       Write(s.source / "open/inside.txt", "x");
       chmod((s.source / "open").c_str(), 0777);
       Pack(s.source, s.archive, "-t7z");
     },
     "",
     [](const Scene& s, const Outcome&) {
       for (auto [path, mode] : {std::pair{"shared.txt", 0644},
                                 {"shared.sh", 0755},
                                 {"group.sh", 0750},
                                 {"private.sh", 0700},
                                 {"read_only.txt", 0444},
                                 {"open", 0755}}) {
         EXPECT_EQ(LinkStatus(s.output / path).st_mode & 07777, static_cast<mode_t>(mode)) << path;
       }
     }},
    {"ItemsNamingTheOutputFolderItself",
     [](Scene& s) {
       s.useRealLibrary();
       // Folders "Q" and "RR", renamed "." and "./" in the archive.
       for (const char* name : {"Q", "RR"}) {
         fs::create_directories(s.source / name);
         chmod((s.source / name).c_str(), 0700);
       }
       StampTimes(s.source);
       Pack(s.source, s.archive, "-t7z -mx=0 -mhc=off");
       using namespace std::string_literals;
       Rewrite7z(s.archive, {{"Q\0\0\0"s, ".\0\0\0"s}, {"R\0R\0\0\0"s, ".\0/\0\0\0"s}});
       fs::create_directories(s.output);
       chmod(s.output.c_str(), 0750);
       const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 5}};
       utimensat(AT_FDCWD, s.output.c_str(), times, 0);
     },
     "",
     [](const Scene& s, const Outcome&) {
       const struct stat info = LinkStatus(s.output);
       EXPECT_EQ(info.st_mode & 07777, 0750u);
       EXPECT_EQ(info.st_mtim.tv_sec, 1000000000);
       EXPECT_EQ(info.st_mtim.tv_nsec, 5);
       EXPECT_TRUE(fs::is_empty(s.output));
     }},
    {"TimeFarInTheFuture",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "t.txt", "far future");
       const timespec times[2] = {{0, UTIME_OMIT}, {1600000000, 0}};
       utimensat(AT_FDCWD, (s.source / "t.txt").c_str(), times, 0);
       Pack(s.source, s.archive, "-t7z -mx=0 -mhc=off");
       // Its FILETIME becomes the largest there is, in the year 60056.
       const std::uint64_t ticks = 1600000000ull * 10'000'000 + 116444736000000000ull;
       Rewrite7z(s.archive, {{std::string(reinterpret_cast<const char*>(&ticks), 8), std::string(8, '\xff')}});
     },
     "",
     [](const Scene& s, const Outcome&) {
       EXPECT_EQ(ReadFile(s.output / "t.txt"), "far future");
       // The latest time the file system holds, not one wrapped into the past.
       EXPECT_GT(LinkStatus(s.output / "t.txt").st_mtim.tv_sec, 2'000'000'000);
     }},
    {"PlayersLinkLeavingTheFolderStays",
     [](Scene& s) {
       s.useRealLibrary();
       MakeNormalTree(s.source);
       Pack(s.source, s.archive, "-t7z");
       fs::create_directories(s.dir / "screenshots");
       fs::create_directories(s.output / "nested");
       fs::create_symlink(s.dir / "screenshots", s.output / "nested/shots");
     },
     "",
     [](const Scene& s, const Outcome&) {
       EXPECT_EQ(fs::read_symlink(s.output / "nested/shots"), s.dir / "screenshots");
       EXPECT_EQ(fs::read_symlink(s.output / "nested/link_to_c"), "deeper/c.txt");
     }},
    {"ItemBelowAFile",
     [](Scene& s) {
       s.useRealLibrary();
       Write(s.source / "data/x.txt", "x");
       Pack(s.source, s.archive, "-t7z");
       Write(s.output / "data", "a file where the archive has a folder");
     },
     "Cannot open output file {output}/data/x.txt",
     [](const Scene& s, const Outcome&) {
       EXPECT_EQ(ReadFile(s.output / "data"), "a file where the archive has a folder");
     }},
};

class Arc7zToolTest : public testing::TestWithParam<Case> {};

TEST_P(Arc7zToolTest, Extracts) {
  const Case& c = GetParam();
  Scene scene;
  c.prepare(scene);
  if (HasFatalFailure()) return;
  platform::DebugCapture capture;

  Outcome outcome = Extract(scene);

  ASSERT_TRUE(outcome.finished);
  EXPECT_EQ(outcome.archivePath, Wide(scene.archive));
  if (c.failure.empty()) {
    EXPECT_TRUE(outcome.succeeded) << outcome.message;
  } else {
    std::string expected = Expand(c.failure, scene);
    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.message, expected);
    EXPECT_TRUE(capture.contains(expected));
  }
  c.check(scene, outcome);
}

// The system's library is loaded where it is present and the administrator's, the launcher's own
// copy everywhere else; a debug line names the one loaded. What is loaded is read from the
// process's mappings while the extraction runs.
TEST(Arc7zToolLibraryChoice, TheSystemsLibraryWhereItIsTheAdministratorsElseTheCarriedCopy) {
  ASSERT_TRUE(fs::exists(arc7z::kSystemLibraryPath)) << "package p7zip-full is missing";
  const struct {
    const char* name;
    std::function<fs::path(const Scene&)> systemLibrary;  // made ready by the case
    bool systemLoaded;
  } cases[] = {
      {"present", [](const Scene&) { return fs::path(arc7z::kSystemLibraryPath); }, true},
      {"missing", [](const Scene& s) { return s.dir / "system/7z.so"; }, false},
      {"relative path", [](const Scene&) { return fs::path(arc7z::kSystemLibraryPath).relative_path(); }, false},
      {"writable by others",
       [](const Scene& s) {
         fs::create_directories(s.dir / "system");
         fs::copy_file(QELD_7Z_LIBRARY, s.dir / "system/7z.so");
         chmod((s.dir / "system/7z.so").c_str(), 0666);
         return s.dir / "system/7z.so";
       },
       false},
      {"in a folder writable by others",
       [](const Scene& s) {
         fs::create_directories(s.dir / "system");
         fs::copy_file(QELD_7Z_LIBRARY, s.dir / "system/7z.so");
         chmod((s.dir / "system").c_str(), 0777);
         return s.dir / "system/7z.so";
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene scene;
    scene.useRealLibrary();
    Write(scene.source / "a.txt", "a");
    Pack(scene.source, scene.archive, "-t7z");
    scene.systemLibrary = c.systemLibrary(scene);
    const fs::path loaded = c.systemLoaded ? scene.systemLibrary : scene.library;
    const fs::path notLoaded = c.systemLoaded ? scene.library : scene.systemLibrary;
    platform::DebugCapture capture;
    auto mappings = std::make_shared<std::string>();
    Outcome outcome = Extract(scene, [mappings](HobraSdk::Arc7zTool& tool) {
      tool.totalCallback = [mappings](std::uint64_t) { *mappings = ReadFile("/proc/self/maps"); };
    });

    EXPECT_TRUE(outcome.succeeded) << outcome.message;
    // The mappings name each file by its path with links resolved.
    EXPECT_NE(mappings->find(" " + fs::weakly_canonical(loaded).string() + "\n"), std::string::npos) << *mappings;
    EXPECT_EQ(mappings->find(" " + fs::weakly_canonical(notLoaded).string() + "\n"), std::string::npos);
    EXPECT_TRUE(capture.contains("7-zip library: " + loaded.string()));
  }
}

// The library's own writes fail (files may not grow past 100 KB): the file being written is
// removed, the one written before it stays, and the failure says why.
TEST(Arc7zToolWriteFailure, RemovesThePartialFile) {
  Scene scene;
  scene.useRealLibrary();
  Write(scene.source / "1_small.txt", "small\n");
  Write(scene.source / "2_big.bin", RandomBytes(300000, 4));
  Pack(scene.source, scene.archive, "-t7z -mx=0 -ms=off");
  std::signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit limit = old;
  limit.rlim_cur = 100000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);

  Outcome outcome = Extract(scene);

  setrlimit(RLIMIT_FSIZE, &old);
  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.message, std::strerror(EFBIG));
  EXPECT_EQ(ReadFile(scene.output / "1_small.txt"), "small\n");
  EXPECT_FALSE(fs::exists(scene.output / "2_big.bin"));
}

// An archive whose unpacked total passes 4 GiB (zeros, which 7z packs into a few hundred KB):
// the total and the bytes done are counted in 64 bits, so every fraction is of the whole and the
// last is 1. The unpacked file is removed at once.
TEST(Arc7zToolLargeArchive, UnpacksPastFourGibWithFractionsOfTheWholeTotal) {
  constexpr std::uintmax_t kSize = 4'400'000'000;  // past 2^32, which a 32-bit total would wrap to 105 MB
  // The unpacked zeros go to memory where the machine has a memory disk, not to a disk that may
  // lack 4.4 GB.
  std::optional<testing_support::ScopedEnv> inMemory;
  if (fs::is_directory("/dev/shm") && fs::space("/dev/shm").available > 2 * kSize)
    inMemory.emplace("QELD_TEST_TMP", "/dev/shm");
  Scene scene;
  scene.useRealLibrary();
  fs::create_directories(scene.source);
  std::ofstream(scene.source / "zeros.bin").close();
  fs::resize_file(scene.source / "zeros.bin", kSize);  // sparse: nothing large is written here
  Pack(scene.source, scene.archive, "-t7z -m0=LZMA2 -mx1 -mmt=2");
  fs::remove_all(scene.source);

  Outcome outcome = Extract(scene);

  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  std::error_code error;
  const std::uintmax_t unpacked = fs::file_size(scene.output / "zeros.bin", error);
  fs::remove_all(scene.output);
  EXPECT_EQ(unpacked, kSize);
  ASSERT_FALSE(outcome.progress.empty());
  for (std::size_t i = 0; i < outcome.progress.size(); ++i) {
    EXPECT_GE(outcome.progress[i], 0.0);
    EXPECT_LE(outcome.progress[i], 1.0);
    if (i > 0) {
      EXPECT_GE(outcome.progress[i], outcome.progress[i - 1]);
    }
  }
  EXPECT_DOUBLE_EQ(outcome.progress.back(), 1.0);
  // A fraction past the 4 GiB mark was reported: the count of bytes done did not wrap either.
  EXPECT_TRUE(std::any_of(outcome.progress.begin(), outcome.progress.end(),
                          [](double f) { return f > 4294967296.0 / kSize && f < 1.0; }));
}

INSTANTIATE_TEST_SUITE_P(Cases, Arc7zToolTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace

// Before anything is written, the tool says how many bytes unpacking adds to the disk (each
// file's size less that of the file it replaces; the player's own files count nothing) and holds
// the extraction back until its receiver returns.
TEST(Arc7zToolRoom, TellsTheBytesItAddsBeforeWritingAndWaitsForTheReceiver) {
  Scene scene;
  scene.useRealLibrary();
  Write(scene.source / "a.bin", RandomBytes(1000, 1));
  Write(scene.source / "sub/b.bin", RandomBytes(5000, 2));
  fs::create_directories(scene.source / "emptydir");
  Pack(scene.source, scene.archive);

  struct Case {
    const char* name;
    std::function<void()> prepareOutput;
    std::uint64_t bytes;
  } cases[] = {
      {"into an empty folder", [] {}, 6000},
      {"over an older install",
       [&] {
         Write(scene.output / "a.bin", std::string(400, 'x'));       // grows by 600
         Write(scene.output / "sub/b.bin", std::string(9000, 'y'));  // shrinks: adds nothing
         Write(scene.output / "mine.txt", std::string(50000, 'z'));  // the player's, not replaced
       },
       600},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(scene.output);
    c.prepareOutput();
    const std::string before = fs::exists(scene.output / "a.bin") ? ReadFile(scene.output / "a.bin") : "";

    struct Shared {
      std::mutex mutex;
      std::condition_variable changed;
      std::optional<std::uint64_t> room;
      bool released = false, finished = false, succeeded = false;
      std::string aWhenTold;
    };
    auto shared = std::make_shared<Shared>();
    HobraSdk::Arc7zTool tool;
    tool.dllPath = Wide(scene.library);
    tool.systemLibraryPath = scene.systemLibrary.string();
    const fs::path a = scene.output / "a.bin";
    tool.roomCallback = [shared, a](std::uint64_t bytes) {
      std::unique_lock lock(shared->mutex);
      shared->room = bytes;
      shared->aWhenTold = fs::exists(a) ? ReadFile(a) : "";
      shared->changed.notify_all();
      shared->changed.wait(lock, [&] { return shared->released; });
    };
    auto finish = [shared](bool succeeded) {
      std::lock_guard lock(shared->mutex);
      shared->finished = true, shared->succeeded = succeeded;
      shared->changed.notify_all();
    };
    tool.successCallback = [finish](std::wstring) { finish(true); };
    tool.failureCallback = [finish](std::wstring, std::string) { finish(false); };
    tool.extract(Wide(scene.archive), scene.outputArgument);

    std::unique_lock lock(shared->mutex);
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::minutes(1), [&] { return shared->room.has_value(); }));
    EXPECT_EQ(*shared->room, c.bytes);
    EXPECT_EQ(shared->aWhenTold, before) << "a file was written before the room was told";
    // Held back: nothing more happens until the receiver returns.
    EXPECT_FALSE(shared->changed.wait_for(lock, std::chrono::milliseconds(300), [&] { return shared->finished; }));
    EXPECT_EQ(fs::exists(a) ? ReadFile(a) : "", before);
    shared->released = true;
    shared->changed.notify_all();
    ASSERT_TRUE(shared->changed.wait_for(lock, std::chrono::minutes(1), [&] { return shared->finished; }));
    EXPECT_TRUE(shared->succeeded);
    EXPECT_EQ(ReadFile(scene.output / "a.bin"), ReadFile(scene.source / "a.bin"));
    if (fs::exists(scene.output / "mine.txt")) {
      EXPECT_EQ(fs::file_size(scene.output / "mine.txt"), 50000u);
    }
  }
}

namespace {

// A game: files of several sizes (random ones that do not pack, text that does), an empty file
// and a link, in nested folders.
void MakeGameTree(const fs::path& root) {
  Write(root / "bin/game", RandomBytes(150000, 11), 0755);
  Write(root / "data/level1.dat", RandomBytes(80000, 12));
  Write(root / "data/level2.dat", Numbers(30000));
  Write(root / "data/music/theme.ogg", RandomBytes(120000, 13));
  Write(root / "data/tiny.txt", "t");
  Write(root / "readme.txt", "read me\n");
  Write(root / "empty.cfg", "");
  fs::create_symlink("bin/game", root / "start");
  StampTimes(root);
}

struct EntryState {
  ino_t inode = 0;
  timespec modified{};
};

// Every entry below root but folders, by relative path, as lstat sees it.
std::map<std::string, EntryState> Snapshot(const fs::path& root) {
  std::map<std::string, EntryState> entries;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (entry.is_directory() && !entry.is_symlink()) continue;
    const struct stat info = LinkStatus(entry.path());
    entries[entry.path().lexically_relative(root).string()] = {info.st_ino, info.st_mtim};
  }
  return entries;
}

struct SelectiveCase {
  const char* name;
  const char* packOptions;
};
void PrintTo(const SelectiveCase& c, std::ostream* out) { *out << c.name; }

class SelectiveExtractionTest : public testing::TestWithParam<SelectiveCase> {};

// Into an unpacked game where a file was removed, one truncated, one changed in place and a whole
// folder removed, and where the player added a file and a link to a folder of their own: only the
// named files are written, as packed, and the folders they lie in made; every other file keeps
// its inode and modification time, and the room and the list of files written count only them.
TEST_P(SelectiveExtractionTest, RestoresTheNamedFilesAndTouchesNothingElse) {
  Scene scene;
  scene.useRealLibrary();
  MakeGameTree(scene.source);
  Pack(scene.source, scene.archive, GetParam().packOptions);
  ASSERT_TRUE(Extract(scene).succeeded);
  const fs::path& out = scene.output;
  fs::remove(out / "data/level1.dat");
  fs::resize_file(out / "bin/game", 1000);
  FlipBytes(out / "data/level2.dat", 500, 1);
  fs::remove_all(out / "data/music");
  Write(out / "data/notes.txt", "the player's own");
  fs::create_directories(scene.dir / "screenshots");
  fs::create_symlink(scene.dir / "screenshots", out / "shots");
  const std::map<std::string, EntryState> before = Snapshot(out);

  // Named twice, or not in the archive at all: both are fine.
  scene.onlyPaths = {"data/level1.dat",      "bin/game",        "data/level2.dat",
                     "data/music/theme.ogg", "data/level2.dat", "not/in/the/archive.txt"};
  const Outcome outcome = Extract(scene);

  ASSERT_TRUE(outcome.succeeded) << outcome.message;
  const std::vector<std::string> repaired = {"bin/game", "data/level1.dat", "data/level2.dat", "data/music/theme.ogg"};
  EXPECT_EQ(Describe(outcome.written), ExpectedReceipt(scene.source, repaired));
  // level1 and theme whole, game less what is left of it, level2 the same size.
  EXPECT_EQ(outcome.room, std::optional<std::uint64_t>(80000 + 149000 + 120000));
  std::vector<std::wstring> names = outcome.files;
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"game", L"level1.dat", L"level2.dat", L"theme.ogg"}));
  for (const std::string& path : repaired) {
    SCOPED_TRACE(path);
    EXPECT_EQ(ReadFile(out / path), ReadFile(scene.source / path));
    EXPECT_EQ(LinkStatus(out / path).st_mtim.tv_nsec, LinkStatus(scene.source / path).st_mtim.tv_nsec);
  }
  const std::map<std::string, EntryState> after = Snapshot(out);
  for (const auto& [path, state] : before) {
    if (std::find(repaired.begin(), repaired.end(), path) != repaired.end()) continue;
    SCOPED_TRACE(path);
    ASSERT_TRUE(after.contains(path));
    EXPECT_EQ(after.at(path).inode, state.inode);
    EXPECT_EQ(after.at(path).modified.tv_sec, state.modified.tv_sec);
    EXPECT_EQ(after.at(path).modified.tv_nsec, state.modified.tv_nsec);
  }
  EXPECT_EQ(after.size(), before.size() + 2);  // the removed file and the removed folder's file are back
  EXPECT_EQ(ReadFile(out / "data/notes.txt"), "the player's own");
  EXPECT_EQ(fs::read_symlink(out / "shots"), scene.dir / "screenshots");
}

INSTANTIATE_TEST_SUITE_P(Archives, SelectiveExtractionTest,
                         testing::Values(SelectiveCase{"OneSolidBlock", "-t7z -ms=on"},
                                         SelectiveCase{"SeveralBlocks", "-t7z -mx=1 -ms=2f"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A link of the archive that an extraction of other paths makes lead out of the folder (through
// the link it restores) is removed and fails the extraction; the player's link that leads out of
// the folder stays.
TEST(SelectiveExtraction, RemovesAnArchiveLinkThatNowLeadsOut) {
  Scene scene;
  scene.useRealLibrary();
  Write(scene.source / "sub/file.txt", "f");
  fs::create_symlink("sub/up/..", scene.source / "a");
  fs::create_symlink("..", scene.source / "sub/up");
  Pack(scene.source, scene.archive, "-t7z");
  Write(scene.output / "sub/file.txt", "f");
  fs::create_symlink("sub/up/..", scene.output / "a");  // harmless while sub/up is missing
  fs::create_directories(scene.dir / "elsewhere");
  fs::create_symlink(scene.dir / "elsewhere", scene.output / "mine");
  scene.onlyPaths = {"sub/up"};

  const Outcome outcome = Extract(scene);

  EXPECT_FALSE(outcome.succeeded);
  EXPECT_EQ(outcome.message, "Symbolic link leaves the output folder: a");
  EXPECT_FALSE(fs::is_symlink(scene.output / "a"));
  EXPECT_EQ(fs::read_symlink(scene.output / "sub/up"), "..");
  EXPECT_EQ(fs::read_symlink(scene.output / "mine"), scene.dir / "elsewhere");
}

}  // namespace
