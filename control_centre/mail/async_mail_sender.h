#pragma once
// AsyncMailSender: TEmailSendThread sends one plain-text test mail over SMTP with TLS on a worker
// thread of its own and hands the outcome to the UI thread.
//
//   auto t = std::make_unique<TEmailSendThread>(runtime, host, port, user, password, from, to,
//                                               subject, body);
//   t->OnComplete = [&](bool ok, const std::string& text) { ... };  // runs on the UI thread
//   TEmailSendThread::Start(std::move(t));  // the thread owns itself from here and frees itself
//
// The outcome text carries the server's reply and never the user's password. Addresses or a
// subject that are not UTF-8 throughout, addresses with a blank, '<', '>' or a control character,
// a subject with a control character other than a tab, and a body with a NUL are refused before
// any connection. The thread's copies of the password
// are wiped once used.

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_centre/mail/smtp_client.h"
#include "platform/tls.h"
#include "platform/ui_thread.h"

namespace centre::mail {

// One send (connect, TLS, login, MAIL, RCPT, DATA) ends as a failure this long after it began,
// however slowly the server answers. The connect on its own gives up after 15000 ms.
inline constexpr int kSendDeadlineMs = 120000;

// What a mail thread takes from its surroundings.
struct MailRuntime {
  // Where completions run: the UI thread's hand-off. None: no completion is delivered.
  platform::UiThreadHandoff* ui = nullptr;
  // The file names the TLS library is loaded under.
  platform::TlsLibraryNames tls_library = platform::DefaultTlsLibraryNames();
  // The roots the server's certificate is checked against (empty: the system's).
  platform::TlsTrust trust;
  // Reading and writing give up after this long; connecting always after 15000 ms.
  int io_timeout_ms = 60000;
  // The whole send gives up after this long (kSendDeadlineMs; tests take less).
  int send_deadline_ms = kSendDeadlineMs;
};

// The runtime of the program: completions go through a hand-off owned by the thread that first
// asks for it, which is the UI thread (the click handler). Tests put their own in place.
MailRuntime& CurrentMailRuntime();

// Puts a runtime in place of the program's for its own lifetime (tests).
class ScopedMailRuntime {
 public:
  explicit ScopedMailRuntime(MailRuntime& runtime);
  ~ScopedMailRuntime();
  ScopedMailRuntime(const ScopedMailRuntime&) = delete;
  ScopedMailRuntime& operator=(const ScopedMailRuntime&) = delete;

 private:
  MailRuntime* previous_;
};

// The first line of the test mail's body.
inline constexpr char kTestMailFirstLine[] = "这是一封异步发送的测试邮件。";
inline constexpr char kTestMailSubject[] = "异步邮件测试001";

class TEmailSendThread {
 public:
  using CompleteMethod = std::function<void(bool success, const std::string& text)>;
  static constexpr std::size_t kStackSize = 4194304;
  static constexpr int kConnectTimeoutMs = 15000;

  TEmailSendThread(const MailRuntime& runtime, const std::string& host, const std::string& port,
                   const std::string& user_name, const std::string& password,
                   const std::string& from, const std::string& to, const std::string& subject,
                   const std::string& body);
  ~TEmailSendThread();
  TEmailSendThread(const TEmailSendThread&) = delete;
  TEmailSendThread& operator=(const TEmailSendThread&) = delete;

  // Called on the UI thread when the send has ended; may stay empty.
  CompleteMethod OnComplete;

  // Starts the thread (stack kStackSize), which owns and frees itself when it has finished.
  // Throws std::system_error when no thread can be created; the object is freed then.
  static void Start(std::unique_ptr<TEmailSendThread> thread);

  // Asks the thread to end: it then makes no completion call. Only while the thread has not
  // freed itself (tests ask before Start).
  void Terminate() { FTerminated = true; }
  bool Terminated() const { return FTerminated; }

  // Loads the TLS library under the runtime's names when it is not loaded; throws
  // std::runtime_error("无法加载 OpenSSL 库") when it still is not.
  void EnsureSSLLoaded();
  // On the UI thread: OnComplete(FSuccess, FResultText) when it is set.
  void DoComplete();

  // The SMTP exchange; runs on the worker thread (tests may call it on their own thread).
  void Execute();

  bool Success() const { return FSuccess; }
  const std::string& ResultText() const { return FResultText; }
  const std::vector<std::string>& Body() const { return FBody; }

  // Waits until every started thread has freed itself; false after timeout_ms (tests).
  static bool WaitUntilAllFinished(int timeout_ms);

 private:
  static void ThreadEntry(void* self);

  MailRuntime FRuntime;
  std::unique_ptr<SmtpClient> FSmtp;
  std::string FHost;
  std::string FPort;
  std::string FUserName;
  std::string FPassword;
  std::string FFrom;
  std::string FTo;
  std::string FSubject;
  std::vector<std::string> FBody;
  std::string FResultText;
  bool FSuccess = false;
  std::atomic<bool> FTerminated{false};
};

// True exactly when the port text is "465": TLS from the first byte; every other port upgrades
// with STARTTLS.
bool UsesImplicitTls(const std::string& port);

// The lines of a text split at its line breaks (CR LF, LF or CR), as a string list takes them: a
// break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

}  // namespace centre::mail
