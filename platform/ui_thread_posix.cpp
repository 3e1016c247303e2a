// The UI-thread hand-off natively: a queue that the owning thread empties with Pump().
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "platform/ui_thread.h"

namespace platform {
namespace {

// Workers queue pointers to Work objects held on their own stacks, and Pump runs them and marks
// each one Ran. Each pointer stays valid because its worker blocks until the state leaves Waiting.
class QueuedHandoff : public UiThreadHandoff {
 public:
  ~QueuedHandoff() override {
    std::lock_guard<std::mutex> lock(shared_->mutex);
    shared_->closed = true;
    // The queued workers wake, see Refused and return false without their work having run.
    for (Work* w : shared_->queue) w->state = Work::State::Refused;
    shared_->queue.clear();
    shared_->done.notify_all();
  }

  bool RunAndWait(const std::function<void()>& work) override {
    // The worker keeps the queue alive while it waits: the hand-off may go meanwhile.
    const std::shared_ptr<Shared> shared = shared_;
    Work w;
    w.fn = &work;
    std::unique_lock<std::mutex> lock(shared->mutex);
    if (shared->closed) return false;
    shared->queue.push_back(&w);
    shared->arrived.notify_all();
    // The predicate is needed because done is shared: a notification for another worker's work
    // must not end this wait.
    shared->done.wait(lock, [&] { return w.state != Work::State::Waiting; });
    if (w.state == Work::State::Refused) return false;
    if (w.error) std::rethrow_exception(w.error);
    return true;
  }

  int Pump(int wait_ms) override {
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // The wait ends early once work arrives. If wait_ms passes with an empty queue, Pump returns
    // 0.
    s.arrived.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return !s.queue.empty(); });
    int count = 0;
    while (!s.queue.empty()) {
      Work* w = s.queue.front();
      s.queue.pop_front();
      // The mutex is released while the work runs, so workers can queue more in the meantime; this
      // loop then runs that work in the same call.
      lock.unlock();
      std::exception_ptr error;
      try {
        (*w->fn)();
      } catch (...) {
        error = std::current_exception();
      }
      // The lock is taken again before state and error are written, because the worker reads them
      // under the mutex.
      lock.lock();
      w->error = error;
      w->state = Work::State::Ran;
      ++count;
      s.done.notify_all();
    }
    return count;
  }

 private:
  struct Work {
    enum class State { Waiting, Ran, Refused };
    const std::function<void()>* fn = nullptr;
    State state = State::Waiting;
    std::exception_ptr error;
  };
  struct Shared {
    std::mutex mutex;
    std::condition_variable arrived;
    std::condition_variable done;
    std::deque<Work*> queue;
    bool closed = false;
  };
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
};

}  // namespace

std::unique_ptr<UiThreadHandoff> NewUiThreadHandoff() { return std::make_unique<QueuedHandoff>(); }

}  // namespace platform
