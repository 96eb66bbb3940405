// httpPost: one form-encoded POST on a detached worker thread of its own.
//
// Returns at once; exactly one of the two callbacks (when set) runs later on the worker thread.
// Safe to call from any thread; concurrent calls run concurrently.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace HobraSdk {

// The largest answer taken: the package service answers with a few hundred bytes, and an answer
// must not grow in memory without bound.
inline constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

// How long a query may take: a connection within kQueryConnectTimeout, the whole exchange within
// kQueryTimeout, so that a service that hangs fails the query within half a minute.
inline constexpr std::chrono::seconds kQueryConnectTimeout{10};
inline constexpr std::chrono::seconds kQueryTimeout{25};

// Receives the response body (success) or a failure text (failure).
using HttpResultCallback = std::function<void(std::string)>;

// A completed exchange is a success whatever its HTTP status: the body goes to onSuccess.
// A transfer that libcurl reports as failed, an answer longer than kMaxAnswerBytes or one that
// takes longer than `timeout` included, gives onFailure "请求后端服务失败。"; a handle that cannot be made gives
// "curl初始化失败。". Throws std::system_error when no thread can be started.
void httpPost(std::string url, std::string content, HttpResultCallback onSuccess, HttpResultCallback onFailure,
              std::chrono::seconds timeout = kQueryTimeout);

}  // namespace HobraSdk
