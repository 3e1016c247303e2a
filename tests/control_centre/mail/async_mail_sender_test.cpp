// The mail sender's thread (async_mail_sender.cpp): the body's lines, the TLS decision, the
// completion rules, and the sender where the TLS library cannot be loaded.
#include "control_centre/mail/async_mail_sender.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "mail_test_support.h"
#include "platform/tls.h"

namespace vx_test {
namespace {

using namespace centre;
using namespace centre::mail;

TEST(MailText, BodySplitsAtEveryKindOfLineBreak) {
  struct Case {
    std::string body;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {"one\r\n发送时间: 2025-03-14 09:30:15", {"one", "发送时间: 2025-03-14 09:30:15"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb\r\n", {"a", "", "b"}},  // a break at the end adds no line
      {"", {}},
      {"\n", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitLines(c.body), c.lines) << c.body;
}

TEST(MailTls, OnlyThePortText465MeansTlsFromTheFirstByte) {
  EXPECT_TRUE(UsesImplicitTls("465"));
  for (const char* port : {"587", "25", "0465", " 465", "465 ", "4650", ""}) {
    EXPECT_FALSE(UsesImplicitTls(port)) << port;
  }
}

// Threads that fail fast: nothing listens on port 1 of the loopback address (natively), or the
// TLS library is missing (under Wine).
class MailThread : public ::testing::Test {
 protected:
  MailThread() {
    runtime.ui = ui.get();
    runtime.io_timeout_ms = 5000;
  }
  std::unique_ptr<TEmailSendThread> NewThread(const std::string& body = "line") {
    return std::make_unique<TEmailSendThread>(runtime, "127.0.0.1", "1", "me@example.com",
                                              "pw-never-shown", "me@example.com", "you@example.com",
                                              "subject", body);
  }
  std::unique_ptr<platform::UiThreadHandoff> ui = platform::NewUiThreadHandoff();
  mail::MailRuntime runtime;
};

TEST_F(MailThread, CompletionRunsOnceOnTheUiThreadWithTheFailure) {
  auto t = NewThread("first\r\nsecond");
  EXPECT_EQ(t->Body(), (std::vector<std::string>{"first", "second"}));
  int calls = 0;
  bool success = true;
  std::string text;
  std::thread::id ran_on;
  t->OnComplete = [&](bool ok, const std::string& s) {
    ++calls;
    success = ok;
    text = s;
    ran_on = std::this_thread::get_id();
  };
  TEmailSendThread::Start(std::move(t));
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(success);
  EXPECT_TRUE(text.rfind("SMTP 登录失败: ", 0) == 0 ||
              text == "发送过程中出错: 无法加载 OpenSSL 库")
      << text;
  EXPECT_EQ(text.find("pw-never-shown"), std::string::npos);
  EXPECT_EQ(ran_on, std::this_thread::get_id());
}

// The window is destroyed while its test mail is still under way: the completion that arrives
// afterwards finds it gone and touches nothing.
TEST_F(MailThread, CompletionForAWindowThatHasGoneIsDropped) {
  vx_test::FakeEnv env{"Orvantis.exe"};
  vx_test::FakeCentreView view;
  vx_test::FakeCentreSystem sys;
  vx_test::WriteMailSettings(env, "127.0.0.1", "1", "me@example.com", "pw", "you@example.com");
  mail::ScopedMailRuntime scoped(runtime);
  auto form = std::make_unique<TForm1>(env, view, sys);
  form->AsynSendMailClick();
  form.reset();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_FALSE(env.registry_.Get(common::RegistryKeyPath(env), "EmailError").has_value());

  // A window that stays gets its completion.
  form = std::make_unique<TForm1>(env, view, sys);
  form->AsynSendMailClick();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(env.registry_.Get(common::RegistryKeyPath(env), "EmailError"), "1");
}

TEST_F(MailThread, TerminatedOrUnassignedMakesNoCompletionCall) {
  vx_test::Centre c;
  c.SetEmailError("1");
  int calls = 0;
  auto terminated = NewThread();
  terminated->OnComplete = [&](bool ok, const std::string& s) {
    ++calls;
    c.form.MailSendComplete(ok, s);
  };
  terminated->Terminate();
  TEmailSendThread::Start(std::move(terminated));
  TEmailSendThread::Start(NewThread());  // no OnComplete: runs and reports nothing
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(c.EmailError(), "1");  // as it was
}

// The TLS library's files are absent (MissingTls, TlsNames): these cases run in a process of their
// own that never loads it (mail_loader_test), so every attempt fails. Under Wine the product's own
// file names are used.
class MissingTls : public ::testing::Test {
 protected:
  MissingTls() {
#ifdef _WIN32
    runtime.tls_library = platform::DefaultTlsLibraryNames();  // not in the test prefix
#else
    runtime.tls_library = {"libvx-absent-ssl.so.3", "libvx-absent-crypto.so.3"};
#endif
    runtime.ui = ui.get();
  }
  std::unique_ptr<platform::UiThreadHandoff> ui = platform::NewUiThreadHandoff();
  mail::MailRuntime runtime;
};

#ifdef _WIN32
TEST(TlsNames, TheProgramLoadsTheFilesStartUpLooksFor) {
  EXPECT_EQ(platform::DefaultTlsLibraryNames().ssl, kSslLibraryName);
  EXPECT_EQ(platform::DefaultTlsLibraryNames().crypto, kCryptoLibraryName);
}
#endif

TEST_F(MissingTls, EnsureSslLoadedRaisesTheMessageEveryTime) {
  TEmailSendThread t(runtime, "h", "587", "u", "p", "u", "r", "s", "b");
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      t.EnsureSSLLoaded();
      FAIL() << "loaded";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), "无法加载 OpenSSL 库");
    }
  }
  EXPECT_FALSE(platform::TlsLibraryLoaded());
}

TEST_F(MissingTls, ClickRecordsTheFailureInEmailError) {
  vx_test::Centre c;
  c.WriteMailSettings("127.0.0.1", "", "me@example.com", "pw", "you@example.com");
  mail::ScopedMailRuntime scoped(runtime);
  std::string text = "unset";
  c.form.AsynSendMailClick();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(c.EmailError(), "1");

  // The same outcome seen from the thread: the loader's message after the generic prefix.
  auto t = std::make_unique<TEmailSendThread>(runtime, "127.0.0.1", "587", "me@example.com", "pw",
                                              "me@example.com", "you@example.com", "s", "b");
  t->OnComplete = [&](bool ok, const std::string& s) {
    EXPECT_FALSE(ok);
    text = s;
  };
  TEmailSendThread::Start(std::move(t));
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(text, "发送过程中出错: 无法加载 OpenSSL 库");
  EXPECT_TRUE(c.view.Boxes().empty());
}

}  // namespace
}  // namespace vx_test
