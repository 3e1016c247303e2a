#pragma once
// The frame of an export call. Every export that takes the host's request runs inside it
// (RunExport): the frame refuses a null request, creates the log file, reads the settings, opens
// the status socket and the identification socket, sends the identification datagram, runs the
// export's body and, when an exception reaches it, reports the failure in the export's failure
// form and returns -1. Which of these each export uses is its row of kExportFrames below; its
// body, in the export's own file, does the rest. The pieces that bodies share are here too: the
// version, the settings, the files beside the library, the request's series, the heartbeat test,
// the identification datagram and the call's socket.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/contract.h"
#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// --- version ---------------------------------------------------------------------------------

// The text before the second "."; the whole text when it has fewer than two dots.
std::string VersionMajorMinor(std::string_view version);
// VersionMajorMinor(common::ReadFileVersion()): "3.8" for 3.8.1.30.
std::string LibraryVersionText(platform::Env& env);
// LibraryVersionText as a number written with the regional decimal separator; 0.0 when the text
// is not one (empty, or "3.8" where the separator is a comma).
float LibraryVersionNumber(platform::Env& env);

// --- settings --------------------------------------------------------------------------------

// The texts of the named values under common::RegistryKeyPath, in the given order; a missing key
// or value reads as empty text. A value that exists but is not text throws ERegistryException.
std::vector<std::string> ReadRegistryValues(platform::Env& env,
                                            const std::vector<std::string>& names);

// A decimal integer text as a 32-bit integer; throws EConvertError ("\"<text>\" is an invalid
// integer") otherwise.
std::int32_t StrToInt(std::string_view text);
// The message of that conversion error.
std::string InvalidIntegerMessage(std::string_view text);
// A port text: StrToInt, of which the low 16 bits are used (70000 gives 4464).
std::uint16_t PortOf(std::string_view text);

// --- the log file ----------------------------------------------------------------------------

// common::ProgramFolder + "error_log.txt".
std::string LogFilePath(platform::Env& env);
// Appends date and time + ":" + text to an existing file; creates nothing, reports nothing. The
// date and time are the regional short date, a blank and the regional long time; at exactly
// midnight the blank and the time are left off.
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

// --- the centre: identification and heartbeat ------------------------------------------------

// The identification datagram (common::FormatIdentification) with the period suffix of the data
// type (common::PeriodSuffixTable).
std::string TInstrumentIdMessage(std::string_view run_id, std::string_view tag,
                                 std::string_view code, int data_type);

// Largest difference, either way, between the centre's heartbeat and the library's clock.
inline constexpr std::int64_t ServiceStatusMaxAge = 360;
// Every result element after a failed heartbeat test.
inline constexpr float OrvantisNotRunningValue = -66.0f;

// The heartbeat test: passes when the text is a decimal integer within ServiceStatusMaxAge
// seconds of the local wall clock (as seconds since 1970 read as if UTC). Empty or other texts
// fail.
bool HeartbeatPasses(platform::Env& env, std::string_view service_status);

// --- the call's socket -----------------------------------------------------------------------

// When a call's socket sends and disconnects.
enum class SendPolicy {
  // Sends only while the connect has worked; disconnects at the end only then.
  kWhileConnected,
  // Sends every text whatever the connect reported (a failed send is ignored) and disconnects at
  // the end on every path.
  kAlways,
};

// The UDP sender that a call creates: connected to 127.0.0.1 at a port when created, it sends
// each text as one datagram (its bytes exactly, nothing added) by its policy, never reads, and
// frees the socket at the end of the call. A failed send is ignored.
class TLUDPTest {
 public:
  TLUDPTest(platform::Env& env, std::uint16_t port, SendPolicy policy);
  ~TLUDPTest();
  TLUDPTest(const TLUDPTest&) = delete;
  TLUDPTest& operator=(const TLUDPTest&) = delete;

  void Send(std::string_view text);

 private:
  bool Sends() const { return FConnected || FPolicy == SendPolicy::kAlways; }

  std::unique_ptr<platform::DatagramSocket> FUdp;
  SendPolicy FPolicy;
  bool FConnected = false;
};

// --- the frame -------------------------------------------------------------------------------

// The trace port, 8180: the status port of the exports that send trace texts, and the status
// port's fallback where the UDP_Port text is empty (or, for kUdpPortOrTracePort, no integer).
inline constexpr std::uint16_t kTracePort = 8180;

// Where a call's status socket sends, always on 127.0.0.1.
enum class StatusPort {
  kNoSocket,
  // kTracePort, whatever the settings say.
  kTracePort,
  // UDP_Port, kTracePort when empty; a text that is no integer fails the call.
  kUdpPort,
  // UDP_Port, kTracePort when empty or no integer.
  kUdpPortOrTracePort,
};

// Whether and where a call sends its identification datagram (TInstrumentIdMessage of RunID, the
// frame's tag, the code and the data type).
enum class Identify {
  kNoId,
  // The first text on the status socket.
  kIdFirst,
  // The last text of a call whose body returned, on a socket of its own at Pr_ID_Port (opened
  // after the status socket, by the same policy), where the centre listens. Such a call reads
  // ServiceStatus too, for the heartbeat test (ExportCall::TestHeartbeat).
  kIdToCentre,
};

// What the frame does with an exception that reaches it; the call then returns -1. The texts are
// "TOP Exception: " + class name + " - " + message; a failure that cannot be reported is dropped.
enum class Failure {
  kReturnOnly,
  // The text + CR LF to the existing log file.
  kLog,
  // The export's name + " " + the text + CR LF to the existing log file.
  kLogNamed,
  // The text on the status socket once it is open.
  kSend,
  // The text + CR LF on the status socket once it is open.
  kSendLine,
  // kSend, then kLogNamed.
  kSendAndLogNamed,
};

struct ExportFrame {
  std::string_view name;     // the export's name, in kLogNamed lines and the bodies' log texts
  bool creates_log = false;  // "error_log.txt" created empty at the start when missing
  StatusPort port = StatusPort::kNoSocket;
  SendPolicy policy = SendPolicy::kAlways;
  std::string_view tag = {};  // of the identification datagram; the bodies' INI section as well
  Identify identify = Identify::kNoId;
  // What an empty Pr_ID_Port stands for (kIdToCentre); with none, an empty text fails the call
  // as any text that is no integer does.
  std::string_view empty_pr_id_port = {};
  Failure failure = Failure::kReturnOnly;
  // The body's last text where it closes its work (ExportCall::SendClosingText); the frame sends
  // it after a failure's text too.
  std::string_view closing_text = {};
};

// The frame of every export that takes a request, in the order of the export table. (GetGanZhi
// takes no request and throws nothing: it needs no frame.)
inline constexpr ExportFrame kExportFrames[] = {
    {.name = "getZeroP_shift",
     .creates_log = true,
     .port = StatusPort::kUdpPortOrTracePort,
     .policy = SendPolicy::kWhileConnected,
     .failure = Failure::kLogNamed},
    {.name = "getZeroP",
     .creates_log = true,
     .port = StatusPort::kUdpPortOrTracePort,
     .policy = SendPolicy::kWhileConnected,
     .failure = Failure::kLogNamed},
    {.name = "setZeroP_shift", .failure = Failure::kLogNamed},
    {.name = "setZeroP", .failure = Failure::kLogNamed},
    {.name = "GZ_KLine"},
    {.name = "S_CutPrice",
     .port = StatusPort::kUdpPort,
     .tag = "ShortCutPrice",
     .identify = Identify::kIdFirst,
     .failure = Failure::kLogNamed},
    {.name = "ExtData_IMPORT2", .port = StatusPort::kTracePort, .failure = Failure::kSendLine},
    {.name = "circle24_Price",
     .port = StatusPort::kUdpPort,
     .tag = "circlePrice24",
     .identify = Identify::kIdFirst,
     .failure = Failure::kLogNamed},
    {.name = "RA_Price",
     .port = StatusPort::kUdpPort,
     .tag = common::kTagCutPrice,
     .identify = Identify::kIdFirst,
     .failure = Failure::kSendAndLogNamed},
    {.name = "RA_Time",
     .port = StatusPort::kUdpPort,
     .tag = common::kTagCutTime,
     .identify = Identify::kIdFirst,
     .failure = Failure::kSendAndLogNamed},
    {.name = "BA_Price",
     .port = StatusPort::kUdpPort,
     .tag = "BA_Price",
     .identify = Identify::kIdFirst,
     .failure = Failure::kLogNamed},
    {.name = "TWLIST_CD_Sorvane3",
     .port = StatusPort::kUdpPort,
     .policy = SendPolicy::kWhileConnected,
     .tag = common::kTagDayCut,
     .identify = Identify::kIdToCentre,
     .failure = Failure::kSend},
    {.name = "TWLIST_CD1",
     .port = StatusPort::kUdpPort,
     .policy = SendPolicy::kWhileConnected,
     .failure = Failure::kSend},
    {.name = "TWLIST_15_Check",
     .creates_log = true,
     .port = StatusPort::kUdpPort,
     .policy = SendPolicy::kWhileConnected,
     .tag = common::kTagVorlixDll,
     .identify = Identify::kIdToCentre,
     .empty_pr_id_port = "9000",
     .failure = Failure::kLog},
    {.name = "TWLIST_15new",
     .creates_log = true,
     .port = StatusPort::kUdpPort,
     .policy = SendPolicy::kWhileConnected,
     .tag = common::kTagVorlixDll,
     .identify = Identify::kIdToCentre,
     .empty_pr_id_port = "9000",
     .failure = Failure::kLog},
    {.name = "TWLIST_15",
     .port = StatusPort::kTracePort,
     .failure = Failure::kSendLine,
     .closing_text = "------TW_15 finish -----!!!!\r\n"},
};

// The frame of the export with that name; a name without a row does not compile.
consteval const ExportFrame& FrameOf(std::string_view name) {
  for (const ExportFrame& frame : kExportFrames) {
    if (frame.name == name) return frame;
  }
  throw "no frame for this export";
}

class ExportCall;

// What an export does inside its frame; its result is the call's.
using ExportBody = int (*)(ExportCall& call);
// A check of the request that runs before the frame opens anything: false returns -1.
using RequestCheck = bool (*)(const TFormulaRequest& req);

// One call of an export: -1 for a null request or one that `admits` refuses; otherwise the frame
// opens, runs the body and closes. The one exception boundary of an export: a std::exception
// ends the call in the frame's failure form with -1, any other exception with -1 alone.
int RunExport(platform::Env& env, const TFormulaRequest* req, const ExportFrame& frame,
              ExportBody body, RequestCheck admits = nullptr) noexcept;

// One call inside its frame: the request, the settings the frame read and the sockets it opened.
// The body reads and sends through it.
class ExportCall {
 public:
  ExportCall(const ExportCall&) = delete;
  ExportCall& operator=(const ExportCall&) = delete;

  platform::Env& env() const { return env_; }
  const TFormulaRequest& req() const { return req_; }
  std::string_view name() const { return frame_.name; }
  std::string_view tag() const { return frame_.tag; }
  const std::string& code() const { return code_; }
  const std::string& run_id() const { return run_id_; }

  // Sends a text on the status socket by the frame's policy; nothing when the frame opens none.
  void Send(std::string_view text);
  // Sends the frame's closing text.
  void SendClosingText();
  // Appends a line to the log file when it exists (AppendLogLine).
  void Log(std::string_view text);
  // The heartbeat test on ServiceStatus: when it fails, every result element becomes
  // OrvantisNotRunningValue and "Orvantis exe is not running!" goes out. The caller has checked
  // Results and BarCount.
  void TestHeartbeat();

 private:
  friend int RunExport(platform::Env& env, const TFormulaRequest* req, const ExportFrame& frame,
                       ExportBody body, RequestCheck admits) noexcept;

  ExportCall(platform::Env& env, const TFormulaRequest& req, const ExportFrame& frame);
  ~ExportCall();
  // The frame's steps before and after the body, and on a failure.
  void Open();
  void Close();
  void Fail(const std::exception& e) noexcept;

  platform::Env& env_;
  const TFormulaRequest& req_;
  const ExportFrame& frame_;
  std::string code_;
  std::string run_id_;
  std::string service_status_;
  std::optional<TLUDPTest> status_;
  std::optional<TLUDPTest> identification_;
};

}  // namespace vorlix
