// ComPtr<T>: owns one reference to a COM-style object and releases it when it goes.
// Not thread-safe itself; the object it points to decides its own threading.
#pragma once

#include <utility>

namespace platform {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference the caller already holds (a new object, or one handed out by AddRef).
  static ComPtr Adopt(T* object) {
    ComPtr p;
    p.object_ = object;
    return p;
  }
  ComPtr(const ComPtr& other) : object_(other.object_) {
    if (object_) object_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(object_, other.object_);
    return *this;
  }
  ~ComPtr() { reset(); }

  void reset() {
    if (T* old = std::exchange(object_, nullptr)) old->Release();
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }
  // Hands out a new reference, as an out-parameter of an interface method expects.
  T* share() const {
    if (object_) object_->AddRef();
    return object_;
  }
  // Address of the empty pointer, for calls that hand back a new reference.
  T** put() {
    reset();
    return &object_;
  }

 private:
  T* object_ = nullptr;
};

}  // namespace platform
