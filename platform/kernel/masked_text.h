// Secrets (login tokens, the device identity) as debug output shows them: enough to tell two apart
// in a log, never enough to use. A desktop session keeps a program's standard error in its
// journal, which other programs of the user, and administrators, read.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace platform {

// The first 4 characters of `secret`, then "…"; a secret of 4 characters or fewer shows only "…".
std::string MaskedSecret(std::string_view secret);

// `text` with every occurrence of each non-empty secret replaced by its masked form.
std::string WithSecretsMasked(std::string text, std::initializer_list<std::string_view> secrets);

// `text` (JSON, as a page sent it) with the value of each member named `key` masked, whether a
// string or a number; the rest of the text stays as it was.
std::string WithJsonValueMasked(std::string text, std::string_view key);

}  // namespace platform
