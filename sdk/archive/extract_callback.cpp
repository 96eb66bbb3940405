/*
 * Forwards the library's progress and result calls to the handler and the shared error state, with
 * each entry point run through Guard.
 */
#include "sdk/archive/extract_callback.h"

namespace arc7z {

HRESULT ExtractCallback::SetTotal(std::uint64_t total) {
  return Guard([&] {
    handler_.reportTotal(total);
    return S_OK;
  });
}

HRESULT ExtractCallback::SetCompleted(const std::uint64_t* completed) {
  return Guard([&] {
    // A null completed pointer reports nothing.
    if (completed) handler_.reportProgress(*completed);
    return S_OK;
  });
}

HRESULT ExtractCallback::SetRatioInfo(const std::uint64_t*, const std::uint64_t*) { return S_OK; }

HRESULT ExtractCallback::CryptoGetTextPassword(BSTR* password) {
  return Guard([&] {
    *password = nullptr;
    // The error is recorded but not counted, so the error count stays as it was.
    recordError(L"Password is not defined");
    return E_FAIL;
  });
}

void ExtractCallback::countResult(std::int32_t result) {
  switch (result) {
    case NOperationResult::kOK: return;
    case NOperationResult::kUnsupportedMethod: countError(L"Unsupported Method"); break;
    case NOperationResult::kDataError: countError(L"Data Error"); break;
    case NOperationResult::kCRCError: countError(L"CRC Failed"); break;
    // Any result code not listed here counts as an unknown error.
    default: countError(L"Unknown Error"); break;
  }
}

}  // namespace arc7z
