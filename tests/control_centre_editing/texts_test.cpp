// The decisions behind the listener and the editing handlers: period names, accepted datagrams,
// the captions of stored day-cut values, and the texts the handlers store.

#include <SimpleIni.h>
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <string>

#include "control_centre/editing.h"
#include "control_centre/listener.h"

namespace centre {
namespace {

// Only the exact suffixes _0 to _9 get their own period name. Anything else falls back to the name
// SH gets, including the empty string, a three-character suffix or a trailing blank.
TEST(PeriodName, EverySuffixAndTheRest) {
  const struct {
    const char* suffix;
    const char* name;
  } cases[] = {
      {"_1", "1分钟"}, {"_2", "5分钟"}, {"_3", "15分钟"}, {"_4", "30分钟"}, {"_5", "60分钟"},
      {"_6", "日线"},  {"_7", "周线"},  {"_8", "月线"},   {"_9", "年线"},   {"_0", "分笔"},
      {"SH", "多日"},  {"_a", "多日"},  {"", "多日"},     {"_10", "多日"},  {"_6 ", "多日"},
  };
  for (const auto& c : cases) EXPECT_EQ(PeriodName(c.suffix), c.name) << c.suffix;
}

// Accepted only when the datagram starts with this run's id, then the section name matching
// case-sensitively, then Pr_ID=. The rest comes back with blanks and control bytes trimmed from
// both ends; any mismatch gives no value.
TEST(AcceptedRest, OnlyThisRunAndSection) {
  const std::string run = "1741944615";
  EXPECT_EQ(AcceptedRest(run + ":VorlixDLL:Pr_ID=600000.SH_6\r\n", run, "VorlixDLL"),
            "600000.SH_6");
  EXPECT_EQ(AcceptedRest(run + ":DayCutSorvane:Pr_ID= \t000001.SZ \x01", run, "DayCutSorvane"),
            "000001.SZ");
  // Inner blanks stay; only the ends are trimmed.
  EXPECT_EQ(AcceptedRest(run + ":VorlixDLL:Pr_ID=a b_6", run, "VorlixDLL"), "a b_6");
  // An empty rest is still accepted, as an empty string rather than no value.
  EXPECT_EQ(AcceptedRest(run + ":VorlixDLL:Pr_ID=", run, "VorlixDLL"), "");
  EXPECT_FALSE(AcceptedRest("1741944614:VorlixDLL:Pr_ID=600000.SH_6", run, "VorlixDLL"));
  EXPECT_FALSE(AcceptedRest(run + ":VorlixDLL:Pr_ID=600000.SH_6", run, "DayCutSorvane"));
  EXPECT_FALSE(AcceptedRest(run + ":vorlixdll:Pr_ID=600000.SH_6", run, "VorlixDLL"));
  EXPECT_FALSE(AcceptedRest(run + ":VorlixDLL:Pr_ID", run, "VorlixDLL"));
  EXPECT_FALSE(AcceptedRest(" " + run + ":VorlixDLL:Pr_ID=x_6", run, "VorlixDLL"));
  EXPECT_FALSE(AcceptedRest("hello", run, "VorlixDLL"));
}

// The split goes by position only: the last two characters are the suffix even when they are no
// period code, and a shorter input goes wholly to the suffix.
TEST(SplitPeriodSuffix, LastTwoCharactersWhateverTheyAre) {
  EXPECT_EQ(SplitPeriodSuffix("600000.SH_6").code, "600000.SH");
  EXPECT_EQ(SplitPeriodSuffix("600000.SH_6").suffix, "_6");
  EXPECT_EQ(SplitPeriodSuffix("600000.SH").code, "600000.");
  EXPECT_EQ(SplitPeriodSuffix("600000.SH").suffix, "SH");
  EXPECT_EQ(SplitPeriodSuffix("x").code, "");
  EXPECT_EQ(SplitPeriodSuffix("x").suffix, "x");
  EXPECT_EQ(SplitPeriodSuffix("").suffix, "");
}

// Slashes go after the second and fourth of the first six characters, so a longer value is cut and
// a shorter one leaves empty parts. Only an empty value gives the fixed not-set caption.
TEST(DayCutCaptions, DateAndRate) {
  EXPECT_EQ(DayCutDateCaption("250314"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503141"), "25/03/14");
  EXPECT_EQ(DayCutDateCaption("2503"), "25/03/");
  EXPECT_EQ(DayCutDateCaption("2"), "2//");
  EXPECT_EQ(DayCutDateCaption(""), "原点未设置");

  // With no comma the rate is 0 and the switch OFF. Otherwise the rate is the first field as it
  // stands, even empty. The switch is ON only when the second field is exactly ON, with case and
  // blanks counting.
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

// The zero point is yymmdd.hhmm, 11 characters in each case, with seconds and milliseconds
// dropped; the date text is its first six characters. Only the last two year digits are kept, as
// 1999 and 2000 show.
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
    EXPECT_EQ(ZeroPointText(c.t), c.zero);
    EXPECT_EQ(ZeroPointText(c.t).size(), 11u);
    EXPECT_EQ(DayCutDateText(c.t), c.date);
  }
  // The switch word and two fixed fields are appended, and the typed rate is kept unchanged.
  EXPECT_EQ(DayCutRateValue("0.01", false), "0.01,OFF,1.1,0.9");
  EXPECT_EQ(DayCutRateValue("10", true), "10,ON,1.1,0.9");
  EXPECT_EQ(DayCutRateValue(" 1 ", true), " 1 ,ON,1.1,0.9");  // stored as typed
}

// Takes yy/mm/dd with one or two digits per field, with years read as 20yy. Only the date of the
// given time is replaced. Impossible dates, missing or extra fields, other separators and a
// three-digit field throw invalid_argument.
TEST(ParseShownDayCutDate, KeepsTheTimeAndRejectsWhatIsNoDate) {
  const platform::LocalTime keep{2020, 9, 16, 13, 14, 15, 16};
  const platform::LocalTime t = ParseShownDayCutDate("25/03/14", keep);
  EXPECT_EQ(t, (platform::LocalTime{2025, 3, 14, 13, 14, 15, 16}));
  EXPECT_EQ(ParseShownDayCutDate("5/3/4", keep), (platform::LocalTime{2005, 3, 4, 13, 14, 15, 16}));
  for (const char* bad : {"25/02/30", "25/13/01", "25/03/", "2//", "xx/yy/zz", "25-03-14",
                          "25/03/14/", "250314", "", "25/03/144"}) {
    EXPECT_THROW(ParseShownDayCutDate(bad, keep), std::invalid_argument) << bad;
  }
  try {
    ParseShownDayCutDate("2//", keep);
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ(e.what(), "\"2//\" is not a valid date");
  }
}

// Keys fail here on line ends, = or NUL, while brackets, semicolons, blanks and the empty key
// pass. A value may hold = but not a line end or NUL.
TEST(Storable, KeysAndValuesThatWouldChangeAFile) {
  for (const char* ok : {"600000.SH", "600000_6.SH", "txtPr_ID", "", "a b", "[a]", ";b"}) {
    EXPECT_TRUE(IsStorableKey(ok)) << ok;
  }
  for (std::string bad : {std::string("60\n0000.SH"), std::string("600000.SH\r"),
                          std::string("a=b"), std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsStorableKey(bad)) << bad;
  }
  EXPECT_TRUE(IsStorableValue("0.1=2"));
  EXPECT_TRUE(IsStorableValue(""));
  EXPECT_FALSE(IsStorableValue("1\r\n[DayCutSorvane]"));
  EXPECT_FALSE(IsStorableValue(std::string("1\0", 2)));
}

// The listener reads the day-cut files in one pass; what it finds must be what the INI writer's
// own reader finds, for any bytes a hand-edited file may hold.
TEST(FindIniValue, ReadsWhatTheIniReaderReads) {
  // Mixes a byte-order mark, a comment, a padded section header with trailing text, names
  // differing in case, a line without = and a repeated key. Names match case-insensitively, blanks
  // around names and values are trimmed, and the later duplicate wins.
  const std::string day_cut =
      "\xEF\xBB\xBF; note\r\n[ daycutsorvane ]  x\r\n  600000.SH =  0.1,ON \r\n"
      "=orphan\nno value\n[Other]\nB.SH=1\n[DayCutSorvane]\nb.sh=2\n"
      "600000.sh=0.2,OFF,1.1,0.9\n";
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "600000.SH"), "0.2,OFF,1.1,0.9");
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "B.SH"), "2");
  EXPECT_EQ(FindIniValue(day_cut, "Other", "b.sh"), "1");
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "no value"), std::nullopt);
  // Nothing after a NUL byte is read, so the key that follows it is not found.
  EXPECT_EQ(FindIniValue(std::string("[S]\na=1\0\nb=2", 13), "S", "b"), std::nullopt);

  const std::vector<std::string> tokens = {"[",
                                           "]",
                                           "=",
                                           " ",
                                           "\t",
                                           "\r",
                                           "\n",
                                           "\r\n",
                                           ";",
                                           "#",
                                           "a",
                                           "A",
                                           "b",
                                           "a b",
                                           "S",
                                           "s",
                                           std::string(1, '\0'),
                                           "\xEF\xBB\xBF",
                                           "<<<",
                                           "\"",
                                           "x=y",
                                           "[S]",
                                           "\n[s]\n",
                                           "a=1",
                                           "=2"};
  const std::vector<std::string> names = {"", "a", "A", "b", "a b", "S", " a", "x"};
  // A fixed seed makes the 4000 random texts the same on every run, so a failure printed with its
  // text can be reproduced.
  std::mt19937 rng(20250314);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) text += tokens[rng() % tokens.size()];
    // The library reader with all three constructor options off is the reference. Every section
    // and key pair from names must agree with it on presence and on value.
    CSimpleIniA ini(false, false, false);
    ini.LoadData(text.data(), text.size());
    for (const auto& section : names) {
      for (const auto& key : names) {
        const char* want = ini.GetValue(section.c_str(), key.c_str(), nullptr);
        const std::optional<std::string> got = FindIniValue(text, section, key);
        ASSERT_EQ(got.has_value(), want != nullptr)
            << testing::PrintToString(text) << " [" << section << "] " << key;
        if (want) {
          ASSERT_EQ(*got, want) << testing::PrintToString(text);
        }
      }
    }
  }
}

}  // namespace
}  // namespace centre
