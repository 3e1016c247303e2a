// A stand-in for the charting host: loads the real VORLIX.dll by name from a given folder and
// calls its exports with real records.
//
//   vorlix_host <dll folder> selftest
//       the end-to-end check: registry values, calls by name and by ordinal, results, the log
//       file beside the DLL, the data folder and the datagrams received on 127.0.0.1.
//       Exit code 0 when every check passed.
//   vorlix_host <dll folder> call <export | #ordinal> <code> <data type>
//               [--bars N] [--p1 V] [--p2 V] [--p1start N]
//       one call; prints "return=<n>" and "results=<r0>,<r1>,..." (default 3 bars, Param1Start
//       -1, series filled with 0 unless --p1/--p2 set element 0).
//       [--time T] [--step S]: bar i gets the Time T + i * S (default 0 and 0).
//       [--closes V,V,...]: the Close of the last bars, last element last (others 0).
//   vorlix_host <dll folder> ganzhi <year> <month> <day> <hour> [null]
//       GetGanZhi with a TGanZhiInfo record (or a null pointer); prints "return=<n>" and
//       "bytes=<b0>,...,<b22>" (the record starts as 0xAA bytes).
//   vorlix_host <dll folder> reg-set <name> <value> | reg-set-now <name> | reg-get <name> |
//               reg-del <name>
//       values under the DLL's registry key below HKEY_CURRENT_USER (VorlixDll::key);
//       reg-set-now writes the current local wall-clock time in seconds (a fresh heartbeat).
//   vorlix_host <dll folder> bench [iterations] [--rounds N] [--baseline <dll folder>]
//       times TWLIST_15new through the DLL: a call with 61440 bars, the fixed part (0 bars), the
//       fixed part's system calls made bare, a read of the DLL's version resource from its
//       file, and the scan as the difference; medians over N rounds (default 9). With
//       --baseline, the VORLIX.dll of that folder is loaded as well and its fixed part is timed
//       in the same rounds, alternating with the one under test.
//       Before that, getZeroP the same way with a one-entry and a 10,000-entry vorlix_15.dat in
//       each DLL's data folder, beside the floor of the large file (reading it and its CRC).
//   vorlix_host <file> zero-point-file <entries>
//       writes the bench's zero-point data file of that many entries, its instrument last.
//   vorlix_host <dll folder> listen <port> <milliseconds> [<stop file>]
//       binds 127.0.0.1:<port> (0: a free port), prints "listening on 127.0.0.1:<port>", then
//       each datagram received, escaped, one a line, until the time is up or, once the stop
//       file exists, nothing more is queued.
#include <windows.h>
#include <winsock2.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "common/contract.h"
#include "geometry/crc32.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/win_handle.h"
#include "platform/win_text.h"
#include "tests/support/bare_datagram.h"
#include "tests/support/udp_receiver.h"
#include "tests/support/vorlix_dll.h"

namespace vx_test {
namespace {

using vx_test::Check;
using vx_test::CheckText;
using vx_test::Escape;
using vx_test::Export;
using vx_test::LocalNowSeconds;
using Record = vx_test::HostRecord;
using Library = vx_test::VorlixDll;

const char* const kNames[] = {"getZeroP_shift", "getZeroP",        "setZeroP_shift",
                              "setZeroP",       "TWLIST_15_Check", "TWLIST_15new"};
const int kOrdinals[] = {1, 2, 3, 4, 15, 16};

std::string Join(const std::vector<float>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) {
    char b[32];
    std::snprintf(b, sizeof b, "%s%g", i ? "," : "", static_cast<double>(v[i]));
    s += b;
  }
  return s;
}

// --- self test ---------------------------------------------------------------------------------

std::string Datagram(vx_test::UdpReceiver& r, int ms = 3000) { return vx_test::ReceiveText(r, ms); }

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

int SelfTest(Library& lib) {
  std::printf("library %s, version %s\n", lib.path.c_str(), lib.version.c_str());
  CheckText(lib.version, kTestFileVersion, "FileVersion of the DLL's version resource");
  wchar_t cwd[MAX_PATH];
  GetCurrentDirectoryW(MAX_PATH, cwd);
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const std::string cwd_text = platform::Narrow(cwd);
  const std::string exe_folder = platform::FolderOf(platform::Narrow(exe));
  Check(_stricmp(platform::FolderOf(lib.path).c_str(), lib.folder.c_str()) == 0,
        "DLL loaded from " + platform::FolderOf(lib.path));
  Check(_stricmp(lib.folder.c_str(), exe_folder.c_str()) != 0 &&
            _stricmp(lib.folder.c_str(), (cwd_text + "\\").c_str()) != 0,
        "DLL folder is neither the host's folder nor the current folder");

  Export fn[6];
  for (int i = 0; i < 6; ++i) {
    fn[i] = lib.ByName(kNames[i]);
    Check(fn[i] != nullptr, std::string("GetProcAddress ") + kNames[i]);
    Check(lib.ByOrdinal(kOrdinals[i]) == fn[i],
          std::string(kNames[i]) + " at ordinal " + std::to_string(kOrdinals[i]));
  }
  for (const char* absent : {"_TWLIST_15new@4", "TWLIST_15new@4", "ra_price"}) {
    Check(lib.ByName(absent) == nullptr, std::string("no export ") + absent);
  }
  if (vx_test::g_failures) return 1;
  const Export getZeroP_shift = fn[0], getZeroP = fn[1], setZeroP_shift = fn[2], setZeroP = fn[3],
               TWLIST_15_Check = fn[4], TWLIST_15new = fn[5];

  vx_test::UdpReceiver status, ident;
  Check(status.Bind("127.0.0.1", 0) && ident.Bind("127.0.0.1", 0), "listeners on 127.0.0.1");
  auto reg = platform::NewSystemRegistry();
  vx_test::WriteCentreValues(*reg, lib.key, status.Port(), ident.Port());
  const std::string log_path = lib.folder + "error_log.txt";
  const std::string db = lib.folder + "vorlixDB\\";
  platform::RemoveFile(log_path);
  const std::string id_datagram = "1741940000:VorlixDLL:Pr_ID=600000.SH_6\r\n";

  {  // The marker scan with a running centre.
    Record r(4);
    const float in[] = {5, 0, 211, 211};
    std::copy(in, in + 4, r.param1().begin());
    Check(TWLIST_15new(r.get()) == 1, "TWLIST_15new returns 1");
    CheckText(Join(r.Results()), "0,0,99,99", "TWLIST_15new marks");
    Check(r.results()[4] == 777.0f, "nothing written past BarCount");
    CheckText(Datagram(ident), id_datagram, "identification datagram");
    Check(!status.Receive(200), "no status text while the centre runs");
    std::string log;
    Check(platform::ReadWholeFile(log_path, log) && log.empty(),
          "error_log.txt created empty beside the DLL");
  }
  {  // A stale heartbeat.
    reg->WriteString(lib.key, "ServiceStatus", std::to_string(LocalNowSeconds() - 1000));
    Record r(3, "000001.SZ", 1);
    Check(TWLIST_15_Check(r.get()) == 1, "TWLIST_15_Check returns 1");
    CheckText(Join(r.Results()), "-66,-66,-66", "TWLIST_15_Check fills -66");
    CheckText(Datagram(status), "Orvantis exe is not running!", "heartbeat status text");
    CheckText(Datagram(ident), "1741940000:VorlixDLL:Pr_ID=000001.SZ\r\n",
              "identification datagram without suffix for data type 1");
    reg->WriteString(lib.key, "ServiceStatus", std::to_string(LocalNowSeconds()));
  }
  {  // Guard.
    Record r(2);
    r.req().BarCount = 61441;
    Check(TWLIST_15new(r.get()) == 1, "guard refusal returns 1");
    CheckText(Datagram(status), "AV:NumData=61441", "guard status text");
    CheckText(Datagram(ident), id_datagram, "identification datagram after the guard");
    std::string log;
    platform::ReadWholeFile(log_path, log);
    Check(EndsWith(log, ":AV-guard: NumData out of range: 61441\r\n"),
          "guard log line: " + Escape(log));
    Check(r.results()[0] == 777.0f, "guard leaves Results untouched");
  }
  Check(TWLIST_15new(nullptr) == -1 && getZeroP(nullptr) == -1, "null request returns -1");
  {  // Zero point round trip through the real file.
    Record w(3);
    w.param1()[0] = 50606;
    w.param2()[0] = 1500;
    Check(setZeroP(w.get()) == 1, "setZeroP returns 1");
    Check(platform::FileExists(db + "vorlix_15.dat"), "vorlixDB\\vorlix_15.dat written");
    Record r(3);
    Check(getZeroP(r.get()) == 1, "getZeroP returns 1");
    CheckText(Join(r.Results()), "0,50606,1500", "getZeroP reads the stored zero point");
    Record o(3);
    Check(lib.ByOrdinal(2)(o.get()) == 1 && Join(o.Results()) == "0,50606,1500",
          "getZeroP called by ordinal 2");
  }
  {  // Shift round trip.
    Record w(3);
    w.param1()[0] = -2.5f;
    Check(setZeroP_shift(w.get()) == 1, "setZeroP_shift returns 1");
    Check(platform::FileExists(db + "vorlix_15_shift.dat"),
          "vorlixDB\\vorlix_15_shift.dat written");
    Record r(3);
    Check(getZeroP_shift(r.get()) == 1, "getZeroP_shift returns 1");
    CheckText(Join(r.Results()), "0,-2,0", "getZeroP_shift reads the stored shift");
    Record t(3, "600000.SH", 2);
    Check(getZeroP_shift(t.get()) == 0 && Join(t.Results()) == "0,0,0",
          "tick charts use the bare code as key (nothing stored there)");
  }
  {  // Failure paths stay inside the DLL.
    reg->WriteString(lib.key, "Pr_ID_Port", "x");
    Record r(3);
    Check(TWLIST_15new(r.get()) == -1, "port text x: TWLIST_15new returns -1");
    std::string log;
    platform::ReadWholeFile(log_path, log);
    Check(
        EndsWith(log, ":TOP Exception: EConvertError - \"x\" is an invalid integer\r\n"),
        "conversion error logged: " + Escape(log.substr(log.size() > 120 ? log.size() - 120 : 0)));
    reg->WriteString(lib.key, "Pr_ID_Port", std::to_string(ident.Port()));
    Check(!ident.Receive(200), "nothing sent after the conversion error");

    platform::OwnedKey k;
    const DWORD dword = 5;
    RegCreateKeyExW(HKEY_CURRENT_USER, platform::Widen(lib.key.substr(1)).c_str(), 0, nullptr, 0,
                    KEY_WRITE, nullptr, k.Out(), nullptr);
    RegSetValueExW(k.get(), L"ServiceStatus", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dword),
                   4);
    k.Reset();
    Check(TWLIST_15_Check(r.get()) == -1, "a value that is not text: TWLIST_15_Check returns -1");
    platform::ReadWholeFile(log_path, log);
    Check(log.find(":TOP Exception: ERegistryException - ") != std::string::npos,
          "registry error logged");
  }
  vx_test::DeleteCentreValues(*reg, lib.key);
  return vx_test::ReportFailures();
}

// --- command line ------------------------------------------------------------------------------

int Call(Library& lib, int argc, char** argv) {
  if (argc < 6) return 2;
  const std::string name = argv[3];
  Export fn =
      name[0] == '#' ? lib.ByOrdinal(std::atoi(name.c_str() + 1)) : lib.ByName(name.c_str());
  if (!fn) {
    std::fprintf(stderr, "no export %s\n", name.c_str());
    return 2;
  }
  int bars = 3;
  float p1 = 0, p2 = 0;
  int p1start = -1;
  std::uint32_t time0 = 0, step = 0;
  std::vector<float> closes;  // closes of the last bars, last element last
  for (int i = 6; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--bars")
      bars = std::atoi(argv[i + 1]);
    else if (opt == "--p1")
      p1 = static_cast<float>(std::atof(argv[i + 1]));
    else if (opt == "--p2")
      p2 = static_cast<float>(std::atof(argv[i + 1]));
    else if (opt == "--p1start")
      p1start = std::atoi(argv[i + 1]);
    else if (opt == "--time")
      time0 = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (opt == "--step")
      step = static_cast<std::uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
    else if (opt == "--closes")
      for (const char* p = argv[i + 1]; *p;) {
        char* end = nullptr;
        closes.push_back(std::strtof(p, &end));
        p = (*end == ',') ? end + 1 : end + std::strlen(end);
      }
  }
  Record r(bars, argv[4], std::atoi(argv[5]));
  r.req().Param1Start = p1start;
  r.results().assign(r.results().size(), 0.0f);
  if (!r.param1().empty()) r.param1()[0] = p1;
  if (!r.param2().empty()) r.param2()[0] = p2;
  for (size_t i = 0; i < r.bars().size(); ++i)
    r.bars()[i].Time = time0 + static_cast<std::uint32_t>(i) * step;
  if (bars > 0 && closes.size() <= static_cast<size_t>(bars)) {
    for (size_t j = 0; j < closes.size(); ++j)
      r.bars()[static_cast<size_t>(bars) - closes.size() + j].Close = closes[j];
  }
  const int ret = fn(r.get());
  std::printf("return=%d\nresults=%s\n", ret, Join(r.Results()).c_str());
  return 0;
}

// GetGanZhi takes five plain arguments: the date, the hour and the record to fill.
int GanZhi(Library& lib, int argc, char** argv) {
  if (argc < 7) return 2;
  using GanZhiExport = int(__stdcall*)(int, int, int, int, unsigned char*);
  const auto fn = lib.ByName<GanZhiExport>("GetGanZhi");
  if (!fn) {
    std::fprintf(stderr, "no export GetGanZhi\n");
    return 2;
  }
  unsigned char record[23];
  std::memset(record, 0xAA, sizeof record);
  const bool null_record = argc > 7 && std::string(argv[7]) == "null";
  const int ret = fn(std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]),
                     null_record ? nullptr : record);
  std::string bytes;
  for (size_t i = 0; i < sizeof record; ++i) {
    if (i) bytes += ',';
    bytes += std::to_string(record[i]);
  }
  std::printf("return=%d\nbytes=%s\n", ret, bytes.c_str());
  return 0;
}

int Registry(Library& lib, int argc, char** argv) {
  const std::string cmd = argv[2];
  if (argc < 4) return 2;
  auto reg = platform::NewSystemRegistry();
  if (cmd == "reg-set" && argc >= 5) {
    reg->WriteString(lib.key, argv[3], argv[4]);
  } else if (cmd == "reg-set-now") {
    reg->WriteString(lib.key, argv[3], std::to_string(LocalNowSeconds()));
  } else if (cmd == "reg-get") {
    const auto v = reg->ReadString(lib.key, argv[3]);
    std::printf("%s\n", v ? v->c_str() : "<missing>");
  } else if (cmd == "reg-del") {
    reg->DeleteValue(lib.key, argv[3]);
  } else {
    return 2;
  }
  return 0;
}

double Seconds() {
  LARGE_INTEGER f, c;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&c);
  return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n == 0 ? 0.0 : (n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2);
}

// Another VORLIX.dll, loaded by its full path beside the one under test (the loader would hand
// back the loaded module for the bare name), for a baseline in the same run.
HMODULE LoadBaseline(const Library& lib, const std::string& folder) {
  const HMODULE m = LoadLibraryExW(platform::Widen(folder + "VORLIX.dll").c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (!m || m == lib.module) {
    std::fprintf(stderr, "cannot load a second VORLIX.dll from %s\n", folder.c_str());
    return nullptr;
  }
  return m;
}

Export ExportOf(HMODULE m, const char* name) {
  return reinterpret_cast<Export>(reinterpret_cast<void*>(GetProcAddress(m, name)));
}

// The best of five batches of `iterations` calls, per call; `drain` runs after each batch.
double BestPerCall(int iterations, const std::function<void()>& body,
                   const std::function<void()>& drain) {
  body();
  drain();
  double best = 1e9;
  for (int batch = 0; batch < 5; ++batch) {
    const double t0 = Seconds();
    for (int i = 0; i < iterations; ++i) body();
    best = std::min(best, (Seconds() - t0) / iterations);
    drain();
  }
  return best;
}

// --- getZeroP with a large data file -------------------------------------------------------------

constexpr int kZeroPointEntries = 10000;

// The zero-point file image with `entries` entries, the bench record's instrument last.
std::string ZeroPointImage(int entries) {
  TDatSection s{common::kZeroPointSection, {}};
  for (int i = 0; i + 1 < entries; ++i) {
    s.lines.push_back(std::to_string(100000 + i) + ".SZ=250314.0930");
  }
  s.lines.push_back("600000.SH=250314.0930");
  return EncodeDatImage({s});
}

std::string ZeroPointPath(const std::string& dll_folder) {
  return dll_folder + common::kDataFolderName + "\\" + common::kZeroPointFile;
}

// The zero-point-file command: the file of argv[3] entries at the path argv[1].
int ZeroPointFile(int argc, char** argv) {
  if (argc < 4) return 2;
  const std::string path = argv[1];
  platform::CreateDirectories(platform::FolderOf(path));
  platform::ReplaceFileAtomically(path, ZeroPointImage(std::atoi(argv[3])));
  return 0;
}

// Writes the file through the zero-point-file command of a process of its own, as the centre
// writes it for the host: 10,000 entries made in this process would leave free blocks of the
// file's size in the C runtime's heap, which the DLL shares with this host, and its calls would
// find one ready where a host may have none.
bool WriteZeroPointFileElsewhere(const std::string& path, int entries) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  std::wstring command = L"\"" + std::wstring(exe) + L"\" \"" + platform::Widen(path) +
                         L"\" zero-point-file " + std::to_wstring(entries);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &process)) {
    return false;
  }
  const platform::OwnedHandle thread(process.hThread), child(process.hProcess);
  WaitForSingleObject(child.get(), INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(child.get(), &code);
  return code == 0;
}

// What reading one entry of the file cannot do without: opening it, reading it whole into memory
// that is kept from call to call (`buffer`), closing it and its CRC.
std::uint32_t ReadFileAndCrc(const std::wstring& path, std::string& buffer) {
  DWORD got = 0;
  {
    const platform::OwnedFile f(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    LARGE_INTEGER size{};
    GetFileSizeEx(f.get(), &size);
    buffer.resize(static_cast<size_t>(size.QuadPart));
    ::ReadFile(f.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr);
  }
  return got < 4 ? 0 : Crc32(reinterpret_cast<const unsigned char*>(buffer.data()), got - 4);
}

// One DLL's getZeroP in the zero-point bench: its data folder and its times per round.
struct ZeroPointSubject {
  const char* name;
  Export fn;
  std::string folder;
  std::vector<double> one = {}, large = {}, ratio = {};
};

// getZeroP with a one-entry and a kZeroPointEntries-entry vorlix_15.dat beside each DLL, and the
// floor of the large file (ReadFileAndCrc), in interleaved rounds; each round alternates which DLL
// goes first. Goal: large <= 1.5 x (one entry + floor).
void BenchZeroPoint(std::vector<ZeroPointSubject> subjects, int iterations, int rounds,
                    const std::function<void()>& drain) {
  const std::string files = subjects[0].folder + common::kDataFolderName + "\\";
  const std::string one_file = files + "bench_zero_point_1.dat";
  const std::string large_file = files + "bench_zero_point_large.dat";
  if (!WriteZeroPointFileElsewhere(one_file, 1) ||
      !WriteZeroPointFileElsewhere(large_file, kZeroPointEntries)) {
    std::fprintf(stderr, "cannot write the zero-point files of the bench\n");
    return;
  }
  const std::wstring large_path = platform::Widen(large_file);
  Record record(3);
  volatile std::uint32_t sink = 0;
  std::string buffer;
  std::vector<double> floor_t;
  const auto time_all = [&](int round, const std::string& file,
                            std::vector<double> ZeroPointSubject::*times) {
    for (const auto& s : subjects) {
      platform::CreateDirectories(s.folder + common::kDataFolderName);
      CopyFileW(platform::Widen(file).c_str(), platform::Widen(ZeroPointPath(s.folder)).c_str(),
                FALSE);
    }
    for (size_t k = 0; k < subjects.size(); ++k) {
      ZeroPointSubject& s = subjects[(k + static_cast<size_t>(round)) % subjects.size()];
      (s.*times).push_back(BestPerCall(
          iterations, [&] { s.fn(record.get()); }, drain));
    }
  };
  for (int round = 0; round < rounds; ++round) {
    time_all(round, one_file, &ZeroPointSubject::one);
    time_all(round, large_file, &ZeroPointSubject::large);
    floor_t.push_back(BestPerCall(
        iterations, [&] { sink = ReadFileAndCrc(large_path, buffer); }, drain));
    for (auto& s : subjects) s.ratio.push_back(s.large.back() / (s.one.back() + floor_t.back()));
  }
  const double floor = Median(floor_t);
  std::printf("getZeroP, vorlix_15.dat of %d entries (%zu bytes) against one entry:\n",
              kZeroPointEntries, buffer.size());
  std::printf("read + CRC of the large file: %.1f us\n", floor * 1e6);
  for (const auto& s : subjects) {
    std::printf(
        "%-10s  one entry %.1f us, %d entries %.1f us: large / (one + read + CRC) = %.2f "
        "(median of the rounds' ratios %.2f)\n",
        s.name, Median(s.one) * 1e6, kZeroPointEntries, Median(s.large) * 1e6,
        Median(s.large) / (Median(s.one) + floor), Median(s.ratio));
  }
  for (const auto& s : subjects) platform::RemoveFile(ZeroPointPath(s.folder));
  platform::RemoveFile(one_file);
  platform::RemoveFile(large_file);
}

int Bench(Library& lib, int argc, char** argv) {
  int iterations = 200;
  int rounds = 9;
  std::string baseline_folder;
  for (int i = 3; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--baseline" && i + 1 < argc) {
      baseline_folder = argv[++i];
      if (baseline_folder.back() != '\\' && baseline_folder.back() != '/') baseline_folder += '\\';
    } else if (a == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else {
      iterations = std::max(1, std::atoi(argv[i]));
    }
  }
  const Export fn = lib.ByName("TWLIST_15new");
  const HMODULE base_module =
      baseline_folder.empty() ? nullptr : LoadBaseline(lib, baseline_folder);
  if (!baseline_folder.empty() && !base_module) return 1;
  const Export base = base_module ? ExportOf(base_module, "TWLIST_15new") : nullptr;
  vx_test::UdpReceiver status, ident;
  status.Bind("127.0.0.1", 0);
  ident.Bind("127.0.0.1", 0);
  auto reg = platform::NewSystemRegistry();
  vx_test::WriteCentreValues(*reg, lib.key, status.Port(), ident.Port());
  const auto drain = [&] {
    ident.Drain(0, 0);
    status.Drain(0, 0);
  };
  std::vector<ZeroPointSubject> subjects = {{"under test", lib.ByName("getZeroP"), lib.folder}};
  if (base_module) {
    subjects.push_back({"baseline", ExportOf(base_module, "getZeroP"), baseline_folder});
  }
  BenchZeroPoint(std::move(subjects), iterations, rounds, drain);
  Record full(61440);
  std::uint32_t x = 42;
  for (int i = 0; i < 61440; ++i) {
    x = x * 1664525u + 1013904223u;
    full.param1()[static_cast<size_t>(i)] = static_cast<float>(170 + x % 9999831u);
  }
  Record none(0);
  const auto time = [&](const std::function<void()>& body) {
    return BestPerCall(iterations, body, drain);
  };
  const std::string log = lib.folder + "error_log.txt";
  const std::wstring wlog = platform::Widen(log);
  const sockaddr_in peer = vx_test::LoopbackPeer(ident.Port());
  const std::string payload = "1741940000:VorlixDLL:Pr_ID=600000.SH_6\r\n";
  const std::vector<std::string> names = {"UDP_Port", "Pr_ID_Port", "RunID", "ServiceStatus"};
  // What a call cannot do without: the four values through one open key, the log file opened
  // and closed, the socket library taken and two sockets with one datagram.
  const auto bare = [&] {
    reg->ReadStrings(lib.key, names);
    HANDLE f = CreateFileW(wlog.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    CloseHandle(f);
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    vx_test::TwoSocketsOneDatagram(peer, payload);
    WSACleanup();
  };

  // Rounds interleave the timings (and alternate which DLL goes first) so that a change in the
  // machine's load falls on both alike; medians over the rounds are reported.
  std::vector<double> full_t, fixed_t, bare_t, version_t, base_t, ratio_t;
  for (int r = 0; r < rounds; ++r) {
    full_t.push_back(time([&] { fn(full.get()); }));
    double fixed = 0, baseline = 0;
    if (base && r % 2) baseline = time([&] { base(none.get()); });
    fixed = time([&] { fn(none.get()); });
    if (base && !(r % 2)) baseline = time([&] { base(none.get()); });
    fixed_t.push_back(fixed);
    bare_t.push_back(time(bare));
    version_t.push_back(time([&] { FileVersionOf(lib.path); }));
    if (base) {
      base_t.push_back(baseline);
      ratio_t.push_back(fixed / baseline);
      std::printf("round %d: fixed part %.1f us, baseline %.1f us (%.2fx)\n", r + 1, fixed * 1e6,
                  baseline * 1e6, fixed / baseline);
    }
  }
  const double t_full = Median(full_t);
  const double t_fixed = Median(fixed_t);
  const double t_bare = Median(bare_t);
  const double scan = t_full - t_fixed;
  std::printf("medians over %d rounds of 5 x %d calls (best batch per round):\n", rounds,
              iterations);
  std::printf("call with 61440 bars: %.1f us\n", t_full * 1e6);
  std::printf("fixed part (0 bars):  %.1f us\n", t_fixed * 1e6);
  std::printf("bare system calls:    %.1f us (fixed part / bare = %.2f)\n", t_bare * 1e6,
              t_fixed / t_bare);
  std::printf("scan:                 %.1f us = %.1f M bars/s\n", scan * 1e6, 61440.0 / scan / 1e6);
  // One read of the version from the DLL's file: the library reads it at the first call that
  // asks and keeps it for the rest of its load, so every later call saves this.
  std::printf("version read from the DLL's file: %.1f us\n", Median(version_t) * 1e6);
  if (base) {
    std::printf(
        "baseline fixed part:  %.1f us (fixed part / baseline = %.2f; median of the "
        "rounds' ratios %.2f)\n",
        Median(base_t) * 1e6, t_fixed / Median(base_t), Median(ratio_t));
  }
  vx_test::DeleteCentreValues(*reg, lib.key);
  return 0;
}

int Listen(int argc, char** argv) {
  if (argc < 5) return 2;
  vx_test::UdpReceiver r;
  if (!r.Bind("127.0.0.1", static_cast<std::uint16_t>(std::atoi(argv[3])))) {
    std::printf("cannot bind 127.0.0.1:%s\n", argv[3]);
    return 1;
  }
  std::printf("listening on 127.0.0.1:%u\n", static_cast<unsigned>(r.Port()));
  std::fflush(stdout);
  const char* stop = argc > 5 ? argv[5] : nullptr;
  const DWORD end = GetTickCount() + static_cast<DWORD>(std::atoi(argv[4]));
  for (;;) {
    // Datagrams sent before the stop file appeared are already queued: read them all first.
    const bool stopping = stop && GetFileAttributesA(stop) != INVALID_FILE_ATTRIBUTES;
    const long left = static_cast<long>(end - GetTickCount());
    if (left <= 0 && !stopping) break;
    auto d = r.Receive(stopping ? 0 : static_cast<int>(std::min(left, 100L)));
    if (!d) {
      if (stopping) break;
      continue;
    }
    std::printf("%s\n", Escape(*d).c_str());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace
}  // namespace vx_test

using namespace vx_test;

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: vorlix_host <dll folder> "
                 "selftest|call|ganzhi|reg-set|reg-set-now|reg-get|reg-del|listen ...\n");
    return 2;
  }
  const std::string cmd = argv[2];
  if (cmd == "listen") return Listen(argc, argv);
  if (cmd == "zero-point-file") return ZeroPointFile(argc, argv);
  Library lib;
  if (!lib.Load(argv[1])) return 1;
  try {
    if (cmd == "selftest") return SelfTest(lib);
    if (cmd == "call") return Call(lib, argc, argv);
    if (cmd == "ganzhi") return GanZhi(lib, argc, argv);
    if (cmd == "bench") return Bench(lib, argc, argv);
    if (cmd.rfind("reg-", 0) == 0) return Registry(lib, argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    return 1;
  }
  std::fprintf(stderr, "unknown command %s\n", cmd.c_str());
  return 2;
}
