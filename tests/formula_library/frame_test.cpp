#include "formula_library/frame.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/contract.h"
#include "formula_library/errors.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

TEST(Frame, VersionTexts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"3.8.1.30", "3.8"}, {"3.8", "3.8"}, {"3", "3"}, {"10.20.30", "10.20"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(vorlix::VersionMajorMinor(c.in), c.out) << c.in;

  vx_test::FakeEnv env;
  EXPECT_EQ(vorlix::LibraryVersionText(env), "3.8");
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 3.8f);
  env.regional_.decimal = ',';
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
  env.regional_.decimal = '.';
  env.file_version = "";
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
}

TEST(Frame, RegistryValuesMissingKeyAndNonText) {
  vx_test::FakeEnv env;
  auto v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", ""}));
  env.registry_.Set(kTestKey, "RunID", "42");
  v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", "42"}));
  EXPECT_EQ(env.registry_.opens, 2) << "one open of the key per reading, whatever the values";
  env.registry_.SetNonText(kTestKey, "UDP_Port");
  EXPECT_THROW(vorlix::ReadRegistryValues(env, {"UDP_Port"}), vorlix::ERegistryException);
}

TEST(Frame, PortTexts) {
  EXPECT_EQ(vorlix::PortOf("9000"), 9000);
  EXPECT_EQ(vorlix::PortOf("70000"), 4464);
  EXPECT_EQ(vorlix::PortOf("-1"), 65535);
  try {
    vorlix::PortOf("abc");
    FAIL() << "no conversion error";
  } catch (const vorlix::EConvertError& e) {
    EXPECT_STREQ(e.what(), "\"abc\" is an invalid integer");
    EXPECT_EQ(vorlix::ExceptionClassName(e), "EConvertError");
  }
}

TEST(Frame, FilesBesideTheLibrary) {
  vx_test::FakeEnv env;
  const char sep = platform::PathSeparator();
  EXPECT_EQ(common::DataFilePath(env, "vorlix_15.dat"),
            env.Folder() + "vorlixDB" + sep + "vorlix_15.dat");
  EXPECT_EQ(vorlix::LogFilePath(env), env.Folder() + "error_log.txt");
  EXPECT_FALSE(platform::DirectoryExists(env.Folder() + "vorlixDB")) << "creates nothing";
}

TEST(Frame, AppendLogLineOnlyToAnExistingFile) {
  vx_test::FakeEnv env;
  const std::string log = vorlix::LogFilePath(env);
  vorlix::AppendLogLine(env, log, "x\r\n");
  EXPECT_FALSE(platform::FileExists(log));

  ASSERT_TRUE(platform::CreateFileIfMissing(log));
  vorlix::AppendLogLine(env, log, "first\r\n");
  env.clock_.now = {2025, 3, 15, 0, 0, 0, 0};  // exactly midnight: the date alone
  vorlix::AppendLogLine(env, log, "second\r\n");
  env.clock_.now = {2025, 3, 15, 0, 0, 0, 1};
  vorlix::AppendLogLine(env, log, "third");
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(log, text));
  EXPECT_EQ(text,
            "2025-03-14 09:30:15:first\r\n"
            "2025-03-15:second\r\n"
            "2025-03-15 00:00:00:third");
}

TEST(Frame, TLUDPTestSendsOnlyWhenConnected) {
  vx_test::FakeEnv env;
  vx_test::UdpListener listener;
  {
    vorlix::TLUDPTest s(env, listener.Port(), vorlix::SendPolicy::kWhileConnected);
    EXPECT_EQ(env.sockets.connected, 1);
    s.Send(std::string("a\0b\r\n", 5));
  }
  EXPECT_EQ(listener.Next(), std::string("a\0b\r\n", 5));
  EXPECT_EQ(env.sockets.disconnected, 1);
  env.connect_fails = true;
  {
    vorlix::TLUDPTest s(env, listener.Port(), vorlix::SendPolicy::kWhileConnected);
    EXPECT_EQ(env.sockets.connected, 1) << "the failed connect is not counted";
    s.Send("nothing");
  }
  EXPECT_TRUE(listener.Silent());
  EXPECT_EQ(env.sockets.disconnected, 1) << "an unconnected socket is not disconnected";
  EXPECT_EQ(env.sockets.destroyed, 2);
}

TEST(Frame, TLUDPTestThatAlwaysSendsDisconnectsAfterAFailedConnect) {
  vx_test::FakeEnv env;
  env.connect_fails = true;
  {
    vorlix::TLUDPTest s(env, 9, vorlix::SendPolicy::kAlways);
    EXPECT_EQ(env.sockets.connected, 0);
    s.Send("no peer");
  }
  EXPECT_EQ(env.sockets.disconnected, 1);
  EXPECT_EQ(env.sockets.destroyed, 1);
}

}  // namespace
}  // namespace vx_test
