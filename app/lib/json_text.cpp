/*
 * Parses a peer's JSON text into an optional value, turning both parse failures and reader
 * exceptions into nothing.
 */
#include "app/lib/json_text.h"

namespace app {

std::optional<Json::Value> ParseJsonText(const std::string& text) {
  Json::Value root;
  try {
    // The third argument asks the reader to collect comments.
    if (!Json::Reader().parse(text, root, true)) return std::nullopt;
  } catch (const Json::Exception&) {
    return std::nullopt;
  }
  return root;
}

}  // namespace app
