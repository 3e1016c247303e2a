#pragma once
// The charting host's texts. An instrument code reaches this system as the host wrote it: bytes
// of the host's Windows ANSI code page, in the library's calculation record and in the datagrams
// that carry it on to the centre. Paths and the centre's own texts are UTF-8.
//
// The rule both deliverables follow: a code stays in the host's bytes wherever it is a key (the
// parameter data files, the INI files) or travels in a datagram; it becomes UTF-8 only where it
// names a file or is shown, and a code that the centre shows or the user types becomes the
// host's bytes again before it is used as a key. These two functions are the only conversion.
// On Windows they go through the process's ANSI code page (GetACP); natively the bytes stay as
// they are. Logic reaches them through platform::Env, so that a test can stand in a code page.

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The host's bytes as UTF-8. A byte sequence that is no character of the code page becomes the
// code page's stand-in character, as Windows converts it.
std::string AnsiToUtf8(std::string_view ansi);

// UTF-8 text as the host's bytes; nullopt when the text is not UTF-8 or holds a character that
// the code page cannot write exactly (no stand-in and no look-alike is ever substituted).
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);

}  // namespace platform
