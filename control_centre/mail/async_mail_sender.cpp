#include "control_centre/mail/async_mail_sender.h"

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <stdexcept>

#include "common/one_line.h"
#include "control_centre/mail/reply_text.h"
#include "platform/secret_store.h"
#include "platform/thread.h"

namespace centre::mail {
namespace {

MailRuntime* g_override = nullptr;

}  // namespace

MailRuntime& CurrentMailRuntime() {
  if (g_override) return *g_override;
  // Never destroyed: a mail thread may still hand over its outcome while the program ends.
  static MailRuntime runtime = [] {
    MailRuntime r;
    r.ui = platform::NewUiThreadHandoff().release();
    return r;
  }();
  return runtime;
}

ScopedMailRuntime::ScopedMailRuntime(MailRuntime& runtime) : previous_(g_override) {
  g_override = &runtime;
}

ScopedMailRuntime::~ScopedMailRuntime() { g_override = previous_; }

namespace {

// Threads started and not yet freed.
struct RunningThreads {
  std::mutex mutex;
  std::condition_variable changed;
  int count = 0;
};

// Never destroyed: a thread still running when the program ends reports its end here while the
// static objects are being destroyed.
RunningThreads& Running() {
  static RunningThreads& running = *new RunningThreads;
  return running;
}

void ChangeRunning(int delta) {
  RunningThreads& running = Running();
  std::lock_guard<std::mutex> lock(running.mutex);
  running.count += delta;
  running.changed.notify_all();
}

}  // namespace

bool UsesImplicitTls(const std::string& port) { return port == "465"; }

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

TEmailSendThread::TEmailSendThread(const MailRuntime& runtime, const std::string& host,
                                   const std::string& port, const std::string& user_name,
                                   const std::string& password, const std::string& from,
                                   const std::string& to, const std::string& subject,
                                   const std::string& body)
    : FRuntime(runtime),
      FHost(host),
      FPort(port),
      FUserName(user_name),
      FPassword(password),
      FFrom(from),
      FTo(to),
      FSubject(subject),
      FBody(SplitLines(body)) {}

TEmailSendThread::~TEmailSendThread() {
  FBody.clear();
  FSmtp.reset();
  platform::WipeString(FPassword);
}

void TEmailSendThread::Start(std::unique_ptr<TEmailSendThread> thread) {
  ChangeRunning(+1);
  try {
    platform::StartDetachedThread(kStackSize, &TEmailSendThread::ThreadEntry, thread.get(),
                                  "cannot start the mail thread");
  } catch (...) {
    ChangeRunning(-1);
    throw;
  }
  thread.release();  // the thread frees itself
}

void TEmailSendThread::ThreadEntry(void* self) {
  auto* thread = static_cast<TEmailSendThread*>(self);
  try {
    thread->Execute();
  } catch (...) {
    // Nothing may leave a thread; Execute already handles what it expects.
  }
  delete thread;
  ChangeRunning(-1);
}

bool TEmailSendThread::WaitUntilAllFinished(int timeout_ms) {
  RunningThreads& running = Running();
  std::unique_lock<std::mutex> lock(running.mutex);
  return running.changed.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                  [&] { return running.count == 0; });
}

void TEmailSendThread::EnsureSSLLoaded() {
  if (platform::TlsLibraryLoaded()) return;
  if (!platform::LoadTlsLibrary(FRuntime.tls_library)) {
    throw std::runtime_error("无法加载 OpenSSL 库");
  }
}

void TEmailSendThread::DoComplete() {
  if (OnComplete) OnComplete(FSuccess, FResultText);
}

void TEmailSendThread::Execute() {
  FSmtp = std::make_unique<SmtpClient>(platform::NewSecureStream());
  try {
    try {
      EnsureSSLLoaded();
      // A line break would start a header line or an SMTP command of its own.
      if (common::HasLineBreak(FFrom) || common::HasLineBreak(FTo) ||
          common::HasLineBreak(FSubject)) {
        throw std::invalid_argument("邮件地址和主题不能包含换行符");
      }
      // The header lines say UTF-8: bytes that are not would go out raw and be read as
      // anything (a lone 0x85 as NEL, an overlong C0 8D as CR).
      if (!IsUtf8(FFrom) || !IsUtf8(FTo) || !IsUtf8(FSubject)) {
        throw std::invalid_argument("邮件地址和主题必须是有效的 UTF-8 文本");
      }
      // Nor may an address end early and carry parameters or bytes of the sender's choosing
      // into MAIL FROM, RCPT TO or the header lines.
      if (!IsPlainAddress(FFrom) || !IsPlainAddress(FTo)) {
        throw std::invalid_argument("邮件地址不能包含空白、尖括号或控制字符");
      }
      // Nor may the subject carry other control characters into its header line (a tab is
      // blank space there).
      if (HasControlCharacter(FSubject, /*allow_tab=*/true)) {
        throw std::invalid_argument("邮件主题不能包含控制字符");
      }
      // The body's lines hold no line break (SplitLines cut the text at each); a NUL is what
      // may be left.
      for (const std::string& line : FBody) {
        if (common::HasLineBreakOrNul(line)) {
          throw std::invalid_argument("邮件正文不能包含空字符");
        }
      }
      FSmtp->TargetHost = FHost;
      FSmtp->TargetPort = FPort;
      FSmtp->UserName = FUserName;
      FSmtp->Password = FPassword;
      platform::WipeString(FPassword);  // the client's copy is the one in use; it wipes it
      FSmtp->FullSSL = UsesImplicitTls(FPort);
      FSmtp->AutoTLS = true;
      FSmtp->ConnectTimeoutMs = kConnectTimeoutMs;
      FSmtp->TimeoutMs = FRuntime.io_timeout_ms;
      FSmtp->DeadlineMs = FRuntime.send_deadline_ms;
      FSmtp->Trust = FRuntime.trust;

      if (!FSmtp->Login()) {
        FResultText = "SMTP 登录失败: " + FSmtp->ResultString();
      } else if (!FSmtp->MailFrom(FFrom, 0)) {
        FResultText = "设置发件人失败: " + FSmtp->ResultString();
      } else if (!FSmtp->MailTo(FTo)) {
        FResultText = "设置收件人失败: " + FSmtp->ResultString();
      } else {
        std::vector<std::string> message{"From: " + FFrom, "To: " + FTo, "Subject: " + FSubject,
                                         "Content-Type: text/plain; charset=utf-8", ""};
        message.insert(message.end(), FBody.begin(), FBody.end());
        if (FSmtp->MailData(message)) {
          FSuccess = true;
          FResultText = "邮件发送成功! ";
        } else {
          FResultText = "邮件发送失败: " + FSmtp->ResultString();
        }
      }
    } catch (const std::exception& e) {
      FResultText = std::string("发送过程中出错: ") + e.what();
    }
  } catch (...) {
    // Not a standard exception: the outcome stays as it is, and the end below still runs.
  }

  // Always: end the session (QUIT while the connection is usable) and release the client, then
  // report on the UI thread.
  try {
    if (FSmtp->Connected()) FSmtp->Logout();
  } catch (...) {
  }
  FSmtp.reset();
  platform::WipeString(FPassword);
  if (!Terminated() && OnComplete && FRuntime.ui) {
    FRuntime.ui->RunAndWait([this] { DoComplete(); });
  }
}

}  // namespace centre::mail
