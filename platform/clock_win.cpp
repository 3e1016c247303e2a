#include <windows.h>

#include "platform/clock.h"

namespace platform {
namespace {

class WinClock : public Clock {
 public:
  LocalTime Now() override {
    SYSTEMTIME st{};
    GetLocalTime(&st);
    return LocalTime{st.wYear,   st.wMonth,  st.wDay,         st.wHour,
                     st.wMinute, st.wSecond, st.wMilliseconds};
  }
};

}  // namespace

std::unique_ptr<Clock> NewSystemClock() { return std::make_unique<WinClock>(); }

}  // namespace platform
