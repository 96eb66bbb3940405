/*
 * Turns the step list into ScriptStep values and builds the two JSON messages the game sends on
 * the channel.
 */
#include "tools/game/game_script.h"

#include <json/json.h>

#include <sstream>

namespace game {

std::vector<ScriptStep> ParseScript(const std::string& text) {
  std::vector<ScriptStep> steps;
  std::stringstream stream(text);
  std::string step;
  while (std::getline(stream, step, ',')) {
    // Empty steps, as from ",," or a trailing comma, are dropped.
    if (step.empty()) continue;
    ScriptStep parsed;
    std::size_t colon = step.find(':');
    parsed.action = step.substr(0, colon);
    // For "sleep:500" the action is "sleep" and milliseconds is 500; std::stoi throws when the
    // text after the colon is not a number.
    if (colon != std::string::npos) parsed.milliseconds = std::stoi(step.substr(colon + 1));
    steps.push_back(parsed);
  }
  return steps;
}

namespace {
std::string compact(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  // Empty indentation makes the writer put the whole JSON value on one line.
  builder["indentation"] = "";
  return Json::writeString(builder, value);
}
}  // namespace

std::string PayMessage(const std::string& url) {
  Json::Value message;
  message["cmd"] = "pay";
  message["param"]["url"] = url;
  return compact(message);
}

std::string ExitMessage() {
  Json::Value message;
  message["cmd"] = "game_exit";
  return compact(message);
}

}  // namespace game
