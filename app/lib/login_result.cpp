#include "app/lib/login_result.h"

#include "app/lib/json_text.h"

namespace app {

std::optional<LoginResult> ParseLoginResult(const std::string& text) {
  std::optional<Json::Value> parsed = ParseJsonText(text);
  if (!parsed || !parsed->isObject()) return std::nullopt;
  const Json::Value& root = *parsed;
  const Json::Value& uid = root["uuid"];
  const Json::Value& token = root["login_token"];
  if (!uid.isConvertibleTo(Json::stringValue) || !token.isConvertibleTo(Json::stringValue)) return std::nullopt;
  return LoginResult{uid.asString(), token.asString()};
}

}  // namespace app
