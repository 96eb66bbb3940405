/*
 * Checks the download's pure decision functions. classifyTransfer turns a libcurl result and an
 * HTTP status into the problem reported to the player. classifyWriteError turns an errno into a
 * problem, and RetryBackoff yields the delays between retries.
 */
#include "sdk/download_failure.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

namespace {

using HobraSdk::DownloadProblem;

// The curl result outranks a 302 for network errors: a refused connection after a redirect is
// Unreachable. A 302 with success, an unsupported protocol or too many redirects is BadRedirect. A
// status of 400 or more is ServerRefused even when curl reports success or a write error, and so
// is a clean 200 that delivered nothing.
TEST(ClassifyTransfer, NamesWhatThePlayerIsTold) {
  const struct {
    CURLcode result;
    long status;
    DownloadProblem problem;
  } cases[] = {
      {CURLE_PEER_FAILED_VERIFICATION, 0, DownloadProblem::Certificate},
      {CURLE_SSL_CACERT_BADFILE, 0, DownloadProblem::Certificate},
      {CURLE_SSL_ISSUER_ERROR, 0, DownloadProblem::Certificate},
      {CURLE_UNSUPPORTED_PROTOCOL, 302, DownloadProblem::BadRedirect},  // a redirect to file: or ftp:
      {CURLE_TOO_MANY_REDIRECTS, 302, DownloadProblem::BadRedirect},
      {CURLE_OK, 302, DownloadProblem::BadRedirect},  // a redirect without a Location
      {CURLE_COULDNT_RESOLVE_HOST, 0, DownloadProblem::Unreachable},
      {CURLE_COULDNT_CONNECT, 0, DownloadProblem::Unreachable},
      {CURLE_COULDNT_CONNECT, 302, DownloadProblem::Unreachable},  // the redirect's target is down
      {CURLE_OPERATION_TIMEDOUT, 200, DownloadProblem::Unreachable},
      {CURLE_RECV_ERROR, 0, DownloadProblem::Unreachable},
      {CURLE_GOT_NOTHING, 0, DownloadProblem::Unreachable},
      {CURLE_PARTIAL_FILE, 206, DownloadProblem::Unreachable},
      {CURLE_SSL_CONNECT_ERROR, 0, DownloadProblem::Unreachable},
      {CURLE_HTTP2_STREAM, 0, DownloadProblem::Unreachable},
      {CURLE_OK, 404, DownloadProblem::ServerRefused},
      {CURLE_WRITE_ERROR, 503, DownloadProblem::ServerRefused},  // its error page was refused
      {CURLE_HTTP_RETURNED_ERROR, 403, DownloadProblem::ServerRefused},
      {CURLE_OK, 200, DownloadProblem::ServerRefused},  // a clean answer without a byte
  };
  // Each failure message prints the curl error text and the status, so the failing row can be
  // identified.
  for (const auto& c : cases)
    EXPECT_EQ(HobraSdk::classifyTransfer(c.result, c.status), c.problem)
        << curl_easy_strerror(c.result) << ", status " << c.status;
}

TEST(ClassifyWriteError, AFullDiskOrQuotaIsDiskFullAndTheRestUnwritable) {
  EXPECT_EQ(HobraSdk::classifyWriteError(ENOSPC), DownloadProblem::DiskFull);
  EXPECT_EQ(HobraSdk::classifyWriteError(EDQUOT), DownloadProblem::DiskFull);
  // Any other errno, whether permission, read-only, I/O, missing path or directory, counts as
  // FileUnwritable.
  for (int error : {EACCES, EROFS, EIO, ENOENT, EISDIR})
    EXPECT_EQ(HobraSdk::classifyWriteError(error), DownloadProblem::FileUnwritable) << error;
}

TEST(RetryBackoff, DoublesFromTwoSecondsUpToAMinuteAndStartsAgainAfterAReset) {
  HobraSdk::RetryBackoff backoff;
  std::vector<long> delays;
  for (int i = 0; i < 8; ++i) delays.push_back(backoff.next().count());
  // The delay doubles from 2 s, and 64 is capped to 60. After reset the sequence starts again at
  // 2.
  EXPECT_EQ(delays, (std::vector<long>{2, 4, 8, 16, 32, 60, 60, 60}));
  backoff.reset();
  EXPECT_EQ(backoff.next().count(), 2);
  EXPECT_EQ(backoff.next().count(), 4);
}

}  // namespace
