#pragma once
// Keys of the zero-point shift file, composed the same way by both deliverables.

#include <string>
#include <string_view>

namespace common {

// The instrument code with the period suffix inserted in front of its first "."; a code without
// "." is used unchanged. ShiftKey("600000.SH", "_6") is "600000_6.SH"; an empty suffix gives the
// code itself.
std::string ShiftKey(std::string_view code, std::string_view suffix);

}  // namespace common
