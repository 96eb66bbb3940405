/*
 * Turns the launcher's comma-joined argument text into a map from key to value.
 */
#include "tools/game/game_command_line.h"

#include <string_view>

namespace game {

std::map<std::string, std::string> ParseGameArguments(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  std::map<std::string, std::string> items;
  std::string_view rest = line;
  constexpr std::string_view kSeparator = "!=!";
  while (!rest.empty()) {
    std::size_t comma = rest.find(',');
    std::string_view item = rest.substr(0, comma);
    // Each item splits at its first separator, so a value may itself contain "!=!";
    // "uid!=!7,device!=!a" gives uid=7 and device=a, and a repeated key keeps its last value.
    std::size_t separator = item.find(kSeparator);
    if (separator != std::string_view::npos)
      items[std::string(item.substr(0, separator))] = std::string(item.substr(separator + kSeparator.size()));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return items;
}

}  // namespace game
