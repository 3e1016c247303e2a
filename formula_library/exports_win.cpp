// The exported functions of VORLIX.dll: stdcall, named and numbered by VORLIX.def, in
// its order. Each is thin:
// it hands the request to the logic with the system context; the logic's frame (RunExport) keeps
// every exception inside the DLL.
#include <windows.h>

#include "formula_library/circle_price.h"
#include "formula_library/csv_import.h"
#include "formula_library/cut_price.h"
#include "formula_library/day_cut.h"
#include "formula_library/list_exports.h"
#include "formula_library/lunar.h"
#include "formula_library/rotation_exports.h"
#include "formula_library/time_list.h"
#include "formula_library/zero_point.h"
#include "platform/env.h"

namespace {

// The logic with the system context; -1 when that context cannot be built (memory running out
// at the first call), as for any other failure before the logic runs.
template <typename Logic>
int Call(Logic logic, vorlix::TFormulaRequest* req) noexcept {
  platform::Env* env = platform::Env::TryDefault();
  return env == nullptr ? -1 : logic(*env, req);
}

}  // namespace

extern "C" {

// Nothing is prepared when the DLL is loaded and nothing is released when it is unloaded: the
// socket library is started by the calls that need a socket (see platform/udp.h), so no other
// DLL is loaded while the host holds the loader lock.
BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

int __stdcall getZeroP_shift(vorlix::TFormulaRequest* req) {
  return Call(vorlix::GetZeroPShift, req);
}

int __stdcall getZeroP(vorlix::TFormulaRequest* req) { return Call(vorlix::GetZeroP, req); }

int __stdcall setZeroP_shift(vorlix::TFormulaRequest* req) {
  return Call(vorlix::SetZeroPShift, req);
}

int __stdcall setZeroP(vorlix::TFormulaRequest* req) { return Call(vorlix::SetZeroP, req); }

int __stdcall GZ_KLine(vorlix::TFormulaRequest* req) { return Call(vorlix::GzKLine, req); }

// Five plain arguments and no calculation record; the logic throws nothing.
int __stdcall GetGanZhi(int year, int month, int day, int hour, vorlix::TGanZhiInfo* info) {
  return vorlix::GetGanZhi(year, month, day, hour, info);
}

int __stdcall S_CutPrice(vorlix::TFormulaRequest* req) { return Call(vorlix::SCutPrice, req); }

int __stdcall ExtData_IMPORT2(vorlix::TFormulaRequest* req) {
  return Call(vorlix::ExtDataImport2, req);
}

int __stdcall circle24_Price(vorlix::TFormulaRequest* req) {
  return Call(vorlix::Circle24Price, req);
}

int __stdcall RA_Price(vorlix::TFormulaRequest* req) { return Call(vorlix::RaPrice, req); }

int __stdcall RA_Time(vorlix::TFormulaRequest* req) { return Call(vorlix::RaTime, req); }

int __stdcall BA_Price(vorlix::TFormulaRequest* req) { return Call(vorlix::BAPrice, req); }

int __stdcall TWLIST_CD_Sorvane3(vorlix::TFormulaRequest* req) {
  return Call(vorlix::TwListCdSorvane3, req);
}

int __stdcall TWLIST_CD1(vorlix::TFormulaRequest* req) { return Call(vorlix::TwListCd1, req); }

int __stdcall TWLIST_15_Check(vorlix::TFormulaRequest* req) {
  return Call(vorlix::TwList15Check, req);
}

int __stdcall TWLIST_15new(vorlix::TFormulaRequest* req) { return Call(vorlix::TwList15New, req); }

int __stdcall TWLIST_15(vorlix::TFormulaRequest* req) { return Call(vorlix::TwList15, req); }

}  // extern "C"
