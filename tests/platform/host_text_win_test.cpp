// The system's conversion of the host's texts, through the ANSI code page of the process. Wine
// gives a process code page 1252 unless its locale says otherwise.

#include <gtest/gtest.h>
#include <windows.h>

#include "platform/env.h"
#include "platform/host_text.h"

namespace vx_test {
namespace {

TEST(HostTextWin, ThroughCodePage1252) {
  if (GetACP() != 1252) GTEST_SKIP() << "ANSI code page " << GetACP();
  EXPECT_EQ(platform::AnsiToUtf8("\xD6\xD0.SH"), "ÖÐ.SH");
  EXPECT_EQ(platform::AnsiToUtf8(""), "");
  EXPECT_EQ(platform::Utf8ToAnsi("ÖÐ.SH"), "\xD6\xD0.SH");
  EXPECT_EQ(platform::Utf8ToAnsi("600000.SH"), "600000.SH");
  EXPECT_EQ(platform::Utf8ToAnsi(""), "");
  // Every byte comes back as it went out.
  for (int b = 1; b < 256; ++b) {
    const std::string host(1, static_cast<char>(b));
    EXPECT_EQ(platform::Utf8ToAnsi(platform::AnsiToUtf8(host)), host) << b;
  }
  // What 1252 cannot write is refused, never replaced by "?" or a look-alike ("ā" by "a").
  for (const char* text : {"中.SH", "\xC4\x81", "\xC3"}) {
    EXPECT_EQ(platform::Utf8ToAnsi(text), std::nullopt) << text;
  }
  // The system context converts the same way.
  EXPECT_EQ(platform::Env::Default().HostTextToUtf8("\xD6\xD0"), "ÖÐ");
  EXPECT_EQ(platform::Env::Default().Utf8ToHostText("ÖÐ"), "\xD6\xD0");
}

TEST(HostTextWin, ThroughCodePage936) {
  if (GetACP() != 936) GTEST_SKIP() << "ANSI code page " << GetACP();
  EXPECT_EQ(platform::AnsiToUtf8("\xD6\xD0.SH"), "中.SH");
  EXPECT_EQ(platform::Utf8ToAnsi("中.SH"), "\xD6\xD0.SH");
  EXPECT_EQ(platform::AnsiToUtf8("\x81\x5C"), "乗");
  EXPECT_EQ(platform::Utf8ToAnsi("ÖÐ"), std::nullopt);
}

}  // namespace
}  // namespace vx_test
