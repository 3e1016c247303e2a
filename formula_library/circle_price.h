#pragma once
// circle24_Price: a ladder of price levels between two prices of an instrument, the range cut
// into 24 equal steps and every k-th step taken, written from the last element of the result
// series backward.
//
// Settings per instrument: key <code> in section "circlePrice24" of "circleVorlix.ini" in the
// data folder, a comma list L,H,Up,Dn,mode,n,t (low and high price, band factors of the last
// close, walk mode 1 or 2, two numbers reported in the header). k is the host's constant first
// parameter, rounded; 6 without one.
//
// Mode 1 climbs from L to the band top Up*c and then, when L lies above the band bottom Dn*c,
// descends from L; mode 2 descends from H to Dn*c and then, when H lies below Up*c, climbs from
// H. The h-th rung computed goes to element N-h when it is written. Header: 1 version, 2 L, 3 H,
// 4 Up, 5 Dn, 6 mode, 7 n, 8 t, 9 N.
//
// Return values:
//    1  done (also with no value for the instrument, a mode other than 1 and 2, or no rung)
//   -1  null request; Results or Bars missing or fewer than 10 bars (Results untouched); a
//       UDP_Port that is not an integer (nothing sent); a value with fewer than seven items or
//       an item that is not a number (the series is left cleared, no header)
// The first rung of a mode is L or H itself, whatever k is. The walks end when their bound is
// passed, when every element from N-1 down to 0 holds a rung, or when the rung spacing
// k * step is not positive (k = 0, H = L, k and H - L of opposite signs), so that the next rung
// would not move toward the bound. k is any whole number a single holds; with a constant that
// is NaN or infinite no rung is computed. Rungs beyond the single range are infinite.

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

int Circle24Price(platform::Env& env, const TFormulaRequest* req);

}  // namespace vorlix
