/*
 * Wraps a websocketpp client for one connection whose handlers and run loop live on a thread that
 * Start launches. The open, close and fail handlers record the outcome under the mutex and wake
 * waiters on the condition variable, so WaitConnected can block the caller until the network
 * thread knows how the connection went. Start must come before WaitConnected has anything to wait
 * for, and the destructor closes, stops and joins that thread before the Impl is freed.
 */
#include "tools/game/channel_client.h"

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include <chrono>

namespace game {

using Client = websocketpp::client<websocketpp::config::asio_client>;

// Shared between the caller's thread and the network thread; connected and finished are read and
// written only under mutex.
struct ChannelClient::Impl {
  std::string address;
  std::function<void(const std::string&)> onStatus;
  Client client;
  websocketpp::connection_hdl connection;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable changed;
  bool connected = false;
  bool finished = false;

  void report(const std::string& status) {
    if (onStatus) onStatus(status);
  }
  void setState(bool isConnected, bool isFinished) {
    {
      std::lock_guard lock(mutex);
      connected = isConnected;
      finished = isFinished;
    }
    // The notify comes after the lock is released, so a woken waiter can take the mutex straight
    // away.
    changed.notify_all();
  }
};

ChannelClient::ChannelClient(std::string address, std::function<void(const std::string&)> onStatus)
    : impl_(std::make_unique<Impl>()) {
  impl_->address = std::move(address);
  impl_->onStatus = std::move(onStatus);
  impl_->client.clear_access_channels(websocketpp::log::alevel::all);
  impl_->client.clear_error_channels(websocketpp::log::elevel::all);
  impl_->client.init_asio();
  // The handlers capture this raw pointer; it stays valid because the destructor joins the network
  // thread before impl_ is destroyed.
  Impl* impl = impl_.get();
  impl_->client.set_open_handler([impl](websocketpp::connection_hdl) {
    impl->setState(true, false);
    impl->report("connected");
  });
  impl_->client.set_close_handler([impl](websocketpp::connection_hdl) {
    impl->setState(false, true);
    impl->report("closed");
  });
  impl_->client.set_fail_handler([impl](websocketpp::connection_hdl hdl) {
    std::string reason = impl->client.get_con_from_hdl(hdl)->get_ec().message();
    impl->setState(false, true);
    impl->report("failed: " + reason);
  });
}

ChannelClient::~ChannelClient() {
  Close();
  impl_->client.stop_perpetual();
  if (impl_->thread.joinable()) impl_->thread.join();
}

void ChannelClient::Start() {
  websocketpp::lib::error_code ec;
  Client::connection_ptr connection = impl_->client.get_connection(impl_->address, ec);
  // A bad address ends here with finished set, so a later WaitConnected returns false at once
  // instead of waiting out its timeout.
  if (ec) {
    impl_->setState(false, true);
    impl_->report("failed: " + ec.message());
    return;
  }
  impl_->connection = connection->get_handle();
  impl_->client.connect(connection);
  impl_->thread = std::thread([impl = impl_.get()] { impl->client.run(); });
}

bool ChannelClient::WaitConnected(int timeoutMs) {
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [&] { return impl_->connected || impl_->finished; });
  // A timeout and a failure both give false; only the open handler sets connected.
  return impl_->connected;
}

bool ChannelClient::Send(const std::string& text) {
  websocketpp::lib::error_code ec;
  impl_->client.send(impl_->connection, text, websocketpp::frame::opcode::text, ec);
  // Errors, such as sending before the connection has opened or after it has closed, come back as
  // false.
  return !ec;
}

void ChannelClient::Close() {
  websocketpp::lib::error_code ec;
  // The error code is dropped, so Close gives no sign of whether a close frame went out.
  impl_->client.close(impl_->connection, websocketpp::close::status::normal, "game closed", ec);
}

}  // namespace game
