// Decides whether a WebSocket handshake's Origin header names a page served from this machine.
// Thread-safe (a pure function).
#pragma once

#include <string_view>

namespace HobraSdk {

// True when origin is "scheme://host" or "scheme://host:port" with the host localhost,
// 127.0.0.1 or [::1] (any letter case). Everything else, "null" included, is foreign.
bool IsLoopbackOrigin(std::string_view origin);

}  // namespace HobraSdk
