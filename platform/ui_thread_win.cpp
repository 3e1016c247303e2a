// The UI-thread hand-off on Windows: work is posted to a message-only window of the owning
// thread, whose message loop runs it; the worker waits on an event.
#include <windows.h>

#include <exception>
#include <mutex>
#include <set>

#include "platform/ui_thread.h"
#include "platform/win_handle.h"

namespace platform {
namespace {

// A message number in the application range, so the system never sends it; its lParam carries a
// pointer to a Work on the waiting worker's stack.
constexpr UINT kRunWork = WM_APP + 0x2A1;
constexpr wchar_t kClassName[] = L"VxUiThreadHandoff";

class WindowHandoff : public UiThreadHandoff {
 public:
  WindowHandoff() {
    // The class is registered once per process by this local static. If that fails, atom stays 0
    // for every later instance, no window is made, and RunAndWait returns false.
    static const ATOM atom = [] {
      WNDCLASSEXW wc{};
      wc.cbSize = sizeof wc;
      wc.lpfnWndProc = &WindowHandoff::Proc;
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.lpszClassName = kClassName;
      return RegisterClassExW(&wc);
    }();
    if (atom) {
      hwnd_.Reset(CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                  GetModuleHandleW(nullptr), nullptr));
    }
    // Proc finds this object through the window's user data. The window belongs to the
    // constructing thread, so the work runs inside that thread's message loop (Pump).
    if (hwnd_) SetWindowLongPtrW(hwnd_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  }

  ~WindowHandoff() override {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      closed_ = true;
      // Each worker still waiting is woken with ran false, so its RunAndWait returns false instead
      // of blocking forever. closed_ turns away any later call.
      for (Work* w : pending_) {
        w->ran = false;
        SetEvent(w->done.get());
      }
      pending_.clear();
    }
    if (hwnd_) {
      // The back pointer is cleared before the window goes, so a kRunWork message still queued
      // reaches Proc with no object and is dropped.
      SetWindowLongPtrW(hwnd_.get(), GWLP_USERDATA, 0);
      hwnd_.Reset();
    }
  }

  bool RunAndWait(const std::function<void()>& work) override {
    Work w;
    w.fn = &work;
    // Manual reset, initially unsignalled; only Run or the destructor sets it.
    w.done.Reset(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    if (!w.done) return false;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Registering under the lock lets the destructor see and release this Work if it runs before
      // the message is handled.
      if (closed_ || !hwnd_) return false;
      pending_.insert(&w);
    }
    if (!PostMessageW(hwnd_.get(), kRunWork, 0, reinterpret_cast<LPARAM>(&w))) {
      std::lock_guard<std::mutex> lock(mutex_);
      // A zero count means the destructor has already released w and set its event, so the wait
      // below returns at once.
      if (pending_.erase(&w) == 1) return false;  // not taken meanwhile by the destructor
    }
    // w lives on this stack, so the call must not return until Run or the destructor has finished
    // with it.
    WaitForSingleObject(w.done.get(), INFINITE);
    // An error is only set by a run that happened, and it is thrown here on the worker's thread.
    if (w.ran && w.error) std::rethrow_exception(w.error);
    return w.ran;
  }

  int Pump(int wait_ms) override {
    // Waits until input arrives or wait_ms passes (-1 converts to INFINITE), then drains the whole
    // queue. The result is how many kRunWork items ran in this call.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(wait_ms), QS_ALLINPUT);
    const int before = ran_;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    return ran_ - before;
  }

 private:
  struct Work {
    const std::function<void()>* fn = nullptr;
    OwnedHandle done;
    bool ran = false;
    std::exception_ptr error;
  };

  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == kRunWork) {
      auto* self = reinterpret_cast<WindowHandoff*>(GetWindowLongPtrW(h, GWLP_USERDATA));
      if (self) self->Run(reinterpret_cast<Work*>(lp));
      return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
  }

  void Run(Work* w) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Whichever of Run and the destructor removes w from the set is the only one to signal it.
      if (pending_.erase(w) != 1) return;  // released by the destructor already
    }
    // No exception may cross the system's message dispatch: it is handed to the waiting worker.
    try {
      (*w->fn)();
    } catch (...) {
      w->error = std::current_exception();
    }
    // Set before SetEvent, so the worker reads it only after the wait.
    w->ran = true;
    ++ran_;
    SetEvent(w->done.get());
  }

  OwnedWindow hwnd_;
  std::mutex mutex_;
  std::set<Work*> pending_;
  bool closed_ = false;
  int ran_ = 0;  // only touched on the owning thread
};

}  // namespace

std::unique_ptr<UiThreadHandoff> NewUiThreadHandoff() { return std::make_unique<WindowHandoff>(); }

}  // namespace platform
