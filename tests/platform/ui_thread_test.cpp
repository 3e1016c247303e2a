// The hand-off of work from a worker thread to the thread that owns the window
// (platform/ui_thread.h).
#include "platform/ui_thread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace vx_test {
namespace {

TEST(UiHandoff, WorkRunsOnTheOwningThreadAndItsExceptionReachesTheWorker) {
  auto ui = platform::NewUiThreadHandoff();
  const auto owner = std::this_thread::get_id();
  std::thread::id ran_on;
  bool returned = false;
  std::string passed_on;
  // Each RunAndWait blocks the worker until this thread's Pump runs the work; the first call's
  // result is kept in returned.
  std::thread worker([&] {
    returned = ui->RunAndWait([&] { ran_on = std::this_thread::get_id(); });
    try {
      // The exception is thrown on the owning thread and thrown again in the worker by RunAndWait,
      // which is why the catch is here.
      ui->RunAndWait([] { throw std::runtime_error("from the UI thread"); });
    } catch (const std::runtime_error& e) {
      passed_on = e.what();
    }
  });
  int ran = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ran < 2 && std::chrono::steady_clock::now() < deadline) ran += ui->Pump(20);
  worker.join();
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(returned);
  EXPECT_EQ(ran_on, owner);
  EXPECT_EQ(passed_on, "from the UI thread");
}

}  // namespace
}  // namespace vx_test
