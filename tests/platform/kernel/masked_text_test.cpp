/*
 * Tests masking of secrets in log text: MaskedSecret keeps the first four characters of a secret
 * and adds an ellipsis, WithSecretsMasked does that at every occurrence of each listed secret, and
 * WithJsonValueMasked does it for every value of one JSON key.
 */
#include "platform/kernel/masked_text.h"

#include <gtest/gtest.h>

namespace {

TEST(MaskedText, SecretsShowTheirFirstFourCharactersOnly) {
  EXPECT_EQ(platform::MaskedSecret("36323b4568e05bf1"), "3618…");
  // A secret of four characters or fewer shows only the ellipsis; an empty entry in the list
  // changes nothing.
  EXPECT_EQ(platform::MaskedSecret("abcd"), "…");
  EXPECT_EQ(platform::MaskedSecret(""), "…");
  EXPECT_EQ(platform::WithSecretsMasked("Game.exe uid!=!7,login_token!=!3618d17e,device!=!5c915c5b-4ae8 again 3618d17e",
                                        {"3618d17e", "5c915c5b-4ae8", ""}),
            "Game.exe uid!=!7,login_token!=!3618…,device!=!5c91… again 3618…");
}

TEST(MaskedText, JsonValuesOfTheKeyAreMaskedWhateverTheirForm) {
  struct Case {
    const char* text;
    const char* shown;
  } cases[] = {
      {R"({"uuid":914604,"login_token":"3618d17ec592e0cb","name":"demo"})",
       R"({"uuid":914604,"login_token":"3618…","name":"demo"})"},
      {R"({ "login_token" : 123456789 , "x":1})", R"({ "login_token" : "1234…" , "x":1})"},
      {R"({"login_token":"ab\"cdef\\"})", R"({"login_token":"ab\"…"})"},
      {R"({"login_token":"abcdefgh)", R"({"login_token":…)"},  // cut off inside the value
      {R"({"login_token_x":"abcdefgh","note":"login_token"})", R"({"login_token_x":"abcdefgh","note":"login_token"})"},
      {"not json", "not json"},
      {R"([{"login_token":"aaaaaaa"},{"login_token":"bbbbbbb"}])",
       R"([{"login_token":"aaaa…"},{"login_token":"bbbb…"}])"},
  };
  // A value is masked whether string or number, a number becoming a quoted string; an escaped
  // quote does not end a string; a value cut off is replaced whole; keys that only share a prefix,
  // or the key's name as a value, are left; each object in an array is masked.
  for (const Case& c : cases) EXPECT_EQ(platform::WithJsonValueMasked(c.text, "login_token"), c.shown) << c.text;
}

}  // namespace
