// What the player reads for each failure, and when it is tried again.
#include <gtest/gtest.h>

#include <thread>

#include "app/lib/latest_value.h"
#include "app/lib/player_messages.h"

namespace {

using app::PlayerNotice;
using HobraSdk::DownloadFailure;
using HobraSdk::DownloadProblem;
using Retry = PlayerNotice::Retry;
using std::chrono::seconds;

TEST(PlayerMessages, FailedPackageQueries) {
  struct Case {
    std::string message;  // what the package query reported
    std::string shown;
  } cases[] = {
      {"请求后端服务失败。", "서버에 연결할 수 없습니다."},
      {"curl初始化失败。", "서버에 연결할 수 없습니다."},
      {"解析服务器返回结果错误。", "서버의 응답을 읽을 수 없습니다."},
      // The JSON reader's texts for an answer with values of the wrong type.
      {"Value is not convertible to Int.", "서버의 응답을 읽을 수 없습니다."},
      {"Type is not convertible to string", "서버의 응답을 읽을 수 없습니다."},
      {"in Json::Value::operator[](char const*)const: requires objectValue or nullValue",
       "서버의 응답을 읽을 수 없습니다."},
      {"double out of Int range", "서버의 응답을 읽을 수 없습니다."},
      {"LargestUInt out of Int range", "서버의 응답을 읽을 수 없습니다."},
      // The service's own "msg" for a "code" that is not 0.
      {"游戏维护中", "서버 오류: 游戏维护中"},
      {"out of service until 12:00", "서버 오류: out of service until 12:00"},
      {"Value", "서버 오류: Value"},
      {"", "서버가 요청을 거절했습니다."},
  };
  for (const auto& c : cases) {
    const PlayerNotice notice = app::QueryFailureNotice(c.message, seconds(4));
    EXPECT_EQ(notice, (PlayerNotice{c.shown, Retry::ByLauncher, seconds(4)})) << c.message;
  }
}

TEST(PlayerMessages, DownloadFailuresAreRetriedByTheDownloader) {
  struct Case {
    DownloadFailure failure;
    std::string shown;
  } cases[] = {
      {{DownloadProblem::SizeUnknown, 0, "", seconds(2)}, "게임 파일의 크기를 알 수 없습니다. 2초 후 다시 시도합니다."},
      {{DownloadProblem::ServerRefused, 404, "", seconds(10)},
       "서버가 파일을 거부했습니다 (HTTP 404). 10초 후 다시 시도합니다."},
      {{DownloadProblem::ServerRefused, 503, "", seconds(60)},
       "서버가 파일을 거부했습니다 (HTTP 503). 60초 후 다시 시도합니다."},
      {{DownloadProblem::Certificate, 0, "", seconds(4)}, "서버 인증서를 확인할 수 없습니다. 4초 후 다시 시도합니다."},
      {{DownloadProblem::Unreachable, 0, "", seconds(8)}, "서버에 연결할 수 없습니다. 8초 후 다시 시도합니다."},
      {{DownloadProblem::BadRedirect, 302, "", seconds(2)},
       "다운로드 주소가 올바르지 않습니다. 2초 후 다시 시도합니다."},
      {{DownloadProblem::DiskFull, 0, "", seconds(16)}, "디스크 공간이 부족합니다. 16초 후 다시 시도합니다."},
      {{DownloadProblem::FileUnwritable, 0, "", seconds(2)}, "게임 파일을 저장할 수 없습니다. 2초 후 다시 시도합니다."},
  };
  for (const auto& c : cases) {
    const PlayerNotice notice = app::DownloadFailureNotice(c.failure);
    EXPECT_EQ(notice.retry, Retry::ByDownloader) << c.shown;
    EXPECT_EQ(notice.retryIn, c.failure.retryIn) << c.shown;
    EXPECT_EQ(app::ShownText(notice, c.failure.retryIn), c.shown);
  }
}

// Short of room before a download or an unpacking: how much is needed and free, and no countdown,
// since the launcher goes on by itself as soon as there is room.
TEST(PlayerMessages, NotEnoughRoomSaysHowMuchAndWaitsForRoom) {
  DownloadFailure failure{DownloadProblem::NotEnoughRoom, 0, "", seconds(5)};
  failure.neededBytes = 6'462'597'532;
  failure.availableBytes = 1'234'567'890;
  const PlayerNotice notice = app::DownloadFailureNotice(failure);
  EXPECT_EQ(notice, app::NotEnoughRoomNotice(6'462'597'532, 1'234'567'890));
  EXPECT_EQ(notice.retry, Retry::WhenThereIsRoom);
  EXPECT_FALSE(app::CountsDown(notice));
  EXPECT_EQ(app::ShownText(notice, seconds(5)),
            "디스크 공간이 부족합니다. 필요: 6.5 GB, 남은 공간: 1.2 GB 공간이 확보되면 자동으로 계속합니다.");
  EXPECT_TRUE(app::CountsDown(app::DownloadFailureNotice({DownloadProblem::DiskFull, 0, "", seconds(2)})));
}

TEST(PlayerMessages, UnpackingFailures) {
  EXPECT_EQ(app::UnpackFailureNotice(), (PlayerNotice{"게임 패키지를 풀 수 없어 다시 받습니다.", Retry::None}));
  EXPECT_EQ(app::NoRoomToUnpackNotice(seconds(8)),
            (PlayerNotice{"디스크 공간이 부족합니다.", Retry::ByLauncher, seconds(8)}));
  EXPECT_EQ(app::DamagedPackageNotice(),
            (PlayerNotice{"게임 패키지가 손상되었습니다. 런처를 다시 시작해 주세요.", Retry::None}));
  // Sizes past 4 GiB compare as they are.
  EXPECT_TRUE(app::UnpackFailedForRoom(5'000'000'000ull, 5'000'000'001ull));
  EXPECT_FALSE(app::UnpackFailedForRoom(5'000'000'001ull, 5'000'000'001ull));
  EXPECT_FALSE(app::UnpackFailedForRoom(10ull << 30, 1ull << 30));
}

TEST(PlayerMessages, TheCountdownEndsInTryingAgain) {
  const PlayerNotice query = app::QueryFailureNotice("请求后端服务失败。", seconds(60));
  EXPECT_EQ(app::RetryText(query, seconds(60)), "60초 후 다시 시도합니다.");
  EXPECT_EQ(app::RetryText(query, seconds(1)), "1초 후 다시 시도합니다.");
  EXPECT_EQ(app::RetryText(query, seconds(0)), "다시 시도하는 중입니다.");
  EXPECT_EQ(app::ShownText(query, seconds(0)), "서버에 연결할 수 없습니다. 다시 시도하는 중입니다.");
  // A message that tries nothing again says no more than what happened.
  EXPECT_EQ(app::RetryText(app::DamagedPackageNotice(), seconds(5)), "");
  EXPECT_EQ(app::ShownText(app::DamagedPackageNotice(), seconds(5)), app::DamagedPackageNotice().what);
}

TEST(LatestValue, KeepsTheNewestAndWakesOnce) {
  app::LatestValue<PlayerNotice> mailbox;
  int wakes = 0;
  std::thread worker([&] {
    for (int i = 0; i < 1000; ++i) wakes += mailbox.offer(PlayerNotice{std::to_string(i)});
  });
  worker.join();
  EXPECT_EQ(wakes, 1);
  EXPECT_EQ(mailbox.take()->what, "999");
  EXPECT_FALSE(mailbox.take().has_value());
  EXPECT_TRUE(mailbox.offer(PlayerNotice{}));  // taken: the next offer wakes the consumer again
}

}  // namespace
