#include "sdk/md5_hex.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace HobraSdk {

std::string md5Hex(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int digestLength = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &digestLength, EVP_md5(), nullptr) != 1)
    throw std::runtime_error("MD5 digest failed");

  static constexpr char kDigits[] = "0123456789abcdef";
  std::string hex;
  hex.reserve(2 * digestLength);
  for (unsigned int i = 0; i < digestLength; ++i) {
    hex += kDigits[digest[i] >> 4];
    hex += kDigits[digest[i] & 0x0f];
  }
  return hex;
}

}  // namespace HobraSdk
