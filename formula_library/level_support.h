#pragma once
// What the price-level exports (circle24_Price, S_CutPrice, BA_Price) share beyond the frame:
// their status socket, the number texts of their trace datagrams and their failure log line.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "formula_library/frame.h"
#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// The status socket of a price-level call: connected to 127.0.0.1 at the port when created;
// every text is sent whatever the connect reported (a failed send is ignored), and the socket is
// disconnected and freed at the end of the call on every path.
class LevelSocket {
 public:
  LevelSocket(platform::Env& env, std::uint16_t port);
  ~LevelSocket();
  LevelSocket(const LevelSocket&) = delete;
  LevelSocket& operator=(const LevelSocket&) = delete;

  void Send(std::string_view text) { udp_.Send(text); }

 private:
  TLUDPTest udp_;
};

// The status port and run identifier of a price-level call: UDP_Port ("8180" when missing or
// empty; EConvertError when it is not an integer) and RunID (empty when missing).
struct LevelSettings {
  std::uint16_t port = 8180;
  std::string run_id;
};
LevelSettings ReadLevelSettings(platform::Env& env);

// A number in general format as the library's texts show it: the value rounded to `precision`
// significant digits, trailing zeros dropped, fixed notation while the decimal exponent lies in
// -5 .. precision-1 and otherwise d.dddE<exponent> ("1E20", "1.5E-7"); `separator` is the
// decimal separator. NaN and infinities give "NAN", "INF" and "-INF".
std::string GeneralNumberText(double value, int precision, char separator);

// A single-precision value in general format with the fewest digits that read back as the same
// single (12.3f gives "12.3", not the 15 digits of its double).
std::string SingleText(float value, char separator);

// Whether the host's record lets a price-level export run: Results and Bars present and at least
// `min_bars` bars (the header and the bars the export reads must lie inside the series).
inline bool LevelRequestUsable(const TFormulaRequest& req, std::int32_t min_bars) {
  return req.Results != nullptr && req.Bars != nullptr && req.BarCount >= min_bars;
}

// Appends "<export> TOP Exception: <class> - <message>" + CR LF to the log file beside the
// library when that file exists (nothing is created).
void LogLevelFailure(platform::Env& env, std::string_view export_name, const std::exception& e);

}  // namespace vorlix
