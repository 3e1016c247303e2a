/*
 * Reads and stores an instrument's zero point and its per-chart-period shift in data-folder files.
 * Each export hands its body to RunExport under its own frame name. The getters pass the argument
 * guard, zero the result series, then put the converted stored values into elements 1 and 2 (zero
 * point) or element 1 (shift). The setters round element 0 of their parameter series, check that
 * the key can be stored, and write one text value. The shift's key joins the instrument code with
 * a suffix chosen by the request's DataType, so each chart period keeps its own shift.
 */
#include "formula_library/zero_point.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/chart_period.h"
#include "common/contract.h"
#include "common/numbers.h"
#include "common/shift_key.h"
#include "formula_library/frame.h"
#include "geometry/dat_file.h"

namespace vorlix {
namespace {

using common::kShiftFile;
using common::kShiftSection;
using common::kZeroPointFile;
using common::kZeroPointSection;

// The getters' argument guard: Results present and BarCount within 0..61440; otherwise the guard
// text goes to the log.
bool GuardPasses(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (req.Results != nullptr && req.BarCount >= 0 && req.BarCount <= kBarCountLimit) return true;
  call.Log(std::string(call.name()) + ": ResultBuf=nil or NumData invalid: " +
           std::to_string(req.BarCount) + std::string(kCrLf));
  return false;
}

// A stored text as a decimal integer; nullopt when it is not one, after `prefix` + the conversion
// error's message + CR LF went out.
std::optional<std::int32_t> StoredInteger(ExportCall& call, std::string_view text,
                                          std::string_view prefix) {
  const auto n = common::ParseInt32(text);
  if (!n) call.Send(std::string(prefix) + InvalidIntegerMessage(text) + std::string(kCrLf));
  return n;
}

// The setters' key check: a key that a data file cannot hold is refused in the log.
bool KeyStorable(ExportCall& call, std::string_view key) {
  if (common::IsStorableKey(key)) return true;
  call.Log(std::string(call.name()) + ": instrument code refused (line break or \"=\")" +
           std::string(kCrLf));
  return false;
}

// The key of the instrument's shift for the request's chart period.
std::string ShiftKeyOf(ExportCall& call) {
  return common::ShiftKey(call.code(), common::ShiftSuffixTable(call.req().DataType));
}

int GetZeroPBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  if (!GuardPasses(call)) return -1;
  // Zeroed before the read, so every element not written below stays 0, including when nothing is
  // stored or nothing converts.
  FillResults(req, 0.0f);
  const std::string v = ReadDatFileValue(common::DataFilePath(call.env(), kZeroPointFile),
                                         kZeroPointSection, call.code(), "");
  std::int32_t date = 0;
  std::int32_t time = 0;
  if (!v.empty()) {
    // The time is tried only when the date converted.
    const common::ZeroPointFields f = common::SplitZeroPointText(v);
    const auto d = StoredInteger(call, f.date, "001-- ");
    const auto t = d ? StoredInteger(call, f.time, "001-- ") : std::nullopt;
    // A date that converts with a time that does not keeps the date and reports time 0; a failed
    // date gives 0 for both.
    date = d.value_or(0);
    time = t.value_or(0);
  }
  PutResult(req, 1, static_cast<float>(date));
  PutResult(req, 2, static_cast<float>(time));
  return 1;
}

int GetZeroPShiftBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  const std::string v = ReadDatFileValue(common::DataFilePath(call.env(), kShiftFile),
                                         kShiftSection, ShiftKeyOf(call), "");
  if (!GuardPasses(call)) return 0;
  FillResults(req, 0.0f);
  // Nothing stored: result 0 with the whole series already zeroed.
  if (v.empty()) return 0;
  const auto shift = StoredInteger(call, v, "002-- ");
  if (!shift) return 0;
  PutResult(req, 1, static_cast<float>(*shift));
  return 1;
}

int SetZeroPBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  // Param1Start must be negative; with a non-negative value, or with Param2 absent, the call is
  // refused before anything is read or written.
  if (req.Param1 == nullptr || req.Param1Start >= 0 || req.Param2 == nullptr) return -1;
  const auto d = common::RoundToInt64(req.Param1[0]);
  const auto t = common::RoundToInt64(req.Param2[0]);
  // RoundToInt64 gives no value for NaN or a number it cannot hold, so such a parameter stores
  // nothing.
  if (!d || !t) return -1;
  // Checked only after both values rounded, so a refused key leaves the file untouched.
  if (!KeyStorable(call, call.code())) return -1;
  TDatFile(common::DataFilePath(call.env(), kZeroPointFile))
      .WriteString(kZeroPointSection, call.code(), common::ZeroPointText(*d, *t));
  return 1;
}

int SetZeroPShiftBody(ExportCall& call) {
  const TFormulaRequest& req = call.req();
  // The key is built before the argument check, from the instrument code and the request's
  // DataType.
  const std::string key = ShiftKeyOf(call);
  if (req.Param1 == nullptr || req.Param1Start >= 0) return -1;
  const auto shift = common::RoundToInt64(req.Param1[0]);
  if (!shift) return -1;
  if (!KeyStorable(call, key)) return -1;
  TDatFile(common::DataFilePath(call.env(), kShiftFile))
      .WriteString(kShiftSection, key, std::to_string(*shift));
  return 1;
}

}  // namespace

int GetZeroP(platform::Env& env, const TFormulaRequest* req) {
  // Each export returns what its body returns when RunExport runs it.
  return RunExport(env, req, FrameOf("getZeroP"), GetZeroPBody);
}

int GetZeroPShift(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("getZeroP_shift"), GetZeroPShiftBody);
}

int SetZeroP(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("setZeroP"), SetZeroPBody);
}

int SetZeroPShift(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("setZeroP_shift"), SetZeroPShiftBody);
}

}  // namespace vorlix
