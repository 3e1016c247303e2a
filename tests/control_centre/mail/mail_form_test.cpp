// The window's test mail (mail_form.cpp): the outcome of a mail recorded in the registry.
#include <gtest/gtest.h>

#include "mail_test_support.h"

namespace vx_test {
namespace {

TEST(MailOutcome, EmailErrorIsOneAfterAFailureAndGoneAfterASuccess) {
  vx_test::Centre c;
  c.form.MailSendComplete(true, "邮件发送成功! ");  // nothing to delete: no error
  EXPECT_FALSE(c.EmailError().has_value());
  c.form.MailSendComplete(false, "SMTP 登录失败: 535 no");
  EXPECT_EQ(c.EmailError(), "1");
  c.form.MailSendComplete(false, "发送过程中出错: x");
  EXPECT_EQ(c.EmailError(), "1");
  c.form.MailSendComplete(true, "邮件发送成功! ");
  EXPECT_FALSE(c.EmailError().has_value());
  EXPECT_TRUE(c.view.Boxes().empty());  // the outcome text is never shown
}

}  // namespace
}  // namespace vx_test
