#include "app/lib/login_result.h"

#include <json/json.h>

namespace app {

std::optional<LoginResult> ParseLoginResult(const std::string& text) {
  Json::Value root;
  if (!Json::Reader().parse(text, root, true) || !root.isObject()) return std::nullopt;
  const Json::Value& uid = root["uuid"];
  const Json::Value& token = root["login_token"];
  if (!uid.isConvertibleTo(Json::stringValue) || !token.isConvertibleTo(Json::stringValue)) return std::nullopt;
  return LoginResult{uid.asString(), token.asString()};
}

}  // namespace app
