#pragma once
// Reads of one file that fail, as a read of a file another program holds without read sharing
// does: while a FailingRead lives, its next `times` reads of that path answer
// platform::FileRead::Failed (or throw std::bad_alloc, as a read that runs out of memory); every
// other read goes to the system. One FailingRead at a time.

#include <atomic>
#include <mutex>
#include <new>
#include <string>

#include "platform/fs.h"

namespace vx_test {

class FailingRead {
 public:
  enum class How { Fails, Throws };

  explicit FailingRead(std::string path, int times = 1, How how = How::Fails) {
    std::lock_guard<std::mutex> lock(State().mutex);
    State().path = std::move(path);
    State().remaining = times;
    State().failed = 0;
    State().how = how;
    previous_ = platform::SetFileReadHookForTests(&Read);
  }
  FailingRead(const FailingRead&) = delete;
  FailingRead& operator=(const FailingRead&) = delete;
  ~FailingRead() { platform::SetFileReadHookForTests(previous_); }

  // How many reads of the path failed so far.
  int Failed() const {
    std::lock_guard<std::mutex> lock(State().mutex);
    return State().failed;
  }

 private:
  struct Shared {
    std::mutex mutex;
    std::string path;
    int remaining = 0;
    int failed = 0;
    How how = How::Fails;
  };
  static Shared& State() {
    static Shared shared;
    return shared;
  }
  static platform::FileRead Read(const std::string& path, std::string& out) {
    How how;
    {
      std::lock_guard<std::mutex> lock(State().mutex);
      if (path != State().path || State().remaining == 0) {
        return platform::SystemReadFile(path, out);
      }
      --State().remaining;
      ++State().failed;
      how = State().how;
    }
    if (how == How::Throws) throw std::bad_alloc();
    return platform::FileRead::Failed;
  }

  platform::FileReadHook previous_ = nullptr;
};

}  // namespace vx_test
