#pragma once
// What every export of the library shares: its settings in the registry, its files beside the
// DLL, its version, the log file and the UDP sender of one call.

#include <cstdint>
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
using vx::ReadFileVersion;
// The text before the second "."; the whole text when it has fewer than two dots.
std::string VersionMajorMinor(std::string_view version);
// VersionMajorMinor(ReadFileVersion()): "3.8" for 3.8.1.30.
std::string LibraryVersionText(platform::Env& env);
// LibraryVersionText as a number written with the regional decimal separator; 0.0 when the text
// is not one (empty, or "3.8" where the separator is a comma).
float LibraryVersionNumber(platform::Env& env);

// --- settings --------------------------------------------------------------------------------

// "\SOFTWARE\Zentavo\Version\" + ReadFileVersion(), under HKEY_CURRENT_USER.
using vx::RegistryKeyPath;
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

// --- files -----------------------------------------------------------------------------------

// The folder of the library's own file, with its trailing separator.
std::string OwnFolder(platform::Env& env);
// OwnFolder + "vorlixDB" + separator + name. Creates nothing.
std::string DataFilePath(platform::Env& env, std::string_view name);
// OwnFolder + "error_log.txt".
std::string LogFilePath(platform::Env& env);

// The local date and time as the log shows it: the regional short date, a blank and the
// regional long time; at exactly midnight the blank and the time are left off.
std::string LocalDateTimeText(platform::Env& env);
// Appends date and time + ":" + text to an existing file; creates nothing, reports nothing.
void AppendLogLine(platform::Env& env, const std::string& path, std::string_view text);

// --- the result series -----------------------------------------------------------------------

// Sets Results[0] to Results[BarCount-1] to `value`. The caller has checked Results and BarCount.
void FillResults(const TFormulaRequest& req, float value);

// The instrument code of a request; a null Code is empty text.
inline std::string CodeOf(const TFormulaRequest& req) {
  return req.Code ? std::string(req.Code) : std::string();
}

// --- UDP -------------------------------------------------------------------------------------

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

// One socket of a call together with its connected flag: connected to 127.0.0.1 at a port when
// created, sends only while connected, disconnects when connected and frees the socket at the end.
class CallSocket {
 public:
  CallSocket(platform::Env& env, std::uint16_t port);
  ~CallSocket();
  CallSocket(const CallSocket&) = delete;
  CallSocket& operator=(const CallSocket&) = delete;

  bool connected() const { return connected_; }
  void SendIfConnected(std::string_view text);

 private:
  TLUDPTest udp_;
  bool connected_ = false;
};

}  // namespace vorlix
