// The game's side of the game channel: one WebSocket connection to the launcher.
// Runs its own network thread; Send and Close are safe from any thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace game {

class ChannelClient {
 public:
  // `onStatus` receives "connected", "closed" or "failed: <reason>" on the network thread.
  ChannelClient(std::string address, std::function<void(const std::string&)> onStatus);
  ~ChannelClient();
  ChannelClient(const ChannelClient&) = delete;
  ChannelClient& operator=(const ChannelClient&) = delete;

  void Start();
  bool WaitConnected(int timeoutMs);
  bool Send(const std::string& text);
  void Close();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game
