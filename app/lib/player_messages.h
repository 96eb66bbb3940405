// What the player reads on the main window when the launcher cannot go on at once: a few words
// on what happened, in the skin's language, and when it tries again. The choice of text for each
// failure the pipeline meets lives here, so that one table says it all.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "sdk/download_failure.h"

namespace app {

// A message for the main window, and who tries again after it.
struct PlayerNotice {
  enum class Retry {
    None,             // nothing happens by itself (or it happens at once)
    ByDownloader,     // the downloader tries again after `retryIn`
    ByLauncher,       // the launcher asks for the package again after `retryIn`
    WhenThereIsRoom,  // the launcher goes on by itself once the disk has room (no countdown)
  };
  std::string what;  // what happened, in a few words
  Retry retry = Retry::None;
  std::chrono::seconds retryIn{};

  bool operator==(const PlayerNotice&) const = default;
};

// The package query failed with `message`: the transport's "请求后端服务失败。", "解析服务器返回结果错误。"
// or the JSON reader's text for an answer that cannot be read, or the service's own "msg" for an
// answer whose "code" is not 0. The launcher asks again after `wait`.
PlayerNotice QueryFailureNotice(const std::string& message, std::chrono::seconds wait);

// The downloader met `failure` and tries again by itself.
PlayerNotice DownloadFailureNotice(const HobraSdk::DownloadFailure& failure);

// The disk cannot hold what downloading or unpacking the package still writes: how much that is
// and how much is free. The launcher looks again every few seconds and goes on by itself.
PlayerNotice NotEnoughRoomNotice(std::uint64_t neededBytes, std::uint64_t availableBytes);

// The package did not unpack: the launcher fetches it again at once.
PlayerNotice UnpackFailureNotice();
// The disk the package unpacks onto has no room for it: the launcher asks again after `wait` (the
// player can make room meanwhile).
PlayerNotice NoRoomToUnpackNotice(std::chrono::seconds wait);

// The package failed to unpack too often: the launcher stops and says so.
PlayerNotice DamagedPackageNotice();

// The uninstall could not write its script into the settings folder `folder`: nothing was removed,
// and the player chooses "Uninstall" in the menu entry again once the folder takes the file.
std::string UninstallNotStartedText(const std::string& folder);

// Whether a failed unpacking is put down to a full disk: the disk has less room left than the
// archive itself takes (a package unpacks to at least its compressed size). The extraction's own
// error text does not say why a write failed.
bool UnpackFailedForRoom(std::uint64_t freeBytes, std::uint64_t archiveBytes);

// When `notice` tries again, with `secondsLeft` until then: "10초 후 다시 시도합니다." while that is
// still to come, "다시 시도하는 중입니다." once it is trying; that it goes on once there is room;
// empty when nothing is tried again.
std::string RetryText(const PlayerNotice& notice, std::chrono::seconds secondsLeft);

// Whether the line below the message counts down to a try, second by second.
bool CountsDown(const PlayerNotice& notice);

// The whole message as one line (UTF-8): what happened, then when it tries again.
std::string ShownText(const PlayerNotice& notice, std::chrono::seconds secondsLeft);

}  // namespace app
