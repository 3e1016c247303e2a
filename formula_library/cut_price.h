#pragma once
// S_CutPrice and BA_Price: price levels from the square number spiral around the instrument's
// recent closes. Prices become spiral numbers through a zoom rate Z (spiral numbers per price
// unit): key <code> in "Orvantis_Data.ini" of the data folder, section "ShortCutPrice" or
// "BA_Price"; an empty, missing or zero value picks AutoZoomRate of the last close.
//
// S_CutPrice: the most recent of the nine bars before the last whose zoomed close can be cut
// short gives the eight cross levels around it (re-centred once on a mirror when the last close
// lies outside the two mirrors); they go, divided by Z, into elements N-8 .. N-1 in the order
// LowMirror, LowMirrorMid, LowCorner, LowMid, HighMid, HighCorner, HighMirrorMid, HighMirror.
// BA_Price: the 16 quarter-side levels of the ring of the zoomed last close and of the rings on
// either side, 48 in all, go into elements N-53 .. N-6.
// Header of both, written last: 1 version, 2 Z, 3 zoom source (5.0 from the file, 1.0 automatic).
//
// Return values of both:
//    1  done (also when no bar can be cut short, or the zoomed close has no cell on the spiral)
//   -1  null request; Results or Bars missing or too few bars (10 for S_CutPrice, 53 for
//       BA_Price; Results untouched); a UDP_Port or zoom text that is not a number (Results
//       untouched)
// A zoomed number with no cell on the spiral (negative, or beyond the 32-bit range) is never cut
// short, and gives BA_Price no ring: its 48 levels stay 0.

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

// The zoom rate chosen by the size of the last close: c = round(P) (halves to even):
// 0 -> 1000, 1..9 -> 100, 10..99 -> 10, 100..999 -> 1, 1000..9999 -> 0.1, anything else
// (negative, 10000 and more, not a number) -> 0.01.
float AutoZoomRate(float close);

int SCutPrice(platform::Env& env, const TFormulaRequest* req);
int BAPrice(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
