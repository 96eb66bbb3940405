// The seed of the device identity's generator. Thread-safe.
#pragma once

#include <cstdint>

// 32 bits from the system's random source (getrandom). When that fails, "invalid random_device
// value" is logged and the seed is mixed from the clocks, the process id and an address instead,
// so that an identity can still be made.
std::uint32_t SeedFromSystem();
