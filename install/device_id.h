// The device identity: a random text made once and kept in data.cof under "uuid".
//
// Form: 32 lowercase hexadecimal digits in groups 8-4-4-4-12 — 60 random bits, the low 52 bits of
// the monotonic clock in nanoseconds, 16 random bits. Not an RFC 4122 identifier. Thread-safe.
#pragma once

#include <string>
#include <string_view>

#include "platform/types.h"

// The stored identity when it has the form above; otherwise (missing, empty or damaged) a new one,
// offered to data.cof (kept only when the settings folder exists and holds no "uuid" key yet).
// The identity goes unescaped into JSON texts, the login address and the game's command line, so
// a stored value of any other form is never used.
std::string GetDeviceId(HWND owner);

// True for the form above: 36 characters, lowercase hexadecimal digits in groups 8-4-4-4-12.
bool IsDeviceIdForm(std::string_view id);

// A new identity. The generator (MT19937) is seeded once per process (random_seed.h).
std::string GenerateUuid();
