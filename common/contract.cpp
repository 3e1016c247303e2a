/*
 * Derives the registry key and data-file paths from the environment and converts between stored
 * and sent text forms: zero-point values, day-cut dates and rates, and identification datagrams of
 * run id, tag and code. Formatting pads to fixed widths; parsing takes fields by fixed position or
 * by comma and returns nullopt where a required separator is missing.
 */
#include "common/contract.h"

#include <cstdio>
#include <vector>

#include "common/comma_list.h"
#include "common/one_line.h"
#include "platform/fs.h"

namespace common {

std::string ReadFileVersion(platform::Env& env) { return env.FileVersion(); }

std::string RegistryKeyPath(platform::Env& env) {
  return std::string(kRegistryKeyPrefix) + ReadFileVersion(env);
}

std::string ProgramFolder(platform::Env& env) { return platform::FolderOf(env.ModulePath()); }

std::string DataFilePath(platform::Env& env, std::string_view name) {
  std::string path = ProgramFolder(env);
  path += kDataFolderName;
  path += platform::PathSeparator();
  path += name;
  return path;
}

bool IsStorableValue(std::string_view value) { return !HasLineBreakOrNul(value); }

bool IsStorableKey(std::string_view key) {
  // A key also cannot hold '=', since an entry line is key=value and the first '=' would split it.
  return IsStorableValue(key) && key.find('=') == std::string_view::npos;
}

namespace {

constexpr std::string_view kCodeField = ":Pr_ID=";

// The number with at least `digits` digits, "-" in front when negative.
std::string Digits(std::int64_t n, int digits) {
  const bool negative = n < 0;
  // Negating in unsigned arithmetic keeps the most negative int64 from overflowing.
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  char buf[32];
  // Only the magnitude is zero-padded, with the sign in front: Digits(-5, 3) gives "-005".
  std::snprintf(buf, sizeof buf, "%s%0*llu", negative ? "-" : "", digits,
                static_cast<unsigned long long>(magnitude));
  return buf;
}

// The last two decimal digits of a part of a date or time, as two characters.
std::string TwoDigits(int n) {
  char b[8];
  // Adding 100 before the second modulo keeps negatives in 0..99: 2025 gives "25", -3 gives "97".
  std::snprintf(b, sizeof b, "%02d", ((n % 100) + 100) % 100);
  return b;
}

// The text between `from` and the next comma or the end; `from` moves past that comma, or to
// npos when there is none.
std::string_view ItemAt(std::string_view text, std::size_t& from) {
  const std::size_t comma = text.find(',', from);
  // With no comma, comma - from is huge and substr takes the rest; from must still be at most the
  // text's size, or substr throws.
  const std::string_view item = text.substr(from, comma - from);
  from = comma == std::string_view::npos ? comma : comma + 1;
  return item;
}

// The part of `text` from `from` with at most `n` characters; empty past its end.
std::string_view Part(std::string_view text, std::size_t from, std::size_t n) {
  return from < text.size() ? text.substr(from, n) : std::string_view();
}

}  // namespace

std::string ZeroPointText(std::int64_t date, std::int64_t time, int time_digits) {
  // For example, ZeroPointText(250314, 930, 4) gives "250314.0930".
  return Digits(date, 6) + "." + Digits(time, time_digits);
}

std::string ZeroPointText(const platform::LocalTime& t) {
  return DayCutDateText(t) + "." + TwoDigits(t.hour) + TwoDigits(t.minute);
}

ZeroPointFields SplitZeroPointText(std::string_view value) {
  ZeroPointFields f;
  f.date = value.substr(0, 6);
  // Fields are fixed positions: "250314.0930" splits into "250314" and "0930"; a value shorter
  // than 8 characters has no time.
  if (value.size() >= 8) f.time = value.substr(7, 4);
  return f;
}

std::string DayCutDateText(const platform::LocalTime& t) {
  return TwoDigits(t.year) + TwoDigits(t.month) + TwoDigits(t.day);
}

DayCutDateFields SplitDayCutDateText(std::string_view value) {
  // The whole date and its yy, mm and dd parts: "250314" gives "25", "03", "14"; Part keeps short
  // values from throwing.
  return {Part(value, 0, 6), Part(value, 0, 2), Part(value, 2, 2), Part(value, 4, 2)};
}

int FullYear(int yy) { return 2000 + yy; }

std::int64_t FullDateNumber(std::int64_t date) {
  // Only numbers from 010101 up to 990100 are widened: 250314 becomes 2025 * 10000 + 314 =
  // 20250314.
  if (date < 10101 || date >= 990101) return date;
  return FullYear(static_cast<int>(date / 10000)) * std::int64_t{10000} + date % 10000;
}

std::string DayCutRateText(std::string_view rate, bool price_on) {
  std::string value(rate);
  value += price_on ? ",ON" : ",OFF";
  // For example, ("0.1", true) gives "0.1,ON,1.1,0.9", the form the rate INI file holds.
  value += ",1.1,0.9";
  return value;
}

std::optional<DayCutRate> ParseDayCutRate(std::string_view value, RateItems items) {
  // A value with no comma, such as a plain date "250314", is not a rate.
  if (value.find(',') == std::string_view::npos) return std::nullopt;
  if (items == RateItems::kCommaList) {
    // A value with a comma is never blank, so the list has an item 0.
    const std::vector<std::string> list = SplitCommaList(value);
    return DayCutRate{list[0], list.size() >= 2 && list[1] == "ON"};
  }
  // This mode cuts at raw commas with no trimming or quotes, so " ON" does not count as on;
  // "0.1,ON,1.1,0.9" gives rate "0.1" and price on.
  std::size_t from = 0;
  DayCutRate r;
  r.rate = ItemAt(value, from);
  r.price_on = ItemAt(value, from) == "ON";
  return r;
}

std::string FormatIdentification(std::string_view run_id, std::string_view tag,
                                 std::string_view code, std::string_view period_suffix) {
  std::string m;
  m.reserve(run_id.size() + tag.size() + code.size() + period_suffix.size() + 12);
  m.append(run_id).append(":").append(tag).append(kCodeField).append(code);
  // Only VorlixDLL messages carry the period suffix and the line break, as in
  // "RUNID:VorlixDLL:Pr_ID=600000.SH_6\r\n".
  if (tag == kTagVorlixDll) m.append(period_suffix).append("\r\n");
  return m;
}

std::string_view TrimControls(std::string_view text) {
  // Blanks and all control characters below 33 are trimmed from both ends.
  auto low = [](char c) { return static_cast<unsigned char>(c) < 33; };
  while (!text.empty() && low(text.front())) text.remove_prefix(1);
  while (!text.empty() && low(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<Identification> ParseIdentification(std::string_view text, std::string_view run_id,
                                                  std::string_view tag) {
  // The run id, a colon, the tag and ":Pr_ID=" must follow one another exactly; any mismatch gives
  // nullopt.
  if (!text.starts_with(run_id)) return std::nullopt;
  text.remove_prefix(run_id.size());
  if (!text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  if (!text.starts_with(tag)) return std::nullopt;
  text.remove_prefix(tag.size());
  if (!text.starts_with(kCodeField)) return std::nullopt;
  const std::string_view rest = TrimControls(text.substr(kCodeField.size()));
  if (tag != kTagVorlixDll) return Identification{std::string(rest), {}};
  // The last two characters are the period suffix: "600000.SH_6" gives "600000.SH" and "_6"; under
  // two characters, the code is empty and all of it is the suffix.
  const std::size_t cut = rest.size() >= 2 ? rest.size() - 2 : 0;
  return Identification{std::string(rest.substr(0, cut)), std::string(rest.substr(cut))};
}

}  // namespace common
