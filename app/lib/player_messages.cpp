/*
 * Chooses the Korean text and the retry behaviour the main window shows for each failure the
 * pipeline meets. It then renders a notice, with the seconds left, into one line. RetryText and
 * ShownText take the seconds left as an argument, so the same notice can be rendered again as that
 * number changes. CountsDown tells which notices have such a number.
 */
#include "app/lib/player_messages.h"

#include <algorithm>
#include <string_view>

#include "app/lib/size_text.h"

namespace app {
namespace {

using Retry = PlayerNotice::Retry;

// Shared by several notices, so a lost connection or a full disk reads the same whichever stage
// met it.
constexpr const char* kUnreachable = "서버에 연결할 수 없습니다.";
constexpr const char* kUnreadableAnswer = "서버의 응답을 읽을 수 없습니다.";
constexpr const char* kDiskFull = "디스크 공간이 부족합니다.";

// The transport's texts (the query could not be sent or answered) and the package answer's own
// text for an answer that is no JSON.
constexpr std::string_view kTransportFailed = "请求后端服务失败。";
constexpr std::string_view kCurlInitFailed = "curl初始化失败。";
constexpr std::string_view kAnswerNotJson = "解析服务器返回结果错误。";

// The JSON reader's texts for a value of the wrong type: "Value is not convertible to Int.",
// "Type is not convertible to string", "in Json::Value::operator[](ArrayIndex)const: requires
// arrayValue", "double out of Int range" and their kin.
bool IsJsonReaderText(std::string_view message) {
  if (message.starts_with("in Json::Value::")) return true;
  if (message.starts_with("Value is not convertible to ") || message.starts_with("Type is not convertible to "))
    return true;
  for (std::string_view number : {"LargestInt out of ", "LargestUInt out of ", "double out of "})
    if (message.starts_with(number) && message.ends_with(" range")) return true;
  return false;
}

}  // namespace

PlayerNotice QueryFailureNotice(const std::string& message, std::chrono::seconds wait) {
  // Order matters: the fixed transport and not-JSON texts are checked before the empty case and
  // the service's own free text.
  std::string what;
  if (message == kTransportFailed || message == kCurlInitFailed)
    what = kUnreachable;
  else if (message == kAnswerNotJson || IsJsonReaderText(message))
    what = kUnreadableAnswer;
  else if (message.empty())  // the service said no, in no words
    what = "서버가 요청을 거절했습니다.";
  else  // the service said no, in its own words
    what = "서버 오류: " + message;
  // Every query failure is retried by the launcher after `wait`.
  return {what, Retry::ByLauncher, wait};
}

PlayerNotice DownloadFailureNotice(const HobraSdk::DownloadFailure& failure) {
  using HobraSdk::DownloadProblem;
  std::string what;
  switch (failure.problem) {
    case DownloadProblem::SizeUnknown: what = "게임 파일의 크기를 알 수 없습니다."; break;
    case DownloadProblem::ServerRefused:
      what = "서버가 파일을 거부했습니다 (HTTP " + std::to_string(failure.httpStatus) + ").";
      break;
    case DownloadProblem::Certificate: what = "서버 인증서를 확인할 수 없습니다."; break;
    case DownloadProblem::Unreachable: what = kUnreachable; break;
    case DownloadProblem::BadRedirect: what = "다운로드 주소가 올바르지 않습니다."; break;
    case DownloadProblem::DiskFull: what = kDiskFull; break;
    case DownloadProblem::FileUnwritable: what = "게임 파일을 저장할 수 없습니다."; break;
    case DownloadProblem::NotEnoughRoom:
      // Negative byte counts are clamped to 0 before the unsigned cast, which would otherwise wrap
      // to a huge size.
      return NotEnoughRoomNotice(static_cast<std::uint64_t>(std::max<std::int64_t>(0, failure.neededBytes)),
                                 static_cast<std::uint64_t>(std::max<std::int64_t>(0, failure.availableBytes)));
  }
  // All other problems keep the downloader's own retry delay.
  return {what, Retry::ByDownloader, failure.retryIn};
}

PlayerNotice NotEnoughRoomNotice(std::uint64_t neededBytes, std::uint64_t availableBytes) {
  // Waits for room with no countdown; retryIn stays 0.
  return {std::string(kDiskFull) + " 필요: " + SizeText(neededBytes) + ", 남은 공간: " + SizeText(availableBytes),
          Retry::WhenThereIsRoom};
}

// Retry::None: the new fetch starts at once, so no countdown is shown.
PlayerNotice UnpackFailureNotice() { return {"게임 패키지를 풀 수 없어 다시 받습니다."}; }

PlayerNotice NoRoomToUnpackNotice(std::chrono::seconds wait) { return {kDiskFull, Retry::ByLauncher, wait}; }

PlayerNotice DamagedPackageNotice() { return {"게임 패키지가 손상되었습니다. 런처를 다시 시작해 주세요."}; }

std::string UninstallNotStartedText(const std::string& folder) {
  return "제거를 시작할 수 없습니다. " + folder +
         " 폴더에 파일을 쓸 수 없습니다. 공간과 권한을 확인한 뒤 메뉴에서 "
         "\"Uninstall\"을 다시 선택해 주세요.";
}

// The test is strictly less than: free space equal to the archive's size does not count as a full
// disk. 500 MB free for an 800 MB archive gives true.
bool UnpackFailedForRoom(std::uint64_t freeBytes, std::uint64_t archiveBytes) { return freeBytes < archiveBytes; }

bool CountsDown(const PlayerNotice& notice) {
  return notice.retry == Retry::ByDownloader || notice.retry == Retry::ByLauncher;
}

// A ByLauncher notice with 10 s left gives the countdown text; with 0 s or less, it gives the
// trying-now text.
std::string RetryText(const PlayerNotice& notice, std::chrono::seconds secondsLeft) {
  if (notice.retry == Retry::None) return "";
  if (notice.retry == Retry::WhenThereIsRoom) return "공간이 확보되면 자동으로 계속합니다.";
  if (secondsLeft.count() > 0) return std::to_string(secondsLeft.count()) + "초 후 다시 시도합니다.";
  return "다시 시도하는 중입니다.";
}

std::string ShownText(const PlayerNotice& notice, std::chrono::seconds secondsLeft) {
  const std::string retry = RetryText(notice, secondsLeft);
  // The space is added only when there is retry text, so a None notice shows its words alone.
  return retry.empty() ? notice.what : notice.what + " " + retry;
}

}  // namespace app
