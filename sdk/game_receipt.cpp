#include "sdk/game_receipt.h"

#include <json/json.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/json/parse_json.h"
#include "platform/kernel/atomic_file.h"
#include "platform/kernel/debug_output.h"

// The stored form, one file a line so that a person can read and compare it:
//   {
//     "format": 1,
//     "version": "1.0.3",
//     "link": "https://cdn.example/full.7z",
//     "files": [
//       {"path": "bin/game", "size": 1234, "crc": "0A1B2C3D"},
//       {"path": "lib/libgame.so", "size": 16, "crc": "89ABCDEF", "link": true}
//     ]
//   }
// Members a reader does not know are ignored, so later formats may add some; a format number it
// does not know is refused whole.

namespace HobraSdk {
namespace {

constexpr int kFormat = 1;
// A size or a sum of sizes past this is no file's: st_size is a signed 64-bit number.
constexpr std::uint64_t kLargestSize = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

struct Refusal {
  std::string why;
};

bool ByPath(const ReceiptFile& a, const ReceiptFile& b) { return a.path < b.path; }

// Sorted by path, one entry per path: of entries with the same path, the last one given stays.
std::vector<ReceiptFile> SortedUnique(std::vector<ReceiptFile> files) {
  std::stable_sort(files.begin(), files.end(), ByPath);
  std::vector<ReceiptFile> kept;
  kept.reserve(files.size());
  for (auto& file : files) {
    if (!kept.empty() && kept.back().path == file.path)
      kept.back() = std::move(file);
    else
      kept.push_back(std::move(file));
  }
  return kept;
}

std::string CrcText(std::uint32_t crc) {
  char text[9];
  std::snprintf(text, sizeof text, "%08X", crc);
  return text;
}

std::optional<std::uint32_t> ParseCrc(const Json::Value& value) {
  if (!value.isString()) return std::nullopt;
  const std::string text = value.asString();
  std::uint32_t crc = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), crc, 16);
  if (text.size() != 8 || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return crc;
}

std::string Quoted(const std::string& text) {
  static const Json::StreamWriterBuilder writer = [] {
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    return builder;
  }();
  return Json::writeString(writer, Json::Value(text));
}

// Refuses files that no sound receipt holds: a path that is no receipt path or comes twice, a
// size past what a file can have, sizes adding up past that. `files` is sorted by path.
void CheckSound(const std::vector<ReceiptFile>& files) {
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ReceiptFile& file = files[i];
    if (!IsReceiptPath(file.path)) throw Refusal{"路径无效：" + file.path};
    if (i > 0 && files[i - 1].path == file.path) throw Refusal{"路径重复：" + file.path};
    if (file.size > kLargestSize) throw Refusal{"大小无效：" + file.path};
    total += file.size;  // each at most kLargestSize: the sum cannot wrap before the test
    if (total > kLargestSize) throw Refusal{"文件大小总和超出范围"};
  }
}

ReceiptFile ParseFile(const Json::Value& entry, std::size_t index) {
  if (!entry.isObject()) throw Refusal{"第 " + std::to_string(index + 1) + " 个文件不是对象"};
  const Json::Value& path = entry["path"];
  if (!path.isString()) throw Refusal{"第 " + std::to_string(index + 1) + " 个文件没有路径"};
  ReceiptFile file;
  file.path = path.asString();
  const Json::Value& size = entry["size"];
  if (!size.isUInt64()) throw Refusal{"大小无效：" + file.path};
  file.size = size.asUInt64();
  const std::optional<std::uint32_t> crc = ParseCrc(entry["crc"]);
  if (!crc) throw Refusal{"CRC 无效：" + file.path};
  file.crc = *crc;
  const Json::Value& link = entry.get("link", false);
  if (!link.isBool()) throw Refusal{"链接标记无效：" + file.path};
  file.isLink = link.asBool();
  return file;
}

GameReceipt ParseReceipt(const std::string& text) {
  const std::optional<Json::Value> root = platform::ParseJson(text);
  if (!root || !root->isObject()) throw Refusal{"不是 JSON 对象"};
  const Json::Value& format = (*root)["format"];
  if (!format.isInt() || format.asInt() != kFormat) throw Refusal{"格式版本未知"};
  const Json::Value& version = (*root)["version"];
  const Json::Value& link = (*root)["link"];
  const Json::Value& files = (*root)["files"];
  if (!version.isString() || !link.isString() || !files.isArray()) throw Refusal{"缺少版本、链接或文件列表"};

  GameReceipt receipt{version.asString(), link.asString(), {}};
  receipt.files.reserve(files.size());
  for (Json::ArrayIndex i = 0; i < files.size(); ++i) receipt.files.push_back(ParseFile(files[i], i));
  std::sort(receipt.files.begin(), receipt.files.end(), ByPath);
  CheckSound(receipt.files);
  return receipt;
}

std::optional<std::string> ReadWholeFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  if (in.bad()) return std::nullopt;
  return std::move(text).str();
}

}  // namespace

bool IsReceiptPath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<GameReceipt> ReadReceipt(const std::filesystem::path& file) {
  errno = 0;
  const std::optional<std::string> text = ReadWholeFile(file);
  if (!text) {
    const int error = errno;
    OutputDebugStringA(("游戏清单无法读取：" + file.string() + "：" + std::strerror(error)).c_str());
    return std::nullopt;
  }
  try {
    return ParseReceipt(*text);
  } catch (const Refusal& refusal) {
    OutputDebugStringA(("游戏清单无法读取：" + file.string() + "：" + refusal.why).c_str());
    return std::nullopt;
  }
}

// A receipt the reader would refuse is not written: the one stored stays readable.
bool WriteReceipt(const std::filesystem::path& file, const GameReceipt& receipt) {
  const std::vector<ReceiptFile> files = SortedUnique(receipt.files);
  try {
    CheckSound(files);
  } catch (const Refusal& refusal) {
    OutputDebugStringA(("游戏清单无法写入：" + file.string() + "：" + refusal.why).c_str());
    return false;
  }
  std::string text = "{\n  \"format\": " + std::to_string(kFormat) + ",\n  \"version\": " + Quoted(receipt.version) +
                     ",\n  \"link\": " + Quoted(receipt.link) + ",\n  \"files\": [";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ReceiptFile& f = files[i];
    text += i == 0 ? "\n    " : ",\n    ";
    text += "{\"path\": " + Quoted(f.path) + ", \"size\": " + std::to_string(f.size) + ", \"crc\": \"" +
            CrcText(f.crc) + "\"" + (f.isLink ? ", \"link\": true}" : "}");
  }
  text += files.empty() ? "]\n}\n" : "\n  ]\n}\n";
  if (platform::WriteFileAtomically(file, text, 0600) == platform::AtomicWriteResult::Written) return true;
  OutputDebugStringA(("游戏清单无法写入：" + file.string()).c_str());
  return false;
}

GameReceipt MergeReceipt(GameReceipt base, const GameReceipt& unpacked) {
  base.files.insert(base.files.end(), unpacked.files.begin(), unpacked.files.end());
  return {unpacked.version, unpacked.link, SortedUnique(std::move(base.files))};
}

}  // namespace HobraSdk
