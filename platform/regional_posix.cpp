/*
 * Fixed regional formats for the native build, with no system settings read.
 */
#include <cstdio>

#include "platform/regional.h"

namespace platform {
namespace {

class PosixRegional : public Regional {
 public:
  char DecimalSeparator() override { return '.'; }
  std::string ShortDate(const LocalTime& t) override {
    char b[48];
    // Fields are zero-padded, so year 987, month 3, day 5 gives "0987-03-05".
    std::snprintf(b, sizeof b, "%04d-%02d-%02d", t.year, t.month, t.day);
    return b;
  }
  std::string LongTime(const LocalTime& t) override {
    char b[48];
    std::snprintf(b, sizeof b, "%02d:%02d:%02d", t.hour, t.minute, t.second);
    return b;
  }
};

}  // namespace

std::unique_ptr<Regional> NewSystemRegional() { return std::make_unique<PosixRegional>(); }

}  // namespace platform
