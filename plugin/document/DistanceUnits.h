// Rounding to a number of decimals and the distance units of the
// text-from-page dialog (0 inches, 1 centimetres, 2 millimetres, 3 points;
// not the unit codes of the document geometry).
#pragma once

// Half away from zero; a negative number of decimals gives 0.0.
double RoundToDecimals(double value, int decimals);

// Any other unit gives 0.0.
double PointsToDistanceUnits(double points, int unit);
double DistanceUnitsToPoints(double value, int unit);
