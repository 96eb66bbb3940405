// A message on the game channel: any local program can connect and send one. Whatever it says,
// the launcher reads one command from it, and a payment address keeps no "&sub=" after rewriting.
#include <string>

#include "app/lib/channel_message.h"
#include "app/lib/pay_address.h"
#include "fuzz/support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<app::ChannelCommand> command = app::ParseChannelMessage(std::string(fuzz::AsText(data, size)));
  if (!command || command->kind != app::ChannelCommand::Kind::Pay) return 0;
  const std::string address = app::RewritePayAddress(command->payUrl);
  fuzz::Check(address.find("&sub=") == std::string::npos, "a rewritten payment address still holds &sub=");
  return 0;
}
