#include "formula_library/list_exports.h"

#include <cmath>
#include <exception>

#include "common/chart_period.h"
#include "common/contract.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/frame.h"

namespace vorlix {
namespace {

constexpr std::string_view kTag = common::kTagVorlixDll;

// Rounds a non-negative double to the nearest integer, halves to even, in the default rounding
// mode: adding and removing 2^52 leaves no fraction bits. Exact for 0 <= x < 2^52.
inline double RoundHalfEvenNonNegative(double x) {
  constexpr double kTwo52 = 4503599627370496.0;
  return (x + kTwo52) - kTwo52;
}

int RunListExport(platform::Env& env, const TFormulaRequest* req, bool scan) {
  if (req == nullptr) return -1;
  const std::string code = CodeOf(*req);
  const std::string log = CreateLogFile(env);
  try {
    const auto values =
        ReadRegistryValues(env, {"UDP_Port", "Pr_ID_Port", "RunID", "ServiceStatus"});
    const std::string id_port = values[1].empty() ? "9000" : values[1];
    const std::string& run_id = values[2];
    const std::string& service_status = values[3];

    CallSocket status(env, StatusPort(values[0]), SendPolicy::kWhileConnected);
    CallSocket identification(env, PortOf(id_port), SendPolicy::kWhileConnected);

    const std::int32_t n = req->BarCount;
    if (req->Param1 == nullptr || req->Results == nullptr) {
      AppendLogLine(env, log,
                    "AV-guard: Param1 or ResultBuf is nil, NumData=" + std::to_string(n) +
                        std::string(kCrLf));
      status.Send("AV:Param1/ResultBuf=nil");
    } else if (n < 0 || n > kBarCountLimit) {
      AppendLogLine(env, log,
                    "AV-guard: NumData out of range: " + std::to_string(n) + std::string(kCrLf));
      status.Send("AV:NumData=" + std::to_string(n));
    } else {
      if (scan) {
        FillResults(*req, 0.0f);
        MarkerScan(req->Param1, req->Results, n);
      }
      if (!HeartbeatPasses(env, service_status)) {
        FillResults(*req, OrvantisNotRunningValue);
        status.Send("Orvantis exe is not running!");
      }
    }
    identification.Send(TInstrumentIdMessage(run_id, kTag, code, req->DataType));
    return 1;
  } catch (const std::exception& e) {
    LogFailure(env, "", e);
    return -1;
  }
}

}  // namespace

std::string TInstrumentIdMessage(std::string_view run_id, std::string_view tag,
                                 std::string_view code, int data_type) {
  return common::FormatIdentification(run_id, tag, code, common::PeriodSuffixTable(data_type));
}

bool HeartbeatPasses(platform::Env& env, std::string_view service_status) {
  if (service_status.empty()) return false;
  const std::int64_t now = common::WallClockSeconds(env.clock().Now());
  const std::int64_t hb = common::ParseInt64(service_status).value_or(0);
  // Compared without forming now - hb, which could overflow for extreme texts.
  return hb >= now - ServiceStatusMaxAge && hb <= now + ServiceStatusMaxAge;
}

bool IsMarkedValue(std::int32_t v) {
  if (v < 170 || v > 10000000) return false;
  const double k =
      RoundHalfEvenNonNegative((std::sqrt(static_cast<double>(v - 1)) - 1.0) * 0.5 + 1.5);
  const std::int32_t s = 2 * static_cast<std::int32_t>(k) - 1;
  const std::int32_t S = s * s;
  const std::int32_t h = (s - 1) / 2;
  const std::int32_t q = static_cast<std::int32_t>(RoundHalfEvenNonNegative((s - 1) * 0.25));
  // S - v, S - v - q and S - v + q are multiples of h exactly when r = (S - v) mod h is 0, q or
  // -q modulo h. With |r| < h and 0 <= q < h the candidates are these five values.
  const std::int32_t r = (S - v) % h;
  return r == 0 || r == q || r == q - h || r == -q || r == h - q;
}

void MarkerScan(const float* param1, float* results, std::int32_t n) {
  for (std::int32_t i = n - 1; i >= 0; --i) {
    const float x = param1[i];
    // trunc(x) is 0 exactly for -1 < x < 1; NaN compares false and is skipped below.
    if (x > -1.0f && x < 1.0f) return;
    // Only values whose truncation lies in 170..10000000 can be marked; everything else, NaN and
    // infinities included, fails this test and is skipped.
    if (!(x >= 170.0f && x < 10000001.0f)) continue;
    if (IsMarkedValue(static_cast<std::int32_t>(x))) results[i] = kMarkerValue;
  }
}

int TwList15Check(platform::Env& env, const TFormulaRequest* req) {
  return RunListExport(env, req, false);
}

int TwList15New(platform::Env& env, const TFormulaRequest* req) {
  return RunListExport(env, req, true);
}

}  // namespace vorlix
