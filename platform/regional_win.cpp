/*
 * Formats the decimal separator, dates and times through the current user's Windows locale,
 * converting the wide results to UTF-8.
 */
#include <windows.h>

#include "platform/regional.h"
#include "platform/win_text.h"
#include "platform/win_time.h"

namespace platform {
namespace {

// The user's settings as Windows formats them; texts go out as UTF-8.
class WinRegional : public Regional {
 public:
  char DecimalSeparator() override {
    wchar_t buf[8] = {};
    // Only a single non-zero ASCII character can serve as a char separator; anything else, or a
    // failed call, gives '.'.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, buf, 8) > 0 && buf[0] < 0x80 &&
        buf[0] != 0) {
      return static_cast<char>(buf[0]);
    }
    return '.';
  }
  std::string ShortDate(const LocalTime& t) override {
    const SYSTEMTIME st = ToSystemTime(t);
    wchar_t buf[128] = {};
    // A formatting failure gives an empty string, not a fallback format.
    if (GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, buf, 128) <= 0) return {};
    return Narrow(buf);
  }
  std::string LongTime(const LocalTime& t) override {
    const SYSTEMTIME st = ToSystemTime(t);
    wchar_t buf[128] = {};
    if (GetTimeFormatW(LOCALE_USER_DEFAULT, 0, &st, nullptr, buf, 128) <= 0) return {};
    return Narrow(buf);
  }
};

}  // namespace

std::unique_ptr<Regional> NewSystemRegional() { return std::make_unique<WinRegional>(); }

}  // namespace platform
