/*
 * Reads the local wall-clock time through gettimeofday and localtime_r and serves it as the Clock
 * that NewSystemClock returns.
 */
#include <sys/time.h>

#include <ctime>

#include "platform/clock.h"

namespace platform {
namespace {

class PosixClock : public Clock {
 public:
  LocalTime Now() override {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    const time_t secs = tv.tv_sec;
    tm local{};
    localtime_r(&secs, &local);
    // tm counts years from 1900 and months from 0; microseconds are truncated to milliseconds.
    return LocalTime{local.tm_year + 1900,
                     local.tm_mon + 1,
                     local.tm_mday,
                     local.tm_hour,
                     local.tm_min,
                     local.tm_sec,
                     static_cast<int>(tv.tv_usec / 1000)};
  }
};

}  // namespace

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<PosixClock>(); }

}  // namespace platform
