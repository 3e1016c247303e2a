#pragma once
// Reads and replaces of one file that fail, in the test programs linked with vx_failing_fs
// (tests/support/failing_fs.cpp), which stands in for the system's file layer there.
//
// While a FailingRead lives, its next `times` reads of that path answer
// platform::FileRead::Failed, as a read of a file another program holds without read sharing
// does (or throw std::bad_alloc, as a read that runs out of memory). While a FailingReplace
// lives, every platform::ReplaceFileAtomically of that path throws std::system_error and leaves
// the file as it was, as a replace does when another program holds the file open without delete
// sharing or the file is read-only. Every other path goes to the system. One of each at a time.

#include <string>

namespace vx_test {

class FailingRead {
 public:
  enum class How { Fails, Throws };

  explicit FailingRead(std::string path, int times = 1, How how = How::Fails);
  FailingRead(const FailingRead&) = delete;
  FailingRead& operator=(const FailingRead&) = delete;
  ~FailingRead();

  // How many reads of the path failed so far.
  int Failed() const;
};

class FailingReplace {
 public:
  explicit FailingReplace(std::string path);
  FailingReplace(const FailingReplace&) = delete;
  FailingReplace& operator=(const FailingReplace&) = delete;
  ~FailingReplace();

  // How many replaces of the path failed so far.
  int Failed() const;
};

}  // namespace vx_test
