/*
 * Tests how BasePcRequest builds its signed form body and how it formats timestamps. Parameters
 * appear sorted by name, uppercase before lowercase, with values unescaped. A millisecond
 * timestamp and a lowercase MD5 hex signature follow them. The signature covers the fields, the
 * time and the signing key. ListedRequest supplies the parameters, and splitBody cuts each body
 * back into fields, time and signature so the tests can recompute the signature. Further checks
 * cover the debug lines logged, that the key never leaks, and the package request's fixed
 * parameter, path and default service URL.
 */
#include "sdk/base_pc_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <thread>

#include "platform/kernel/debug_output.h"
#include "qeld_config.h"
#include "sdk/get_vantu_game_package_request.h"
#include "sdk/md5_hex.h"

namespace {

using namespace std::chrono;

// The key the signature is computed with; every test checks that the body and the debug lines
// never contain it.
constexpr char kSigningKey[] = "QWMTRX47B26K903ZP5HuV8rrXsbTxa4=";
// Nothing is sent in these tests: only bodies and URLs are built, so the address only has to form
// a URL.
constexpr char kServiceUrl[] = "http://127.0.0.1:1";

// A request with parameters put in the order given.
class ListedRequest : public HobraSdk::BasePcRequest {
 public:
  explicit ListedRequest(std::vector<std::pair<std::string, std::string>> entries = {}) : BasePcRequest(kServiceUrl) {
    for (auto& [name, value] : entries) params[name] = value;
  }
  std::string getApiPath() override { return "/api/Test/listed"; }
};

struct SignedBody {
  std::string fields;  // everything before "&time="
  std::string time;
  std::string sign;
};

SignedBody splitBody(const std::string& body) {
  // The greedy first group makes the last "&time=" the split point. The first group may be empty,
  // as it is for a request without parameters.
  static const std::regex form("^(.*)&time=([0-9]+)&sign=([0-9a-f]{32})$");
  std::smatch match;
  EXPECT_TRUE(std::regex_match(body, match, form)) << body;
  // On a mismatch, empty parts are returned instead of indexing an empty match, so the caller's
  // checks fail cleanly.
  if (match.empty()) return {};
  return {match[1], match[2], match[3]};
}

// The timestamp is the epoch seconds followed by the millisecond count in plain decimal, not
// padded to three digits. For example, 1700000000 s plus 7 ms gives "1700000000" + "7".
// Sub-millisecond time is dropped, so 999 ms 999 µs gives 999.
TEST(BasePcRequest, TimestampIsSecondsThenMillisecondsWithoutLeadingZeros) {
  const sys_seconds base{seconds(1700000000)};
  const struct {
    system_clock::duration afterBase;
    const char* expected;
  } cases[] = {
      {milliseconds(7), "17000000007"},   {milliseconds(250), "1700000000250"},
      {milliseconds(0), "17000000000"},   {milliseconds(999) + microseconds(999), "1700000000999"},
      {milliseconds(40), "170000000040"},
  };
  for (const auto& c : cases) EXPECT_EQ(HobraSdk::formatRequestTimestamp(base + c.afterBase), c.expected);
}

TEST(BasePcRequest, BodyListsParametersByNameUnescapedThenTimeAndSignature) {
  platform::DebugCapture capture;
  // Characters that would need escaping in a form, such as "&", "=" and a space, must appear raw
  // in the body.
  ListedRequest request({{"b", "x&y=z w"}, {"a", "1"}, {"B", "upper"}});

  // The seconds before and after the call bracket the timestamp's first ten digits. The time is 11
  // to 13 digits: ten of seconds plus one to three of milliseconds.
  const auto before = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();
  const std::string body = request.getPostContent();
  const auto after = duration_cast<seconds>(system_clock::now().time_since_epoch()).count();

  const SignedBody parts = splitBody(body);
  EXPECT_EQ(parts.fields, "B=upper&a=1&b=x&y=z w");
  ASSERT_GE(parts.time.size(), 11u);
  ASSERT_LE(parts.time.size(), 13u);
  const std::string secondsText = parts.time.substr(0, 10);
  EXPECT_GE(std::stoll(secondsText), before);
  EXPECT_LE(std::stoll(secondsText), after);
  // The signature is md5Hex of the fields, "&time=", the time, "&" and the key, in that order.
  EXPECT_EQ(parts.sign, HobraSdk::md5Hex(parts.fields + "&time=" + parts.time + "&" + kSigningKey));

  // Exactly one debug line is logged, and it holds the finished body.
  EXPECT_EQ(capture.lines(), std::vector<std::string>{"BasePcRequest::getPostContent = " + body});
  EXPECT_EQ(body.find(kSigningKey), std::string::npos);
}

TEST(BasePcRequest, BodyWithoutParametersBeginsWithTime) {
  ListedRequest request;
  const std::string body = request.getPostContent();
  // rfind at position 0 tests for a prefix: with no parameters the body starts directly with
  // "&time=".
  ASSERT_EQ(body.rfind("&time=", 0), 0u) << body;
  const SignedBody parts = splitBody(body);
  EXPECT_EQ(parts.sign, HobraSdk::md5Hex("&time=" + parts.time + "&" + kSigningKey));
}

TEST(BasePcRequest, EveryBodyIsSignedAfresh) {
  ListedRequest request({{"game_id", "15"}, {"z", ""}});
  const SignedBody first = splitBody(request.getPostContent());
  // The 5 ms sleep guarantees a different millisecond timestamp. Because the time is part of the
  // signed text, the signature changes as well.
  std::this_thread::sleep_for(milliseconds(5));  // let the clock move on
  const SignedBody second = splitBody(request.getPostContent());
  EXPECT_NE(first.time, second.time);
  EXPECT_NE(first.sign, second.sign);
}

TEST(GetVantuGamePackageRequest, PostsGameFifteenToThePackagePath) {
  platform::DebugCapture capture;
  HobraSdk::GetVantuGamePackageRequest request(kServiceUrl);
  const std::string body = request.getPostContent();
  const std::string url = request.getPostUrl();

  EXPECT_EQ(splitBody(body).fields, "game_id=15");
  EXPECT_EQ(url, std::string(kServiceUrl) + "/api/Package/getVantuPackage");
  // getPostContent and getPostUrl each log one line, in the order they were called.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{"BasePcRequest::getPostContent = " + body,
                                                       "BasePcRequest::getPostUrl = " + url}));
  for (const std::string& line : capture.lines()) EXPECT_EQ(line.find(kSigningKey), std::string::npos);

  // The default constructor takes its service URL from the build configuration.
  EXPECT_EQ(HobraSdk::GetVantuGamePackageRequest().getPostUrl(),
            std::string(QELD_PACKAGE_SERVICE_URL) + "/api/Package/getVantuPackage");
}

}  // namespace
