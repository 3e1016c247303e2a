#pragma once
// Hands work from a worker thread to the thread that created the hand-off (the UI thread) and
// waits until it has run there, in the manner of a thread-synchronisation call.
//
// On Windows the hand-off is a message-only window that belongs to the creating thread: the
// thread's ordinary message loop runs the work, so the centre's window needs nothing extra.
// Natively the work waits in a queue that the creating thread empties with Pump().

#include <functional>
#include <memory>

namespace platform {

class UiThreadHandoff {
 public:
  virtual ~UiThreadHandoff() = default;
  // On a worker thread: runs `work` on the owning thread and returns once it has run there. An
  // exception that leaves `work` is passed on to the caller here. False, with `work` not run,
  // when the owning thread can no longer take work (the hand-off is being destroyed).
  virtual bool RunAndWait(const std::function<void()>& work) = 0;
  // On the owning thread: runs the work that waits, first waiting up to wait_ms for some to
  // arrive; the number of pieces run. On Windows this dispatches all of the thread's pending
  // messages, as its message loop would.
  virtual int Pump(int wait_ms) = 0;
};

// A hand-off owned by the calling thread.
std::unique_ptr<UiThreadHandoff> NewUiThreadHandoff();

}  // namespace platform
