#include "formula_library/rotation_spiral.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "geometry/square.h"

namespace vorlix {
namespace {

// The value of pi that whole prices, and prices just past a ring's largest number, are turned
// into angles with; every other price uses the full-precision value.
constexpr double kRoughPi = 3.1415926;
constexpr double kPi = 3.14159265358979323846;

float Single(double v) { return static_cast<float>(v); }

// v cut (not rounded) to three decimals, stored as float.
float Trunc3(float v) { return Single(std::trunc(static_cast<double>(v) * 1000.0) / 1000.0); }

// Polar angle of (x, y) in degrees: atan(y / x) turned into the quadrant of the point. On the Y
// axis the quotient is an infinity of the sign of y, so a point below the centre gets -90.
float PolarAngle(float x, float y, double c) {
  double q = 0;
  if (x != 0) {
    q = static_cast<double>(y) / static_cast<double>(x);
  } else if (y != 0) {
    q = y > 0 ? std::numeric_limits<double>::infinity() : -std::numeric_limits<double>::infinity();
  }
  float angle = Single(std::atan(q) * 180.0 / c);
  if (x < 0) angle = Single(static_cast<double>(angle) + 180.0);
  if (x > 0 && y < 0) angle = Single(static_cast<double>(angle) + 360.0);
  return angle;
}

}  // namespace

bool PriceOnSpiral(float price) { return price >= 0.0f && price <= kLargestSpiralPrice; }

TPricePosition LocatePrice(float price) {
  TPricePosition pos;
  if (!PriceOnSpiral(price)) return pos;
  const double p = price;
  const auto n = static_cast<std::int32_t>(std::trunc(p));
  TCircle cell;
  cell.SetNumber(n);
  const double k = cell.Ring;
  const double m = cell.RingMax;

  if (p == static_cast<double>(n)) {
    pos.X = static_cast<float>(cell.X);
    pos.Y = static_cast<float>(cell.Y);
    if (cell.X != 0) {
      pos.Angle = PolarAngle(pos.X, pos.Y, kRoughPi);
    } else {
      pos.Angle = cell.Y > 0 ? 90.0f : 270.0f;  // the centre number 1 gets 270
    }
    return pos;
  }

  // Between the cell of n and the cell of n + 1, by the side of the ring that holds n.
  double c = kPi;
  if (p > m) {  // past the ring's largest number, on the way to the next ring
    pos.X = Single((m - k) - p);
    pos.Y = Single(-k);
    c = kRoughPi;
  } else if (p > m - 2 * k) {  // bottom side
    pos.X = Single((m - k) - p);
    pos.Y = Single(-k);
  } else if (p > m - 4 * k) {  // right side
    pos.X = Single(k);
    pos.Y = Single((m - 3 * k) - p);
  } else if (p > m - 6 * k) {  // top side
    pos.X = Single(p - (m - 5 * k));
    pos.Y = Single(k);
  } else {  // left side; also a price between 0 and 1 (k = 0: X = 0, Y = price - 1)
    pos.X = static_cast<float>(-cell.Ring);  // +0 for k = 0, so that Y / X is -infinity
    pos.Y = Single(p - (m - 7 * k));
  }
  pos.Angle = PolarAngle(pos.X, pos.Y, c);
  return pos;
}

TPriceRotation RotatePrice(float price, float angle) {
  TPriceRotation out;
  if (!PriceOnSpiral(price) || !std::isfinite(angle)) return out;
  const TPricePosition pos = LocatePrice(price);
  const double a0 = pos.Angle;
  // The ring of the point; for a price just past a ring's largest number, that ring.
  const double r = std::trunc(
      std::max(std::fabs(static_cast<double>(pos.X)), std::fabs(static_cast<double>(pos.Y))));

  // Whole turns move rings; the rest of the turn keeps the sign of the angle.
  const double turns = std::trunc(static_cast<double>(angle) / 360.0);
  double ring = r - turns;
  const float a = Single(static_cast<double>(angle) - 360.0 * turns);
  float s = Single(a0 + static_cast<double>(a));

  // Crossing the 225-degree direction, where rings meet, moves one ring more.
  if (a0 < 225) {
    if (a > 0 && s >= 225) ring -= 1;
    if (a0 + static_cast<double>(a) < -135 && a > -360) ring += 1;
  } else if (a0 > 225) {
    if (a < 0 && s < 225) ring += 1;
    if (a > 0 && s >= 585 && a < 360) ring -= 1;
  } else {  // a point at a ring's largest number
    if (a < 0 && a > -360) ring += 1;
  }

  if (s < 0) s = Single(static_cast<double>(s) + 360.0);
  if (s > 360) s = Single(static_cast<double>(s) - 360.0);
  // Only a price between 0 and 1 (angle -90) turned back by more than 270 degrees is still
  // below 0 here; one more turn brings it into [0, 360) like every other direction.
  if (s < 0) s = Single(static_cast<double>(s) + 360.0);

  if (ring < 1) return out;

  s = Trunc3(s);
  const double sd = s;
  const double rad = Single(sd / 180.0 * kRoughPi);
  const double ring_max = (2 * ring + 1) * (2 * ring + 1);
  // Where the ray at angle s meets the square of the ring; each term is stored as float first.
  double level;
  if ((sd >= 315 && sd <= 360) || (sd >= 0 && sd < 45)) {  // right side
    level = (ring_max - 3 * ring) - Single(ring * std::tan(rad));
  } else if (sd >= 45 && sd < 135) {  // top side
    level = (ring_max - 5 * ring) + (sd == 90 ? 0.0 : Single(ring / std::tan(rad)));
  } else if (sd >= 135 && sd < 225) {  // left side
    level = (ring_max - 7 * ring) - Single(ring * std::tan(rad));
  } else {  // bottom side, 225 <= s < 315
    level = (ring_max - ring) + (sd == 270 ? 0.0 : Single(ring / std::tan(rad)));
  }
  out.Level = Trunc3(Single(level));
  return out;
}

}  // namespace vorlix
