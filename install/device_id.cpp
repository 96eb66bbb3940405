#include "install/device_id.h"

#include <chrono>
#include <cstdio>
#include <mutex>
#include <random>

#include "install/app_data_folder.h"
#include "install/config_value.h"
#include "install/random_seed.h"

std::string GetDeviceId(HWND owner) {
  std::string folder = GetAppDataFolder(owner);
  std::string id = GetConfigValue("uuid", folder);
  if (IsDeviceIdForm(id)) return id;
  const bool damaged = !id.empty();
  id = GenerateUuid();
  // A value of another form is damage (it would reach JSON texts and addresses unescaped): the new
  // identity takes its place, so the device keeps one identity from now on. An empty value stays as
  // it is: insertion never replaces a present key.
  if (damaged)
    ReplaceConfigValue("uuid", id, folder);
  else
    SetConfigValue("uuid", id, folder);
  return id;
}

bool IsDeviceIdForm(std::string_view id) {
  if (id.size() != 36) return false;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const char c = id[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

std::string GenerateUuid() {
  static std::mutex mutex;
  static std::mt19937 generator(SeedFromSystem());
  std::uint64_t random60, random16;
  {
    std::lock_guard lock(mutex);
    std::uint64_t a = generator();
    std::uint64_t b = generator();
    random60 = ((a & 0x0FFFFFFFu) << 32) | b;
    random16 = generator() % 65536;
  }
  auto nanoseconds =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
  std::uint64_t clock52 = static_cast<std::uint64_t>(nanoseconds.count()) & ((std::uint64_t{1} << 52) - 1);

  char digits[33];
  std::snprintf(digits, sizeof digits, "%015llx%013llx%04llx", static_cast<unsigned long long>(random60),
                static_cast<unsigned long long>(clock52), static_cast<unsigned long long>(random16));
  std::string text = digits;
  for (std::size_t at : {8, 13, 18, 23}) text.insert(at, 1, '-');
  return text;
}
