// The mail sender's logic, the same on every system: body lines, the TLS decision, the settings
// and their protected password, the outcome in the registry, the UI-thread hand-off and the
// thread's completion rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "control_centre/mail/reply_text.h"
#include "control_centre/mail/smtp_client.h"
#include "mail_test_support.h"
#include "platform/secret_store.h"

namespace vx_test {
namespace {

using namespace centre;
using namespace centre::mail;

using mail::DecodeBase64;
using mail::EncodeBase64;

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

TEST(MailText, DotStuffingDoublesOnlyALeadingDot) {
  EXPECT_EQ(mail::DotStuff("."), "..");
  EXPECT_EQ(mail::DotStuff(".x"), "..x");
  EXPECT_EQ(mail::DotStuff("a.b"), "a.b");
  EXPECT_EQ(mail::DotStuff(""), "");
}

TEST(MailText, Base64RoundTripAndRefusals) {
  EXPECT_EQ(EncodeBase64(std::string("\0user\0pw", 8)), "AHVzZXIAcHc=");
  EXPECT_EQ(EncodeBase64("ab"), "YWI=");
  EXPECT_EQ(EncodeBase64(""), "");
  std::string all;
  for (int i = 0; i < 256; ++i) all += static_cast<char>(i);
  for (std::size_t n : {0u, 1u, 2u, 3u, 255u, 256u}) {
    std::string back;
    ASSERT_TRUE(DecodeBase64(EncodeBase64(all.substr(0, n)), back));
    EXPECT_EQ(back, all.substr(0, n));
  }
  std::string out;
  for (const char* bad : {"YWI", "YW=I", "Y===", "YWI=YWI=", "YW I", "YWI\n"}) {
    EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
  }
}

TEST(MailText, PlainAddressesOnlyBetweenTheAngleBrackets) {
  for (const char* good : {"me@mail.test", "a.b+c@d-e.example", "\"quoted\"@x", ""}) {
    EXPECT_TRUE(mail::IsPlainAddress(good)) << good;
  }
  const std::string bad[] = {"me@mail.test> RET=FULL",
                             "a<b@c",
                             "a>b@c",
                             "a b@c",
                             std::string("a\0b@c", 6),
                             "a\tb@c",
                             "a\rb",
                             "a\nb",
                             "a\x7f"
                             "b",
                             "a\x1b"
                             "b"};
  for (const std::string& b : bad) EXPECT_FALSE(mail::IsPlainAddress(b)) << b;

  // The client itself sends no MAIL FROM or RCPT TO for them either.
  mail::SmtpClient client(platform::NewSecureStream());
  EXPECT_FALSE(client.MailFrom("me@mail.test> RET=FULL", 0));
  EXPECT_EQ(client.ResultString().rfind("sender address holds", 0), 0u) << client.ResultString();
  EXPECT_FALSE(client.MailTo("you@mail.test> NOTIFY=NEVER"));
  EXPECT_EQ(client.ResultString().rfind("recipient address holds", 0), 0u) << client.ResultString();
}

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

TEST(MailTls, OnlyThePortText465MeansTlsFromTheFirstByte) {
  EXPECT_TRUE(UsesImplicitTls("465"));
  for (const char* port : {"587", "25", "0465", " 465", "465 ", "4650", ""}) {
    EXPECT_FALSE(UsesImplicitTls(port)) << port;
  }
}

// The name is resolved on a thread of its own (within the connect time): its outcome, and that of
// the connect after it, come back as before.
TEST(MailTls, ConnectReportsAnUnknownNameAndARefusedConnection) {
  auto stream = platform::NewSecureStream();
  EXPECT_FALSE(stream->Connect("name.invalid", "25", 5000, 1000));
  EXPECT_EQ(stream->LastError().rfind("cannot resolve the server: ", 0), 0u) << stream->LastError();
  EXPECT_FALSE(stream->Connect("127.0.0.1", "1", 5000, 1000));
  EXPECT_EQ(stream->LastError().rfind("connection failed", 0), 0u) << stream->LastError();
}

TEST(MailSecret, ProtectedPasswordReadsBackAndIsNotInClear) {
  const std::string secret = "pä55-wörd\x01";
  const auto blob = platform::ProtectSecret(secret);
  ASSERT_TRUE(blob.has_value());
  EXPECT_EQ(platform::UnprotectSecret(*blob), secret);
#ifdef _WIN32
  EXPECT_EQ(blob->find("55-w"), std::string::npos);  // DPAPI encrypts; the native stand-in does not
#endif
  EXPECT_FALSE(platform::UnprotectSecret("not a protected secret").has_value());
  EXPECT_FALSE(platform::UnprotectSecret("").has_value());
}

TEST(MailSecret, WipeStringZeroesTheWholeBufferAndEmptiesIt) {
  std::string secret(100, 'p');
  secret.resize(10);  // the bytes past the end are still in the buffer
  const char* buffer = secret.data();
  const std::size_t capacity = secret.capacity();
  platform::WipeString(secret);
  EXPECT_TRUE(secret.empty());
  ASSERT_EQ(secret.data(), buffer);
  std::size_t left = 0;
  for (std::size_t i = 0; i < capacity; ++i) left += buffer[i] != 0;
  EXPECT_EQ(left, 0u);

  char bytes[8] = {'s', 'e', 'c', 'r', 'e', 't', '!', '!'};
  platform::SecureZero(bytes, sizeof bytes);
  for (char b : bytes) EXPECT_EQ(b, 0);
}

// A server in memory: it greets, then answers each command line with the next reply of its
// script. It keeps nothing of what it is sent.
class ScriptedStream : public platform::SecureStream {
 public:
  using Deadlines = std::vector<std::chrono::steady_clock::time_point>;
  // `deadlines`, when given, receives every deadline set.
  explicit ScriptedStream(std::vector<std::string> replies, Deadlines* deadlines = nullptr)
      : replies_(std::move(replies)), deadlines_(deadlines) {}
  void SetDeadline(std::chrono::steady_clock::time_point deadline) override {
    if (deadlines_) deadlines_->push_back(deadline);
  }
  bool Connect(const std::string&, const std::string&, int, int) override {
    pending_ = "220 mail.test\r\n";
    return true;
  }
  bool StartTls(const std::string&, const platform::TlsTrust&) override { return tls_ = true; }
  bool IsTls() const override { return tls_; }
  bool Write(std::string_view data) override {
    for (const char c : data) {
      if (c == '\n' && next_ < replies_.size()) pending_ += replies_[next_++] + "\r\n";
    }
    return true;
  }
  bool Read(std::string& out) override {
    if (pending_.empty()) return false;
    out += pending_;
    pending_.clear();
    return true;
  }
  std::string LocalAddress() const override { return "127.0.0.1"; }
  void Close() override {}
  const std::string& LastError() const override { return error_; }

 private:
  std::vector<std::string> replies_;
  Deadlines* deadlines_;
  std::size_t next_ = 0;
  std::string pending_, error_;
  bool tls_ = false;
};

// The answer to QUIT is awaited for kQuitWaitMs at most, never past the session's deadline, and
// that short wait does not carry over to the next session.
TEST(MailClient, QuitWaitsBrieflyAndWithinTheDeadline) {
  using Clock = std::chrono::steady_clock;
  for (const int deadline_ms : {0, 100000, 1000}) {
    SCOPED_TRACE(deadline_ms);
    ScriptedStream::Deadlines deadlines;
    mail::SmtpClient client(std::make_unique<ScriptedStream>(
        std::vector<std::string>{"250 mail.test", "221 Bye", "250 mail.test"}, &deadlines));
    client.FullSSL = true;
    client.DeadlineMs = deadline_ms;
    const auto before = Clock::now();
    ASSERT_TRUE(client.Login());
    ASSERT_EQ(deadlines.size(), 1u);
    const auto session = deadlines[0];
    if (deadline_ms == 0) {
      EXPECT_EQ(session, Clock::time_point::max());
    } else {
      EXPECT_GE(session, before + std::chrono::milliseconds(deadline_ms));
    }
    EXPECT_TRUE(client.Logout());
    ASSERT_EQ(deadlines.size(), 2u);
    EXPECT_LE(deadlines[1], Clock::now() + std::chrono::milliseconds(SmtpClient::kQuitWaitMs));
    EXPECT_GE(deadlines[1], before + std::chrono::milliseconds(std::min(
                                         deadline_ms > 0 ? deadline_ms : SmtpClient::kQuitWaitMs,
                                         SmtpClient::kQuitWaitMs)));
    ASSERT_TRUE(client.Login());
    ASSERT_EQ(deadlines.size(), 3u);
    EXPECT_GE(deadlines[2], session) << "the next session has a deadline of its own";
  }
}

constexpr std::size_t kStackArea = 48 * 1024;

// Zeroes the stack below the caller's frame, so that what is found there afterwards was left by
// the calls made since.
[[gnu::noinline]] void ClearStackBelow() {
  volatile char area[kStackArea + 8192];
  for (auto& c : area) c = 0;
}

// Whether the stack below the caller's frame holds 8 bytes in a row of the secret. It calls
// nothing, so that it overwrites nothing there but its own frame.
[[gnu::noinline, gnu::no_sanitize("address", "undefined")]] bool StackBelowHolds(const char* secret,
                                                                                 std::size_t size) {
  volatile char mark = 0;
  const auto top = reinterpret_cast<std::uintptr_t>(&mark);
  for (std::uintptr_t at = top - kStackArea; at + 8 <= top; ++at) {
    const auto* p = reinterpret_cast<const volatile char*>(at);
    for (std::size_t i = 0; i + 8 <= size; ++i) {
      std::size_t k = 0;
      while (k < 8 && p[k] == secret[i + k]) ++k;
      if (k == 8) return true;
    }
  }
  return false;
}

[[gnu::noinline]] bool LoginOverScript(const std::string& user, const std::string& password,
                                       const std::string& mechanism) {
  std::vector<std::string> replies{"250-mail.test\r\n250 AUTH " + mechanism};
  if (mechanism == "LOGIN") replies.insert(replies.end(), {"334 VXNlcm5hbWU6", "334 UGFzc3dvcmQ6"});
  replies.push_back("235 2.7.0 Authentication successful");
  mail::SmtpClient client(std::make_unique<ScriptedStream>(std::move(replies)));
  client.TargetHost = "mail.test";
  client.UserName = user;
  client.Password = password;
  client.FullSSL = true;
  return client.Login();
}

// Takes the secret out of its protected form, and wipes it.
[[gnu::noinline]] std::size_t UnprotectedSize(const std::string& protected_form) {
  auto secret = platform::UnprotectSecret(protected_form);
  if (!secret) return 0;
  const std::size_t size = secret->size();
  platform::WipeString(*secret);
  return size;
}

// Short secrets fit a string's inline buffer, where a string that is moved from, or that grows
// into the heap, leaves its bytes behind: the password and the AUTH tokens are built in place
// and wiped, so nothing of them stays on the stack once the login is done.
TEST(MailSecret, NoCopyOfAShortPasswordOrItsTokenIsLeftOnTheStack) {
  struct Case {
    const char* mechanism;
    std::string password, token;
  };
  const Case cases[] = {
      {"LOGIN", "Pw-0f-9ch", EncodeBase64("Pw-0f-9ch")},
      {"PLAIN", "Pw-0f6", EncodeBase64(std::string("\0u\0Pw-0f6", 9))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mechanism);
    ClearStackBelow();
    const bool logged_in = LoginOverScript("u", c.password, c.mechanism);
    const bool password_left = StackBelowHolds(c.password.data(), c.password.size());
    const bool token_left = StackBelowHolds(c.token.data(), c.token.size());
    EXPECT_TRUE(logged_in);
    EXPECT_FALSE(password_left);
    EXPECT_FALSE(token_left);
  }

  // Nor when the password is taken out of its protected form.
  const auto protected_form = platform::ProtectSecret("Pw-0f-9ch");
  ASSERT_TRUE(protected_form.has_value());
  ClearStackBelow();
  const std::size_t size = UnprotectedSize(*protected_form);
  const bool password_left = StackBelowHolds("Pw-0f-9ch", 9);
  EXPECT_EQ(size, 9u);
  EXPECT_FALSE(password_left);
}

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

TEST(UiHandoff, WorkRunsOnTheOwningThreadAndItsExceptionReachesTheWorker) {
  auto ui = platform::NewUiThreadHandoff();
  const auto owner = std::this_thread::get_id();
  std::thread::id ran_on;
  bool returned = false;
  std::string passed_on;
  std::thread worker([&] {
    returned = ui->RunAndWait([&] { ran_on = std::this_thread::get_id(); });
    try {
      ui->RunAndWait([] { throw std::runtime_error("from the UI thread"); });
    } catch (const std::runtime_error& e) {
      passed_on = e.what();
    }
  });
  int ran = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (ran < 2 && std::chrono::steady_clock::now() < deadline) ran += ui->Pump(20);
  worker.join();
  EXPECT_EQ(ran, 2);
  EXPECT_TRUE(returned);
  EXPECT_EQ(ran_on, owner);
  EXPECT_EQ(passed_on, "from the UI thread");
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

}  // namespace
}  // namespace vx_test
