/*
 * Moves DevTools messages over the browser's channel. Send numbers each command and keeps its
 * answer handler in pending_. The reader thread started by the constructor cuts incoming bytes at
 * NUL bytes, and Dispatch hands answers to their pending handler and events to the browser handler
 * or to their session's route. Call waits on a promise that Send's handler sets, and when the
 * channel ends, Close fails every answer still pending.
 */
#include "platform/browser/devtools_connection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <future>
#include <memory>
#include <vector>

namespace platform::browser {
namespace {

// Writes the message on one line without indentation, with non-ASCII characters written as UTF-8
// rather than escaped.
std::string toText(const Json::Value& message) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, message);
}

// Loops because send may take only part of the bytes. MSG_NOSIGNAL makes a write to a dead browser
// an error instead of SIGPIPE, and a zero or failed send returns false.
bool writeAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

DevToolsConnection::DevToolsConnection(int channel, EventHandler browserEvents, std::function<void()> onClosed)
    : channel_(channel), browserEvents_(std::move(browserEvents)), onClosed_(std::move(onClosed)) {
  reader_ = std::thread([this] { ReadLoop(); });
}

DevToolsConnection::~DevToolsConnection() { WaitUntilClosed(); }

void DevToolsConnection::WaitUntilClosed() {
  if (reader_.joinable()) reader_.join();
}

void DevToolsConnection::Send(const std::string& method, Json::Value params, const std::string& session,
                              AnswerHandler onAnswer) {
  Json::Value message;
  message["method"] = method;
  message["params"] = std::move(params);
  if (!session.empty()) message["sessionId"] = session;
  {
    std::lock_guard lock(mutex_);
    // The id and the handler are stored under the same lock Close takes to set closed_ and empty
    // pending_. A command therefore either gets an entry that Close will fail, or it sees closed_
    // and is failed below.
    if (!closed_) {
      std::int64_t id = nextId_++;
      message["id"] = Json::Int64(id);
      if (onAnswer) pending_.emplace(id, std::move(onAnswer));
    }
  }
  if (!message.isMember("id")) {
    if (onAnswer) onAnswer(Answer{{}, "browser closed"});
    return;
  }
  std::lock_guard write(writeMutex_);
  // A failed write means the browser is gone; the reader sees the end and fails what is pending.
  writeAll(channel_, toText(message) + '\0');
}

Answer DevToolsConnection::Call(const std::string& method, Json::Value params, const std::string& session,
                                std::chrono::milliseconds timeout) {
  // Answers are handled on the reader thread, so waiting here would block the thread that must
  // deliver this answer.
  if (onReaderThread()) return Answer{{}, "cannot wait for an answer on the reader thread"};
  // The promise is shared so the handler can still set it after a timeout has returned. The
  // pending entry stays until the answer arrives or the connection closes.
  auto promise = std::make_shared<std::promise<Answer>>();
  std::future<Answer> future = promise->get_future();
  Send(method, std::move(params), session, [promise](const Answer& answer) { promise->set_value(answer); });
  if (future.wait_for(timeout) != std::future_status::ready) return Answer{{}, "no answer to " + method};
  return future.get();
}

void DevToolsConnection::Route(const std::string& session, EventHandler handler) {
  std::lock_guard lock(mutex_);
  routes_[session] = std::move(handler);
}

void DevToolsConnection::Unroute(const std::string& session) {
  std::lock_guard lock(mutex_);
  routes_.erase(session);
}

void DevToolsConnection::ReadLoop() {
  std::unique_ptr<Json::CharReader> parser(Json::CharReaderBuilder().newCharReader());
  std::string errors;
  std::vector<char> buffer;
  char chunk[64 * 1024];
  for (;;) {
    ssize_t n = read(channel_, chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    buffer.insert(buffer.end(), chunk, chunk + n);
    std::size_t start = 0;
    // Only the n new bytes are scanned for a NUL, because the kept tail had none. For example,
    // with 10 bytes kept and n = 6, indices 10 to 15 are scanned.
    for (std::size_t i = buffer.size() - static_cast<std::size_t>(n); i < buffer.size(); ++i) {
      if (buffer[i] != '\0') continue;
      Json::Value message;
      try {
        if (parser->parse(buffer.data() + start, buffer.data() + i, &message, &errors)) Dispatch(message);
      } catch (const Json::Exception&) {
        // A message of an unexpected shape is dropped; it must not end the launcher.
      }
      start = i + 1;
    }
    // Drops the complete messages and keeps the unfinished one at the front for the next read.
    buffer.erase(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(start));
    // A picture's message is hundreds of kilobytes; its room is not kept between messages.
    if (buffer.empty() && buffer.capacity() > sizeof chunk) std::vector<char>().swap(buffer);
  }
  Close();
}

void DevToolsConnection::Dispatch(const Json::Value& message) {
  // Answers carry an id, and one whose id has no pending handler is ignored.
  if (message.isMember("id")) {
    AnswerHandler handler;
    {
      std::lock_guard lock(mutex_);
      auto it = pending_.find(message["id"].asInt64());
      if (it == pending_.end()) return;
      handler = std::move(it->second);
      pending_.erase(it);
    }
    Answer answer{message["result"], std::nullopt};
    if (message.isMember("error")) answer.error = message["error"]["message"].asString();
    handler(answer);
    return;
  }
  const std::string method = message["method"].asString();
  const Json::Value& params = message["params"];
  if (!message.isMember("sessionId")) {
    if (browserEvents_) browserEvents_(method, params);
    return;
  }
  EventHandler handler;
  {
    std::lock_guard lock(mutex_);
    auto it = routes_.find(message["sessionId"].asString());
    if (it == routes_.end()) return;
    // The handler is copied and run outside the lock, so it may Route or Unroute, even its own
    // session.
    handler = it->second;
  }
  handler(method, params);
}

void DevToolsConnection::Close() {
  std::map<std::int64_t, AnswerHandler> pending;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    pending.swap(pending_);
  }
  for (auto& [id, handler] : pending) handler(Answer{{}, "browser closed"});
  // Runs last, on the reader thread, after every pending handler has had its error.
  if (onClosed_) onClosed_();
}

}  // namespace platform::browser
