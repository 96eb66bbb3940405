/*
 * Tests for HobraSdk::Api's package query. Each test wires recording callbacks into an Api with
 * recordInto, then feeds it a response body, a transport error, or a real query against a local
 * HTTP server. It then compares the logged PackageOutcome values and the captured debug lines with
 * the expected ones. Defaulted equality plus PrintTo let gtest compare and print whole callback
 * results.
 */
#include "sdk/api.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <regex>

#include "platform/kernel/debug_output.h"
#include "sdk/md5_hex.h"
#include "tests/support/http_test_server.h"
#include "tests/support/process_lifetime.h"
#include "tests/support/waitable_log.h"

namespace {

using testing_support::eventually;
using testing_support::HttpTestServer;
using testing_support::WaitableLog;

// One callback of the package query: a success with its four values, or a failure text.
struct PackageOutcome {
  bool success = false;
  std::string versionName;
  bool isAllowUpdate = false;
  std::string packageLink;
  std::string updatePackageLink;
  std::string failure;
  bool operator==(const PackageOutcome&) const = default;
};

// gtest calls this to print a failed comparison; it shows only the fields that matter for a
// success or a failure.
void PrintTo(const PackageOutcome& o, std::ostream* out) {
  if (o.success)
    *out << "success(" << o.versionName << ", " << o.isAllowUpdate << ", " << o.packageLink << ", "
         << o.updatePackageLink << ")";
  else
    *out << "failure(" << o.failure << ")";
}

// Fields unused by the outcome's kind stay empty, so the defaulted == compares a recorded outcome
// with one built here field by field.
PackageOutcome success(std::string versionName, bool allow, std::string link, std::string updateLink) {
  return {true, std::move(versionName), allow, std::move(link), std::move(updateLink), ""};
}
PackageOutcome failure(std::string text) { return {false, "", false, "", "", std::move(text)}; }

using OutcomeLog = WaitableLog<PackageOutcome>;

// Each lambda holds its own copy of the shared_ptr, so the log lives as long as the callbacks do,
// even if a worker calls back after the test's locals are gone.
void recordInto(HobraSdk::Api& api, const std::shared_ptr<OutcomeLog>& log) {
  api.m_GetPackSuccCallBack = [log](std::string versionName, bool allow, std::string link, std::string updateLink) {
    log->add(success(std::move(versionName), allow, std::move(link), std::move(updateLink)));
  };
  api.m_GetPackFailCallBack = [log](std::string message) { log->add(failure(std::move(message))); };
}

const std::string kFullAnswer =
    R"({"code":0,"msg":"","data":{"package_link":"http://127.0.0.1/full.7z",)"
    R"("update_package_link":"http://127.0.0.1/update.7z","version":"3","version_name":"1.0.3","is_allow_update":"1"}})";

// For each body, exactly one outcome and these exact debug lines in order. A success logs
// gotSuccess before the data is read, so a failure while reading data logs both lines yet reports
// only the failure. Bodies that do not parse log nothing and report the fixed parse-failure text.
// For is_allow_update, only 1 and "1" read as true; true and "true" read as false.
TEST(Api, ReadsEveryFormOfThePackageAnswer) {
  const std::string gotSuccess = "NULL != m_GetPackSuccCallBack";
  const std::string notObject = "in Json::Value::resolveReference(key, end): requires objectValue";
  const struct {
    std::string body;
    PackageOutcome expected;
    std::vector<std::string> debugLines;
  } cases[] = {
      {kFullAnswer, success("1.0.3", true, "http://127.0.0.1/full.7z", "http://127.0.0.1/update.7z"), {gotSuccess}},
      {"{}", success("", false, "", ""), {gotSuccess}},
      {R"({"code":null,"data":{"version_name":"2"}})", success("2", false, "", ""), {gotSuccess}},
      {R"({"code":"0"})", failure("Value is not convertible to Int."), {"Value is not convertible to Int."}},
      {R"({"code":1,"msg":"x"})", failure("x"), {"x"}},
      {R"({"code":1})", failure(""), {""}},
      {R"({"code":true,"msg":"t"})", failure("t"), {"t"}},
      {R"({"code":0,"data":[1,2]})", failure(notObject), {gotSuccess, notObject}},
      {R"({"code":0,"data":"x"})", failure(notObject), {gotSuccess, notObject}},
      {R"({"data":{"version":{}}})",
       failure("Type is not convertible to string"),
       {gotSuccess, "Type is not convertible to string"}},
      {"<html><body><h1>500 Internal Server Error</h1></body></html>", failure("解析服务器返回结果错误。"), {}},
      {"", failure("解析服务器返回结果错误。"), {}},
      // Nested deeper than the reader goes: a parse failure like any other.
      {std::string(5000, '['), failure("解析服务器返回结果错误。"), {}},
      {[] {
         // 5000 unclosed {"data": openings, nested deeper than the reader accepts.
         std::string deep;
         for (int i = 0; i < 5000; ++i) deep += R"({"data":)";
         return deep;
       }(),
       failure("解析服务器返回结果错误。"),
       {}},
      {R"({"data":{"is_allow_update":1}})", success("", true, "", ""), {gotSuccess}},
      {R"({"data":{"is_allow_update":"1"}})", success("", true, "", ""), {gotSuccess}},
      {R"({"data":{"is_allow_update":0}})", success("", false, "", ""), {gotSuccess}},
      {R"({"data":{"is_allow_update":"0"}})", success("", false, "", ""), {gotSuccess}},
      {R"({"data":{"is_allow_update":true}})", success("", false, "", ""), {gotSuccess}},
      {R"({"data":{"is_allow_update":"true"}})", success("", false, "", ""), {gotSuccess}},
      {R"({"data":{}})", success("", false, "", ""), {gotSuccess}},
  };
  // A fresh Api, log and capture per case, so no outcome or debug line carries over between cases.
  for (const auto& c : cases) {
    HobraSdk::Api api;
    auto log = std::make_shared<OutcomeLog>();
    recordInto(api, log);
    platform::DebugCapture capture;
    api.onGetPackageResponse(c.body);
    EXPECT_EQ(log->values(), std::vector<PackageOutcome>{c.expected}) << c.body;
    EXPECT_EQ(capture.lines(), c.debugLines) << c.body;
  }
}

// Setting one callback to nullptr silences that kind of outcome completely: no callback and no
// debug line. This holds for rejected codes, bodies that do not parse, and transport errors alike.
TEST(Api, AnEmptyCallbackMeansTheOutcomeIsNotReported) {
  auto log = std::make_shared<OutcomeLog>();
  platform::DebugCapture capture;

  HobraSdk::Api onlyFailures;
  recordInto(onlyFailures, log);
  onlyFailures.m_GetPackSuccCallBack = nullptr;
  onlyFailures.onGetPackageResponse(kFullAnswer);  // a success nobody listens to: no output at all

  HobraSdk::Api onlySuccesses;
  recordInto(onlySuccesses, log);
  onlySuccesses.m_GetPackFailCallBack = nullptr;
  for (const char* body : {R"({"code":1,"msg":"x"})", R"({"code":"0"})", "not json"})
    onlySuccesses.onGetPackageResponse(body);
  onlySuccesses.onGetPackageError("请求后端服务失败。");

  EXPECT_TRUE(log->values().empty());
  EXPECT_TRUE(capture.lines().empty());
}

// The transport error text reaches the failure callback unchanged and is logged once.
TEST(Api, TransportErrorsAreLoggedAndPassedOn) {
  HobraSdk::Api api;
  auto log = std::make_shared<OutcomeLog>();
  recordInto(api, log);
  platform::DebugCapture capture;
  api.onGetPackageError("curl初始化失败。");
  EXPECT_EQ(log->values(), std::vector<PackageOutcome>{failure("curl初始化失败。")});
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"curl初始化失败。"});
}

TEST(Api, QueryPostsASignedFormAndDeliversTheAnswer) {
  HttpTestServer server;
  // The service checks the signature the way the real one does and answers accordingly.
  server.Post("/api/Package/getVantuPackage", [](const httplib::Request& request, httplib::Response& response) {
    // The body must be game_id=15, a time of 11 to 13 digits, and a 32-hex sign equal to the MD5
    // of the part before &sign with the fixed key appended. Anything else gets code 1, which would
    // break the expected success.
    static const std::regex form("^(game_id=15&time=[1-9][0-9]{10,12})&sign=([0-9a-f]{32})$");
    std::smatch match;
    const bool signedRight = std::regex_match(request.body, match, form) &&
                             match[2] == HobraSdk::md5Hex(match[1].str() + "&QWMTRX47B26K903ZP5HuV8rrXsbTxa4=");
    response.set_content(signedRight ? kFullAnswer : R"({"code":1,"msg":"bad signature"})", "application/json");
  });
  server.start();

  // The launcher's Api lives as long as the process, since its query workers call back into it.
  HobraSdk::Api* api = testing_support::KeptForTheProcess(new HobraSdk::Api(server.url("")));
  auto log = std::make_shared<OutcomeLog>();
  recordInto(*api, log);

  platform::DebugCapture capture;
  // The two queries may run at once; waitForCount(2) waits for both callbacks, and their order is
  // not checked because both answers are the same.
  api->getVantuGamePackage();
  api->getVantuGamePackage();
  ASSERT_TRUE(log->waitForCount(2));
  const auto expected = success("1.0.3", true, "http://127.0.0.1/full.7z", "http://127.0.0.1/update.7z");
  EXPECT_EQ(log->values(), (std::vector<PackageOutcome>{expected, expected}));

  const std::string postUrl = server.url("/api/Package/getVantuPackage");
  EXPECT_EQ(capture.count("Api::getVantuGamePackage, postUrl = " + postUrl), 2u);
  const auto seen = server.requests();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].header("Content-Type"), "application/x-www-form-urlencoded");
  // The post URL is logged, but the signing key must never appear in any debug line.
  for (const std::string& line : capture.lines())
    EXPECT_EQ(line.find("QWMTRX47B26K903ZP5HuV8rrXsbTxa4="), std::string::npos);
}

TEST(Api, QueryToAnUnreachableServiceFails) {
  // closedLoopbackUrl gives an address nothing listens on, so the request itself fails rather than
  // getting a bad answer.
  HobraSdk::Api* api = testing_support::KeptForTheProcess(new HobraSdk::Api(testing_support::closedLoopbackUrl("")));
  auto log = std::make_shared<OutcomeLog>();
  recordInto(*api, log);
  platform::DebugCapture capture;
  api->getVantuGamePackage();
  ASSERT_TRUE(log->waitForCount(1));
  EXPECT_EQ(log->values(), std::vector<PackageOutcome>{failure("请求后端服务失败。")});
  // Polled with eventually, since the debug line is not checked at the moment the callback is
  // seen.
  EXPECT_TRUE(eventually([&] { return capture.contains("请求后端服务失败。"); }));
}

}  // namespace
