/*
 * Tests httpPost, which sends a form body without blocking the caller and reports through one of
 * two callbacks. Any completed HTTP exchange gives success with the exact body, whatever the
 * status. Transport errors, timeouts, other schemes and over-long answers give failure with one
 * fixed message. Outcomes go into a shared WaitableLog, so a callback that runs on another thread
 * can be waited for. DebugCapture checks what httpPost logs: a result line, and on success the
 * body after it. The services are local: HttpTestServer for real answers, SilentListener for one
 * that hangs, and a closed loopback port for one that cannot be reached.
 */
#include "sdk/http_post.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "platform/kernel/debug_output.h"
#include "tests/support/http_test_server.h"
#include "tests/support/waitable_log.h"

namespace {

using testing_support::closedLoopbackUrl;
using testing_support::eventually;
using testing_support::HttpTestServer;
using testing_support::kPatience;
using testing_support::WaitableLog;

// What the callbacks received, tagged by which one ran.
struct Outcome {
  // True when the success callback produced this entry, false for the failure callback.
  bool success;
  std::string text;
  bool operator==(const Outcome&) const = default;
};
using OutcomeLog = WaitableLog<Outcome>;

// The callback holds its own shared_ptr to the log, so it stays valid however late the transfer
// ends; each call appends one Outcome.
HobraSdk::HttpResultCallback recordInto(const std::shared_ptr<OutcomeLog>& log, bool success) {
  return [log, success](std::string text) { log->add({success, std::move(text)}); };
}

void post(const std::string& url, const std::string& content, const std::shared_ptr<OutcomeLog>& log) {
  // Passes no timeout, so the launcher's default applies.
  HobraSdk::httpPost(url, content, recordInto(log, true), recordInto(log, false));
}

// A loopback port whose connections the kernel accepts and nobody ever reads or answers: a
// service that hangs.
class SilentListener {
 public:
  // Binding to port 0 lets the kernel pick a free port, which getsockname then reads back; with a
  // backlog of 8 the kernel completes handshakes without anyone calling accept. Any failing step
  // throws.
  SilentListener() : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      throw std::runtime_error("cannot listen on a loopback port");
    // sin_port is in network byte order, so it is converted before being put into URLs.
    port_ = ntohs(address.sin_port);
  }
  // Closing the socket also drops any connections still waiting in the backlog.
  ~SilentListener() { ::close(fd_); }
  SilentListener(const SilentListener&) = delete;
  SilentListener& operator=(const SilentListener&) = delete;
  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

 private:
  int fd_;
  int port_ = 0;
};

// The launcher's query gives up within half a minute; the test lets it give up after a second.
static_assert(HobraSdk::kQueryTimeout <= std::chrono::seconds(30));
// The connect timeout must be shorter than the overall one, or it could never be the one that
// fires.
static_assert(HobraSdk::kQueryConnectTimeout < HobraSdk::kQueryTimeout);

TEST(HttpPost, AServiceThatNeverAnswersFailsTheQueryAtItsTimeout) {
  SilentListener silent;
  platform::DebugCapture capture;
  auto log = std::make_shared<OutcomeLog>();
  // The fifth argument overrides the default timeout with one second; the handshake succeeds and
  // no answer ever comes, so only the overall timeout can end the transfer.
  HobraSdk::httpPost(silent.url("/api"), "a=1", recordInto(log, true), recordInto(log, false), std::chrono::seconds(1));
  ASSERT_TRUE(log->waitForCount(1)) << "the query still waits for an answer";
  EXPECT_EQ(log->values(), (std::vector<Outcome>{{false, "请求后端服务失败。"}}));
  // On failure only the result line is logged, never a body.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"res != CURLE_OK\n"});
}

// The query's handle speaks http and https only: an address of another scheme is a failure, and
// nothing of the local file reaches the success callback.
TEST(HttpPost, AnAddressOfAnotherSchemeFails) {
  // Both addresses fail with the same message as a network error.
  for (const std::string url : {"file:///etc/passwd", "dict://127.0.0.1:1/x"}) {
    auto log = std::make_shared<OutcomeLog>();
    post(url, "a=1", log);
    ASSERT_TRUE(log->waitForCount(1)) << url;
    EXPECT_EQ(log->values(), (std::vector<Outcome>{{false, "请求后端服务失败。"}})) << url;
  }
}

TEST(HttpPost, UnreachableHostReportsTheTransportFailureOnly) {
  platform::DebugCapture capture;
  auto log = std::make_shared<OutcomeLog>();
  // The URL points at a loopback port with nothing listening, so the connection itself fails.
  post(closedLoopbackUrl("/api"), "a=1", log);
  ASSERT_TRUE(log->waitForCount(1));
  EXPECT_EQ(log->values(), (std::vector<Outcome>{{false, "请求后端服务失败。"}}));
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"res != CURLE_OK\n"});
}

TEST(HttpPost, AnyCompletedAnswerIsASuccessWithItsExactBody) {
  const std::string errorPage = "<html><body><h1>500 Internal Server Error</h1></body></html>";
  std::string chunkedBody;
  for (int i = 0; i < 300; ++i) chunkedBody += "piece" + std::to_string(i) + ";";

  HttpTestServer server;
  server.Post("/error", [&](const httplib::Request&, httplib::Response& response) {
    // A 500 status is still a completed exchange, and so a success carrying the error page.
    response.status = 500;
    response.set_content(errorPage, "text/html");
  });
  server.Post("/empty", [](const httplib::Request&, httplib::Response& response) { response.status = 200; });
  server.Post("/chunked", [&](const httplib::Request&, httplib::Response& response) {
    // Small chunks with pauses between them, so that they reach the client as separate pieces.
    response.set_chunked_content_provider("text/plain", [&](std::size_t offset, httplib::DataSink& sink) {
      if (offset >= chunkedBody.size()) {
        sink.done();
        return true;
      }
      // A 1 ms pause before each piece of at most 7 bytes, so the body arrives in many reads that
      // the client must join in order.
      server.pause(std::chrono::milliseconds(1));
      return sink.write(chunkedBody.data() + offset, std::min<std::size_t>(7, chunkedBody.size() - offset));
    });
  });
  server.start();

  for (const auto& [path, expected] :
       {std::pair<std::string, std::string>{"/error", errorPage}, {"/empty", ""}, {"/chunked", chunkedBody}}) {
    platform::DebugCapture capture;
    auto log = std::make_shared<OutcomeLog>();
    post(server.url(path), "a=1", log);
    ASSERT_TRUE(log->waitForCount(1)) << path;
    EXPECT_EQ(log->values(), (std::vector<Outcome>{{true, expected}})) << path;
    // The body is also written to the debug output, after the callback.
    EXPECT_TRUE(eventually([&] { return capture.lines().size() == 2; })) << path;
    EXPECT_EQ(capture.lines(), (std::vector<std::string>{"res == CURLE_OK\n", expected})) << path;
  }
}

// An answer up to the limit is read whole; a longer one, announced or streamed without a length,
// fails the transfer.
TEST(HttpPost, AnAnswerPastTheSizeLimitFailsTheTransfer) {
  // Exactly kMaxAnswerBytes: the largest answer that must still come back whole.
  const std::string atLimit(HobraSdk::kMaxAnswerBytes, 'x');
  HttpTestServer server;
  server.Post("/limit", [&](const httplib::Request&, httplib::Response& response) {
    response.set_content(atLimit, "text/plain");
  });
  server.Post("/past", [&](const httplib::Request&, httplib::Response& response) {
    // One byte over the limit, sent with its length announced.
    response.set_content(atLimit + "y", "text/plain");
  });
  server.Post("/stream", [](const httplib::Request&, httplib::Response& response) {
    response.set_chunked_content_provider("text/plain", [](std::size_t offset, httplib::DataSink& sink) {
      static const std::string piece(65536, 'z');
      // No length is announced, and the server would send 16 times the limit in 64 KiB pieces, so
      // only counting the received bytes can stop it.
      if (offset >= 16 * HobraSdk::kMaxAnswerBytes) {
        sink.done();
        return true;
      }
      return sink.write(piece.data(), piece.size());
    });
  });
  server.start();

  for (const auto& [path, expected] : {std::pair<std::string, Outcome>{"/limit", {true, atLimit}},
                                       {"/past", {false, "请求后端服务失败。"}},
                                       {"/stream", {false, "请求后端服务失败。"}}}) {
    auto log = std::make_shared<OutcomeLog>();
    post(server.url(path), "a=1", log);
    ASSERT_TRUE(log->waitForCount(1)) << path;
    const auto values = log->values();
    ASSERT_EQ(values.size(), 1u) << path;
    EXPECT_EQ(values[0].success, expected.success) << path;
    // Compared with == and reported by size, so a failure does not print the long body.
    EXPECT_TRUE(values[0].text == expected.text) << path << ": " << values[0].text.size() << " bytes";
  }
}

TEST(HttpPost, SendsTheWholeBodyAsAForm) {
  HttpTestServer server;
  server.Post("/form",
              [](const httplib::Request&, httplib::Response& response) { response.set_content("ok", "text/plain"); });
  server.start();

  std::string longBody;  // well past the 1023 bytes a fixed buffer would hold
  while (longBody.size() < 5000) longBody += "name" + std::to_string(longBody.size()) + "=value&";
  const std::string bodies[] = {"game_id=15&time=1700000000250&sign=abc", longBody};
  for (const std::string& body : bodies) {
    auto log = std::make_shared<OutcomeLog>();
    post(server.url("/form"), body, log);
    ASSERT_TRUE(log->waitForCount(1));
    EXPECT_EQ(log->values(), (std::vector<Outcome>{{true, "ok"}}));
  }

  // Each post was answered before the next began, so the requests are in the order of bodies.
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].method, "POST");
    EXPECT_EQ(seen[i].header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(seen[i].body, bodies[i]);
  }
}

TEST(HttpPost, ReturnsAtOnceAndRunsCallsConcurrently) {
  HttpTestServer server;
  // Each answer says whether both requests were in the server at the same time.
  server.Post("/meet", [&](const httplib::Request&, httplib::Response& response) {
    // Waits until two requests are in the server at once, for at most kPatience; had the posts run
    // one after another, both answers would be "alone".
    response.set_content(server.waitForRequests(2, kPatience) ? "met" : "alone", "text/plain");
  });
  server.start();

  auto log = std::make_shared<OutcomeLog>();
  // Had the first call waited for its transfer, its request would have met no other.
  post(server.url("/meet"), "call=1", log);
  // Issued right after the first post returns, while the first is still held in the handler.
  post(server.url("/meet"), "call=2", log);
  ASSERT_TRUE(log->waitForCount(2));
  EXPECT_EQ(log->values(), (std::vector<Outcome>{{true, "met"}, {true, "met"}}));
}

TEST(HttpPost, EmptyCallbacksReportNothingButTheBodyIsStillLogged) {
  HttpTestServer server;
  server.Post("/answer", [](const httplib::Request&, httplib::Response& response) {
    response.set_content("{\"code\":0}", "application/json");
  });
  server.start();

  platform::DebugCapture capture;
  // With null callbacks nothing reports, but the logging stays: a result line and the body for the
  // answered post, and a result line for the failed one, three lines in all.
  HobraSdk::httpPost(server.url("/answer"), "a=1", nullptr, nullptr);
  HobraSdk::httpPost(closedLoopbackUrl("/api"), "a=1", nullptr, nullptr);
  ASSERT_TRUE(eventually([&] { return capture.lines().size() == 3; }));
  EXPECT_EQ(capture.count("res == CURLE_OK\n"), 1u);
  EXPECT_EQ(capture.count("{\"code\":0}"), 1u);
  EXPECT_EQ(capture.count("res != CURLE_OK\n"), 1u);
}

}  // namespace
