// The Content-Range header line of a range answer ("Content-Range: bytes <first>-<last>/<length>").
// Pure functions, safe from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace HobraSdk {

struct ContentRange {
  std::int64_t first = 0;
  std::optional<std::int64_t> last;  // when the line names it as a number
  // The whole file's length after the "/", when the line names it as a number ("*": unknown).
  std::optional<std::int64_t> length;
};

// The range a header line names, if it is a Content-Range line of bytes (the name matched without
// regard to case); nullopt for any other line.
std::optional<ContentRange> parseContentRange(std::string_view line);

}  // namespace HobraSdk
