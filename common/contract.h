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

// Whether a text may be a key of a parameter data file: no line break, NUL or "=" (each entry is
// one key=value line), so that it names an entry instead of changing the file's entries.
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
inline constexpr char kRotationFile[] = "Orvantis_Data.ini";

// The tags of the identification datagram; each names a tab of the centre's window.
inline constexpr char kTagVorlixDll[] = "VorlixDLL";
inline constexpr char kTagDayCut[] = "DayCutSorvane";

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
