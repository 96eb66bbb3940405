/*
 * Checks the demo game's parsing of the launcher's "key!=!value" pairs, which are separated by
 * commas and spread over argv, and the script and bridge-message helpers.
 */
#include <gtest/gtest.h>

#include "tools/game/game_command_line.h"
#include "tools/game/game_script.h"

namespace {

TEST(DemoGame, ReadsTheLaunchersArguments) {
  // The launcher's values are not escaped, so a token with a space arrives split over two arguments.
  const char* argv[] = {"/games/qeld/Game.exe", "web_socket!=!ws://127.0.0.1:66/qeld/vantu,uid!=!42,login_token!=!a",
                        "b,device!=!0f8e-11"};
  auto items = game::ParseGameArguments(3, const_cast<char**>(argv));
  EXPECT_EQ(items["web_socket"], "ws://127.0.0.1:66/qeld/vantu");
  EXPECT_EQ(items["uid"], "42");
  // The launcher split this token over two argv entries, and the parser joins the two pieces with
  // one space, giving "a b".
  EXPECT_EQ(items["login_token"], "a b");
  EXPECT_EQ(items["device"], "0f8e-11");
}

TEST(DemoGame, ScriptAndMessages) {
  auto steps = game::ParseScript("pay,sleep:250,,exit");
  // The empty item between the two commas is dropped, so four comma-separated items give three
  // steps.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[1].action, "sleep");
  EXPECT_EQ(steps[1].milliseconds, 250);
  EXPECT_EQ(game::PayMessage("http://h/pay/?a=1&sub=2"), R"({"cmd":"pay","param":{"url":"http://h/pay/?a=1&sub=2"}})");
  EXPECT_EQ(game::ExitMessage(), R"({"cmd":"game_exit"})");
}

}  // namespace
