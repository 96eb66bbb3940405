// How a text control reads its links (drawing and clicking them: picture_keys_test.cpp).
#include "ui/control/text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using SkinUI::CTextUI;

// Only with showhtml are {a}...{/a} pairs links; a link's content is the word after "a" in its
// opening tag, otherwise the text up to {/a} or the end; other tags and an opening tag without its
// closing brace add none.
TEST(Text, LinksAreReadOnlyWithShowHtmlAndOtherBracesStayText) {
  const struct {
    const wchar_t* text;
    bool showHtml;
    std::vector<std::wstring> links;
  } cases[] = {
      {L"plain {a}words{/a}", false, {}},
      {L"{a}one{/a} and {a target}two words{/a}", true, {L"one", L"target"}},
      {L"{about} {ab}c {a  spaced}x{/a}", true, {L"spaced"}},
      {L"{a}to the end", true, {L"to the end"}},
      {L"{a unclosed tag", true, {}},
      {L"{a", true, {}},
  };
  // Each case gets a new control; showhtml arrives after the text and still decides the links.
  for (const auto& c : cases) {
    CTextUI text;
    text.SetAttribute(L"text", c.text);
    text.SetAttribute(L"showhtml", c.showHtml ? L"true" : L"false");
    std::vector<std::wstring> links;
    for (int i = 0; i < text.GetLinkCount(); ++i) links.push_back(text.GetLinkContent(i));
    EXPECT_EQ(links, c.links) << std::wstring(c.text);
  }
}

}  // namespace
