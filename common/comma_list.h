#pragma once
// Comma lists: the value form of the library's parameter INI entries and of the CSV series files.
//
// Items are separated by commas. Outside double quotes, every character at or below the blank
// (blank, tab, line breaks, other control characters) also ends an item and is skipped. An item
// that begins with a double quote runs to the next lone double quote and may hold separators; a
// doubled double quote inside it stands for one. A comma at the very start, or a comma followed
// (after any blanks) by another comma or by the end of the text, gives an empty item. Items are
// read by position from 0.

#include <string>
#include <string_view>
#include <vector>

namespace common {

std::vector<std::string> SplitCommaList(std::string_view text);

}  // namespace common
