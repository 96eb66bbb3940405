/*
 * Builds the local channel address and the game's launch line that carries it. Each narrow text is
 * converted through the ANSI code page before the parts are joined.
 */
#include "app/lib/game_command_line.h"

#include "app/lib/launcher_constants.h"
#include "platform/codepage/codepage.h"

namespace app {

std::string ChannelAddress(std::uint16_t port) { return "ws://127.0.0.1:" + std::to_string(port) + kChannelPath; }

std::wstring BuildGameCommandLine(const std::string& exePath, const std::string& channelAddress, const std::string& uid,
                                  const std::string& loginToken, const std::string& device) {
  auto wide = [](const std::string& text) { return platform::FromCodePage(CP_ACP, text); };
  // Nothing is quoted: a path or value with spaces or commas goes into the line as it is.
  std::wstring line = wide(exePath) + L" web_socket!=!" + wide(channelAddress) + L",uid!=!" + wide(uid) +
                      L",login_token!=!" + wide(loginToken) + L",device!=!" + wide(device);
  // The cut falls wherever 2047 characters end, even inside the token or the device text.
  if (line.size() > kMaxGameCommandLine) line.resize(kMaxGameCommandLine);
  return line;
}

}  // namespace app
