// The one-pass lookup of a single INI key against the INI writer's own reader.

#include <SimpleIni.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "common/ini_file.h"
#include "platform/fs.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

using namespace common;

// The one-key lookup (the centre's listener, the library's INI exports) must read what the INI
// writer's own reader reads, for any bytes a hand-edited file may hold.
TEST(FindIniValue, ReadsWhatTheIniReaderReads) {
  // The sample text is deliberately messy: a BOM, a comment, a padded header followed by stray
  // text, blanks around '=', an entry with no name, a line with no '=', and the same section under
  // two spellings.
  const std::string day_cut =
      "\xEF\xBB\xBF; note\r\n[ daycutsorvane ]  x\r\n  600000.SH =  0.1,ON \r\n"
      "=orphan\nno value\n[Other]\nB.SH=1\n[DayCutSorvane]\nb.sh=2\n"
      "600000.sh=0.2,OFF,1.1,0.9\n";
  // The two headers match regardless of case and form one section, so the later 600000.sh entry
  // gives the value.
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "600000.SH"), "0.2,OFF,1.1,0.9");
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "B.SH"), "2");
  // Keys match regardless of case in both directions, whether the query is upper or lower case.
  EXPECT_EQ(FindIniValue(day_cut, "Other", "b.sh"), "1");
  // A line without '=' gives no key.
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "no value"), std::nullopt);
  // The NUL ends what is read, so b, which follows it, is missing.
  EXPECT_EQ(FindIniValue(std::string("[S]\na=1\0\nb=2", 13), "S", "b"), std::nullopt);

  // Section and key syntax, line endings of every kind, comment marks, a BOM, a NUL and whole
  // entries are combined at random.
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
  // These names include an empty one, ones differing only in case, and one with a leading blank.
  const std::vector<std::string> names = {"", "a", "A", "b", "a b", "S", " a", "x"};
  // A fixed seed, so any failing text can be replayed.
  std::mt19937 rng(20250314);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int count = static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) text += tokens[rng() % tokens.size()];
    // Configured like the INI writer's own reader, so both sides read the same bytes.
    CSimpleIniA ini(false, false, false);
    ini.LoadData(text.data(), text.size());
    for (const auto& section : names) {
      for (const auto& key : names) {
        // nullptr is the reader's answer for a missing key.
        const char* want = ini.GetValue(section.c_str(), key.c_str(), nullptr);
        const std::optional<std::string> got = FindIniValue(text, section, key);
        // The texts are compared only after both sides agree that a key is present.
        ASSERT_EQ(got.has_value(), want != nullptr)
            << testing::PrintToString(text) << " [" << section << "] " << key;
        if (want) {
          ASSERT_EQ(*got, want) << testing::PrintToString(text);
        }
      }
    }
  }
}

// Through a file: what IniFile reads, the fallback where it reads nothing.
TEST(ReadIniValue, ReadsAFileAsIniFileDoes) {
  // With no file at all, the fallback is returned.
  vx_test::TempDir dir;
  const std::string path = dir.Path("a.ini");
  EXPECT_EQ(ReadIniValue(path, "S", "a", "none"), "none");  // no file
  // Mixed case and padding, an empty value, and a repeated key under [T].
  platform::ReplaceFileAtomically(path, "[S]\r\nA = 1\r\nb=\r\n[T]\r\na=2\r\na=3\r\n");
  const IniFile ini(path);
  for (const char* section : {"S", "s", "T", "U"}) {
    for (const char* key : {"a", "B", "c"}) {
      // Every pairing of present, missing and differently cased sections and keys matches
      // IniFile's own answer.
      EXPECT_EQ(ReadIniValue(path, section, key, "none"), ini.ReadString(section, key, "none"))
          << section << " " << key;
    }
  }
  // For the repeated key the last entry wins, and the case of the query does not matter.
  EXPECT_EQ(ReadIniValue(path, "t", "A"), "3");
  // An empty value counts as present, so the result is "" and not "none".
  EXPECT_EQ(ReadIniValue(path, "S", "b", "none"), "");
}

}  // namespace
}  // namespace vx_test
