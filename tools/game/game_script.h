// A scripted play session for tests and the demo, read from the environment variable
// QELD_GAME_SCRIPT: steps separated by ",", run in order once the channel is connected.
//   pay        send {"cmd":"pay"} with the payment page address (QELD_GAME_PAY_URL overrides it)
//   pay-close  the same with "action=close" added, so the page closes its window at once
//   exit       send {"cmd":"game_exit"}
//   sleep:MS   wait MS milliseconds
//   quit       end the game process
//   disconnect close the channel connection
#pragma once

#include <string>
#include <vector>

namespace game {

struct ScriptStep {
  std::string action;
  int milliseconds = 0;
};

std::vector<ScriptStep> ParseScript(const std::string& text);

// The channel messages the game sends.
std::string PayMessage(const std::string& url);
std::string ExitMessage();

}  // namespace game
