// One DevTools protocol connection over the browser's channel.
//
// Every message is one JSON text followed by a NUL byte. Commands carry ids and get one answer
// each; events carry the session of the page they belong to (none for the browser itself).
// Safe to use from any thread. Answers and events are handled on the connection's reader thread,
// which must never wait for an answer itself (Call refuses to).
#pragma once

#include <json/json.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace platform::browser {

struct Answer {
  Json::Value result;
  std::optional<std::string> error;  // the protocol's error message, or why there is no answer
  bool ok() const { return !error; }
};

class DevToolsConnection {
 public:
  using AnswerHandler = std::function<void(const Answer&)>;
  using EventHandler = std::function<void(const std::string& method, const Json::Value& params)>;

  // Starts reading `channel` (not owned). Events without a session go to `browserEvents`;
  // `onClosed` runs once when the channel ends (the browser died or was stopped).
  DevToolsConnection(int channel, EventHandler browserEvents, std::function<void()> onClosed);
  ~DevToolsConnection();  // WaitUntilClosed
  // Waits until the reader has handled everything the browser sent and stopped. The channel must
  // have been shut down (BrowserProcess::Stop) first. Not on the reader thread.
  void WaitUntilClosed();
  DevToolsConnection(const DevToolsConnection&) = delete;
  DevToolsConnection& operator=(const DevToolsConnection&) = delete;

  // Sends a command. Its answer goes to `onAnswer` on the reader thread; when the connection is
  // already closed, at once on the calling thread, as an error.
  void Send(const std::string& method, Json::Value params = Json::objectValue, const std::string& session = {},
            AnswerHandler onAnswer = {});

  // Sends a command and waits for its answer. Refused (an error answer) on the reader thread.
  Answer Call(const std::string& method, Json::Value params = Json::objectValue, const std::string& session = {},
              std::chrono::milliseconds timeout = std::chrono::seconds(30));

  // Events of `session` go to `handler` (on the reader thread) until Unroute.
  void Route(const std::string& session, EventHandler handler);
  void Unroute(const std::string& session);

  bool closed() const { return closed_; }
  bool onReaderThread() const { return std::this_thread::get_id() == reader_.get_id(); }

 private:
  void ReadLoop();
  void Dispatch(const Json::Value& message);
  void Close();

  int channel_;
  EventHandler browserEvents_;
  std::function<void()> onClosed_;
  std::atomic<bool> closed_ = false;

  std::mutex mutex_;  // guards everything below
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, AnswerHandler> pending_;
  std::map<std::string, EventHandler> routes_;
  std::mutex writeMutex_;  // one message at a time on the channel

  std::thread reader_;
};

}  // namespace platform::browser
