/*
 * Checks the formula library's frame helpers against a fake environment. It covers version text
 * trimming and parsing, registry reads, port text conversion, the data and log file paths,
 * timestamped log appends, the UDP sender's connect and disconnect counting, and RunExport's
 * handling of exceptions. Each test builds its own FakeEnv, so registry contents, clock, socket
 * counters and the connect-failure switch never carry over between tests. UdpListener instances
 * inside the test stand in for the receiver of status datagrams.
 */
#include "formula_library/frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "common/contract.h"
#include "formula_library/errors.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

TEST(Frame, VersionTexts) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {{"3.8.1.30", "3.8"}, {"3.8", "3.8"}, {"3", "3"}, {"10.20.30", "10.20"}, {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(vorlix::VersionMajorMinor(c.in), c.out) << c.in;

  vx_test::FakeEnv env;
  // The fake environment's file version trims to 3.8, and the number form parses that text with
  // the regional decimal separator.
  EXPECT_EQ(vorlix::LibraryVersionText(env), "3.8");
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 3.8f);
  env.regional_.decimal = ',';
  // With a comma as separator the text 3.8 no longer parses and the result is 0 rather than an
  // exception; an empty file version likewise gives 0.
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
  env.regional_.decimal = '.';
  env.file_version = "";
  EXPECT_EQ(vorlix::LibraryVersionNumber(env), 0.0f);
}

TEST(Frame, RegistryValuesMissingKeyAndNonText) {
  vx_test::FakeEnv env;
  // Absent values come back as empty strings in the order asked for, not as an error.
  auto v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", ""}));
  env.registry_.Set(kTestKey, "RunID", "42");
  v = vorlix::ReadRegistryValues(env, {"UDP_Port", "RunID"});
  EXPECT_EQ(v, (std::vector<std::string>{"", "42"}));
  EXPECT_EQ(env.registry_.opens, 2) << "one open of the key per reading, whatever the values";
  env.registry_.SetNonText(kTestKey, "UDP_Port");
  // A value stored with a non-text type raises ERegistryException instead of reading as empty.
  EXPECT_THROW(vorlix::ReadRegistryValues(env, {"UDP_Port"}), vorlix::ERegistryException);
}

TEST(Frame, PortTexts) {
  EXPECT_EQ(vorlix::PortOf("9000"), 9000);
  // Only the low 16 bits of the parsed integer are kept: 70000 - 65536 = 4464, and -1 wraps to
  // 65535.
  EXPECT_EQ(vorlix::PortOf("70000"), 4464);
  EXPECT_EQ(vorlix::PortOf("-1"), 65535);
  try {
    vorlix::PortOf("abc");
    FAIL() << "no conversion error";
  } catch (const vorlix::EConvertError& e) {
    // Non-numeric text raises EConvertError whose message quotes the input, and ExceptionClassName
    // gives the class name used in log lines.
    EXPECT_STREQ(e.what(), "\"abc\" is an invalid integer");
    EXPECT_EQ(vorlix::ExceptionClassName(e), "EConvertError");
  }
}

TEST(Frame, FilesBesideTheLibrary) {
  vx_test::FakeEnv env;
  const char sep = platform::PathSeparator();
  // The data file sits in the vorlixDB folder beside the library, the log file directly in the
  // library folder; computing the paths must not create that folder.
  EXPECT_EQ(common::DataFilePath(env, "vorlix_15.dat"),
            env.Folder() + "vorlixDB" + sep + "vorlix_15.dat");
  EXPECT_EQ(vorlix::LogFilePath(env), env.Folder() + "error_log.txt");
  EXPECT_FALSE(platform::DirectoryExists(env.Folder() + "vorlixDB")) << "creates nothing";
}

TEST(Frame, AppendLogLineOnlyToAnExistingFile) {
  vx_test::FakeEnv env;
  const std::string log = vorlix::LogFilePath(env);
  // With no log file present the line is dropped and the file is not created.
  vorlix::AppendLogLine(env, log, "x\r\n");
  EXPECT_FALSE(platform::FileExists(log));

  ASSERT_TRUE(platform::CreateFileIfMissing(log));
  // Each line gets the fake clock's default time stamp, a colon and then the text exactly as
  // given; no line ending is added.
  vorlix::AppendLogLine(env, log, "first\r\n");
  env.clock_.now = {2025, 3, 15, 0, 0, 0, 0};  // exactly midnight: the date alone
  vorlix::AppendLogLine(env, log, "second\r\n");
  env.clock_.now = {2025, 3, 15, 0, 0, 0, 1};
  // One millisecond past midnight is enough to bring back the time part, which is written only to
  // the second.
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
    // Under kWhileConnected the constructor connects at once, and the destructor disconnects only
    // a socket whose connect succeeded.
    vorlix::TLUDPTest s(env, listener.Port(), vorlix::SendPolicy::kWhileConnected);
    EXPECT_EQ(env.sockets.connected, 1);
    // The explicit length makes the payload include the embedded NUL, and it arrives byte for
    // byte.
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
  // After a failed connect Send stays silent, yet the socket is still destroyed, so every created
  // socket is released.
  EXPECT_TRUE(listener.Silent());
  EXPECT_EQ(env.sockets.disconnected, 1) << "an unconnected socket is not disconnected";
  EXPECT_EQ(env.sockets.destroyed, 2);
}

TEST(Frame, TLUDPTestThatAlwaysSendsDisconnectsAfterAFailedConnect) {
  vx_test::FakeEnv env;
  env.connect_fails = true;
  {
    // Under kAlways the destructor disconnects even though the connect failed, unlike
    // kWhileConnected.
    vorlix::TLUDPTest s(env, 9, vorlix::SendPolicy::kAlways);
    EXPECT_EQ(env.sockets.connected, 0);
    s.Send("no peer");
  }
  EXPECT_EQ(env.sockets.disconnected, 1);
  EXPECT_EQ(env.sockets.destroyed, 1);
}

// The frame is the one exception boundary of a call: a standard exception ends it in the frame's
// failure form (here: sent and logged under the export's name), any other exception, from the
// body or from the request check, with -1 alone; nothing leaves RunExport.
TEST(Frame, EveryExceptionEndsTheCallInTheFrame) {
  const vorlix::ExportFrame& frame = vorlix::FrameOf("RA_Price");
  const struct {
    const char* what;
    vorlix::ExportBody body;
    vorlix::RequestCheck admits;
    bool reported;
  } cases[] = {
      {"standard exception", [](vorlix::ExportCall&) -> int { throw std::runtime_error("boom"); },
       nullptr, true},
      {"exception of no standard type", [](vorlix::ExportCall&) -> int { throw 42; }, nullptr,
       false},
      {"exception of the request check", [](vorlix::ExportCall&) { return 1; },
       [](const vorlix::TFormulaRequest&) -> bool { throw 42; }, false},
  };
  // Each case gets a fresh env, a status listener that UDP_Port points at and an existing log
  // file, so only that case's own output is seen.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vx_test::FakeEnv env;
    vx_test::UdpListener status;
    env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    ASSERT_TRUE(platform::CreateFileIfMissing(vorlix::LogFilePath(env)));
    vx_test::RequestBuilder rb{1};
    // The identification datagram the frame sends on opening, with an empty run id and bar type 8.
    const std::string id = vorlix::TInstrumentIdMessage("", frame.tag, "600000.SH", 8);
    // All three cases return -1 and none lets its exception leave RunExport.
    EXPECT_EQ(vorlix::RunExport(env, rb.get(), frame, c.body, c.admits), -1);
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(vorlix::LogFilePath(env), log));
    if (c.reported) {
      EXPECT_EQ(status.Next(), id);
      // A standard exception goes to the status port as the text Exception followed by what(), and
      // to the log with the export's name in front.
      EXPECT_EQ(status.Next(), "TOP Exception: Exception - boom");
      EXPECT_EQ(log, "2025-03-14 09:30:15:RA_Price TOP Exception: Exception - boom\r\n");
    } else if (c.admits == nullptr) {
      EXPECT_EQ(status.Next(), id) << "the frame opened";
      EXPECT_EQ(log, "");
    } else {
      // When the request check itself throws, the frame never opens, so not even the
      // identification datagram is sent.
      EXPECT_EQ(log, "");
    }
    EXPECT_TRUE(status.Silent());
    // Sockets opened for reporting are all released, on failing paths too.
    EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
  }
}

}  // namespace
}  // namespace vx_test
