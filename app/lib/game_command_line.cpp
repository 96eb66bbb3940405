#include "app/lib/game_command_line.h"

#include "platform/codepage/codepage.h"

namespace app {

std::wstring BuildGameCommandLine(const std::string& exePath, const std::string& channelAddress,
                                  const std::string& uid, const std::string& loginToken, const std::string& device) {
  auto wide = [](const std::string& text) { return platform::FromCodePage(CP_ACP, text); };
  std::wstring line = wide(exePath) + L" web_socket!=!" + wide(channelAddress) + L",uid!=!" + wide(uid) +
                      L",login_token!=!" + wide(loginToken) + L",device!=!" + wide(device);
  if (line.size() > kMaxGameCommandLine) line.resize(kMaxGameCommandLine);
  return line;
}

}  // namespace app
