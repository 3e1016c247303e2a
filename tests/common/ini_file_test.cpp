/*
 * These tests cover IniFile as a store that rewrites a settings file. It never saves over a file
 * it could not read, it updates keys in place and keeps everything else, it creates or leaves the
 * file only as needed, and it clears temporary files of ended writers. It refuses names and values
 * that would change the file's lines, and it throws when the folder is missing. The one-key
 * lookups FindIniValue and ReadIniValue are checked against the SimpleIni reader, both on a
 * hand-written file and on thousands of random token texts.
 */
#include "common/ini_file.h"

#include <SimpleIni.h>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "common/contract.h"
#include "platform/fs.h"
#include "tests/support/failing_fs.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

using namespace common;

std::string ReadAll(const std::string& path) {
  std::string s;
  EXPECT_TRUE(platform::ReadWholeFile(path, s));
  return s;
}

// The file's text with CR LF as LF and blank lines dropped (the writer separates sections by one).
std::string Unix(std::string s) {
  // Used on both sides of a comparison, so the tests do not depend on line endings or section
  // spacing.
  std::string out;
  for (char c : s) {
    if (c == '\r') continue;
    // An LF right after another LF, or at the start, is dropped, so "a\r\n\r\nb" becomes "a\nb".
    if (c == '\n' && (out.empty() || out.back() == '\n')) continue;
    out += c;
  }
  return out;
}

// A file that exists but could not be read reads as empty and is never saved over: a write and
// a delete both throw and leave its bytes. A missing file is an empty store that saves.
TEST(IniFile, FileThatCouldNotBeReadIsNeverSavedOver) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_config.ini");
  const std::string text = "[Config]\nUDP_Port=5000\nPr_ID_Port=5001\n\n[Other]\nx=1\n";
  platform::ReplaceFileAtomically(path, text);
  // Both a read that reports failure and a read that throws must leave the store unsaveable.
  for (const auto how : {vx_test::FailingRead::How::Fails, vx_test::FailingRead::How::Throws}) {
    vx_test::FailingRead failing(path, 1, how);
    IniFile ini(path);
    // The constructor's read is the one that was made to fail.
    EXPECT_EQ(failing.Failed(), 1);
    EXPECT_EQ(ini.ReadString("Config", "Pr_ID_Port", "def"), "def");
    try {
      ini.WriteString("Config", "UDP_Port", "6000");
      ADD_FAILURE() << "the write saved over a file it could not read";
    } catch (const std::system_error& e) {
      // The error is io_error, and its message names the file so the user can find it.
      EXPECT_EQ(e.code(), std::errc::io_error);
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_THROW(ini.DeleteKey("Config", "UDP_Port"), std::system_error);
    EXPECT_THROW(ini.RequireSaveable(), std::system_error);
    // After every refused write and delete, the file holds exactly its original bytes.
    EXPECT_EQ(ReadAll(path), text);
  }
  // Once reads succeed again, a new IniFile saves, changing only UDP_Port and keeping [Other].
  IniFile(path).WriteString("Config", "UDP_Port", "6000");
  EXPECT_EQ(Unix(ReadAll(path)), "[Config]\nUDP_Port=6000\nPr_ID_Port=5001\n[Other]\nx=1\n");

  const std::string missing = dir.Path("new.ini");
  IniFile fresh(missing);
  // A missing file is not a failed read, so it may be created.
  EXPECT_NO_THROW(fresh.RequireSaveable());
  fresh.WriteString("S", "k", "v");
  EXPECT_EQ(Unix(ReadAll(missing)), "[S]\nk=v\n");
}

TEST(IniFile, WritesKeyEqualsValueAndKeepsOtherEntriesInOrder) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("a.ini");
  platform::ReplaceFileAtomically(path, "[Other]\nx=1\n\n[DayCutSorvane]\nB=2\nA=3\n");
  // Section and key match without regard to case. The existing "B" keeps its spelling and place,
  // and only its value changes.
  IniFile(path).WriteString("daycutsorvane", "b", "0.1,ON,1.1,0.9");
  IniFile(path).WriteString("DayCutSorvane", "600000.SH", "250316");
  const std::string text = Unix(ReadAll(path));
  // A new key is appended at the end of its section. [Other] and its order stay as they were.
  EXPECT_EQ(text, "[Other]\nx=1\n[DayCutSorvane]\nB=0.1,ON,1.1,0.9\nA=3\n600000.SH=250316\n");

  IniFile reread(path);
  // Reading also ignores case, and a missing key or section gives the fallback.
  EXPECT_EQ(reread.ReadString("DAYCUTSORVANE", "600000.sh", "-"), "250316");
  EXPECT_EQ(reread.ReadString("DayCutSorvane", "missing", "-"), "-");
  EXPECT_EQ(reread.ReadString("NoSection", "A", ""), "");
  EXPECT_EQ(reread.ReadString("Other", "X", "-"), "1");
}

TEST(IniFile, CreatesTheFileAndDeletesKeys) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("OrvantisCFG.ini");
  IniFile ini(path);
  EXPECT_FALSE(platform::FileExists(path));
  // Deleting a key that is absent writes nothing, so no file appears.
  ini.DeleteKey("OrvantisCFG", "UDP_Port");  // nothing there: no file is written
  EXPECT_FALSE(platform::FileExists(path));
  ini.WriteString("OrvantisCFG", "UDP_Port", "50123");
  EXPECT_EQ(Unix(ReadAll(path)), "[OrvantisCFG]\nUDP_Port=50123\n");
  IniFile(path).DeleteKey("orvantiscfg", "udp_port");
  EXPECT_EQ(IniFile(path).ReadString("OrvantisCFG", "UDP_Port", "-"), "-");
  // The save leaves only the target file behind, with no temporary next to it.
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"OrvantisCFG.ini"});  // no temp left
}

// A settings save clears what a writer killed in the middle of an earlier save left beside the
// file ("vorlix_cd.ini.<pid>-<n>.tmp"), as every replace does.
TEST(IniFile, SaveRemovesTheTemporaryFileOfAWriterThatHasEnded) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_cd.ini");
  // The process id is far above any running process, so the writer counts as ended.
  const std::string left = dir.Path("vorlix_cd.ini.2147483000-3.tmp");  // no such process
  platform::ReplaceFileAtomically(left, "[DayCut");
  IniFile(path).WriteString("DayCut", "600000.SH", "250316");
  // The leftover temporary file has been removed by the save.
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"vorlix_cd.ini"});
}

TEST(IniFile, RefusesTextThatWouldChangeTheFilesLines) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("x.ini");
  IniFile ini(path);
  ini.WriteString("S", "K", "v");
  const std::string before = ReadAll(path);
  // Each of these would break a line, start a section or comment, lose leading or trailing blanks
  // on reading, or end a section name early.
  const std::string bad_keys[] = {"a=b", "a\nb", "a\rb", std::string("a\0b", 3), "[x", ";x", "#x",
                                  " x",  "x ",   "a]b"};
  for (const auto& k : bad_keys) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(IniFile::IsSafeKey(k));
    // Refused both as a key and as a section name, before anything is written.
    EXPECT_THROW(ini.WriteString("S", k, "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(k, "K", "v"), std::invalid_argument);
  }
  // A value with a line break or NUL could inject a new section, so it is refused.
  EXPECT_THROW(ini.WriteString("S", "K", "1\r\n[S]"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("S", "K", std::string("1\0", 2)), std::invalid_argument);
  // None of the refused writes touched the file.
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(IniFile::IsSafeKey("600000.SH"));
  EXPECT_TRUE(IsStorableValue("a=b;c"));
}

TEST(IniFile, UnwritableFolderThrowsAndChangesNothing) {
  vx_test::TempDir dir;
  // The folder does not exist, so the save cannot make its file there.
  IniFile ini(dir.Path("missing") + platform::PathSeparator() + "x.ini");
  EXPECT_THROW(ini.WriteString("S", "K", "v"), std::system_error);
}

// The one-key lookup (the centre's listener, the library's INI exports) must read what the INI
// writer's own reader reads, for any bytes a hand-edited file may hold.
TEST(FindIniValue, ReadsWhatTheIniReaderReads) {
  // The text starts with a BOM and a comment, has a section header with padding and trailing text,
  // a key with blanks around '=', an entry with no name, and a line with no '='. The section
  // appears twice under different case.
  const std::string day_cut =
      "\xEF\xBB\xBF; note\r\n[ daycutsorvane ]  x\r\n  600000.SH =  0.1,ON \r\n"
      "=orphan\nno value\n[Other]\nB.SH=1\n[DayCutSorvane]\nb.sh=2\n"
      "600000.sh=0.2,OFF,1.1,0.9\n";
  // Both headers name the same section, and the later 600000.sh entry wins over the earlier one.
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "600000.SH"), "0.2,OFF,1.1,0.9");
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "B.SH"), "2");
  EXPECT_EQ(FindIniValue(day_cut, "Other", "b.sh"), "1");
  // A line without '=' defines no key.
  EXPECT_EQ(FindIniValue(day_cut, "DayCutSorvane", "no value"), std::nullopt);
  // Text after a NUL is not read, so b is not found.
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
  // A fixed seed makes every round reproducible, so a failure can be replayed from its printed
  // text.
  std::mt19937 rng(20250314);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    // Each text is 0 to 39 tokens, so the empty text is covered too.
    const int count = static_cast<int>(rng() % 40);
    for (int i = 0; i < count; ++i) text += tokens[rng() % tokens.size()];
    // SimpleIni without UTF-8 mode, multi-keys or multi-line values, so it reads bytes as
    // FindIniValue does.
    CSimpleIniA ini(false, false, false);
    ini.LoadData(text.data(), text.size());
    for (const auto& section : names) {
      for (const auto& key : names) {
        const char* want = ini.GetValue(section.c_str(), key.c_str(), nullptr);
        const std::optional<std::string> got = FindIniValue(text, section, key);
        // Presence must agree first; the value is compared only when the reader found one.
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
  vx_test::TempDir dir;
  const std::string path = dir.Path("a.ini");
  // With no file the fallback is returned, not an error.
  EXPECT_EQ(ReadIniValue(path, "S", "a", "none"), "none");  // no file
  // The file has CR LF lines, padding around '=', an empty value, and a key repeated under [T].
  platform::ReplaceFileAtomically(path, "[S]\r\nA = 1\r\nb=\r\n[T]\r\na=2\r\na=3\r\n");
  const IniFile ini(path);
  for (const char* section : {"S", "s", "T", "U"}) {
    for (const char* key : {"a", "B", "c"}) {
      EXPECT_EQ(ReadIniValue(path, section, key, "none"), ini.ReadString(section, key, "none"))
          << section << " " << key;
    }
  }
  // Of the two "a" entries under [T], the later one is read; the two-argument overload is
  // exercised here too.
  EXPECT_EQ(ReadIniValue(path, "t", "A"), "3");
  // An empty value exists, so it is returned as "" and not as the fallback.
  EXPECT_EQ(ReadIniValue(path, "S", "b", "none"), "");
}

}  // namespace
}  // namespace vx_test
