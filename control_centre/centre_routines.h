#pragma once
// Small routines that every part of the control centre shares: the registry key and its values,
// the data folder and the centre's settings file in it, the key of a shown code, the program's own
// version, the time values it publishes, and three text validators.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/contract.h"
#include "platform/env.h"

namespace centre {

inline constexpr char kSslLibraryName[] = "libssl-3-x64.dll";
inline constexpr char kCryptoLibraryName[] = "libcrypto-3-x64.dll";

// Writes a text value under RegistryKeyPath, creating the key when missing. A key that cannot be
// opened or written leaves everything as it was, silently.
void WriteRegString(platform::Env& env, const std::string& name, const std::string& value);
// Deletes a value under RegistryKeyPath; a missing value or key is no error, nothing is reported.
void DeleteRegValue(platform::Env& env, const std::string& name);

// The centre's own settings file in the data folder (the library does not read it): the listener's
// port UDP_Port in section kConfigSection, and the test mail's account (mail/mail_settings.h).
inline constexpr char kConfigIniName[] = "OrvantisCFG.ini";
inline constexpr char kConfigSection[] = "OrvantisCFG";

// The key under which the centre stores and looks up the parameters of the code that the window
// shows: the code in the charting host's bytes, as the library reads and writes its keys and as
// the datagrams carry it (platform/host_text.h). The window holds the code as UTF-8, converted
// from the datagram's bytes or typed by the user. nullopt when the host's code page cannot write
// the shown code: no key of the library could match it.
std::optional<std::string> CodeKey(platform::Env& env, std::string_view shown_code);

// Seconds since 1970-01-01 00:00:00 of a local wall-clock time taken as if it were UTC, whole
// seconds (milliseconds dropped).
std::int64_t TimeValue(const platform::LocalTime& t);
// The current time value as decimal text.
std::string CurrentTimeValueText(platform::Env& env);

// Non-empty, and every character a decimal digit or ".".
bool IsDecimalText(std::string_view text);
// Non-empty, and every character a decimal digit or "-".
bool IsSignedIntegerText(std::string_view text);
// The whole text converts to a signed 32-bit integer: an optional sign and decimal digits.
bool IsIntegerText(std::string_view text);

}  // namespace centre
