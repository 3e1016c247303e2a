#pragma once
// The rule that keeps a stored text on its one line of a line-based file.

#include <string_view>

namespace common {

// Whether the text holds a line break (CR or LF) or a NUL: written into one line of a file, such
// a text would end that line early or add lines of its own.
inline bool HasLineBreakOrNul(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

}  // namespace common
