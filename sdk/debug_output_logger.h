// A websocketpp logger policy that writes each entry of an enabled channel as one debug output
// line, "[channel] text". The endpoint's own loggers would write to standard output, which a
// windowed program does not have.
//
// Threading: write() is safe from any thread; set and clear the channels before the endpoint runs.
#pragma once

#include <string>

#include <websocketpp/logger/levels.hpp>

#include "platform/kernel/debug_output.h"

namespace HobraSdk {

template <typename ChannelNames>
class DebugOutputLogger {
 public:
  using level = websocketpp::log::level;

  explicit DebugOutputLogger(websocketpp::log::channel_type_hint::value) {}
  DebugOutputLogger(level channels, websocketpp::log::channel_type_hint::value) : channels_(channels) {}

  void set_channels(level channels) { channels_ |= channels; }
  void clear_channels(level channels) { channels_ &= ~channels; }

  void write(level channel, const std::string& text) { write(channel, text.c_str()); }
  void write(level channel, const char* text) {
    if (!dynamic_test(channel)) return;
    std::string line = std::string("[") + ChannelNames::channel_name(channel) + "] " + text;
    OutputDebugStringA(line.c_str());
  }

  constexpr bool static_test(level) const { return true; }
  bool dynamic_test(level channel) const { return (channels_ & channel) != 0; }

 private:
  level channels_ = 0;
};

}  // namespace HobraSdk
