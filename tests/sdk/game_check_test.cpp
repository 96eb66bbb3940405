#include "sdk/game_check.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/random_bytes.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/seven_zip.h"

namespace {

namespace fs = std::filesystem;
using HobraSdk::GameReceipt;
using HobraSdk::ReceiptFile;
using testing_support::ScratchDir;
using Paths = std::vector<std::string>;

constexpr uid_t kNobody = 65534;

using testing_support::RandomBytes;

void Write(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << content;
}

std::string Shell(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return output;
  char chunk[4096];
  for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) output.append(chunk, got);
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
  return output;
}

// The receipt of an archive as the `7z l -slt` listing gives it: each item's Path, Size, CRC and
// whether its Attributes make it a link; folders are left out.
GameReceipt ReceiptOfArchive(const fs::path& archive) {
  std::istringstream listing(Shell("LC_ALL=C.UTF-8 7z l -slt '" + archive.string() + "'"));
  GameReceipt receipt{"1.0", "http://127.0.0.1/full.7z", {}};
  std::string line;
  while (std::getline(listing, line) && line != "----------") {
  }
  ReceiptFile item;
  bool folder = false;
  auto value = [&](const char* key) -> std::optional<std::string> {
    const std::string prefix = std::string(key) + " = ";
    if (line.rfind(prefix, 0) != 0) return std::nullopt;
    return line.substr(prefix.size());
  };
  while (std::getline(listing, line)) {
    if (auto path = value("Path")) {
      item = {*path};
      folder = false;
    } else if (auto size = value("Size")) {
      item.size = std::stoull(*size);
    } else if (auto attributes = value("Attributes")) {
      folder = attributes->front() == 'D';
      item.isLink = attributes->find(" l") != std::string::npos;
    } else if (auto crc = value("CRC")) {
      item.crc = crc->empty() ? 0 : static_cast<std::uint32_t>(std::stoul(*crc, nullptr, 16));
    } else if (line.empty() && !item.path.empty()) {
      if (!folder) receipt.files.push_back(item);
      item = {};
    }
  }
  if (!item.path.empty() && !folder) receipt.files.push_back(item);
  std::sort(receipt.files.begin(), receipt.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  return receipt;
}

// A game unpacked by the 7z command from an archive the 7z command made, and its receipt from the
// archive's listing: the CRCs the checks compare with are the archive's own.
class GameCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    const fs::path source = scratch_ / "source";
    Write(source / "bin/game", RandomBytes(70000, 1));
    Write(source / "bin/removed.so", RandomBytes(3000, 2));
    Write(source / "data/big.pak", RandomBytes(1500000, 3));  // many reads of a buffer
    Write(source / "data/truncated.pak", RandomBytes(50000, 4));
    Write(source / "data/to become a link.txt", "a file a link will stand for\n");
    Write(source / "data/to become a folder.txt", "a file a folder will stand for\n");
    Write(source / "data/empty", "");
    Write(source / "지도/ünï_ß€ 文件.txt", "non-ASCII name and spaces\n");
    for (int i = 0; i < 120; ++i)  // more files than are opened ahead of the readers
      Write(source / ("data/many/" + std::to_string(i) + ".dat"), RandomBytes(i * 37, 100 + i));
    fs::create_symlink("data/big.pak", source / "big.link");
    fs::create_symlink("game", source / "bin/to become a file");
    ASSERT_TRUE(testing_support::Pack7z(source, scratch_ / "full.7z"));
    receipt_ = ReceiptOfArchive(scratch_ / "full.7z");
    Shell("7z x -snl -bso0 -bsp0 -o'" + game_.string() + "' '" + (scratch_ / "full.7z").string() + "'");
  }

  Paths fullCheck() { return HobraSdk::FullCheck(receipt_, game_, {}); }

  std::uint64_t totalBytes() const {
    std::uint64_t total = 0;
    for (const auto& file : receipt_.files) total += file.size;
    return total;
  }

  // Damage of every kind; returns what the quick check must find (the full check finds these and
  // the changed contents).
  Paths damageTheGame() {
    fs::remove(game_ / "bin/removed.so");
    fs::resize_file(game_ / "data/truncated.pak", 25000);
    flipByte(game_ / "data/big.pak", 1499999);  // in the last read of the file
    flipByte(game_ / "data/many/77.dat", 0);
    fs::remove(game_ / "data/to become a link.txt");
    fs::create_symlink("empty", game_ / "data/to become a link.txt");
    fs::remove(game_ / "data/to become a folder.txt");
    fs::create_directory(game_ / "data/to become a folder.txt");
    fs::remove(game_ / "bin/to become a file");
    Write(game_ / "bin/to become a file", "game");  // the link's own text: same size and CRC
    // The player's own files are no business of the checks.
    Write(game_ / "player notes.txt", "mine");
    Write(game_ / "data/many/mod.dat", "mine too");
    return {"bin/removed.so", "bin/to become a file", "data/to become a folder.txt", "data/to become a link.txt",
            "data/truncated.pak"};
  }

  static void flipByte(const fs::path& file, long offset) {
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    stream.seekg(offset);
    const char byte = static_cast<char>(stream.get() ^ 0x20);
    stream.seekp(offset);
    stream.put(byte);
    ASSERT_TRUE(stream.good()) << file;
  }

  ScratchDir scratch_;
  fs::path game_ = scratch_ / "game";
  GameReceipt receipt_;
};

TEST_F(GameCheck, AnUntouchedGameHasNothingDamaged) {
  // The listing gave every file, the links as links.
  ASSERT_EQ(receipt_.files.size(), 130u);
  const auto link =
      std::find_if(receipt_.files.begin(), receipt_.files.end(), [](const auto& f) { return f.path == "big.link"; });
  ASSERT_NE(link, receipt_.files.end());
  EXPECT_TRUE(link->isLink);
  EXPECT_EQ(link->size, std::string("data/big.pak").size());

  EXPECT_EQ(HobraSdk::QuickCheck(receipt_, game_), Paths{});
  EXPECT_EQ(fullCheck(), Paths{});
}

TEST_F(GameCheck, EachCheckFindsExactlyTheDamagedFiles) {
  Paths quick = damageTheGame();
  EXPECT_EQ(HobraSdk::QuickCheck(receipt_, game_), quick);
  Paths full = quick;
  full.push_back("data/big.pak");
  full.push_back("data/many/77.dat");
  std::sort(full.begin(), full.end());
  EXPECT_EQ(fullCheck(), full);
}

TEST_F(GameCheck, AChangedLinkTargetIsFoundByTheFullCheck) {
  fs::remove(game_ / "big.link");
  fs::create_symlink("data/big.pa_", game_ / "big.link");  // same length
  EXPECT_EQ(HobraSdk::QuickCheck(receipt_, game_), Paths{});
  EXPECT_EQ(fullCheck(), Paths{"big.link"});
}

TEST_F(GameCheck, AFolderReachedThroughALinkOutOfTheGameIsNotTheGamesOwn) {
  // The same files, moved out of the game folder and linked back: a check that followed the link
  // would find them sound.
  fs::rename(game_ / "data", scratch_ / "elsewhere");
  fs::create_symlink(scratch_ / "elsewhere", game_ / "data");
  Paths underData;
  for (const auto& file : receipt_.files)
    if (file.path.rfind("data/", 0) == 0) underData.push_back(file.path);
  ASSERT_EQ(underData.size(), 125u);
  EXPECT_EQ(HobraSdk::QuickCheck(receipt_, game_), underData);
  EXPECT_EQ(fullCheck(), underData);
}

TEST_F(GameCheck, PathsThatLeadOutOfTheGameAreNeverLookedAt) {
  // Outside files as the receipt names them: only a check that went there would find them sound.
  Write(scratch_ / "outside.txt", "x");
  const GameReceipt strange{"1",
                            "l",
                            {{"../outside.txt", 1, 0x8CDC1683},
                             {(scratch_ / "outside.txt").string(), 1, 0x8CDC1683},
                             {"bin/../../outside.txt", 1, 0x8CDC1683}}};
  const Paths all = {"../outside.txt", (scratch_ / "outside.txt").string(), "bin/../../outside.txt"};
  EXPECT_EQ(HobraSdk::QuickCheck(strange, game_), all);
  EXPECT_EQ(HobraSdk::FullCheck(strange, game_, {}), all);
}

TEST_F(GameCheck, AMissingGameFolderHasEveryFileDamaged) {
  fs::remove_all(game_);
  EXPECT_EQ(HobraSdk::QuickCheck(receipt_, game_).size(), receipt_.files.size());
  EXPECT_EQ(fullCheck().size(), receipt_.files.size());
}

TEST_F(GameCheck, ProgressGrowsOneCallAtATimeAndReachesTheTotal) {
  damageTheGame();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> calls;
  std::atomic<int> inside{0};
  bool overlapped = false;
  HobraSdk::FullCheck(receipt_, game_, [&](std::uint64_t done, std::uint64_t total) {
    overlapped |= inside.fetch_add(1) != 0;
    calls.emplace_back(done, total);
    inside.fetch_sub(1);
  });
  EXPECT_FALSE(overlapped);
  ASSERT_FALSE(calls.empty());
  EXPECT_EQ(calls.back(), std::make_pair(totalBytes(), totalBytes()));
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_LE(calls[i - 1].first, calls[i].first);
    EXPECT_EQ(calls[i].second, totalBytes());
  }

  calls.clear();
  HobraSdk::FullCheck({}, game_, [&](std::uint64_t done, std::uint64_t total) { calls.emplace_back(done, total); });
  EXPECT_EQ(calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
}

// Runs `check` on the game as a player would: root drops to the user nobody in a child process
// first, in the game's parent folder, so that the folders above need not be open to nobody.
Paths AsPlayer(const fs::path& game, const std::function<Paths(const fs::path&)>& check) {
  if (::geteuid() != 0) return check(game);
  int pipe[2];
  if (::pipe(pipe) != 0) return {"no pipe"};
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(pipe[0]);
    if (::chdir(game.parent_path().c_str()) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(1);
    std::string text;
    for (const auto& path : check(game.filename())) text += path + '\n';
    const bool written = ::write(pipe[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::_exit(written ? 0 : 1);
  }
  ::close(pipe[1]);
  std::string text;
  char chunk[4096];
  for (ssize_t got; (got = ::read(pipe[0], chunk, sizeof chunk)) > 0;)
    text.append(chunk, static_cast<std::size_t>(got));
  ::close(pipe[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"the check as nobody failed"};
  Paths paths;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) paths.push_back(line);
  return paths;
}

TEST_F(GameCheck, FilesAPlayerCannotReadAreDamaged) {
  if (::geteuid() == 0) {  // the game becomes nobody's, as an install of that player
    fs::permissions(scratch_.path(), fs::perms::others_exec, fs::perm_options::add);
    Shell("chown -R " + std::to_string(kNobody) + ":" + std::to_string(kNobody) + " '" + game_.string() + "'");
  }
  fs::permissions(game_ / "data/big.pak", fs::perms::none);
  fs::permissions(game_ / "지도", fs::perms::owner_read);  // listed, but its files cannot be reached
  // A file that cannot be read still looks right; one in a folder that cannot be entered does not.
  EXPECT_EQ(AsPlayer(game_, [&](const fs::path& game) { return HobraSdk::QuickCheck(receipt_, game); }),
            Paths{"지도/ünï_ß€ 文件.txt"});
  EXPECT_EQ(AsPlayer(game_, [&](const fs::path& game) { return HobraSdk::FullCheck(receipt_, game, {}); }),
            (Paths{"data/big.pak", "지도/ünï_ß€ 文件.txt"}));
}

}  // namespace
