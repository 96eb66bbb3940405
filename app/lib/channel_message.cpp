#include "app/lib/channel_message.h"

#include "platform/json/parse_json.h"

namespace app {
namespace {

// The member as text (a string, a number or a boolean as jsoncpp writes it), or nothing when
// `object` is not an object or the member is missing, null, an array or an object.
std::optional<std::string> textMember(const Json::Value& object, const char* name) {
  if (!object.isObject()) return std::nullopt;
  const Json::Value& member = object[name];
  if (member.isNull() || member.isArray() || member.isObject()) return std::nullopt;
  return member.asString();
}

}  // namespace

std::optional<ChannelCommand> ParseChannelMessage(const std::string& text) {
  const std::optional<Json::Value> parsed = platform::ParseJson(text);
  if (!parsed) return std::nullopt;
  const Json::Value& root = *parsed;
  ChannelCommand command;
  std::string cmd = textMember(root, "cmd").value_or("");
  if (cmd == "pay") {
    command.kind = ChannelCommand::Kind::Pay;
    if (root.isObject()) command.payUrl = textMember(root["param"], "url").value_or("");
  } else if (cmd == "game_exit") {
    command.kind = ChannelCommand::Kind::GameExit;
  }
  return command;
}

}  // namespace app
