#include "control_centre/mail/reply_text.h"

#include <algorithm>

#include "control_centre/mail/smtp_client.h"
#include "platform/secret_store.h"

namespace centre::mail {
namespace {

using platform::SecretText;

constexpr std::size_t kFragment = 4;        // characters of the password that count as a part
constexpr std::size_t kBase64Fragment = 6;  // letters of its base64 form that count as a part
constexpr char kOutsideAscii = '\xFF';      // every character outside ASCII, once folded
constexpr char kNoMatch = '\x80';           // a folded byte that matches no part of a password
constexpr char kBase64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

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

// The length of the UTF-8 character at text[i] (1 to 4) with its code point; 0 when the bytes
// there are not one (a stray continuation byte, a cut or overlong sequence, a surrogate).
std::size_t Utf8Length(std::string_view text, std::size_t i, char32_t& code_point) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    code_point = lead;
    return 1;
  }
  std::size_t n;
  char32_t cp;
  unsigned char low = 0x80, high = 0xBF;  // the bounds of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    n = 2;
    cp = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    n = 3;
    cp = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    n = 4;
    cp = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::size_t k = 1; k < n; ++k) {
    const unsigned char c = byte(i + k);
    if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xBF)) return 0;
    cp = cp << 6 | (c & 0x3F);
  }
  code_point = cp;
  return n;
}

bool IsControl(char32_t cp) {
  return cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp <= 0x9F) || cp == 0x2028 || cp == 0x2029;
}

// How Fold takes what lies outside ASCII.
enum class Count {
  // Each character once, and each byte that is not part of a UTF-8 character once: the password,
  // whose characters take one byte or more in whatever encoding a server gives it back.
  kCharacters,
  // Each byte of 0x80 or above once, UTF-8 or not: a reply's text, which a server may give in
  // another encoding than UTF-8 (Latin-1, GBK, ...).
  kBytes,
  // Each UTF-8 character once, and bytes that are not UTF-8 as kNoMatch: bytes decoded from
  // base64, where any text gives bytes of 0x80 or above at random, and the password's encoded
  // forms are those of its UTF-8 bytes.
  kUtf8Only,
};

// Appends the text as it is matched: ASCII letters in lower case, other ASCII as it is, and what
// lies outside ASCII as kOutsideAscii (or kNoMatch) as `count` says.
void Fold(std::string_view text, Count count, SecretText& out) {
  out.Reserve(out.text.size() + text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char c = text[i];
    if (c >= 'A' && c <= 'Z') {
      out.text += static_cast<char>(c - 'A' + 'a');
      ++i;
      continue;
    }
    if (static_cast<unsigned char>(c) < 0x80 || count == Count::kBytes) {
      out.text += static_cast<unsigned char>(c) < 0x80 ? c : kOutsideAscii;
      ++i;
      continue;
    }
    char32_t cp;
    const std::size_t n = Utf8Length(text, i, cp);
    out.text += n > 0 || count == Count::kCharacters ? kOutsideAscii : kNoMatch;
    i += n > 0 ? n : 1;
  }
}

// The value of a base64 letter, of either alphabet; -1 for anything else.
int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+' || c == '-') return 62;
  if (c == '/' || c == '_') return 63;
  return -1;
}

// The base64 letters of the text in order, those of the URL alphabet as the standard ones;
// everything else (padding, blanks, other characters) is left out.
void Base64Letters(std::string_view text, SecretText& out) {
  out.Reserve(text.size());
  for (const char c : text) {
    const int v = Base64Value(c);
    if (v >= 0) out.text += kBase64Alphabet[v];
  }
}

// The bytes that the letters encode, decoded from letter `from` onwards; a last group of two or
// three letters gives one or two bytes.
void DecodeFrom(std::string_view letters, std::size_t from, SecretText& out) {
  out.Reserve(letters.size() / 4 * 3 + 3);
  unsigned bits = 0;
  int count = 0;
  for (std::size_t i = from; i < letters.size(); ++i) {
    bits = (bits << 6 | static_cast<unsigned>(Base64Value(letters[i]))) & 0xFFFFu;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.text += static_cast<char>((bits >> count) & 0xFF);
    }
  }
}

// The number of kOutsideAscii in a row at text[i].
std::size_t OutsideAsciiAt(std::string_view text, std::size_t i) {
  std::size_t n = 0;
  while (i + n < text.size() && text[i + n] == kOutsideAscii) ++n;
  return n;
}

// Whether the folded `part` of the password stands at place[at], both folded: ASCII as it is, and
// each k characters outside ASCII in a row where the place has at least k in a row (the place
// counts bytes, and an encoding gives a character one byte or more).
bool StandsAt(std::string_view place, std::size_t at, std::string_view part) {
  std::size_t i = 0;
  std::size_t j = at;
  while (i < part.size()) {
    const std::size_t k = OutsideAsciiAt(part, i);
    if (k == 0) {
      if (j == place.size() || place[j] != part[i]) return false;
      ++i;
      ++j;
      continue;
    }
    const std::size_t m = OutsideAsciiAt(place, j);
    if (m < k) return false;
    i += k;
    j += m;
  }
  return true;
}

// Whether `place` holds a run of min(run, secret's length) characters of `secret`, both folded.
bool HoldsRunOf(std::string_view place, std::string_view secret, std::size_t run) {
  if (secret.empty()) return false;
  run = std::min(run, secret.size());
  for (std::size_t i = 0; i + run <= secret.size(); ++i) {
    const std::string_view part = secret.substr(i, run);
    for (std::size_t at = 0; at < place.size(); ++at) {
      // Within a row outside ASCII, its first byte is where the most of it follows.
      if (at > 0 && place[at] == kOutsideAscii && place[at - 1] == kOutsideAscii) continue;
      if (StandsAt(place, at, part)) return true;
    }
  }
  return false;
}

// The forms of the password that a reply is searched for, as the rule of ShownReply says.
class PasswordForms {
 public:
  explicit PasswordForms(std::string_view password) {
    Fold(password, Count::kCharacters, folded_);
    for (std::size_t at = 0; at < 3; ++at) {
      // The password after `at` bytes of a longer encoded text: letters from the first that
      // starts within it to the last that ends within it depend on the password alone.
      SecretText placed;
      placed.Reserve(at + password.size());
      placed.Append(at, '\0').Append(password);
      SecretText encoded;
      AppendBase64(placed.text, encoded.text);
      const std::size_t first = (8 * at + 5) / 6;
      const std::size_t end = 8 * (at + password.size()) / 6;
      if (end > first) {
        Fold(std::string_view(encoded.text).substr(first, end - first), Count::kCharacters,
             cores_[at]);
      }
    }
  }

  bool RevealedIn(std::string_view place) const {
    if (folded_.text.empty()) return false;
    SecretText folded;
    Fold(place, Count::kBytes, folded);
    if (HoldsRunOf(folded.text, folded_.text, kFragment)) return true;
    SecretText letters;
    Base64Letters(place, letters);
    SecretText letters_folded;
    Fold(letters.text, Count::kBytes, letters_folded);
    for (const SecretText& core : cores_) {
      if (HoldsRunOf(letters_folded.text, core.text, kBase64Fragment)) return true;
    }
    for (std::size_t from = 0; from < 4 && from < letters.text.size(); ++from) {
      SecretText bytes;
      DecodeFrom(letters.text, from, bytes);
      SecretText bytes_folded;
      Fold(bytes.text, Count::kUtf8Only, bytes_folded);
      if (HoldsRunOf(bytes_folded.text, folded_.text, kFragment)) return true;
    }
    return false;
  }

 private:
  SecretText folded_;
  SecretText cores_[3];
};

// The first max_bytes bytes of the text, not ending inside a character.
std::string_view Cut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return text;
  std::size_t end = max_bytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

void AppendHex(std::string& out, const char* prefix, unsigned value, int digits) {
  static constexpr char kDigits[] = "0123456789abcdef";
  out += prefix;
  for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out += kDigits[(value >> shift) & 15];
}

}  // namespace

std::size_t ReplyCodeLength(std::string_view line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
  if (line.size() == 3) return 3;
  if (line[3] != ' ' && line[3] != '-') return 0;
  return 4 + StatusCodeLength(line.substr(4));
}

std::string EscapeControls(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = Utf8Length(text, i, cp);
    if (n == 0) {
      AppendHex(out, "\\x", static_cast<unsigned char>(text[i]), 2);
      ++i;
      continue;
    }
    if (!IsControl(cp)) {
      out.append(text.substr(i, n));
    } else if (cp < 0x80) {
      AppendHex(out, "\\x", static_cast<unsigned>(cp), 2);
    } else {
      AppendHex(out, "\\u", static_cast<unsigned>(cp), 4);
    }
    i += n;
  }
  return out;
}

bool HasControlCharacter(std::string_view text, bool allow_tab) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = Utf8Length(text, i, cp);
    if (n > 0 && IsControl(cp) && !(allow_tab && cp == '\t')) return true;
    i += n > 0 ? n : 1;
  }
  return false;
}

bool IsUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    char32_t cp;
    const std::size_t n = Utf8Length(text, i, cp);
    if (n == 0) return false;
    i += n;
  }
  return true;
}

std::string ShownReply(const std::vector<std::string>& lines, std::string_view password,
                       std::size_t max_bytes) {
  if (lines.empty()) return std::string();
  const std::string& last = lines.back();
  std::string shown = EscapeControls(Cut(last, max_bytes));
  if (password.empty()) return shown;

  const PasswordForms forms(password);
  bool reveals = forms.RevealedIn(shown);
  // The joined texts may hold a password that the server echoed: wiped like its own forms.
  SecretText joined;
  std::size_t size = 0;
  for (const std::string& line : lines) size += line.size();
  joined.Reserve(size);
  for (const std::string& line : lines) {
    reveals = reveals || forms.RevealedIn(line);
    joined.Append(std::string_view(line).substr(ReplyCodeLength(line)));
  }
  reveals = reveals || forms.RevealedIn(joined.text);
  if (!reveals) return shown;

  std::string hidden =
      last.substr(0, std::min(ReplyCodeLength(last), max_bytes)) + kHiddenReplyText;
  if (forms.RevealedIn(hidden)) return kHiddenReplyText;
  return hidden;
}

}  // namespace centre::mail
