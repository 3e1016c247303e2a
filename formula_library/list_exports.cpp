#include "formula_library/list_exports.h"

#include <cmath>
#include <string>

#include "formula_library/frame.h"

namespace vorlix {
namespace {

// Rounds a non-negative double to the nearest integer, halves to even, in the default rounding
// mode: adding and removing 2^52 leaves no fraction bits. Exact for 0 <= x < 2^52.
inline double RoundHalfEvenNonNegative(double x) {
  constexpr double kTwo52 = 4503599627370496.0;
  return (x + kTwo52) - kTwo52;
}

// The guards, the marker scan (TWLIST_15new) and the heartbeat test; the frame has opened both
// sockets and sends the identification datagram after this.
int GuardScanAndTest(ExportCall& call, bool scan) {
  const TFormulaRequest& req = call.req();
  const std::int32_t n = req.BarCount;
  if (req.Param1 == nullptr || req.Results == nullptr) {
    call.Log("AV-guard: Param1 or ResultBuf is nil, NumData=" + std::to_string(n) +
             std::string(kCrLf));
    call.Send("AV:Param1/ResultBuf=nil");
    return 1;
  }
  if (n < 0 || n > kBarCountLimit) {
    call.Log("AV-guard: NumData out of range: " + std::to_string(n) + std::string(kCrLf));
    call.Send("AV:NumData=" + std::to_string(n));
    return 1;
  }
  if (scan) {
    FillResults(req, 0.0f);
    MarkerScan(req.Param1, req.Results, n);
  }
  call.TestHeartbeat();
  return 1;
}

int CheckBody(ExportCall& call) { return GuardScanAndTest(call, false); }
int NewBody(ExportCall& call) { return GuardScanAndTest(call, true); }

}  // namespace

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
  return RunExport(env, req, FrameOf("TWLIST_15_Check"), CheckBody);
}

int TwList15New(platform::Env& env, const TFormulaRequest* req) {
  return RunExport(env, req, FrameOf("TWLIST_15new"), NewBody);
}

}  // namespace vorlix
