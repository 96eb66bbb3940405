#include "platform/browser/owner_thread.h"

#include "platform/window/thread_queue.h"

namespace platform::browser {

OwnerThread::OwnerThread() : queue_(win::ThreadQueue::CurrentShared()) {}

void OwnerThread::Post(std::function<void()> call) const {
  // A sent message without a sender: nobody waits for it, and the owner runs it before its
  // posted messages and input, in order.
  auto sent = std::make_shared<win::SentMessage>();
  sent->call = [call = std::move(call)]() -> LRESULT {
    call();
    return 0;
  };
  queue_->enqueueSent(sent);
}

bool OwnerThread::IsCurrent() const { return queue_->isCurrent(); }

}  // namespace platform::browser
