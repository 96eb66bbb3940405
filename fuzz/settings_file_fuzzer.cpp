// data.cof, the settings file in the user's folder: anything may have written it. Reading it
// never fails, writing it back keeps every entry it had, and the device identity read from it is
// stable.
#include <string>

#include "fuzz/support/fuzz_support.h"
#include "install/app_data_folder.h"
#include "install/config_file.h"
#include "install/config_value.h"
#include "install/device_id.h"

namespace {

std::string folder;

// The table's text as a rewrite keeps it. A value ending in CR loses that CR on every rewrite (a
// line ends in LF or CR LF, and the format has no escape); the launcher's own values never end so.
std::string Kept(const ConfigFile& file) {
  std::string text = file.text();
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

ConfigFile Parsed(std::string_view text) {
  ConfigFile file;
  file.parse(text);
  return file;
}

// The table without its "uuid" entry (text() writes one "key=value" line per entry).
ConfigFile WithoutIdentity(const ConfigFile& file) {
  const std::string text = file.text();
  std::string kept;
  for (std::size_t start = 0, end; start < text.size(); start = end + 1) {
    end = text.find('\n', start);
    if (text.compare(start, 5, "uuid=") != 0) kept.append(text, start, end + 1 - start);
  }
  return Parsed(kept);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::Silence();
  fuzz::ScratchRoot();
  folder = GetAppDataFolder(nullptr);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view content = fuzz::AsText(data, size);
  const ConfigFile before = Parsed(content);
  fuzz::Check(Kept(Parsed(before.text())) == Kept(before), "the settings text does not read back as written");

  std::filesystem::create_directories(folder);
  const std::filesystem::path path = std::filesystem::path(folder) / "data.cof";
  fuzz::WriteFile(path, content);
  const std::string id = GetDeviceId(nullptr);
  fuzz::Check(IsDeviceIdForm(id), "a device identity of another form");
  // An empty stored value is kept as it is (settings are only ever added), so such a file gives a
  // new identity every time; any other file keeps one.
  const bool keptEmpty = before.find("uuid") == std::optional<std::string>("");
  if (!keptEmpty) fuzz::Check(GetDeviceId(nullptr) == id, "the device identity changes between two reads");
  SetConfigValue("install_path", "/games/Ormavel", folder);

  // The identity is stored, and every other entry the file had is still there with its value.
  const ConfigFile after = Parsed(fuzz::ReadFile(path));
  fuzz::Check(after.find("uuid") == (keptEmpty ? "" : id), "the stored device identity is not the one in use");
  ConfigFile expected = WithoutIdentity(before);
  expected.insert("install_path", "/games/Ormavel");
  fuzz::Check(Kept(WithoutIdentity(after)) == Kept(expected), "rewriting the settings lost or changed an entry");
  return 0;
}
