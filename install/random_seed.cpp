/*
 * Takes the seed from getrandom, retrying while a signal interrupts the call. When the call fails
 * or gives fewer than four bytes, it mixes two clocks, the process id and a stack address through
 * the SplitMix64 finaliser, then folds the 64-bit state to 32 bits.
 */
#include "install/random_seed.h"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "platform/kernel/debug_output.h"

namespace {

// SplitMix64's finaliser: spreads every input bit over the result.
std::uint64_t mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
  return x ^ (x >> 31);
}

}  // namespace

std::uint32_t SeedFromSystem() {
  std::uint32_t seed = 0;
  ssize_t got;
  do got = ::getrandom(&seed, sizeof seed, 0);
  while (got < 0 && errno == EINTR);
  if (got == static_cast<ssize_t>(sizeof seed)) return seed;

  OutputDebugStringA("invalid random_device value");
  auto steady = std::chrono::steady_clock::now().time_since_epoch().count();
  auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  std::uint64_t state = mix(static_cast<std::uint64_t>(steady));
  state = mix(state ^ static_cast<std::uint64_t>(wall));
  // Each stage feeds one more source into the mixed state. The process id is shifted into the high
  // half, so it does not overlap the low bits of the address of seed.
  state = mix(state ^ (static_cast<std::uint64_t>(::getpid()) << 32) ^ reinterpret_cast<std::uintptr_t>(&seed));
  // Folding keeps the high half's bits in the 32-bit result instead of dropping them.
  return static_cast<std::uint32_t>(state ^ (state >> 32));
}
