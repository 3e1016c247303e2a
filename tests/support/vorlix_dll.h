#pragma once
// Support for the test hosts that drive the real VORLIX.dll under Wine: loading the DLL by name
// from a given folder, looking exports up by name and by ordinal, calculation records laid out
// as the charting host lays them out, the check counters with their escaped texts, the running
// centre's registry values and datagram receipt with a timeout. Windows builds only.
//
//   vx_test::VorlixDll dll;
//   if (!dll.Load(argv[1])) return 1;
//   const vx_test::Export fn = dll.ByName("TWLIST_15new");
//   vx_test::Check(fn == dll.ByOrdinal(16), "TWLIST_15new at ordinal 16");
//   vx_test::HostRecord r(4);
//   vx_test::CheckText(std::to_string(fn(r.get())), "1", "returns 1");
//   return vx_test::ReportFailures();

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/time_text.h"
#include "formula_library/request.h"
#include "platform/env.h"
#include "platform/win_text.h"
#include "tests/support/request_builder.h"
#include "tests/support/test_key.h"
#include "tests/support/udp_receiver.h"

namespace vx_test {

using Export = int(__stdcall*)(vorlix::TFormulaRequest*);

// --- checks -------------------------------------------------------------------------------------

inline int g_failures = 0;

// A text made readable on one line: CR, LF, backslashes and other control bytes escaped.
inline std::string Escape(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\x%02x", c);
      out += b;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Prints "ok" or "FAIL" with what was checked; a failure is counted.
inline void Check(bool ok, const std::string& what) {
  std::printf("%s %s\n", ok ? "ok  " : "FAIL", what.c_str());
  if (!ok) ++g_failures;
}

inline void CheckText(const std::string& got, const std::string& want, const std::string& what) {
  Check(got == want,
        what + (got == want ? "" : ": got \"" + Escape(got) + "\", want \"" + Escape(want) + "\""));
}

// Prints the count of failures; the exit code: 0 when every check passed.
inline int ReportFailures() {
  std::printf("%d failure(s)\n", g_failures);
  return g_failures ? 1 : 0;
}

// --- the DLL ------------------------------------------------------------------------------------

// The DLL's FileVersion text from its version resource (empty when it has none).
inline std::string FileVersionOf(const std::string& path) {
  const std::wstring w = platform::Widen(path);
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(w.c_str(), &ignored);
  if (size == 0) return {};
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(w.c_str(), 0, size, block.data())) return {};
  wchar_t* text = nullptr;
  UINT len = 0;
  if (!VerQueryValueW(block.data(), L"\\StringFileInfo\\040904b0\\FileVersion",
                      reinterpret_cast<void**>(&text), &len)) {
    return {};
  }
  std::wstring v(text, len);
  while (!v.empty() && v.back() == L'\0') v.pop_back();
  return platform::Narrow(v);
}

struct VorlixDll {
  // Loads VORLIX.dll by name from the given folder only; prints why when it cannot.
  bool Load(const std::string& folder_arg) {
    folder = folder_arg;
    if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
    SetDllDirectoryW(platform::Widen(folder).c_str());
    module = LoadLibraryW(L"VORLIX.dll");
    if (!module) {
      std::fprintf(stderr, "cannot load VORLIX.dll from %s (error %lu)\n", folder.c_str(),
                   GetLastError());
      return false;
    }
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetModuleFileNameW(module, buf, MAX_PATH * 4);
    path = platform::Narrow(std::wstring(buf, n));
    version = FileVersionOf(path);
    key = kTestKeyPrefix + version;
    return true;
  }

  template <typename Fn = Export>
  Fn ByName(const char* name) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  }
  template <typename Fn = Export>
  Fn ByOrdinal(int ordinal) const {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(
        GetProcAddress(module, reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(ordinal)))));
  }

  HMODULE module = nullptr;
  std::string folder;   // with trailing backslash
  std::string path;     // the module file that was loaded
  std::string version;  // its FileVersion
  std::string key;      // its registry key below HKEY_CURRENT_USER
};

// --- records ------------------------------------------------------------------------------------

// The charting host's own records: BarCount elements and two guard elements more, the parameter
// series zero-filled, the results filled with 777.
inline constexpr RecordLayout kHostLayout{
    .series = 2, .guards = 2, .param_fill = 0.0f, .result_fill = 777.0f};

// One calculation record as the host passes it: the first `series` of Param1..Param4 point to a
// series, the others stay null.
class HostRecord : public RequestBuilder {
 public:
  explicit HostRecord(int n, const char* code = "600000.SH", int data_type = 8, int series = 2)
      : RequestBuilder(n, code, HostLayout(series)) {
    req().DataType = data_type;
  }
  HostRecord(const HostRecord&) = delete;
  HostRecord& operator=(const HostRecord&) = delete;

 private:
  static RecordLayout HostLayout(int series) {
    RecordLayout layout = kHostLayout;
    layout.series = series;
    return layout;
  }
};

// --- the running centre -------------------------------------------------------------------------

inline constexpr const char* kRunId = "1741940000";

// The local wall-clock time in seconds, as the centre writes its heartbeat.
inline std::int64_t LocalNowSeconds() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return common::WallClockSeconds(
      {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds});
}

// The values of a running centre under the DLL's key: its run id, the status and identification
// ports, and a fresh heartbeat.
inline void WriteCentreValues(platform::Registry& reg, const std::string& key,
                              std::uint16_t status_port, std::uint16_t ident_port) {
  reg.WriteString(key, "RunID", kRunId);
  reg.WriteString(key, "UDP_Port", std::to_string(status_port));
  reg.WriteString(key, "Pr_ID_Port", std::to_string(ident_port));
  reg.WriteString(key, "ServiceStatus", std::to_string(LocalNowSeconds()));
}

inline void DeleteCentreValues(platform::Registry& reg, const std::string& key) {
  for (const char* v : {"RunID", "UDP_Port", "Pr_ID_Port", "ServiceStatus"}) {
    reg.DeleteValue(key, v);
  }
}

// The next datagram within the time, or "<none>".
inline std::string ReceiveText(vx_test::UdpReceiver& r, int ms) {
  const auto d = r.Receive(ms);
  return d ? *d : std::string("<none>");
}

}  // namespace vx_test
