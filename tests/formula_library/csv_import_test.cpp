/*
 * Tests of the CSV import export and its helpers. A date parser accepts only year/month/day
 * separated by slashes, a number parser accepts plain decimals, and a code check keeps file names
 * inside the data folder. ExtDataImport2 reads "<code>[_k].csv" from the data folder and copies
 * each value to the bar whose time equals its date. The CsvImport fixture builds midnight daily
 * bars, overwrites the CSV file for each case and refills the results with kUntouched before each
 * run. The trace texts each run sends are collected through the environment's Drain; the
 * CsvFileName tests swap the fake code page to see how the code's bytes become a file name.
 */
#include "formula_library/csv_import.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/time_text.h"
#include "formula_library/frame.h"
#include "platform/fs.h"
#include "platform/host_text.h"
#include "tests/support/fake_code_page.h"
#include "tests/support/request_builder.h"
#include "tests/support/trace_env.h"

namespace vx_test {
namespace {

using vx_test::kUntouched;
using vx_test::TimeOfBar;

// The first trace text of every run that gets past the data-type and result checks; each drained
// list holds it at index 0, before the run's own text.
const std::string kFirstLine = "this is trend msgIformation first line!!!";

// Each case pairs a text with the civil date it must give, or y 0 when it must be refused.
// One-digit months and days are accepted; 2023/02/29 (no leap year), day or month 0, year 0, a
// two-digit year, dashes, a third slash, a three-digit day, a leading blank or sign are all
// refused.
TEST(CsvDate, Pattern) {
  const struct {
    const char* text;
    int y, m, d;  // y 0: not a date
  } cases[] = {
      {"2023/08/14", 2023, 8, 14}, {"2023/8/4", 2023, 8, 4},
      {"2024/02/29", 2024, 2, 29}, {"0001/01/01", 1, 1, 1},
      {"2023/02/29", 0, 0, 0},     {"2023/13/01", 0, 0, 0},
      {"2023/00/10", 0, 0, 0},     {"2023/08/00", 0, 0, 0},
      {"0000/01/01", 0, 0, 0},     {"23/08/14", 0, 0, 0},
      {"2023-08-14", 0, 0, 0},     {"2023/08/14/", 0, 0, 0},
      {"2023/08/014", 0, 0, 0},    {"2023/08/1x", 0, 0, 0},
      {"2023/08", 0, 0, 0},        {"", 0, 0, 0},
      {" 2023/08/14", 0, 0, 0},    {"+2023/08/14", 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto s = vorlix::CsvDateSeconds(c.text);
    if (c.y == 0) {
      EXPECT_FALSE(s.has_value());
    } else {
      ASSERT_TRUE(s.has_value());
      // An accepted date gives the seconds of that day's midnight: days since the epoch from
      // DaysFromCivil times 86400.
      EXPECT_EQ(*s, common::DaysFromCivil(c.y, c.m, c.d) * 86400);
    }
  }
}

// Only a sign, digits and one point convert, and ".25" needs no leading digit. A comma, an
// exponent, a lone sign, a second point or a 42-digit value beyond the single range give no value.
TEST(CsvValue, DecimalNumbers) {
  EXPECT_EQ(vorlix::CsvValue("1.5"), 1.5);
  EXPECT_EQ(vorlix::CsvValue("-2"), -2.0);
  EXPECT_EQ(vorlix::CsvValue("+.25"), 0.25);
  for (const char* bad : {"", "1,5", "abc", "1.2.3", "1e5", "-", "1e400",
                          "999999999999999999999999999999999999999999"}) {
    EXPECT_FALSE(vorlix::CsvValue(bad).has_value()) << bad;
  }
}

// Accepted codes include the empty one, inner dots and underscores. Any "..", slash, backslash,
// drive colon, stream colon or UNC prefix is refused, so no code can reach a file outside the data
// folder.
TEST(CsvFileCode, StaysInsideItsFolder) {
  for (const char* ok : {"600000.SH", "", "a.b.c", "000001.SZ_x"}) {
    EXPECT_TRUE(vorlix::IsPlainFileCode(ok)) << ok;
  }
  for (const char* bad :
       {"../x", "..", "a..b", "x/y", "x\\y", "C:x", "C:\\x", "x.csv:s", "\\\\h\\s"}) {
    EXPECT_FALSE(vorlix::IsPlainFileCode(bad)) << bad;
  }
}

// Daily bars at 00:00 (bar time) for 14, 15 and 16 August 2023, daily data type.
class CsvImport : public ::testing::Test {
 protected:
  // Three midnight bars match the three results of rb. The code is the builder's default,
  // 600000.SH, as the file names in the cases show.
  void SetUp() override { SetBars({{2023, 8, 14}, {2023, 8, 15}, {2023, 8, 16}}); }
  struct Day {
    int y, m, d, h = 0;
  };
  // Rebuilds the bars with kGuardElements spare elements after the counted ones. It also clears
  // Param1, so the file name is the bare code unless a test sets a constant.
  void SetBars(const std::vector<Day>& days) {
    rb.SetBarCount(static_cast<std::int32_t>(days.size()));
    bars.assign(days.size() + vx_test::kGuardElements, vorlix::TBar{});
    for (std::size_t i = 0; i < days.size(); ++i) {
      bars[i].Time = TimeOfBar(days[i].y, days[i].m, days[i].d, days[i].h);
    }
    rb.req().Bars = bars.data();
    rb.req().Param1 = nullptr;
  }
  std::string CsvPath(const std::string& name) {
    return env.Folder() + "data" + platform::PathSeparator() + name;
  }
  void WriteCsv(const std::string& name, const std::string& text) {
    platform::CreateDirectories(env.Folder() + "data");
    // Replacing the file lets each case of a loop see only its own text.
    platform::ReplaceFileAtomically(CsvPath(name), text);
  }
  // Refilling with kUntouched shows which elements the call wrote; a refusal before any write
  // leaves all three at kUntouched.
  int Run() {
    rb.results().assign(rb.results().size(), kUntouched);
    return vorlix::ExtDataImport2(env, rb.get());
  }

  vx_test::TraceEnv env;
  vx_test::RequestBuilder rb{3};
  std::vector<vorlix::TBar> bars;
};

// The first two items (the header) are skipped, then items are read as date/value pairs. A value
// is written at the bar whose time equals its date and carried forward until the next match. Bars
// before the first match stay 0. When the pairs run out, every remaining bar gets the last value
// read. For example, "14→1.5, 16→3" gives 1.5 at the 14th, 1.5 carried to the 15th and 3 at the
// 16th.
TEST_F(CsvImport, CopiesValuesByDate) {
  const struct {
    const char* name;
    const char* csv;
    std::vector<float> want;
  } cases[] = {
      {"header and two lines; the last bar by the final carry",
       "date,close\r\n2023/08/14,1.5\r\n2023/08/15,2.5\r\n",
       {1.5f, 2.5f, 2.5f}},
      {"a bar date the file lacks carries the earlier match",
       "date,close\n2023/08/14,1.5\n2023/08/16,3\n",
       {1.5f, 1.5f, 3.0f}},
      {"bars before the first date stay 0", "d,c\n2023/08/15,2\n2023/08/16,3\n", {0, 2, 3}},
      {"all dates before the first bar: the last value everywhere",
       "d,c\n2023/08/01,7\n2023/08/02,8\n",
       {8, 8, 8}},
      {"all dates after the last bar: every element 0", "d,c\n2023/09/01,7\n", {0, 0, 0}},
      {"blanks and line breaks separate items like commas",
       "date close\n2023/08/14 1.5\n2023/08/15\t2.5",
       {1.5f, 2.5f, 2.5f}},
      {"quoted items", "\"date\",\"close\"\n\"2023/08/14\",\"4.25\"\n", {4.25f, 4.25f, 4.25f}},
      {"a value read before a match is carried only after that match",
       "d,c\n2023/08/10,5\n2023/08/15,6\n",
       {0, 6, 6}},
      {"two items only: no pair", "date,close\n", {0, 0, 0}},
      {"empty file", "", {0, 0, 0}},
      {"single precision", "d,c\n2023/08/14,0.1\n", {0.1f, 0.1f, 0.1f}},
      {"a last date without value, after the last bar, is never read",
       "d,c\n2023/08/14,1\n2023/09/01",
       {1, 1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteCsv("600000.SH.csv", c.csv);
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(rb.Results(), c.want);
    EXPECT_TRUE(rb.GuardsIntact());
  }
}

TEST_F(CsvImport, BarsNotAtMidnightNeverMatch) {
  // Four bars at 09:00; the file's dates stand for midnight seconds, so no bar time ever equals a
  // date.
  SetBars({{2023, 8, 14, 9}, {2023, 8, 15, 9}, {2023, 8, 16, 9}, {2023, 8, 17, 9}});
  WriteCsv("600000.SH.csv", "d,c\n2023/08/14,1\n2023/08/15,2\n2023/08/16,3\n");
  EXPECT_EQ(Run(), 1);
  // Inside the file's range nothing matches; the bars left when the pairs run out (the pair of
  // the 16th is read for the bar of the 16th at 09:00) get the last value.
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 3, 3}));
}

// Each run sends kFirstLine, then a text holding the first date item read followed by "  ---\r\n".
// A file with only a header leaves that date empty.
TEST_F(CsvImport, TraceTexts) {
  WriteCsv("600000.SH.csv", "date,close\n2023/08/14,1.5\n");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(env.Drain(), (std::vector<std::string>{
                             kFirstLine, "@@@@@@ String is coming!!!!2023/08/14  ---\r\n"}));
  WriteCsv("600000.SH.csv", "date,close");
  EXPECT_EQ(Run(), 1);
  EXPECT_EQ(env.Drain(),
            (std::vector<std::string>{kFirstLine, "@@@@@@ String is coming!!!!  ---\r\n"}));
  // One connect to the trace port per run, and every socket a run created is destroyed.
  EXPECT_EQ(env.connects_to_trace_port, 2);
  EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
}

// Param1 adds "_k" to the file name only when it is present and Param1Start is negative, that is,
// a constant. k is its rounded value: 3.4 gives 3, -2 gives "_-2", and 2.5 rounds to 2 here. A
// series (Param1Start 0) or no Param1 keeps the bare name.
TEST_F(CsvImport, FileNameFromCodeAndParam1) {
  WriteCsv("600000.SH.csv", "d,c\n2023/08/14,1\n");
  WriteCsv("600000.SH_3.csv", "d,c\n2023/08/14,3\n");
  WriteCsv("600000.SH_-2.csv", "d,c\n2023/08/14,-2\n");
  // The guard elements keep the series case's reads inside the vector.
  std::vector<float> p1(3 + vx_test::kGuardElements, 0.0f);
  const struct {
    bool present;
    std::int32_t start;
    float value;
    float want;
  } cases[] = {
      {false, -1, 0, 1},    // no Param1
      {true, 0, 3, 1},      // Param1 a series
      {true, -1, 3, 3},     // a constant 3
      {true, -1, 2.5f, 1},  // 2.5 rounds to 2: "_2" is missing ...
      {true, -1, 3.4f, 3}, {true, -1, -2, -2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.present << " " << c.start << " " << c.value);
    p1[0] = c.value;
    rb.req().Param1 = c.present ? p1.data() : nullptr;
    rb.req().Param1Start = c.start;
    const int r = Run();
    // "_2.csv" was never written, so this case must fail and name the missing path in the second
    // trace text.
    if (c.value == 2.5f && c.present && c.start < 0) {
      EXPECT_EQ(r, -1);
      const auto t = env.Drain();
      ASSERT_EQ(t.size(), 2u);
      EXPECT_EQ(t[1], CsvPath("600000.SH_2.csv") + " NNNNNNOOOOTTTT found\r\n");
      continue;
    }
    EXPECT_EQ(r, 1);
    EXPECT_EQ(rb.Results()[0], c.want);
    env.Drain();
  }
  // A NaN constant gives no usable suffix: the call returns -1 and every element becomes 0.
  p1[0] = std::nanf("");
  rb.req().Param1 = p1.data();
  rb.req().Param1Start = -1;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0}));
}

// The checks run in this order. A data type other than 8 is refused before any write or trace
// text. A missing file, or a folder standing where the file should be, zeroes the results and
// names the path. A null result series or a null request returns -1 without sending anything.
TEST_F(CsvImport, Refusals) {
  // Not daily: nothing sent, results untouched.
  rb.req().DataType = 5;
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{kUntouched, kUntouched, kUntouched}));
  EXPECT_TRUE(env.trace.Silent());
  rb.req().DataType = 8;

  // Missing file: the text with the path, every element 0.
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(env.Drain(), (std::vector<std::string>{
                             kFirstLine, CsvPath("600000.SH.csv") + " NNNNNNOOOOTTTT found\r\n"}));

  // A folder of that name exists but is no file.
  platform::CreateDirectories(CsvPath("600000.SH.csv"));
  EXPECT_EQ(Run(), -1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0}));
  EXPECT_EQ(env.Drain().back(), CsvPath("600000.SH.csv") + " cannot be read as a file\r\n");

  // No result series: nothing to do, nothing sent.
  rb.req().Results = nullptr;
  EXPECT_EQ(vorlix::ExtDataImport2(env, rb.get()), -1);
  EXPECT_TRUE(env.trace.Silent());
  EXPECT_EQ(vorlix::ExtDataImport2(env, nullptr), -1);
}

// secret.csv and x.csv both hold 66, so any code that was followed to them would write 66. Each
// code must instead be refused, zero the results and be named in the second trace text.
TEST_F(CsvImport, CodesThatWouldLeaveTheDataFolder) {
  // Files that such codes would reach.
  platform::ReplaceFileAtomically(env.Folder() + "secret.csv", "d,c\n2023/08/14,66\n");
  WriteCsv("x.csv", "d,c\n2023/08/14,66\n");
  for (const char* code :
       {"../secret", "..\\secret", "sub/../x", "C:x", "/etc/x", "..", "x.csv:s"}) {
    SCOPED_TRACE(code);
    rb.SetCode(code);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(rb.Results(), (std::vector<float>{0, 0, 0}));
    const auto t = env.Drain();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[1], "Pr_ID refused as a file name: " + std::string(code) + "\r\n");
  }
}

// Items are counted from 0, header included: "d" is item 0 and the first value is item 3. The
// failing item and the reason ("missing" past the end, or the quoted text) appear in the third
// trace text. The call returns -1, and the results hold the last value read, 1, in every element,
// or 0 when no value converted.
TEST_F(CsvImport, ItemsThatDoNotConvert) {
  const struct {
    const char* csv;
    std::vector<float> want;
    const char* text;
  } cases[] = {
      {"d,c\n2023/08/14,1\nnot-a-date,2\n",
       {1, 1, 1},
       "CSV item 4 is not a date or number: \"not-a-date\"\r\n"},
      {"d,c\n2023/08/14,x\n", {0, 0, 0}, "CSV item 3 is not a date or number: \"x\"\r\n"},
      {"d,c\n2023/08/14,1\n2023/08/15",
       {1, 1, 1},
       "CSV item 5 is not a date or number: missing\r\n"},
      {"d,c\n2023/08/14,1,", {1, 1, 1}, "CSV item 4 is not a date or number: \"\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    WriteCsv("600000.SH.csv", c.csv);
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(rb.Results(), c.want);
    const auto t = env.Drain();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[2], c.text);
  }
}

// With no bars and a null Bars pointer the call still returns 1 and leaves the guard elements
// alone.
TEST_F(CsvImport, NoBars) {
  WriteCsv("600000.SH.csv", "d,c\n2023/08/14,1\n");
  rb.SetBarCount(0);
  rb.req().Bars = nullptr;
  rb.req().Param1 = nullptr;
  EXPECT_EQ(Run(), 1);
  EXPECT_TRUE(rb.GuardsIntact());
}

// ---- the file that a code names, in the host's ANSI code page ----

const std::string kZhong = "\xD6\xD0.SH";  // the code's bytes: "ÖÐ.SH" in 1252, "中.SH" in GBK

// One midnight bar on 14 August 2023 and no Param1, so the file name is the code plus ".csv". The
// code page comes from the WithCodePage wrapper around the trace environment.
class CsvFileName : public ::testing::Test {
 protected:
  CsvFileName() {
    rb.SetBarCount(1);
    bars.assign(1 + vx_test::kGuardElements, vorlix::TBar{});
    bars[0].Time = vx_test::TimeOfBar(2023, 8, 14);
    rb.req().Bars = bars.data();
    rb.req().Param1 = nullptr;
  }
  // Writes a file of the data folder, its name given as UTF-8 as it stands on the disk.
  void WriteCsv(const std::string& name, const std::string& text) {
    platform::CreateDirectories(env.Folder() + "data");
    platform::ReplaceFileAtomically(Data(name), text);
  }
  std::string Data(const std::string& name) {
    return env.Folder() + "data" + platform::PathSeparator() + name;
  }
  int Import(const std::string& code) {
    rb.SetCode(code);
    return vorlix::ExtDataImport2(env, rb.get());
  }

  vx_test::WithCodePage<vx_test::TraceEnv> env;
  vx_test::RequestBuilder rb;
  std::vector<vorlix::TBar> bars;
};

// The same two bytes name "ÖÐ.SH.csv" under 1252 and "中.SH.csv" under GBK. Under GBK, the 5C trail
// byte stays part of the character and is not refused as a backslash. Each case writes a new value
// and removes its file, so an earlier file cannot satisfy a later case.
TEST_F(CsvFileName, TheCodeIsReadInTheHostsCodePage) {
  const struct {
    const char* page;
    std::string code;  // the host's bytes
    const char* file;  // the file on the disk
  } cases[] = {
      {"1252", kZhong, "ÖÐ.SH.csv"},
      {"GBK", kZhong, "中.SH.csv"},
      // The trail byte 5C of a double-byte character is no path separator.
      {"GBK", "\x81\x5C.SH", "乗.SH.csv"},
  };
  float value = 1.0f;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " " + c.file);
    env.page = std::string(c.page) == "GBK" ? FakeCodePage::Gbk() : FakeCodePage::Latin1();
    WriteCsv(c.file, "d,c\n2023/08/14," + std::to_string(value) + "\n");
    EXPECT_EQ(Import(c.code), 1);
    EXPECT_EQ(rb.Results(), std::vector<float>{value});
    env.Drain();
    platform::RemoveFile(Data(c.file));
    value += 1.0f;
  }
}

// Under the fixture's initial page, the not-found text shows the path built from the code's raw
// bytes, not from the converted name.
TEST_F(CsvFileName, TextsNameTheFileWithTheCodesOwnBytes) {
  EXPECT_EQ(Import(kZhong), -1);
  EXPECT_EQ(env.Drain().back(), Data(kZhong + ".csv") + " NNNNNNOOOOTTTT found\r\n");
  // A real separator or ".." is still refused, in any code page.
  env.page = FakeCodePage::Gbk();
  // Each of these holds a single-byte backslash, slash or ".." outside any double-byte character,
  // so GBK still refuses it. The text repeats the code's raw bytes.
  for (const std::string code : {"\xD6\xD0\\x", "\xD6\xD0/..", "..\\\xD6\xD0"}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(Import(code), -1);
    EXPECT_EQ(env.Drain().back(), "Pr_ID refused as a file name: " + code + "\r\n");
  }
}

// The system's context names the file through the system's conversion: natively the code's bytes
// as they are, on Windows the code read in the process's ANSI code page.
TEST(CsvFileNameOfTheSystem, TheSystemsConversionNamesTheFile) {
  // A plain TraceEnv with no fake page. The file is written under the name AnsiToUtf8 gives, so
  // the import must use the same system conversion to find it.
  vx_test::TraceEnv env;
  vx_test::RequestBuilder rb(1, kZhong);
  std::vector<vorlix::TBar> bars(1 + vx_test::kGuardElements);
  bars[0].Time = vx_test::TimeOfBar(2023, 8, 14);
  rb.req().Bars = bars.data();
  rb.req().Param1 = nullptr;
  platform::CreateDirectories(env.Folder() + "data");
  platform::ReplaceFileAtomically(
      env.Folder() + "data" + platform::PathSeparator() + platform::AnsiToUtf8(kZhong) + ".csv",
      "d,c\n2023/08/14,4\n");
  EXPECT_EQ(vorlix::ExtDataImport2(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), std::vector<float>{4.0f});
}

}  // namespace
}  // namespace vx_test
