/*
 * Reads the login page's JSON result into a uid and login token pair, or nothing.
 */
#include "app/lib/login_result.h"

#include "platform/json/parse_json.h"

namespace app {

std::optional<LoginResult> ParseLoginResult(const std::string& text) {
  const std::optional<Json::Value> root = platform::ParseJson(text);
  if (!root || !root->isObject()) return std::nullopt;
  const Json::Value& uid = (*root)["uuid"];
  const Json::Value& token = (*root)["login_token"];
  // isConvertibleTo(stringValue) holds for strings, numbers, booleans and null, so only arrays and
  // objects are refused here; a missing member reads as null and gives empty text.
  if (!uid.isConvertibleTo(Json::stringValue) || !token.isConvertibleTo(Json::stringValue)) return std::nullopt;
  return LoginResult{uid.asString(), token.asString()};
}

}  // namespace app
