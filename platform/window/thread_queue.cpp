/*
 * Runs one message queue per thread: posted messages, messages sent from other threads, X input,
 * the quit request, paint marks and timers. A thread-local guard creates the queue on first use
 * and registers it by thread id; when the thread ends it shuts the queue down, answers waiting
 * senders with 0 and forgets the thread's windows. Other threads add work under `mutex_` and then
 * write the eventfd, which wakes the owner's poll. The owner reads with nextMessage, which serves
 * sent messages first and then takes posted, input, quit, paint and timer messages in that order,
 * polling the eventfd and the X socket when nothing is ready.
 */
#include "platform/window/thread_queue.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <unordered_map>

#include "platform/x11/connection.h"

namespace platform::win {

namespace {

// Entries are weak, so the registry never keeps a queue alive; the thread's exit guard holds the
// owning pointer.
struct Registry {
  std::mutex mutex;
  std::unordered_map<DWORD, std::weak_ptr<ThreadQueue>> queues;
};
Registry& registry() {
  static Registry* r = new Registry;  // never destroyed: threads may end during exit
  return *r;
}

// Zero for both bounds means no filter; otherwise both bounds are inclusive, so (WM_PAINT, 0, 0)
// and (WM_PAINT, WM_PAINT, WM_PAINT) both match.
bool inRange(UINT message, UINT min, UINT max) { return (min == 0 && max == 0) || (message >= min && message <= max); }

}  // namespace

// Ends the thread's queue when the thread ends.
struct ThreadExitGuard {
  std::shared_ptr<ThreadQueue> queue;
  ~ThreadExitGuard() {
    if (queue) queue->shutdown();
  }
};
// The destructor of this thread_local runs as the thread ends, which is what calls shutdown.
thread_local ThreadExitGuard exitGuard;

ThreadQueue::ThreadQueue() : threadId_(GetCurrentThreadId()), wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

ThreadQueue::~ThreadQueue() {
  if (wakeFd_ >= 0) close(wakeFd_);
}

ThreadQueue& ThreadQueue::Current() { return *CurrentShared(); }

// The first call on a thread creates and registers the queue; an entry left under the same thread
// id is overwritten.
std::shared_ptr<ThreadQueue> ThreadQueue::CurrentShared() {
  if (!exitGuard.queue) {
    exitGuard.queue = std::make_shared<ThreadQueue>();
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    r.queues[exitGuard.queue->threadId_] = exitGuard.queue;
  }
  return exitGuard.queue;
}

std::shared_ptr<ThreadQueue> ThreadQueue::Find(DWORD threadId) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  auto it = r.queues.find(threadId);
  if (it == r.queues.end()) return nullptr;
  auto queue = it->second.lock();
  // An entry may outlast its queue or point at one already shut down; both give null.
  return queue && queue->alive() ? queue : nullptr;
}

bool ThreadQueue::isCurrent() const { return exitGuard.queue.get() == this; }

void ThreadQueue::shutdown() {
  // Pending sent messages are swapped out under the lock and answered after it is released, so
  // waking their senders never happens while `mutex_` is held.
  std::deque<std::shared_ptr<SentMessage>> pending;
  {
    std::lock_guard lock(mutex_);
    alive_ = false;
    pending.swap(sent_);
    posted_.clear();
    timers_.clear();
    paint_.clear();
  }
  {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.queues.find(threadId_);
    // The entry is erased only when it still names this queue, since a newer thread with the same
    // id may have replaced it.
    if (it != r.queues.end() && it->second.lock().get() == this) r.queues.erase(it);
  }
  for (auto& sent : pending) {  // senders stop waiting: the answer is 0
    sent->result = 0;
    sent->done = true;
    if (sent->sender) sent->sender->wake();
  }
  ForgetThreadWindows(*this);
  // The connection closes only after the thread's windows are forgotten.
  display_.reset();
}

void ThreadQueue::wake() {
  std::uint64_t one = 1;
  // Each write adds to the eventfd counter, which stays readable until drainWake, so several wakes
  // before one poll still wake it once.
  [[maybe_unused]] auto n = write(wakeFd_, &one, sizeof one);
}

void ThreadQueue::drainWake() {
  std::uint64_t value;
  // The read resets the counter to zero; the descriptor is non-blocking, so an empty counter
  // returns at once instead of blocking.
  [[maybe_unused]] auto n = read(wakeFd_, &value, sizeof value);
}

bool ThreadQueue::post(const MSG& msg) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return false;
    posted_.push_back(msg);
  }
  wake();
  return true;
}

bool ThreadQueue::enqueueSent(const std::shared_ptr<SentMessage>& sent) {
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return false;
    sent_.push_back(sent);
  }
  wake();
  return true;
}

void ThreadQueue::markPaint(HWND hwnd) {
  {
    std::lock_guard lock(mutex_);
    // A window already marked is not added again, so at most one WM_PAINT per window is pending.
    if (std::find(paint_.begin(), paint_.end(), hwnd) != paint_.end()) return;
    paint_.push_back(hwnd);
  }
  wake();
}

void ThreadQueue::clearPaint(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase(paint_, hwnd);
}

void ThreadQueue::dropWindow(HWND hwnd) {
  std::lock_guard lock(mutex_);
  std::erase(paint_, hwnd);
  std::erase_if(timers_, [hwnd](const Timer& t) { return t.hwnd == hwnd; });
  std::erase_if(posted_, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
  std::erase_if(input_, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

UINT_PTR ThreadQueue::setTimer(HWND hwnd, UINT_PTR id, UINT elapseMs, TIMERPROC proc) {
  using namespace std::chrono;
  // Periods under 10 ms are raised to 10 ms; an elapse of 0 fires every 10 ms.
  const milliseconds period(std::max<UINT>(elapseMs, 10));
  {
    std::lock_guard lock(mutex_);
    if (!alive_) return 0;
    if (!hwnd) {  // thread timers get a fresh id unless an existing one is named
      auto existing = std::find_if(timers_.begin(), timers_.end(),
                                   [id](const Timer& t) { return !t.hwnd && t.id == id && id != 0; });
      // A thread timer with id 0 or an id no thread timer has gets the next counter value; calling
      // again with the returned id replaces that timer.
      if (existing == timers_.end()) id = nextTimerId_++;
    }
    auto it =
        std::find_if(timers_.begin(), timers_.end(), [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
    Timer timer{hwnd, id, period, proc, steady_clock::now() + period};
    if (it != timers_.end())
      *it = timer;
    else
      timers_.push_back(timer);
  }
  wake();
  // A window timer named with id 0 is stored as 0 but reported as 1, so the result is nonzero.
  return hwnd ? (id ? id : 1) : id;
}

bool ThreadQueue::killTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard lock(mutex_);
  auto before = timers_.size();
  std::erase_if(timers_, [&](const Timer& t) { return t.hwnd == hwnd && t.id == id; });
  return timers_.size() != before;
}

void ThreadQueue::postQuit(int code) {
  quit_ = true;
  quitCode_ = code;
}

// Each message is popped under the lock and delivered without it, so a handler may post or send;
// messages queued during a delivery are served in the same call.
bool ThreadQueue::serveSent() {
  bool any = false;
  for (;;) {
    std::shared_ptr<SentMessage> sent;
    {
      std::lock_guard lock(mutex_);
      if (sent_.empty()) break;
      sent = sent_.front();
      sent_.pop_front();
    }
    any = true;
    sent->result = DeliverSent(*sent);
    sent->done = true;
    if (sent->sender) sent->sender->wake();
  }
  return any;
}

void ThreadQueue::waitFor(const std::atomic<bool>& done) {
  while (!done) {
    // Draining before serving means a wake that arrives after the serve leaves the counter set, so
    // poll returns at once and `done` is checked again.
    drainWake();
    serveSent();
    if (done) break;
    pollfd fd{wakeFd_, POLLIN, 0};
    poll(&fd, 1, -1);
  }
}

x11::Connection* ThreadQueue::display() {
  // A failed open is tried again only once DISPLAY names another display (a test points it at a
  // server of its own): an attempt may take a second and makes Xlib write on standard error, and
  // some callers ask on every turn of a loop.
  if (!display_) {
    const char* name = std::getenv("DISPLAY");
    std::string wanted = name ? name : "";
    if (displayTried_ != wanted) {
      displayTried_ = std::move(wanted);
      // The callback given to Open posts quit code 1 on this queue.
      display_ = x11::Connection::Open([this] { postQuit(1); });
    }
  }
  // A connection that was lost is kept and returned as null; it is not reopened, because
  // `display_` is still set.
  return display_ && !display_->lost() ? display_.get() : nullptr;
}

void ThreadQueue::pushInput(const MSG& msg) { input_.push_back(msg); }

bool ThreadQueue::takePosted(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  std::lock_guard lock(mutex_);
  for (auto it = posted_.begin(); it != posted_.end(); ++it) {
    if (!inRange(it->message, min, max)) continue;
    // A filter of -1 takes only thread messages (null hwnd); a null filter takes any message; any
    // other filter takes only that window.
    if (filter == reinterpret_cast<HWND>(-1) ? it->hwnd != nullptr : (filter && it->hwnd != filter)) continue;
    *out = *it;
    if (remove) posted_.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::takeInput(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  // No lock: `input_` is filled and read only on the owner thread.
  for (auto it = input_.begin(); it != input_.end(); ++it) {
    if (!inRange(it->message, min, max)) continue;
    if (filter && it->hwnd != filter) continue;
    *out = *it;
    if (remove) input_.erase(it);
    return true;
  }
  return false;
}

bool ThreadQueue::takePaint(MSG* out, HWND filter, UINT min, UINT max) {
  if (!inRange(WM_PAINT, min, max)) return false;
  std::lock_guard lock(mutex_);
  // The mark is not removed here; it stays until clearPaint, so a window that never validates gets
  // WM_PAINT again whenever nothing else is ready.
  for (HWND hwnd : paint_) {
    if (filter && filter != hwnd) continue;
    *out = MSG{hwnd, WM_PAINT, 0, 0, GetTickCount(), {}};
    return true;
  }
  return false;
}

bool ThreadQueue::takeTimer(MSG* out, HWND filter, UINT min, UINT max, bool remove) {
  if (!inRange(WM_TIMER, min, max)) return false;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard lock(mutex_);
  Timer* best = nullptr;
  for (Timer& t : timers_) {
    if (t.due > now || (filter && filter != t.hwnd)) continue;
    // Of all due timers the earliest fires first.
    if (!best || t.due < best->due) best = &t;
  }
  if (!best) return false;
  *out = MSG{best->hwnd, WM_TIMER, best->id, reinterpret_cast<LPARAM>(best->proc), GetTickCount(), {}};
  if (remove) {  // keep the cadence; a late timer fires once and starts over from now
    best->due += best->period;
    // With period 100 and due 1000, a read at 1050 sets due to 1100; a read at 1250 first gives
    // 1100, which is past, so due becomes 1350.
    if (best->due <= now) best->due = now + best->period;
  }
  return true;
}

std::optional<std::chrono::steady_clock::time_point> ThreadQueue::nextTimerDue() {
  std::lock_guard lock(mutex_);
  std::optional<std::chrono::steady_clock::time_point> due;
  for (const Timer& t : timers_)
    if (!due || t.due < *due) due = t.due;
  return due;
}

void ThreadQueue::waitForEvents(std::optional<std::chrono::steady_clock::time_point> until) {
  pollfd fds[2] = {{wakeFd_, POLLIN, 0}, {-1, POLLIN, 0}};
  int count = 1;
  int timeout = -1;
  if (display_ && !display_->lost()) {
    XFlush(display_->display());
    // Xlib may already hold events read from the socket; polling the socket then could block with
    // events pending, so return at once.
    if (XEventsQueued(display_->display(), QueuedAlready) > 0) return;
    fds[1].fd = display_->fd();
    count = 2;
  }
  if (until) {
    // Rounded up: a timeout cut down to whole milliseconds would wake early and spin.
    auto left = std::chrono::ceil<std::chrono::milliseconds>(*until - std::chrono::steady_clock::now());
    // A deadline already past gives a timeout of 0, so poll only checks and returns.
    timeout = static_cast<int>(std::max<std::int64_t>(0, left.count()));
  }
  // Poll is retried only when a signal interrupts it; any other error returns to the caller's
  // loop.
  while (poll(fds, count, timeout) < 0 && errno == EINTR) {
  }
}

bool ThreadQueue::nextMessage(MSG* out, HWND filter, UINT min, UINT max, bool remove, bool wait) {
  for (;;) {
    drainWake();
    serveSent();
    if (takePosted(out, filter, min, max, remove)) break;
    if (display_ && !display_->lost()) PumpDisplay(*this);
    if (takeInput(out, filter, min, max, remove)) break;
    // Quit is reported only after posted and input messages are empty, and before paint and
    // timers.
    if (quit_) {
      *out = MSG{nullptr, WM_QUIT, static_cast<WPARAM>(quitCode_), 0, GetTickCount(), {}};
      // A peek leaves the quit request in place, so a later removing read still gets WM_QUIT.
      if (remove) quit_ = false;
      break;
    }
    if (takePaint(out, filter, min, max)) break;
    if (takeTimer(out, filter, min, max, remove)) break;
    if (!wait) return false;
    waitForEvents(nextTimerDue());
  }
  lastTime_ = out->time;
  return true;
}

}  // namespace platform::win
