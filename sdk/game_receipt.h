// The receipt of an installed game: what the packages unpacked into the game folder put down,
// file by file, with the CRC32 the archive recorded for each. It is written beside the settings
// after every successful unpacking (an update's files merged into it) and read at every start to
// find files that went missing or changed, and to know which files are the game's: a file it does
// not list is the player's, and a repair never touches it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace HobraSdk {

// One file a package put down.
struct ReceiptFile {
  std::string path;        // below the game folder, "/"-separated, UTF-8, as the archive names it
  std::uint64_t size = 0;  // bytes; for a symbolic link, its target's length
  std::uint32_t crc = 0;   // CRC32 of the content (of the target's text for a link); 0 for no bytes
  bool isLink = false;

  bool operator==(const ReceiptFile&) const = default;
};

struct GameReceipt {
  std::string version;             // the package's version, as the package service named it
  std::string link;                // the package's address
  std::vector<ReceiptFile> files;  // sorted by path, one entry per path

  bool operator==(const GameReceipt&) const = default;
};

// A path a receipt may hold: relative, "/"-separated, without an empty, "." or ".." part or a NUL
// byte, so that it always names something below the game folder.
bool IsReceiptPath(std::string_view path);

// The receipt's file name in the settings folder.
inline constexpr const char* kReceiptFileName = "game_receipt.json";

// The receipt stored at `file`; nullopt when there is none or it cannot be read as one (a debug
// line says which).
std::optional<GameReceipt> ReadReceipt(const std::filesystem::path& file);
// Replaces the receipt at `file` atomically; false when it could not be written.
bool WriteReceipt(const std::filesystem::path& file, const GameReceipt& receipt);
// `base` with `unpacked` put down over it: files of the same path take the new entry, new files
// are added, nothing is removed; the version and link become the new package's.
GameReceipt MergeReceipt(GameReceipt base, const GameReceipt& unpacked);

}  // namespace HobraSdk
