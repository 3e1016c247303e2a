/*
 * Checks TCircle's square spiral of numbers against fixed tables and one exhaustive walk.
 * SetNumber maps a number to its cell and ring data, and SetCell maps a cell back. The walk over
 * rings 1 to 2048 checks that the two agree for every number up to 4097 squared. Further tests
 * cover SetRing, Reset, the diagonal lists and their range error, the day-number conversions,
 * CanCutShort and the cross levels. They also check that negative or extreme arguments leave a
 * defined state. Most tests use a fresh object, and some reuse one to show which fields a later
 * call keeps or overwrites.
 */
#include "geometry/square.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <vector>

namespace vx_test {
namespace {

using namespace std::chrono;

// A date as the number yyyymmdd, readable in failure messages.
int Ymd(year_month_day d) {
  // Example: 2021-07-04 gives 2021*10000 + 7*100 + 4 = 20210704, so adding 10000 names the same
  // month and day one year on.
  return int{d.year()} * 10000 + static_cast<int>(unsigned{d.month()}) * 100 +
         static_cast<int>(unsigned{d.day()});
}

// One expected placement: number n lies at column x, row y.
struct Placement {
  int32_t n, x, y;
};

// The first numbers of the spiral, 0 included (it lands right of the centre, on ring 0).
const Placement kPlacements[] = {
    {0, 1, 0},   {1, 0, 0},   {2, -1, 0},  {3, -1, 1},   {4, 0, 1},    {5, 1, 1},    {6, 1, 0},
    {7, 1, -1},  {8, 0, -1},  {9, -1, -1}, {10, -2, -1}, {11, -2, 0},  {12, -2, 1},  {13, -2, 2},
    {14, -1, 2}, {15, 0, 2},  {16, 1, 2},  {17, 2, 2},   {18, 2, 1},   {19, 2, 0},   {20, 2, -1},
    {21, 2, -2}, {22, 1, -2}, {23, 0, -2}, {24, -1, -2}, {25, -2, -2}, {26, -3, -2}, {27, -3, -1},
};

// A fresh object per number means no field can be left over from an earlier call, and Number must
// come back exactly as given.
TEST(SquareSetNumber, PlacesTheFirstNumbers) {
  for (const Placement& p : kPlacements) {
    TCircle c;
    c.SetNumber(p.n);
    EXPECT_EQ(c.Number, p.n);
    EXPECT_EQ(c.X, p.x) << "N=" << p.n;
    EXPECT_EQ(c.Y, p.y) << "N=" << p.n;
  }
}

// Side is 2*ring+1, RingMax is Side squared, and RingMin is the previous ring's RingMax plus one.
// Example ring 2: 5, 25 and 10. Ring 0 is the exception, with RingMin 1.
struct RingCase {
  int32_t n, x, y, ring, side, ring_max, ring_min;
};

// 9 ends ring 1 and 10 starts ring 2. 16785409 = 4097^2 ends ring 2048, and 16785406 lies three
// cells before it on the same side, y = -2048.
TEST(SquareSetNumber, RingDataAtCentreAndRingEdges) {
  const RingCase cases[] = {
      {1, 0, 0, 0, 1, 1, 1},
      {0, 1, 0, 0, 1, 1, 1},
      {9, -1, -1, 1, 3, 9, 2},
      {10, -2, -1, 2, 5, 25, 10},
      {16785406, -2045, -2048, 2048, 4097, 16785409, 16769026},
      {16785409, -2048, -2048, 2048, 4097, 16785409, 16769026},
  };
  for (const RingCase& e : cases) {
    TCircle c;
    c.SetNumber(e.n);
    EXPECT_EQ(c.X, e.x) << "N=" << e.n;
    EXPECT_EQ(c.Y, e.y) << "N=" << e.n;
    EXPECT_EQ(c.Ring, e.ring) << "N=" << e.n;
    EXPECT_EQ(c.Side, e.side) << "N=" << e.n;
    EXPECT_EQ(c.RingMax, e.ring_max) << "N=" << e.n;
    EXPECT_EQ(c.RingMin, e.ring_min) << "N=" << e.n;
  }
}

// The ring estimate is rounded to single precision: just past 4097^2 it falls one ring short.
// A double estimate would place this number correctly on ring 2049.
TEST(SquareSetNumber, SinglePrecisionEstimateFailsJustPastItsRange) {
  TCircle c;
  c.SetNumber(16785410);
  EXPECT_EQ(c.Ring, 2048);
}

// Every number from 1 to 4097^2 is placed on the cell that the spiral's own definition gives,
// and the number of that cell is the number back. Rings are walked side by side from the cell
// after the bottom-left corner of the ring before.
TEST(SquareSetNumber, ExactAndReversibleUpTo4097Squared) {
  TCircle c;
  TCircle cell;
  // Every wrong number is counted but only the first is reported, so a systematic error yields one
  // failed expectation instead of millions.
  int64_t failures = 0;
  int32_t first_failure = 0;
  auto fail = [&](int32_t n) {
    if (failures++ == 0) first_failure = n;
  };

  // Number 1 is checked on its own because the formulas in the loop start at ring 1.
  c.SetNumber(1);
  cell.SetCell(c.X, c.Y);
  if (c.X != 0 || c.Y != 0 || cell.Number != 1) fail(1);

  // Ring k ends at (2k+1)^2, so k = 2048 ends at 4097^2 = 16785409, well inside int32.
  for (int32_t k = 1; k <= 2048; ++k) {
    const int32_t ring_max = (2 * k + 1) * (2 * k + 1);
    const int32_t ring_min = (2 * k - 1) * (2 * k - 1) + 1;
    for (int32_t n = ring_min; n <= ring_max; ++n) {
      // d counts back from the ring's last cell at (-k, -k). As d grows, the cell runs along y =
      // -k to x = k, then along x = k to y = k, then along y = k back to x = -k, then down x = -k.
      // Example k = 1: n = 9 gives d = 0 and (-1, -1), while n = 5 gives d = 4 and (1, 1).
      const int32_t d = ring_max - n;
      int32_t x, y;
      if (d <= 2 * k) {
        x = -k + d;
        y = -k;
      } else if (d <= 4 * k) {
        x = k;
        y = d - 3 * k;
      } else if (d <= 6 * k) {
        x = 5 * k - d;
        y = k;
      } else {
        x = -k;
        y = 7 * k - d;
      }
      c.SetNumber(n);
      // When the forward placement is already wrong, the reverse check is skipped, so a wrong
      // number is counted once.
      if (c.X != x || c.Y != y || c.Ring != k || c.Side != 2 * k + 1 || c.RingMax != ring_max ||
          c.RingMin != ring_min) {
        fail(n);
        continue;
      }
      cell.SetCell(x, y);
      if (cell.Number != n || cell.Ring != k || cell.RingMax != ring_max) fail(n);
    }
  }
  EXPECT_EQ(failures, 0) << "first wrong number: " << first_failure;
}

// SetCell(0, 0) gives ring 1 but the same side and bounds that SetNumber gives for 1.
TEST(SquareSetCell, CentreAndRingData) {
  TCircle c;
  c.SetCell(0, 0);
  EXPECT_EQ(c.Number, 1);
  EXPECT_EQ(c.Ring, 1);  // unlike SetNumber(1), which gives ring 0
  EXPECT_EQ(c.Side, 1);
  EXPECT_EQ(c.RingMax, 1);
  EXPECT_EQ(c.RingMin, 1);

  // These are the four corners of ring 2, its first cell 10 at (-2, -1), and (0, 3), which lies on
  // ring 3 with d = 15 from 49, giving 34.
  const struct {
    int32_t x, y, number;
  } cases[] = {{-2, -2, 25}, {-2, -1, 10}, {2, 2, 17}, {-2, 2, 13}, {2, -2, 21}, {0, 3, 34}};
  for (const auto& e : cases) {
    c.SetCell(e.x, e.y);
    EXPECT_EQ(c.Number, e.number) << e.x << "," << e.y;
    EXPECT_EQ(c.X, e.x);
    EXPECT_EQ(c.Y, e.y);
  }
  // (-2, -1) is set again so that the ring data below belong to 10, the first number of ring 2.
  c.SetCell(-2, -1);
  EXPECT_EQ(c.Ring, 2);
  EXPECT_EQ(c.Side, 5);
  EXPECT_EQ(c.RingMax, 25);
  EXPECT_EQ(c.RingMin, 10);
}

TEST(SquareSetRing, RingZeroAndRingThree) {
  TCircle c;
  c.SetNumber(20);
  // Although the object held 20, SetRing clears Number and the cell. For ring 0 it gives RingMin
  // 2, one above RingMax.
  c.SetRing(0);
  EXPECT_EQ(c.Ring, 0);
  EXPECT_EQ(c.Side, 1);
  EXPECT_EQ(c.RingMax, 1);
  EXPECT_EQ(c.RingMin, 2);
  EXPECT_EQ(c.Number, 0);
  EXPECT_EQ(c.X, 0);
  EXPECT_EQ(c.Y, 0);

  c.SetRing(3);
  EXPECT_EQ(c.Side, 7);
  EXPECT_EQ(c.RingMax, 49);
  // Ring 3: 3^2... that is, (2*3-1)^2 + 1 = 26.
  EXPECT_EQ(c.RingMin, 26);
}

// SetCrossLevels(20) places 20 on ring 2. Reset zeroes RingMax and the levels, but RingMin keeps
// ring 2's first number, 10.
TEST(SquareReset, KeepsRingMinAndClearsLevels) {
  TCircle c;
  c.SetCrossLevels(20);
  c.Reset();
  EXPECT_EQ(c.RingMin, 10);
  EXPECT_EQ(c.RingMax, 0);
  EXPECT_EQ(c.HighMirror, 0.0f);

  c.SetCrossLevels(20);
  c.SetNumber(20);  // every setter but SetCrossLevels leaves the levels 0
  EXPECT_EQ(c.LowMirror, 0.0f);
  EXPECT_EQ(c.HighCorner, 0.0f);
}

// Each list is the diagonal through n on which x - y is constant, then the one on which x + y is
// constant, each clipped to the square of ring r and ordered by rising x. Example n = 10 at (-2,
// -1), r = 2: 10, 2, 4, 16 along x - y = -1, then 10, 24 along x + y = -3.
TEST(SquareDiagonalNumbers, Lists) {
  const struct {
    int32_t n, r;
    std::vector<int32_t> numbers;
  } cases[] = {
      {1, 1, {9, 1, 5, 3, 1, 7}},
      {1, 2, {25, 9, 1, 5, 17, 13, 3, 1, 7, 21}},
      {10, 2, {10, 2, 4, 16, 10, 24}},
      {7, 3, {47, 23, 7, 19, 39, 31, 13, 3, 1, 7, 21, 43}},
      // 730 lies at (-14, -13), outside ring 13: its second diagonal just misses the square.
      {730, 13, {626, 530, 442, 362, 290, 226, 170, 122, 82,  50,  26,  10,  2,
                 4,   16,  36,  64,  100, 144, 196, 256, 324, 400, 484, 576, 676}},
  };
  for (const auto& e : cases) {
    TCircle c;
    EXPECT_EQ(c.DiagonalNumbers(e.n, e.r), e.numbers) << "N=" << e.n << " R=" << e.r;
  }

  TCircle c;
  c.DiagonalNumbers(7, 3);
  // For n = 7, r = 3 the last cell listed is 43 at (3, -3), the end of the second diagonal.
  EXPECT_EQ(c.Number, 43);  // the object holds the last visited cell
  EXPECT_EQ(c.X, 3);
  EXPECT_EQ(c.Y, -3);
}

TEST(SquareDiagonalNumbers, RingTooSmallIsARangeError) {
  // 81 ends ring 4 and 730 lies on ring 14, while r = -1 is below every ring. 730 with r = 13 is
  // accepted in the test above.
  const struct { int32_t n, r; } cases[] = {{81, 1}, {2, -1}, {730, 12}};
  for (const auto& e : cases) {
    TCircle c;
    EXPECT_THROW(c.DiagonalNumbers(e.n, e.r), std::out_of_range) << "N=" << e.n << " R=" << e.r;
  }
  TCircle c;
  // The exact type DiagonalRangeError is pinned for 81, r = 1.
  EXPECT_THROW(c.DiagonalNumbers(81, 1), DiagonalRangeError);
}

// 29 February and 1 March 2024 both give 60, so leap years reuse the numbering of common years and
// 31 December is 365 in every year. Example: 4 July is 31+28+31+30+31+30+4 = 185.
TEST(SquareDayNumbers, DateToDayNumberCountsACommonYear) {
  const struct {
    year_month_day date;
    int32_t day;
  } cases[] = {
      {2024y / January / 1, 1},     {2023y / February / 28, 59},  {2024y / February / 28, 59},
      {2024y / February / 29, 60},  {2024y / March / 1, 60},      {2023y / March / 1, 60},
      {2024y / December / 31, 365}, {2023y / December / 31, 365}, {2000y / December / 31, 365},
      {2021y / July / 4, 185},
  };
  for (const auto& e : cases) {
    EXPECT_EQ(TCircle::DateToDayNumber(e.date), e.day) << Ymd(e.date);
  }
}

// Day 1 is 2001-01-01, day 366 is 2002-01-01 and day 0 falls back to 2000-12-31.
TEST(SquareDayNumbers, DayNumberToDateCountsFrom2001) {
  const struct {
    int32_t day;
    year_month_day date;
  } cases[] = {
      {1, 2001y / January / 1},   {60, 2001y / March / 1},  {365, 2001y / December / 31},
      {366, 2002y / January / 1}, {425, 2002y / March / 1}, {730, 2002y / December / 31},
      {0, 2000y / December / 31},
  };
  for (const auto& e : cases) {
    EXPECT_EQ(Ymd(TCircle::DayNumberToDate(e.day)), Ymd(e.date)) << e.day;
  }
  // A day number plus 365 names the same day a year later.
  for (int32_t d = 1; d <= 365; ++d) {
    const year_month_day a{TCircle::DayNumberToDate(d)};
    const year_month_day b{TCircle::DayNumberToDate(d + 365)};
    // 2001 and 2002 are both common years, so d + 365 is the same month and day one year later,
    // and DateToDayNumber inverts DayNumberToDate over the first year.
    EXPECT_EQ(Ymd(b), Ymd(a) + 10000);
    EXPECT_EQ(TCircle::DateToDayNumber(a), d);
  }
}

// By the spiral's placement, 57, 65, 73 and 81 are the four corners of ring 4. 50, 64 and 66 each
// lie next to one of them, and 122 at (-6, -5) lies next to ring 6's corner (-6, -6).
TEST(SquareCanCutShort, List) {
  const struct {
    int32_t n;
    bool can;
  } cases[] = {
      {50, false},  {51, true},  {81, false}, {117, true},  {118, true},  {122, false},
      {123, false}, {124, true}, {221, true}, {222, false}, {228, false}, {229, true},
      {57, false},  {64, false}, {65, false}, {66, false},  {73, false},  {1, false},
  };
  for (const auto& e : cases) {
    TCircle c;
    EXPECT_EQ(c.CanCutShort(e.n), e.can) << "N=" << e.n;
  }
}

// Axis cells are those with x or y equal to 0. Requiring more than 500 of them keeps a broken
// SetNumber from passing by checking nothing.
TEST(SquareCanCutShort, EveryNumberOnAnAxisAbove50) {
  TCircle c;
  int checked = 0;
  for (int32_t n = 51; n <= 100000; ++n) {
    c.SetNumber(n);
    if (c.X != 0 && c.Y != 0) continue;
    ++checked;
    ASSERT_TRUE(c.CanCutShort(n)) << "N=" << n;
  }
  EXPECT_GT(checked, 500);
}

// In every case, each Mid level is the mean of its neighbours in the chain LowMirror, LowCorner,
// n, HighCorner, HighMirror. For 20 that gives (14+17)/2 = 15.5, (17+20)/2 = 18.5, (20+21)/2 =
// 20.5 and (21+22)/2 = 21.5. The float comparisons are exact because every value is a whole number
// or a half.
TEST(SquareSetCrossLevels, Examples) {
  const struct {
    int32_t n, x, y;
    float low_mirror, low_mirror_mid, low_corner, low_mid, high_mid, high_corner, high_mirror_mid,
        high_mirror;
  } cases[] = {
      {20, 2, -1, 14, 15.5f, 17, 18.5f, 20.5f, 21, 21.5f, 22},
      {26, -3, -2, 26, 25.5f, 25, 25.5f, 28.5f, 31, 33.5f, 36},
      {45, 1, -3, 41, 42, 43, 44, 47, 49, 52, 55},
      {64, 3, 4, 50, 53.5f, 57, 60.5f, 64.5f, 65, 65.5f, 66},
      {1, 0, 0, 1, 1, 1, 1, 1, 1, 2, 3},  // the centre takes the bottom side's levels
  };
  for (const auto& e : cases) {
    TCircle c;
    c.SetCrossLevels(e.n);
    EXPECT_EQ(c.X, e.x) << "N=" << e.n;
    EXPECT_EQ(c.Y, e.y) << "N=" << e.n;
    EXPECT_EQ(c.LowMirror, e.low_mirror) << "N=" << e.n;
    EXPECT_EQ(c.LowMirrorMid, e.low_mirror_mid) << "N=" << e.n;
    EXPECT_EQ(c.LowCorner, e.low_corner) << "N=" << e.n;
    EXPECT_EQ(c.LowMid, e.low_mid) << "N=" << e.n;
    EXPECT_EQ(c.HighMid, e.high_mid) << "N=" << e.n;
    EXPECT_EQ(c.HighCorner, e.high_corner) << "N=" << e.n;
    EXPECT_EQ(c.HighMirrorMid, e.high_mirror_mid) << "N=" << e.n;
    EXPECT_EQ(c.HighMirror, e.high_mirror) << "N=" << e.n;
  }
}

// A number has no cell below 0; the object is left reset and nothing is undefined.
TEST(SquareNegativeNumbers, LeaveTheObjectReset) {
  // The int32 minimum is included because negating it would overflow. Number keeps the negative
  // value while every other field is zero.
  for (int32_t n : {-1, -50, std::numeric_limits<int32_t>::min()}) {
    TCircle c;
    c.SetNumber(20);
    c.SetNumber(n);
    EXPECT_EQ(c.Number, n);
    EXPECT_EQ(c.Ring, 0);
    EXPECT_EQ(c.X, 0);
    EXPECT_EQ(c.Y, 0);
    EXPECT_EQ(c.RingMax, 0);
    EXPECT_EQ(c.RingMin, 0);
    EXPECT_EQ(c.Side, 0);
    EXPECT_FALSE(c.CanCutShort(n));
    c.SetCrossLevels(n);
    EXPECT_EQ(c.LowMirror, 0.0f);
    EXPECT_EQ(c.HighMirror, 0.0f);
  }
}

// Extreme arguments stay defined (the sanitizers of the native build check it).
TEST(SquareExtremes, NoOverflow) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  TCircle c;
  c.SetNumber(kMax);
  EXPECT_EQ(c.Number, kMax);
  c.SetCrossLevels(kMax);
  c.CanCutShort(kMax);
  c.SetRing(kMax);
  c.SetRing(kMin);
  c.SetCell(kMin, kMin);
  c.SetCell(kMax, kMin);
  EXPECT_THROW(c.DiagonalNumbers(kMax, kMin), std::out_of_range);
  EXPECT_LT(TCircle::DayNumberToDate(kMin).time_since_epoch().count(), 0);
  // Year -32767 is the lowest year std::chrono::year holds, and its 1 January is still day 1.
  EXPECT_EQ(TCircle::DateToDayNumber(year{-32767} / January / 1), 1);
}

}  // namespace
}  // namespace vx_test
