// ExtractCallback: the part of an extraction callback that does not depend on where items go —
// progress (the total before the bytes done, both to the handler), ratio reports (ignored),
// password requests (no password is known: refused with E_FAIL, "Password is not defined"
// recorded) and the counting of item results. Subclasses supply the output streams.
// Thread-safe (Callback::Guard).
#pragma once

#include "platform/com/com_object.h"
#include "sdk/archive/arc_interfaces.h"
#include "sdk/archive/callback.h"

namespace arc7z {

class ExtractCallback
    : public Callback,
      public platform::ComObject<IArchiveExtractCallback, ICompressProgressInfo, ICryptoGetTextPassword> {
 public:
  HRESULT SetTotal(std::uint64_t total) override;
  HRESULT SetCompleted(const std::uint64_t* completed) override;
  HRESULT SetRatioInfo(const std::uint64_t* inSize, const std::uint64_t* outSize) override;
  HRESULT CryptoGetTextPassword(BSTR* password) override;

 protected:
  explicit ExtractCallback(const ArcArchiveHandler& handler) : Callback(handler) {}
  ~ExtractCallback() override = default;

  // Counts an item result other than OK and records its text. Call with the lock held.
  void countResult(std::int32_t result);
};

}  // namespace arc7z
