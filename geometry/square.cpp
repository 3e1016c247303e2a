#include "geometry/square.h"

#include <cmath>
#include <cstdlib>

namespace {

// Values are worked out in 64-bit integers or doubles and rounded to the field's type only when
// they are stored: int32 modulo 2^32 (well defined in C++20), float to nearest.
int32_t Store(int64_t v) { return static_cast<int32_t>(v); }
int32_t Store(uint64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }
uint64_t Wrap(int64_t v) { return static_cast<uint64_t>(v); }
float Single(double v) { return static_cast<float>(v); }

int64_t Abs64(int64_t v) { return v < 0 ? -v : v; }

}  // namespace

void TCircle::Reset() {
  Number = 0;
  Ring = 0;
  X = 0;
  Y = 0;
  RingMax = 0;
  Side = 0;
  LowMid = 0;
  LowCorner = 0;
  LowMirrorMid = 0;
  LowMirror = 0;
  HighMid = 0;
  HighCorner = 0;
  HighMirrorMid = 0;
  HighMirror = 0;
}

void TCircle::SetNumber(int32_t n) {
  Reset();
  Number = n;
  if (n < 0) {  // no cell
    RingMin = 0;
    return;
  }

  // The ring index is the ceiling of (sqrt(n) - 1) / 2, estimated in single precision. The two
  // roundings to float (of the estimate and of f below) are part of the placement: together they
  // make it exact up to 4097^2. The ceiling itself is taken exactly: rounding a + 1 to float
  // again would turn 2047.99987793 into 2049 (a tie, to even) and put 16,785,406 and 16,785,407
  // on ring 2049.
  const float a = Single((std::sqrt(static_cast<double>(n)) - 1.0) * 0.5);
  double ceiling = a;
  if (a > std::trunc(a)) ceiling = static_cast<double>(a) + 1.0;
  const int64_t k = static_cast<int64_t>(ceiling);  // a lies in [-0.5, 23171]
  const int64_t side = 2 * k + 1;
  int64_t ring_max = side * side;
  int64_t ring_min = (2 * k - 1) * (2 * k - 1) + 1;

  // f tells the side: (0, 1] bottom, (1, 2] right, (2, 3] top, above 3 left.
  float f = 0;
  if (side == 1) {  // n = 0 or 1
    ring_max = 1;
    ring_min = 1;
  } else {
    f = Single(static_cast<double>(ring_max - n) / static_cast<double>(side - 1));
  }

  const int64_t d = ring_max - n;
  int64_t x = 0;
  int64_t y = 0;
  if (0 <= f && f <= 1) {
    y = -k;
    x = -k + d;
  } else if (1 < f && f <= 2) {
    x = k;
    y = d - 3 * k;
  } else if (2 < f && f <= 3) {
    y = k;
    x = 5 * k - d;
  } else if (f > 3) {
    x = -k;
    y = (n - ring_min) - (k - 1);
  }

  Ring = Store(k);
  Side = Store(side);
  RingMax = Store(ring_max);
  RingMin = Store(ring_min);
  X = Store(x);
  Y = Store(y);
}

void TCircle::SetRing(int32_t k) {
  Reset();
  const uint64_t u = Wrap(k);
  Ring = k;
  Side = Store(2 * u + 1);
  RingMax = Store((2 * u + 1) * (2 * u + 1));
  RingMin = Store((2 * u - 1) * (2 * u - 1) + 1);
}

void TCircle::SetCell(int32_t x, int32_t y) {
  if (x == 0 && y == 0) {
    Reset();
    Number = 1;
    Ring = 1;
    Side = 1;
    RingMax = 1;
    RingMin = 1;
    return;
  }

  const int64_t ax = Abs64(x);
  const int64_t ay = Abs64(y);
  const int64_t k = ax > ay ? ax : ay;
  SetRing(Store(k));  // also resets
  X = x;
  Y = y;

  // The side that holds the cell; the corner (-k, -k) counts as bottom side. Worked out modulo
  // 2^64, exact wherever the number fits its field.
  const uint64_t kk = Wrap(k);
  const uint64_t xx = Wrap(x);
  const uint64_t yy = Wrap(y);
  const uint64_t m = (2 * kk + 1) * (2 * kk + 1);
  uint64_t number = 0;
  if (x > 0 && y > 0) {
    number = ax >= ay ? m - 3 * kk - yy : m - 5 * kk + xx;
  } else if (x > 0 && y == 0) {
    number = m - 3 * kk;
  } else if (x > 0 && y < 0) {
    number = ay >= ax ? m - kk - xx : m - 3 * kk - yy;
  } else if (x == 0 && y < 0) {
    number = m - kk;
  } else if (x < 0 && y > 0) {
    number = ay >= ax ? m - 5 * kk + xx : m - 7 * kk + yy;
  } else if (x == 0 && y > 0) {
    number = m - 5 * kk;
  } else if (x < 0 && y < 0) {
    number = ay < ax ? m - 7 * kk + yy : m - kk - xx;
  } else {  // x < 0, y == 0
    number = m - 7 * kk;
  }
  Number = Store(number);
}

T_VnlistArr TCircle::DiagonalNumbers(int32_t n, int32_t r) {
  SetNumber(n);
  const int64_t d = static_cast<int64_t>(Y) - X;  // the diagonal y - x = d
  const int64_t s = static_cast<int64_t>(X) + Y;  // the diagonal x + y = s
  SetRing(r);

  const int64_t rr = r;
  T_VnlistArr result;
  auto check = [&](int64_t count) {
    if (count < 0) {
      throw DiagonalRangeError("ring " + std::to_string(r) + " is too small for the diagonals of " +
                               std::to_string(n));
    }
  };

  const int64_t count1 = 2 * rr + 1 - Abs64(d);
  check(count1);
  result.reserve(static_cast<size_t>(count1));
  for (int64_t x = d >= 0 ? -rr : -rr - d, last = d >= 0 ? rr - d : rr; x <= last; ++x) {
    SetCell(Store(x), Store(x + d));
    result.push_back(Number);
  }

  const int64_t count2 = 2 * rr + 1 - Abs64(s);
  check(count2);
  result.reserve(result.size() + static_cast<size_t>(count2));
  for (int64_t x = s <= 0 ? -rr : s - rr, last = s <= 0 ? rr + s : rr; x <= last; ++x) {
    SetCell(Store(x), Store(s - x));
    result.push_back(Number);
  }
  return result;
}

std::chrono::sys_days TCircle::DayNumberToDate(int32_t n) {
  using namespace std::chrono;
  return sys_days{2001y / January / 1} + days{static_cast<int64_t>(n) - 1};
}

int32_t TCircle::DateToDayNumber(std::chrono::year_month_day date) {
  using namespace std::chrono;
  const year yr = date.year();
  int64_t day = (sys_days{date} - sys_days{yr / January / 1}).count() + 1;
  if (yr.is_leap() && date.month() >= March) --day;
  return Store(day);
}

bool TCircle::CanCutShort(int32_t n) {
  SetNumber(n);
  bool result = n > 50;
  if (X == 0 || Y == 0) return result;

  const int64_t k = Ring;
  const int64_t ring_max = RingMax;
  int64_t corner;
  if (X > 0 && Y > 0) {
    corner = ring_max - 4 * k;  // (k, k)
  } else if (X < 0 && Y > 0) {
    corner = ring_max - 6 * k;  // (-k, k)
  } else if (X > 0 && Y < 0) {
    corner = ring_max - 2 * k;  // (k, -k)
  } else {
    corner = ring_max;  // (-k, -k)
  }

  const int64_t dist = Abs64(corner - n);
  if (dist <= 1) result = false;
  if (dist <= 2 && n > 116) result = false;
  if (dist <= 3 && n > 221) result = false;

  if (X < 0 && Y < 0) {
    // The ring starts one cell above its last corner, so the distance to that corner is also
    // measured from RingMin on the other side of it.
    const int64_t from_min = Abs64(static_cast<int64_t>(RingMin) - n);
    if (from_min < 1) result = false;
    if (from_min < 2 && n > 116) result = false;
    if (from_min < 3 && n > 221) result = false;
  }
  return result;
}

void TCircle::SetCrossLevels(int32_t n) {
  SetNumber(n);
  if (n < 0) return;

  const int64_t k = Ring;
  const double a = static_cast<double>(static_cast<int64_t>(RingMax) - 2 * k);  // (k, -k)
  const double b = static_cast<double>(static_cast<int64_t>(RingMax) - 4 * k);  // (k, k)
  const double c = static_cast<double>(static_cast<int64_t>(RingMax) - 6 * k);  // (-k, k)
  const double nn = n;

  // Each level is stored as float before the next one is computed from it. The reflections at
  // the ring's seam are taken about RingMin on the left side and about RingMax + 1 on the bottom
  // side, the numbers that continue the spiral there.
  enum class Seam { kNone, kLow, kHigh };
  auto fill = [&](double low_corner, double high_corner, Seam seam) {
    HighCorner = Single(high_corner);
    HighMid = Single((nn + HighCorner) * 0.5);
    const double high_pivot =
        seam == Seam::kHigh ? static_cast<double>(RingMax) + 1.0 : static_cast<double>(HighCorner);
    HighMirror = Single(2.0 * high_pivot - nn);
    HighMirrorMid = Single((static_cast<double>(HighMirror) + HighCorner) * 0.5);
    LowCorner = Single(low_corner);
    LowMid = Single((nn + LowCorner) * 0.5);
    const double low_pivot =
        seam == Seam::kLow ? static_cast<double>(LowCorner) + 1.0 : static_cast<double>(LowCorner);
    LowMirror = Single(2.0 * low_pivot - nn);
    LowMirrorMid = Single((static_cast<double>(LowMirror) + LowCorner) * 0.5);
  };

  // A corner cell meets two of these tests and takes the later one's levels.
  if (X == -k) fill(static_cast<double>(RingMin) - 1.0, c, Seam::kLow);  // left side
  if (X == k) fill(b, a, Seam::kNone);                                   // right side
  if (Y == k) fill(c, b, Seam::kNone);                                   // top side
  if (Y == -k) fill(a, static_cast<double>(RingMax), Seam::kHigh);       // bottom side
}
