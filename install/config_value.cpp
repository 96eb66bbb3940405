/*
 * Reads and stores single settings in data.cof inside a given folder. Every call loads the whole
 * file into a fresh ConfigFile, and storing rewrites it. SetConfigValue and ReplaceConfigValue
 * differ only in whether a present key keeps its value or is overwritten.
 */
#include "install/config_value.h"

#include <unistd.h>

#include "install/config_file.h"
#include "platform/kernel/debug_output.h"
#include "platform/kernel/path_separator.h"

namespace {

std::string settingsFile(const std::string& folder) { return folder + platform::kPathSeparator + "data.cof"; }

bool exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

enum class Present { Kept, Replaced };

void storeConfigValue(const std::string& key, const std::string& value, const std::string& folder, Present present) {
  std::string path = settingsFile(folder);
  ConfigFile file;
  // A missing file starts as an empty table; one that exists but fails to load is left alone
  // rather than replaced by a one-entry file.
  if (exists(path) && !file.load(path)) return;
  if (present == Present::Replaced)
    file.assign(key, value);
  else
    file.insert(key, value);
  // The result of save is not passed on to the caller.
  file.save(path);
}

}  // namespace

std::string GetConfigValue(const std::string& key, const std::string& folder) {
  std::string path = settingsFile(folder);
  OutputDebugStringA(path.c_str());
  if (!exists(path)) {
    OutputDebugStringA((path + " 不存在").c_str());
    return "";
  }
  ConfigFile file;
  // A failed load leaves the table empty, so the answer is "" as for a missing key.
  file.load(path);
  return file.find(key).value_or("");
}

void SetConfigValue(const std::string& key, const std::string& value, const std::string& folder) {
  storeConfigValue(key, value, folder, Present::Kept);
}

void ReplaceConfigValue(const std::string& key, const std::string& value, const std::string& folder) {
  storeConfigValue(key, value, folder, Present::Replaced);
}
