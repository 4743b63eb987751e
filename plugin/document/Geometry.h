// Fixed-point geometry: rectangles, rotations inside a box, the standard
// paper sizes, measurement units and matrices.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"

class CComboBox;

ASFixed IntToFixedSaturated(int points);

// Rectangles.
ASFixed GetRectWidth(const ASFixedRect& r);
ASFixed GetRectHeight(const ASFixedRect& r);
bool IsRectDegenerate(const ASFixedRect& r);
bool IsRectDefined(const ASFixedRect& r);
void SetRectUndefined(ASFixedRect& r);
void ClearRect(ASFixedRect& r);
void OffsetRect(ASFixedRect& r, ASFixed dx, ASFixed dy);
bool RectsIntersect(const ASFixedRect& r, const ASFixedRect& o);
bool IsRectInside(const ASFixedRect& r, const ASFixedRect& o);
void UnionRects(const ASFixedRect& a, const ASFixedRect& b, ASFixedRect& out);
double GetRectOverlapRatio(const ASFixedRect& a, const ASFixedRect& b);
bool IsSameSizeWithin(const ASFixedRect& a, const ASFixedRect& b, double tolerance);
double GetHorizontalGap(const ASFixedRect& r1, const ASFixedRect& r2);
void SplitRectInHalves(const ASFixedRect& r, ASFixedRect& first, ASFixedRect& second);
void GetQuadBounds(const ASFixedQuad& q, ASFixedRect& out);
void GetRectMinMax(const ASFixedRect& r, double& minX, double& maxX, double& minY, double& maxY);
void RotateRectInBox(const ASFixedRect& r, const ASFixedRect& box, int rotation, ASFixedRect& out);

// Paper sizes.
struct PaperSize {
  int id;
  int width;
  int height;
  const char16_t* name;
};
constexpr int kCustomPaperSizeId = 9;
int GetPaperSizeCount();
int FindPaperSizeIndex(int id);
bool GetPaperSizeRectByIndex(int index, ASFixedRect& r);
bool GetPaperSizeRect(int id, ASFixedRect& r);
bool GetPaperSizeNameByIndex(int index, CStringW& name);
bool GetPaperSizeInfo(int index, int& id, int& width, int& height, CStringW& name);
int FindNearestPaperSize(int shortSide, int longSide, int tolerance);
void GetPaperSizeName(const ASFixedRect& r, int tolerance, CStringW& name);

// Units: 0 mm, 1 cm, 2 in, 3 pt.
double PointsToUnits(double points, int unit);
double UnitsToPoints(double value, int unit);
double MillimetersToUnits(double mm, int unit);
const char* GetUnitName(int unit);
// The host's page-units preference as a unit code (never centimetres).
int GetHostPageUnits();
double PointsToHostUnits(double points);
// Appends mm, cm, in, pt with their codes as item data and selects the item
// of the unit (none when no item has it).
void InitUnitsComboBox(CComboBox& combo, int unit);

// Matrices.
void SetIdentityMatrix(ASFixedMatrix& m);
void ConcatMatrices(const ASFixedMatrix& first, const ASFixedMatrix& second, ASFixedMatrix& out);
void TransformRect(const ASFixedRect& r, ASFixedRect& out, const ASFixedMatrix& m);
void TranslateMatrix(ASFixedMatrix& m, double dx, double dy);
void ScaleMatrix(ASFixedMatrix& m, double sx, double sy);
bool GetPageToViewMatrix(const ASFixedRect& view, const ASFixedRect& page, int rotation, ASFixedMatrix& out);
