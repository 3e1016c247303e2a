// The test mail's account as the centre keeps it (mail_settings.cpp): read back as written, the
// password protected in the file, and the defaults.
#include "control_centre/mail/mail_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ini_file.h"
#include "mail_test_support.h"
#include "platform/fs.h"

namespace vx_test {
namespace {

using namespace centre;

TEST(MailSettings, ReadBackAsWrittenWithThePasswordProtected) {
  vx_test::Centre c;
  c.WriteMailSettings("smtp.example.com", "465", "me@example.com", "s3cret!", "you@example.com");
  const mail::MailSettings s = mail::ReadMailSettings(c.env);
  EXPECT_EQ(s.host, "smtp.example.com");
  EXPECT_EQ(s.port, "465");
  EXPECT_EQ(s.user, "me@example.com");
  EXPECT_EQ(s.password, "s3cret!");
  EXPECT_EQ(s.recipient, "you@example.com");
  std::string file;
  ASSERT_TRUE(platform::ReadWholeFile(c.ConfigPath(), file));
  EXPECT_EQ(file.find("s3cret!"), std::string::npos);
}

TEST(MailSettings, DefaultsAndUnreadablePassword) {
  vx_test::Centre c;
  EXPECT_EQ(mail::ReadMailSettings(c.env).port, "587");  // no settings file at all
  c.WriteMailSettings("h", "", "u", "p", "r");
  EXPECT_EQ(mail::ReadMailSettings(c.env).port, "587");
  for (const char* stored : {"", "%%%", "bm90IGEgYmxvYg=="}) {
    common::IniFile(c.ConfigPath()).WriteString(mail::kMailSection, mail::kMailPasswordKey, stored);
    EXPECT_EQ(mail::ReadMailSettings(c.env).password, "") << stored;
  }
}

}  // namespace
}  // namespace vx_test
