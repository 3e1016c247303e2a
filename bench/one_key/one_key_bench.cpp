// The exports that read one key of a parameter file, each with a large file (10,000 entries in
// the data file, 1,000 in the INI section, the instrument's entry last) and with a one-entry file,
// beside the floor of the large file: reading it, checking its CRC where it has one and one pass
// over its bytes (TWLIST_CD_Sorvane3 reads the rate file of the same size as well). Goal:
// Export/large <= 1.5 x (Floor/large + Export/one).
//
//   build/release/bench/one_key/one_key_bench --benchmark_repetitions=5 \
//       --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "common/contract.h"
#include "common/time_text.h"
#include "formula_library/circle_price.h"
#include "formula_library/cut_price.h"
#include "formula_library/day_cut.h"
#include "formula_library/rotation_exports.h"
#include "formula_library/time_list.h"
#include "formula_library/zero_point.h"
#include "geometry/crc32.h"
#include "geometry/dat_file.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"
#include "tests/support/request_builder.h"

namespace {

constexpr int kDatEntries = 10000;
constexpr int kIniEntries = 1000;
constexpr std::int32_t kBars = 60;  // enough for every export (BA_Price needs 53)
const std::string kCode = "600000.SH";

using Logic = int (*)(platform::Env&, const vorlix::TFormulaRequest*);

struct Export {
  const char* name;
  Logic logic;
  const char* file;
  const char* section;
  const char* value;
  bool dat;
};

const Export kExports[] = {
    {"getZeroP", vorlix::GetZeroP, common::kZeroPointFile, common::kZeroPointSection, "250314.0930",
     true},
    {"RA_Price", vorlix::RaPrice, common::kRotationFile, "ZP_RA_Cut_Price", "10,1.1,0.9,buy,1.2,45",
     false},
    {"RA_Time", vorlix::RaTime, common::kRotationFile, "ZP_RA_Cut_Time",
     "202503140930,202503150930,3", false},
    {"S_CutPrice", vorlix::SCutPrice, common::kRotationFile, "ShortCutPrice", "10", false},
    {"BA_Price", vorlix::BAPrice, common::kRotationFile, "BA_Price", "10", false},
    {"circle24_Price", vorlix::Circle24Price, "circleVorlix.ini", "circlePrice24", "10,1,1,1",
     false},
    {"TWLIST_15", vorlix::TwList15, "vorlix_15.ini", "BaseAngleTime", "250314.0930", false},
    {"TWLIST_CD1", vorlix::TwListCd1, common::kDayCutDateFile, common::kTagDayCut, "250314", false},
    {"TWLIST_CD_Sorvane3", vorlix::TwListCdSorvane3, common::kDayCutDateFile, common::kTagDayCut,
     "250314", false},
};

std::string OtherCode(int i) { return std::to_string(100000 + i) + ".SZ"; }

// The export's file in the data folder: `entries` entries, the instrument's last. The day-cut
// exports also find a rate file of the same size.
std::string WriteFile(vx_test::FakeEnv& env, const Export& e, int entries) {
  const std::string folder = env.Folder() + common::kDataFolderName;
  platform::CreateDirectories(folder);
  const std::string path = folder + platform::PathSeparator() + e.file;
  if (e.dat) {
    TDatSection s{e.section, {}};
    for (int i = 0; i + 1 < entries; ++i) s.lines.push_back(OtherCode(i) + "=" + e.value);
    s.lines.push_back(kCode + "=" + e.value);
    platform::ReplaceFileAtomically(path, EncodeDatImage({s}));
    return path;
  }
  auto ini = [&](const char* value) {
    std::string text = "[" + std::string(e.section) + "]\r\n";
    for (int i = 0; i + 1 < entries; ++i) text += OtherCode(i) + "=" + value + "\r\n";
    text += kCode + "=" + value + "\r\n";
    return text;
  };
  platform::ReplaceFileAtomically(path, ini(e.value));
  if (e.file == std::string(common::kDayCutDateFile)) {
    platform::ReplaceFileAtomically(folder + platform::PathSeparator() + common::kDayCutRateFile,
                                    ini("0.1,ON,1.1,0.9"));
  }
  return path;
}

void CallExport(benchmark::State& state, const Export& e, int entries) {
  vx_test::SinkEnv env;  // UDP_Port 8180 and the trace port: no datagram leaves the run
  const std::string key = common::RegistryKeyPath(env);
  env.registry_.Set(key, "UDP_Port", "8180");
  env.registry_.Set(key, "Pr_ID_Port", "8181");
  env.registry_.Set(key, "RunID", "1741940000");
  env.registry_.Set(key, "ServiceStatus", std::to_string(common::WallClockSeconds(env.clock_.now)));
  WriteFile(env, e, entries);
  vx_test::RequestBuilder rb(kBars, kCode);
  std::vector<vorlix::TBar> bars(kBars + 4);
  rb.get()->Bars = bars.data();
  for (std::int32_t i = 0; i < kBars; ++i) {
    rb.param1()[i] = 30.0f;
    rb.param2()[i] = 1.0f;
    bars[i].Time = 1741944600u + 86400u * static_cast<std::uint32_t>(i);
    bars[i].Close = 10.0f + static_cast<float>(i);
  }
  std::vector<float> param3(kBars + 4, 24.0f);  // TWLIST_CD1: the zero date from the INI file
  std::vector<float> param4(kBars + 4, 15.0f);  // TWLIST_15's switch
  rb.get()->Param3 = param3.data();
  rb.get()->Param4 = param4.data();
  for (auto _ : state) {
    benchmark::DoNotOptimize(e.logic(env, rb.get()));
  }
}

// Reading the file, its CRC (data file), one pass over its bytes.
void Floor(benchmark::State& state, const Export& e) {
  vx_test::FakeEnv env;
  const std::string path = WriteFile(env, e, e.dat ? kDatEntries : kIniEntries);
  for (auto _ : state) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    std::uint32_t sum = 0;
    if (e.dat) sum = Crc32(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size() - 4);
    for (char c : bytes) sum += (c == '\n');
    benchmark::DoNotOptimize(sum);
  }
}

const bool kRegistered = [] {
  for (const Export& e : kExports) {
    const int large = e.dat ? kDatEntries : kIniEntries;
    benchmark::RegisterBenchmark((std::string(e.name) + "/floor/large").c_str(),
                                 [&e](benchmark::State& s) { Floor(s, e); });
    benchmark::RegisterBenchmark((std::string(e.name) + "/export/large").c_str(),
                                 [&e, large](benchmark::State& s) { CallExport(s, e, large); });
    benchmark::RegisterBenchmark((std::string(e.name) + "/export/one").c_str(),
                                 [&e](benchmark::State& s) { CallExport(s, e, 1); });
  }
  return true;
}();

}  // namespace
