#pragma once
// What the library and the centre agree on: the registry key both read and write, the data folder
// and the files in it with their sections and value forms, and the identification datagram that
// the library sends and the centre's listener reads. Both sides take these from here only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace common {

// The registry key under HKEY_CURRENT_USER: this prefix + the program's file-version text.
inline constexpr char kRegistryKeyPrefix[] = "\\SOFTWARE\\Zentavo\\Version\\";
// The values under the registry key, all texts. The centre writes RunID, the two ports when they
// are missing and ServiceStatus at its start, ServiceStatus again on every heartbeat, and deletes
// ServiceStatus when it closes; the library reads them.
inline constexpr char kRegRunId[] = "RunID";                  // the centre's run id
inline constexpr char kRegUdpPort[] = "UDP_Port";             // the library's status port
inline constexpr char kRegPrIdPort[] = "Pr_ID_Port";          // the port the centre listens on
inline constexpr char kRegServiceStatus[] = "ServiceStatus";  // when the centre last beat
// The data folder beside each program's own file.
inline constexpr char kDataFolderName[] = "vorlixDB";

// The folder of the program's own file (the DLL for the library, the executable for the centre),
// with its trailing separator.
std::string ProgramFolder(platform::Env& env);
// ProgramFolder + kDataFolderName + separator + name. Creates nothing.
std::string DataFilePath(platform::Env& env, std::string_view name);

// Parameter data files (TDatFile) and their sections.
inline constexpr char kZeroPointFile[] = "vorlix_15.dat";
inline constexpr char kZeroPointSection[] = "BaseAngleTime";
inline constexpr char kShiftFile[] = "vorlix_15_shift.dat";
inline constexpr char kShiftSection[] = "zeroPointShift";

// Whether a text may be stored as a value of a parameter data file or an INI file: no line break
// or NUL, so that it stays on the one line of its entry.
bool IsStorableValue(std::string_view value);
// Whether a text may be a key of a parameter data file: a storable value without "=" (each entry
// is one key=value line), so that it names an entry instead of changing the file's entries.
bool IsStorableKey(std::string_view key);

// The zero-point value under kZeroPointSection: date digits, ".", time digits. Written from two
// numbers: the date with at least six digits, the time with at least `time_digits` (leading zeros
// added; a negative number has "-" in front of its digits).
std::string ZeroPointText(std::int64_t date, std::int64_t time, int time_digits = 1);
// The value of a picked date and time: "yymmdd.HHMM", every part two digits, eleven characters
// ("050302.0704" for 2 March 2005, 07:04).
std::string ZeroPointText(const platform::LocalTime& t);
// What a reader takes from a value: characters 1 to 6 as the date and 8 to 11 as the time (fewer
// when the value is shorter, none when it has fewer than 8); character 7 is not looked at.
struct ZeroPointFields {
  std::string_view date;
  std::string_view time;
};
ZeroPointFields SplitZeroPointText(std::string_view value);

// INI files of the data folder; the day-cut files keep their values in section kTagDayCut.
inline constexpr char kDayCutDateFile[] = "vorlix_cd.ini";
inline constexpr char kDayCutRateFile[] = "vorlix_cd_rate.ini";

// The day-cut zero date under an instrument's code in kDayCutDateFile: "yymmdd", each part the
// last two digits of its number ("050302" for 2 March 2005).
std::string DayCutDateText(const platform::LocalTime& t);
// What a reader takes from a value: characters 1 to 6 as the date, and of them 1-2 as the year,
// 3-4 as the month and 5-6 as the day (fewer when the value is shorter, none past its end).
// Further characters are not looked at.
struct DayCutDateFields {
  std::string_view date;
  std::string_view year;
  std::string_view month;
  std::string_view day;
};
DayCutDateFields SplitDayCutDateText(std::string_view value);
// The stored dates keep a year as its last two digits "yy", which stand for 20yy: the full year of
// a two-digit year (0 to 99: 2000 to 2099).
int FullYear(int yy);
// A zero date as the library's exports take it, a number yymmdd: from 10101 (yy 01) up to but not
// including 990101 it becomes 20yymmdd (yy read by FullYear); every other number is left as it is
// (one that has its century already, 00mmdd, 99mmdd).
std::int64_t FullDateNumber(std::int64_t date);

// The day-cut rate under an instrument's code in kDayCutRateFile: the rate as typed, "ON" or
// "OFF" for the price switch, and two fixed factors: "0.01,ON,1.1,0.9".
std::string DayCutRateText(std::string_view rate, bool price_on);
// What a reader takes from a value: item 0 as the rate text, and the price switch on when item 1
// is exactly "ON". A value without a comma is no entry (nullopt). The two programs split a value
// into items in their own ways, both kept: the library reads it as a comma list
// (SplitCommaList: blanks end an item, quotes group), the centre cuts it at each comma and keeps
// everything between.
enum class RateItems { kCommaList, kAtCommas };
struct DayCutRate {
  std::string rate;
  bool price_on = false;
};
std::optional<DayCutRate> ParseDayCutRate(std::string_view value, RateItems items);
inline constexpr char kRotationFile[] = "Orvantis_Data.ini";

// The tags of the identification datagram; each names a tab of the centre's window.
inline constexpr char kTagVorlixDll[] = "VorlixDLL";
inline constexpr char kTagDayCut[] = "DayCutSorvane";
inline constexpr char kTagCutPrice[] = "ZP_RA_Cut_Price";
inline constexpr char kTagCutTime[] = "ZP_RA_Cut_Time";

// The "FileVersion" text of the program's own version resource, unchanged; empty when none.
std::string ReadFileVersion(platform::Env& env);
// kRegistryKeyPrefix + ReadFileVersion().
std::string RegistryKeyPath(platform::Env& env);

// The identification datagram: run id + ":" + tag + ":Pr_ID=" + code, and for the tag
// "VorlixDLL" the period suffix and CR LF after the code.
std::string FormatIdentification(std::string_view run_id, std::string_view tag,
                                 std::string_view code, std::string_view period_suffix);

// The text without the characters below code 33 (blanks, CR, LF and other control characters)
// at its start and its end.
std::string_view TrimControls(std::string_view text);

// What the listener reads from an identification datagram of its run and tab. The rest after
// run_id + ":" + tag + ":Pr_ID=" is trimmed with TrimControls; for "VorlixDLL" its last two
// characters, whatever they are, are the period suffix and everything before them the code (a
// rest of one character gives an empty code and that character as the suffix). For other tags
// the whole rest is the code and the suffix is empty. code + suffix is always the whole rest.
struct Identification {
  std::string code;
  std::string suffix;
};
// nullopt when the text does not begin with the prefix of this run and tag (compared exactly).
std::optional<Identification> ParseIdentification(std::string_view text, std::string_view run_id,
                                                  std::string_view tag);

}  // namespace common
