#pragma once
// A price as a point on the square number spiral, and the number reached by turning that point
// along the spiral by an angle.
//
// Angles are in degrees, measured from the positive X axis toward the positive Y axis. A positive
// turn increases the polar angle and leads toward smaller numbers, a negative turn toward larger
// ones; each whole turn (360 degrees) moves one ring inward or outward. The spiral passes from one
// ring to the next at 225 degrees, where each ring's largest number lies at (-k, -k).
//
// Arithmetic is done in double precision; the values named "single" below are rounded to float
// (to nearest, ties to even) where they are stored, as the results depend on it bit for bit.

namespace vorlix {

struct TPricePosition {
  float X = 0;      // column (fractional between two cells for a price that is not whole)
  float Y = 0;      // row
  float Angle = 0;  // polar angle in degrees, normally in [0, 360); -90 for prices in (0, 1)
};

struct TPriceRotation {
  float Level = 0;  // the spiral number reached, cut to three decimals; 0 below ring 1
};

// The largest price that is placed on the spiral (4097^2: the exact range of TCircle).
inline constexpr double kLargestSpiralPrice = 16785409.0;

// Whether a price has a point on the spiral: a number from 0 to kLargestSpiralPrice. Negative
// prices, NaN and larger prices have none.
bool PriceOnSpiral(float price);

// The point of the price: a whole price is its cell; a price between two whole numbers lies on
// the straight line from the cell of its whole part toward the next cell. A price without a
// point (see PriceOnSpiral) gives X = Y = Angle = 0.
TPricePosition LocatePrice(float price);

// The number reached by turning the point of the price by `angle` degrees. Level 0 when the ring
// reached is below 1, and when the price has no point or the angle is not a finite number.
TPriceRotation RotatePrice(float price, float angle);

}  // namespace vorlix
