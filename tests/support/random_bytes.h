// Random bytes for test files: the same bytes for the same seed, so a failure can be replayed.
#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace testing_support {

inline std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

}  // namespace testing_support
