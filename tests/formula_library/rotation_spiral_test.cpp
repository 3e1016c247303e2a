// Prices as points on the square spiral and turns along it.
#include "formula_library/rotation_spiral.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace vx_test {
namespace {

using namespace vorlix;

struct RotationCase {
  float price;
  float angle;
  float level;
};

TEST(RotatePrice, TurnsAlongTheSpiral) {
  const RotationCase cases[] = {
      {20, -45, 22.333f},    // bottom side of ring 2
      {20, 0, 20},           //
      {20, -90, 24},         //
      {50, -90, 58},         // each quarter turn on ring 4 adds 8
      {50, -180, 66},        //
      {50, -270, 74},        //
      {20, 360, 6.5f},       // a whole turn inward to ring 1
      {20, -360, 41.5f},     // and outward to ring 3
      {20, 720, 0},          // two turns inward: below ring 1
      {25, 10, 24.4f},       // from the corner of ring 2, backwards
      {25, -1, 25.102f},     // from the corner of ring 2 into ring 3
      {1, 90, 0},            // the centre lies in ring 0
      {1.5f, 0, 0},          //
      {9, 0, 9},             //
      {9, -1, 9.068f},       // from the largest number of ring 1 into ring 2
      {9.5f, 0, 1.333f},     // (-1.5, -1): ring 1, angle 213.69, the left side of ring 1
      {100, -720, 195.6f},   // two whole turns outward to ring 7
      {0, 0, 6},             // 0 lies at (1, 0), which counts as ring 1
      {0.5f, -90, 2},        // (0, -0.5), angle -90
      {0.5f, -300, 6.577f},  // still below 0 after one wrap: wrapped once more to 330
      {12, -45, 14.333f},    //
      {12, 45, 10.333f},     //
      {12, 90, 8.5f},        // crossing 225 degrees forward moves one ring inward
      {30, -90, 36},         //
      {30, -360, 55.666f},   //
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RotatePrice(c.price, c.angle).Level, c.level)
        << "RotatePrice(" << c.price << ", " << c.angle << ")";
  }
}

TEST(RotatePrice, NoTurnGivesEveryWholeNumberBack) {
  for (int n = 2; n <= 399; ++n) {
    EXPECT_EQ(RotatePrice(static_cast<float>(n), 0).Level, static_cast<float>(n)) << n;
  }
}

TEST(RotatePrice, PricesAndAnglesOffTheSpiralGiveZero) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const RotationCase cases[] = {
      {-1, 0, 0},      {-0.5f, -90, 0}, {nan, 0, 0},  {inf, 0, 0},   {16785410, 0, 0},
      {1e30f, -90, 0}, {20, nan, 0},    {20, inf, 0}, {20, -inf, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RotatePrice(c.price, c.angle).Level, 0.0f)
        << "RotatePrice(" << c.price << ", " << c.angle << ")";
  }
  // The largest number placed on the spiral still turns.
  const float far = RotatePrice(16785408.0f, -90).Level;
  EXPECT_TRUE(std::isfinite(far) && far > 16785408.0f) << far;
  // Angles of many turns stay defined.
  EXPECT_TRUE(std::isfinite(RotatePrice(20, -3.0e7f).Level));
  EXPECT_EQ(RotatePrice(20, 3.0e7f).Level, 0.0f);
}

struct LocateCase {
  float price;
  float x, y, angle;
};

TEST(LocatePrice, PointsAndAngles) {
  const LocateCase cases[] = {
      {1, 0, 0, 270},                   // the centre
      {2, -1, 0, 180},                  //
      {4, 0, 1, 90},                    //
      {8, 0, -1, 270},                  //
      {25, -2, -2, 225},                // a ring's largest number: exactly 225
      {20, 2, -1, 333.43494f},          //
      {0, 1, 0, 0},                     // 0 lies at (1, 0)
      {10.5f, -2, -0.5f, 194.03624f},   // left side
      {14.5f, -0.5f, 2, 104.036247f},   // top side
      {18.5f, 2, 0.5f, 14.0362434f},    // right side
      {22.5f, 0.5f, -2, 284.036255f},   // bottom side
      {25.5f, -2.5f, -2, 218.659805f},  // past the ring, toward the next one
      {9.5f, -1.5f, -1, 213.69006f},    //
      {0.5f, 0, -0.5f, -90},            // between 0 and 1: on the Y axis below the centre
      {0.25f, 0, -0.75f, -90},          //
  };
  for (const auto& c : cases) {
    const TPricePosition p = LocatePrice(c.price);
    EXPECT_EQ(p.X, c.x) << c.price;
    EXPECT_EQ(p.Y, c.y) << c.price;
    EXPECT_FLOAT_EQ(p.Angle, c.angle) << c.price;
  }
  EXPECT_FALSE(std::signbit(LocatePrice(0.5f).X));
}

TEST(LocatePrice, PricesWithoutAPoint) {
  for (const float price : {-1.0f, -0.25f, std::numeric_limits<float>::quiet_NaN(), 1e9f}) {
    const TPricePosition p = LocatePrice(price);
    EXPECT_EQ(p.X, 0.0f);
    EXPECT_EQ(p.Y, 0.0f);
    EXPECT_EQ(p.Angle, 0.0f);
    EXPECT_FALSE(PriceOnSpiral(price));
  }
  EXPECT_TRUE(PriceOnSpiral(0.0f));
  EXPECT_TRUE(PriceOnSpiral(16785408.0f));
}

}  // namespace
}  // namespace vx_test
