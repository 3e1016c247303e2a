/*
 * Implements the shared routines: the registry write and delete swallow any std::exception the
 * registry throws, the code key comes from the host's text conversion, time values come from
 * common::WallClockSeconds, and two of the validators share one character scan.
 */
#include "control_centre/centre_routines.h"

#include <exception>

#include "common/numbers.h"
#include "common/time_text.h"

namespace centre {

void WriteRegString(platform::Env& env, const std::string& name, const std::string& value) {
  try {
    env.registry().WriteString(common::RegistryKeyPath(env), name, value);
  } catch (const std::exception&) {
    // A key that cannot be opened or written leaves the value unwritten, without a report.
  }
}

void DeleteRegValue(platform::Env& env, const std::string& name) {
  try {
    env.registry().DeleteValue(common::RegistryKeyPath(env), name);
  } catch (const std::exception&) {
  }
}

std::optional<std::string> CodeKey(platform::Env& env, std::string_view shown_code) {
  return env.Utf8ToHostText(shown_code);
}

std::int64_t TimeValue(const platform::LocalTime& t) { return common::WallClockSeconds(t); }

std::string CurrentTimeValueText(platform::Env& env) {
  return std::to_string(TimeValue(env.clock().Now()));
}

namespace {

// Empty text fails, and each character must be a digit or `extra`; neither the count nor the place
// of `extra` is checked, so "1.2.3" passes.
bool AllOf(std::string_view text, char extra) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!(c >= '0' && c <= '9') && c != extra) return false;
  }
  return true;
}

}  // namespace

bool IsDecimalText(std::string_view text) { return AllOf(text, '.'); }

bool IsSignedIntegerText(std::string_view text) { return AllOf(text, '-'); }

bool IsIntegerText(std::string_view text) { return common::ParseInt32(text).has_value(); }

}  // namespace centre
