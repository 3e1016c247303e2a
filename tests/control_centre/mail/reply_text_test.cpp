// What a result text of the mail client shows of a server's reply (ShownReply), and which texts
// count as UTF-8 (IsUtf8), as addresses and the client see them.
#include "control_centre/mail/reply_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_centre/mail/smtp_client.h"
#include "platform/tls.h"

namespace vx_test {
namespace {

using namespace centre;

TEST(MailText, OnlyWholeUtf8CountsAsUtf8) {
  for (const char* good : {"", "me@mail.test", "异步邮件测试001", "ä\xf0\x9f\x98\x80",
                           "\xf4\x8f\xbf\xbf", "\xed\x9f\xbf"}) {
    EXPECT_TRUE(mail::IsUtf8(good)) << good;
    EXPECT_TRUE(mail::IsPlainAddress(good)) << good;
  }
  for (const char* bad :
       {"a\x85", "\xc0\x8d", "\xc1\xbf", "\xe0\x80\x8d", "\xed\xa0\x80", "\xed\xbf\xbf",
        "\xf4\x90\x80\x80", "\xf5\x80\x80\x80", "\xe5\xbc", "\xe5\xbcx", "\xff", "\xe4ssw"}) {
    EXPECT_FALSE(mail::IsUtf8(bad)) << bad;
    EXPECT_FALSE(mail::IsPlainAddress(bad)) << bad;
  }
  mail::SmtpClient client(platform::NewSecureStream());
  EXPECT_FALSE(client.MailFrom("me@mail.test\xc0\x8d", 0));
  EXPECT_EQ(client.ResultString().rfind("sender address holds", 0), 0u) << client.ResultString();
}

// A server may give the password back in another encoding than UTF-8: it is hidden in any of
// them, while other letters outside ASCII without a part of the password are shown.
TEST(MailText, APasswordGivenBackInAnyEncodingIsHidden) {
  struct Case {
    const char* what;
    const char* password;
    const char* reply;
    const char* shown;
  };
  const Case cases[] = {
      {"UTF-8", "pässwörd", "535 5.7.8 bad pässwörd", "535 5.7.8 ***"},
      {"UTF-8 in upper case", "pässwörd", "535 5.7.8 bad PÄSSWÖRD", "535 5.7.8 ***"},
      {"Latin-1", "pässwörd", "535 5.7.8 bad p\xe4ssw\xf6rd", "535 5.7.8 ***"},
      {"Latin-1, a part", "pässwörd", "535 5.7.8 bad \xe4ssw", "535 5.7.8 ***"},
      {"Latin-1 and UTF-8 mixed", "pässwörd", "535 5.7.8 bad P\xc4SSW\xc3\xb6rd", "535 5.7.8 ***"},
      {"Latin-1 and UTF-8 in every part", "ä1ö2ü",
       "535 5.7.8 bad \xc3\xa4"
       "1\xf6"
       "2\xc3\xbc",
       "535 5.7.8 ***"},
      {"GBK", "密码x口令", "535 5.7.8 bad \xc3\xdc\xc2\xebx\xbf\xda\xc1\xee", "535 5.7.8 ***"},
      // Letters outside ASCII alone reveal no part of a password that has ASCII in its every
      // part, nor of one outside ASCII that has more characters than they have bytes.
      {"other letters, Latin-1", "pässwörd", "535 5.7.8 Passwort f\xfcr Benutzer ung\xfcltig",
       "535 5.7.8 Passwort f\\xfcr Benutzer ung\\xfcltig"},
      {"other letters, UTF-8", "pässwörd", "535 5.7.8 Passwort für Benutzer ungültig",
       "535 5.7.8 Passwort für Benutzer ungültig"},
      {"the password's own letters without its ASCII", "密码x口令", "535 5.7.8 \xbf\xda\xc1\xee",
       "535 5.7.8 \\xbf\\xda\\xc1\\xee"},
      {"CJK words of the server", "密码x口令", "535 5.7.8 认证失败", "535 5.7.8 认证失败"},
      {"fewer bytes than the password's characters", "Пароль", "535 5.7.8 Fehler: é",
       "535 5.7.8 Fehler: é"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mail::ShownReply({c.reply}, c.password), c.shown) << c.what;
  }
}

}  // namespace
}  // namespace vx_test
