// Detached threads on Windows: a thread of the C runtime with the stack size given, whose handle
// is closed at once.
#include <process.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>

#include "platform/thread.h"
#include "platform/win_handle.h"

namespace platform {
namespace {

struct Start {
  ThreadFunction run;
  void* arg;
};

unsigned __stdcall Entry(void* p) {
  const Start start = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  start.run(start.arg);
  return 0;
}

}  // namespace

void StartDetachedThread(std::size_t stack_size, ThreadFunction run, void* arg, const char* what) {
  auto* start = new (std::nothrow) Start{run, arg};
  if (!start) throw std::system_error(ENOMEM, std::generic_category());
  errno = 0;
  const std::uintptr_t handle =
      _beginthreadex(nullptr, static_cast<unsigned>(stack_size), &Entry, start, 0, nullptr);
  if (handle == 0) {
    const int error = errno != 0 ? errno : EAGAIN;
    delete start;
    throw std::system_error(error, std::generic_category(), what);
  }
  // Detached: the handle is closed at once and the thread runs on alone.
  const OwnedHandle thread(reinterpret_cast<HANDLE>(handle));
}

}  // namespace platform
