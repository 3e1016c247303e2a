// The square number spiral.
//
// Cells are addressed by integer coordinates (X, Y) relative to the centre cell (0, 0), which
// holds the number 1. Ring k >= 1 is the square of cells with max(|X|, |Y|) = k; it has
// Side = 2k + 1 cells per side and holds the numbers RingMin = (2k - 1)^2 + 1 to
// RingMax = (2k + 1)^2. Within a ring the numbers start one cell above the bottom-left corner,
// run up the left side, right along the top, down the right side and left along the bottom,
// ending at RingMax in the bottom-left corner (-k, -k):
//
//   13 14 15 16 17
//   12  3  4  5 18
//   11  2  1  6 19
//   10  9  8  7 20
//   25 24 23 22 21        (Y grows upwards, X to the right)
//
// Dates. A "date-time" here is a calendar day without a time of day or a time zone, held as
// std::chrono::sys_days (DayNumberToDate gives one) and taken as std::chrono::year_month_day
// (DateToDayNumber; a sys_days converts to it implicitly). A caller holding a local wall-clock
// time passes its day part, e.g. year_month_day{floor<days>(local_time)}.
//
// SetNumber finds the ring through a single-precision estimate of (sqrt(N) - 1) / 2. The
// placement is exact for every number from 0 to 16,785,409 (4097^2); larger numbers may be
// placed wrongly, the first being 16,785,410. The integer fields are computed in 64 bits and
// stored modulo 2^32, so no input is undefined behaviour, but rings beyond 23,169 do not fit.
#pragma once

#include <chrono>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// The numbers on two diagonals of the spiral, in the order DiagonalNumbers visits them.
using T_VnlistArr = std::vector<int32_t>;

// DiagonalNumbers was asked for a ring too small to hold one of the diagonals through the cell.
class DiagonalRangeError : public std::out_of_range {
 public:
  explicit DiagonalRangeError(const std::string& what) : std::out_of_range(what) {}
};

// One cell of the spiral with the data of its ring and, after SetCrossLevels, eight price
// levels around its number. A plain value: create it, call one setter, read the fields.
class TCircle {
 public:
  int32_t Number = 0;   // the spiral number of the cell
  int32_t Ring = 0;     // ring index k (0 for the centre cell as placed by SetNumber)
  int32_t X = 0;        // column of the cell
  int32_t Y = 0;        // row of the cell
  int32_t RingMax = 0;  // largest number of the ring, (2k + 1)^2
  int32_t RingMin = 0;  // smallest number of the ring, (2k - 1)^2 + 1
  int32_t Side = 0;     // cells per side of the ring, 2k + 1

  // Filled by SetCrossLevels only; every other setter leaves them 0.
  float LowMid = 0;         // midpoint of Number and LowCorner
  float LowCorner = 0;      // corner at the lower-numbered end of Number's side
  float LowMirrorMid = 0;   // midpoint of LowMirror and LowCorner
  float LowMirror = 0;      // reflection of Number beyond LowCorner
  float HighMid = 0;        // midpoint of Number and HighCorner
  float HighCorner = 0;     // corner at the higher-numbered end of Number's side
  float HighMirrorMid = 0;  // midpoint of HighMirror and HighCorner
  float HighMirror = 0;     // reflection of Number beyond HighCorner

  // Sets Number, Ring, X, Y, RingMax, Side and the eight levels to 0; RingMin is left as it is
  // (every setter sets it).
  void Reset();

  // Places N on the spiral: Number, Ring, Side, RingMax, RingMin, X, Y. N = 1 is the centre cell
  // (Ring 0, Side 1, RingMax 1, RingMin 1); N = 0 gives the cell (1, 0) of ring 0. A negative N
  // has no cell: the object is left reset with Number = N and RingMin = 0.
  void SetNumber(int32_t n);

  // The data of ring k: Ring, Side, RingMax, RingMin; Number, X and Y are 0. Ring 0 gives
  // Side 1, RingMax 1 and RingMin 2.
  void SetRing(int32_t k);

  // The number in cell (x, y) and the data of its ring. The centre cell gives Number 1 with Ring,
  // Side, RingMax and RingMin all 1.
  void SetCell(int32_t x, int32_t y);

  // The numbers on the two diagonals through the cell of n, cut to the square of ring r: first
  // the diagonal y - x = const by ascending x, then the diagonal x + y = const by ascending x.
  // When n lies within ring r it occurs twice. Throws DiagonalRangeError when a diagonal lies
  // wholly outside the square by more than one cell (|y - x| or |x + y| > 2r + 1). The object is
  // left holding the last visited cell.
  T_VnlistArr DiagonalNumbers(int32_t n, int32_t r);

  // The day 1 January 2001 plus n - 1 days: 1 gives 2001-01-01, 366 gives 2002-01-01.
  static std::chrono::sys_days DayNumberToDate(int32_t n);

  // The day of the year counted as in a common year, 1 to 365: 29 February and 1 March of a
  // leap year both give 60, and 31 December always gives 365.
  static int32_t DateToDayNumber(std::chrono::year_month_day date);

  // Whether n may be cut short: n > 50 and its cell lies more than 1 cell (more than 2 when
  // n > 116, more than 3 when n > 221) along its ring from the corner of its quadrant. Cells on
  // an axis are tested only against 50. Leaves the object placed at n.
  bool CanCutShort(int32_t n);

  // Places n and fills the eight levels from the corners of the side that holds it. A negative n
  // leaves the levels 0.
  void SetCrossLevels(int32_t n);
};
