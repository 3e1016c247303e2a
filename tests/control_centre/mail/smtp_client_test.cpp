// The control centre's SMTP client (smtp_client.cpp): its texts (dot-stuffing, base64, plain
// addresses), a login and logout over a scripted server in memory, what it leaves of a password,
// and the mail sender against a real SMTP server on the loopback address: Debian's aiosmtpd with a
// test CA and certificates made at test time. The real server natively only; skipped where
// /usr/bin/python3 has no aiosmtpd or OpenSSL 3 cannot be loaded (the static 32-bit build).
#include "control_centre/mail/smtp_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "mail_test_support.h"
#include "platform/secret_store.h"
#include "platform/tls.h"

#ifndef _WIN32
#include <arpa/inet.h>
#include <dlfcn.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <mutex>

#include "smtp_test_server.h"
#include "tests/support/temp_dir.h"
#endif

#ifdef VX_MAIL_TEST_OWN_RESOLVER
// A name resolver that gives no answer for kSlowHost until the test lets it; every other name
// goes to the system's resolver.
namespace {

constexpr char kSlowHost[] = "slow-resolver.test";

struct SlowResolver {
  std::mutex mutex;
  std::condition_variable changed;
  bool answer = true;  // false: a lookup of kSlowHost waits until it turns true
  int waiting = 0;     // lookups of kSlowHost not yet answered
};

SlowResolver& Slow() {
  static auto* resolver = new SlowResolver;  // never freed: a lookup may end after the tests
  return *resolver;
}

}  // namespace

extern "C" int getaddrinfo(const char* node, const char* service, const addrinfo* hints,
                           addrinfo** result) {
  if (node && std::strcmp(node, kSlowHost) == 0) {
    SlowResolver& slow = Slow();
    std::unique_lock<std::mutex> lock(slow.mutex);
    ++slow.waiting;
    slow.changed.wait(lock, [&] { return slow.answer; });
    --slow.waiting;
    slow.changed.notify_all();
    return EAI_NONAME;
  }
  using Resolve = int (*)(const char*, const char*, const addrinfo*, addrinfo**);
  static const auto system_resolver = reinterpret_cast<Resolve>(dlsym(RTLD_NEXT, "getaddrinfo"));
  return system_resolver(node, service, hints, result);
}
#endif

namespace vx_test {
namespace {

using namespace centre;
using namespace centre::mail;

using mail::DecodeBase64;
using mail::EncodeBase64;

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

#ifndef _WIN32
// ---- the mail sender against a real SMTP server ----

using vx_test::SmtpTestServer;

constexpr char kUser[] = "me@mail.test";
constexpr char kPassword[] = "Pw-0f-the-account";
constexpr char kRecipient[] = "you@mail.test";

class MailServer : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    skip_ = new std::string;
    if (!vx_test::HaveAiosmtpd()) {
      *skip_ = "/usr/bin/python3 has no aiosmtpd (Debian package python3-aiosmtpd)";
    } else if (!platform::LoadTlsLibrary(platform::DefaultTlsLibraryNames())) {
      *skip_ = "OpenSSL 3 (libssl.so.3) cannot be loaded by this build";
    } else {
      pki_dir_ = new vx_test::TempDir;
      pki_ = new vx_test::TestPki;
      if (!pki_->Make(pki_dir_->Path(""))) *skip_ = "the openssl command could not make a test CA";
    }
  }
  static void TearDownTestSuite() {
    delete pki_;
    delete pki_dir_;
    delete skip_;
    pki_ = nullptr;
    pki_dir_ = nullptr;
    skip_ = nullptr;
  }

  void SetUp() override {
    if (!skip_->empty()) GTEST_SKIP() << *skip_;
    runtime.trust.ca_file = pki_->ca;
    runtime.io_timeout_ms = 5000;
    runtime.ui = ui.get();
  }

  SmtpTestServer::Options Server(const std::string& mode = "starttls") {
    SmtpTestServer::Options o;
    o.mode = mode;
    o.cert = pki_->cert;
    o.key = pki_->key;
    o.user = kUser;
    o.password = kPassword;
    return o;
  }
  std::unique_ptr<SmtpTestServer> Start(const SmtpTestServer::Options& o) {
    auto s = std::make_unique<SmtpTestServer>(o, dir.Path(""));
    EXPECT_GT(s->Port(), 0) << "the test SMTP server did not start";
    return s;
  }

  // Runs one mail's exchange on this thread (no completion call) and returns the thread.
  std::unique_ptr<TEmailSendThread> Send(const std::string& port, const std::string& password,
                                         const std::string& body = "line",
                                         const std::string& from = kUser,
                                         const std::string& to = kRecipient,
                                         const std::string& subject = "subject") {
    auto t = std::make_unique<TEmailSendThread>(runtime, "localhost", port, kUser, password, from,
                                                to, subject, body);
    t->Execute();
    return t;
  }

  static std::string* skip_;
  static vx_test::TempDir* pki_dir_;
  static vx_test::TestPki* pki_;
  vx_test::TempDir dir;
  std::unique_ptr<platform::UiThreadHandoff> ui = platform::NewUiThreadHandoff();
  mail::MailRuntime runtime;
};

std::string* MailServer::skip_ = nullptr;
vx_test::TempDir* MailServer::pki_dir_ = nullptr;
vx_test::TestPki* MailServer::pki_ = nullptr;

TEST_F(MailServer, StartTlsThenAuthThenTheMessageArrivesByteExact) {
  for (const char* mechanism : {"PLAIN", "LOGIN"}) {
    SCOPED_TRACE(mechanism);
    vx_test::TempDir folder;
    auto o = Server();
    o.only_mechanism = mechanism;
    SmtpTestServer server(o, folder.Path(""));
    ASSERT_GT(server.Port(), 0);
    // Lines that begin with a dot, one that is a lone dot, and an empty line.
    auto t = Send(server.PortText(), kPassword, "first\r\n.\r\n..two\n.three\r\n\r\n发送时间: x");
    EXPECT_TRUE(t->Success());
    EXPECT_EQ(t->ResultText(), "邮件发送成功! ");
    const auto messages = server.Messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].from, kUser);
    EXPECT_EQ(messages[0].to, std::vector<std::string>{kRecipient});
    EXPECT_TRUE(messages[0].tls);
    EXPECT_TRUE(messages[0].authenticated);
    EXPECT_EQ(messages[0].content,
              "From: me@mail.test\r\nTo: you@mail.test\r\nSubject: subject\r\n"
              "Content-Type: text/plain; charset=utf-8\r\n\r\n"
              "first\r\n.\r\n..two\r\n.three\r\n\r\n发送时间: x\r\n");
    const std::string events = server.Events();
    EXPECT_NE(events.find(std::string("AUTH ") + mechanism + " tls=True login=me@mail.test"),
              std::string::npos)
        << events;
    EXPECT_NE(events.find("QUIT"), std::string::npos) << events;
  }
}

TEST_F(MailServer, ImplicitTlsFromTheFirstByte) {
  // The thread chooses implicit TLS for the port text "465" only (see MailTls); the client's
  // implicit mode is shown here on the port the server got.
  auto server = Start(Server("implicit"));
  mail::SmtpClient client(platform::NewSecureStream());
  client.TargetHost = "localhost";
  client.TargetPort = server->PortText();
  client.UserName = kUser;
  client.Password = kPassword;
  client.FullSSL = true;
  client.AutoTLS = true;
  client.TimeoutMs = 5000;
  client.Trust.ca_file = pki_->ca;
  ASSERT_TRUE(client.Login()) << client.ResultString();
  ASSERT_TRUE(client.MailFrom(kUser, 0)) << client.ResultString();
  ASSERT_TRUE(client.MailTo(kRecipient)) << client.ResultString();
  ASSERT_TRUE(client.MailData({"Subject: s", "", "body"})) << client.ResultString();
  EXPECT_TRUE(client.Logout());
  const auto messages = server->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].tls);
  EXPECT_EQ(messages[0].content, "Subject: s\r\n\r\nbody\r\n");
}

TEST_F(MailServer, LoginRefusedWithoutVerifiedTlsAndNothingAuthenticates) {
  struct Case {
    const char* what;
    std::string mode, cert, key;
    const char* text_start;
  };
  const Case cases[] = {
      {"certificate for another host", "starttls", pki_->other_cert, pki_->other_key,
       "SMTP 登录失败: TLS handshake failed: "},
      {"server without STARTTLS", "plain", "", "",
       "SMTP 登录失败: the server offers no TLS; the login needs it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vx_test::TempDir folder;
    auto o = Server(c.mode);
    o.cert = c.cert;
    o.key = c.key;
    SmtpTestServer server(o, folder.Path(""));
    ASSERT_GT(server.Port(), 0);
    auto t = Send(server.PortText(), kPassword);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText().rfind(c.text_start, 0), 0u) << t->ResultText();
    EXPECT_EQ(server.Events().find("AUTH"), std::string::npos) << server.Events();
    EXPECT_TRUE(server.Messages().empty());
  }
}

TEST_F(MailServer, CertificateForAnotherHostNamesTheMismatch) {
  auto o = Server();
  o.cert = pki_->other_cert;
  o.key = pki_->other_key;
  auto server = Start(o);
  EXPECT_NE(Send(server->PortText(), kPassword)->ResultText().find("hostname mismatch"),
            std::string::npos);
}

// The result text is the fixed prefix and the server's reply. Where the reply holds the password
// or a part of it, its text after the codes reads "***" as a whole, and where the codes hold it
// too, nothing but "***" is left; the fixed prefix is not the reply.
TEST_F(MailServer, WrongPasswordGivesTheServersReplyOnly) {
  auto server = Start(Server());
  struct Case {
    const char* password;
    const char* text;
  };
  const Case cases[] = {
      {"wrong-password", "SMTP 登录失败: 535 5.7.8 Authentication credentials invalid"},
      {"SMTP", "SMTP 登录失败: 535 5.7.8 Authentication credentials invalid"},
      {"登录失败", "SMTP 登录失败: 535 5.7.8 Authentication credentials invalid"},
      {"5", "SMTP 登录失败: ***"},
      {"5.7.8", "SMTP 登录失败: ***"},
      {"credentials", "SMTP 登录失败: 535 5.7.8 ***"},
      {"e", "SMTP 登录失败: 535 5.7.8 ***"},
  };
  for (const Case& c : cases) {
    auto t = Send(server->PortText(), c.password);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText(), c.text) << c.password;
  }
  EXPECT_TRUE(server->Messages().empty());
}

std::string WithoutPadding(std::string base64) {
  base64.erase(base64.find_last_not_of('=') + 1);
  return base64;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A server that answers AUTH with the password in any form it likes: the result text never
// shows it, nor a part of it.
TEST_F(MailServer, AReplyThatGivesThePasswordBackInAnyFormIsHidden) {
  auto o = Server();
  o.auth_reply_file = dir.Path("auth-reply");
  auto server = Start(o);
  const std::string pw = kPassword;
  const std::string nul(1, '\0');
  const std::string plain_token = mail::EncodeBase64(nul + kUser + nul + pw);
  const std::string login_token = mail::EncodeBase64(pw);  // "UHctMGYtdGhlLWFjY291bnQ="
  const std::string hidden = "SMTP 登录失败: 535 5.7.8 ***";
  struct Case {
    const char* what;
    std::string password, reply, text;
  };
  const Case cases[] = {
      {"in clear", pw, "535 5.7.8 bad " + pw, hidden},
      {"upper case", pw, "535 5.7.8 bad PW-0F-THE-ACCOUNT", hidden},
      {"mixed case", pw, "535 5.7.8 bad pW-0F-tHE-aCCOUNT", hidden},
      {"a part of it", pw, "535 5.7.8 bad -tHe-", hidden},
      {"glued to other words", pw, "535 5.7.8 badPw-0f-the-accountX", hidden},
      {"AUTH LOGIN form, padded", pw, "535 5.7.8 bad " + login_token, hidden},
      {"base64 without padding", pw, "535 5.7.8 bad " + WithoutPadding(login_token), hidden},
      {"base64 in upper case", pw, "535 5.7.8 bad " + Upper(login_token), hidden},
      {"base64 of the password in upper case", pw, "535 5.7.8 bad " + mail::EncodeBase64(Upper(pw)),
       hidden},
      {"base64 split by blanks", pw, "535 5.7.8 UHct MGYt dGhl LWFj Y291 bnQ", hidden},
      {"AUTH PLAIN form, padded", pw, "535 5.7.8 bad " + plain_token, hidden},
      {"AUTH PLAIN form without padding", pw, "535 5.7.8 bad " + WithoutPadding(plain_token),
       hidden},
      {"base64 one byte into a token", pw,
       "535 5.7.8 bad" + WithoutPadding(mail::EncodeBase64("x" + pw)), hidden},
      {"base64 two bytes into a token", pw,
       "535 5.7.8 bad" + WithoutPadding(mail::EncodeBase64("xy" + pw)), hidden},
      {"split over two lines", pw, "535-5.7.8 bad Pw-0f-th\r\n535 5.7.8 e-account", hidden},
      {"split into pieces too short to count alone", pw,
       "535-5.7.8 Pw-\r\n535-5.7.8 0f-\r\n535-5.7.8 the\r\n535-5.7.8 -ac\r\n535-5.7.8 cou\r\n"
       "535 5.7.8 nt",
       hidden},
      {"base64 split into pieces too short to count alone", pw,
       "535-5.7.8 UHct\r\n535-5.7.8 MGYt\r\n535-5.7.8 dGhl\r\n535-5.7.8 LWFj\r\n535-5.7.8 Y291\r\n"
       "535 5.7.8 bnQ",
       hidden},
      {"in an earlier line only", pw, "535-5.7.8 bad " + pw + "\r\n535 5.7.8 no", hidden},
      {"letters outside ASCII in another case", "Пароль-дня", "535 5.7.8 bad ПАРОЛЬ-ДНЯ", hidden},
      {"given back in Latin-1", "pässwörd", "535 5.7.8 bad p\xe4ssw\xf6rd", hidden},
      {"given back in GBK", "密码x口令", "535 5.7.8 bad \xc3\xdc\xc2\xebx\xbf\xda\xc1\xee", hidden},
      {"in the codes", "1.2.3 secret", "535 1.2.3 secret", "SMTP 登录失败: ***"},
      {"in the codes only", "5.7.8", "535 5.7.8 bad", "SMTP 登录失败: ***"},
      // What holds no part of the password stays as the server said it.
      {"the server's own words", pw, "535 5.7.8 Authentication credentials invalid",
       "SMTP 登录失败: 535 5.7.8 Authentication credentials invalid"},
      {"several lines: the last one", pw, "535-5.7.8 first\r\n535 5.7.8 second",
       "SMTP 登录失败: 535 5.7.8 second"},
      {"other letters outside ASCII, in Latin-1", "pässwörd",
       "535 5.7.8 f\xfcr Benutzer ung\xfcltig",
       "SMTP 登录失败: 535 5.7.8 f\\xfcr Benutzer ung\\xfcltig"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(o.auth_reply_file, std::ios::binary | std::ios::trunc) << c.reply;
    auto t = Send(server->PortText(), c.password);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText(), c.text);
  }
  EXPECT_TRUE(server->Messages().empty());
}

// Control characters in a reply reach the result text only escaped.
TEST_F(MailServer, ControlCharactersInAReplyAreEscaped) {
  auto o = Server();
  o.auth_reply_file = dir.Path("auth-reply");
  auto server = Start(o);
  struct Case {
    std::string reply, text;
  };
  const Case cases[] = {
      {"535 5.7.8 a\x1b[2Jb\x0b\x7f\tc\rd", "535 5.7.8 a\\x1b[2Jb\\x0b\\x7f\\x09c\\x0dd"},
      {"535 5.7.8 a\xc2\x85"
       "b\xe2\x80\xa8"
       "c\xe2\x80\xa9"
       "d",
       "535 5.7.8 a\\u0085b\\u2028c\\u2029d"},
      {"535 5.7.8 a\xff\xc3"
       "b",
       "535 5.7.8 a\\xff\\xc3b"},  // not UTF-8
      {"535 5.7.8 认证失败 ä", "535 5.7.8 认证失败 ä"},
      {std::string("5\0"
                   "35 bad",
                   8),
       "malformed reply: 5\\x0035 bad"},
  };
  for (const Case& c : cases) {
    std::ofstream(o.auth_reply_file, std::ios::binary | std::ios::trunc) << c.reply;
    auto t = Send(server->PortText(), kPassword);
    EXPECT_EQ(t->ResultText(), "SMTP 登录失败: " + c.text);
  }
}

#ifdef VX_MAIL_TEST_OWN_RESOLVER
// The name lookup counts against the 15 s of the connect and the deadline of the send: a
// resolver that does not answer holds neither up, and answering late harms nothing.
TEST_F(MailServer, ASlowNameLookupCountsAgainstTheConnectTimeAndTheDeadline) {
  SlowResolver& slow = Slow();
  {
    std::lock_guard<std::mutex> lock(slow.mutex);
    slow.answer = false;
  }
  runtime.send_deadline_ms = 500;
  auto by_deadline = std::async(std::launch::async, [&] {
    TEmailSendThread t(runtime, kSlowHost, "587", kUser, kPassword, kUser, kRecipient, "s", "b");
    t.Execute();
    return t.ResultText();
  });
  auto by_connect_time = std::async(std::launch::async, [&] {
    mail::SmtpClient client(platform::NewSecureStream());
    client.TargetHost = kSlowHost;
    client.TargetPort = "587";
    client.ConnectTimeoutMs = 500;
    client.Login();
    return client.ResultString();
  });
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  const bool ended = by_deadline.wait_until(limit) == std::future_status::ready &&
                     by_connect_time.wait_until(limit) == std::future_status::ready;
  {
    std::unique_lock<std::mutex> lock(slow.mutex);
    slow.answer = true;
    slow.changed.notify_all();
    EXPECT_TRUE(
        slow.changed.wait_for(lock, std::chrono::seconds(20), [&] { return slow.waiting == 0; }));
  }
  EXPECT_TRUE(ended) << "a send waited for the resolver past its time";
  EXPECT_EQ(by_deadline.get(), std::string("SMTP 登录失败: ") + platform::kTlsDeadlineText);
  EXPECT_EQ(by_connect_time.get(), "cannot resolve the server: timed out");
}
#endif

TEST_F(MailServer, RefusalsNameTheStepAndNeverThePassword) {
  struct Case {
    const char* refuse;
    const char* prefix;
  };
  const Case cases[] = {
      {"mail", "设置发件人失败: "}, {"rcpt", "设置收件人失败: "}, {"data", "邮件发送失败: "}};
  // A server that echoes the password (in clear and in base64) in its reply.
  const std::string reply =
      std::string("550 5.7.1 refused ") + kPassword + " " + mail::EncodeBase64(kPassword);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refuse);
    vx_test::TempDir folder;
    auto o = Server();
    o.refuse = c.refuse;
    o.refuse_text = reply;
    SmtpTestServer server(o, folder.Path(""));
    ASSERT_GT(server.Port(), 0);
    auto t = Send(server.PortText(), kPassword);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText(), std::string(c.prefix) + "550 5.7.1 ***");
  }
}

TEST_F(MailServer, LineBreaksInAddressesOrSubjectAreRefusedBeforeConnecting) {
  auto server = Start(Server());
  struct Case {
    std::string from, to, subject;
  };
  const Case cases[] = {
      {"me@mail.test\r\nRCPT TO:<x@y>", kRecipient, "s"},
      {kUser, "you@mail.test\nBcc: x@y", "s"},
      {kUser, kRecipient, "s\rX-Injected: 1"},
      {kUser, kRecipient, "s\r\n\r\nbody"},
  };
  for (const Case& c : cases) {
    auto t = Send(server->PortText(), kPassword, "b", c.from, c.to, c.subject);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText(), "发送过程中出错: 邮件地址和主题不能包含换行符");
  }
  EXPECT_TRUE(server->Messages().empty());
  EXPECT_EQ(server->Events(), "");  // not even a connection got as far as QUIT
}

// Bytes in an address that would end it early (and add an ESMTP parameter or another command),
// a control character in the subject's header line, or a NUL in the body stop the send before it
// connects.
TEST_F(MailServer, ControlCharactersAndBytesThatEndAnAddressAreRefusedBeforeConnecting) {
  auto server = Start(Server());
  struct Case {
    std::string from, to, subject, body, text;
  };
  const std::string address = "发送过程中出错: 邮件地址不能包含空白、尖括号或控制字符";
  const std::string subject = "发送过程中出错: 邮件主题不能包含控制字符";
  const std::string not_utf8 = "发送过程中出错: 邮件地址和主题必须是有效的 UTF-8 文本";
  const Case cases[] = {
      {"me@mail.test> RET=FULL", kRecipient, "s", "b", address},
      {kUser, "you@mail.test> NOTIFY=NEVER", "s", "b", address},
      {"me@mail.test>", kRecipient, "s", "b", address},
      {kUser, "<you@mail.test", "s", "b", address},
      {std::string("me@mail.test\0x", 14), kRecipient, "s", "b", address},
      {kUser, std::string("you@mail.test\0", 14), "s", "b", address},
      {"me @mail.test", kRecipient, "s", "b", address},
      {kUser, "you@mail.test\t", "s", "b", address},
      {"me@mail.test\xc2\x85", kRecipient, "s", "b", address},
      {kUser, "you@mail.test\xe2\x80\xa8", "s", "b", address},
      {kUser, kRecipient, std::string("s\0X-Injected: 1", 15), "b", subject},
      {kUser, kRecipient, "s\x0bX", "b", subject},
      {kUser, kRecipient, "s\x1b[2J", "b", subject},
      {kUser, kRecipient, "s\x7f", "b", subject},
      {kUser, kRecipient, "s\xc2\x85X-Injected: 1", "b", subject},
      {kUser, kRecipient, "s\xe2\x80\xa8X-Injected: 1", "b", subject},
      {kUser, kRecipient, "s\xe2\x80\xa9X", "b", subject},
      {"me@mail.test\x85", kRecipient, "s", "b", not_utf8},          // a lone continuation byte
      {kUser, "you@mail.test\xc0\x8d", "s", "b", not_utf8},          // overlong CR
      {kUser, kRecipient, "s\xc0\x8dX-Injected: 1", "b", not_utf8},  // overlong CR
      {kUser, kRecipient, "s\x85X", "b", not_utf8},
      {kUser, kRecipient, "s\xed\xa0\x80", "b", not_utf8},      // a surrogate
      {kUser, kRecipient, "s\xf4\x90\x80\x80", "b", not_utf8},  // above U+10FFFF
      {kUser, kRecipient, "s\xe5\xbc", "b", not_utf8},          // cut short
      {kUser, kRecipient, "s", std::string("line\r\nb\0c", 9),
       "发送过程中出错: 邮件正文不能包含空字符"},
  };
  for (const Case& c : cases) {
    auto t = Send(server->PortText(), kPassword, c.body, c.from, c.to, c.subject);
    EXPECT_FALSE(t->Success());
    EXPECT_EQ(t->ResultText(), c.text) << c.from << " / " << c.to << " / " << c.subject;
  }
  EXPECT_TRUE(server->Messages().empty());
  EXPECT_EQ(server->Events(), "");
}

// A server that never stops sending, one byte at a time, cannot keep a send alive: it ends at
// its deadline with a failure, in plain text and inside TLS records alike.
TEST_F(MailServer, ASendEndsAtItsDeadlineHoweverSlowlyTheServerTrickles) {
  runtime.send_deadline_ms = 1500;
  auto plain = Start(Server("trickle"));
  auto t = Send(plain->PortText(), kPassword);
  EXPECT_FALSE(t->Success());
  EXPECT_EQ(t->ResultText(), std::string("SMTP 登录失败: ") + platform::kTlsDeadlineText);

  auto tls = Start(Server("trickle-tls"));
  mail::SmtpClient client(platform::NewSecureStream());
  client.TargetHost = "localhost";
  client.TargetPort = tls->PortText();
  client.FullSSL = true;
  client.TimeoutMs = 5000;
  client.DeadlineMs = 1500;
  client.Trust.ca_file = pki_->ca;
  EXPECT_FALSE(client.Login());
  EXPECT_EQ(client.ResultString(), platform::kTlsDeadlineText);
  EXPECT_FALSE(client.Connected());
}

TEST_F(MailServer, NoServerOrASilentOneEndsTheLoginWithoutHanging) {
  runtime.io_timeout_ms = 300;
  auto silent = Start(Server("silent"));
  const std::string port_of_none = [] {
    vx_test::TempDir folder;
    SmtpTestServer::Options o;
    o.mode = "silent";
    SmtpTestServer gone(o, folder.Path(""));
    return gone.PortText();
  }();  // the server has ended: nothing listens there now
  auto refused = Send(port_of_none, kPassword);
  EXPECT_EQ(refused->ResultText().rfind("SMTP 登录失败: connection failed", 0), 0u)
      << refused->ResultText();
  auto timed_out = Send(silent->PortText(), kPassword);
  EXPECT_EQ(timed_out->ResultText().rfind("SMTP 登录失败: receive failed or timed out", 0), 0u)
      << timed_out->ResultText();
}

// The outcome of a send does not wait for the answer to QUIT: a server that never answers it
// holds the outcome back for SmtpClient::kQuitWaitMs, far less than the I/O timeout.
TEST_F(MailServer, AServerThatNeverAnswersQuitDoesNotHoldTheOutcomeBack) {
  static_assert(SmtpClient::kQuitWaitMs <= 5000);
  runtime.io_timeout_ms = 60000;
  auto o = Server();
  o.quit_reply = "never";
  auto server = Start(o);
  const auto start = std::chrono::steady_clock::now();
  auto t = Send(server->PortText(), "wrong-password");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(t->ResultText(), "SMTP 登录失败: 535 5.7.8 Authentication credentials invalid");
  EXPECT_NE(server->Events().find("QUIT"), std::string::npos) << "QUIT was sent";
  EXPECT_LT(took, std::chrono::seconds(20)) << "the outcome waited for the I/O timeout";
}

// A mail thread that is still running when the program ends, and ends itself while the static
// objects are destroyed, lets the program exit cleanly.
TEST_F(MailServer, AThreadThatEndsWhileTheProgramEndsLetsItExitCleanly) {
  EXPECT_EXIT(
      {
        // A server of this process that takes the connection and says nothing until the
        // program ends; then it closes, and the thread ends with a failure.
        static int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(listener, 1) != 0 ||
            getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
          std::_Exit(2);
        }
        mail::MailRuntime quiet = runtime;
        quiet.ui = nullptr;
        quiet.io_timeout_ms = 60000;
        TEmailSendThread::Start(std::make_unique<TEmailSendThread>(
            quiet, "127.0.0.1", std::to_string(ntohs(address.sin_port)), kUser, kPassword, kUser,
            kRecipient, "subject", "body"));
        static int peer = accept(listener, nullptr, nullptr);
        if (peer < 0) std::_Exit(3);
        // Runs first at exit: lets the thread end and waits until it has closed its connection;
        // it then frees itself while the rest of the program's static objects go.
        std::atexit([] {
          shutdown(peer, SHUT_WR);
          char byte;
          while (read(peer, &byte, 1) > 0) {
          }
        });
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(MailServer, ClickSendsTheTestMailAndRecordsEachOutcome) {
  auto server = Start(Server());
  mail::ScopedMailRuntime scoped(runtime);
  vx_test::Centre c;

  // A failed mail first, then a good one: no EmailError is left.
  c.WriteMailSettings("localhost", server->PortText(), kUser, "wrong", kRecipient);
  c.form.AsynSendMailClick();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_EQ(c.EmailError(), "1");

  c.WriteMailSettings("localhost", server->PortText(), kUser, kPassword, kRecipient);
  c.form.AsynSendMailClick();
  ASSERT_TRUE(vx_test::RunUntilThreadsEnd(*ui));
  EXPECT_FALSE(c.EmailError().has_value());

  const auto messages = server->Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].from, kUser);  // the user name is the sender
  EXPECT_EQ(messages[0].content,
            "From: me@mail.test\r\nTo: you@mail.test\r\nSubject: 异步邮件测试001\r\n"
            "Content-Type: text/plain; charset=utf-8\r\n\r\n"
            "这是一封异步发送的测试邮件。\r\n发送时间: 2025-03-14 09:30:15\r\n");
  EXPECT_TRUE(c.view.Boxes().empty());
}

#endif  // _WIN32

}  // namespace
}  // namespace vx_test
