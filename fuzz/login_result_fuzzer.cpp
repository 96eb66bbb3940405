// The login page's result (the page is a web page: whatever it sends arrives here) and the game
// command line made from it: the values are passed unquoted, as the game expects, but nothing in
// them may change which program is started.
#include <string>

#include "app/lib/game_command_line.h"
#include "app/lib/login_result.h"
#include "fuzz/support/fuzz_support.h"
#include "platform/kernel/command_line_to_argv.h"
#include "platform/kernel/local_memory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<app::LoginResult> login = app::ParseLoginResult(std::string(fuzz::AsText(data, size)));
  if (!login) return 0;
  const std::wstring game = L"/opt/games/Ormavel/Game.exe";
  std::wstring line = app::BuildGameCommandLine("/opt/games/Ormavel/Game.exe", "ws://127.0.0.1:66/game", login->uid,
                                                login->loginToken, "0123abcd-0123-abcd-0123-0123456789ab");
  fuzz::Check(line.size() <= app::kMaxGameCommandLine, "the game command line is longer than allowed");
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &count);
  fuzz::Check(argv && count >= 1 && argv[0] == game, "a login result changed the program that is started");
  LocalFree(argv);
  return 0;
}
