// Arbitrary bytes as the INI files of the data folder that the exports read: "Orvantis_Data.ini"
// (RA_Price, RA_Time, ShortCutPrice, BA_Price), "circleVorlix.ini" (circle24_Price),
// "vorlix_15.ini" (TwList15), "vorlix_cd.ini" and "vorlix_cd_rate.ini" (the day-cut exports).
// No value may make an export read or write outside the series of the record, let an exception
// out, or keep it from ending.
//
// Input: byte 0 picks the export; bytes 1 to 4 pick Param1 to Param4 element 0 from a table of
// values the exports give meaning to (bit 7 of byte 1: Param1 is the host's constant); byte 5
// gives the bar count (0 to 127) and, in bit 7, whether the rest is a whole file rather than the
// instrument's value. As a value, the rest's first line is the value of "600000.SH" in the
// export's section of its file, and for the day-cut exports the second line that of
// "vorlix_cd_rate.ini".
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/contract.h"
#include "common/time_text.h"
#include "formula_library/circle_price.h"
#include "formula_library/cut_price.h"
#include "formula_library/day_cut.h"
#include "formula_library/frame.h"
#include "formula_library/request.h"
#include "formula_library/rotation_exports.h"
#include "formula_library/time_list.h"
#include "platform/fs.h"
#include "tests/support/fake_env.h"

namespace {

using Export = int (*)(platform::Env&, const vorlix::TFormulaRequest*);

struct Target {
  Export call;
  const char* file;
  const char* section;
};

const Target kTargets[] = {
    {vorlix::RaPrice, "Orvantis_Data.ini", "ZP_RA_Cut_Price"},
    {vorlix::RaTime, "Orvantis_Data.ini", "ZP_RA_Cut_Time"},
    {vorlix::SCutPrice, "Orvantis_Data.ini", "ShortCutPrice"},
    {vorlix::BAPrice, "Orvantis_Data.ini", "BA_Price"},
    {vorlix::Circle24Price, "circleVorlix.ini", "circlePrice24"},
    {vorlix::TwList15, "vorlix_15.ini", "BaseAngleTime"},
    {vorlix::TwListCd1, common::kDayCutDateFile, common::kTagDayCut},
    {vorlix::TwListCdSorvane3, common::kDayCutDateFile, common::kTagDayCut},
};
constexpr std::size_t kTargetCount = sizeof kTargets / sizeof kTargets[0];

// Direction flags, step counts, the time list's switch (15) and look-back (50), the day-cut
// "from the INI file" parameter (24), and others.
constexpr float kParams[16] = {30, 90, 6, -6, 2, 0, 45, 1, 24, -1, 0.5f, 2.5f, 15, 3, 50, 7};

constexpr char kCode[] = "600000.SH";

struct Fixture {
  Fixture() {
    env.registry_.Set(vx_test::kTestKey, "UDP_Port", "8180");
    env.registry_.Set(vx_test::kTestKey, "RunID", "1741940000");
    env.registry_.Set(vx_test::kTestKey, "Pr_ID_Port", "8180");
    // A heartbeat of the fake clock's minute: the centre counts as running.
    env.registry_.Set(vx_test::kTestKey, "ServiceStatus",
                      std::to_string(common::WallClockSeconds({2025, 3, 14, 9, 30, 0, 0})));
    platform::CreateDirectories(platform::FolderOf(common::DataFilePath(env, "x")));
  }
  // A plain write: the atomic replace flushes to disk, which would slow every run.
  void Write(const char* file, const std::string& text) {
    std::ofstream(common::DataFilePath(env, file), std::ios::binary | std::ios::trunc) << text;
  }
  vx_test::SinkEnv env;  // no datagram leaves the run
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture_object;  // one folder for the whole run, removed at exit
  Fixture* const fixture = &fixture_object;
  if (size < 6) return 0;
  const Target& target = kTargets[data[0] % kTargetCount];
  const bool raw_file = (data[5] & 0x80) != 0;
  const int n = data[5] & 127;
  const std::string_view rest(reinterpret_cast<const char*>(data + 6), size - 6);

  if (raw_file) {
    fixture->Write(target.file, std::string(rest));
    fixture->Write(common::kDayCutRateFile, "");
  } else {
    const std::size_t line_end = rest.find('\n');
    const std::string_view value = rest.substr(0, line_end);
    const std::string_view second =
        line_end == std::string_view::npos ? std::string_view() : rest.substr(line_end + 1);
    fixture->Write(target.file, "[" + std::string(target.section) + "]\r\n" + kCode + "=" +
                                    std::string(value) + "\r\n");
    fixture->Write(common::kDayCutRateFile, "[" + std::string(common::kTagDayCut) + "]\r\n" +
                                                kCode + "=" + std::string(second) + "\r\n");
  }

  // Exact-size series: ASan reports any access past their ends.
  const std::int64_t day0 = common::WallClockSeconds({2025, 1, 1, 0, 0, 0, 0}) - 28800;
  std::vector<vorlix::TBar> bars(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) {
    bars[static_cast<std::size_t>(i)].Time = static_cast<std::uint32_t>(day0 + i * 86400LL);
    bars[static_cast<std::size_t>(i)].Close = 10.0f + 0.25f * static_cast<float>(i % 17);
  }
  std::vector<float> params[4];
  for (int p = 0; p < 4; ++p) {
    params[p].assign(static_cast<std::size_t>(n), kParams[data[1 + p] & 15]);
  }
  std::vector<float> results(static_cast<std::size_t>(n), 0.0f);

  vorlix::TFormulaRequest req{};
  req.Code = kCode;
  req.BarCount = n;
  req.Bars = bars.data();
  req.Param1Start = (data[1] & 0x80) ? -1 : 0;
  req.Param1 = params[0].data();
  req.Param2 = params[1].data();
  req.Param3 = params[2].data();
  req.Param4 = params[3].data();
  req.Results = results.data();
  req.DataType = 8;
  (void)target.call(fixture->env, &req);
  return 0;
}
