/*
 * Parses a Content-Range header line into its first byte, last byte and whole length, each read
 * with from_chars. A last or length that is not a number leaves that field empty rather than
 * failing the parse.
 */
#include "sdk/content_range.h"

#include <cctype>
#include <charconv>

namespace HobraSdk {
namespace {

// The number at the start of text, which must be followed by `end`; the text after it.
std::optional<std::int64_t> numberBefore(std::string_view& text, char end) {
  std::int64_t value = 0;
  auto [stop, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Rejects text with no digits, text ending right after the number, or a wrong separator;
  // "0-99/1000" with end '-' gives 0 and leaves "99/1000".
  if (error != std::errc() || stop == text.data() || stop == text.data() + text.size() || *stop != end)
    return std::nullopt;
  text.remove_prefix(static_cast<std::size_t>(stop - text.data()) + 1);
  return value;
}

}  // namespace

std::optional<ContentRange> parseContentRange(std::string_view line) {
  constexpr std::string_view kName = "content-range:";
  if (line.size() < kName.size()) return std::nullopt;
  for (std::size_t i = 0; i < kName.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != kName[i]) return std::nullopt;
  line.remove_prefix(kName.size());
  while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
  if (!line.starts_with("bytes ")) return std::nullopt;
  line.remove_prefix(6);
  const std::optional<std::int64_t> first = numberBefore(line, '-');
  if (!first) return std::nullopt;
  ContentRange range{*first, numberBefore(line, '/'), std::nullopt};
  std::int64_t length = 0;
  const auto [stop, error] = std::from_chars(line.data(), line.data() + line.size(), length);
  if (range.last && error == std::errc() && stop != line.data()) range.length = length;
  return range;
}

}  // namespace HobraSdk
