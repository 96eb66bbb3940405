// The command line the game is started with.
#pragma once

#include <cstdint>
#include <string>

namespace app {

inline constexpr std::size_t kMaxGameCommandLine = 2047;

// The channel address handed to the game: "ws://127.0.0.1:" + port + the channel path.
std::string ChannelAddress(std::uint16_t port);

// "<exe> web_socket!=!<channel>,uid!=!<uid>,login_token!=!<token>,device!=!<device>", the values
// unquoted and unescaped, converted from the narrow code page; cut to 2047 characters.
std::wstring BuildGameCommandLine(const std::string& exePath, const std::string& channelAddress, const std::string& uid,
                                  const std::string& loginToken, const std::string& device);

}  // namespace app
