/*
 * Keeps a per-user registry hive as one JSON object that maps key paths to objects of text values.
 * Each public call resolves its key to a full path, takes StoreLock and loads the whole sanitized
 * hive; a change writes the whole file back before the lock drops, so one thread's or process's
 * read-modify-write never interleaves with another's. Every handle other than HKEY_CURRENT_USER is
 * a heap OpenKey holding a path. RegOpenKeyExA and RegCreateKeyA create these handles, and
 * RegCloseKey deletes them.
 */
#include "platform/registry/registry.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <json/json.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "platform/json/parse_json.h"
#include "platform/kernel/atomic_file.h"
#include "platform/shell/special_folders.h"

namespace {

// What an opened HKEY points to.
struct OpenKey {
  // Path below the hive, backslash separated, in the caller's spelling; an empty path names the
  // hive itself.
  std::string path;
};

constexpr const char* kHive = "HKEY_CURRENT_USER";

std::string lower(std::string text) {
  // The cast to unsigned char keeps std::tolower defined for bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string trimSeparators(std::string_view path) {
  while (!path.empty() && path.front() == '\\') path.remove_prefix(1);
  while (!path.empty() && path.back() == '\\') path.remove_suffix(1);
  return std::string(path);
}

// Holds the store's lock file (between processes) and a mutex (between threads) while it lives.
class StoreLock {
 public:
  // guard_ is initialized first, so threads queue on the mutex before any of them reaches flock.
  // When the lock file cannot be opened, only the mutex is held.
  StoreLock() : guard_(mutex()) {
    std::filesystem::path store = platform::RegistryStorePath();
    std::error_code ec;
    // Errors here are ignored; they show later as a failed open or a failed write.
    std::filesystem::create_directories(store.parent_path(), ec);
    ::chmod(store.parent_path().c_str(), 0700);
    fd_ = ::open((store.string() + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~StoreLock() {
    // This runs before guard_ is destroyed, so the file lock is released before the mutex.
    if (fd_ >= 0) ::close(fd_);  // closing releases the lock
  }
  StoreLock(const StoreLock&) = delete;
  StoreLock& operator=(const StoreLock&) = delete;

 private:
  static std::mutex& mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

// The store's JSON, or nothing when it cannot be read or parsed.
std::optional<Json::Value> readStore() {
  std::ifstream in(platform::RegistryStorePath(), std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return platform::ParseJson(text.str());
}

// The hive as stored: { "<key path>": { "<value name>": "<text>" } }. An unreadable store reads
// as empty. Damage of another shape reads as absent too, so the next change replaces it: a key
// that is no object reads as a key without values, a value that is no text as missing.
Json::Value loadHive() {
  std::optional<Json::Value> root = readStore();
  // A missing file, bad JSON, or a hive that is not an object all read as an empty hive.
  if (!root || !root->isObject() || !(*root)[kHive].isObject()) return Json::Value(Json::objectValue);
  Json::Value hive = (*root)[kHive];
  for (const auto& key : hive.getMemberNames()) {
    Json::Value& values = hive[key];
    if (!values.isObject()) {
      values = Json::Value(Json::objectValue);
      continue;
    }
    for (const auto& name : values.getMemberNames())
      if (!values[name].isString()) values.removeMember(name);
  }
  return hive;
}

bool saveHive(const Json::Value& hive) {
  Json::Value root(Json::objectValue);
  // The root is rebuilt with the hive alone, so no other top-level member of the file survives a
  // save.
  root[kHive] = hive;
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "  ";
  builder["emitUTF8"] = true;
  std::string text = Json::writeString(builder, root) + "\n";

  return platform::WriteFileAtomically(platform::RegistryStorePath(), text, 0600) ==
         platform::AtomicWriteResult::Written;
}

// The stored spelling of a member whose name equals `name` without regard to case.
std::optional<std::string> findMember(const Json::Value& object, const std::string& name) {
  if (!object.isObject()) return std::nullopt;
  const std::string wanted = lower(name);
  // getMemberNames order decides which spelling wins when two differ only in case. Returning the
  // stored spelling keeps writes from adding a second member with different case.
  for (const auto& member : object.getMemberNames())
    if (lower(member) == wanted) return member;
  return std::nullopt;
}

bool keyExists(const Json::Value& hive, const std::string& path) {
  if (path.empty()) return true;
  const std::string wanted = lower(path);
  for (const auto& member : hive.getMemberNames()) {
    std::string stored = lower(member);
    // A key also exists when it is only the prefix of a stored one. Example:
    // Software\Qeld\Settings makes Software and Software\Qeld exist, and this is how the keys
    // above a created key are found.
    if (stored == wanted || stored.rfind(wanted + "\\", 0) == 0) return true;
  }
  return false;
}

// Resolves parent + subKey into a full key path; false for an unknown parent.
bool resolve(HKEY parent, LPCSTR subKey, std::string& path) {
  std::string base;
  if (parent != HKEY_CURRENT_USER) {
    if (!parent) return false;
    base = reinterpret_cast<OpenKey*>(parent)->path;
  }
  std::string sub = trimSeparators(subKey ? subKey : "");
  path = base.empty() ? sub : sub.empty() ? base : base + "\\" + sub;
  return true;
}

HKEY openKey(std::string path) { return reinterpret_cast<HKEY>(new OpenKey{std::move(path)}); }

const std::string* keyPath(HKEY key) {
  // Null for the hive root as well, so value calls on HKEY_CURRENT_USER itself answer
  // ERROR_INVALID_HANDLE.
  if (!key || key == HKEY_CURRENT_USER) return nullptr;
  return &reinterpret_cast<OpenKey*>(key)->path;
}

}  // namespace

namespace platform {

std::filesystem::path RegistryStorePath() {
  return std::filesystem::path(XdgBaseFolder("XDG_CONFIG_HOME", ".config")) / "qeld" / "registry.json";
}

}  // namespace platform

LSTATUS RegOpenKeyExA(HKEY parent, LPCSTR subKey, DWORD, REGSAM, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (!resolve(parent, subKey, path)) return ERROR_INVALID_HANDLE;
  StoreLock lock;
  if (!keyExists(loadHive(), path)) return ERROR_FILE_NOT_FOUND;
  *result = openKey(path);
  return ERROR_SUCCESS;
}

LSTATUS RegCreateKeyA(HKEY parent, LPCSTR subKey, HKEY* result) {
  if (!result) return ERROR_INVALID_PARAMETER;
  *result = nullptr;
  std::string path;
  if (!resolve(parent, subKey, path)) return ERROR_INVALID_HANDLE;
  StoreLock lock;
  Json::Value hive = loadHive();
  // Only the full path is stored, and the keys above it exist through the prefix rule. An existing
  // key is left untouched, and the handle keeps the caller's spelling.
  if (!keyExists(hive, path)) {
    hive[path] = Json::Value(Json::objectValue);
    if (!saveHive(hive)) return ERROR_ACCESS_DENIED;
  }
  *result = openKey(path);
  return ERROR_SUCCESS;
}

LSTATUS RegSetValueExA(HKEY key, LPCSTR name, DWORD, DWORD type, const BYTE* data, DWORD size) {
  const std::string* path = keyPath(key);
  if (!path) return ERROR_INVALID_HANDLE;
  if (type != REG_SZ || (size > 0 && !data)) return ERROR_INVALID_PARAMETER;
  std::string text(reinterpret_cast<const char*>(data), size);
  // Example: size 6 for hello plus its zero stores hello. Only one trailing zero is dropped.
  if (!text.empty() && text.back() == '\0') text.pop_back();  // the stored text has no terminator
  StoreLock lock;
  Json::Value hive = loadHive();
  // A key known only as a prefix gets its own entry here, under the handle's spelling.
  Json::Value& values = hive[findMember(hive, *path).value_or(*path)];
  std::string valueName = name ? name : "";
  values[findMember(values, valueName).value_or(valueName)] = text;
  return saveHive(hive) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD, LPDWORD type, BYTE* data, LPDWORD size) {
  const std::string* path = keyPath(key);
  if (!path) return ERROR_INVALID_HANDLE;
  StoreLock lock;
  Json::Value hive = loadHive();
  auto stored = findMember(hive, *path);
  // A key known only as a prefix has no entry, and so no values.
  if (!stored) return ERROR_FILE_NOT_FOUND;
  const Json::Value& values = hive[*stored];
  auto member = findMember(values, name ? name : "");
  if (!member) return ERROR_FILE_NOT_FOUND;
  std::string text = values[*member].asString();
  DWORD needed = static_cast<DWORD>(text.size() + 1);
  if (type) *type = REG_SZ;
  if (data) {
    // Example: hello needs 6. With *size 4 the call sets *size to 6, copies nothing and answers
    // ERROR_MORE_DATA.
    if (!size || *size < needed) {
      if (size) *size = needed;
      return ERROR_MORE_DATA;
    }
    std::memcpy(data, text.c_str(), needed);
  }
  if (size) *size = needed;
  return ERROR_SUCCESS;
}

LSTATUS RegDeleteValueA(HKEY key, LPCSTR name) {
  const std::string* path = keyPath(key);
  if (!path) return ERROR_INVALID_HANDLE;
  StoreLock lock;
  Json::Value hive = loadHive();
  auto stored = findMember(hive, *path);
  if (!stored) return ERROR_FILE_NOT_FOUND;
  Json::Value& values = hive[*stored];
  auto member = findMember(values, name ? name : "");
  if (!member) return ERROR_FILE_NOT_FOUND;
  // Deleting the last value leaves an empty object, so the key still exists.
  values.removeMember(*member);
  return saveHive(hive) ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

LSTATUS RegCloseKey(HKEY key) {
  // Closing the hive root succeeds; a null handle does not.
  if (!keyPath(key)) return key == HKEY_CURRENT_USER ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
  delete reinterpret_cast<OpenKey*>(key);
  return ERROR_SUCCESS;
}
