// The game's window: an X window with a title, a few lines of status text and key presses.
// Owned by the thread that calls Open and Run; SetStatus and RequestQuit are safe from any thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace game {

class GameWindow {
 public:
  GameWindow();
  ~GameWindow();
  GameWindow(const GameWindow&) = delete;
  GameWindow& operator=(const GameWindow&) = delete;

  // Opens the window; false when there is no display.
  bool Open(const std::string& title, int width, int height);

  void SetStatus(std::vector<std::string> lines);
  void RequestQuit();

  // Serves the window until RequestQuit or the window is closed. `onKey` gets the key's text
  // ("p", "x", "q", "Escape").
  void Run(const std::function<void(const std::string&)>& onKey);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace game
