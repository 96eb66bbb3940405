// Reading JSON text that a stranger may have shaped: a server's answer, a page's result, the
// game's channel messages, a damaged file on disk.
#pragma once

#include <json/json.h>

#include <optional>
#include <string_view>

namespace platform {

// The value the text holds (comments allowed, any value at the root), or nothing when it is no
// JSON. Never throws: text nested deeper than the reader goes, where jsoncpp throws, is no JSON
// either. Thread-safe.
std::optional<Json::Value> ParseJson(std::string_view text);

}  // namespace platform
