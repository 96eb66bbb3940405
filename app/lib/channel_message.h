// What a game channel message asks the launcher to do. Pure functions; safe from any thread.
#pragma once

#include <optional>
#include <string>

namespace app {

struct ChannelCommand {
  enum class Kind { Pay, GameExit, Other };
  Kind kind = Kind::Other;
  std::string payUrl;  // "param"."url" of a "pay" message, "" when missing
};

// Nothing for a text that is not JSON (comments allowed). A "cmd" that is missing or not text,
// and a message that is not an object, are Other; a "param" that is not an object or a "url"
// that is not text count as missing, so no message can make the launcher fail on its shape.
std::optional<ChannelCommand> ParseChannelMessage(const std::string& text);

}  // namespace app
