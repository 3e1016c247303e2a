// Arbitrary bytes as what the centre's listener reads from outside: a datagram, and a day-cut
// INI file. The one-pass INI lookup must find exactly what the INI reader finds, and no datagram
// may take the texts outside their bounds.
//
// The first input byte picks the section and key that are looked up; the rest is the input.
#include <SimpleIni.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "control_centre/listener.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const char* const kNames[] = {"DayCutSorvane", "daycutsorvane", "", "a", "A",
                                       "600000.SH",     "a b",           "x"};
  const char* section = kNames[data[0] & 7];
  const char* key = kNames[(data[0] >> 3) & 7];
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

  CSimpleIniA ini(false, false, false);
  ini.LoadData(text.data(), text.size());
  const char* want = ini.GetValue(section, key, nullptr);
  const auto got = centre::FindIniValue(text, section, key);
  if (got.has_value() != (want != nullptr)) std::abort();
  if (want && *got != want) std::abort();

  // The same bytes as a datagram of run "1" on either tab.
  for (const char* tab : {"VorlixDLL", "DayCutSorvane"}) {
    if (const auto rest = centre::AcceptedRest(text, "1", tab)) {
      const centre::CodeAndSuffix split = centre::SplitPeriodSuffix(*rest);
      if (split.code.size() + split.suffix.size() != rest->size()) std::abort();
      (void)centre::PeriodName(split.suffix);
      const centre::RateCaptions r = centre::RateCaptionsOf(*rest);
      if (rest->find(',') != std::string::npos && r.rate.size() >= rest->size()) std::abort();
      (void)centre::DayCutDateCaption(*rest);
    }
  }
  return 0;
}
