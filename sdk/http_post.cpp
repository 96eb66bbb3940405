#include "sdk/http_post.h"

#include <algorithm>
#include <new>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "sdk/curl_handle.h"

namespace HobraSdk {
namespace {

// Appends a piece of the answer. Past kMaxAnswerBytes, or without memory for it, it takes
// nothing, which fails the transfer (no exception may leave this C callback).
size_t appendToString(char* data, size_t size, size_t count, void* userdata) {
  auto& response = *static_cast<std::string*>(userdata);
  const size_t bytes = size * count;
  if (bytes > kMaxAnswerBytes - response.size()) return 0;
  try {
    response.append(data, bytes);
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

void postOnThisThread(const std::string& url, const std::string& content, const HttpResultCallback& onSuccess,
                      const HttpResultCallback& onFailure, std::chrono::seconds timeout) {
  CurlEasy curl = makeCurlEasy();
  if (!curl) {
    if (onFailure) onFailure("curl初始化失败。");
    return;
  }

  std::string response;
  CurlHeaderList headers(curl_slist_append(nullptr, "Content-Type: application/x-www-form-urlencoded"));
  curl_easy_setopt(curl.get(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_POST, 1L);
  curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());
  // libcurl reads the body up to its terminating zero; the worker's own copy of the body is that
  // buffer, sized to the body, so a body of any length goes out whole.
  curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, content.c_str());
  curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT,
                   static_cast<long>(std::min(kQueryConnectTimeout, timeout).count()));
  curl_easy_setopt(curl.get(), CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
  curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, appendToString);
  curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &response);

  if (curl_easy_perform(curl.get()) != CURLE_OK) {
    OutputDebugStringA("res != CURLE_OK\n");
    if (onFailure) onFailure("请求后端服务失败。");
    return;
  }
  OutputDebugStringA("res == CURLE_OK\n");
  if (onSuccess) onSuccess(response);
  OutputDebugStringA(response.c_str());
}

}  // namespace

void httpPost(std::string url, std::string content, HttpResultCallback onSuccess, HttpResultCallback onFailure,
              std::chrono::seconds timeout) {
  std::thread(postOnThisThread, std::move(url), std::move(content), std::move(onSuccess), std::move(onFailure), timeout)
      .detach();
}

}  // namespace HobraSdk
