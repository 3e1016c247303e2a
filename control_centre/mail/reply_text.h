#pragma once
// What a result text of the mail client may show of a server's reply, and the control characters
// that neither a mail header nor a result text may carry.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace centre::mail {

// Stands for a reply's text that is not shown.
inline constexpr char kHiddenReplyText[] = "***";

// The reply as a result text shows it: its last line, cut to its first max_bytes bytes (at a
// character boundary) and with its control characters escaped (EscapeControls). `lines` are the
// reply's lines in full, each with its reply code; a last line without a valid reply code (a
// malformed reply) has no codes.
//
// Where the reply may reveal the password, the text after the last line's codes (reply code,
// enhanced status code and their blanks) reads kHiddenReplyText as a whole, and where those codes
// too would reveal it, the result is kHiddenReplyText alone. The rule, deliberately broad:
//  - The places searched: every line of the reply in full, codes included; the texts of all its
//    lines after their codes joined in order (a password split over several lines); and the
//    text as it would be shown.
//  - Letter case and encoding do not count: ASCII letters match in either case, and whatever
//    lies outside ASCII matches whatever else does, so that no case table is needed to catch a
//    password in another case whatever its script, nor a code page to catch it given back in
//    another encoding (Latin-1, GBK, UTF-8 or a mix): k characters of the password outside
//    ASCII in a row match k or more bytes of 0x80 or above in a row, since every encoding gives
//    a character at least one byte.
//  - A place reveals the password when it holds, in that sense:
//    * any fragment of the password of min(length, 4) characters;
//    * any run of min(n, 6) characters of the base64 form of the password as it reads at each
//      of the three byte positions that it can take in a longer encoded text such as the AUTH
//      PLAIN token "\0user\0password" (the n characters there that depend on the password
//      alone), letters in either case, the URL alphabet's '-' and '_' as '+' and '/', and
//      whatever is not a base64 letter left out;
//    * base64, padded or not, in either alphabet and with whatever is not a base64 letter left
//      out, that decoded from any of its letters onwards holds such a fragment (the AUTH LOGIN
//      and AUTH PLAIN forms, the password in another case, encoded); the decoded bytes are
//      taken as UTF-8 there (bytes that are not UTF-8 match nothing), since decoding any text
//      gives bytes of 0x80 or above at random.
// A short password hides most replies; a reply of the server's own words stays as it is.
std::string ShownReply(const std::vector<std::string>& lines, std::string_view password,
                       std::size_t max_bytes = std::string::npos);

// The length of the codes at the start of a reply line: the three-digit reply code, the blank or
// hyphen after it, and an enhanced status code ("5.7.8") with its blank; 0 for a line that does
// not begin with a reply code.
std::size_t ReplyCodeLength(std::string_view line);

// The text with every control character escaped: C0 controls and DEL as \xNN, the C1 controls
// (U+0080 to U+009F) and the line and paragraph separators U+2028 and U+2029 as \uNNNN, and
// bytes that are not UTF-8 as \xNN. Everything else stays as it is.
std::string EscapeControls(std::string_view text);

// True when the text is UTF-8 throughout: false for a stray continuation byte, a cut or overlong
// sequence, a surrogate (ED A0 80 to ED BF BF) or a code point above U+10FFFF.
bool IsUtf8(std::string_view text);

// True when the text holds a control character in the sense of EscapeControls (a tab counts
// only when allow_tab is false). Bytes that are not UTF-8 are not counted here.
bool HasControlCharacter(std::string_view text, bool allow_tab);

}  // namespace centre::mail
