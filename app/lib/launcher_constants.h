// The launcher's process-wide constants.
#pragma once

#include "qeld_config.h"

namespace app {

inline constexpr const char* kInstallFolderName = "qeld_vantu";
inline constexpr const char* kGameFolderStem = "qeld";
inline constexpr const char* kGameExeName = "Game.exe";
inline constexpr const char* kChannelPath = "/qeld/vantu";
// The port the channel server asks for; where it cannot have it, it listens on another one
// (ChannelAddress, game_command_line.h).
inline constexpr int kChannelPort = 66;
inline constexpr const char* kWebSdkUrl = QELD_WEB_SDK_URL;
inline constexpr const char* kCommunityUrl = QELD_COMMUNITY_URL;
inline constexpr const wchar_t* kSingleInstanceMutex = L"PomoThorneLanucher";
// The product's display name: the desktop entry, the uninstall entry and the game window's title.
inline constexpr const wchar_t* kProductName = L"Ormavel";

}  // namespace app
