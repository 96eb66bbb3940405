// Form bodies (name=value&name=value) as the package service receives them, and their signature.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace publisher {

// The key shared by the launcher and the package service. It signs requests and is never sent.
inline constexpr std::string_view kSigningKey = "QWMTRX47B26K903ZP5HuV8rrXsbTxa4=";

// Splits a form body into its fields; values are taken as they are (the launcher does not escape).
std::map<std::string, std::string> ParseForm(std::string_view body);

// Checks "...&sign=S" where S is the lowercase hex MD5 of everything before "&sign=", then "&" and the
// key. Returns the reason when the signature is missing or wrong.
std::optional<std::string> SignatureProblem(std::string_view body);

std::string Md5Hex(std::string_view data);

}  // namespace publisher
