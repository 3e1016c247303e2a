#include "control_centre/centre_routines.h"

#include <gtest/gtest.h>

#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace centre;

TEST(Validators, DecimalSignedAndIntegerTexts) {
  struct Case {
    const char* text;
    bool decimal, signed_int, integer;
  };
  const Case cases[] = {
      {"1.5", true, false, false},        {"0.01", true, false, false},
      {"1.2.3", true, false, false},      {".", true, false, false},
      {"", false, false, false},          {"1,5", false, false, false},
      {"-1", false, true, true},          {"1e5", false, false, false},
      {"-12", false, true, true},         {"12", true, true, true},
      {"12-", false, true, false},        {"--5", false, true, false},
      {"-", false, true, false},          {"+1", false, false, true},
      {"1.0", true, false, false},        {"1 2", false, false, false},
      {"600000", true, true, true},       {"-7", false, true, true},
      {"2147483647", true, true, true},   {"2147483648", true, true, false},
      {"-2147483648", false, true, true}, {"-2147483649", false, true, false},
      {"12a", false, false, false},       {" 12", false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsDecimalText(c.text), c.decimal);
    EXPECT_EQ(IsSignedIntegerText(c.text), c.signed_int);
    EXPECT_EQ(IsIntegerText(c.text), c.integer);
  }
}

TEST(Routines, DataPathAndTimeValue) {
  vx_test::FakeEnv env("Orvantis.exe");
  EXPECT_EQ(common::ProgramFolder(env), env.Folder());
  EXPECT_EQ(common::DataFilePath(env, "OrvantisCFG.ini"),
            env.Folder() + "vorlixDB" + platform::PathSeparator() + "OrvantisCFG.ini");

  // Local wall-clock time taken as UTC, milliseconds dropped.
  EXPECT_EQ(TimeValue({1970, 1, 1, 0, 0, 0, 999}), 0);
  EXPECT_EQ(TimeValue({2025, 3, 14, 9, 30, 15, 250}), 1741944615);
  env.clock_.now = {2000, 2, 29, 23, 59, 59, 500};
  EXPECT_EQ(CurrentTimeValueText(env), "951868799");
}

TEST(Routines, RegistryWritesAndDeletesNeverReportFailures) {
  vx_test::FakeEnv env("Orvantis.exe");
  const std::string key = common::RegistryKeyPath(env);
  WriteRegString(env, "RunID", "42");
  EXPECT_EQ(env.registry_.Get(key, "RunID"), "42");
  DeleteRegValue(env, "RunID");
  EXPECT_FALSE(env.registry_.Has(key, "RunID"));
  DeleteRegValue(env, "RunID");  // missing: no error

  env.registry_.fail_writes = true;
  EXPECT_NO_THROW(WriteRegString(env, "RunID", "43"));
  EXPECT_FALSE(env.registry_.Has(key, "RunID"));
}

}  // namespace
}  // namespace vx_test
