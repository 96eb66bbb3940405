/*
 * Checks the settings store. ConfigFile parses text or a file into entries that find() looks up
 * and text() writes back. GetConfigValue and SetConfigValue read and rewrite data.cof inside a
 * given folder. The tests pin down the line format, odd or very large input, the rule that a write
 * never replaces a value, the file's mode, failure cases, and where GetAppDataFolder puts the
 * folder.
 */
#include "install/config_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/app_data_folder.h"
#include "install/config_value.h"
#include "platform/kernel/debug_output.h"
#include "tests/support/scratch_dir.h"

namespace {

using namespace std::string_literals;
using testing_support::ReadFile;
using testing_support::ScopedEnv;

std::string fixture(const std::string& name) {
  return std::string(QELD_SOURCE_DIR) + "/tests/fixtures/settings/" + name;
}

// Returns permission bits only: masking with 0777 drops the file-type bits, so a file written with
// mode 0600 compares equal to 0600u. A failed stat leaves the zeroed struct and gives 0.
mode_t modeOf(const std::filesystem::path& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 0777;
}

TEST(ConfigFile, ParsesLinesAsTheFileFormatSays) {
  ConfigFile file;
  ASSERT_TRUE(file.load(fixture("mixed.cof")));
  struct Expect {
    std::string key;
    std::optional<std::string> value;
  } expectations[] = {
      {"install_path", "/data/qeld_vantu"},
      {"uuid", "first"},        // the first occurrence wins
      {"#uuid", std::nullopt},  // comments carry nothing
      {"zeta", "a=b=c"},        // split at the first "="
      {"", "empty key"},
      {"lonely line", "lonely line"},  // no "=": key and value are the line
      {" value # not a comment", " value # not a comment"},
      {"value", std::nullopt},  // nothing is trimmed
  };
  // find() gives nullopt for a key with no entry, so std::nullopt asserts absence. "value" is
  // absent because that line's key keeps its leading space.
  for (const auto& e : expectations) EXPECT_EQ(file.find(e.key), e.value) << "key [" << e.key << "]";
  // text() writes one key=value line per entry, ordered by key bytes: the empty key first, then
  // the key that starts with a space, then the letters. The second uuid line was dropped and does
  // not appear.
  EXPECT_EQ(file.text(),
            "=empty key\n"
            " value # not a comment= value # not a comment\n"
            "install_path=/data/qeld_vantu\n"
            "lonely line=lonely line\n"
            "uuid=first\n"
            "zeta=a=b=c\n");
}

// Files this program writes never look like these, but reading them must neither stop the
// program nor lose an entry line.
TEST(ConfigFile, OddContentIsReadWithoutLosingEntries) {
  // 4 << 20 is 4194304 characters, far past any fixed line buffer, to show a value is kept whole.
  std::string longValue(4 << 20, 'v');
  struct Case {
    std::string content;
    std::string expectedText;
  } cases[] = {
      {"", ""},
      {"\n\n\n", ""},
      {"uuid=abc\n\ninstall_path=/x\n\n", "install_path=/x\nuuid=abc\n"},
      {"uuid=abc\r\ninstall_path=/x\r\n", "install_path=/x\nuuid=abc\n"},  // desktop text-mode line ends
      {"uuid=abc", "uuid=abc\n"},                                          // no final line end
      {"bin\0ary=\xff\xfe\x01\nuuid=u\n"s, "bin\0ary=\xff\xfe\x01\nuuid=u\n"s},
      {"uuid=" + longValue + "\ninstall_path=/x\n", "install_path=/x\nuuid=" + longValue + "\n"},
  };
  for (const auto& c : cases) {
    ConfigFile file;
    file.parse(c.content);
    // Only the first 40 characters go into the message, so the 4 MiB case does not flood the
    // output.
    EXPECT_EQ(file.text(), c.expectedText) << c.content.substr(0, 40);
  }
}

// The folder is not created here; each test makes it when it needs it. path is the file that both
// settings calls use inside it.
class SettingsTest : public testing::Test {
 protected:
  testing_support::ScratchDir scratch;
  std::string folder = (scratch / "QELD_VANTU").string();
  std::string path = folder + "/data.cof";
};

TEST_F(SettingsTest, MissingFileLogsTwoLinesAndGivesNothing) {
  platform::DebugCapture capture;
  EXPECT_EQ(GetConfigValue("uuid", folder), "");
  // With no file, a read logs the file's path and then the path with a suffix, and yields the
  // empty string.
  EXPECT_EQ(capture.lines(), (std::vector<std::string>{path, path + " 不存在"}));

  std::filesystem::create_directories(folder);
  capture.clear();
  // Once the folder exists, the suffix line still appears once, because the file itself is still
  // missing.
  EXPECT_EQ(GetConfigValue("install_path", folder), "");
  EXPECT_EQ(capture.count(path + " 不存在"), 1u);
}

TEST_F(SettingsTest, SetNeverReplacesButAlwaysRewrites) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(fixture("mixed.cof"), path);
  SetConfigValue("uuid", "new-id", folder);
  SetConfigValue("install_path", "/elsewhere", folder);
  // Existing keys keep their values and only "added" joins, yet the whole file is rewritten in
  // sorted text() form.
  SetConfigValue("added", "1", folder);
  EXPECT_EQ(ReadFile(path),
            "=empty key\n"
            " value # not a comment= value # not a comment\n"
            "added=1\n"
            "install_path=/data/qeld_vantu\n"
            "lonely line=lonely line\n"
            "uuid=first\n"
            "zeta=a=b=c\n");

  // An empty value counts as missing when read, and still blocks a new value.
  scratch.write("QELD_VANTU/data.cof", "install_path=\n");
  EXPECT_EQ(GetConfigValue("install_path", folder), "");
  SetConfigValue("install_path", "/chosen", folder);
  // The file stays exactly as written, so the empty value was not replaced.
  EXPECT_EQ(ReadFile(path), "install_path=\n");
}

TEST_F(SettingsTest, FirstWriteMakesAPrivateOneLineFile) {
  SetConfigValue("uuid", "abc", folder);  // no folder yet: silently lost, folder not made
  EXPECT_FALSE(std::filesystem::exists(folder));

  std::filesystem::create_directories(folder);
  SetConfigValue("uuid", "abc", folder);
  EXPECT_EQ(ReadFile(path), "uuid=abc\n");
  // The new file is readable and writable by its owner only.
  EXPECT_EQ(modeOf(path), 0600u);
  SetConfigValue("install_path", "/d/qeld_vantu", folder);
  EXPECT_EQ(ReadFile(path), "install_path=/d/qeld_vantu\nuuid=abc\n");
  EXPECT_EQ(GetConfigValue("uuid", folder), "abc");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 1);  // no temporary left
}

TEST_F(SettingsTest, UnreadableFileIsNeitherFatalNorOverwritten) {
  std::filesystem::create_directories(path);  // a folder where the file should be
  // A directory in the file's place reads as missing, and the write neither stops the test nor
  // replaces the directory.
  EXPECT_EQ(GetConfigValue("uuid", folder), "");
  SetConfigValue("uuid", "abc", folder);
  EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST(AppDataFolder, UnderLocalDataAndLoggedWide) {
  testing_support::ScratchDir scratch;
  ScopedEnv data("XDG_DATA_HOME", (scratch / "数据").string());
  platform::DebugCapture capture;
  // The result is XDG_DATA_HOME plus the fixed folder name, logged as one debug line. The folder
  // is only named here, not created.
  EXPECT_EQ(GetAppDataFolder(nullptr), (scratch / "数据/QELD_VANTU").string());
  EXPECT_EQ(capture.lines(), std::vector<std::string>{(scratch / "数据/QELD_VANTU").string()});
  EXPECT_FALSE(std::filesystem::exists(scratch / "数据"));

  // A long home folder is kept whole, not cut to a fixed buffer.
  std::string deep = (scratch / std::string(250, 'd')).string();
  ScopedEnv deepData("XDG_DATA_HOME", deep);
  EXPECT_EQ(GetAppDataFolder(nullptr), deep + "/QELD_VANTU");
}

}  // namespace
