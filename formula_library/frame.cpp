/*
 * Runs the frame that every request-taking export goes through, plus the shared pieces it uses:
 * version, registry settings, log lines, the heartbeat test and the UDP sender. RunExport builds
 * an ExportCall, then calls Open, the export's body and Close in that order. Open reads all wanted
 * registry values in one pass and opens the optional status and identification sockets that the
 * later steps send through. When a std::exception escapes Open, the body or Close, Fail reports it
 * in the frame's failure form and the call returns -1. The sockets are released when the
 * ExportCall is destroyed at the end of RunExport.
 */
#include "formula_library/frame.h"

#include <new>
#include <system_error>

#include "common/chart_period.h"
#include "common/numbers.h"
#include "common/time_text.h"
#include "formula_library/errors.h"
#include "platform/fs.h"

namespace vorlix {

// The library's own errors report their own ClassName. Out-of-memory and system errors get fixed
// names, and every other std::exception is just "Exception".
std::string ExceptionClassName(const std::exception& e) {
  if (const auto* own = dynamic_cast<const LibraryError*>(&e)) return own->ClassName();
  if (dynamic_cast<const std::bad_alloc*>(&e)) return "EOutOfMemory";
  if (dynamic_cast<const std::system_error*>(&e)) return "EInOutError";
  return "Exception";
}

std::string TopExceptionText(const std::exception& e) {
  return "TOP Exception: " + ExceptionClassName(e) + " - " + e.what();
}

std::string VersionMajorMinor(std::string_view version) {
  const auto first = version.find('.');
  if (first == std::string_view::npos) return std::string(version);
  const auto second = version.find('.', first + 1);
  if (second == std::string_view::npos) return std::string(version);
  return std::string(version.substr(0, second));
}

std::string LibraryVersionText(platform::Env& env) {
  return VersionMajorMinor(common::ReadFileVersion(env));
}

float LibraryVersionNumber(platform::Env& env) {
  const auto n = common::ParseDecimal(LibraryVersionText(env), env.regional().DecimalSeparator());
  return n ? static_cast<float>(*n) : 0.0f;
}

std::vector<std::string> ReadRegistryValues(platform::Env& env,
                                            const std::vector<std::string>& names) {
  const std::string key = common::RegistryKeyPath(env);
  std::vector<std::optional<std::string>> read;
  try {
    // One open of the key for all the values.
    read = env.registry().ReadStrings(key, names);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw ERegistryException(e.what());
  }
  std::vector<std::string> values;
  values.reserve(read.size());
  // An absent value becomes empty text in its own slot, so values stay aligned index by index with
  // names.
  for (auto& v : read) values.push_back(v ? std::move(*v) : std::string());
  return values;
}

std::string InvalidIntegerMessage(std::string_view text) {
  std::string m = "\"";
  m.append(text).append("\" is an invalid integer");
  return m;
}

std::int32_t StrToInt(std::string_view text) {
  const auto n = common::ParseInt32(text);
  if (!n) throw EConvertError(InvalidIntegerMessage(text));
  return *n;
}

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr std::string_view kNotRunning = "Orvantis exe is not running!";

// The int32 is reinterpreted as unsigned before masking. For example, 70000 (0x11170) gives 0x1170
// = 4464, and -1 gives 65535.
std::uint16_t LowBits(std::int32_t n) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(n) & 0xFFFFu);
}

// The local date and time as a log line starts with.
std::string LocalDateTimeText(platform::Env& env) {
  const platform::LocalTime now = env.clock().Now();
  std::string text = env.regional().ShortDate(now);
  // Any nonzero field, even one millisecond past midnight, adds the blank and the long time.
  if (now.hour != 0 || now.minute != 0 || now.second != 0 || now.millisecond != 0) {
    text += ' ';
    text += env.regional().LongTime(now);
  }
  return text;
}

}  // namespace

std::uint16_t PortOf(std::string_view text) { return LowBits(StrToInt(text)); }

std::string LogFilePath(platform::Env& env) { return common::ProgramFolder(env) + "error_log.txt"; }

void AppendLogLine(platform::Env& env, const std::string& path, std::string_view text) {
  // Only an existing file is written, so a frame without creates_log logs only when some earlier
  // call created the file.
  if (!platform::FileExists(path)) return;
  std::string line = LocalDateTimeText(env);
  line += ':';
  line += text;
  platform::AppendToExistingFile(path, line);
}

void FillResults(const TFormulaRequest& req, float value) {
  // A BarCount of zero or below writes nothing.
  for (std::int32_t i = 0; i < req.BarCount; ++i) req.Results[i] = value;
}

std::string TInstrumentIdMessage(std::string_view run_id, std::string_view tag,
                                 std::string_view code, int data_type) {
  return common::FormatIdentification(run_id, tag, code, common::PeriodSuffixTable(data_type));
}

bool HeartbeatPasses(platform::Env& env, std::string_view service_status) {
  if (service_status.empty()) return false;
  const std::int64_t now = common::WallClockSeconds(env.clock().Now());
  // A text that is no integer reads as 0, which lies far outside the window for any current clock.
  // With now = 1,000,000, hb passes from 999,640 to 1,000,360.
  const std::int64_t hb = common::ParseInt64(service_status).value_or(0);
  // Compared without forming now - hb, which could overflow for extreme texts.
  return hb >= now - ServiceStatusMaxAge && hb <= now + ServiceStatusMaxAge;
}

TLUDPTest::TLUDPTest(platform::Env& env, std::uint16_t port, SendPolicy policy)
    : FUdp(env.NewDatagramSocket()), FPolicy(policy) {
  // The connect result is kept so that Sends() can weigh it against the policy on every send and
  // at destruction.
  FConnected = FUdp->Connect(kLoopback, port);
}

TLUDPTest::~TLUDPTest() {
  // Under kWhileConnected, a failed connect skips Disconnect; the socket object is still freed
  // with FUdp.
  if (Sends()) FUdp->Disconnect();
}

void TLUDPTest::Send(std::string_view text) {
  if (Sends()) FUdp->Send(text);
}

namespace {

bool ReadsUdpPort(StatusPort port) {
  return port == StatusPort::kUdpPort || port == StatusPort::kUdpPortOrTracePort;
}

// The registry values that a frame reads, in one go: UDP_Port for its status socket, Pr_ID_Port
// and ServiceStatus for the centre, RunID for its identification datagram. Values it does not
// read stay empty.
struct FrameSettings {
  std::string udp_port;
  std::string pr_id_port;
  std::string run_id;
  std::string service_status;
};

FrameSettings ReadFrameSettings(platform::Env& env, const ExportFrame& frame) {
  FrameSettings s;
  const bool to_centre = frame.identify == Identify::kIdToCentre;
  std::vector<std::string> names;
  std::vector<std::string*> into;
  // Names and destinations are pushed in step, so values[i] from the single registry read lands in
  // into[i].
  const auto want = [&](bool wanted, const char* name, std::string& value) {
    if (!wanted) return;
    names.emplace_back(name);
    into.push_back(&value);
  };
  want(ReadsUdpPort(frame.port), common::kRegUdpPort, s.udp_port);
  want(to_centre, common::kRegPrIdPort, s.pr_id_port);
  want(frame.identify != Identify::kNoId, common::kRegRunId, s.run_id);
  want(to_centre, common::kRegServiceStatus, s.service_status);
  // Frames that want no value do not touch the registry at all.
  if (names.empty()) return s;
  std::vector<std::string> values = ReadRegistryValues(env, names);
  for (std::size_t i = 0; i < values.size(); ++i) *into[i] = std::move(values[i]);
  return s;
}

// The status port: the trace port for kTracePort or an empty UDP_Port text; else the UDP_Port
// text, which either must be an integer or stands for the trace port when it is none.
std::uint16_t StatusPortOf(StatusPort port, const std::string& udp_port) {
  // Traced: kUdpPortOrTracePort with "abc" gives 8180, while kUdpPort with "abc" goes through
  // StrToInt and throws EConvertError, failing the call.
  if (!ReadsUdpPort(port) || udp_port.empty()) return kTracePort;
  if (port == StatusPort::kUdpPortOrTracePort) {
    return LowBits(common::ParseInt32(udp_port).value_or(kTracePort));
  }
  return PortOf(udp_port);
}

}  // namespace

ExportCall::ExportCall(platform::Env& env, const TFormulaRequest& req, const ExportFrame& frame)
    : env_(env), req_(req), frame_(frame) {}

ExportCall::~ExportCall() = default;

void ExportCall::Open() {
  // The code is read first because the identification datagram below needs it.
  code_ = CodeOf(req_);
  if (frame_.creates_log) platform::CreateFileIfMissing(LogFilePath(env_));
  FrameSettings settings = ReadFrameSettings(env_, frame_);
  run_id_ = std::move(settings.run_id);
  service_status_ = std::move(settings.service_status);
  if (frame_.port != StatusPort::kNoSocket) {
    // The status socket must exist before the kIdFirst datagram is sent; until then Send drops
    // texts.
    status_.emplace(env_, StatusPortOf(frame_.port, settings.udp_port), frame_.policy);
  }
  if (frame_.identify == Identify::kIdFirst) {
    Send(TInstrumentIdMessage(run_id_, frame_.tag, code_, req_.DataType));
  }
  if (frame_.identify == Identify::kIdToCentre) {
    const std::string& text = settings.pr_id_port;
    // With neither a Pr_ID_Port nor a frame default, PortOf("") throws EConvertError and the call
    // fails.
    identification_.emplace(env_, PortOf(text.empty() ? frame_.empty_pr_id_port : text),
                            frame_.policy);
  }
}

void ExportCall::Close() {
  // Only kIdToCentre frames own this socket. Close runs only after the body returned, so a failed
  // call never identifies itself to the centre.
  if (identification_) {
    identification_->Send(TInstrumentIdMessage(run_id_, frame_.tag, code_, req_.DataType));
  }
}

void ExportCall::Fail(const std::exception& e) noexcept {
  try {
    const std::string text = TopExceptionText(e);
    const Failure f = frame_.failure;
    // The failure text is sent first, then the closing text, then the log line. If Open failed
    // before the status socket existed, the sends do nothing and only logging can report.
    if (f == Failure::kSend || f == Failure::kSendAndLogNamed) Send(text);
    if (f == Failure::kSendLine) Send(text + std::string(kCrLf));
    SendClosingText();
    if (f == Failure::kLog) Log(text + std::string(kCrLf));
    if (f == Failure::kLogNamed || f == Failure::kSendAndLogNamed) {
      Log(std::string(frame_.name) + " " + text + std::string(kCrLf));
    }
  } catch (...) {
    // A failure that cannot be reported is dropped: the call's answer is -1 either way.
  }
}

void ExportCall::Send(std::string_view text) {
  if (status_) status_->Send(text);
}

void ExportCall::SendClosingText() {
  if (!frame_.closing_text.empty()) Send(frame_.closing_text);
}

void ExportCall::Log(std::string_view text) { AppendLogLine(env_, LogFilePath(env_), text); }

void ExportCall::TestHeartbeat() {
  if (HeartbeatPasses(env_, service_status_)) return;
  FillResults(req_, OrvantisNotRunningValue);
  Send(kNotRunning);
}

int RunExport(platform::Env& env, const TFormulaRequest* req, const ExportFrame& frame,
              ExportBody body, RequestCheck admits) noexcept {
  try {
    // These refusals happen before any ExportCall exists, so nothing is opened, sent or logged.
    if (req == nullptr) return -1;
    if (admits != nullptr && !admits(*req)) return -1;
    ExportCall call(env, *req, frame);
    try {
      call.Open();
      // The body runs between Open and Close, so the centre's identification datagram goes out
      // after everything the body sent.
      const int result = body(call);
      call.Close();
      return result;
    } catch (const std::exception& e) {
      // The call is still alive here, so Fail can use its open sockets; they close when call
      // leaves scope after the return.
      call.Fail(e);
      return -1;
    }
  } catch (...) {
    // Anything else (an exception of no standard type, or one thrown by a request check) ends
    // the call with -1 and no report: it carries no class name or text to report.
    return -1;
  }
}

}  // namespace vorlix
