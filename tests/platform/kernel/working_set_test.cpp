#include "platform/kernel/working_set.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/scratch_dir.h"

namespace {

constexpr std::size_t kPages = 16;

// The resident kB of the mapping that starts at `address`, from /proc/self/smaps (-1: none).
long ResidentKb(const void* address) {
  std::ifstream in("/proc/self/smaps");
  std::ostringstream start;
  start << std::hex << reinterpret_cast<std::uintptr_t>(address) << '-';
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find('-') < line.find(' ') && line.find(':') > line.find(' ')) inside = line.starts_with(start.str());
    if (inside && line.starts_with("Rss:")) return std::stol(line.substr(4));
  }
  return -1;
}

// A file of kPages pages, each filled with its own number, mapped privately and read whole.
class MappedFile {
 public:
  MappedFile(const testing_support::ScratchDir& scratch, int protection) : size_(kPages * sysconf(_SC_PAGESIZE)) {
    std::string content(size_, '\0');
    for (std::size_t i = 0; i < size_; ++i) content[i] = static_cast<char>('a' + i / sysconf(_SC_PAGESIZE));
    const std::string path = scratch.write("pages", content).string();
    const int fd = open(path.c_str(), O_RDONLY);
    data_ = static_cast<char*>(mmap(nullptr, size_, protection, MAP_PRIVATE, fd, 0));
    close(fd);
    expected_ = content;
  }
  ~MappedFile() { munmap(data_, size_); }
  char* data() const { return data_; }
  std::size_t size() const { return size_; }
  std::string& expected() { return expected_; }
  bool ReadsAsExpected() const { return std::memcmp(data_, expected_.data(), size_) == 0; }

 private:
  std::size_t size_;
  char* data_;
  std::string expected_;
};

TEST(TrimWorkingSet, CleanPagesOfAFileMappingLeaveAndReadTheSameAfterwards) {
  testing_support::ScratchDir scratch;
  MappedFile file(scratch, PROT_READ);
  ASSERT_NE(file.data(), MAP_FAILED);
  ASSERT_TRUE(file.ReadsAsExpected());
  ASSERT_GT(ResidentKb(file.data()), 0);

  EXPECT_GE(platform::TrimWorkingSet(), file.size());
  EXPECT_EQ(ResidentKb(file.data()), 0);
  EXPECT_TRUE(file.ReadsAsExpected());  // brought back from the file
}

TEST(TrimWorkingSet, AWrittenFileMappingAndAnonymousMemoryKeepWhatWasWritten) {
  testing_support::ScratchDir scratch;
  // A read-only view with a page of its own in memory (as a relocated library page has).
  MappedFile relocated(scratch, PROT_READ | PROT_WRITE);
  ASSERT_NE(relocated.data(), MAP_FAILED);
  relocated.data()[5] = 'X';
  relocated.expected()[5] = 'X';
  ASSERT_EQ(mprotect(relocated.data(), relocated.size(), PROT_READ), 0);
  // And memory of no file.
  auto* anonymous =
      static_cast<char*>(mmap(nullptr, kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(anonymous, MAP_FAILED);
  std::memset(anonymous, 'Y', kPages * 4096);

  platform::TrimWorkingSet();
  EXPECT_TRUE(relocated.ReadsAsExpected());
  EXPECT_GT(ResidentKb(relocated.data()), 0);
  EXPECT_EQ(std::string(anonymous, kPages * 4096), std::string(kPages * 4096, 'Y'));
  munmap(anonymous, kPages * 4096);
}

}  // namespace
