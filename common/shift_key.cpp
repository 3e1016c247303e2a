/*
 * Builds a zero-point shift key by putting the period suffix in front of the code's first ".", so
 * both deliverables name the same entry.
 */
#include "common/shift_key.h"

namespace common {

std::string ShiftKey(std::string_view code, std::string_view suffix) {
  const auto dot = code.find('.');
  if (dot == std::string_view::npos) return std::string(code);
  std::string key;
  key.reserve(code.size() + suffix.size());
  key.append(code.substr(0, dot));
  key.append(suffix);
  key.append(code.substr(dot));
  return key;
}

}  // namespace common
