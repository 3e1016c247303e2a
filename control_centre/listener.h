#pragma once
// What the UDP listener makes of an identification datagram: which datagrams it accepts, the
// name of a chart period and the captions of the stored day-cut values. TForm1's receive and
// error handlers (listener.cpp) put these on the window.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace centre {

// The name of a chart period shown in Label15 for the two-character suffix that ends a
// "VorlixDLL" datagram: "_1" "1分钟" ... "_9" "年线", "_0" "分笔"; anything else "多日".
// Compared exactly.
std::string PeriodName(std::string_view suffix);

// The text without the characters below code 33 (blanks, CR, LF and other control characters)
// at its start and its end.
std::string_view TrimControls(std::string_view text);

// The rest of a datagram that this run accepts on the shown tab: the text after
// run_id + ":" + section + ":Pr_ID=", trimmed with TrimControls. nullopt when the text does not
// begin with that prefix (another run, another section or anything else).
std::optional<std::string> AcceptedRest(std::string_view text, std::string_view run_id,
                                        std::string_view section);

// The instrument code and the period suffix of the rest of a "VorlixDLL" datagram: the suffix is
// its last two characters whatever they are, the code everything before them. A rest of one
// character gives an empty code and that character as the suffix.
struct CodeAndSuffix {
  std::string code;
  std::string suffix;
};
CodeAndSuffix SplitPeriodSuffix(std::string_view rest);

// The caption of lblZeroPoint1 for a stored day-cut zero date: characters 1-2, 3-4 and 5-6
// joined by "/" ("250314" -> "25/03/14"; a shorter text gives what it has), "原点未设置" for an
// empty value.
std::string DayCutDateCaption(std::string_view stored);

// The captions of lbldayCut_Rate and lblShowPrice_SW for a stored rate value: with a comma,
// item 0 and "ON" exactly when item 1 is "ON" (else "OFF"); without one, "0" and "OFF".
struct RateCaptions {
  std::string rate;
  std::string price_switch;
};
RateCaptions RateCaptionsOf(std::string_view value);

// The value of `key` in `section` of an INI file's text, exactly as vx::IniFile (SimpleIni) reads
// it, found in one pass without building the whole file in memory: names compare without regard
// to ASCII case, blanks around names and values are dropped, comment lines and lines without "="
// are skipped, the last of several entries of one key counts, and a NUL ends the text. A "["
// line without "]" puts the entries after it into no section that can be asked for. nullopt
// when the section or key is missing. `section` holds no line break.
std::optional<std::string> FindIniValue(std::string_view text, std::string_view section,
                                        std::string_view key);

// FindIniValue on the file at `path`; empty when the file, section or key is missing.
std::string ReadIniValue(const std::string& path, std::string_view section, std::string_view key);

}  // namespace centre
