// Desktop entries as desktops read them: the reference checker accepts them, and GLib's desktop
// entry launcher (what GNOME and other menus start entries with) runs exactly the program and
// arguments that were written, whatever characters the program's path holds.
#include "platform/shell/desktop_entry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <gio/gdesktopappinfo.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/desktop_file_check.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/waitable_log.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ReadFile;

// Builds an entry whose icon and StartupWMClass are both "qeld-launcher". It has one Uninstall
// action that runs the target with "-uninstall".
platform::DesktopEntry menuEntry(const std::string& target) {
  platform::DesktopEntry entry;
  entry.name = "Ormavel";
  entry.target = target;
  entry.icon = entry.startupWmClass = "qeld-launcher";
  entry.categories = {"Game"};
  entry.actions = {{"Uninstall", "Uninstall", {target, "-uninstall"}}};
  return entry;
}

TEST(DesktopEntry, WritesTheEntryWithItsActionsExecutableAndReplacesTheOldOne) {
  testing_support::ScratchDir scratch;
  // A file already present must be replaced, not appended to.
  const fs::path file = scratch.write("Ormavel.desktop", "old content");
  ASSERT_TRUE(platform::WriteDesktopEntry(file, menuEntry("/media/my disk/qeld_vantu/Ashveiled.exe")));
  // Every Exec argument is written in double quotes, "-uninstall" included. List values end in
  // ";", and a blank line comes before the action group.
  EXPECT_EQ(ReadFile(file),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ormavel\n"
            "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\"\nTerminal=false\nIcon=qeld-launcher\n"
            "StartupWMClass=qeld-launcher\nCategories=Game;\nActions=Uninstall;\n"
            "\n[Desktop Action Uninstall]\nName=Uninstall\n"
            "Exec=\"/media/my disk/qeld_vantu/Ashveiled.exe\" \"-uninstall\"\n");
  struct stat info {};
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  // The written entry gets mode 0755.
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch.path()), fs::directory_iterator()), 1);  // no temporary

  // Only what is given is written.
  platform::DesktopEntry plain;
  plain.name = "Ormavel";
  plain.target = "/opt/Ashveiled.exe";
  // Icon, StartupWMClass, Categories and Actions are omitted when not set.
  EXPECT_EQ(platform::DesktopEntryText(plain),
            "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Ormavel\nExec=\"/opt/Ashveiled.exe\"\n"
            "Terminal=false\n");
  // A missing parent folder makes the write fail rather than be created.
  EXPECT_FALSE(platform::WriteDesktopEntry(scratch / "missing" / "x.desktop", plain));
}

TEST(DesktopEntry, ValuesAreEscapedSoTheyNeverAddALine) {
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/a b/c"), "\"/a b/c\"");
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/x$y\"z`\\w%"), "\"/x\\\\$y\\\\\"z\\\\`\\\\\\\\w%%\"");
  // Newline, tab and carriage return become \n, \t and \r, so the value stays on one line.
  EXPECT_EQ(platform::QuoteDesktopExecArgument("/a\nb\tc\rd"), "\"/a\\nb\\tc\\rd\"");
  platform::DesktopEntry entry;
  entry.name = " Orma\nvel\\";
  entry.target = "/t";
  // A leading blank becomes \s, a newline \n and a backslash \\.
  EXPECT_NE(platform::DesktopEntryText(entry).find("\nName=\\sOrma\\nvel\\\\\n"), std::string::npos);
  // A "%" in the program's path: started through the shell, which GLib finds (see below).
  entry.target = "/d/100%/a";
  const std::string text = platform::DesktopEntryText(entry);
  EXPECT_NE(text.find("\nExec=\"/bin/sh\" \"-c\" "), std::string::npos) << text;
  // The target still appears as one argument, with its % doubled.
  EXPECT_NE(text.find(" \"/d/100%%/a\"\n"), std::string::npos) << text;
}

// Each argument of a started program, as it arrived.
std::vector<std::string> recordedArguments(const fs::path& record) {
  // The record holds each argument followed by a NUL, so "a\0b\0" gives {"a", "b"}. Text after the
  // last NUL is ignored.
  std::vector<std::string> arguments;
  const std::string text = ReadFile(record);
  for (std::size_t at = 0, end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    arguments.push_back(text.substr(at, end - at));
  return arguments;
}

TEST(DesktopEntry, AnyInstallPathIsValidAndStartsExactlyThatProgram) {
  // Without a session bus GLib's launcher must not try to start one.
  testing_support::ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent");
  // Each folder name holds characters that are special to shells, to Exec quoting or field codes,
  // or to line breaks; the last one is non-ASCII text.
  const char* folders[] = {"my disk",     "o'neil",      "say \"hi\"", "100% sure %f %u", "$HOME `id` ;&|<>*?#~",
                           "back\\slash", "line\nbreak", "tab\there",  "trailing space ", "caf\xC3\xA9 \xE5\xBE\xAE"};
  for (const char* folder : folders) {
    SCOPED_TRACE(folder);
    testing_support::ScratchDir scratch;
    const fs::path record = scratch / "arguments";
    // The script writes to the path this variable names, so the launched program must receive the
    // test's environment.
    testing_support::ScopedEnv recordTo("QELD_RECORD", record.string());
    // A program at that path that records how it was started.
    const fs::path program = scratch.write(std::string(folder) + "/qeld_vantu/Ashveiled.exe",
                                           "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > \"$QELD_RECORD\"\n");
    fs::permissions(program, fs::perms::owner_all);
    const fs::path file = scratch / "qeld-launcher.desktop";
    ASSERT_TRUE(platform::WriteDesktopEntry(file, menuEntry(program.string())));

    const std::string text = ReadFile(file);
    // The expected layout has 14 lines. A newline in the path written raw would add one, and
    // "line\nbreak" would change the count.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 14) << text;
    const auto check = testing_support::ValidateDesktopFile(file);
    EXPECT_TRUE(check.valid) << check.report << text;

    // The unique_ptr drops the app info reference through g_object_unref.
    std::unique_ptr<GDesktopAppInfo, decltype(&g_object_unref)> app(g_desktop_app_info_new_from_filename(file.c_str()),
                                                                    &g_object_unref);
    ASSERT_NE(app, nullptr) << text;
    GError* error = nullptr;
    EXPECT_TRUE(g_app_info_launch(G_APP_INFO(app.get()), nullptr, nullptr, &error)) << (error ? error->message : "");
    g_clear_error(&error);
    // The launched program runs apart from the test, so the record is polled until it holds
    // exactly one argument: $0 alone, with no extra ones.
    EXPECT_TRUE(testing_support::eventually([&] { return recordedArguments(record).size() == 1; }));
    EXPECT_EQ(recordedArguments(record), std::vector<std::string>{program.string()});

    // Removing the record keeps the next wait from seeing the first launch's output.
    fs::remove(record);
    g_desktop_app_info_launch_action(app.get(), "Uninstall", nullptr);
    EXPECT_TRUE(testing_support::eventually([&] { return recordedArguments(record).size() == 2; }));
    // The action must pass exactly the program path and "-uninstall".
    EXPECT_EQ(recordedArguments(record), (std::vector<std::string>{program.string(), "-uninstall"}));
  }
}

}  // namespace
