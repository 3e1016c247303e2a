#pragma once
// The frame of an export call, which every export of the library shares: its settings in the
// registry, its files beside the DLL, its version, the log file, the request and its result
// series, the status socket of one call and the forms in which a call reports a failure.

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/contract.h"
#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// --- version ---------------------------------------------------------------------------------

// The "FileVersion" text of the library's own version resource; empty when it is missing.
using common::ReadFileVersion;
// The text before the second "."; the whole text when it has fewer than two dots.
std::string VersionMajorMinor(std::string_view version);
// VersionMajorMinor(ReadFileVersion()): "3.8" for 3.8.1.30.
std::string LibraryVersionText(platform::Env& env);
// LibraryVersionText as a number written with the regional decimal separator; 0.0 when the text
// is not one (empty, or "3.8" where the separator is a comma).
float LibraryVersionNumber(platform::Env& env);

// --- settings --------------------------------------------------------------------------------

// "\SOFTWARE\Zentavo\Version\" + ReadFileVersion(), under HKEY_CURRENT_USER.
using common::RegistryKeyPath;
// The texts of the named values under RegistryKeyPath, in the given order; a missing key or value
// reads as empty text. A value that exists but is not text throws ERegistryException.
std::vector<std::string> ReadRegistryValues(platform::Env& env,
                                            std::initializer_list<std::string_view> names);

// A decimal integer text as a 32-bit integer; throws EConvertError ("\"<text>\" is an invalid
// integer") otherwise.
std::int32_t StrToInt(std::string_view text);
// The message of that conversion error.
std::string InvalidIntegerMessage(std::string_view text);
// A port text: StrToInt, of which the low 16 bits are used (70000 gives 4464).
std::uint16_t PortOf(std::string_view text);
// The status port of a UDP_Port text: PortOf, "8180" when the text is empty.
std::uint16_t StatusPort(const std::string& udp_port);

// The status port and run identifier of a call: UDP_Port (see StatusPort; EConvertError when it
// is not an integer) and RunID (empty when missing), read in one go.
struct StatusSettings {
  std::uint16_t port = 8180;
  std::string run_id;
};
StatusSettings ReadStatusSettings(platform::Env& env);

// --- files -----------------------------------------------------------------------------------

// The folder of the library's own file, with its trailing separator.
std::string OwnFolder(platform::Env& env);
// OwnFolder + "vorlixDB" + separator + name. Creates nothing.
std::string DataFilePath(platform::Env& env, std::string_view name);
// OwnFolder + "error_log.txt".
std::string LogFilePath(platform::Env& env);
// LogFilePath, the file created empty when it is missing (a failure to create it is ignored).
std::string CreateLogFile(platform::Env& env);

// The local date and time as the log shows it: the regional short date, a blank and the
// regional long time; at exactly midnight the blank and the time are left off.
std::string LocalDateTimeText(platform::Env& env);
// Appends date and time + ":" + text to an existing file; creates nothing, reports nothing.
void AppendLogLine(platform::Env& env, const std::string& path, std::string_view text);

// The line end of the library's log lines and status texts.
inline constexpr std::string_view kCrLf = "\r\n";

// --- the request and its result series -------------------------------------------------------

// The instrument code of a request; a null Code is empty text.
inline std::string CodeOf(const TFormulaRequest& req) {
  return req.Code ? std::string(req.Code) : std::string();
}

// Whether Results and Bars are present with at least `min_bars` bars (the elements an export
// reads and writes by fixed index must lie inside the series).
inline bool HasBarsAndResults(const TFormulaRequest& req, std::int32_t min_bars) {
  return req.Results != nullptr && req.Bars != nullptr && req.BarCount >= min_bars;
}

// Sets Results[0] to Results[BarCount-1] to `value`. The caller has checked Results and BarCount.
void FillResults(const TFormulaRequest& req, float value);

// Writes Results[i] when the series has element i (a short series gets only the elements it
// has). The caller has checked Results.
inline void PutResult(const TFormulaRequest& req, std::int32_t i, float value) {
  if (i >= 0 && i < req.BarCount) req.Results[i] = value;
}

// --- the status socket -----------------------------------------------------------------------

// The UDP sender that an export creates for one call. It sends to one peer and never reads; a
// failed send is ignored.
class TLUDPTest {
 public:
  explicit TLUDPTest(platform::Env& env);
  ~TLUDPTest();
  TLUDPTest(const TLUDPTest&) = delete;
  TLUDPTest& operator=(const TLUDPTest&) = delete;

  // Creates the socket with host:port as its peer; true when that worked. Sends nothing.
  bool Connect(const std::string& host, std::uint16_t port);
  // Sends the text as one datagram (a StatusTextMessage or an identification datagram): its
  // bytes exactly, nothing added.
  int Send(std::string_view text);
  void Disconnect();

 private:
  std::unique_ptr<platform::DatagramSocket> FUdp;
};

// When a call's socket sends and disconnects.
enum class SendPolicy {
  // Sends only while the connect has worked; disconnects at the end only then.
  kWhileConnected,
  // Sends every text whatever the connect reported (a failed send is ignored) and disconnects at
  // the end on every path.
  kAlways,
};

// The status socket of one call: connected to 127.0.0.1 at a port when created, sends by its
// policy and frees the socket at the end of the call.
class CallSocket {
 public:
  CallSocket(platform::Env& env, std::uint16_t port, SendPolicy policy);
  ~CallSocket();
  CallSocket(const CallSocket&) = delete;
  CallSocket& operator=(const CallSocket&) = delete;

  bool connected() const { return connected_; }
  // Sends the text as one datagram, under the socket's policy.
  void Send(std::string_view text);

 private:
  bool Sends() const { return connected_ || policy_ == SendPolicy::kAlways; }

  TLUDPTest udp_;
  SendPolicy policy_;
  bool connected_ = false;
};

// --- failure forms ---------------------------------------------------------------------------
// What an export does with an exception that reaches its top level. None of them throws: a
// failure that cannot be reported is dropped, and the call's answer stays what it was to be.

// Appends "<export> TOP Exception: <class> - <message>" + CR LF to the log file when it exists;
// with an empty export name the line starts at "TOP Exception".
void LogFailure(platform::Env& env, std::string_view export_name, const std::exception& e) noexcept;
// Sends "TOP Exception: <class> - <message>" on the call's socket.
void SendFailure(CallSocket& socket, const std::exception& e) noexcept;
// The same text followed by CR LF.
void SendFailureLine(CallSocket& socket, const std::exception& e) noexcept;

}  // namespace vorlix
