// Detached threads natively: POSIX threads with a set stack size.
#include <pthread.h>

#include <cerrno>
#include <new>
#include <system_error>

#include "platform/thread.h"

namespace platform {
namespace {

// Handed to the new thread on the heap, so it outlives StartDetachedThread; Entry owns it once
// pthread_create succeeds.
struct Start {
  ThreadFunction run;
  void* arg;
};

void* Entry(void* p) {
  // Copied out and freed before run is called, so the block goes whatever run then does.
  const Start start = *static_cast<Start*>(p);
  delete static_cast<Start*>(p);
  start.run(start.arg);
  return nullptr;
}

}  // namespace

void StartDetachedThread(std::size_t stack_size, ThreadFunction run, void* arg, const char* what) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) throw std::system_error(ENOMEM, std::generic_category());
  pthread_attr_setstacksize(&attr, stack_size);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  auto* start = new (std::nothrow) Start{run, arg};
  if (!start) {
    pthread_attr_destroy(&attr);
    throw std::system_error(ENOMEM, std::generic_category());
  }
  pthread_t id;
  const int rc = pthread_create(&id, &attr, &Entry, start);
  // Destroying the attributes does not affect a thread already created with them.
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // No thread was created, so the block is still this caller's to free.
    delete start;
    throw std::system_error(rc, std::generic_category(), what);
  }
}

}  // namespace platform
