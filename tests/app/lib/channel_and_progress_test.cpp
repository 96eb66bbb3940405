#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "app/lib/channel_message.h"
#include "app/lib/latest_value.h"
#include "app/lib/pay_address.h"

namespace {

using Kind = app::ChannelCommand::Kind;

TEST(ChannelMessage, EveryShapeOfMessageIsReadWithoutFailing) {
  // Deeper than the JSON reader goes: it throws, which on the channel's thread ended the launcher.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  struct Case {
    const char* text;
    bool parses;
    Kind kind;
    const char* url;
  } cases[] = {
      {R"({"cmd":"pay","param":{"url":"http://h/pay?a=1&sub=2"}})", true, Kind::Pay, "http://h/pay?a=1&sub=2"},
      {R"({"cmd":"pay"})", true, Kind::Pay, ""},
      {R"({"cmd":"pay","param":["http://h"]})", true, Kind::Pay, ""},
      {R"({"cmd":"pay","param":{"url":{"href":"http://h"}}})", true, Kind::Pay, ""},
      {R"({"cmd":"pay","param":"http://h"})", true, Kind::Pay, ""},
      {R"({"cmd":"game_exit"})", true, Kind::GameExit, ""},
      {"// the game may comment\n{\"cmd\":\"game_exit\"}", true, Kind::GameExit, ""},
      {R"({"cmd":"GAME_EXIT"})", true, Kind::Other, ""},
      {R"({"cmd":["game_exit"]})", true, Kind::Other, ""},
      {R"({"cmd":{"name":"pay"}})", true, Kind::Other, ""},
      {R"({"param":{"url":"http://h"}})", true, Kind::Other, ""},
      {R"(["pay"])", true, Kind::Other, ""},
      {R"("game_exit")", true, Kind::Other, ""},
      {"42", true, Kind::Other, ""},
      {"pay", false, Kind::Other, ""},
      {R"({"cmd":"pay")", false, Kind::Other, ""},
      {"", false, Kind::Other, ""},
      {deep.c_str(), false, Kind::Other, ""},
  };
  for (const auto& c : cases) {
    std::optional<app::ChannelCommand> command = app::ParseChannelMessage(c.text);
    ASSERT_EQ(command.has_value(), c.parses) << c.text;
    if (!command) continue;
    EXPECT_EQ(command->kind, c.kind) << c.text;
    EXPECT_EQ(command->payUrl, c.url) << c.text;
  }
}

// The pay window opens with the player's cookies: only the publisher's pages, whatever the game
// (or whoever speaks as it) asks for.
TEST(PayAddress, OnlyThePublishersPagesOpen) {
  const std::string sdk = "https://sdk.publisher.example/web-sdk/";
  const std::string local = "http://127.0.0.1:18466/web-sdk/";
  const std::string bare = "https://publisher.example/";
  struct Case {
    const std::string& base;
    const char* address;
    bool opens;
  } cases[] = {
      {sdk, "https://sdk.publisher.example/pay?order=1&sub=2", true},
      {sdk, "https://pay.publisher.example/pay", true},
      {sdk, "https://publisher.example/pay", true},
      {sdk, "https://a.b.publisher.example/", true},
      {sdk, "https://sdk.publisher.example:8443/pay", true},
      {sdk, "https://sdk.publisher.example", true},
      {sdk, "http://sdk.publisher.example/pay", false},
      {sdk, "http://evil.example/pay", false},
      {sdk, "https://evil.example/pay", false},
      {sdk, "https://evilpublisher.example/", false},
      {sdk, "https://publisher.example.evil.example/", false},
      {sdk, "https://example/", false},
      {sdk, "https://publisher.example@evil.example/", false},
      {sdk, "https://sdk.publisher.example:443@evil.example/", false},
      {sdk, "https://evil.example\\@sdk.publisher.example/", false},
      {sdk, "https://evil.example%2fpay.publisher.example/", false},
      {sdk, "javascript:alert(document.cookie)//https://sdk.publisher.example/", false},
      {sdk, "file:///etc/passwd", false},
      {sdk, "data:text/html,<script>alert(1)</script>", false},
      {sdk, "HTTPS://sdk.publisher.example/pay", false},
      {sdk, "Https://sdk.publisher.example/pay", false},
      {sdk, "https://SDK.publisher.example/pay", false},
      {sdk, "https:sdk.publisher.example/pay", false},
      {sdk, "//sdk.publisher.example/pay", false},
      {sdk, " https://sdk.publisher.example/pay", false},
      {sdk, "https://sdk.publisher.ex\tample/pay", false},
      {sdk, "https://sdk.publisher.example:/pay", false},
      {sdk, "https://sdk.publisher.example:44x/pay", false},
      {sdk, "https://[::1]/pay", false},
      {sdk, "", false},
      {local, "http://127.0.0.1:18466/pay/?order=1001&sub=crystals&amount=6", true},
      {local, "https://127.0.0.1/pay", true},
      {local, "http://127.0.0.1:18467/pay", false},
      {local, "http://127.0.0.1/pay", false},
      {local, "http://localhost:18466/pay", false},
      {local, "https://0.0.1/pay", false},
      {local, "https://1.127.0.0.1/pay", false},
      {bare, "https://publisher.example/pay", true},
      {bare, "https://pay.publisher.example/pay", true},
      {bare, "https://example/pay", false},
      {bare, "http://publisher.example/pay", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(app::IsPublisherPayAddress(c.address, c.base), c.opens) << c.address << " from " << c.base;
}

TEST(ProgressRelay, BurstWakesOnceAndKeepsTheNewestValue) {
  app::LatestValue<int> relay;
  EXPECT_FALSE(relay.take().has_value());
  int wakeups = 0;
  for (int i = 0; i <= 100; ++i) wakeups += relay.offer(i) ? 1 : 0;
  EXPECT_EQ(wakeups, 1);
  EXPECT_EQ(relay.take(), 100);
  EXPECT_FALSE(relay.take().has_value());
  EXPECT_TRUE(relay.offer(0));  // taken: the next value wakes the consumer again
  EXPECT_EQ(relay.take(), 0);
}

// A producer thread reports as fast as it can while a consumer serves its wake-ups the way the main
// thread serves posted messages: never more than one wake-up waits, and the last value arrives.
TEST(ProgressRelay, FastProducerNeverQueuesMoreThanOneWakeUp) {
  app::LatestValue<int> relay;
  std::atomic<int> queued{0};
  std::atomic<int> mostQueued{0};
  std::atomic<bool> producing{true};
  constexpr int kLast = 200000;
  std::thread producer([&] {
    for (int i = 0; i <= kLast; ++i) {
      if (relay.offer(i)) {
        int now = ++queued;
        int seen = mostQueued.load();
        while (now > seen && !mostQueued.compare_exchange_weak(seen, now)) {
        }
      }
    }
    producing = false;
  });
  int shown = -1;
  int taken = 0;
  while (producing || queued > 0) {
    if (queued == 0) continue;
    --queued;  // the message is taken from the queue before it is handled
    if (std::optional<int> value = relay.take()) {
      EXPECT_GE(*value, shown);
      shown = *value;
      ++taken;
    }
  }
  producer.join();
  EXPECT_EQ(shown, kLast);
  EXPECT_LE(mostQueued.load(), 1);
  EXPECT_LT(taken, kLast);  // coalesced: far fewer updates than reports
}

}  // namespace
