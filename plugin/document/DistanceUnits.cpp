/*
 * Converts between points and the units of a dialog and rounds to a few decimals; both conversions
 * end in RoundToDecimals, so a round trip can shift a value: 100 points become 1.39 inches, which
 * come back as 100.1 points.
 */
#include "document/DistanceUnits.h"

#include <cmath>
#include <cstdint>

double RoundToDecimals(double value, int decimals) {
  if (decimals < 0) return 0.0;
  double scaled = value;
  for (int i = 0; i < decimals; ++i) scaled *= 10.0;
  // Half a unit is added away from zero before the cut: 1.26 to one decimal goes 12.6, 13.1, 13,
  // 1.3.
  scaled += scaled >= 0 ? 0.5 : -0.5;
  // Truncated through a 32-bit integer as the conversions expect; values
  // beyond its range are truncated as doubles instead of wrapping round.
  double whole =
      std::fabs(scaled) < 2147483648.0 ? static_cast<double>(static_cast<int32_t>(scaled)) : std::trunc(scaled);
  for (int i = 0; i < decimals; ++i) whole /= 10.0;
  return whole;
}

double PointsToDistanceUnits(double points, int unit) {
  switch (unit) {
    case 0: return RoundToDecimals(points / 72.0, 2);
    case 1: return RoundToDecimals(points * 0.0352777778, 2);
    case 2: return RoundToDecimals(points * 0.352777778, 1);
    case 3: return RoundToDecimals(points, 1);
    default: return 0.0;
  }
}

double DistanceUnitsToPoints(double value, int unit) {
  switch (unit) {
    case 0: return RoundToDecimals(value * 72.0, 1);
    case 1: return RoundToDecimals(value * 28.3464567, 1);
    case 2: return RoundToDecimals(value * 2.83464567, 1);
    case 3: return RoundToDecimals(value, 1);
    default: return 0.0;
  }
}
