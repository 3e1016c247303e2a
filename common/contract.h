#pragma once
// What the library and the centre agree on: the registry key both read and write, the data folder
// and the files in it with their sections, and the identification datagram that the library sends
// and the centre's listener reads. Both sides take these from here only.

#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace common {

// The registry key under HKEY_CURRENT_USER: this prefix + the program's file-version text.
inline constexpr char kRegistryKeyPrefix[] = "\\SOFTWARE\\Zentavo\\Version\\";
// The data folder beside each program's own file.
inline constexpr char kDataFolderName[] = "vorlixDB";

// Parameter data files (TDatFile) and their sections.
inline constexpr char kZeroPointFile[] = "vorlix_15.dat";
inline constexpr char kZeroPointSection[] = "BaseAngleTime";
inline constexpr char kShiftFile[] = "vorlix_15_shift.dat";
inline constexpr char kShiftSection[] = "zeroPointShift";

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
