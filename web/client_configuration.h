// The client configuration compiled into the launcher, and the texts built from it: the
// configuration answer and the device description of the page's "init_client", and the login page
// address. One place for the values, so the page's answer and the address can never disagree.
// Pure functions; safe from any thread.
#pragma once

#include <string>

namespace client_configuration {

inline constexpr const char* kAppId = "MAL7379999";
inline constexpr const char* kGameId = "1000016";
inline constexpr const char* kAppKey = "5e0c7a14b2f93d68e71a0c47b5d2f8e3";
inline constexpr const char* kFacebookAppId = "517203846192047";
inline constexpr const char* kFacebookClientToken = "a7c2e94f1b086d3ea5f7c1e08b4d29f6";
inline constexpr const char* kAfId = "Tq8LzRw2YpHs5VnKc7XbE";

inline constexpr const char* kSystemName = "windows";
inline constexpr const char* kPackageVersion = "20221102";
inline constexpr const char* kPackageName = "com.hobra.qeld.vtkr";

// {"app_id": "...","game_id": "...",...}: one space after each colon, no other whitespace.
std::string ConfigurationText();

// {"system_name":"windows","screen":"WxH","mac":"<device>",...,"uid":"<device>"} without
// whitespace; the device identity (hex digits and hyphens) goes in as it is.
std::string DeviceDescriptionText(int screenWidth, int screenHeight, const std::string& device);

// The web SDK base address followed by "#/login?" and the twelve query parts.
std::string LoginAddress(const std::string& webSdkBase, int screenWidth, int screenHeight, const std::string& device);

}  // namespace client_configuration
