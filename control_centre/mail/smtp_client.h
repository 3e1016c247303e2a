#pragma once
// The control centre's small SMTP client: connect, greeting, EHLO, STARTTLS or TLS from the first
// byte, AUTH PLAIN or LOGIN, MAIL FROM, RCPT TO, DATA with dot-stuffing, QUIT.
//
// The login authenticates only over TLS with a verified server certificate: a server that offers
// no STARTTLS, or presents a certificate that is not valid for TargetHost, makes Login fail before
// any credential is sent. ResultString() is the last line of the server's last reply, or a short
// description of a local failure (no connection, TLS refused, the deadline passed). It never holds
// the password, in any letter case, in plain or base64 form, nor a part of it: where a reply may
// reveal it, its text after the codes reads "***" as a whole (the rule is ShownReply's, in
// reply_text.h), and control characters in a reply are escaped. The client's copies of the
// password, and the commands that carry it, are built in place and wiped once used.

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tls.h"

namespace centre::mail {

class SmtpClient {
 public:
  static constexpr int kQuitWaitMs = 3000;

  explicit SmtpClient(std::unique_ptr<platform::SecureStream> stream);
  ~SmtpClient();
  SmtpClient(const SmtpClient&) = delete;
  SmtpClient& operator=(const SmtpClient&) = delete;

  std::string TargetHost;
  std::string TargetPort = "25";
  std::string UserName;  // empty: no AUTH
  std::string Password;
  bool FullSSL = false;  // TLS from the first byte of the connection
  bool AutoTLS = false;  // upgrade with STARTTLS (needed for a login without FullSSL)
  int ConnectTimeoutMs = 15000;
  int TimeoutMs = 60000;  // for every read and write after connecting
  // The whole session, from the start of Login, gives up this long after it began however slowly
  // the server answers; 0: no limit.
  int DeadlineMs = 0;
  // Logout waits this long at most for the answer to QUIT (and no longer than the deadline).
  int QuitWaitMs = kQuitWaitMs;
  platform::TlsTrust Trust;

  // Connects, reads the greeting, says EHLO, makes sure of TLS and authenticates.
  bool Login();
  // MAIL FROM; a size above 0 is declared when the server takes SIZE. MAIL FROM and RCPT TO send
  // nothing for an address that IsPlainAddress refuses.
  bool MailFrom(std::string_view from, std::int64_t size);
  bool MailTo(std::string_view to);
  // DATA: every line is sent with CRLF, a leading "." doubled; then the end mark. A line that
  // holds CR, LF or NUL is refused before anything is sent.
  bool MailData(const std::vector<std::string>& lines);
  // QUIT when the session is usable, waiting QuitWaitMs at most for the answer, then closes the
  // connection. The outcome is that of QUIT.
  bool Logout();

  const std::string& ResultString() const { return result_string_; }
  int ResultCode() const { return result_code_; }
  // True from a successful Login until the connection ends or fails.
  bool LoggedIn() const { return logged_in_; }
  // True while a connection is open and no exchange on it has failed.
  bool Connected() const { return connected_; }

 private:
  bool Ehlo();
  bool Authenticate();
  // Sends one command line (CRLF added) and reads the reply; false on an I/O failure. A line with
  // CR, LF or NUL is refused and ends the session.
  bool Command(std::string_view line);
  bool ReadReply();
  bool ReadLine(std::string& line);
  bool LocalFailure(std::string text);
  bool Refuse(std::string text);
  void SetResult(int code, std::string text);
  bool HasExtension(std::string_view keyword) const;
  std::vector<std::string> AuthMechanisms() const;
  void Disconnect();

  std::unique_ptr<platform::SecureStream> stream_;
  std::string buffer_;                    // received bytes not yet taken as lines
  std::vector<std::string> reply_lines_;  // the text of the last reply, codes stripped
  std::vector<std::string> extensions_;   // EHLO keywords and their parameters
  std::string result_string_;
  std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
  int result_code_ = 0;
  bool connected_ = false;
  bool logged_in_ = false;
};

// True for an address that can stand between the angle brackets of MAIL FROM or RCPT TO, and in
// a header line, as it is: UTF-8 throughout (IsUtf8), with no blank, '<', '>' or control
// character (NUL, line breaks, tab, DEL, C1 controls such as NEL, the line and paragraph
// separators U+2028 and U+2029) in it. Any of these could end the address or the line early and
// add a parameter, a command or a header of the sender's choosing; bytes that are not UTF-8 would
// go out raw in a message that says it is UTF-8.
bool IsPlainAddress(std::string_view address);

// The line as it goes into the DATA stream: a leading "." doubled.
std::string DotStuff(std::string_view line);
// Standard base64 with padding.
std::string EncodeBase64(std::string_view bytes);
// The same appended to `out` in place: for secrets, no copy of the encoding is left behind (out's
// old buffer is wiped when it has to grow).
void AppendBase64(std::string_view bytes, std::string& out);
// Standard base64 with padding into `bytes`; false for anything else.
bool DecodeBase64(std::string_view text, std::string& bytes);

}  // namespace centre::mail
