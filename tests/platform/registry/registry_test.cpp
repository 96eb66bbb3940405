/*
 * Tests the registry emulation, which keeps HKEY_CURRENT_USER in the JSON file that
 * RegistryStorePath names under $XDG_CONFIG_HOME. The fixture points XDG_CONFIG_HOME at a scratch
 * folder, so each test starts without a store. The set and get helpers wrap the open or create,
 * write or query, and close sequence. The tests cover case-insensitive lookup, parent keys that
 * exist without being created, the file's mode, value deletion, concurrent writers in forked
 * processes, and stores that are unreadable or of the wrong shape.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "tests/support/scratch_dir.h"

namespace {

constexpr const char* kUninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KestrelmoorThorne";

class Registry : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  // Declared after scratch so that its path exists when this member is built.
  testing_support::ScopedEnv config{"XDG_CONFIG_HOME", scratch.path().string()};

  // Opens the key for writing, or creates it if it is missing; both failing is reported as
  // ERROR_ACCESS_DENIED. The size counts the terminating null, so "Ormavel" is written as 8 bytes.
  static LSTATUS set(const char* name, const std::string& text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS &&
        RegCreateKeyA(HKEY_CURRENT_USER, kUninstallKey, &key) != ERROR_SUCCESS)
      return ERROR_ACCESS_DENIED;
    LSTATUS status = RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                                    static_cast<DWORD>(text.size() + 1));
    RegCloseKey(key);
    return status;
  }

  // The first query with no buffer reports the size in bytes, null included; the second fills the
  // buffer. Dropping the last byte strips the null, so a stored "Ormavel 2" of 10 bytes comes back
  // as 9 characters. A missing key or value, or any failed query, gives nullopt.
  static std::optional<std::string> get(const char* keyPath, const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) return std::nullopt;
    DWORD size = 0;
    std::optional<std::string> value;
    if (RegQueryValueExA(key, name, nullptr, nullptr, nullptr, &size) == ERROR_SUCCESS) {
      std::string data(size, '\0');
      if (RegQueryValueExA(key, name, nullptr, nullptr, reinterpret_cast<BYTE*>(data.data()), &size) == ERROR_SUCCESS)
        value = data.substr(0, size - 1);
    }
    RegCloseKey(key);
    return value;
  }
};

TEST_F(Registry, KeysAndValuesPersistInThePerUserStore) {
  HKEY key = nullptr;
  // Before any write the key does not exist, and the output handle stays null.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_WRITE, &key), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(key, nullptr);

  ASSERT_EQ(set("UninstallString", "/games/qeld vantu/Ashveiled.exe -uninstall"), ERROR_SUCCESS);
  ASSERT_EQ(set("DisplayName", "Ormavel"), ERROR_SUCCESS);
  ASSERT_EQ(set("DisplayName", "Ormavel 2"), ERROR_SUCCESS);  // replaced, not added

  EXPECT_EQ(get(kUninstallKey, "UninstallString"), "/games/qeld vantu/Ashveiled.exe -uninstall");
  // Keys and names are found without regard to case; parents of a key exist.
  EXPECT_EQ(get("software\\microsoft\\windows\\currentversion\\uninstall\\kestrelmoorthorne", "displayname"),
            "Ormavel 2");
  HKEY parent = nullptr;
  // "SOFTWARE\Microsoft" was never created directly, yet it opens.
  EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "SOFTWARE\\Microsoft", 0, KEY_READ, &parent), ERROR_SUCCESS);
  RegCloseKey(parent);

  // The store is a private file, and nothing else is left in its folder.
  auto store = platform::RegistryStorePath();
  EXPECT_EQ(store, scratch.path() / "qeld" / "registry.json");
  struct stat info {};
  ASSERT_EQ(stat(store.c_str(), &info), 0);
  // Only the owner may read or write the store.
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(store.parent_path())) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);  // the store and its lock file
}

TEST_F(Registry, DeletingValuesKeepsTheKey) {
  ASSERT_EQ(set("DisplayIcon", "x"), ERROR_SUCCESS);
  HKEY key = nullptr;
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_ALL_ACCESS, &key), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteValueA(key, "DisplayIcon"), ERROR_SUCCESS);
  // Deleting the same value again fails with ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(RegDeleteValueA(key, "DisplayIcon"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(key);
  EXPECT_EQ(get(kUninstallKey, "DisplayIcon"), std::nullopt);
  // The key still opens after its last value was removed.
  ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_READ, &key), ERROR_SUCCESS);
  RegCloseKey(key);
}

// Four children each write 25 differently named values. A value is lost if one process's save
// overwrites another's, so all 4 × 25 = 100 must be found afterwards.
TEST_F(Registry, ConcurrentWritersFromSeveralProcessesLoseNothing) {
  std::vector<pid_t> children;
  for (int p = 0; p < 4; ++p) {
    pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0; i < 25; ++i) set(("v" + std::to_string(p) + "_" + std::to_string(i)).c_str(), "x");
      // _exit ends the child without running exit handlers or destructors, so it leaves the test
      // framework's state and the parent's scratch folder alone.
      _exit(0);
    }
    children.push_back(pid);
  }
  // Every child must finish before the values are counted.
  for (pid_t pid : children) waitpid(pid, nullptr, 0);
  int found = 0;
  for (int p = 0; p < 4; ++p)
    for (int i = 0; i < 25; ++i)
      found += get(kUninstallKey, ("v" + std::to_string(p) + "_" + std::to_string(i)).c_str()).has_value();
  EXPECT_EQ(found, 100);
}

TEST_F(Registry, AnUnreadableStoreReadsAsEmptyAndIsReplacedOnWrite) {
  // Broken text, and text nested deeper than the JSON reader goes.
  for (const std::string& store : {std::string("{ not json"), std::string(5000, '[')}) {
    SCOPED_TRACE(store.substr(0, 10));
    // The store file is overwritten directly before each round.
    scratch.write("qeld/registry.json", store);
    EXPECT_EQ(get(kUninstallKey, "DisplayName"), std::nullopt);
    ASSERT_EQ(set("DisplayName", "Ormavel"), ERROR_SUCCESS);
    EXPECT_EQ(get(kUninstallKey, "DisplayName"), "Ormavel");
  }
}

// Valid JSON of the wrong shape: a key that is no object, values that are no text. Reading finds
// nothing there, writing replaces the damaged entry, and nothing throws.
TEST_F(Registry, AStoreOfTheWrongShapeIsReplacedWhereItIsDamaged) {
  // In JSON text "\\" is one backslash, so this key reads as kUninstallKey once it is parsed.
  const std::string key = R"(SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KestrelmoorThorne)";
  const std::string damaged[] = {
      R"({"HKEY_CURRENT_USER": {")" + key + R"(": "not an object"}})",
      R"({"HKEY_CURRENT_USER": {")" + key + R"(": [1, 2]}})",
      R"({"HKEY_CURRENT_USER": {")" + key + R"(": {"DisplayName": ["x"], "DisplayIcon": {"a": 1}}}})",
      R"({"HKEY_CURRENT_USER": {")" + key + R"(": {"DisplayName": null}, "Other": 7}})",
  };
  for (const std::string& store : damaged) {
    SCOPED_TRACE(store);
    scratch.write("qeld/registry.json", store);
    EXPECT_EQ(get(kUninstallKey, "DisplayName"), std::nullopt);
    EXPECT_EQ(get(kUninstallKey, "DisplayIcon"), std::nullopt);
    ASSERT_EQ(set("DisplayName", "Ormavel"), ERROR_SUCCESS);
    ASSERT_EQ(set("DisplayIcon", "/games/qeld_vantu/Ashveiled.exe"), ERROR_SUCCESS);
    EXPECT_EQ(get(kUninstallKey, "DisplayName"), "Ormavel");
    EXPECT_EQ(get(kUninstallKey, "DisplayIcon"), "/games/qeld_vantu/Ashveiled.exe");
    HKEY opened = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, kUninstallKey, 0, KEY_WRITE, &opened), ERROR_SUCCESS);
    // Deleting from the repaired key must work as well.
    EXPECT_EQ(RegDeleteValueA(opened, "DisplayIcon"), ERROR_SUCCESS);
    RegCloseKey(opened);
  }
}

}  // namespace
