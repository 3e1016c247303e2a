#pragma once
// The rule that keeps a stored text on its one line of a line-based file.

#include <string_view>

namespace common {

// Whether the text holds a line break (CR or LF): written into one line of a file or a protocol,
// such a text would end that line early or add lines of its own.
inline bool HasLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// Whether the text holds a line break or a NUL, which ends the line for a reader of C strings.
inline bool HasLineBreakOrNul(std::string_view text) {
  return HasLineBreak(text) || text.find('\0') != std::string_view::npos;
}

}  // namespace common
