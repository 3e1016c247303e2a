#include "formula_library/csv_import.h"

#include <chrono>
#include <cmath>
#include <limits>

#include "common/comma_list.h"
#include "common/contract.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "platform/fs.h"

namespace vorlix {
namespace {

constexpr std::int32_t kDailyBars = 8;
constexpr std::size_t kFirstPair = 2;  // items 0 and 1 are the header line's column names

// Digits only, between min and max of them; their value.
std::optional<int> DigitsField(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// Daily bars only, with a result series, and bars when there are any to walk: anything else
// returns -1 before the frame opens anything.
bool IsDailyRequest(const TFormulaRequest& req) {
  return req.DataType == kDailyBars && req.Results != nullptr &&
         (req.BarCount <= 0 || req.Bars != nullptr);
}

// The import: the result series cleared, the file found, read and walked.
int ImportBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  platform::Env& env = call.env();
  FillResults(req, 0.0f);
  call.Send("this is trend msgIformation first line!!!");
  const std::string& code = call.code();
  // The code is the host's text: the file it names is that text in the path's UTF-8, and there
  // it names a file inside the "data" folder and nothing else (the trail byte 0x5C of a
  // double-byte character is no separator).
  const std::string file_code = env.HostTextToUtf8(code);
  if (!IsPlainFileCode(file_code)) {
    call.Send("Pr_ID refused as a file name: " + code + std::string(kCrLf));
    return -1;
  }
  std::string number_part;
  // Param1 element 0 exists only when there is at least one bar.
  if (req.Param1 != nullptr && req.Param1Start < 0 && req.BarCount >= 1) {
    const auto number = common::RoundToInt64(req.Param1[0]);
    if (!number) throw EConvertError("file number in Param1 is not a number");
    number_part = '_' + std::to_string(*number);
  }
  const std::string folder = common::ProgramFolder(env) + "data" + platform::PathSeparator();
  const std::string path = folder + file_code + number_part + ".csv";
  // The texts name the file with the code's own bytes, as every text of the library does.
  const std::string path_text = folder + code + number_part + ".csv";
  if (!platform::FileExists(path) && !platform::DirectoryExists(path)) {
    call.Send(path_text + " NNNNNNOOOOTTTT found" + std::string(kCrLf));
    return -1;
  }
  std::string text;
  if (!platform::ReadWholeFile(path, text)) {
    call.Send(path_text + " cannot be read as a file" + std::string(kCrLf));
    return -1;
  }
  const std::vector<std::string> items = common::SplitCommaList(text);
  call.Send("@@@@@@ String is coming!!!!" + (items.size() > kFirstPair ? items[kFirstPair] : "") +
            "  ---" + std::string(kCrLf));

  const CsvWalkOutcome outcome = WalkCsvSeries(items, req.Bars, req.BarCount, req.Results);
  if (!outcome.complete) {
    const std::string item = outcome.bad_item < items.size() ? "\"" + items[outcome.bad_item] + "\""
                                                             : std::string("missing");
    call.Send("CSV item " + std::to_string(outcome.bad_item) + " is not a date or number: " + item +
              std::string(kCrLf));
    return -1;
  }
  return 1;
}

}  // namespace

std::optional<std::int64_t> CsvDateSeconds(std::string_view text) {
  const auto slash1 = text.find('/');
  if (slash1 == std::string_view::npos) return std::nullopt;
  const auto slash2 = text.find('/', slash1 + 1);
  if (slash2 == std::string_view::npos) return std::nullopt;
  const auto year = DigitsField(text.substr(0, slash1), 4, 4);
  const auto month = DigitsField(text.substr(slash1 + 1, slash2 - slash1 - 1), 1, 2);
  const auto day = DigitsField(text.substr(slash2 + 1), 1, 2);
  if (!year || !month || !day || *year < 1) return std::nullopt;
  const std::chrono::year_month_day ymd{std::chrono::year(*year),
                                        std::chrono::month(static_cast<unsigned>(*month)),
                                        std::chrono::day(static_cast<unsigned>(*day))};
  if (!ymd.ok()) return std::nullopt;
  return common::DaysFromCivil(*year, *month, *day) * 86400;
}

std::optional<double> CsvValue(std::string_view text) {
  const auto v = common::ParseDecimal(text, '.');
  // The value goes into a 32-bit float series: larger magnitudes are no usable value.
  if (!v || std::fabs(*v) > static_cast<double>(std::numeric_limits<float>::max())) {
    return std::nullopt;
  }
  return v;
}

bool IsPlainFileCode(std::string_view code) {
  return code.find_first_of("/\\:") == std::string_view::npos &&
         code.find("..") == std::string_view::npos;
}

CsvWalkOutcome WalkCsvSeries(const std::vector<std::string>& items, const TBar* bars,
                             std::int32_t n, float* results) {
  CsvWalkOutcome outcome;
  std::int32_t j = 0;
  std::size_t k = kFirstPair;
  float last = 0.0f;  // the last value read, carried over dates the file lacks
  bool matched = false;
  while (j < n && k < items.size()) {
    const auto date = CsvDateSeconds(items[k]);
    if (!date) {
      outcome = {false, k};
      break;
    }
    const std::int64_t bar_date = BarSeconds(bars[j]);
    if (*date > bar_date) {
      // The file has no value for this bar: after a match it carries the last value.
      if (matched) results[j] = last;
      ++j;
      continue;
    }
    const auto value = k + 1 < items.size() ? CsvValue(items[k + 1]) : std::nullopt;
    if (!value) {
      outcome = {false, k + 1};
      break;
    }
    last = static_cast<float>(*value);
    if (*date == bar_date) {
      results[j] = last;
      matched = true;
      ++j;
    }
    k += 2;
  }
  // Bars left when the pairs run out (or the walk stopped at an item) take the last value read.
  for (; j < n; ++j) results[j] = last;
  return outcome;
}

int ExtDataImport2(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("ExtData_IMPORT2"), ImportBody, IsDailyRequest);
}

}  // namespace vorlix
