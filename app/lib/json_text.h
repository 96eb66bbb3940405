// Reading a JSON text that a peer sent (the game, the login page). Pure; safe from any thread.
#pragma once

#include <json/json.h>

#include <optional>
#include <string>

namespace app {

// The value, comments allowed. Nothing for a text that is not JSON, and for one nested deeper
// than the reader allows, which it reports by throwing: a peer's text must not end the launcher.
std::optional<Json::Value> ParseJsonText(const std::string& text);

}  // namespace app
