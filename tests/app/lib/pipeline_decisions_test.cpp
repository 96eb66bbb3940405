/*
 * Checks the pure decisions the launcher makes between asking the server about the game and
 * starting it: which package to fetch, the percentages the progress bar shows, the rewritten pay
 * address, the game's command line and the parsed login answer. Each test feeds fixed inputs to
 * one function and compares every field of its result, with no files, network or clock involved.
 */
#include <gtest/gtest.h>

#include <limits>

#include "app/lib/game_command_line.h"
#include "app/lib/launcher_constants.h"
#include "app/lib/login_result.h"
#include "app/lib/package_decision.h"
#include "app/lib/pay_address.h"

namespace {

using Action = app::PackageDecision::Action;

TEST(PackageDecision, VersionTable) {
  struct Case {
    std::string local, server;
    bool allowUpdate;
    Action action;
    std::string link;
    std::vector<std::string> lines;
  } cases[] = {
      {"", "1.0.0.1", true, Action::Download, "full", {"exe version info is empty. start download game"}},
      {"1.0.0.1", "1.0.0.1", true, Action::OpenLogin, "", {"exe version info is NOT empty."}},
      {"1.0.0.2",
       "1.0.0.1",
       true,
       Action::Download,
       "update",
       {"exe version info is NOT empty.", "is_allow_update: true"}},
      {"1.0.0.2",
       "1.0.0.1",
       false,
       Action::Download,
       "full",
       {"exe version info is NOT empty.", "is_allow_update: false"}},
      {"1.0.0.1",
       "1.0.0.01",
       false,
       Action::Download,
       "full",
       {"exe version info is NOT empty.", "is_allow_update: false"}},
  };
  for (const auto& c : cases) {
    // The last two arguments are the full and update links the decision picks between; link stays
    // empty when the login opens instead.
    auto decision = app::DecidePackage(c.local, c.server, c.allowUpdate, "full", "update");
    EXPECT_EQ(decision.action, c.action) << c.local << " vs " << c.server;
    EXPECT_EQ(decision.link, c.link) << c.local << " vs " << c.server;
    EXPECT_EQ(decision.debugLines, c.lines) << c.local << " vs " << c.server;
    // Folders are created only for a first install, which shows as an empty local version.
    EXPECT_EQ(decision.createFolders, c.local.empty());
    EXPECT_EQ(decision.isUpdate, c.link == "update");
  }
}

// Both functions cut toward zero, so 99.99 shows 99 and the bar reads 100 only when the transfer
// is complete. DownloadPercent takes a percentage, UnzipPercent a fraction of one.
TEST(PackageDecision, ShownPercentagesAreCutTowardZero) {
  EXPECT_EQ(app::DownloadPercent(99.99), 99);
  EXPECT_EQ(app::DownloadPercent(100.0), 100);
  EXPECT_EQ(app::DownloadPercent(40.0), 40);
  EXPECT_EQ(app::UnzipPercent(0.999), 99);
  EXPECT_EQ(app::UnzipPercent(1.0), 100);
  EXPECT_EQ(app::UnzipPercent(0.0), 0);
  // Sizes stated by a damaged archive: never outside 0..100.
  EXPECT_EQ(app::UnzipPercent(7.5), 100);
  EXPECT_EQ(app::UnzipPercent(1e300), 100);
  EXPECT_EQ(app::UnzipPercent(-0.5), 0);
  EXPECT_EQ(app::UnzipPercent(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The bytes a file holds when a download attempt starts, as the bar shows them.
TEST(PackageDecision, HeldPercentOfFilesOfAnySize) {
  // 5 GiB is 5,368,709,120 bytes, so 5,000,000,000 of it is 93.13%, cut to 93.
  constexpr std::int64_t k5GiB = 5ll << 30;
  EXPECT_EQ(app::HeldPercent(0, 1000), 0);
  EXPECT_EQ(app::HeldPercent(370, 1000), 37);
  EXPECT_EQ(app::HeldPercent(999, 1000), 99);
  EXPECT_EQ(app::HeldPercent(1000, 1000), 100);
  EXPECT_EQ(app::HeldPercent(5'000'000'000, k5GiB), 93);  // past 2^31 and 2^32
  EXPECT_EQ(app::HeldPercent(k5GiB - 1, k5GiB), 99);      // a byte short is not all
  const std::int64_t huge = std::numeric_limits<std::int64_t>::max();
  EXPECT_EQ(app::HeldPercent(huge - 1, huge), 99);  // held * 100 would overflow 64 bits
  EXPECT_EQ(app::HeldPercent(huge / 2, huge), 49);
  // No usable total: nothing to show yet.
  EXPECT_EQ(app::HeldPercent(10, 0), 0);
  EXPECT_EQ(app::HeldPercent(10, -1), 0);
}

// Each "&sub=" becomes "%26sub%3D", folding every sub parameter into the value before it.
// Addresses without one, and the empty string, come back unchanged.
TEST(PayAddress, EveryJoinedSubParameterIsEscaped) {
  EXPECT_EQ(app::RewritePayAddress("http://h/pay?a=1&sub=2&b=3&sub=4"), "http://h/pay?a=1%26sub%3D2&b=3%26sub%3D4");
  EXPECT_EQ(app::RewritePayAddress("http://h/pay?a=1"), "http://h/pay?a=1");
  EXPECT_EQ(app::RewritePayAddress("&sub=&sub="), "%26sub%3D%26sub%3D");
  EXPECT_EQ(app::RewritePayAddress(""), "");
}

// The game path is written unquoted, then key!=!value pairs joined by commas. A 5000-byte token is
// cut so the whole line is exactly kMaxGameCommandLine long.
TEST(GameCommandLine, ExactFormWithAnUnquotedPathContainingSpaces) {
  std::wstring line = app::BuildGameCommandLine("/home/p/qeld vantu/qeld/Game.exe", app::ChannelAddress(66), "1234",
                                                "tok-好", "0f8e2a1c-1111-2222-3333-444455556666");
  EXPECT_EQ(
      line,
      L"/home/p/qeld vantu/qeld/Game.exe web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!1234,login_token!=!tok-好,"
      L"device!=!0f8e2a1c-1111-2222-3333-444455556666");
  EXPECT_EQ(app::BuildGameCommandLine("/g", "ws", "u", std::string(5000, 't'), "d").size(), app::kMaxGameCommandLine);
  // Where the channel fell back to a port the system picked, the game is given that port.
  EXPECT_EQ(app::ChannelAddress(43117), "ws://127.0.0.1:43117/qeld/vantu");
}

// Numeric uuid or login_token values are returned as their text, and a missing uuid gives an empty
// uid. Text that is not JSON, a top level that is not an object, an array or object member, or
// nesting too deep gives no result. A leading comment is accepted.
TEST(LoginResult, MembersAreReadAsText) {
  struct Case {
    std::string text;
    std::optional<std::pair<std::string, std::string>> result;
  } cases[] = {
      {R"({"uuid":"u-1","login_token":"abc"})", {{"u-1", "abc"}}},
      {R"({"uuid":123456,"login_token":"abc"})", {{"123456", "abc"}}},
      {R"({"login_token":"abc"})", {{"", "abc"}}},
      {R"(// a comment
          {"uuid":"u","login_token":7})",
       {{"u", "7"}}},
      {"not json", std::nullopt},
      {"", std::nullopt},
      {R"(["uuid"])", std::nullopt},
      {R"({"uuid":[1],"login_token":"abc"})", std::nullopt},
      {R"({"uuid":"u","login_token":{"t":1}})", std::nullopt},
      {std::string(5000, '['), std::nullopt},  // deeper than the JSON reader goes
      {std::string(5000, '{') + R"("uuid":"u","login_token":"t")", std::nullopt},
  };
  for (const auto& c : cases) {
    auto parsed = app::ParseLoginResult(c.text);
    // ASSERT stops the case here, so the fields below are never read from an empty result.
    ASSERT_EQ(parsed.has_value(), c.result.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->uid, c.result->first) << c.text;
      EXPECT_EQ(parsed->loginToken, c.result->second) << c.text;
    }
  }
}

}  // namespace
