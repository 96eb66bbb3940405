/*
 * Tests the resource lookup calls against resources linked into the test executable, comparing
 * their bytes with fixture files in the source tree. Resources are found by type and numeric id or
 * by name, with types and names matched regardless of case. Failures are told apart through
 * GetLastError. EnumResourceNamesW walks the ids of a type through a callback that can stop early.
 * A large resource released with FreeResource must give back its resident memory yet read the same
 * afterwards, which is measured through /proc/self/smaps.
 */
#include "platform/kernel/resources.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "platform/kernel/module.h"
#include "platform/last_error.h"
#include "tests/support/scratch_dir.h"

namespace {

// The source tree path comes from the QELD_SOURCE_DIR macro, so fixtures are read from disk rather
// than from the resources under test.
std::string fixture(const std::string& name) {
  return testing_support::ReadFile(std::string(QELD_SOURCE_DIR) + "/tests/fixtures/resources/" + name);
}

// Returns placeholder texts instead of failing, so EXPECT_EQ shows which step went wrong.
// SizeofResource bounds the copy, since resource bytes carry no terminator.
std::string resourceBytes(HMODULE module, WORD id, LPCWSTR type) {
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), type);
  if (!found) return "<not found>";
  DWORD size = SizeofResource(module, found);
  HGLOBAL loaded = LoadResource(module, found);
  auto* bytes = static_cast<const char*>(LockResource(loaded));
  return bytes ? std::string(bytes, size) : "<no bytes>";
}

TEST(Resources, LinkedFilesAreFoundByTypeAndId) {
  EXPECT_EQ(resourceBytes(nullptr, 102, L"ZIPRES"), fixture("package.txt"));
  EXPECT_EQ(resourceBytes(nullptr, 103, L"DLL7ZXA"), fixture("binary.bin"));
  // Pins the fixture size, so the checks above cannot pass by comparing two empty strings.
  EXPECT_EQ(fixture("binary.bin").size(), 3000u);
  // Type names match without regard to case; the executable's own handle works like null.
  EXPECT_EQ(resourceBytes(nullptr, 103, L"Dll7zxa"), fixture("binary.bin"));
  EXPECT_EQ(resourceBytes(GetModuleHandleW(nullptr), 102, L"zipres"), fixture("package.txt"));

  // Id 103 exists under both DLL7ZXA and EMPTYRES. An empty resource is still found, and it
  // reports size 0.
  HRSRC empty = FindResourceW(nullptr, MAKEINTRESOURCEW(103), L"EMPTYRES");
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(SizeofResource(nullptr, empty), 0u);
}

TEST(Resources, NamedResourcesAndNumberTextsAreFound) {
  const auto bytes = [](LPCWSTR name, LPCWSTR type) {
    HRSRC found = FindResourceW(nullptr, name, type);
    return found ? std::string(static_cast<const char*>(LockResource(LoadResource(nullptr, found))),
                               SizeofResource(nullptr, found))
                 : "<not found>";
  };
  EXPECT_EQ(bytes(L"Greeting", L"NAMEDRES"), fixture("package.txt"));
  EXPECT_EQ(bytes(L"GREETING", L"namedres"), fixture("package.txt"));  // names ignore case too
  EXPECT_EQ(bytes(L"#102", L"ZIPRES"), fixture("package.txt"));        // "#102" is the id 102
  EXPECT_EQ(bytes(L"102", L"ZIPRES"), "<not found>");                  // a name, not a number
  // The type ZIPRES exists, so the failure is reported for the name, not the type.
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));
  EXPECT_EQ(bytes(L"Greet", L"NAMEDRES"), "<not found>");
  // Id 0 finds nothing under a type whose records are named.
  EXPECT_EQ(bytes(MAKEINTRESOURCEW(0), L"NAMEDRES"), "<not found>");  // a named record has no id
  // A "#" followed by no digits is neither an id nor a matching name.
  EXPECT_EQ(bytes(L"#", L"ZIPRES"), "<not found>");
}

TEST(Resources, MissingResourcesSayWhy) {
  struct Case {
    HMODULE module;
    WORD id;
    LPCWSTR type;
    DWORD error;
  } cases[] = {
      {nullptr, 104, L"DLL7ZXA", ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, 103, L"DLL7ZX", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {nullptr, 103, L"DLL7ZXAB", ERROR_RESOURCE_TYPE_NOT_FOUND},
      {reinterpret_cast<HMODULE>(0x1000), 103, L"DLL7ZXA", ERROR_MOD_NOT_FOUND},
  };
  // Each case clears the error first, so a code left by the previous case cannot satisfy it. Types
  // that are a prefix or an extension of DLL7ZXA fail as unknown types, which shows types match
  // only as whole names. A handle that names no loaded module gives ERROR_MOD_NOT_FOUND.
  for (const auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(FindResourceW(c.module, MAKEINTRESOURCEW(c.id), c.type), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // A numeric type that holds no resource with id 102 finds nothing.
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCEW(102), MAKEINTRESOURCEW(10)), nullptr);
  // Null resource handles give 0 and null.
  EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
  EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
}

// Resident kilobytes of the mapping that holds `address`.
long ResidentKilobytesAround(const void* address) {
  std::ifstream smaps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    // A smaps block header is "begin-end perms ...", with the dash before the first blank; field
    // lines such as "Rss:   2048 kB" have no dash. A header updates whether the address lies in
    // [begin, end). The next Rss line inside that block is returned; stol skips the leading blanks
    // and stops at " kB", giving 2048.
    if (std::sscanf(line.c_str(), "%lx-%lx ", &begin, &end) == 2 && line.find(' ') > line.find('-'))
      inside = begin <= at && at < end;
    else if (inside && line.rfind("Rss:", 0) == 0)
      return std::stol(line.substr(4));
  }
  // -1 means no mapping held the address or it had no Rss line.
  return -1;
}

// A large resource read once gives its memory back and reads the same when used again.
TEST(Resources, FreedResourcesGiveBackTheirMemoryAndStayReadable) {
  const std::string expected = testing_support::ReadFile(std::string(QELD_SOURCE_DIR) + "/resources/login_bg.png");
  // Resource 104 of type BIGRES must hold the same bytes as login_bg.png.
  HGLOBAL loaded = LoadResource(nullptr, FindResourceW(nullptr, MAKEINTRESOURCEW(104), L"BIGRES"));
  const auto* bytes = static_cast<const char*>(LockResource(loaded));
  ASSERT_NE(bytes, nullptr);
  // Comparing the whole resource touches every page, so all of them are resident before the
  // measurement.
  ASSERT_EQ(std::string(bytes, expected.size()), expected);  // every page read
  const long before = ResidentKilobytesAround(bytes);
  // FALSE is the expected result here, even though the memory is released.
  EXPECT_EQ(FreeResource(loaded), FALSE);
  // Resident memory must drop by at least the resource's size in kB, less 8 kB of slack. For
  // example, a 512000-byte file is 500 kB, so a mapping at 600 kB must fall to 108 kB or less.
  EXPECT_LE(ResidentKilobytesAround(bytes), before - static_cast<long>(expected.size() / 1024) + 8);
  // The address stays valid after the release; pages are read back with the same bytes.
  EXPECT_EQ(std::string(bytes, expected.size()), expected);
}

struct NameWalk {
  std::vector<WORD> names;
  // For example, a stopAt of 1 stops the walk after the first name.
  std::size_t stopAt;  // the callback answers FALSE for this many-th name
};

// These names are integer ids, so the low word of the pointer value is the id. The callback
// returns FALSE once names.size() reaches stopAt.
BOOL collectName(HMODULE, LPCWSTR, LPWSTR name, LONG_PTR param) {
  auto& walk = *reinterpret_cast<NameWalk*>(param);
  walk.names.push_back(LOWORD(reinterpret_cast<ULONG_PTR>(name)));
  return walk.names.size() < walk.stopAt;
}

TEST(Resources, NamesOfATypeAreEnumerated) {
  NameWalk all{{}, 10};
  // The lowercase type matches, and the ids arrive in ascending order.
  EXPECT_TRUE(EnumResourceNamesW(nullptr, L"emptyres", &collectName, reinterpret_cast<LONG_PTR>(&all)));
  EXPECT_EQ(all.names, (std::vector<WORD>{103, 104}));

  NameWalk first{{}, 1};
  SetLastError(0);
  // A callback that stops the walk makes the call return FALSE with ERROR_RESOURCE_ENUM_USER_STOP,
  // after exactly one name was collected.
  EXPECT_FALSE(EnumResourceNamesW(nullptr, L"EMPTYRES", &collectName, reinterpret_cast<LONG_PTR>(&first)));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_ENUM_USER_STOP);
  EXPECT_EQ(first.names, (std::vector<WORD>{103}));

  NameWalk none{{}, 10};
  // An absent type fails without calling the callback at all.
  EXPECT_FALSE(EnumResourceNamesW(nullptr, L"ICON", &collectName, reinterpret_cast<LONG_PTR>(&none)));
  EXPECT_EQ(GetLastError(), ERROR_RESOURCE_TYPE_NOT_FOUND);
  EXPECT_TRUE(none.names.empty());
}

}  // namespace
