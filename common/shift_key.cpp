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

std::string_view ShiftSuffixTable(int data_type) {
  static constexpr std::string_view kSuffixes[] = {"_1", "_2", "_3", "_4", "_5",
                                                   "_6", "_7", "_8", "_9"};
  if (data_type >= 3 && data_type <= 11) return kSuffixes[data_type - 3];
  return {};
}

}  // namespace common
