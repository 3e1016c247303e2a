#pragma once
// The rotation exports RA_Price and RA_Time: price levels and time marks projected from a zero
// point by turning on the square number spiral (see rotation_spiral.h).
//
// Parameters: "Orvantis_Data.ini" in the data folder, key = instrument code, in the section
// "ZP_RA_Cut_Price" (RA_Price: P0,P1,P2,buy,B1,B2[,sell,S1,S2] or P0,P1,P2,sell,S1,S2) or
// "ZP_RA_Cut_Time" (RA_Time: YYYYMMDDhhmm,YYYYMMDDhhmm,X). Both send their identification text,
// and RA_Time its trace texts, to UDP_Port (the trace port when missing) on 127.0.0.1.
//
// Return values of both:
//   1  the call ran to its end (also with no parameter value, or with no walk to run)
//  -1  null request; Results missing, Bars missing while BarCount > 0, or BarCount negative
//      (nothing written); RA_Price's direction flag (a constant Param1) neither 30 nor
//      90 (every element 0); a parameter value with too few items, a number or date field that
//      does not convert or a date that does not exist (every element 0); a registry value that is
//      not text or a UDP_Port text that is not an integer (Results untouched).
// Series shorter than the header get only the header elements they have.

#include <cstdint>

#include "formula_library/request.h"
#include "platform/env.h"

namespace vorlix {

int RaPrice(platform::Env& env, const TFormulaRequest* req);
int RaTime(platform::Env& env, const TFormulaRequest* req);

// A walk of more steps than this is taken in strides: about a second of single steps. It
// chooses how the walk is computed, never where it ends.
inline constexpr double kSingleStepWalk = 1 << 22;

// RA_Time's projection: the bar distance d = fi - zi turned by -X, -2X, ... (u x -X in single
// precision); each level, counted from the zero-point bar zi, marks (80) the element 20 before
// its bar, until the first level that would put a mark past the last bar. `turn` is X, a finite
// number above 0. Walks of more than `single_step_walk` steps are taken in strides, with the
// marks of the single steps.
void ProjectTimeMarks(const TFormulaRequest& req, std::int32_t zi, std::int32_t fi, float turn,
                      double single_step_walk = kSingleStepWalk);

}  // namespace vorlix
