/*
 * Runs the package query and starts archive downloads. getVantuGamePackage builds the URL and body
 * from GetVantuGamePackageRequest and hands them to httpPost with two callbacks bound to this
 * object. onGetPackageResponse parses the reply into at most one call of the success or failure
 * callback, each only when set, and onGetPackageError forwards transport errors. downloadFile
 * needs no Api object; it only configures and starts a DownloadTool.
 */
#include "sdk/api.h"

#include <json/json.h>

#include <exception>

#include "platform/json/parse_json.h"
#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/get_vantu_game_package_request.h"
#include "sdk/http_post.h"

namespace HobraSdk {

Api::Api() : Api(QELD_PACKAGE_SERVICE_URL) {}

Api::Api(std::string serviceBaseUrl) : serviceBaseUrl_(std::move(serviceBaseUrl)) {}

void Api::getVantuGamePackage() {
  GetVantuGamePackageRequest request(serviceBaseUrl_);
  std::string content = request.getPostContent();
  std::string postUrl = request.getPostUrl();
  OutputDebugStringA(("Api::getVantuGamePackage, postUrl = " + postUrl).c_str());
  // Both lambdas capture this, so this object must stay alive until httpPost calls one of them.
  httpPost(
      std::move(postUrl), std::move(content), [this](std::string body) { onGetPackageResponse(std::move(body)); },
      [this](std::string message) { onGetPackageError(std::move(message)); });
}

void Api::onGetPackageError(std::string message) {
  // Without a failure callback the message is dropped without being logged.
  if (!m_GetPackFailCallBack) return;
  OutputDebugStringA(message.c_str());
  m_GetPackFailCallBack(std::move(message));
}

void Api::onGetPackageResponse(std::string body) {
  // An unparsable body becomes a fixed failure message, and the body itself is not passed on.
  std::optional<Json::Value> answer = platform::ParseJson(body);
  if (!answer) {
    if (m_GetPackFailCallBack) m_GetPackFailCallBack("解析服务器返回结果错误。");
    return;
  }
  Json::Value& root = *answer;

  std::string versionName;
  std::string packageLink;
  std::string updatePackageLink;
  bool isAllowUpdate = false;
  try {
    // In jsoncpp a missing "code" reads as 0, so a reply without it is treated as success. A
    // nonzero code forwards the server's "msg".
    if (root["code"].asInt() != 0) {
      if (m_GetPackFailCallBack) {
        std::string message = root["msg"].asString();
        OutputDebugStringA(message.c_str());
        m_GetPackFailCallBack(std::move(message));
      }
      return;
    }
    // Without a success callback the data is never read, so its type errors are not reported
    // either.
    if (!m_GetPackSuccCallBack) return;

    OutputDebugStringA("NULL != m_GetPackSuccCallBack");
    Json::Value& data = root["data"];
    // Missing fields read as empty strings.
    packageLink = data["package_link"].asString();
    updatePackageLink = data["update_package_link"].asString();
    (void)data["version"].asString();  // read (a wrong type fails here too), then unused
    versionName = data["version_name"].asString();
    // Only the exact text "1" allows updating.
    isAllowUpdate = data["is_allow_update"].asString() == "1";
  } catch (const std::exception& error) {
    // A type error in the answer (a text "code", "data" not an object ...).
    if (m_GetPackFailCallBack) {
      OutputDebugStringA(error.what());
      m_GetPackFailCallBack(error.what());
    }
    return;
  }
  // This call sits outside the try block, so an exception from the success callback itself is not
  // turned into a failure report.
  m_GetPackSuccCallBack(std::move(versionName), isAllowUpdate, std::move(packageLink), std::move(updatePackageLink));
}

void Api::downloadFile(std::string url, std::string savePath, DownloadStartCallback startCallback,
                       DownloadProgressCallback progressCallback, DownloadDoneCallback doneCallback,
                       DownloadFailCallback failCallback, DownloadOptions options) {
  // All callbacks and options are moved into the tool before start, which takes the url and path.
  DownloadTool tool;
  tool.options = std::move(options);
  tool.startCallback = std::move(startCallback);
  tool.progressCallback = std::move(progressCallback);
  tool.doneCallback = std::move(doneCallback);
  tool.failCallback = std::move(failCallback);
  tool.start(std::move(url), std::move(savePath));
}

}  // namespace HobraSdk
