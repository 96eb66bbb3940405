/*
 * Builds the configuration text, the device description and the login address from the compiled-in
 * constants by plain string concatenation, so all three carry the same values.
 */
#include "web/client_configuration.h"

#include <utility>

namespace client_configuration {

namespace {

// 1920 and 1080 give "1920x1080".
std::string ScreenText(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

std::string ConfigurationText() {
  const std::pair<const char*, const char*> members[] = {
      {"app_id", kAppId},
      {"game_id", kGameId},
      {"app_key", kAppKey},
      {"facebook_app_id", kFacebookAppId},
      {"facebook_client_token", kFacebookClientToken},
      {"af_id", kAfId},
  };
  std::string text = "{";
  for (const auto& [key, value] : members) {
    // A size above 1 means a member already follows "{", so a comma goes first: the second pass
    // appends ,"game_id": "…".
    if (text.size() > 1) text += ",";
    text += std::string("\"") + key + "\": \"" + value + "\"";
  }
  return text + "}";
}

std::string DeviceDescriptionText(int screenWidth, int screenHeight, const std::string& device) {
  // The device identity fills both "mac" and "uid".
  return std::string("{\"system_name\":\"") + kSystemName + "\",\"screen\":\"" + ScreenText(screenWidth, screenHeight) +
         "\",\"mac\":\"" + device + "\",\"package_version\":\"" + kPackageVersion + "\",\"package_name\":\"" +
         kPackageName + "\",\"uid\":\"" + device + "\"}";
}

std::string LoginAddress(const std::string& webSdkBase, int screenWidth, int screenHeight, const std::string& device) {
  // Each value goes into the query as it stands; the screen size is whatever the caller passes.
  return webSdkBase + "#/login?app_id=" + kAppId + "&game_id=" + kGameId + "&app_key=" + kAppKey +
         "&facebook_app_id=" + kFacebookAppId + "&facebook_client_token=" + kFacebookClientToken + "&af_id=" + kAfId +
         "&system_name=" + kSystemName + "&screen=" + ScreenText(screenWidth, screenHeight) + "&mac=" + device +
         "&package_version=" + kPackageVersion + "&package_name=" + kPackageName + "&uid=" + device;
}

}  // namespace client_configuration
