// The contract between the library and the centre: the identification datagram as the library
// writes it and as the centre's listener reads it, and the registry key.

#include "common/contract.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/fake_env.h"

namespace vx_test {
namespace {

using namespace common;

// What the listener reads back from what the library sends, codes as the host may hand them over.
TEST(Identification, WhatTheLibrarySendsTheCentreReads) {
  struct Case {
    const char* tag;
    std::string code;
    const char* suffix;
    std::string read_code;
    const char* read_suffix;
  };
  const Case cases[] = {
      {kTagVorlixDll, "600000.SH", "_6", "600000.SH", "_6"},
      {kTagVorlixDll, "600000.SH", "_0", "600000.SH", "_0"},
      {kTagVorlixDll, "", "_9", "", "_9"},
      {kTagVorlixDll, "a b:Pr_ID=x", "_1", "a b:Pr_ID=x", "_1"},
      {kTagVorlixDll, "\xD6\xD0\xB9\xFA", "_6", "\xD6\xD0\xB9\xFA", "_6"},  // host code page bytes
      // No suffix for the data type: the listener still takes the last two characters.
      {kTagVorlixDll, "600000.SH", "", "600000.", "SH"},
      {kTagVorlixDll, "x", "", "", "x"},
      {kTagVorlixDll, "", "", "", ""},
      // Blanks and control characters at the ends are trimmed, inner ones stay.
      {kTagVorlixDll, " \t600000.SH", "_6", "600000.SH", "_6"},
      {kTagVorlixDll, "a b", "_2", "a b", "_2"},
      {kTagDayCut, "600000.SH", "", "600000.SH", ""},
      {kTagDayCut, "600000.SH ", "_6", "600000.SH", ""},  // no suffix in a day-cut datagram
      {kTagDayCut, "\x01 000001.SZ\x7F", "", "000001.SZ\x7F", ""},
      {kTagDayCut, std::string("a\0b", 3), "", std::string("a\0b", 3), ""},
      {kTagDayCut, "", "", "", ""},
  };
  for (const Case& c : cases) {
    const std::string datagram = FormatIdentification("1741944615", c.tag, c.code, c.suffix);
    const auto id = ParseIdentification(datagram, "1741944615", c.tag);
    ASSERT_TRUE(id) << testing::PrintToString(datagram);
    EXPECT_EQ(id->code, c.read_code) << testing::PrintToString(datagram);
    EXPECT_EQ(id->suffix, c.read_suffix) << testing::PrintToString(datagram);
    // Another run or the other tab reads nothing.
    EXPECT_FALSE(ParseIdentification(datagram, "1741944614", c.tag));
    const char* other = std::string(c.tag) == kTagDayCut ? kTagVorlixDll : kTagDayCut;
    EXPECT_FALSE(ParseIdentification(datagram, "1741944615", other));
  }
}

TEST(Identification, TheExactTextsAndWhatIsNotOne) {
  EXPECT_EQ(FormatIdentification("R", kTagVorlixDll, "600000.SH", "_6"),
            "R:VorlixDLL:Pr_ID=600000.SH_6\r\n");
  EXPECT_EQ(FormatIdentification("R", kTagDayCut, "600000.SH", "_6"),
            "R:DayCutSorvane:Pr_ID=600000.SH");
  EXPECT_EQ(FormatIdentification("R", "circlePrice24", "600000.SH", "_6"),
            "R:circlePrice24:Pr_ID=600000.SH");
  const std::string run = "1741944615";
  for (const std::string& text :
       {run + ":vorlixdll:Pr_ID=600000.SH_6", run + ":VorlixDLL:Pr_ID",
        run + ":VorlixDLL:pr_id=x_6", " " + run + ":VorlixDLL:Pr_ID=x_6",
        run + "VorlixDLL:Pr_ID=x_6", std::string("hello"), std::string()}) {
    EXPECT_FALSE(ParseIdentification(text, run, kTagVorlixDll)) << text;
  }
  // A run id that is a prefix of another's does not accept the other's datagrams.
  EXPECT_FALSE(ParseIdentification("17:VorlixDLL:Pr_ID=x_6", "1", kTagVorlixDll));
}

TEST(Contract, RegistryKeyOfTheFileVersion) {
  vx_test::FakeEnv env;
  env.file_version = "3.8.1.30";
  EXPECT_EQ(common::RegistryKeyPath(env), kTestKey);
  env.file_version = "";
  EXPECT_EQ(common::RegistryKeyPath(env), kTestKeyPrefix);
}

}  // namespace
}  // namespace vx_test
