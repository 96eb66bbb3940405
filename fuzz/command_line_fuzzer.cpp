// The command-line splitter: the launcher's own command line (whoever starts it chooses it) and
// the game's. Any line splits without failing, and a line the platform builds from arguments
// splits back into exactly those arguments.
#include <string>
#include <vector>

#include "fuzz/support/fuzz_support.h"
#include "platform/codepage/codepage.h"
#include "platform/kernel/command_line.h"
#include "platform/kernel/command_line_to_argv.h"
#include "platform/kernel/local_memory.h"

namespace {

std::vector<std::wstring> Split(const std::wstring& line) {
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  fuzz::Check(argv && count >= 1 && argv[count] == nullptr, "a line did not split into a terminated list");
  std::vector<std::wstring> arguments(argv, argv + count);
  LocalFree(argv);
  return arguments;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  Split(platform::FromUtf8(text));

  // The input as NUL-separated arguments; the program name cannot hold a double quote.
  std::vector<std::string> arguments;
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = std::min(text.find('\0', start), text.size());
    arguments.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (arguments[0].find('"') != std::string::npos || (arguments.size() == 1 && arguments[0].empty())) return 0;
  std::vector<std::wstring> wide;
  for (const std::string& argument : arguments) wide.push_back(platform::FromUtf8(argument));
  fuzz::Check(Split(platform::BuildCommandLine(arguments)) == wide, "a built command line splits differently");
  return 0;
}
