#include "platform/fs.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_dir.h"

namespace {

TEST(Fs, CreatesFoldersWithParentsAndReplacesFiles) {
  vx_test::TempDir dir;
  const std::string sub = dir.Path("a") + platform::PathSeparator() + "b";
  EXPECT_FALSE(platform::DirectoryExists(sub));
  ASSERT_TRUE(platform::CreateDirectories(sub));
  EXPECT_TRUE(platform::DirectoryExists(sub));
  EXPECT_FALSE(platform::FileExists(sub));

  const std::string file = sub + platform::PathSeparator() + "x.dat";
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

TEST(Fs, FolderOf) {
  EXPECT_EQ(platform::FolderOf("C:\\X\\VORLIX.dll"), "C:\\X\\");
  EXPECT_EQ(platform::FolderOf("/a/b"), "/a/");
  EXPECT_EQ(platform::FolderOf("name"), "");
}

}  // namespace
