#pragma once
// The zero-point exports: getZeroP and getZeroP_shift read an instrument's zero point and its
// shift per chart period into the result series; setZeroP and setZeroP_shift store them.
//
// Files in the data folder (each access through one TDatFile):
//   "vorlix_15.dat",       section "BaseAngleTime":  key = instrument code, value = the
//                                                    zero-point value (common/contract.h)
//   "vorlix_15_shift.dat", section "zeroPointShift": key = ShiftKey(code, ShiftSuffixTable(type)),
//                                                    value = signed decimal integer
//
// Return values:
//   getZeroP        1 done (also with nothing stored or a text that does not convert),
//                  -1 null request, Results missing or BarCount outside 0..61440, or an error
//   getZeroP_shift  1 a stored shift converted, 0 nothing stored / no conversion / Results
//                   missing or BarCount outside 0..61440, -1 null request or an error
//   setZeroP,       1 stored, -1 null request, arguments missing (Param1 or, for setZeroP,
//   setZeroP_shift    Param2 absent, Param1Start not negative), a value that is not a finite
//                     number in range, an instrument code that cannot be a key, or a failed save
// A result series shorter than three elements gets only the elements it has.

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

int GetZeroP(platform::Env& env, const TFormulaRequest* req);
int GetZeroPShift(platform::Env& env, const TFormulaRequest* req);
int SetZeroP(platform::Env& env, const TFormulaRequest* req);
int SetZeroPShift(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
