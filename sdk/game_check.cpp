#include "sdk/game_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>

namespace HobraSdk {
namespace {

// Read in pieces that stay in the processor's cache: measured faster than 1 MiB pieces.
constexpr std::size_t kReadPiece = 128 * 1024;
constexpr unsigned kMostThreads = 4;
// Files opened ahead of the readers; bounds the descriptors held at once.
constexpr std::size_t kFilesAhead = 32;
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
// each folder once.
class FolderCursor {
 public:
  explicit FolderCursor(const std::filesystem::path& gameFolder)
      : root_(::open(gameFolder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}

  // The open folder holding the path's last part, or -1 when the path is no receipt path or the
  // game folder or a folder on the way is missing, unreachable, not a folder or a link.
  int parentOf(const std::string& path) {
    if (!root_.valid() || !IsReceiptPath(path)) return -1;
    std::size_t depth = 0;
    for (std::size_t start = 0, slash; (slash = path.find('/', start)) != std::string::npos; start = slash + 1, ++depth) {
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

// One regular file to read: its receipt entry's index and the file, opened.
struct ReadTask {
  std::size_t index;
  Fd file;
};

// Up to kMostThreads threads (as many as the machine has cores) reading the files handed to
// them, each file whole by one thread; a few files wait opened for a free thread.
class Readers {
 public:
  using Work = std::function<void(const ReadTask&, unsigned char* buffer)>;
  explicit Readers(Work work)
      : work_(std::move(work)), most_(std::clamp(std::thread::hardware_concurrency(), 1U, kMostThreads)) {}
  ~Readers() { finish(); }
  Readers(const Readers&) = delete;
  Readers& operator=(const Readers&) = delete;

  // Hands the file to a thread, starting one while there are fewer than the most; where no
  // thread can be had at all, reads it on the caller's.
  void take(ReadTask task) {
    if (threads_.size() < most_) {
      try {
        threads_.emplace_back([this] { readUntilFinished(); });
      } catch (const std::system_error&) {
      }
    }
    if (threads_.empty()) return work_(task, ownBuffer());
    std::unique_lock lock(mutex_);
    roomLeft_.wait(lock, [&] { return waiting_.size() < kFilesAhead; });
    waiting_.push_back(std::move(task));
    taskWaiting_.notify_one();
  }

  // Returns once every file handed over has been read.
  void finish() {
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      taskWaiting_.notify_all();
    }
    threads_.clear();  // joins
  }

 private:
  void readUntilFinished() {
    const auto buffer = std::make_unique<unsigned char[]>(kReadPiece);
    while (true) {
      std::unique_lock lock(mutex_);
      taskWaiting_.wait(lock, [&] { return !waiting_.empty() || finished_; });
      if (waiting_.empty()) return;
      ReadTask task = std::move(waiting_.front());
      waiting_.pop_front();
      roomLeft_.notify_one();
      lock.unlock();
      work_(task, buffer.get());
    }
  }

  unsigned char* ownBuffer() {
    if (!ownBuffer_) ownBuffer_ = std::make_unique<unsigned char[]>(kReadPiece);
    return ownBuffer_.get();
  }

  const Work work_;
  const unsigned most_;
  std::mutex mutex_;
  std::condition_variable taskWaiting_;
  std::condition_variable roomLeft_;
  std::deque<ReadTask> waiting_;
  bool finished_ = false;
  std::unique_ptr<unsigned char[]> ownBuffer_;
  std::vector<std::jthread> threads_;  // last: joined before the rest goes
};

// Reads the file to its end and compares its CRC32 with the receipt's. A file that cannot be
// read, or that holds more or fewer bytes than the receipt says (it changed since it was looked
// at), is damaged. Counts exactly the receipt's size as progress.
bool ContentRight(const ReadTask& task, const ReceiptFile& file, unsigned char* buffer, ProgressTeller& teller) {
  ::posix_fadvise(task.file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  std::uint64_t read = 0;
  std::uint32_t crc = 0;
  bool right = true;
  while (true) {
    const ssize_t got = ::read(task.file.get(), buffer, kReadPiece);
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

}  // namespace

std::vector<std::string> QuickCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder) {
  FolderCursor folders(gameFolder);
  std::vector<char> damaged(receipt.files.size(), 0);
  for (std::size_t i = 0; i < receipt.files.size(); ++i)
    damaged[i] = !LooksRight(folders.parentOf(receipt.files[i].path), receipt.files[i]);
  return DamagedPaths(receipt, damaged);
}

// This thread looks at each file as QuickCheck does, checks the links' text (short) and opens the
// regular files that look right for the reader threads.
std::vector<std::string> FullCheck(const GameReceipt& receipt, const std::filesystem::path& gameFolder,
                                   const CheckProgress& progress) {
  std::uint64_t total = 0;
  for (const ReceiptFile& file : receipt.files) total += file.size;
  ProgressTeller teller(progress, total);
  std::vector<char> damaged(receipt.files.size(), 0);  // one element per file: each written by one thread
  {
    Readers readers([&](const ReadTask& task, unsigned char* buffer) {
      damaged[task.index] = !ContentRight(task, receipt.files[task.index], buffer, teller);
    });
    FolderCursor folders(gameFolder);
    for (std::size_t i = 0; i < receipt.files.size(); ++i) {
      const ReceiptFile& file = receipt.files[i];
      const int parent = folders.parentOf(file.path);
      const bool looksRight = LooksRight(parent, file);
      if (looksRight && !file.isLink) {
        Fd opened(::openat(parent, LastPart(file.path), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (opened.valid()) {
          readers.take({i, std::move(opened)});
          continue;
        }
      }
      // Missing, of another kind or size, not to be opened, or a link: decided here.
      damaged[i] = !(looksRight && file.isLink && LinkTextRight(parent, file));
      teller.add(file.size);
    }
  }  // every file read
  teller.finish();
  return DamagedPaths(receipt, damaged);
}

}  // namespace HobraSdk
