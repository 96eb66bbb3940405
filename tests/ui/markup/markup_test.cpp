/*
 * Checks CMarkup, which parses UTF-8 bytes with LoadFromMem or wide text with Load. It then hands
 * out CMarkupNode handles for walking children, siblings, parent and attributes. The tests cover
 * what the parser skips, how attribute values are decoded, the exact error text of a failed load
 * and very deep nesting.
 */
#include "ui/markup/markup.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using SkinUI::CMarkup;
using SkinUI::CMarkupNode;

TEST(Markup, ReadsTheTreeSkippingDeclarationsCommentsAndText) {
  CMarkup xml;
  // The byte order mark, the declaration, comments (including one wrapping a tag) and loose text
  // all vanish from the tree. Spaces around "=" are accepted, names may hold ":" and "_", and the
  // UTF-8 font name arrives as the same wide text.
  ASSERT_TRUE(
      xml.LoadFromMem("\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!-- a comment -->\n"
                      "<Window size=\"800,400\">\n"
                      "  text that is dropped\n"
                      "  <Font id=\"1\" name=\"微软雅黑\"/>\n"
                      "  <!-- <Hidden/> -->\n"
                      "  <Container name=\"root\"><Button name = \"b\" /><my:Tag_2></my:Tag_2></Container>\n"
                      "</Window>"))
      << std::wstring(xml.GetLastErrorMessage());
  const CMarkupNode window = xml.GetRoot();
  EXPECT_EQ(window.GetName(), L"Window");
  EXPECT_EQ(window.GetAttributeValue(L"size"), L"800,400");
  const CMarkupNode font = window.GetChild();
  EXPECT_EQ(font.GetName(), L"Font");
  EXPECT_EQ(font.GetAttributeValue(L"name"), L"微软雅黑");
  EXPECT_FALSE(font.HasChildren());
  const CMarkupNode container = font.GetSibling();
  EXPECT_EQ(container.GetName(), L"Container");
  // Container is the last element under Window, since the commented-out tag makes no node.
  EXPECT_FALSE(container.GetSibling().IsValid());
  const CMarkupNode button = container.GetChild();
  EXPECT_EQ(button.GetAttributeName(0), L"name");
  EXPECT_EQ(button.GetAttributeValue(0), L"b");
  EXPECT_EQ(button.GetSibling().GetName(), L"my:Tag_2");
  EXPECT_EQ(button.GetParent().GetName(), L"Container");
}

// Only the five named entities are replaced, each once, so "&amp;amp;" becomes "&amp;". "&nbsp;",
// numeric references and an unterminated "&amp" stay literal, whitespace is kept as written, and
// attribute names are case sensitive.
TEST(Markup, AttributeValuesDecodeTheFiveEntitiesAndKeepEverythingElse) {
  CMarkup xml;
  ASSERT_TRUE(
      xml.Load(L"<a v=\"&lt;b&gt; &amp;amp; &quot;q&quot; &apos;s&apos; &nbsp; &#65; &amp\" "
               L"w=\"  two\tspaces\n \" e=\"\"/>"));
  const CMarkupNode a = xml.GetRoot();
  EXPECT_EQ(a.GetAttributeValue(L"v"), L"<b> &amp; \"q\" 's' &nbsp; &#65; &amp");
  EXPECT_EQ(a.GetAttributeValue(L"w"), L"  two\tspaces\n ");
  EXPECT_TRUE(a.HasAttribute(L"e"));
  EXPECT_EQ(a.GetAttributeValue(L"e"), L"");
  EXPECT_FALSE(a.HasAttribute(L"V"));
}

// Each malformed text must fail with its exact message and leave no valid root. Single-quoted and
// unquoted values are rejected, as is a closing tag without its ">".
TEST(Markup, MalformedDocumentsRecordTheirErrorText) {
  const struct {
    const wchar_t* text;
    const wchar_t* error;
  } cases[] = {
      {L"", L"Expected start tag"},
      {L"   <!-- only a comment -->  ", L"Expected start tag"},
      {L"Window", L"Expected start tag"},
      {L"< Window/>", L"Error parsing element name"},
      {L"<Window><>x</></Window>", L"Error parsing element name"},
      {L"<Window size=\"1,1\" ?>", L"Expected start-tag closing"},
      {L"<Window size=\"1,1\"", L"Expected start-tag closing"},
      {L"<Window><Container>", L"Expected end-tag start"},
      {L"<Window>text only", L"Expected end-tag start"},
      {L"<Window></Windows>", L"Unmatched closing tag"},
      {L"<Window><A></B></Window>", L"Unmatched closing tag"},
      {L"<Window></Window", L"Unmatched closing tag"},
      {L"<Window size>", L"Error while parsing attributes"},
      {L"<Window =\"1\">", L"Expected start-tag closing"},
      {L"<Window size \"1\">", L"Error while parsing attributes"},
      {L"<Window size='1,1'/>", L"Expected attribute value"},
      {L"<Window size=1/>", L"Expected attribute value"},
      {L"<Window size=\"1,1/>", L"Error while parsing attribute string"},
  };
  // A fresh CMarkup for each case, so no error text or tree carries over from the previous case.
  for (const auto& c : cases) {
    CMarkup xml;
    EXPECT_FALSE(xml.Load(c.text)) << std::wstring(c.text);
    EXPECT_EQ(std::wstring(xml.GetLastErrorMessage()), c.error) << std::wstring(c.text);
    EXPECT_FALSE(xml.GetRoot().IsValid());
  }
}

// Loading must succeed for 200000 nested elements. The last check walks two levels down to confirm
// the nesting was built.
TEST(Markup, DeepNestingDoesNotExhaustTheStack) {
  std::wstring text;
  for (int i = 0; i < 200000; ++i) text += L"<a>";
  for (int i = 0; i < 200000; ++i) text += L"</a>";
  CMarkup xml;
  ASSERT_TRUE(xml.Load(text));
  EXPECT_TRUE(xml.GetRoot().GetChild().GetChild().IsValid());
}

}  // namespace
