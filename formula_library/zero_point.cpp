#include "formula_library/zero_point.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>

#include "common/chart_period.h"
#include "common/contract.h"
#include "common/numbers.h"
#include "common/shift_key.h"
#include "formula_library/errors.h"
#include "formula_library/frame.h"
#include "geometry/dat_file.h"

namespace vorlix {
namespace {

using common::kShiftFile;
using common::kShiftSection;
using common::kZeroPointFile;
using common::kZeroPointSection;

// The status port of the getters: UDP_Port, "8180" when missing or empty, 8180 when it is not a
// decimal integer; the low 16 bits of the number.
std::uint16_t GetterStatusPort(platform::Env& env) {
  const auto values = ReadRegistryValues(env, {"UDP_Port"});
  const std::string text = values[0].empty() ? "8180" : values[0];
  const auto n = common::ParseInt32(text);
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(n.value_or(8180)) & 0xFFFFu);
}

bool GuardFails(const TFormulaRequest& req) {
  return req.Results == nullptr || req.BarCount < 0 || req.BarCount > kBarCountLimit;
}

// A key of the data files may not hold a line break, a NUL or "=": such a text would change the
// file's entries instead of naming one.
bool UsableKey(std::string_view key) {
  return key.find_first_of("\r\n=") == std::string_view::npos;
}

// The date number with at least six digits (leading zeros added), "-" in front when negative.
std::string DateDigits(std::int64_t d) {
  const bool negative = d < 0;
  const std::uint64_t magnitude =
      negative ? 0 - static_cast<std::uint64_t>(d) : static_cast<std::uint64_t>(d);
  char buf[32];
  std::snprintf(buf, sizeof buf, "%06llu", static_cast<unsigned long long>(magnitude));
  std::string text = negative ? "-" : "";
  text += buf;
  return text;
}

// Logs a setter's refusal to the existing log file.
void LogSetterRefusal(platform::Env& env, std::string_view name, std::string_view text) {
  AppendLogLine(env, LogFilePath(env),
                std::string(name) + " " + std::string(text) + std::string(kCrLf));
}

}  // namespace

int GetZeroP(platform::Env& env, const TFormulaRequest* req) {
  if (req == nullptr) return -1;
  const std::string log = CreateLogFile(env);
  try {
    CallSocket status(env, GetterStatusPort(env), SendPolicy::kWhileConnected);
    if (GuardFails(*req)) {
      AppendLogLine(env, log,
                    "getZeroP: ResultBuf=nil or NumData invalid: " + std::to_string(req->BarCount) +
                        std::string(kCrLf));
      return -1;
    }
    FillResults(*req, 0.0f);
    const std::string v =
        ReadDatFileValue(DataFilePath(env, kZeroPointFile), kZeroPointSection, CodeOf(*req), "");
    std::int32_t date = 0;
    std::int32_t time = 0;
    if (!v.empty()) {
      const std::string date_text = v.substr(0, 6);
      const std::string time_text = v.size() >= 8 ? v.substr(7, 4) : std::string();
      try {
        date = StrToInt(date_text);
        time = StrToInt(time_text);
      } catch (const EConvertError& e) {
        status.Send("001-- " + std::string(e.what()) + std::string(kCrLf));
      }
    }
    PutResult(*req, 1, static_cast<float>(date));
    PutResult(*req, 2, static_cast<float>(time));
    return 1;
  } catch (const std::exception& e) {
    LogFailure(env, "getZeroP", e);
    return -1;
  }
}

int GetZeroPShift(platform::Env& env, const TFormulaRequest* req) {
  if (req == nullptr) return -1;
  const std::string log = CreateLogFile(env);
  try {
    CallSocket status(env, GetterStatusPort(env), SendPolicy::kWhileConnected);
    const std::string key = common::ShiftKey(CodeOf(*req), common::ShiftSuffixTable(req->DataType));
    const std::string v = ReadDatFileValue(DataFilePath(env, kShiftFile), kShiftSection, key, "");
    int result = 0;
    if (GuardFails(*req)) {
      AppendLogLine(env, log,
                    "getZeroP_shift: ResultBuf=nil or NumData invalid: " +
                        std::to_string(req->BarCount) + std::string(kCrLf));
      return result;
    }
    FillResults(*req, 0.0f);
    if (!v.empty()) {
      try {
        const std::int32_t shift = StrToInt(v);
        PutResult(*req, 1, static_cast<float>(shift));
        result = 1;
      } catch (const EConvertError& e) {
        status.Send("002-- " + std::string(e.what()) + std::string(kCrLf));
      }
    }
    return result;
  } catch (const std::exception& e) {
    LogFailure(env, "getZeroP_shift", e);
    return -1;
  }
}

int SetZeroP(platform::Env& env, const TFormulaRequest* req) {
  if (req == nullptr) return -1;
  try {
    if (req->Param1 == nullptr || req->Param1Start >= 0 || req->Param2 == nullptr) return -1;
    const auto d = common::RoundToInt64(req->Param1[0]);
    const auto t = common::RoundToInt64(req->Param2[0]);
    if (!d || !t) return -1;
    const std::string code = CodeOf(*req);
    if (!UsableKey(code)) {
      LogSetterRefusal(env, "setZeroP:", "instrument code refused (line break or \"=\")");
      return -1;
    }
    const std::string value = DateDigits(*d) + "." + std::to_string(*t);
    TDatFile(DataFilePath(env, kZeroPointFile)).WriteString(kZeroPointSection, code, value);
    return 1;
  } catch (const std::exception& e) {
    LogFailure(env, "setZeroP", e);
    return -1;
  }
}

int SetZeroPShift(platform::Env& env, const TFormulaRequest* req) {
  if (req == nullptr) return -1;
  try {
    const std::string key = common::ShiftKey(CodeOf(*req), common::ShiftSuffixTable(req->DataType));
    if (req->Param1 == nullptr || req->Param1Start >= 0) return -1;
    const auto shift = common::RoundToInt64(req->Param1[0]);
    if (!shift) return -1;
    if (!UsableKey(key)) {
      LogSetterRefusal(env, "setZeroP_shift:", "instrument code refused (line break or \"=\")");
      return -1;
    }
    TDatFile(DataFilePath(env, kShiftFile)).WriteString(kShiftSection, key, std::to_string(*shift));
    return 1;
  } catch (const std::exception& e) {
    LogFailure(env, "setZeroP_shift", e);
    return -1;
  }
}

}  // namespace vorlix
