// The UI-thread hand-off natively: a queue that the owning thread empties with Pump().
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>

#include "platform/ui_thread.h"

namespace platform {
namespace {

class QueuedHandoff : public UiThreadHandoff {
 public:
  ~QueuedHandoff() override {
    std::lock_guard<std::mutex> lock(mutex_);
    closed_ = true;
    for (Work* w : queue_) w->state = Work::State::Refused;
    queue_.clear();
    done_.notify_all();
  }

  bool RunAndWait(const std::function<void()>& work) override {
    Work w;
    w.fn = &work;
    std::unique_lock<std::mutex> lock(mutex_);
    if (closed_) return false;
    queue_.push_back(&w);
    arrived_.notify_all();
    done_.wait(lock, [&] { return w.state != Work::State::Waiting; });
    if (w.state == Work::State::Refused) return false;
    if (w.error) std::rethrow_exception(w.error);
    return true;
  }

  int Pump(int wait_ms) override {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(wait_ms), [&] { return !queue_.empty(); });
    int count = 0;
    while (!queue_.empty()) {
      Work* w = queue_.front();
      queue_.pop_front();
      lock.unlock();
      std::exception_ptr error;
      try {
        (*w->fn)();
      } catch (...) {
        error = std::current_exception();
      }
      lock.lock();
      w->error = error;
      w->state = Work::State::Ran;
      ++count;
      done_.notify_all();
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
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::condition_variable done_;
  std::deque<Work*> queue_;
  bool closed_ = false;
};

}  // namespace

std::unique_ptr<UiThreadHandoff> NewUiThreadHandoff() { return std::make_unique<QueuedHandoff>(); }

}  // namespace platform
