#include "formula_library/frame.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <limits>

#include "common/contract.h"
#include "formula_library/errors.h"
#include "formula_library/number_text.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"

namespace {

using vorlix::TFormulaRequest;

TEST(Request, LayoutOfTheHostRecords) {
  EXPECT_EQ(sizeof(vorlix::TBar), 32u);
  EXPECT_EQ(offsetof(vorlix::TBar, Time), 0u);
  EXPECT_EQ(offsetof(vorlix::TBar, Close), 16u);
  if (sizeof(void*) == 4) {
    const std::size_t offsets[] = {
        offsetof(TFormulaRequest, Code),    offsetof(TFormulaRequest, BarCount),
        offsetof(TFormulaRequest, Bars),    offsetof(TFormulaRequest, Param1Start),
        offsetof(TFormulaRequest, Param1),  offsetof(TFormulaRequest, Param2),
        offsetof(TFormulaRequest, Param3),  offsetof(TFormulaRequest, Param4),
        offsetof(TFormulaRequest, Results), offsetof(TFormulaRequest, DataType)};
    const std::size_t expected[] = {12, 20, 24, 32, 36, 40, 44, 48, 52, 56};
    for (std::size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(offsets[i], expected[i]) << i;
    EXPECT_EQ(sizeof(TFormulaRequest), 60u);
  }
}

TEST(Request, BarTimeIsEightHoursAheadWithoutZoneConversion) {
  vorlix::TBar bar{};
  bar.Time = 0;
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{1970, 1, 1, 8, 0, 0, 0}));
  bar.Time = 1741968000;  // 2025-03-14 16:00:00 UTC
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{2025, 3, 15, 0, 0, 0, 0}));
  bar.Time = 0xFFFFFFFFu;  // the sum wraps as an unsigned 32-bit number
  EXPECT_EQ(vorlix::BarTime(bar), (platform::LocalTime{1970, 1, 1, 7, 59, 59, 0}));
}

TEST(Frame, VersionTexts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"3.8.1.30", "3.8"}, {"3.8", "3.8"}, {"3", "3"}, {"10.20.30", "10.20"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(vorlix::VersionMajorMinor(c.in), c.out) << c.in;

  vx_test::FakeEnv env;
  EXPECT_EQ(common::RegistryKeyPath(env), "\\SOFTWARE\\Zentavo\\Version\\3.8.1.30");
  EXPECT_EQ(vorlix::LibraryVersionText(env), "3.8");
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 3.8f);
  env.regional_.decimal = ',';
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
  env.regional_.decimal = '.';
  env.file_version = "";
  EXPECT_EQ(common::RegistryKeyPath(env), "\\SOFTWARE\\Zentavo\\Version\\");
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
}

TEST(Frame, RegistryValuesMissingKeyAndNonText) {
  vx_test::FakeEnv env;
  auto v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", ""}));
  env.registry_.Set("SOFTWARE\\Zentavo\\Version\\3.8.1.30", "RunID", "42");
  v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", "42"}));
  EXPECT_EQ(env.registry_.opens, 2) << "one open of the key per reading, whatever the values";
  env.registry_.SetNonText("\\SOFTWARE\\Zentavo\\Version\\3.8.1.30", "UDP_Port");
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
    EXPECT_TRUE(s.connected());
    s.Send(std::string("a\0b\r\n", 5));
  }
  EXPECT_EQ(listener.Next(), std::string("a\0b\r\n", 5));
  EXPECT_EQ(env.sockets.disconnected, 1);
  env.connect_fails = true;
  {
    vorlix::TLUDPTest s(env, listener.Port(), vorlix::SendPolicy::kWhileConnected);
    EXPECT_FALSE(s.connected());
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
    EXPECT_FALSE(s.connected());
    s.Send("no peer");
  }
  EXPECT_EQ(env.sockets.disconnected, 1);
  EXPECT_EQ(env.sockets.destroyed, 1);
}

// The two layouts of a single differ where a value is long in one of them, and in the texts of
// values that are no numbers.
TEST(NumberText, SingleFormats) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const struct {
    float v;
    const char* general;
    const char* shortest;
  } cases[] = {
      {12.5f, "12,5", "12,5"},  {100000.0f, "100000", "1e+05"}, {1e20f, "1E20", "1e+20"},
      {1e-6f, "1E-6", "1e-06"}, {-0.25f, "-0,25", "-0,25"},     {nan, "NAN", "nan"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorlix::SingleText(c.v, ','), c.general) << c.v;
    EXPECT_EQ(vorlix::SingleText(c.v, ',', vorlix::SingleFormat::kShortest), c.shortest) << c.v;
  }
}

}  // namespace
