#include "sdk/game_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace HobraSdk {
namespace {

// Read in pieces that stay in the processor's cache (1 MiB pieces measured no faster).
constexpr std::size_t kReadPiece = 128 * 1024;
constexpr unsigned kMostThreads = 4;
// A thread takes neighbouring files in runs of at most this many files and bytes.
constexpr std::size_t kRunFiles = 64;
constexpr std::uint64_t kRunBytes = 16 * 1024 * 1024;
// Progress is told at most this often (and once more at the end).
constexpr auto kProgressPause = std::chrono::milliseconds(10);

class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  ~Fd() { reset(); }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
  }
  int fd_;
};

// The folders that hold the receipt's files, opened part by part below the game folder without
// following a link: a path through a link (inside the folder or out of it) does not reach the
// folder's own file. The folders of the last path stay open, so files taken in path order open
// each folder once. The game folder itself may be reached through a link (a player may keep games
// on another disk).
class FolderCursor {
 public:
  explicit FolderCursor(const std::filesystem::path& gameFolder)
      : root_(::open(gameFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

  // The open folder holding the path's last part, or -1 when the path is no receipt path or the
  // game folder or a folder on the way is missing, unreachable, not a folder or a link.
  int parentOf(const std::string& path) {
    if (!root_.valid() || !IsReceiptPath(path)) return -1;
    std::size_t depth = 0;
    for (std::size_t start = 0, slash; (slash = path.find('/', start)) != std::string::npos;
         start = slash + 1, ++depth) {
      const std::string_view part(path.data() + start, slash - start);
      if (depth < open_.size() && open_[depth].name == part) continue;
      open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(depth), open_.end());
      std::string name(part);
      Fd folder(::openat(depth ? open_.back().fd.get() : root_.get(), name.c_str(),
                         O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!folder.valid()) return -1;
      open_.push_back({std::move(name), std::move(folder)});
    }
    open_.erase(open_.begin() + static_cast<std::ptrdiff_t>(depth), open_.end());
    return depth ? open_.back().fd.get() : root_.get();
  }

 private:
  struct OpenFolder {
    std::string name;
    Fd fd;
  };
  Fd root_;
  std::vector<OpenFolder> open_;
};

const char* LastPart(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

// The file is there as the receipt has it: of its kind, with its size. Attributes only.
bool LooksRight(int parent, const ReceiptFile& file) {
  struct stat status {};
  if (parent < 0 || ::fstatat(parent, LastPart(file.path), &status, AT_SYMLINK_NOFOLLOW) != 0) return false;
  const bool kindRight = file.isLink ? S_ISLNK(status.st_mode) : S_ISREG(status.st_mode);
  return kindRight && static_cast<std::uint64_t>(status.st_size) == file.size;
}

std::uint32_t Crc(const void* bytes, std::size_t size, std::uint32_t crc = 0) {
  return static_cast<std::uint32_t>(crc32_z(crc, static_cast<const Bytef*>(bytes), size));
}

bool LinkTextRight(int parent, const ReceiptFile& file) {
  std::string text(file.size + 1, '\0');
  const ssize_t length = ::readlinkat(parent, LastPart(file.path), text.data(), text.size());
  return length >= 0 && static_cast<std::uint64_t>(length) == file.size && Crc(text.data(), file.size) == file.crc;
}

// Adds up the bytes checked and tells them, one call at a time and not more often than
// kProgressPause, from whichever thread gets there.
class ProgressTeller {
 public:
  ProgressTeller(const CheckProgress& progress, std::uint64_t total) : progress_(progress), total_(total) {}

  void add(std::uint64_t bytes) {
    done_ += bytes;
    if (!progress_) return;
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock) return;  // another thread is telling
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTold_ < kProgressPause) return;
    lastTold_ = now;
    progress_(done_.load(), total_);
  }

  void finish() {
    std::lock_guard lock(mutex_);
    if (progress_) progress_(done_.load(), total_);
  }

 private:
  const CheckProgress& progress_;
  const std::uint64_t total_;
  std::atomic<std::uint64_t> done_{0};
  std::mutex mutex_;
  std::chrono::steady_clock::time_point lastTold_{};
};

// Reads the file to its end and compares its CRC32 with the receipt's. A file that cannot be
// read, or that holds more or fewer bytes than the receipt says (it changed since it was looked
// at), is damaged. Counts exactly the receipt's size as progress.
bool ContentRight(const Fd& opened, const ReceiptFile& file, unsigned char* buffer, ProgressTeller& teller) {
  if (!opened.valid()) {
    teller.add(file.size);
    return false;
  }
  if (file.size > kReadPiece) ::posix_fadvise(opened.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::uint64_t read = 0;
  std::uint32_t crc = 0;
  bool right = true;
  while (true) {
    const ssize_t got = ::read(opened.get(), buffer, kReadPiece);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      right = got == 0 && read == file.size;
      break;
    }
    if (read + static_cast<std::uint64_t>(got) > file.size) {
      right = false;
      break;
    }
    read += static_cast<std::uint64_t>(got);
    crc = Crc(buffer, static_cast<std::size_t>(got), crc);
    teller.add(static_cast<std::uint64_t>(got));
  }
  teller.add(file.size - read);
  return right && crc == file.crc;
}

std::vector<std::string> DamagedPaths(const GameReceipt& receipt, const std::vector<char>& damaged) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < damaged.size(); ++i)
    if (damaged[i]) paths.push_back(receipt.files[i].path);
  std::sort(paths.begin(), paths.end());
  paths.erase(std::unique(paths.begin(), paths.end()), paths.end());
  return paths;
}

// Neighbouring files of the receipt, [first, end), and their bytes.
struct FileRun {
  std::size_t first;
  std::size_t end;
  std::uint64_t bytes;
};

// The receipt's files in runs of neighbours (so each thread opens each folder about once), a
// large file alone; the runs with the most bytes first, so that no large file is left for the end.
std::vector<FileRun> RunsOfFiles(const GameReceipt& receipt) {
  std::vector<FileRun> runs;
  for (std::size_t i = 0; i < receipt.files.size(); ++i) {
    const std::uint64_t size = receipt.files[i].size;
    if (runs.empty() || runs.back().end - runs.back().first >= kRunFiles || runs.back().bytes + size > kRunBytes)
      runs.push_back({i, i, 0});
    runs.back().end = i + 1;
    runs.back().bytes += size;
  }
  std::stable_sort(runs.begin(), runs.end(), [](const FileRun& a, const FileRun& b) { return a.bytes > b.bytes; });
  return runs;
}

}  // namespace

std::vector<std::string> QuickCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder) {
  FolderCursor folders(gameFolder);
  std::vector<char> damaged(receipt.files.size(), 0);
  for (std::size_t i = 0; i < receipt.files.size(); ++i)
    damaged[i] = !LooksRight(folders.parentOf(receipt.files[i].path), receipt.files[i]);
  return DamagedPaths(receipt, damaged);
}

// Up to four threads (this one and as many more as the machine has cores) take runs of files in
// turn; each file is looked at as QuickCheck does, then a link's text or a file's content is read.
std::vector<std::string> FullCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder,
                                   const CheckProgress& progress) {
  std::uint64_t total = 0;
  for (const ReceiptFile& file : receipt.files) total += file.size;
  ProgressTeller teller(progress, total);
  std::vector<char> damaged(receipt.files.size(), 0);  // one element per file: each written by one thread
  const std::vector<FileRun> runs = RunsOfFiles(receipt);
  std::atomic<std::size_t> nextRun{0};

  auto checkRuns = [&] {
    FolderCursor folders(gameFolder);
    const auto buffer = std::make_unique<unsigned char[]>(kReadPiece);
    for (std::size_t run; (run = nextRun++) < runs.size();) {
      for (std::size_t i = runs[run].first; i < runs[run].end; ++i) {
        const ReceiptFile& file = receipt.files[i];
        const int parent = folders.parentOf(file.path);
        if (!LooksRight(parent, file)) {
          damaged[i] = 1;
          teller.add(file.size);
        } else if (file.isLink) {
          damaged[i] = !LinkTextRight(parent, file);
          teller.add(file.size);
        } else {
          const Fd opened(
              ::openat(parent, LastPart(file.path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
          damaged[i] = !ContentRight(opened, file, buffer.get(), teller);
        }
      }
    }
  };
  {
    std::vector<std::jthread> helpers;
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads);
    try {
      while (helpers.size() + 1 < std::min<std::size_t>(threads, runs.size())) helpers.emplace_back(checkRuns);
    } catch (const std::system_error&) {
      // Fewer threads then: this one checks in any case.
    }
    checkRuns();
  }  // joins the helpers
  teller.finish();
  return DamagedPaths(receipt, damaged);
}

}  // namespace HobraSdk
