/*
 * Tests the receipt round trip: WriteReceipt stores a GameReceipt as JSON, ReadReceipt parses it
 * back into an optional, and MergeReceipt combines an installed receipt with an update. A refused
 * read gives an empty result and exactly one debug line, made of the refusal prefix, the file path
 * and a full-width colon. DebugCapture collects those lines while it lives. Writing sorts the
 * entries by path, keeps the last entry of a repeated path and leaves the file readable by its
 * owner only. It also refuses any receipt the reader would refuse, and leaves the stored file as
 * it was.
 */
#include "sdk/game_receipt.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using HobraSdk::GameReceipt;
using HobraSdk::ReceiptFile;
using testing_support::ReadFile;
using testing_support::ScratchDir;

// Prefix of every read refusal line; ExpectOneRefusalLine expects the file path and a full-width
// colon right after it, then a reason it does not check.
constexpr const char* kRefused = "游戏清单无法读取：";

// Keeps the receipt's own order, so comparing the result checks the sort order as well as which
// paths are present.
std::vector<std::string> Paths(const GameReceipt& receipt) {
  std::vector<std::string> paths;
  for (const auto& file : receipt.files) paths.push_back(file.path);
  return paths;
}

// The one debug line of a refused read names the receipt's file.
void ExpectOneRefusalLine(const platform::DebugCapture& capture, const fs::path& file) {
  const auto lines = capture.lines();
  ASSERT_EQ(lines.size(), 1u);
  // rfind with a start position of 0 returns 0 only when the line begins with the prefix, path and
  // colon, so any reason text may follow.
  EXPECT_EQ(lines[0].rfind(std::string(kRefused) + file.string() + "：", 0), 0u) << lines[0];
}

TEST(GameReceipt, OddNamesSizesAndLinksComeBackAsWritten) {
  ScratchDir scratch;
  // The entries are listed in path byte order, so the receipt read back can equal this one without
  // sorting; each file is path, size, CRC and link flag, as the written text checked below shows
  // for lib/libgame.so.
  const GameReceipt receipt{"1.0.3 \"beta\"",
                            "https://cdn.example/full.7z?a=1&b=\\",
                            {
                                {"bin/game", 1234, 0x0A1B2C3D, false},
                                {"data/a name with spaces.pak", 1ull << 40, 0xFFFFFFFF, false},
                                {"data/empty", 0, 0, false},
                                {"data/line\nbreak\tand \"quotes\" \\ too", 3, 0x12345678, false},
                                {"lib/libgame.so", 16, 0x89ABCDEF, true},
                                {"지도/ünï_ß€ 文件.txt", 9, 0x00000001, false},
                            }};
  // Uses the SDK's own receipt file name; the other tests pick an arbitrary name.
  const fs::path file = scratch / HobraSdk::kReceiptFileName;
  ASSERT_TRUE(HobraSdk::WriteReceipt(file, receipt));

  // Started after the write, so it sees only what the read logs: a successful read logs nothing.
  platform::DebugCapture capture;
  EXPECT_EQ(HobraSdk::ReadReceipt(file), receipt);
  EXPECT_TRUE(capture.lines().empty());
  struct stat status {};
  ASSERT_EQ(::stat(file.c_str(), &status), 0);
  // Masking with 0777 keeps only the permission bits; 0600 means read and write for the owner and
  // nothing for anyone else.
  EXPECT_EQ(status.st_mode & 0777, 0600u);
  // A person reads it: one file a line, names in their own letters, the CRC as the archive lists it.
  const std::string text = ReadFile(file);
  // The format is written as the number 1; the malformed cases below refuse a format of 2 or the
  // text "1".
  EXPECT_NE(text.find("\"format\": 1"), std::string::npos) << text;
  // The leading newline and four spaces show that each file starts its own indented line, the name
  // is written as UTF-8 letters rather than escapes, and CRC 1 is padded to eight hex digits.
  EXPECT_NE(text.find("\n    {\"path\": \"지도/ünï_ß€ 文件.txt\", \"size\": 9, \"crc\": \"00000001\"}"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("{\"path\": \"lib/libgame.so\", \"size\": 16, \"crc\": \"89ABCDEF\", \"link\": true}"),
            std::string::npos)
      << text;
  // A link member is written only for files whose flag is true; a false flag leaves it out.
  EXPECT_EQ(text.find("\"link\": false"), std::string::npos) << text;
}

TEST(GameReceipt, WritingSortsByPathAndKeepsTheLastEntryOfAPath) {
  ScratchDir scratch;
  const fs::path file = scratch / "receipt.json";
  // "b" appears twice, and the later {"b", 3, 3} replaces {"b", 1, 1}, so three entries come back.
  ASSERT_TRUE(HobraSdk::WriteReceipt(file, {"2", "link", {{"b", 1, 1}, {"a/z", 2, 2}, {"b", 3, 3}, {"a.txt", 4, 4}}}));
  const auto read = HobraSdk::ReadReceipt(file);
  ASSERT_TRUE(read);
  // Byte order: '.' comes before '/'.
  EXPECT_EQ(read->files, (std::vector<ReceiptFile>{{"a.txt", 4, 4}, {"a/z", 2, 2}, {"b", 3, 3}}));
}

TEST(GameReceipt, AnEmptyReceiptAndOneOfManyFilesComeBack) {
  ScratchDir scratch;
  const fs::path file = scratch / "receipt.json";
  // An empty link and no files at all still make a receipt that reads back equal.
  const GameReceipt empty{"1", "", {}};
  ASSERT_TRUE(HobraSdk::WriteReceipt(file, empty));
  EXPECT_EQ(HobraSdk::ReadReceipt(file), empty);

  GameReceipt many{"7", "http://127.0.0.1/full.7z", {}};
  // 20000 distinct paths spread over 97 folders, every 50th one a link; the CRC product wraps
  // modulo 2^32, so the values cover the whole 32-bit range.
  for (int i = 0; i < 20000; ++i)
    many.files.push_back({"folder" + std::to_string(i % 97) + "/file" + std::to_string(i),
                          static_cast<std::uint64_t>(i), static_cast<std::uint32_t>(i * 2654435761u), i % 50 == 0});
  ASSERT_TRUE(HobraSdk::WriteReceipt(file, many));
  const auto read = HobraSdk::ReadReceipt(file);
  ASSERT_TRUE(read);
  // All paths are distinct, so sorting the input by path gives exactly what the writer stores,
  // with nothing dropped.
  std::sort(many.files.begin(), many.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  EXPECT_EQ(*read, many);
}

TEST(GameReceipt, AnUpdateReplacesAndAddsFilesAndKeepsTheOthers) {
  const GameReceipt installed{
      "1.0",
      "http://127.0.0.1/full.7z",
      {{"bin/game", 10, 1}, {"data/kept.pak", 20, 2}, {"data/old.pak", 30, 3}, {"lib/a.so", 4, 4, true}}};
  const GameReceipt update{
      "1.1",
      "http://127.0.0.1/update.7z",
      {{"data/old.pak", 31, 33}, {"bin/game", 11, 11}, {"data/new.pak", 40, 5}, {"lib/a.so", 6, 6}}};
  // The version and link come from the update; each update file replaces the installed entry of
  // the same path or is added, and installed files the update leaves out are kept.
  const GameReceipt merged = HobraSdk::MergeReceipt(installed, update);
  EXPECT_EQ(merged.version, "1.1");
  EXPECT_EQ(merged.link, "http://127.0.0.1/update.7z");
  // lib/a.so ends up unflagged: the update's entry replaces the installed one whole rather than
  // field by field, and the update leaves the link flag out.
  EXPECT_EQ(merged.files, (std::vector<ReceiptFile>{{"bin/game", 11, 11},
                                                    {"data/kept.pak", 20, 2},
                                                    {"data/new.pak", 40, 5},
                                                    {"data/old.pak", 31, 33},
                                                    {"lib/a.so", 6, 6, false}}));
  // Merging into nothing gives the update's files, sorted.
  EXPECT_EQ(Paths(HobraSdk::MergeReceipt({}, update)),
            (std::vector<std::string>{"bin/game", "data/new.pak", "data/old.pak", "lib/a.so"}));
}

TEST(GameReceipt, MembersOfALaterFormatAreIgnored) {
  ScratchDir scratch;
  // Both the top level and the file carry members the reader does not know; the lowercase CRC
  // "0000000a" is accepted and reads as 10.
  const fs::path file = scratch.write("receipt.json", R"({"format": 1, "version": "1", "link": "l", "signed": "x",
      "files": [{"path": "a", "size": 1, "crc": "0000000a", "mode": 493}]})");
  const auto read = HobraSdk::ReadReceipt(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->files, (std::vector<ReceiptFile>{{"a", 1, 10}}));
}

TEST(GameReceipt, AMissingReceiptIsNoneWithOneLine) {
  ScratchDir scratch;
  platform::DebugCapture capture;
  // A file that does not exist counts as a refused read, with the same single line as malformed
  // text.
  EXPECT_FALSE(HobraSdk::ReadReceipt(scratch / "missing.json"));
  ExpectOneRefusalLine(capture, scratch / "missing.json");
}

TEST(GameReceipt, AMalformedReceiptIsRefusedWhole) {
  const std::string good = R"({"path": "a", "size": 1, "crc": "0000000A"})";
  // Wraps a files array in a receipt that is valid in every other member.
  const auto withFiles = [](const std::string& files) {
    return R"({"format": 1, "version": "1", "link": "l", "files": [)" + files + "]}";
  };
  // Each case changes one thing. A repeated path is refused on reading, although the writer keeps
  // the last entry. Sizes are held to 2^63 − 1 both one at a time and as a running sum:
  // 9223372036854775807 plus 1 fails.
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"no JSON", "{\"format\": 1,"},
      {"an array", "[]"},
      {"no format", R"({"version": "1", "link": "l", "files": []})"},
      {"a later format", R"({"format": 2, "version": "1", "link": "l", "files": []})"},
      {"the format as text", R"({"format": "1", "version": "1", "link": "l", "files": []})"},
      {"no version", R"({"format": 1, "link": "l", "files": []})"},
      {"a number for the version", R"({"format": 1, "version": 1, "link": "l", "files": []})"},
      {"no link", R"({"format": 1, "version": "1", "files": []})"},
      {"files not a list", R"({"format": 1, "version": "1", "link": "l", "files": {}})"},
      {"a file not an object", withFiles(good + ", \"a\"")},
      {"no path", withFiles(R"({"size": 1, "crc": "0000000A"})")},
      {"a number for a path", withFiles(R"({"path": 7, "size": 1, "crc": "0000000A"})")},
      {"an empty path", withFiles(R"({"path": "", "size": 1, "crc": "0000000A"})")},
      {"an absolute path", withFiles(R"({"path": "/etc/passwd", "size": 1, "crc": "0000000A"})")},
      {"a path climbing out", withFiles(R"({"path": "../outside", "size": 1, "crc": "0000000A"})")},
      {"a path climbing out midway", withFiles(R"({"path": "a/../../outside", "size": 1, "crc": "0000000A"})")},
      {"a path with an empty part", withFiles(R"({"path": "a//b", "size": 1, "crc": "0000000A"})")},
      {"a path with a dot part", withFiles(R"({"path": "./a", "size": 1, "crc": "0000000A"})")},
      {"a path ending in a slash", withFiles(R"({"path": "a/", "size": 1, "crc": "0000000A"})")},
      {"a path with a NUL", withFiles(R"({"path": "a\u0000b", "size": 1, "crc": "0000000A"})")},
      {"the same path twice", withFiles(good + ", " + R"({"path": "b", "size": 2, "crc": "0000000B"}, )" + good)},
      {"no size", withFiles(R"({"path": "a", "crc": "0000000A"})")},
      {"a negative size", withFiles(R"({"path": "a", "size": -1, "crc": "0000000A"})")},
      {"a size with a fraction", withFiles(R"({"path": "a", "size": 1.5, "crc": "0000000A"})")},
      {"a size as text", withFiles(R"({"path": "a", "size": "1", "crc": "0000000A"})")},
      {"a size past 63 bits", withFiles(R"({"path": "a", "size": 9223372036854775808, "crc": "0000000A"})")},
      {"a size past 64 bits", withFiles(R"({"path": "a", "size": 18446744073709551616, "crc": "0000000A"})")},
      {"sizes adding up past 63 bits", withFiles(R"({"path": "a", "size": 9223372036854775807, "crc": "0000000A"},
                                                    {"path": "b", "size": 1, "crc": "0000000A"})")},
      {"no CRC", withFiles(R"({"path": "a", "size": 1})")},
      {"a CRC as a number", withFiles(R"({"path": "a", "size": 1, "crc": 10})")},
      {"a short CRC", withFiles(R"({"path": "a", "size": 1, "crc": "000000A"})")},
      {"a long CRC", withFiles(R"({"path": "a", "size": 1, "crc": "00000000A"})")},
      {"a CRC with a sign", withFiles(R"({"path": "a", "size": 1, "crc": "+000000A"})")},
      {"a CRC in C notation", withFiles(R"({"path": "a", "size": 1, "crc": "0x00000A"})")},
      {"a CRC that is no hex", withFiles(R"({"path": "a", "size": 1, "crc": "0000000G"})")},
      {"a link flag as text", withFiles(R"({"path": "a", "size": 1, "crc": "0000000A", "link": "yes"})")},
  };
  ScratchDir scratch;
  const fs::path file = scratch / "receipt.json";
  // The receipt around the cases' files reads with a good file: what the cases change is what is refused.
  scratch.write("receipt.json", withFiles(good));
  // The baseline with one good file must read, or a refusal below could come from the wrapper
  // rather than from the case.
  ASSERT_TRUE(HobraSdk::ReadReceipt(file));

  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Every case overwrites the same file, and each gets a fresh capture, so exactly one line per
    // refusal is expected.
    scratch.write("receipt.json", c.text);
    platform::DebugCapture capture;
    EXPECT_FALSE(HobraSdk::ReadReceipt(file)) << c.text;
    ExpectOneRefusalLine(capture, file);
  }
}

TEST(GameReceipt, AReceiptThatCannotBeWrittenSaysSo) {
  ScratchDir scratch;
  platform::DebugCapture capture;
  // The parent folder does not exist, so the file cannot be created and the write reports false.
  EXPECT_FALSE(HobraSdk::WriteReceipt(scratch / "no-such-folder" / "receipt.json", {"1", "l", {}}));
  EXPECT_TRUE(capture.contains("游戏清单无法写入：" + (scratch / "no-such-folder" / "receipt.json").string()));
}

// What the reader would refuse is never stored: the receipt there stays, and stays readable.
TEST(GameReceipt, AnUnsoundReceiptIsNotWrittenOverTheStoredOne) {
  // 2^63 − 1; largest + 1 still fits in the unsigned size, yet the writer refuses it as the reader
  // would.
  const std::uint64_t largest = 9223372036854775807ull;
  const struct {
    const char* what;
    std::vector<ReceiptFile> files;
    const char* why;
  } cases[] = {
      {"a path climbing out", {{"a", 1, 1}, {"../b", 1, 1}}, "路径无效：../b"},
      {"an absolute path", {{"/etc/passwd", 1, 1}}, "路径无效：/etc/passwd"},
      {"an empty path", {{"", 1, 1}}, "路径无效："},
      {"a size past 63 bits", {{"a", largest + 1, 1}}, "大小无效：a"},
      {"sizes adding up past 63 bits", {{"a", largest, 1}, {"b", 1, 1}}, "文件大小总和超出范围"},
  };
  ScratchDir scratch;
  const fs::path file = scratch / "receipt.json";
  const GameReceipt stored{"1", "l", {{"kept", 5, 5}}};
  // Written first, so each refused write below has a good file that it must leave untouched.
  ASSERT_TRUE(HobraSdk::WriteReceipt(file, stored));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    platform::DebugCapture capture;
    EXPECT_FALSE(HobraSdk::WriteReceipt(file, {"2", "l", c.files}));
    // The write refusal line is the prefix, the path, a colon and a reason. The reason names the
    // offending path or file, is a fixed text for the overflowing sum, and ends right after the
    // colon for the empty path.
    EXPECT_EQ(capture.lines(), std::vector<std::string>{"游戏清单无法写入：" + file.string() + "：" + c.why});
    // Reading after every refusal shows the stored file was neither truncated nor replaced.
    EXPECT_EQ(HobraSdk::ReadReceipt(file), stored);
  }
}

}  // namespace
