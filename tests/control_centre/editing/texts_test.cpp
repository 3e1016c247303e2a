// The decisions behind the listener and the editing handlers: period names, accepted datagrams,
// the captions of stored day-cut values, and the texts the handlers store.

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "common/chart_period.h"
#include "common/contract.h"
#include "control_centre/editing.h"
#include "control_centre/listener.h"

namespace vx_test {
namespace {

using namespace centre;

// PeriodName matches the whole suffix exactly. "_0" to "_9" each get a fixed name. Anything else
// falls to "多日": a bare market code, an unknown letter, an empty text, a two-digit "_10", or "_6"
// with a trailing space.
TEST(PeriodName, EverySuffixAndTheRest) {
  const struct {
    const char* suffix;
    const char* name;
  } cases[] = {
      {"_1", "1分钟"}, {"_2", "5分钟"}, {"_3", "15分钟"}, {"_4", "30分钟"}, {"_5", "60分钟"},
      {"_6", "日线"},  {"_7", "周线"},  {"_8", "月线"},   {"_9", "年线"},   {"_0", "分笔"},
      {"SH", "多日"},  {"_a", "多日"},  {"", "多日"},     {"_10", "多日"},  {"_6 ", "多日"},
  };
  // The suffix is streamed into the failure message so that a failing row names itself.
  for (const auto& c : cases) EXPECT_EQ(common::PeriodName(c.suffix), c.name) << c.suffix;
}

TEST(DayCutCaptions, DateAndRate) {
  // The first six characters are split two by two with slashes, and extra characters are dropped.
  // A short value leaves empty parts, so "2503" gives "25/03/" and "2" gives "2//". Only an empty
  // value gets the not-set caption.
  EXPECT_EQ(DayCutDateCaption("250314"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503141"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503"), "25/03/");
  EXPECT_EQ(DayCutDateCaption("2"), "2//");
  EXPECT_EQ(DayCutDateCaption(""), "原点未设置");

  // The rate is the first comma field only when the value has a comma: "7," gives "7" and ",ON"
  // gives an empty rate. Without a comma, both "5" and "" give rate "0" and switch "OFF". The
  // switch reads "ON" only when the second field is exactly "ON", so "on" and "ON " give "OFF".
  const struct {
    const char* value;
    const char* rate;
    const char* sw;
  } rates[] = {
      {"0.1,ON,1.1,0.9", "0.1", "ON"},
      {"2,OFF,1.1,0.9", "2", "OFF"},
      {"5", "0", "OFF"},
      {"", "0", "OFF"},
      {"7,on", "7", "OFF"},
      {"7,ON", "7", "ON"},
      {"7,", "7", "OFF"},
      {",ON", "", "ON"},
      {"7,ON ,x", "7", "OFF"},
  };
  for (const auto& r : rates) {
    const RateCaptions c = RateCaptionsOf(r.value);
    EXPECT_EQ(c.rate, r.rate) << r.value;
    EXPECT_EQ(c.price_switch, r.sw) << r.value;
  }
}

// ZeroPointText writes yymmdd.hhmm with a two-digit year, so 2005 gives "05" and 1999 gives "99".
// Seconds and milliseconds are dropped, not rounded: 07:04:59.999 gives "0704". DayCutDateText is
// the part before the dot.
TEST(StoredTexts, ZeroPointDayCutDateAndRate) {
  const struct {
    platform::LocalTime t;
    const char* zero;
    const char* date;
  } cases[] = {
      {{2005, 3, 2, 7, 4, 59, 999}, "050302.0704", "050302"},
      {{2025, 3, 14, 9, 30}, "250314.0930", "250314"},
      {{1999, 12, 31, 23, 59}, "991231.2359", "991231"},
      {{2000, 1, 1, 0, 0}, "000101.0000", "000101"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(common::ZeroPointText(c.t), c.zero);
    EXPECT_EQ(common::ZeroPointText(c.t).size(), 11u);
    EXPECT_EQ(DayCutDateText(c.t), c.date);
  }
  // DayCutRateValue puts the rate as typed first, then ON or OFF, then the fixed ",1.1,0.9". This
  // is the same layout that RateCaptionsOf reads back.
  EXPECT_EQ(DayCutRateValue("0.01", false), "0.01,OFF,1.1,0.9");
  EXPECT_EQ(DayCutRateValue("10", true), "10,ON,1.1,0.9");
  EXPECT_EQ(DayCutRateValue(" 1 ", true), " 1 ,ON,1.1,0.9");  // stored as typed
}

TEST(ParseShownDayCutDate, KeepsTheTimeAndRejectsWhatIsNoDate) {
  const platform::LocalTime keep{2020, 9, 16, 13, 14, 15, 16};
  // A shown yy/mm/dd becomes year 20yy. The hour, minute, second and millisecond come from `keep`,
  // so only the date changes.
  const platform::LocalTime t = ParseShownDayCutDate("25/03/14", keep);
  EXPECT_EQ(t, (platform::LocalTime{2025, 3, 14, 13, 14, 15, 16}));
  EXPECT_EQ(ParseShownDayCutDate("5/3/4", keep), (platform::LocalTime{2005, 3, 4, 13, 14, 15, 16}));
  // Refused: impossible calendar dates, a month of 13, empty or missing fields, other separators,
  // trailing text, the stored form without slashes, and a three-digit day.
  for (const char* bad : {"25/02/30", "25/13/01", "25/03/", "2//", "xx/yy/zz", "25-03-14",
                          "25/03/14/", "250314", "", "25/03/144"}) {
    EXPECT_THROW(ParseShownDayCutDate(bad, keep), std::invalid_argument) << bad;
  }
  // The message quotes the refused text exactly as it was given.
  try {
    ParseShownDayCutDate("2//", keep);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "\"2//\" is not a valid date");
  }
}

TEST(Storable, KeysAndValuesThatWouldChangeAFile) {
  // Keys may be empty and may hold spaces, brackets or a leading semicolon. Only line breaks, "="
  // and NUL are refused.
  for (const char* ok : {"600000.SH", "600000_6.SH", "txtPr_ID", "", "a b", "[a]", ";b"}) {
    EXPECT_TRUE(common::IsStorableKey(ok)) << ok;
  }
  for (std::string bad : {std::string("60\n0000.SH"), std::string("600000.SH\r"),
                          std::string("a=b"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(common::IsStorableKey(bad)) << bad;
  }
  // Values, unlike keys, may hold "=". A CR LF is refused because it would put "[DayCutSorvane]"
  // on a line of its own in the file. A NUL is refused too.
  EXPECT_TRUE(IsStorableValue("0.1=2"));
  EXPECT_TRUE(IsStorableValue(""));
  EXPECT_FALSE(IsStorableValue("1\r\n[DayCutSorvane]"));
  EXPECT_FALSE(IsStorableValue(std::string("1\0", 2)));
}

}  // namespace
}  // namespace vx_test
