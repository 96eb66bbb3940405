// qeld-game: the demo game. Started by the launcher with the game command line, it shows a window
// titled "Ormavel", connects to the game channel and sends "pay" (key P) and "game_exit" (key X;
// Q or Escape also quits the game). QELD_GAME_SCRIPT plays a session without keys (see
// game_script.h); QELD_GAME_REPORT names a file that receives one line per thing that happened.
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "tools/game/channel_client.h"
#include "tools/game/game_command_line.h"
#include "tools/game/game_script.h"
#include "tools/game/game_window.h"

namespace {

// Appends lines to the report file, when one is named.
class Report {
 public:
  Report() {
    if (const char* path = std::getenv("QELD_GAME_REPORT")) out_.open(path, std::ios::app);
  }
  void line(const std::string& text) {
    std::lock_guard lock(mutex_);
    if (out_) out_ << text << std::endl;
  }

 private:
  std::mutex mutex_;
  std::ofstream out_;
};

std::string envOr(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

}  // namespace

int main(int argc, char** argv) {
  Report report;
  std::string arguments;
  for (int i = 1; i < argc; ++i) arguments += (i > 1 ? " " : "") + std::string(argv[i]);
  report.line("program: " + std::string(argv[0]));
  report.line("arguments: " + arguments);

  auto items = game::ParseGameArguments(argc, argv);
  const std::string payUrl = envOr("QELD_GAME_PAY_URL", QELD_DEFAULT_PAY_URL);

  game::GameWindow window;
  auto refresh = [&](const std::string& channelState) {
    window.SetStatus({"Player " + items["uid"] + "  ·  channel " + channelState, "Device " + items["device"], "",
                      "P  buy crystals      X  leave to launcher      Q  quit"});
  };
  if (!window.Open("Ormavel", 960, 540)) report.line("window: no display");

  game::ChannelClient channel(items["web_socket"],
                              [&](const std::string& status) { report.line("channel: " + status); });
  channel.Start();

  auto send = [&](const std::string& name, const std::string& text) {
    report.line(std::string(channel.Send(text) ? "sent: " : "send failed: ") + name);
  };

  std::thread script([&] {
    bool up = channel.WaitConnected(60000);
    refresh(up ? "connected" : "offline");
    if (!up) return;
    for (const auto& step : game::ParseScript(envOr("QELD_GAME_SCRIPT", ""))) {
      if (step.action == "pay")
        send("pay", game::PayMessage(payUrl));
      else if (step.action == "pay-close")
        send("pay-close", game::PayMessage(payUrl + "&action=close"));
      else if (step.action == "exit")
        send("game_exit", game::ExitMessage());
      else if (step.action == "sleep")
        std::this_thread::sleep_for(std::chrono::milliseconds(step.milliseconds));
      else if (step.action == "disconnect")
        channel.Close();
      else if (step.action == "quit")
        window.RequestQuit();
    }
  });

  refresh("connecting");
  window.Run([&](const std::string& key) {
    if (key == "p")
      send("pay", game::PayMessage(payUrl));
    else if (key == "x")
      send("game_exit", game::ExitMessage());
    else if (key == "q" || key == "Escape") {
      send("game_exit", game::ExitMessage());
      window.RequestQuit();
    }
  });
  report.line("quit");
  script.join();
  return 0;
}
