// Rounding half away from zero and the text-from-page distance units.
#include <gtest/gtest.h>

#include "document/DistanceUnits.h"

namespace {

TEST(DistanceUnits, RoundingHalfAwayFromZero) {
  struct Case {
    double value;
    int decimals;
    double expected;
  } cases[] = {
      {2.5, 0, 3.0},
      {-2.5, 0, -3.0},
      {2.4999, 0, 2.0},
      {1.25, 1, 1.3},
      {-1.25, 1, -1.3},
      {123.456, -1, 0.0},
      {0.0, 2, 0.0},
      {-0.004, 2, 0.0},
      {25.4000000016, 2, 25.4},
      // Beyond the 32-bit range the value is still rounded, not wrapped.
      {3.0e9 + 0.4, 0, 3.0e9},
      {-3.0e9 - 0.6, 0, -3.0e9 - 1.0},
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(RoundToDecimals(c.value, c.decimals), c.expected) << c.value << " to " << c.decimals;
}

TEST(DistanceUnits, PointsAndTheDialogUnits) {
  // 0 inches, 1 centimetres, 2 millimetres, 3 points; others give 0.
  struct Case {
    int unit;
    double points, inUnit;  // 100 points shown in the unit
    double back;            // 5 of the unit in points
  } cases[] = {{0, 100, 1.39, 360.0},   {1, 100, 3.53, 141.7}, {2, 100, 35.3, 14.2},
               {3, 100.04, 100.0, 5.0}, {4, 100, 0.0, 0.0},    {-1, 100, 0.0, 0.0}};
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(PointsToDistanceUnits(c.points, c.unit), c.inUnit) << c.unit;
    EXPECT_DOUBLE_EQ(DistanceUnitsToPoints(5, c.unit), c.back) << c.unit;
  }
}

}  // namespace
