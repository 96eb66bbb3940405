/*
 * Checks md5Hex, which returns the MD5 digest of a byte string as 32 lowercase hex digits, against
 * published vectors and against inputs of many blocks, with an embedded NUL and with every byte
 * value.
 */
#include "sdk/md5_hex.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Md5Hex, MatchesTheReferenceTestSuite) {
  // The test suite published with the MD5 definition (RFC 1321, appendix A.5).
  const struct {
    const char* input;
    const char* digest;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"},
  };
  // On a mismatch the input is printed in quotes, so an empty input stays visible.
  for (const auto& c : cases) EXPECT_EQ(HobraSdk::md5Hex(c.input), c.digest) << '"' << c.input << '"';
}

TEST(Md5Hex, DigestsEveryByteOfManyBlocksAndOfBinaryInput) {
  std::string allBytes;
  for (int b = 0; b < 256; ++b) allBytes += static_cast<char>(b);
  // 1000 bytes span many 64-byte blocks.
  EXPECT_EQ(HobraSdk::md5Hex(std::string(1000, 'x')), "398533d48111e9f664b1f64cb10c4b63");
  // The length argument keeps the NUL, which a C string would cut off after "a".
  EXPECT_EQ(HobraSdk::md5Hex(std::string("a\0b", 3)), "70350f6027bce3713f6b76473084309b");
  EXPECT_EQ(HobraSdk::md5Hex(allBytes), "e2c865db4162bed963bfaa9ef6ac18f0");
}

}  // namespace
