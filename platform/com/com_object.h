// ComObject<Interfaces...>: reference counting and QueryInterface for a class that implements
// COM-style interfaces.
//
// Each interface names its identifier (`static constexpr const IID& iid`) and the interface it
// extends (`using Base`), so QueryInterface answers IUnknown, every listed interface and every
// interface that a listed one extends, with the pointer adjusted to that interface. The object is
// created with new and deleted by its last Release. AddRef and Release are safe from any thread.
#pragma once

#include <atomic>
#include <type_traits>

#include "platform/com/unknown.h"

namespace platform {

template <class... Interfaces>
class ComObject : public Interfaces... {
 public:
  HRESULT QueryInterface(REFIID iid, void** object) override {
    if (!object) return E_POINTER;
    void* found = nullptr;
    if (iid == IID_IUnknown) found = static_cast<IUnknown*>(static_cast<First*>(this));
    ((found = found ? found : Find<Interfaces>(this, iid)), ...);
    *object = found;
    if (!found) return E_NOINTERFACE;
    AddRef();
    return S_OK;
  }
  ULONG AddRef() override { return references_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    ULONG left = references_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

 private:
  template <class I, class... Rest>
  struct FirstOf {
    using type = I;
  };
  using First = typename FirstOf<Interfaces...>::type;

  // The interface I of `self`, or one that I extends, when it has the identifier iid.
  template <class I, class Self>
  static void* Find(Self* self, REFIID iid) {
    I* as = static_cast<I*>(self);
    if (iid == I::iid) return as;
    if constexpr (!std::is_same_v<typename I::Base, IUnknown>) return Find<typename I::Base>(as, iid);
    return nullptr;
  }

  std::atomic<ULONG> references_{1};
};

}  // namespace platform
