// The system's file layer (platform/fs_<os>.cpp) for the test programs, with ReadFileContents and
// ReplaceFileAtomically able to fail for one path (tests/support/failing_fs.h). The system's
// source is compiled here once more with those two renamed; the test programs link this object
// before vx_platform, so the linker takes every file function from here and none from the
// system's object in vx_platform. Nothing of this is in the shipped programs.
#include "tests/support/failing_fs.h"

#include <mutex>
#include <new>
#include <system_error>

#include "platform/fs.h"

#define ReadFileContents SystemReadFileContents
#define ReplaceFileAtomically SystemReplaceFileAtomically
#ifdef _WIN32
#include "platform/fs_win.cpp"
#else
#include "platform/fs_posix.cpp"
#endif
#undef ReadFileContents
#undef ReplaceFileAtomically

namespace {

struct Failures {
  std::mutex mutex;
  std::string read_path;
  int reads_to_fail = 0;
  int reads_failed = 0;
  vx_test::FailingRead::How read_how = vx_test::FailingRead::How::Fails;
  std::string replace_path;
  int replaces_failed = 0;
};

Failures& State() {
  static Failures failures;
  return failures;
}

}  // namespace

namespace platform {

FileRead ReadFileContents(const std::string& path, std::string& out) {
  vx_test::FailingRead::How how;
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().reads_to_fail == 0 || path != State().read_path) {
      return SystemReadFileContents(path, out);
    }
    --State().reads_to_fail;
    ++State().reads_failed;
    how = State().read_how;
  }
  if (how == vx_test::FailingRead::How::Throws) throw std::bad_alloc();
  return FileRead::Failed;
}

void ReplaceFileAtomically(const std::string& path, std::string_view contents) {
  {
    std::lock_guard<std::mutex> lock(State().mutex);
    if (State().replace_path.empty() || path != State().replace_path) {
      return SystemReplaceFileAtomically(path, contents);
    }
    ++State().replaces_failed;
  }
  throw std::system_error(std::make_error_code(std::errc::permission_denied),
                          "cannot replace " + path);
}

}  // namespace platform

namespace vx_test {

FailingRead::FailingRead(std::string path, int times, How how) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().read_path = std::move(path);
  State().reads_to_fail = times;
  State().reads_failed = 0;
  State().read_how = how;
}

FailingRead::~FailingRead() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().read_path.clear();
  State().reads_to_fail = 0;
}

int FailingRead::Failed() const {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().reads_failed;
}

FailingReplace::FailingReplace(std::string path) {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().replace_path = std::move(path);
  State().replaces_failed = 0;
}

FailingReplace::~FailingReplace() {
  std::lock_guard<std::mutex> lock(State().mutex);
  State().replace_path.clear();
}

int FailingReplace::Failed() const {
  std::lock_guard<std::mutex> lock(State().mutex);
  return State().replaces_failed;
}

}  // namespace vx_test
