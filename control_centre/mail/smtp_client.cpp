/*
 * Runs one SMTP session over a SecureStream. Login connects, reads the greeting, says EHLO, gets
 * TLS from the first byte or through STARTTLS (it fails without TLS) and authenticates. Then
 * MailFrom, MailTo and MailData send the message, and Logout sends QUIT and closes. Every exchange
 * goes Command → ReadReply → ReadLine: buffer_ holds received bytes across calls, and ReadReply
 * sets result_code_ and result_string_ through ShownReply with Password. LocalFailure sets code 0
 * and disconnects, while Refuse sets code 0 and keeps the connection. Command fails until Login
 * has set connected_.
 */
#include "control_centre/mail/smtp_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "common/one_line.h"
#include "control_centre/mail/reply_text.h"
#include "platform/secret_store.h"

namespace centre::mail {
namespace {

constexpr std::size_t kMaxLine = 4096;          // longer reply lines end the session
constexpr std::size_t kMaxReplyLines = 1000;    // a reply of more lines ends the session
constexpr std::size_t kMaxShownMalformed = 80;  // bytes of a malformed reply line shown

// The cast to unsigned char keeps std::toupper away from negative char values, which it may not
// take.
std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

using platform::SecretText;

}  // namespace

bool IsPlainAddress(std::string_view address) {
  return address.find_first_of(" <>") == std::string_view::npos && IsUtf8(address) &&
         !HasControlCharacter(address, /*allow_tab=*/false);
}

std::string DotStuff(std::string_view line) {
  std::string out;
  // A line "." goes out as "..", so the server does not take it as the end mark.
  if (!line.empty() && line.front() == '.') out += '.';
  out += line;
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  std::string out;
  AppendBase64(bytes, out);
  return out;
}

// Three bytes make four letters. For example "ab" is 0x616200, which splits into 24, 22 and 8,
// giving "YWI=".
void AppendBase64(std::string_view bytes, std::string& out) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Room for the whole encoding is asked for before any letter is appended.
  platform::ReserveSecret(out, out.size() + (bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                       static_cast<unsigned char>(bytes[i + 1]) << 8 |
                       static_cast<unsigned char>(bytes[i + 2]);
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += kAlphabet[(v >> 6) & 63];
    out += kAlphabet[v & 63];
  }
  // One leftover byte gives two letters and "==", and two give three letters and "=".
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  // Only padded input is taken, so "YQ" fails where "YQ==" decodes to "a".
  if (text.size() % 4 != 0) return false;
  platform::ReserveSecret(bytes, text.size() / 4 * 3);
  auto value = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // '=' counts only in the third or fourth place of the last group. After it, any letter fails
      // (for example "YW=I").
      if (c == '=' && last && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return false;  // data after padding
      v[k] = value(c);
      if (v[k] < 0) return false;
    }
    const unsigned n = static_cast<unsigned>(v[0] << 18 | v[1] << 12 | v[2] << 6 | v[3]);
    bytes += static_cast<char>(n >> 16);
    // Each pad drops one byte from the group's three.
    if (pad < 2) bytes += static_cast<char>((n >> 8) & 255);
    if (pad < 1) bytes += static_cast<char>(n & 255);
  }
  return true;
}

SmtpClient::SmtpClient(std::unique_ptr<platform::SecureStream> stream)
    : stream_(std::move(stream)) {}

SmtpClient::~SmtpClient() {
  Disconnect();
  // Password is wiped only after the connection is closed.
  platform::WipeString(Password);
}

void SmtpClient::Disconnect() {
  if (stream_) stream_->Close();
  buffer_.clear();
  connected_ = false;
  logged_in_ = false;
}

void SmtpClient::SetResult(int code, std::string text) {
  result_code_ = code;
  result_string_ = std::move(text);
}

bool SmtpClient::LocalFailure(std::string text) {
  SetResult(0, std::move(text));
  Disconnect();
  return false;
}

bool SmtpClient::Refuse(std::string text) {
  SetResult(0, std::move(text));
  return false;
}

// A line ends at LF, with one CR before it dropped, so a bare LF also ends a line. Bytes after it
// stay in buffer_ for the next call.
bool SmtpClient::ReadLine(std::string& line) {
  for (;;) {
    const std::size_t lf = buffer_.find('\n');
    if (lf != std::string::npos) {
      std::size_t end = lf;
      if (end > 0 && buffer_[end - 1] == '\r') --end;
      line.assign(buffer_, 0, end);
      buffer_.erase(0, lf + 1);
      return true;
    }
    // The limit applies only while no LF has arrived yet, so it stops a server that never ends a
    // line.
    if (buffer_.size() > kMaxLine) return LocalFailure("reply line too long");
    if (!stream_->Read(buffer_)) return LocalFailure(stream_->LastError());
  }
}

// A multi-line reply has "250-" on every line but its last, which has "250 " or just the code.
bool SmtpClient::ReadReply() {
  reply_lines_.clear();
  // The reply's lines in full: whatever a server sends back, ShownReply keeps the password out
  // of the result text.
  std::vector<std::string> lines;
  std::string line;
  for (;;) {
    if (!ReadLine(line)) return false;
    lines.push_back(line);
    // Each line so far goes to ShownReply, so the malformed text shown is still checked against
    // the password and cut to 80 bytes.
    if (ReplyCodeLength(line) == 0) {
      return LocalFailure("malformed reply: " + ShownReply(lines, Password, kMaxShownMalformed));
    }
    // reply_lines_ keeps the text after the code and its separator. A bare "250" gives an empty
    // entry.
    reply_lines_.push_back(line.size() > 4 ? line.substr(4) : std::string());
    if (line.size() == 3 || line[3] == ' ') {
      // ReplyCodeLength has vouched for three digits, so std::stoi gets a number from 100 to 999.
      SetResult(std::stoi(line.substr(0, 3)), ShownReply(lines, Password));
      return true;
    }
    // The 1001st continuation line ends the session.
    if (reply_lines_.size() > kMaxReplyLines) return LocalFailure("reply too long");
  }
}

bool SmtpClient::Command(std::string_view line) {
  if (!connected_) return LocalFailure("not connected");
  if (common::HasLineBreakOrNul(line)) return LocalFailure("command holds a line break or NUL");
  // The AUTH commands carry the password: this copy is wiped once sent.
  SecretText out;
  out.Reserve(line.size() + 2);
  out.Append(line).Append("\r\n");
  // The copy in `out` holds any password that an AUTH command carries.
  if (!stream_->Write(out.text)) return LocalFailure(stream_->LastError());
  return ReadReply();
}

bool SmtpClient::HasExtension(std::string_view keyword) const {
  const std::string k = Upper(keyword);
  for (const std::string& e : extensions_) {
    const std::string u = Upper(e);
    // The match ignores case. "SIZE", "SIZE 35882577" and "SIZE=..." all match "size", but "SIZEX"
    // does not.
    if (u == k || u.rfind(k + " ", 0) == 0 || u.rfind(k + "=", 0) == 0) return true;
  }
  return false;
}

// Reads both "AUTH PLAIN LOGIN" and the older "AUTH=PLAIN LOGIN". For either, the result is
// {"PLAIN", "LOGIN"} in upper case.
std::vector<std::string> SmtpClient::AuthMechanisms() const {
  std::vector<std::string> out;
  for (const std::string& e : extensions_) {
    const std::string u = Upper(e);
    if (u.rfind("AUTH", 0) != 0 || u.size() < 5 || (u[4] != ' ' && u[4] != '=')) continue;
    std::string word;
    // Running to u.size() inclusive flushes the last word. Repeated blanks give no empty word.
    for (std::size_t i = 5; i <= u.size(); ++i) {
      if (i == u.size() || u[i] == ' ') {
        if (!word.empty()) out.push_back(word);
        word.clear();
      } else {
        word += u[i];
      }
    }
  }
  return out;
}

bool SmtpClient::Ehlo() {
  // The client names itself by the address literal of its end of the connection.
  const std::string address = stream_->LocalAddress();
  std::string name = "[127.0.0.1]";
  if (!address.empty()) {
    // An address holding ':' is taken as IPv6, so "::1" gives "[IPv6:::1]".
    name = address.find(':') != std::string::npos ? "[IPv6:" + address + "]" : "[" + address + "]";
  }
  if (!Command("EHLO " + name)) return false;
  if (result_code_ != 250) return false;
  // The first line of the EHLO reply is the server's greeting, not a keyword, so it is skipped.
  extensions_.assign(reply_lines_.begin() + (reply_lines_.empty() ? 0 : 1), reply_lines_.end());
  return true;
}

bool SmtpClient::Authenticate() {
  // PLAIN is tried first when the server offers both mechanisms.
  const std::vector<std::string> mechs = AuthMechanisms();
  auto offered = [&](const char* m) {
    return std::find(mechs.begin(), mechs.end(), m) != mechs.end();
  };
  // Every text that holds the password, or its encoding, is built in place and wiped.
  if (offered("PLAIN")) {
    SecretText plain;
    plain.Reserve(UserName.size() + Password.size() + 2);
    // The authorization identity is left empty, so the token reads "\0user\0password".
    plain.Append(1, '\0').Append(UserName).Append(1, '\0').Append(Password);
    SecretText command;
    // 11 is the length of "AUTH PLAIN ". The rest is the padded base64 length of plain.
    command.Reserve(11 + (plain.text.size() + 2) / 3 * 4);
    command.Append("AUTH PLAIN ");
    AppendBase64(plain.text, command.text);
    return Command(command.text) && result_code_ == 235;
  }
  if (offered("LOGIN")) {
    // Each LOGIN step needs a 334 challenge. Only the answer to the password must be 235.
    if (!Command("AUTH LOGIN") || result_code_ != 334) return false;
    if (!Command(EncodeBase64(UserName)) || result_code_ != 334) return false;
    SecretText token;
    AppendBase64(Password, token.text);
    return Command(token.text) && result_code_ == 235;
  }
  return LocalFailure("the server offers neither AUTH PLAIN nor AUTH LOGIN");
}

bool SmtpClient::Login() {
  // Clears the state of any earlier session, so a client can log in again.
  Disconnect();
  extensions_.clear();
  // The session's deadline; none stands for one that never comes (a QUIT before may have set a
  // short one on the stream).
  deadline_ = DeadlineMs > 0
                  ? std::chrono::steady_clock::now() + std::chrono::milliseconds(DeadlineMs)
                  : std::chrono::steady_clock::time_point::max();
  stream_->SetDeadline(deadline_);
  if (!stream_->Connect(TargetHost, TargetPort, ConnectTimeoutMs, TimeoutMs)) {
    return LocalFailure(stream_->LastError());
  }
  connected_ = true;
  if (FullSSL && !stream_->StartTls(TargetHost, Trust)) return LocalFailure(stream_->LastError());
  if (!ReadReply()) return false;
  if (result_code_ != 220) return false;
  if (!Ehlo()) return false;
  // Credentials are never sent until the stream is TLS, either from FullSSL or after STARTTLS.
  if (!stream_->IsTls()) {
    if (!AutoTLS || !HasExtension("STARTTLS")) {
      return LocalFailure("the server offers no TLS; the login needs it");
    }
    if (!Command("STARTTLS")) return false;
    if (result_code_ != 220) return false;
    // Bytes that came before the handshake would be taken as if they came over TLS.
    if (!buffer_.empty()) return LocalFailure("unexpected data before the TLS handshake");
    if (!stream_->StartTls(TargetHost, Trust)) return LocalFailure(stream_->LastError());
    // EHLO is repeated over TLS, and extensions_ is replaced with what the server offers there.
    if (!Ehlo()) return false;
  }
  // An empty UserName skips AUTH, but TLS is still required.
  if (!UserName.empty() && !Authenticate()) return false;
  logged_in_ = true;
  return true;
}

bool SmtpClient::MailFrom(std::string_view from, std::int64_t size) {
  if (!IsPlainAddress(from))
    return Refuse(
        "sender address holds a blank, '<', '>', a control character or bytes that are "
        "not UTF-8");
  std::string line = "MAIL FROM:<" + std::string(from) + ">";
  // The size is declared only when it is above 0 and the server lists SIZE.
  if (size > 0 && HasExtension("SIZE")) line += " SIZE=" + std::to_string(size);
  return Command(line) && result_code_ == 250;
}

bool SmtpClient::MailTo(std::string_view to) {
  if (!IsPlainAddress(to))
    return Refuse(
        "recipient address holds a blank, '<', '>', a control character or bytes that "
        "are not UTF-8");
  // 251 (the user is not local and the mail will be forwarded) also counts as accepted.
  return Command("RCPT TO:<" + std::string(to) + ">") &&
         (result_code_ == 250 || result_code_ == 251);
}

bool SmtpClient::MailData(const std::vector<std::string>& lines) {
  // Every line is checked before DATA, so a refused message sends nothing.
  for (const std::string& l : lines) {
    if (common::HasLineBreakOrNul(l)) return Refuse("message line holds a line break or NUL");
  }
  if (!Command("DATA") || result_code_ != 354) return false;
  std::string data;
  for (const std::string& l : lines) {
    data += DotStuff(l);
    data += "\r\n";
  }
  data += ".\r\n";
  // The whole dot-stuffed message and its end mark go out in one Write.
  if (!stream_->Write(data)) return LocalFailure(stream_->LastError());
  return ReadReply() && result_code_ == 250;
}

bool SmtpClient::Logout() {
  bool ok = false;
  if (connected_) {
    // Whatever the session's outcome was, it is known by now: a server that does not answer
    // QUIT is given QuitWaitMs, not the I/O timeout.
    const auto quit_deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(QuitWaitMs);
    // The QUIT wait never reaches past the session deadline set in Login.
    stream_->SetDeadline(std::min(deadline_, quit_deadline));
    ok = Command("QUIT") && result_code_ == 221;
  }
  // Logout closes the connection even when QUIT fails or no connection was open, and returns false
  // in those cases.
  Disconnect();
  return ok;
}

}  // namespace centre::mail
