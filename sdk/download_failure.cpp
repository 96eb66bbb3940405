/*
 * Maps libcurl results, HTTP statuses and errno values onto DownloadProblem, and computes the
 * doubling pauses between retries.
 */
#include "sdk/download_failure.h"

#include <algorithm>
#include <cerrno>

namespace HobraSdk {

DownloadProblem classifyTransfer(CURLcode result, long httpStatus) {
  switch (result) {
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CERTPROBLEM: return DownloadProblem::Certificate;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_URL_MALFORMAT: return DownloadProblem::BadRedirect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_QUIC_CONNECT_ERROR:
    case CURLE_PROXY: return DownloadProblem::Unreachable;
    // Results not listed, CURLE_OK included, fall through to the status checks below.
    default: break;
  }
  // A redirect that was not followed (no Location) is as useless as one to a foreign scheme.
  if (httpStatus >= 300 && httpStatus < 400) return DownloadProblem::BadRedirect;
  // Any other nonzero status, 2xx included, counts as a refusal: 404 or 500 give ServerRefused,
  // while 0 gives Unreachable.
  if (httpStatus != 0) return DownloadProblem::ServerRefused;
  return DownloadProblem::Unreachable;
}

DownloadProblem classifyWriteError(int error) {
  // Only ENOSPC and EDQUOT mean a full disk or quota; EACCES, for instance, gives FileUnwritable.
  return error == ENOSPC || error == EDQUOT ? DownloadProblem::DiskFull : DownloadProblem::FileUnwritable;
}

std::chrono::seconds RetryBackoff::next() {
  // Returns the current pause and doubles the stored one up to the cap: 2, 4, 8, 16, 32, 60, 60 s.
  const std::chrono::seconds now = next_;
  next_ = std::min(next_ * 2, kLongest);
  return now;
}

}  // namespace HobraSdk
