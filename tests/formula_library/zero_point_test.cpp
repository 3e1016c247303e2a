/*
 * Tests the four zero-point entry points. GetZeroP and GetZeroPShift read entries from two data
 * files into Results, while SetZeroP and SetZeroPShift write Param1 (and Param2) into those files.
 * Each test stores entries directly with TDatFile and calls an entry point through a
 * RequestBuilder request. It then inspects the files, error_log.txt and the UDP listener whose
 * port SetUp puts in the registry. Getters report text that does not convert as a status datagram
 * and still answer, while refusals and exceptions go to the error log with the fake environment's
 * fixed timestamp.
 */
#include "formula_library/zero_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/contract.h"
#include "formula_library/frame.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/failing_fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace vx_test {
namespace {

// Test class holding a fake environment, a listener for status datagrams and a request with five
// result elements.
class ZeroPoint : public ::testing::Test {
 protected:
  // Pointing UDP_Port at the listener lets tests read the datagrams that the getters send.
  void SetUp() override { env.registry_.Set(kTestKey, "UDP_Port", status.PortText()); }
  std::string ZeroFile() { return common::DataFilePath(env, "vorlix_15.dat"); }
  std::string ShiftFile() { return common::DataFilePath(env, "vorlix_15_shift.dat"); }
  // Writes through TDatFile directly, without the setters, to prepare what the getters read.
  void StoreZero(const std::string& key, const std::string& value) {
    TDatFile(ZeroFile()).WriteString("BaseAngleTime", key, value);
  }
  void StoreShift(const std::string& key, const std::string& value) {
    TDatFile(ShiftFile()).WriteString("zeroPointShift", key, value);
  }
  std::string Zero(const std::string& key) {
    return TDatFile(ZeroFile()).ReadString("BaseAngleTime", key, "<none>");
  }
  std::string Shift(const std::string& key) {
    return TDatFile(ShiftFile()).ReadString("zeroPointShift", key, "<none>");
  }
  std::string Log() { return vx_test::ReadFile(env.Folder() + "error_log.txt"); }

  vx_test::FakeEnv env;
  vx_test::UdpListener status;
  vx_test::RequestBuilder rb{5};
};

TEST_F(ZeroPoint, GetZeroPReadsStoredTexts) {
  const struct {
    // Results get {0, date, time, 0, 0}, and a part that does not convert becomes 0 and is
    // reported in a 001 datagram, yet the call still returns 1. A bad date part leaves the time at
    // 0 too, while a bad time keeps the date.
    const char* stored;  // nullptr: nothing stored
    float date, time;
    const char* datagram;  // nullptr: none
  } cases[] = {
      {nullptr, 0, 0, nullptr},
      {"250314.0930", 250314, 930, nullptr},
      {"250314.930", 250314, 930, nullptr},
      {"050606.1500", 50606, 1500, nullptr},
      {"250314", 250314, 0, "001-- \"\" is an invalid integer\r\n"},
      {"250314.", 250314, 0, "001-- \"\" is an invalid integer\r\n"},
      {"2503x4.0930", 0, 0, "001-- \"2503x4\" is an invalid integer\r\n"},
      {"250314.09x0", 250314, 0, "001-- \"09x0\" is an invalid integer\r\n"},
      {"250314.093012", 250314, 930, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored ? c.stored : "(nothing)");
    // Each case starts without a file; with nothing stored both values are 0 and no datagram is
    // sent.
    platform::RemoveFile(ZeroFile());
    if (c.stored) StoreZero("600000.SH", c.stored);
    // Resetting to kUntouched shows that elements 0, 3 and 4 are written as 0 rather than left
    // over.
    rb.results().assign(rb.results().size(), kUntouched);
    EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), 1);
    EXPECT_EQ(rb.Results(), (std::vector<float>{0, c.date, c.time, 0, 0}));
    EXPECT_TRUE(rb.GuardsIntact());
    if (c.datagram) {
      EXPECT_EQ(status.Next(), c.datagram);
    }
  }
  EXPECT_TRUE(status.Silent());
  EXPECT_EQ(Log(), "") << "created empty, nothing logged";
}

TEST_F(ZeroPoint, KeysCompareWithoutCase) {
  // The key is stored in lower case and the request's code is upper case, yet the lookup still
  // finds it.
  StoreZero("600000.sh", "250314.0930");
  EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), 1);
  EXPECT_EQ(rb.Results()[1], 250314.0f);
}

TEST_F(ZeroPoint, GettersGuardTheSeries) {
  const struct {
    std::int32_t n;
    bool refused;
  } cases[] = {{-1, true}, {61441, true}, {61440, false}, {0, false}};
  StoreZero("600000.SH", "250314.0930");
  StoreShift("600000_6.SH", "-2");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    // A fresh environment per case keeps each case's log separate.
    vx_test::FakeEnv fresh;
    fresh.registry_.Set(kTestKey, "UDP_Port", status.PortText());
    platform::CreateDirectories(fresh.Folder() + "vorlixDB");
    TDatFile(common::DataFilePath(fresh, "vorlix_15.dat"))
        .WriteString("BaseAngleTime", "600000.SH", "250314.0930");
    TDatFile(common::DataFilePath(fresh, "vorlix_15_shift.dat"))
        .WriteString("zeroPointShift", "600000_6.SH", "-2");
    vx_test::RequestBuilder r(c.n);
    const int got = vorlix::GetZeroP(fresh, r.get());
    const int got_shift = vorlix::GetZeroPShift(fresh, r.get());
    EXPECT_TRUE(r.GuardsIntact());
    const std::string log = vx_test::ReadFile(fresh.Folder() + "error_log.txt");
    if (c.refused) {
      EXPECT_EQ(got, -1);
      EXPECT_EQ(got_shift, 0);
      EXPECT_EQ(log, "2025-03-14 09:30:15:getZeroP: ResultBuf=nil or NumData invalid: " +
                         std::to_string(c.n) + "\r\n" +
                         "2025-03-14 09:30:15:getZeroP_shift: ResultBuf=nil or NumData invalid: " +
                         std::to_string(c.n) + "\r\n");
    } else {
      EXPECT_EQ(got, 1);
      EXPECT_EQ(got_shift, 1);
      EXPECT_EQ(log, "");
      // The shift call, made second, overwrites element 1 with −2 and element 2 with 0.
      if (c.n > 2) {
        EXPECT_EQ(r.results()[1], -2.0f) << "getZeroP_shift ran last";
        EXPECT_EQ(r.results()[2], 0.0f);
        EXPECT_EQ(r.results()[3], 0.0f);
      }
    }
  }
  // Results missing.
  vx_test::RequestBuilder r(5);
  r.req().Results = nullptr;
  // A null Results is refused the same way and logged with the NumData of 5.
  EXPECT_EQ(vorlix::GetZeroP(env, r.get()), -1);
  EXPECT_EQ(vorlix::GetZeroPShift(env, r.get()), 0);
  EXPECT_EQ(Log(),
            "2025-03-14 09:30:15:getZeroP: ResultBuf=nil or NumData invalid: 5\r\n"
            "2025-03-14 09:30:15:getZeroP_shift: ResultBuf=nil or NumData invalid: 5\r\n");
}

TEST_F(ZeroPoint, ShortSeriesGetOnlyTheElementsTheyHave) {
  StoreZero("600000.SH", "250314.0930");
  StoreShift("600000_6.SH", "7");
  const struct {
    std::int32_t n;
    std::vector<float> zero, shift;
  } cases[] = {
      {0, {}, {}}, {1, {0}, {0}}, {2, {0, 250314}, {0, 7}}, {3, {0, 250314, 930}, {0, 7, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    vx_test::RequestBuilder r(c.n);
    EXPECT_EQ(vorlix::GetZeroP(env, r.get()), 1);
    EXPECT_EQ(r.Results(), c.zero);
    EXPECT_TRUE(r.GuardsIntact());
    EXPECT_EQ(vorlix::GetZeroPShift(env, r.get()), 1) << "the stored shift converts";
    EXPECT_EQ(r.Results(), c.shift);
    EXPECT_TRUE(r.GuardsIntact());
  }
}

TEST_F(ZeroPoint, NullRequest) {
  // All four entry points reject a null request without logging and without opening a socket.
  for (auto fn :
       {&vorlix::GetZeroP, &vorlix::GetZeroPShift, &vorlix::SetZeroP, &vorlix::SetZeroPShift}) {
    EXPECT_EQ(fn(env, nullptr), -1);
  }
  EXPECT_FALSE(platform::FileExists(env.Folder() + "error_log.txt"));
  EXPECT_EQ(env.sockets.created, 0);
}

TEST_F(ZeroPoint, SetZeroPWritesAndGetZeroPReadsBack) {
  const struct {
    float d, t;
    const char* stored;
    float date, time;
  } cases[] = {{50606, 1500, "050606.1500", 50606, 1500},
               {250314.5f, 929.5f, "250314.930", 250314, 930},
               {250315.5f, 930.5f, "250316.930", 250316, 930},
               {1234567, 0, "1234567.0", 123456, 0} /* readers take six characters */};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    rb.param1()[0] = c.d;
    rb.param2()[0] = c.t;
    EXPECT_EQ(vorlix::SetZeroP(env, rb.get()), 1);
    EXPECT_EQ(Zero("600000.SH"), c.stored);
    EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), 1);
    EXPECT_EQ(rb.Results(), (std::vector<float>{0, c.date, c.time, 0, 0}));
  }
  EXPECT_EQ(env.sockets.created, 4) << "only the getters open sockets";
}

TEST_F(ZeroPoint, SettersRefuseMissingArguments) {
  StoreZero("600000.SH", "111111.1111");
  StoreShift("600000_6.SH", "5");
  // File images taken before the refused calls, which must match byte for byte afterwards.
  std::string zero_before = vx_test::ReadFile(ZeroFile());
  std::string shift_before = vx_test::ReadFile(ShiftFile());
  const struct {
    const char* what;
    void (*apply)(vx_test::RequestBuilder&);
    bool for_shift;
  } cases[] = {
      {"Param1Start 0", [](vx_test::RequestBuilder& r) { r.req().Param1Start = 0; }, true},
      {"Param1 null", [](vx_test::RequestBuilder& r) { r.req().Param1 = nullptr; }, true},
      {"Param2 null", [](vx_test::RequestBuilder& r) { r.req().Param2 = nullptr; }, false},
      {"Param1 NaN",
       [](vx_test::RequestBuilder& r) { r.param1()[0] = std::numeric_limits<float>::quiet_NaN(); },
       true},
      {"Param1 inf",
       [](vx_test::RequestBuilder& r) { r.param1()[0] = std::numeric_limits<float>::infinity(); },
       true},
      {"Param2 NaN",
       [](vx_test::RequestBuilder& r) { r.param2()[0] = std::numeric_limits<float>::quiet_NaN(); },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    vx_test::RequestBuilder r(5);
    r.param1()[0] = 250314;
    r.param2()[0] = 930;
    c.apply(r);
    EXPECT_EQ(vorlix::SetZeroP(env, r.get()), -1);
    if (c.for_shift) {
      EXPECT_EQ(vorlix::SetZeroPShift(env, r.get()), -1);
    }
    EXPECT_EQ(r.Results(), std::vector<float>(5, kUntouched)) << "setters never touch Results";
  }
  EXPECT_EQ(vx_test::ReadFile(ZeroFile()), zero_before);
  EXPECT_EQ(vx_test::ReadFile(ShiftFile()), shift_before);
  EXPECT_FALSE(platform::FileExists(env.Folder() + "error_log.txt"));
  // The refusal comes before the registry is read or any socket is opened.
  EXPECT_EQ(env.registry_.reads, 0);
  EXPECT_EQ(env.sockets.created, 0);
}

TEST_F(ZeroPoint, SetShiftThenGetShift) {
  rb.param1()[0] = -2.5f;
  // DataType 8 selects the key 600000_6.SH, and −2.5 rounds half to even to −2.
  rb.req().DataType = 8;
  EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), 1);
  EXPECT_EQ(Shift("600000_6.SH"), "-2");
  EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), 1);
  EXPECT_EQ(rb.Results(), (std::vector<float>{0, -2, 0, 0, 0}));
  // The setter created the vorlixDB folder, which did not exist before.
  EXPECT_TRUE(platform::DirectoryExists(env.Folder() + "vorlixDB"));

  rb.param1()[0] = 3.5f;
  EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), 1);
  EXPECT_EQ(Shift("600000_6.SH"), "4");
}

TEST_F(ZeroPoint, ShiftKeysPerPeriod) {
  const struct {
    const char* code;
    int type;
    const char* key;
  } cases[] = {{"600000.SH", 2, "600000.SH"},
               {"600000.SH", 12, "600000.SH"},
               {"600000.SH", -1, "600000.SH"},
               {"600000.SH", 3, "600000_1.SH"},
               {"600000.SH", 11, "600000_9.SH"},
               {"ABC", 8, "ABC"},
               {"ABC", 2, "ABC"}};
  int value = 10;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " " + std::to_string(c.type));
    // Each case clears the file, so only the key under test exists for both the getter and the
    // setter.
    platform::RemoveFile(ShiftFile());
    StoreShift(c.key, std::to_string(++value));
    rb.SetCode(c.code);
    rb.req().DataType = c.type;
    EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), 1);
    EXPECT_EQ(rb.Results()[1], static_cast<float>(value));

    platform::RemoveFile(ShiftFile());
    rb.param1()[0] = static_cast<float>(value);
    EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), 1);
    EXPECT_EQ(Shift(c.key), std::to_string(value));
  }
}

TEST_F(ZeroPoint, CentreTickKeyIsNotTheLibrarys) {
  StoreShift("600000_0.SH", "9");
  // DataType 2 looks up the plain code, so the _0 entry is not found: the getter returns 0 and
  // Results are all 0.
  rb.req().DataType = 2;
  EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), 0);
  EXPECT_EQ(rb.Results(), std::vector<float>(5, 0.0f));
}

TEST_F(ZeroPoint, ShiftTextsThatDoNotConvert) {
  // Only plain integers convert. A fraction or a leading space gives 0, a 002 datagram quoting the
  // text and all-zero Results.
  for (const char* stored : {"x", "1.5", " 3"}) {
    SCOPED_TRACE(stored);
    StoreShift("600000_6.SH", stored);
    EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), 0);
    EXPECT_EQ(rb.Results(), std::vector<float>(5, 0.0f));
    EXPECT_EQ(status.Next(), std::string("002-- \"") + stored + "\" is an invalid integer\r\n");
  }
  platform::RemoveFile(ShiftFile());
  EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), 0) << "nothing stored";
  EXPECT_TRUE(status.Silent());
}

TEST_F(ZeroPoint, StatusPortDefaultsAndUnconnectedSockets) {
  // A port text that is not a number falls back to the trace port instead of failing the call.
  env.registry_.Set(kTestKey, "UDP_Port", "abc");
  StoreZero("600000.SH", "2503x4.0930");
  EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), 1);
  // The socket still connects, on the fallback port.
  EXPECT_EQ(env.sockets.connected, 1);
  env.registry_.Set(kTestKey, "UDP_Port", status.PortText());
  // With connect failing the getter still answers 1 and still destroys its socket.
  env.connect_fails = true;
  EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), 1);
  EXPECT_TRUE(status.Silent()) << "nothing goes out on a socket that did not connect";
  EXPECT_EQ(env.sockets.created, env.sockets.destroyed);
}

TEST_F(ZeroPoint, GetterTopLevelFailure) {
  // A registry value that is not text throws while the port is read; both getters then return −1,
  // log a TOP Exception line and leave Results untouched.
  env.registry_.SetNonText(kTestKey, "UDP_Port");
  EXPECT_EQ(vorlix::GetZeroP(env, rb.get()), -1);
  EXPECT_EQ(vorlix::GetZeroPShift(env, rb.get()), -1);
  const std::string log = Log();
  EXPECT_NE(log.find("2025-03-14 09:30:15:getZeroP TOP Exception: ERegistryException - "),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("2025-03-14 09:30:15:getZeroP_shift TOP Exception: ERegistryException - "),
            std::string::npos)
      << log;
  EXPECT_EQ(rb.Results(), std::vector<float>(5, kUntouched));
}

TEST_F(ZeroPoint, SettersRefuseCodesThatWouldChangeTheFile) {
  ASSERT_TRUE(platform::CreateFileIfMissing(env.Folder() + "error_log.txt"));
  // An '=' or a line break in the code could add or split a key in the file, so both setters
  // refuse these codes before creating either file.
  for (const char* code : {"60=0.SH", "600000.SH\r\nX=1", "600000.SH\n"}) {
    SCOPED_TRACE(code);
    rb.SetCode(code);
    rb.param1()[0] = 250314;
    rb.param2()[0] = 930;
    EXPECT_EQ(vorlix::SetZeroP(env, rb.get()), -1);
    EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), -1);
  }
  EXPECT_FALSE(platform::FileExists(ZeroFile()));
  EXPECT_FALSE(platform::FileExists(ShiftFile()));
  EXPECT_NE(Log().find("setZeroP: instrument code refused"), std::string::npos) << Log();
  EXPECT_NE(Log().find("setZeroP_shift: instrument code refused"), std::string::npos) << Log();
}

TEST_F(ZeroPoint, FailedSaveIsReportedAndKeepsTheOldFile) {
  ASSERT_TRUE(platform::CreateFileIfMissing(env.Folder() + "error_log.txt"));
  // A file where the data folder should be: the save cannot create its temporary file.
  ASSERT_TRUE(platform::CreateFileIfMissing(env.Folder() + "vorlixDB"));
  rb.param1()[0] = 250314;
  rb.param2()[0] = 930;
  EXPECT_EQ(vorlix::SetZeroP(env, rb.get()), -1);
  EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), -1);
  const std::string log = Log();
  // rfind(…, 0) == 0 checks that the log starts with the setZeroP line; the shift line follows
  // after a CRLF.
  EXPECT_EQ(log.rfind("2025-03-14 09:30:15:setZeroP TOP Exception: EInOutError - ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\n2025-03-14 09:30:15:setZeroP_shift TOP Exception: EInOutError - "),
            std::string::npos)
      << log;
}

// A data file that could not be read when a setter loads it: the setter answers as for a failed
// save, and every stored entry survives.
TEST_F(ZeroPoint, SetterThatCouldNotReadTheFileKeepsEveryEntry) {
  ASSERT_TRUE(platform::CreateFileIfMissing(env.Folder() + "error_log.txt"));
  for (int i = 0; i < 10; ++i) StoreZero(std::to_string(600001 + i) + ".SH", "250314.0930");
  StoreShift("600000_1.SH", "-15");
  rb.param1()[0] = 250315;
  rb.param2()[0] = 1000;
  {
    // While this object lives, reads of the file fail; Failed() must be 1, meaning the setter
    // attempted one read and met the failure.
    vx_test::FailingRead failing(ZeroFile());
    EXPECT_EQ(vorlix::SetZeroP(env, rb.get()), -1);
    EXPECT_EQ(failing.Failed(), 1);
  }
  {
    vx_test::FailingRead failing(ShiftFile());
    EXPECT_EQ(vorlix::SetZeroPShift(env, rb.get()), -1);
    EXPECT_EQ(failing.Failed(), 1);
  }
  // The failed load did not end in a save that dropped entries: all ten entries and the shift
  // survive.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Zero(std::to_string(600001 + i) + ".SH"), "250314.0930");
  EXPECT_EQ(Shift("600000_1.SH"), "-15");
  const std::string log = Log();
  EXPECT_EQ(log.rfind("2025-03-14 09:30:15:setZeroP TOP Exception: EInOutError - ", 0), 0u) << log;
  EXPECT_NE(log.find("\r\n2025-03-14 09:30:15:setZeroP_shift TOP Exception: EInOutError - "),
            std::string::npos)
      << log;
  // Once the file reads again, the setter stores its entry beside the others.
  EXPECT_EQ(vorlix::SetZeroP(env, rb.get()), 1);
  std::vector<TDatSection> stored;
  ASSERT_TRUE(DecodeDatImage(vx_test::ReadFile(ZeroFile()), stored));
  // The ten stored entries plus the new one make 11 lines in the first section.
  EXPECT_EQ(stored[0].lines.size(), 11u);
}

}  // namespace
}  // namespace vx_test
