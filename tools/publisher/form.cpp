/*
 * Helpers for the publisher's form bodies: splitting them into fields, hashing with MD5 as
 * lowercase hex, and checking the signature at a body's end.
 */
#include "tools/publisher/form.h"

#include <openssl/evp.h>

namespace publisher {

std::map<std::string, std::string> ParseForm(std::string_view body) {
  std::map<std::string, std::string> fields;
  while (!body.empty()) {
    std::size_t amp = body.find('&');
    std::string_view pair = body.substr(0, amp);
    std::size_t eq = pair.find('=');
    // Values are kept undecoded; a pair without "=" maps to an empty value, and a repeated name
    // keeps its last value.
    fields[std::string(pair.substr(0, eq))] = eq == std::string_view::npos ? "" : std::string(pair.substr(eq + 1));
    if (amp == std::string_view::npos) break;
    body.remove_prefix(amp + 1);
  }
  return fields;
}

std::string Md5Hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  for (unsigned int i = 0; i < length; ++i) {
    // Each digest byte becomes two hex digits, high nibble first, so MD5's 16 bytes give 32
    // characters.
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0xF];
  }
  return hex;
}

std::optional<std::string> SignatureProblem(std::string_view body) {
  constexpr std::string_view kSign = "&sign=";
  // rfind takes the last "&sign=", so everything after it is the signature and everything before
  // it is the signed text.
  std::size_t at = body.rfind(kSign);
  if (at == std::string_view::npos) return "missing sign";
  std::string_view signature = body.substr(at + kSign.size());
  // The signed text is the body before the signature, then "&", then kSigningKey.
  std::string input = std::string(body.substr(0, at)) + "&" + std::string(kSigningKey);
  if (signature != Md5Hex(input)) return "sign error";
  // The time field is checked only after the signature matches.
  if (ParseForm(body.substr(0, at)).count("time") == 0) return "missing time";
  return std::nullopt;
}

}  // namespace publisher
