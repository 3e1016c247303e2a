/*
 * Serves the local wall-clock time from GetLocalTime, converted by FromSystemTime, as the Clock
 * that NewSystemClock returns.
 */
#include <windows.h>

#include "platform/clock.h"
#include "platform/win_time.h"

namespace platform {
namespace {

class WinClock : public Clock {
 public:
  LocalTime Now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return FromSystemTime(st);
  }
};

}  // namespace

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<WinClock>(); }

}  // namespace platform
