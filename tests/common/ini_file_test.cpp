#include "common/ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/fs.h"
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
  std::string out;
  for (char c : s) {
    if (c == '\r') continue;
    if (c == '\n' && (out.empty() || out.back() == '\n')) continue;
    out += c;
  }
  return out;
}

TEST(IniFile, WritesKeyEqualsValueAndKeepsOtherEntriesInOrder) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("a.ini");
  platform::ReplaceFileAtomically(path, "[Other]\nx=1\n\n[DayCutSorvane]\nB=2\nA=3\n");
  IniFile(path).WriteString("daycutsorvane", "b", "0.1,ON,1.1,0.9");
  IniFile(path).WriteString("DayCutSorvane", "600000.SH", "250316");
  const std::string text = Unix(ReadAll(path));
  EXPECT_EQ(text, "[Other]\nx=1\n[DayCutSorvane]\nB=0.1,ON,1.1,0.9\nA=3\n600000.SH=250316\n");

  IniFile reread(path);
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
  ini.DeleteKey("OrvantisCFG", "UDP_Port");  // nothing there: no file is written
  EXPECT_FALSE(platform::FileExists(path));
  ini.WriteString("OrvantisCFG", "UDP_Port", "50123");
  EXPECT_EQ(Unix(ReadAll(path)), "[OrvantisCFG]\nUDP_Port=50123\n");
  IniFile(path).DeleteKey("orvantiscfg", "udp_port");
  EXPECT_EQ(IniFile(path).ReadString("OrvantisCFG", "UDP_Port", "-"), "-");
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"OrvantisCFG.ini"});  // no temp left
}

// A settings save clears what a writer killed in the middle of an earlier save left beside the
// file ("vorlix_cd.ini.<pid>-<n>.tmp"), as every replace does.
TEST(IniFile, SaveRemovesTheTemporaryFileOfAWriterThatHasEnded) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("vorlix_cd.ini");
  const std::string left = dir.Path("vorlix_cd.ini.2147483000-3.tmp");  // no such process
  platform::ReplaceFileAtomically(left, "[DayCut");
  IniFile(path).WriteString("DayCut", "600000.SH", "250316");
  EXPECT_EQ(dir.List(dir.Path("")), std::vector<std::string>{"vorlix_cd.ini"});
}

TEST(IniFile, RefusesTextThatWouldChangeTheFilesLines) {
  vx_test::TempDir dir;
  const std::string path = dir.Path("x.ini");
  IniFile ini(path);
  ini.WriteString("S", "K", "v");
  const std::string before = ReadAll(path);
  const std::string bad_keys[] = {"a=b", "a\nb", "a\rb", std::string("a\0b", 3), "[x", ";x", "#x",
                                  " x",  "x ",   "a]b"};
  for (const auto& k : bad_keys) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(IniFile::IsSafeKey(k));
    EXPECT_THROW(ini.WriteString("S", k, "v"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString(k, "K", "v"), std::invalid_argument);
  }
  EXPECT_THROW(ini.WriteString("S", "K", "1\r\n[S]"), std::invalid_argument);
  EXPECT_THROW(ini.WriteString("S", "K", std::string("1\0", 2)), std::invalid_argument);
  EXPECT_EQ(ReadAll(path), before);
  EXPECT_TRUE(IniFile::IsSafeKey("600000.SH"));
  EXPECT_TRUE(IniFile::IsSafeValue("a=b;c"));
}

TEST(IniFile, UnwritableFolderThrowsAndChangesNothing) {
  vx_test::TempDir dir;
  IniFile ini(dir.Path("missing") + platform::PathSeparator() + "x.ini");
  EXPECT_THROW(ini.WriteString("S", "K", "v"), std::system_error);
}

}  // namespace
}  // namespace vx_test
