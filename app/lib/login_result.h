// The login page's result text: a JSON object with the player id "uuid" and "login_token".
#pragma once

#include <optional>
#include <string>

namespace app {

struct LoginResult {
  std::string uid;
  std::string loginToken;
};

// Reads both members as text: a string unchanged, a number as its decimal text, a missing or null
// member as empty text. Nothing is returned for a text that is not a JSON object, or whose
// "uuid" or "login_token" is an array or an object: such a result cannot start the game.
std::optional<LoginResult> ParseLoginResult(const std::string& text);

}  // namespace app
