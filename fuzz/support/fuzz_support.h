// What every fuzz target shares: a private scratch home, silence, and checks that count as crashes.
//
// Targets run in one process for millions of inputs, so each keeps its expensive set-up (the
// scratch folder, a loaded library, a server) for the whole run and resets only what one input
// touched. Nothing here is thread-safe unless it says so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace fuzz {

// The input as text (any bytes, not necessarily UTF-8).
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

// A fresh folder for this process, removed when it exits. The first call also points HOME and the
// XDG folders (data, config, cache, runtime) below it, so no target reads or writes the real
// user's files.
const std::filesystem::path& ScratchRoot();

// An empty folder below ScratchRoot() named `name`: emptied on every call.
std::filesystem::path FreshFolder(const std::string& name);

void WriteFile(const std::filesystem::path& path, std::string_view bytes);
std::string ReadFile(const std::filesystem::path& path);

// Drops the launcher's debug lines and standard output: at a million inputs they cost more than
// the code under test.
void Silence();

// A broken promise of the code under test: writes `what` and aborts, which libFuzzer reports as a
// crash with the input that caused it. Safe from any thread.
[[noreturn]] void Fail(const std::string& what);
inline void Check(bool holds, const char* what) {
  if (!holds) Fail(what);
}

}  // namespace fuzz
