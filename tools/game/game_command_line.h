// The command line the launcher starts the game with:
//   <exe> web_socket!=!<address>,uid!=!<id>,login_token!=!<token>,device!=!<identity>
#pragma once

#include <map>
#include <string>

namespace game {

// Joins the arguments after the program name with spaces and reads the "key!=!value" items
// separated by ",". Items without the separator are skipped.
std::map<std::string, std::string> ParseGameArguments(int argc, char** argv);

}  // namespace game
