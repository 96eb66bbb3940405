#include "platform/json/parse_json.h"

#include <exception>

namespace platform {

std::optional<Json::Value> ParseJson(std::string_view text) {
  Json::Value root;
  try {
    if (Json::Reader().parse(text.data(), text.data() + text.size(), root, false)) return root;
  } catch (const std::exception&) {
    // The reader's depth limit (or an allocation) failed it.
  }
  return std::nullopt;
}

}  // namespace platform
