/*
 * Masks secrets in texts before they are shown, keeping at most the first four characters followed
 * by an ellipsis. WithSecretsMasked replaces each given secret wherever it appears.
 * WithJsonValueMasked finds a quoted key followed by a colon and replaces the value after it,
 * using SkipSpaces and ValueEnd to find where that value starts and stops.
 */
#include "platform/kernel/masked_text.h"

#include <cctype>

namespace platform {
namespace {

constexpr std::size_t kShownCharacters = 4;

std::size_t SkipSpaces(const std::string& text, std::size_t at) {
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  return at;
}

// The end of the JSON value that starts at `at` (a string with its escapes, or a bare number or
// word); npos when the text ends inside it.
std::size_t ValueEnd(const std::string& text, std::size_t at) {
  // A bare value ends at a comma, a closing bracket or brace, whitespace, or the end of the text.
  if (text[at] != '"') {
    while (at < text.size() && text[at] != ',' && text[at] != '}' && text[at] != ']' &&
           !std::isspace(static_cast<unsigned char>(text[at])))
      ++at;
    return at;
  }
  for (++at; at < text.size(); ++at) {
    // A backslash skips the character after it, so an escaped quote does not end the string.
    if (text[at] == '\\')
      ++at;
    else if (text[at] == '"')
      return at + 1;
  }
  return std::string::npos;
}

}  // namespace

std::string MaskedSecret(std::string_view secret) {
  // Short secrets show nothing: abcd becomes …, while abcdef becomes abcd….
  if (secret.size() <= kShownCharacters) return "…";
  return std::string(secret.substr(0, kShownCharacters)) + "…";
}

std::string WithSecretsMasked(std::string text, std::initializer_list<std::string_view> secrets) {
  for (std::string_view secret : secrets) {
    if (secret.empty()) continue;
    const std::string masked = MaskedSecret(secret);
    // The search resumes after the inserted mask, so the mask text itself is never searched again.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + masked.size()))
      text.replace(at, secret.size(), masked);
  }
  return text;
}

std::string WithJsonValueMasked(std::string text, std::string_view key) {
  const std::string quoted = "\"" + std::string(key) + "\"";
  for (std::size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1)) {
    std::size_t value = SkipSpaces(text, at + quoted.size());
    // A quoted key not followed by a colon is a value, not a key, and is skipped.
    if (value >= text.size() || text[value] != ':') continue;
    value = SkipSpaces(text, value + 1);
    if (value >= text.size()) break;
    const std::size_t end = ValueEnd(text, value);
    if (end == std::string::npos) {
      text.replace(value, std::string::npos, "…");  // cut off inside the value: nothing of it stays
      break;
    }
    const bool isString = text[value] == '"';
    // For a string the quotes are left out of the secret: "abcdef" (8 bytes with its quotes) gives
    // a 6-byte secret. A bare number such as 1234567 becomes the string "1234…".
    const std::string_view secret(text.data() + value + isString, end - value - 2 * isString);
    const std::string masked = "\"" + MaskedSecret(secret) + "\"";
    text.replace(value, end - value, masked);
  }
  return text;
}

}  // namespace platform
