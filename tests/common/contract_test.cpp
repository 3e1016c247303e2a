// The contract between the library and the centre: the identification datagram as the library
// writes it and as the centre's listener reads it, the texts the centre stores and the library
// reads, and the registry key.

#include "common/contract.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace common;

// What the listener reads back from what the library sends, codes as the host may hand them over.
TEST(Identification, WhatTheLibrarySendsTheCentreReads) {
  struct Case {
    const char* tag;
    std::string code;
    const char* suffix;
    std::string read_code;
    const char* read_suffix;
  };
  const Case cases[] = {
      {kTagVorlixDll, "600000.SH", "_6", "600000.SH", "_6"},
      {kTagVorlixDll, "600000.SH", "_0", "600000.SH", "_0"},
      {kTagVorlixDll, "", "_9", "", "_9"},
      {kTagVorlixDll, "a b:Pr_ID=x", "_1", "a b:Pr_ID=x", "_1"},
      {kTagVorlixDll, "\xD6\xD0\xB9\xFA", "_6", "\xD6\xD0\xB9\xFA", "_6"},  // host code page bytes
      // No suffix for the data type: the listener still takes the last two characters.
      {kTagVorlixDll, "600000.SH", "", "600000.", "SH"},
      {kTagVorlixDll, "x", "", "", "x"},
      {kTagVorlixDll, "", "", "", ""},
      // Blanks and control characters at the ends are trimmed, inner ones stay.
      {kTagVorlixDll, " \t600000.SH", "_6", "600000.SH", "_6"},
      {kTagVorlixDll, "a b", "_2", "a b", "_2"},
      {kTagDayCut, "600000.SH", "", "600000.SH", ""},
      {kTagDayCut, "600000.SH ", "_6", "600000.SH", ""},  // no suffix in a day-cut datagram
      {kTagDayCut, "\x01 000001.SZ\x7F", "", "000001.SZ\x7F", ""},
      {kTagDayCut, std::string("a\0b", 3), "", std::string("a\0b", 3), ""},
      {kTagDayCut, "", "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string datagram = FormatIdentification("1741944615", c.tag, c.code, c.suffix);
    const auto id = ParseIdentification(datagram, "1741944615", c.tag);
    ASSERT_TRUE(id) << testing::PrintToString(datagram);
    EXPECT_EQ(id->code, c.read_code) << testing::PrintToString(datagram);
    EXPECT_EQ(id->suffix, c.read_suffix) << testing::PrintToString(datagram);
    // Another run or the other tab reads nothing.
    EXPECT_FALSE(ParseIdentification(datagram, "1741944614", c.tag));
    const char* other = std::string(c.tag) == kTagDayCut ? kTagVorlixDll : kTagDayCut;
    EXPECT_FALSE(ParseIdentification(datagram, "1741944615", other));
  }
}

TEST(Identification, TheExactTextsAndWhatIsNotOne) {
  EXPECT_EQ(FormatIdentification("R", kTagVorlixDll, "600000.SH", "_6"),
            "R:VorlixDLL:Pr_ID=600000.SH_6\r\n");
  EXPECT_EQ(FormatIdentification("R", kTagDayCut, "600000.SH", "_6"),
            "R:DayCutSorvane:Pr_ID=600000.SH");
  EXPECT_EQ(FormatIdentification("R", "circlePrice24", "600000.SH", "_6"),
            "R:circlePrice24:Pr_ID=600000.SH");
  const std::string run = "1741944615";
  for (const std::string& text :
       {run + ":vorlixdll:Pr_ID=600000.SH_6", run + ":VorlixDLL:Pr_ID",
        run + ":VorlixDLL:pr_id=x_6", " " + run + ":VorlixDLL:Pr_ID=x_6",
        run + "VorlixDLL:Pr_ID=x_6", std::string("hello"), std::string()}) {
    EXPECT_FALSE(ParseIdentification(text, run, kTagVorlixDll)) << text;
  }
  // A run id that is a prefix of another's does not accept the other's datagrams.
  EXPECT_FALSE(ParseIdentification("17:VorlixDLL:Pr_ID=x_6", "1", kTagVorlixDll));
}

// The texts the centre stores for the library, from a picked date and time.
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
      {{2105, 13, 0, 24, 60}, "051300.2460", "051300"},  // the last two digits, whatever they are
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZeroPointText(c.t), c.zero);
    EXPECT_EQ(ZeroPointText(c.t).size(), 11u);
    EXPECT_EQ(DayCutDateText(c.t), c.date);
  }
  EXPECT_EQ(DayCutRateText("0.01", false), "0.01,OFF,1.1,0.9");
  EXPECT_EQ(DayCutRateText("10", true), "10,ON,1.1,0.9");
  EXPECT_EQ(DayCutRateText(" 1 ", true), " 1 ,ON,1.1,0.9");  // stored as typed
}

// What each reader takes from a stored day-cut date: the written form whole, a shorter or longer
// value as far as it goes.
TEST(StoredTexts, DayCutDateFields) {
  const struct {
    const char* value;
    const char* date;
    const char* year;
    const char* month;
    const char* day;
  } cases[] = {
      {"250314", "250314", "25", "03", "14"},
      {"2503141", "250314", "25", "03", "14"},
      {"25031", "25031", "25", "03", "1"},
      {"2503", "2503", "25", "03", ""},
      {"2", "2", "2", "", ""},
      {"", "", "", "", ""},
  };
  for (const auto& c : cases) {
    const DayCutDateFields f = SplitDayCutDateText(c.value);
    EXPECT_EQ(f.date, c.date) << c.value;
    EXPECT_EQ(f.year, c.year) << c.value;
    EXPECT_EQ(f.month, c.month) << c.value;
    EXPECT_EQ(f.day, c.day) << c.value;
  }
}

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

// The century of the stored two-digit years: every year of the captions, and for the library's
// date numbers only the window from 10101 up to 990101.
TEST(StoredTexts, TwoDigitYearsAreTheYears2000To2099) {
  EXPECT_EQ(FullYear(0), 2000);
  EXPECT_EQ(FullYear(25), 2025);
  EXPECT_EQ(FullYear(99), 2099);
  const struct {
    std::int64_t date, full;
  } cases[] = {
      {10101, 20010101}, {10100, 10100}, {250314, 20250314}, {990100, 20990100},   {990101, 990101},
      {1231, 1231},      {0, 0},         {-250314, -250314}, {20250314, 20250314},
  };
  for (const auto& c : cases) EXPECT_EQ(FullDateNumber(c.date), c.full) << c.date;
}

// What the library (a comma list) and the centre (cut at each comma) take from a stored rate:
// the same from what the centre writes, and each its own from a value edited by hand.
TEST(StoredTexts, DayCutRateAsEachProgramReadsIt) {
  for (const char* rate : {"0.01", "10", "", "1e3"}) {
    for (const bool on : {false, true}) {
      for (const RateItems items : {RateItems::kCommaList, RateItems::kAtCommas}) {
        const auto r = ParseDayCutRate(DayCutRateText(rate, on), items);
        ASSERT_TRUE(r) << rate;
        EXPECT_EQ(r->rate, rate);
        EXPECT_EQ(r->price_on, on) << rate;
      }
    }
  }
  const struct {
    const char* value;
    bool entry;
    const char* list_rate;
    bool list_on;
    const char* cut_rate;
    bool cut_on;
  } cases[] = {
      {"5", false, "", false, "", false},         {"", false, "", false, "", false},
      {"7,ON", true, "7", true, "7", true},       {"7,on", true, "7", false, "7", false},
      {"7,", true, "7", false, "7", false},       {",ON", true, "", true, "", true},
      {" 1 ,ON", true, "1", true, " 1 ", true},   {"7,ON ,x", true, "7", true, "7", false},
      {"7 ON,x", true, "7", true, "7 ON", false}, {"\"1,5\",ON", true, "1,5", true, "\"1", false},
  };
  for (const auto& c : cases) {
    const auto list = ParseDayCutRate(c.value, RateItems::kCommaList);
    const auto cut = ParseDayCutRate(c.value, RateItems::kAtCommas);
    ASSERT_EQ(list.has_value(), c.entry) << c.value;
    ASSERT_EQ(cut.has_value(), c.entry) << c.value;
    if (!c.entry) continue;
    EXPECT_EQ(list->rate, c.list_rate) << c.value;
    EXPECT_EQ(list->price_on, c.list_on) << c.value;
    EXPECT_EQ(cut->rate, c.cut_rate) << c.value;
    EXPECT_EQ(cut->price_on, c.cut_on) << c.value;
  }
}

TEST(Contract, RegistryKeyOfTheFileVersion) {
  vx_test::FakeEnv env;
  env.file_version = kTestFileVersion;
  EXPECT_EQ(common::RegistryKeyPath(env), kTestKey);
  env.file_version = "";
  EXPECT_EQ(common::RegistryKeyPath(env), kTestKeyPrefix);
}

}  // namespace
}  // namespace vx_test
