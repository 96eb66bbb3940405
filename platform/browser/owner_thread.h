// Runs work on the thread that created an object, through that thread's message queue: the way
// a browser object's events reach its apartment.
//
// A call posted here runs the next time the owner thread takes messages (GetMessageW,
// PeekMessageW) or waits in SendMessageW, in the order posted. Post is safe from any thread;
// calls posted after the owner thread ended are dropped.
#pragma once

#include <functional>
#include <memory>

namespace platform::win {
class ThreadQueue;
}

namespace platform::browser {

class OwnerThread {
 public:
  OwnerThread();  // the calling thread
  void Post(std::function<void()> call) const;
  bool IsCurrent() const;

 private:
  std::shared_ptr<win::ThreadQueue> queue_;
};

}  // namespace platform::browser
