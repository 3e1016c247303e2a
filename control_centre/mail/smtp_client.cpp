#include "control_centre/mail/smtp_client.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <utility>

#include "platform/secret_store.h"

namespace centre::mail {
namespace {

constexpr std::size_t kMaxLine = 4096;        // longer reply lines end the session
constexpr std::size_t kMaxReplyLines = 1000;  // a reply of more lines ends the session

bool HasLineBreak(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

std::string Upper(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of an enhanced status code ("5.7.8") at the start of a reply's text, with the blank
// after it; 0 when there is none.
std::size_t StatusCodeLength(std::string_view text) {
  std::size_t i = 0;
  for (int part = 0; part < 3; ++part) {
    const std::size_t start = i;
    while (i < text.size() && IsDigit(text[i]) && i - start < 3) ++i;
    if (i == start) return 0;
    if (part < 2) {
      if (i == text.size() || text[i] != '.') return 0;
      ++i;
    }
  }
  if (i == text.size()) return i;
  return text[i] == ' ' ? i + 1 : 0;
}

// A string that wipes itself when it goes (for texts derived from the password).
struct SecretText {
  std::string text;
  SecretText() = default;
  explicit SecretText(std::string t) : text(std::move(t)) {}
  SecretText(const SecretText&) = delete;
  SecretText& operator=(const SecretText&) = delete;
  ~SecretText() { platform::WipeString(text); }
};

}  // namespace

bool IsPlainAddress(std::string_view address) {
  for (const char c : address) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == ' ' || c == '<' || c == '>') return false;
  }
  return true;
}

std::string DotStuff(std::string_view line) {
  std::string out;
  if (!line.empty() && line.front() == '.') out += '.';
  out += line;
  return out;
}

std::string EncodeBase64(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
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
  const std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    out += kAlphabet[v >> 18];
    out += kAlphabet[(v >> 12) & 63];
    out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

bool DecodeBase64(std::string_view text, std::string& bytes) {
  bytes.clear();
  if (text.size() % 4 != 0) return false;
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
    if (pad < 2) bytes += static_cast<char>((n >> 8) & 255);
    if (pad < 1) bytes += static_cast<char>(n & 255);
  }
  return true;
}

SmtpClient::SmtpClient(std::unique_ptr<platform::SecureStream> stream)
    : stream_(std::move(stream)) {}

SmtpClient::~SmtpClient() {
  Disconnect();
  platform::WipeString(Password);
}

void SmtpClient::Disconnect() {
  if (stream_) stream_->Close();
  buffer_.clear();
  connected_ = false;
  logged_in_ = false;
}

std::string SmtpClient::Masked(std::string_view text) const {
  if (Password.empty()) return std::string(text);
  SecretText plain;
  plain.text.reserve(UserName.size() + Password.size() + 2);
  plain.text.append(1, '\0').append(UserName).append(1, '\0').append(Password);
  const SecretText encoded(EncodeBase64(Password));
  const SecretText encoded_plain(EncodeBase64(plain.text));
  for (const std::string* form : {&Password, &encoded.text, &encoded_plain.text}) {
    if (text.find(*form) != std::string_view::npos) return "***";
  }
  return std::string(text);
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
    if (buffer_.size() > kMaxLine) return LocalFailure("reply line too long");
    if (!stream_->Read(buffer_)) return LocalFailure(stream_->LastError());
  }
}

bool SmtpClient::ReadReply() {
  reply_lines_.clear();
  std::string line;
  for (;;) {
    if (!ReadLine(line)) return false;
    const bool code_ok = line.size() >= 3 && std::isdigit(static_cast<unsigned char>(line[0])) &&
                         std::isdigit(static_cast<unsigned char>(line[1])) &&
                         std::isdigit(static_cast<unsigned char>(line[2])) &&
                         (line.size() == 3 || line[3] == ' ' || line[3] == '-');
    if (!code_ok) return LocalFailure("malformed reply: " + Masked(line).substr(0, 80));
    reply_lines_.push_back(line.size() > 4 ? line.substr(4) : std::string());
    if (line.size() == 3 || line[3] == ' ') {
      // Whatever a server sends back, the password does not leave through the result text; the
      // codes before the text are the protocol's own and stay as they are.
      const std::string_view text =
          std::string_view(line).substr(std::min<std::size_t>(4, line.size()));
      const std::size_t codes = std::min(line.size(), 4 + StatusCodeLength(text));
      SetResult(std::stoi(line.substr(0, 3)), line.substr(0, codes) + Masked(line.substr(codes)));
      return true;
    }
    if (reply_lines_.size() > kMaxReplyLines) return LocalFailure("reply too long");
  }
}

bool SmtpClient::Command(std::string_view line) {
  if (!connected_) return LocalFailure("not connected");
  if (HasLineBreak(line)) return LocalFailure("command holds a line break");
  // The AUTH commands carry the password: this copy is wiped once sent.
  SecretText out;
  out.text.reserve(line.size() + 2);
  out.text.append(line).append("\r\n");
  if (!stream_->Write(out.text)) return LocalFailure(stream_->LastError());
  return ReadReply();
}

bool SmtpClient::HasExtension(std::string_view keyword) const {
  const std::string k = Upper(keyword);
  for (const std::string& e : extensions_) {
    const std::string u = Upper(e);
    if (u == k || u.rfind(k + " ", 0) == 0 || u.rfind(k + "=", 0) == 0) return true;
  }
  return false;
}

std::vector<std::string> SmtpClient::AuthMechanisms() const {
  std::vector<std::string> out;
  for (const std::string& e : extensions_) {
    const std::string u = Upper(e);
    if (u.rfind("AUTH", 0) != 0 || u.size() < 5 || (u[4] != ' ' && u[4] != '=')) continue;
    std::string word;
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
    name = address.find(':') != std::string::npos ? "[IPv6:" + address + "]" : "[" + address + "]";
  }
  if (!Command("EHLO " + name)) return false;
  if (result_code_ != 250) return false;
  extensions_.assign(reply_lines_.begin() + (reply_lines_.empty() ? 0 : 1), reply_lines_.end());
  return true;
}

bool SmtpClient::Authenticate() {
  const std::vector<std::string> mechs = AuthMechanisms();
  auto offered = [&](const char* m) {
    return std::find(mechs.begin(), mechs.end(), m) != mechs.end();
  };
  if (offered("PLAIN")) {
    SecretText plain;
    plain.text.reserve(UserName.size() + Password.size() + 2);
    plain.text.append(1, '\0').append(UserName).append(1, '\0').append(Password);
    const SecretText token(EncodeBase64(plain.text));
    SecretText command;
    command.text.reserve(11 + token.text.size());
    command.text.append("AUTH PLAIN ").append(token.text);
    return Command(command.text) && result_code_ == 235;
  }
  if (offered("LOGIN")) {
    if (!Command("AUTH LOGIN") || result_code_ != 334) return false;
    if (!Command(EncodeBase64(UserName)) || result_code_ != 334) return false;
    const SecretText token(EncodeBase64(Password));
    return Command(token.text) && result_code_ == 235;
  }
  return LocalFailure("the server offers neither AUTH PLAIN nor AUTH LOGIN");
}

bool SmtpClient::Login() {
  Disconnect();
  extensions_.clear();
  if (DeadlineMs > 0) {
    stream_->SetDeadline(std::chrono::steady_clock::now() + std::chrono::milliseconds(DeadlineMs));
  }
  if (!stream_->Connect(TargetHost, TargetPort, ConnectTimeoutMs, TimeoutMs)) {
    return LocalFailure(stream_->LastError());
  }
  connected_ = true;
  if (FullSSL && !stream_->StartTls(TargetHost, Trust)) return LocalFailure(stream_->LastError());
  if (!ReadReply()) return false;
  if (result_code_ != 220) return false;
  if (!Ehlo()) return false;
  if (!stream_->IsTls()) {
    if (!AutoTLS || !HasExtension("STARTTLS")) {
      return LocalFailure("the server offers no TLS; the login needs it");
    }
    if (!Command("STARTTLS")) return false;
    if (result_code_ != 220) return false;
    // Bytes that came before the handshake would be taken as if they came over TLS.
    if (!buffer_.empty()) return LocalFailure("unexpected data before the TLS handshake");
    if (!stream_->StartTls(TargetHost, Trust)) return LocalFailure(stream_->LastError());
    if (!Ehlo()) return false;
  }
  if (!UserName.empty() && !Authenticate()) return false;
  logged_in_ = true;
  return true;
}

bool SmtpClient::MailFrom(std::string_view from, std::int64_t size) {
  if (!IsPlainAddress(from))
    return Refuse("sender address holds a blank, '<', '>' or a control character");
  std::string line = "MAIL FROM:<" + std::string(from) + ">";
  if (size > 0 && HasExtension("SIZE")) line += " SIZE=" + std::to_string(size);
  return Command(line) && result_code_ == 250;
}

bool SmtpClient::MailTo(std::string_view to) {
  if (!IsPlainAddress(to))
    return Refuse("recipient address holds a blank, '<', '>' or a control character");
  return Command("RCPT TO:<" + std::string(to) + ">") &&
         (result_code_ == 250 || result_code_ == 251);
}

bool SmtpClient::MailData(const std::vector<std::string>& lines) {
  for (const std::string& l : lines) {
    if (HasLineBreak(l)) return Refuse("message line holds a line break");
  }
  if (!Command("DATA") || result_code_ != 354) return false;
  std::string data;
  for (const std::string& l : lines) {
    data += DotStuff(l);
    data += "\r\n";
  }
  data += ".\r\n";
  if (!stream_->Write(data)) return LocalFailure(stream_->LastError());
  return ReadReply() && result_code_ == 250;
}

bool SmtpClient::Logout() {
  bool ok = false;
  if (connected_) ok = Command("QUIT") && result_code_ == 221;
  Disconnect();
  return ok;
}

}  // namespace centre::mail
