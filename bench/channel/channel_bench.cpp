// Game channel benchmark: a websocketpp client and the channel server in one process on loopback.
//
// Latency: one small text message at a time, from the client's send to the server's
// messageCallback; median and 99th percentile over 10,000 messages. Throughput: 10,000 messages
// sent back to back, from the first send to the last messageCallback.
//
// The server writes its debug lines to standard error as in the launcher; run with 2>/dev/null.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <websocketpp/client.hpp>
#include <websocketpp/config/asio_no_tls_client.hpp>

#include "sdk/web_socket_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using Client = websocketpp::client<websocketpp::config::asio_client>;

constexpr int kMessages = 10000;
constexpr int kWarmUp = 500;
const std::string kPath = "/qeld/vantu";

// Counts messages as the server delivers them and notes when each arrived.
class Arrivals {
 public:
  explicit Arrivals(std::size_t capacity) { times_.reserve(capacity); }
  void arrived() {
    Clock::time_point now = Clock::now();
    {
      std::lock_guard lock(mutex_);
      times_.push_back(now);
    }
    changed_.notify_one();
  }
  // Waits until count messages have arrived; returns the arrival time of the last of them.
  Clock::time_point waitFor(std::size_t count) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return times_.size() >= count; });
    return times_[count - 1];
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Clock::time_point> times_;
};

std::uint16_t freeLoopbackPort() {
  asio::io_service io;
  asio::ip::tcp::acceptor probe(io, {asio::ip::address_v4::loopback(), 0});
  return probe.local_endpoint().port();
}

double micros(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

}  // namespace

int main() {
  HobraSdk::WebSocketServer server;
  Arrivals arrivals(kWarmUp + 2 * kMessages);
  server.messageCallback = [&](const std::string&) { arrivals.arrived(); };
  std::uint16_t port = freeLoopbackPort();
  std::thread serverThread([&] { server.run(port, kPath); });

  Client client;
  client.clear_access_channels(websocketpp::log::alevel::all);
  client.clear_error_channels(websocketpp::log::elevel::all);
  client.init_asio();
  client.start_perpetual();
  std::thread clientThread([&] { client.run(); });

  // Connect, retrying until the server listens.
  websocketpp::connection_hdl hdl;
  for (auto deadline = Clock::now() + std::chrono::seconds(20); hdl.expired();) {
    if (Clock::now() > deadline) {
      std::fprintf(stderr, "cannot connect to the channel on port %u\n", port);
      return 1;
    }
    std::error_code ec;
    Client::connection_ptr con = client.get_connection("ws://127.0.0.1:" + std::to_string(port) + kPath, ec);
    auto opened = std::make_shared<std::promise<bool>>();
    con->set_open_handler([opened](websocketpp::connection_hdl) { opened->set_value(true); });
    con->set_fail_handler([opened](websocketpp::connection_hdl) { opened->set_value(false); });
    client.connect(con);
    if (opened->get_future().get())
      hdl = con->get_handle();
    else
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }

  const std::string message = R"({"cmd":"heartbeat","seq":12345})";
  auto send = [&] {
    std::error_code ec;
    client.send(hdl, message, websocketpp::frame::opcode::text, ec);
  };

  for (int i = 0; i < kWarmUp; ++i) send();
  arrivals.waitFor(kWarmUp);
  std::size_t delivered = kWarmUp;

  std::vector<double> latencies;
  latencies.reserve(kMessages);
  for (int i = 0; i < kMessages; ++i) {
    Clock::time_point sent = Clock::now();
    send();
    latencies.push_back(micros(arrivals.waitFor(++delivered) - sent));
  }
  std::sort(latencies.begin(), latencies.end());
  double median = latencies[latencies.size() / 2];
  double p99 = latencies[latencies.size() * 99 / 100];

  Clock::time_point first = Clock::now();
  for (int i = 0; i < kMessages; ++i) send();
  delivered += kMessages;
  double seconds = std::chrono::duration<double>(arrivals.waitFor(delivered) - first).count();

  std::printf("channel latency, client send -> messageCallback, %d messages of %zu bytes:\n", kMessages,
              message.size());
  std::printf("  median %.1f us, p99 %.1f us, max %.1f us (goal: p99 under 1000 us: %s)\n", median, p99,
              latencies.back(), p99 < 1000 ? "met" : "NOT met");
  std::printf("channel throughput: %d messages in %.1f ms = %.0f messages/s\n", kMessages, seconds * 1000,
              kMessages / seconds);

  server.stop();
  serverThread.join();
  client.stop_perpetual();
  client.stop();
  clientThread.join();
  return 0;
}
