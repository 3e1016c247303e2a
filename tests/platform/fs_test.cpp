/*
 * Tests the platform file helpers inside a temporary folder. The cases cover creating folders with
 * their parents, replacing and reading whole files including zero bytes, and appending only to
 * files that already exist. They also cover the sweep of leftover temporary files that a replace
 * performs, the process check that sweep relies on, and FolderOf. TempDir supplies the paths and
 * listings, so tests can also check that nothing extra is left behind.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace vx_test {
namespace {

TEST(Fs, CreatesFoldersWithParentsAndReplacesFiles) {
  vx_test::TempDir dir;
  const std::string sub = dir.Path("a") + platform::PathSeparator() + "b";
  EXPECT_FALSE(platform::DirectoryExists(sub));
  ASSERT_TRUE(platform::CreateDirectories(sub));
  EXPECT_TRUE(platform::DirectoryExists(sub));
  EXPECT_FALSE(platform::FileExists(sub));

  const std::string file = sub + platform::PathSeparator() + "x.dat";
  // The 7-byte literal with an embedded zero checks that the replace and the read go by length,
  // not up to the first zero.
  platform::ReplaceFileAtomically(file, std::string("one\0two", 7));
  std::string got;
  ASSERT_TRUE(platform::ReadWholeFile(file, got));
  EXPECT_EQ(got, std::string("one\0two", 7));
  platform::ReplaceFileAtomically(file, "new");
  ASSERT_TRUE(platform::ReadWholeFile(file, got));
  EXPECT_EQ(got, "new");
  EXPECT_EQ(dir.List(sub), std::vector<std::string>{"x.dat"}) << "no temporary file is left";

  EXPECT_TRUE(platform::RemoveFile(file));
  EXPECT_FALSE(platform::FileExists(file));
  EXPECT_FALSE(platform::ReadWholeFile(file, got));
}

TEST(Fs, ReplaceIntoMissingFolderThrowsAndLeavesNothing) {
  vx_test::TempDir dir;
  const std::string file = dir.Path("missing") + platform::PathSeparator() + "x.dat";
  EXPECT_THROW(platform::ReplaceFileAtomically(file, "data"), std::system_error);
  // The listing of the temporary folder shows that the failed replace left no temporary file and
  // did not create the missing folder.
  EXPECT_TRUE(dir.List(dir.Path("")).empty());
}

TEST(Fs, AppendOnlyToExistingFiles) {
  vx_test::TempDir dir;
  const std::string file = dir.Path("log.txt");
  EXPECT_FALSE(platform::AppendToExistingFile(file, "x"));
  EXPECT_FALSE(platform::FileExists(file));
  ASSERT_TRUE(platform::CreateFileIfMissing(file));
  EXPECT_TRUE(platform::AppendToExistingFile(file, "ab"));
  EXPECT_TRUE(platform::AppendToExistingFile(file, "cd"));
  ASSERT_TRUE(platform::CreateFileIfMissing(file));  // keeps what is there
  std::string got;
  ASSERT_TRUE(platform::ReadWholeFile(file, got));
  EXPECT_EQ(got, "abcd");
}

// Writers killed in the middle of a save leave their temporary files beside the file; a replace
// removes those whose writer has ended, and nothing else.
TEST(Fs, ReplaceRemovesTheTemporaryFilesOfEndedWritersOnly) {
  const std::string gone = "2147483000";  // above every process id the system hands out
  const std::string self = std::to_string(platform::CurrentProcessId());
  struct Case {
    std::string name;
    bool removed;
  };
  // Only names of the form file.pid-n.tmp or file.pid-tid-n.tmp are removed, and only when that
  // pid has ended. Each kept case breaks one part: the pid is live or zero, the number is too
  // large to be a pid, the counter is missing, extra or not digits, there is a leading sign, text
  // follows .tmp, or the prefix belongs to another file.
  const Case cases[] = {
      {"x.dat." + gone + "-0.tmp", true},
      {"x.dat." + gone + "-1234-56.tmp", true},  // the Windows form, with the thread id
      {"x.dat." + self + "-999999.tmp", false},  // this process: a save on another thread
      {"x.dat.0-1.tmp", false},
      {"x.dat.99999999999-1.tmp", false},  // not a process id
      {"x.dat." + gone + ".tmp", false},
      {"x.dat." + gone + "-.tmp", false},
      {"x.dat." + gone + "-1-2-3.tmp", false},
      {"x.dat." + gone + "-1x.tmp", false},
      {"x.dat.-" + gone + "-1.tmp", false},
      {"x.dat." + gone + "-0.tmp.keep", false},
      {"y.dat." + gone + "-0.tmp", false},  // another file's
      {"xx.dat." + gone + "-0.tmp", false},
      {"x.dat.tmp", false},
  };
  vx_test::TempDir dir;
  for (const Case& c : cases) std::ofstream(dir.Path(c.name)) << "partial";
  const std::string folder_of_gone = dir.Path("x.dat." + gone + "-7.tmp");
  ASSERT_TRUE(platform::CreateDirectories(folder_of_gone));  // a folder, not a file: stays

  platform::ReplaceFileAtomically(dir.Path("x.dat"), "new");
  for (const Case& c : cases) {
    EXPECT_EQ(platform::FileExists(dir.Path(c.name)), !c.removed) << c.name;
  }
  EXPECT_TRUE(platform::DirectoryExists(folder_of_gone));
  std::string got;
  ASSERT_TRUE(platform::ReadWholeFile(dir.Path("x.dat"), got));
  EXPECT_EQ(got, "new");
}

TEST(Fs, ProcessHasEndedOnlyForProcessesThatAreGone) {
  EXPECT_FALSE(platform::ProcessHasEnded(platform::CurrentProcessId()));
  EXPECT_TRUE(platform::ProcessHasEnded(2147483000u));
  EXPECT_FALSE(platform::ProcessHasEnded(0));  // no process, and never "every process"
}

TEST(Fs, FolderOf) {
  // A backslash counts as a separator and the trailing one is kept, while a bare name has an empty
  // folder.
  EXPECT_EQ(platform::FolderOf("C:\\X\\VORLIX.dll"), "C:\\X\\");
  EXPECT_EQ(platform::FolderOf("/a/b"), "/a/");
  EXPECT_EQ(platform::FolderOf("name"), "");
}

}  // namespace
}  // namespace vx_test
