#include "formula_library/frame.h"

#include <new>
#include <optional>
#include <system_error>

#include "common/numbers.h"
#include "formula_library/errors.h"
#include "platform/fs.h"

namespace vorlix {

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
  return VersionMajorMinor(ReadFileVersion(env));
}

float LibraryVersionNumber(platform::Env& env) {
  const auto n = common::ParseDecimal(LibraryVersionText(env), env.regional().DecimalSeparator());
  return n ? static_cast<float>(*n) : 0.0f;
}

std::vector<std::string> ReadRegistryValues(platform::Env& env,
                                            std::initializer_list<std::string_view> names) {
  const std::string key = RegistryKeyPath(env);
  const std::vector<std::string> wanted(names.begin(), names.end());
  std::vector<std::optional<std::string>> read;
  try {
    // One open of the key for all the values.
    read = env.registry().ReadStrings(key, wanted);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& e) {
    throw ERegistryException(e.what());
  }
  std::vector<std::string> values;
  values.reserve(read.size());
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

std::uint16_t PortOf(std::string_view text) {
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(StrToInt(text)) & 0xFFFFu);
}

std::uint16_t StatusPort(const std::string& udp_port) {
  return PortOf(udp_port.empty() ? "8180" : udp_port);
}

StatusSettings ReadStatusSettings(platform::Env& env) {
  const auto values = ReadRegistryValues(env, {"UDP_Port", "RunID"});
  StatusSettings s;
  s.port = StatusPort(values[0]);
  s.run_id = values[1];
  return s;
}

std::string OwnFolder(platform::Env& env) { return platform::FolderOf(env.ModulePath()); }

std::string DataFilePath(platform::Env& env, std::string_view name) {
  return OwnFolder(env) + common::kDataFolderName + platform::PathSeparator() + std::string(name);
}

std::string LogFilePath(platform::Env& env) { return OwnFolder(env) + "error_log.txt"; }

std::string CreateLogFile(platform::Env& env) {
  std::string path = LogFilePath(env);
  platform::CreateFileIfMissing(path);
  return path;
}

std::string LocalDateTimeText(platform::Env& env) {
  const platform::LocalTime now = env.clock().Now();
  std::string text = env.regional().ShortDate(now);
  if (now.hour != 0 || now.minute != 0 || now.second != 0 || now.millisecond != 0) {
    text += ' ';
    text += env.regional().LongTime(now);
  }
  return text;
}

void AppendLogLine(platform::Env& env, const std::string& path, std::string_view text) {
  if (!platform::FileExists(path)) return;
  std::string line = LocalDateTimeText(env);
  line += ':';
  line += text;
  platform::AppendToExistingFile(path, line);
}

void FillResults(const TFormulaRequest& req, float value) {
  for (std::int32_t i = 0; i < req.BarCount; ++i) req.Results[i] = value;
}

TLUDPTest::TLUDPTest(platform::Env& env) : FUdp(env.NewDatagramSocket()) {}

TLUDPTest::~TLUDPTest() = default;

bool TLUDPTest::Connect(const std::string& host, std::uint16_t port) {
  return FUdp->Connect(host, port);
}

int TLUDPTest::Send(std::string_view text) { return FUdp->Send(text); }

void TLUDPTest::Disconnect() { FUdp->Disconnect(); }

CallSocket::CallSocket(platform::Env& env, std::uint16_t port, SendPolicy policy)
    : udp_(env), policy_(policy) {
  connected_ = udp_.Connect("127.0.0.1", port);
}

CallSocket::~CallSocket() {
  if (Sends()) udp_.Disconnect();
}

void CallSocket::Send(std::string_view text) {
  if (Sends()) udp_.Send(text);
}

void LogFailure(platform::Env& env, std::string_view export_name,
                const std::exception& e) noexcept {
  try {
    std::string line(export_name);
    if (!line.empty()) line += ' ';
    line += TopExceptionText(e);
    line += kCrLf;
    AppendLogLine(env, LogFilePath(env), line);
  } catch (...) {
    // The log is a courtesy; the call's answer is the same either way.
  }
}

void SendFailure(CallSocket& socket, const std::exception& e) noexcept {
  try {
    socket.Send(TopExceptionText(e));
  } catch (...) {
  }
}

void SendFailureLine(CallSocket& socket, const std::exception& e) noexcept {
  try {
    socket.Send(TopExceptionText(e) + std::string(kCrLf));
  } catch (...) {
  }
}

}  // namespace vorlix
