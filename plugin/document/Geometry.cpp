/*
 * Works on rectangles and matrices in 16.16 fixed point, where 65536 is one point, and on paper
 * sizes and measurement units. Calculations with scales or ratios go through doubles in points and
 * are turned back into fixed numbers at the end. Page rectangles have top above bottom, while the
 * page-to-view matrix reverses the vertical direction. Paper sizes are found either by table index
 * or by id, and the by-id functions go through the index. GetPageToViewMatrix chooses two pairs of
 * matching corners and leaves the arithmetic to SolveSimilarityMatrix.
 */
#include "document/Geometry.h"

#include "common/SystemUtils.h"
#include "document/DistanceUnits.h"
#include "mfc/Controls.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// The lowest 32-bit value serves as the mark of an undefined coordinate; IntToFixedSaturated also
// returns it for numbers that are too small.
constexpr ASFixed kUndefined = static_cast<ASFixed>(0x80000000u);

double ToPoints(ASFixed f) { return f / 65536.0; }

ASFixed FromDouble(double v) { return FixedFromDouble(v); }

// Every size is stored upright (short side first), as the nearest-size
// search compares (short, long) against (width, height).
const PaperSize kPaperSizes[] = {
    {0, 2384, 3370, u"A0 (841 x 1189 mm)"},   {1, 1684, 2384, u"A1 (594 x 841 mm)"},
    {2, 1191, 1684, u"A2 (420 x 594 mm)"},    {3, 842, 1191, u"A3 (297 x 420 mm)"},
    {4, 595, 842, u"A4 (210 x 297 mm)"},      {10, 420, 595, u"A5 (148 x 210 mm)"},
    {11, 298, 420, u"A6 (105 x 148 mm)"},     {12, 210, 298, u"A7 (74 x 105 mm)"},
    {13, 147, 210, u"A8 (52 x 74 mm)"},       {14, 1224, 1584, u"ANSI C (17 x 22 in)"},
    {15, 1584, 2448, u"ANSI D (22 x 34 in)"}, {16, 2448, 3168, u"ANSI E (34 x 44 in)"},
    {17, 648, 864, u"Arch A (12 x 9 in)"},    {18, 864, 1296, u"Arch B (18 x 12 in)"},
    {19, 1296, 1728, u"Arch C (24 x 18 in)"}, {20, 1728, 2592, u"Arch D (36 x 24 in)"},
    {21, 2592, 3456, u"Arch E (48 x 36 in)"}, {6, 612, 792, u"Letter (8.5 x 11 in)"},
    {5, 612, 1008, u"Legal (8.5 x 14 in)"},   {7, 540, 720, u"Executive (7.5 x 10 in)"},
    {8, 792, 1224, u"Ledger (11 x 17 in)"},   {9, 0, 0, u"Custom Size"},
};
// Ids don't follow the table order, so an id can't be used as an index: id 10 stands at index 5.
constexpr int kPaperSizeCount = sizeof kPaperSizes / sizeof kPaperSizes[0];

struct PointD {
  double x, y;
};

// Guards the divisions below: an offset this close to zero can't give a usable scale.
bool Nonzero(double v) { return std::fabs(v) > 1e-9; }

// Finds x' = a*x + c*y + h and y' = b*x + d*y + v that carry p1 to q1 and p2 to q2. The midpoints
// m and n are matched first, so the scale follows from one offset from the midpoint. A single
// scale serves both axes and keeps the proportions. If p1 and p2 coincide the result is false and
// out stays the identity.
bool SolveSimilarityMatrix(PointD p1, PointD p2, PointD q1, PointD q2, int rotation, ASFixedMatrix& out) {
  SetIdentityMatrix(out);
  PointD m{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2}, n{(q1.x + q2.x) / 2, (q1.y + q2.y) / 2};
  PointD a1{p1.x - m.x, p1.y - m.y}, a2{p2.x - m.x, p2.y - m.y};
  PointD b1{q1.x - n.x, q1.y - n.y}, b2{q2.x - n.x, q2.y - n.y};
  double a, b, c, d;
  if (rotation == 0 || rotation == 180) {
    double g;
    if (Nonzero(a1.x)) g = b1.x / a1.x;
    else if (Nonzero(a2.x)) g = b2.x / a2.x;
    else if (Nonzero(a1.y)) g = -b1.y / a1.y;
    else if (Nonzero(a2.y)) g = -b2.y / a2.y;
    else return false;
    // d has the opposite sign of a because the vertical axis is reversed between page and view.
    a = g, b = 0, c = 0, d = -g;
  } else {
    double h;
    if (Nonzero(a1.x)) h = b1.y / a1.x;
    else if (Nonzero(a2.x)) h = b2.y / a2.x;
    else if (Nonzero(a1.y)) h = b1.x / a1.y;
    else if (Nonzero(a2.y)) h = b2.x / a2.y;
    else return false;
    // A quarter turn exchanges the axes, so only b and c are set and x' depends on y alone.
    a = 0, b = h, c = h, d = 0;
  }
  out.a = FromDouble(a);
  out.b = FromDouble(b);
  out.c = FromDouble(c);
  out.d = FromDouble(d);
  // The shift is what remains once the midpoint has been scaled. With a page of 612 x 792 and a
  // view of 306 x 396 whose top is 0, a is 0.5, d is -0.5, h is 0 and v is 396, so the page's
  // bottom left corner lands at (0, 396).
  out.h = FromDouble(n.x - (a * m.x + c * m.y));
  out.v = FromDouble(n.y - (b * m.x + d * m.y));
  return true;
}

}  // namespace

ASFixed IntToFixedSaturated(int points) {
  // -32768 is refused as well, since its product would have the very bits of kUndefined.
  if (points < -32767) return kUndefined;
  if (points >= 32768) return 0x7FFFFFFF;
  return static_cast<ASFixed>(points * 65536);
}

namespace {
// The distance between two coordinates, held to the largest fixed number:
// the sides of a box read from a file can lie at the two ends of the range.
ASFixed Span(ASFixed a, ASFixed b) {
  int64_t d = static_cast<int64_t>(a) - static_cast<int64_t>(b);
  if (d < 0) d = -d;
  return d > 0x7FFFFFFF ? static_cast<ASFixed>(0x7FFFFFFF) : static_cast<ASFixed>(d);
}
}  // namespace

// The distance has no sign, so exchanged sides do no harm: left 100 and right 40 still give 60.
ASFixed GetRectWidth(const ASFixedRect& r) { return Span(r.right, r.left); }
ASFixed GetRectHeight(const ASFixedRect& r) { return Span(r.top, r.bottom); }
bool IsRectDegenerate(const ASFixedRect& r) { return r.left == r.right || r.top == r.bottom; }

// One side at either end of the range is enough to make the rectangle undefined, so both results
// of a saturated conversion count as undefined.
bool IsRectDefined(const ASFixedRect& r) {
  for (ASFixed v : {r.left, r.top, r.right, r.bottom})
    if (v == 0x7FFFFFFF || v == kUndefined) return false;
  return true;
}

void SetRectUndefined(ASFixedRect& r) { r.left = r.top = r.right = r.bottom = kUndefined; }
void ClearRect(ASFixedRect& r) { r.left = r.top = r.right = r.bottom = 0; }

void OffsetRect(ASFixedRect& r, ASFixed dx, ASFixed dy) {
  r.left += dx;
  r.right += dx;
  r.top += dy;
  r.bottom += dy;
}

// Touching edges count as intersecting. The test needs left <= right and bottom <= top; it does
// not put exchanged sides in order.
bool RectsIntersect(const ASFixedRect& r, const ASFixedRect& o) {
  return r.right >= o.left && o.right >= r.left && o.top >= r.bottom && r.top >= o.bottom;
}

bool IsRectInside(const ASFixedRect& r, const ASFixedRect& o) {
  return r.left >= o.left && r.right <= o.right && r.top <= o.top && r.bottom >= o.bottom;
}

// The result is built in a local first, so out may be the same object as a or b.
void UnionRects(const ASFixedRect& a, const ASFixedRect& b, ASFixedRect& out) {
  ASFixedRect u{std::min(a.left, b.left), std::max(a.top, b.top), std::max(a.right, b.right),
                std::min(a.bottom, b.bottom)};
  out = u;
}

// Gives the share of the overlap in whichever rectangle it covers more. A 10 x 10 square and a 20
// x 10 box that share 5 x 10 have ratios 0.5 and 0.25, so the result is 0.5; a small box wholly
// inside a large one gives 1.0.
double GetRectOverlapRatio(const ASFixedRect& a, const ASFixedRect& b) {
  if (!RectsIntersect(a, b)) return 0.0;
  double aMinX, aMaxX, aMinY, aMaxY, bMinX, bMaxX, bMinY, bMaxY;
  GetRectMinMax(a, aMinX, aMaxX, aMinY, aMaxY);
  GetRectMinMax(b, bMinX, bMaxX, bMinY, bMaxY);
  double ow = std::min(aMaxX, bMaxX) - std::max(aMinX, bMinX);
  double oh = std::min(aMaxY, bMaxY) - std::max(aMinY, bMinY);
  double aw = aMaxX - aMinX, ah = aMaxY - aMinY, bw = bMaxX - bMinX, bh = bMaxY - bMinY;
  // A rectangle without area that meets the other counts as fully overlapped, which also avoids
  // dividing by zero.
  if (aw < 1e-10 || ah < 1e-10 || bw < 1e-10 || bh < 1e-10) return 1.0;
  double overlap = ow * oh;
  return std::max(overlap / (aw * ah), overlap / (bw * bh));
}

// Compares width with width and height with height, so a portrait and a landscape sheet of the
// same paper differ; the position plays no part.
bool IsSameSizeWithin(const ASFixedRect& a, const ASFixedRect& b, double tolerance) {
  return std::fabs(ToPoints(GetRectWidth(a)) - ToPoints(GetRectWidth(b))) <= tolerance &&
         std::fabs(ToPoints(GetRectHeight(a)) - ToPoints(GetRectHeight(b))) <= tolerance;
}

// Vertical positions are ignored: boxes far apart in height still give 0 when their horizontal
// ranges meet.
double GetHorizontalGap(const ASFixedRect& r1, const ASFixedRect& r2) {
  if (r1.right <= r2.left) return ToPoints(r2.left) - ToPoints(r1.right);
  if (r2.right <= r1.left) return ToPoints(r1.left) - ToPoints(r2.right);
  return 0.0;
}

// Cuts across the longer side. A 612 x 792 page is cut at 396 with the lower half first; a square
// or wide one is cut into left and right. Both halves share the middle value, so rounding leaves
// no gap between them.
void SplitRectInHalves(const ASFixedRect& r, ASFixedRect& first, ASFixedRect& second) {
  first = r;
  second = r;
  ASFixed w = GetRectWidth(r), h = GetRectHeight(r);
  if (w < h) {
    ASFixed middle = r.bottom + FromDouble(ToPoints(h) / 2.0);
    first.top = middle;
    second.bottom = middle;
  } else {
    ASFixed middle = r.left + FromDouble(ToPoints(w) / 2.0);
    first.right = middle;
    second.left = middle;
  }
}

// Takes the extremes of all four corners, because in a rotated quad the corner called top left
// need not be the leftmost or the highest.
void GetQuadBounds(const ASFixedQuad& q, ASFixedRect& out) {
  out.left = std::min({q.tl.h, q.tr.h, q.bl.h, q.br.h});
  out.right = std::max({q.tl.h, q.tr.h, q.bl.h, q.br.h});
  out.bottom = std::min({q.tl.v, q.tr.v, q.bl.v, q.br.v});
  out.top = std::max({q.tl.v, q.tr.v, q.bl.v, q.br.v});
}

void GetRectMinMax(const ASFixedRect& r, double& minX, double& maxX, double& minY, double& maxY) {
  minX = ToPoints(std::min(r.left, r.right));
  maxX = ToPoints(std::max(r.left, r.right));
  minY = ToPoints(std::min(r.top, r.bottom));
  maxY = ToPoints(std::max(r.top, r.bottom));
}

// Expects r relative to the lower left corner of the box, as only the box's width and height are
// used. In a 612 x 792 box, a rectangle from (10, 20) to (110, 70) turned by 90 goes to (20, 502)
// to (70, 602). For a turn other than 0, out must not be the same object as r, whose sides are
// still read after the first is written. Other angles leave out unchanged.
void RotateRectInBox(const ASFixedRect& r, const ASFixedRect& box, int rotation, ASFixedRect& out) {
  ASFixed W = GetRectWidth(box), H = GetRectHeight(box);
  switch (rotation) {
    case 0: out = r; break;
    case 90:  // (x, y) -> (y, W - x)
      out.left = r.bottom;
      out.top = W - r.left;
      out.right = r.top;
      out.bottom = W - r.right;
      break;
    case 180:  // (x, y) -> (W - x, H - y)
      out.left = W - r.right;
      out.top = H - r.bottom;
      out.right = W - r.left;
      out.bottom = H - r.top;
      break;
    case 270:  // (x, y) -> (H - y, x)
      out.left = H - r.top;
      out.top = r.right;
      out.right = H - r.bottom;
      out.bottom = r.left;
      break;
    default: break;
  }
}

int GetPaperSizeCount() { return kPaperSizeCount; }

int FindPaperSizeIndex(int id) {
  for (int i = 0; i < kPaperSizeCount; ++i)
    if (kPaperSizes[i].id == id) return i;
  return -1;
}

// The custom entry has no measures, so its index succeeds with an empty rectangle.
bool GetPaperSizeRectByIndex(int index, ASFixedRect& r) {
  if (index < 0 || index >= kPaperSizeCount) return false;
  r.left = 0;
  r.bottom = 0;
  r.right = IntToFixedSaturated(kPaperSizes[index].width);
  r.top = IntToFixedSaturated(kPaperSizes[index].height);
  return true;
}

// An unknown id becomes index -1, which the range test of the by-index function refuses.
bool GetPaperSizeRect(int id, ASFixedRect& r) { return GetPaperSizeRectByIndex(FindPaperSizeIndex(id), r); }

bool GetPaperSizeNameByIndex(int index, CStringW& name) {
  if (index < 0 || index >= kPaperSizeCount) return false;
  name = kPaperSizes[index].name;
  return true;
}

bool GetPaperSizeInfo(int index, int& id, int& width, int& height, CStringW& name) {
  if (index < 0 || index >= kPaperSizeCount) return false;
  id = kPaperSizes[index].id;
  width = kPaperSizes[index].width;
  height = kPaperSizes[index].height;
  name = kPaperSizes[index].name;
  return true;
}

// Adds the differences of both sides and keeps the earliest entry on a tie. 610 x 790 is 4 away
// from Letter, so a tolerance of 5 gives id 6 and a tolerance of 3 gives the custom id.
int FindNearestPaperSize(int shortSide, int longSide, int tolerance) {
  int best = 100000, bestId = kCustomPaperSizeId;
  for (const PaperSize& p : kPaperSizes) {
    int distance = std::abs(p.width - shortSide) + std::abs(p.height - longSide);
    if (distance < best) {
      best = distance;
      bestId = p.id;
    }
  }
  return best <= tolerance ? bestId : kCustomPaperSizeId;
}

void GetPaperSizeName(const ASFixedRect& r, int tolerance, CStringW& name) {
  int W = FixedRoundToInt32(GetRectWidth(r)), H = FixedRoundToInt32(GetRectHeight(r));
  // The sides are put in order because the table is upright; the orientation is restored below by
  // the word added to the name. A square gets no such word.
  int id = FindNearestPaperSize(std::min(W, H), std::max(W, H), tolerance);
  int index = FindPaperSizeIndex(id);
  name = index >= 0 ? kPaperSizes[index].name : u"Unknown Size";
  // Replaces the table's plain custom name with the measured size: 500 x 500 points read as 6.9 x
  // 6.9 in.
  if (id == kCustomPaperSizeId) name.Format(u"Custom Size (%3.1f x %3.1f in)", W / 72.0, H / 72.0);
  if (H < W) name += u" Landscape";
}

double PointsToUnits(double points, int unit) {
  switch (unit) {
    case 0: return RoundToDecimals(points * 0.352777778, 2);
    case 1: return RoundToDecimals(points * 0.0352777778, 2);
    // Inches keep four decimals, since a hundredth of an inch is already 0.72 points: 595 points
    // give 8.2639 in, against 209.9 mm.
    case 2: return RoundToDecimals(points / 72.0, 4);
    case 3: return RoundToDecimals(points, 1);
    default: return 0.0;
  }
}

double UnitsToPoints(double value, int unit) {
  switch (unit) {
    // 210 mm become 595.28 points.
    case 0: return RoundToDecimals(value * 2.83464567, 2);
    case 1: return RoundToDecimals(value * 28.3464567, 2);
    case 2: return RoundToDecimals(value * 72.0, 2);
    case 3: return RoundToDecimals(value, 1);
    default: return 0.0;
  }
}

// Only inches and points are rounded; millimetres and centimetres pass on the precision they came
// with.
double MillimetersToUnits(double mm, int unit) {
  switch (unit) {
    case 0: return mm;
    case 1: return mm * 0.1;
    case 2: return RoundToDecimals(mm * 0.0393700787, 4);
    case 3: return RoundToDecimals(mm * 2.83464567, 2);
    default: return 0.0;
  }
}

// The host's preference codes: 0 points, 1 inches, 2 millimetres.
int GetHostPageUnits() {
  // Inches are the fallback, both when the host raises an exception and for codes not listed in
  // the switch below.
  intptr_t preference = 1;
  DURING
    preference = reinterpret_cast<intptr_t>(AVAppGetPreference(avpPageUnits));
    HANDLER
    preference = 1;
  END_HANDLER
  switch (preference) {
    case 0: return 3;
    case 2: return 0;
    default: return 2;
  }
}

double PointsToHostUnits(double points) { return PointsToUnits(points, GetHostPageUnits()); }

void InitUnitsComboBox(CComboBox& combo, int unit) {
  for (int code = 0; code < 4; ++code) AddComboBoxItem(combo.m_hWnd, GetUnitName(code), static_cast<DWORD_PTR>(code));
  // The item is searched by its data and not by position, because earlier contents or a sorted
  // list would make the two differ.
  for (int i = 0, n = combo.GetCount(); i < n; ++i) {
    if (combo.GetItemData(i) == static_cast<DWORD_PTR>(unit)) {
      combo.SetCurSel(i);
      return;
    }
  }
  combo.SetCurSel(-1);
}

const char* GetUnitName(int unit) {
  static const char* const names[] = {"mm", "cm", "in", "pt"};
  return unit >= 0 && unit < 4 ? names[unit] : "??";
}

void SetIdentityMatrix(ASFixedMatrix& m) { m = ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0}; }

void ConcatMatrices(const ASFixedMatrix& first, const ASFixedMatrix& second, ASFixedMatrix& out) {
  ASFixedMatrixConcat(&out, &first, &second);
}

void TransformRect(const ASFixedRect& r, ASFixedRect& out, const ASFixedMatrix& m) {
  ASFixedMatrixTransformRect(&out, &m, &r);
}

// Changes only the shift, so dx and dy are points in the output space, after any scaling or
// turning by the matrix.
void TranslateMatrix(ASFixedMatrix& m, double dx, double dy) {
  m.h = FromDouble(ToPoints(m.h) + dx);
  m.v = FromDouble(ToPoints(m.v) + dy);
}

// Scales the output axes: sx multiplies everything that feeds x', the shift included, and sy the
// same for y'. Translating by 10 and then scaling by 2 therefore moves by 20, while the other
// order moves by 10.
void ScaleMatrix(ASFixedMatrix& m, double sx, double sy) {
  m.a = FromDouble(ToPoints(m.a) * sx);
  m.c = FromDouble(ToPoints(m.c) * sx);
  m.h = FromDouble(ToPoints(m.h) * sx);
  m.b = FromDouble(ToPoints(m.b) * sy);
  m.d = FromDouble(ToPoints(m.d) * sy);
  m.v = FromDouble(ToPoints(m.v) * sy);
}

bool GetPageToViewMatrix(const ASFixedRect& V, const ASFixedRect& P, int rotation, ASFixedMatrix& out) {
  SetIdentityMatrix(out);
  double vw = std::fabs(ToPoints(V.right) - ToPoints(V.left)), vh = std::fabs(ToPoints(V.bottom) - ToPoints(V.top));
  double pw = ToPoints(GetRectWidth(P)), ph = ToPoints(GetRectHeight(P));
  // A page without area can't be scaled. This and an unsupported rotation return false with out at
  // the identity.
  if (pw < 1e-9 || ph < 1e-9) return false;
  double rw, rh;
  // The page's sides change places for a quarter turn, so each view side is compared with the page
  // side that will lie along it.
  if (rotation == 0 || rotation == 180) rw = vw / pw, rh = vh / ph;
  else if (rotation == 90 || rotation == 270) rw = vw / ph, rh = vh / pw;
  else return false;
  double pl = ToPoints(P.left), pr = ToPoints(P.right), pt = ToPoints(P.top), pb = ToPoints(P.bottom);
  double vl = ToPoints(V.left), vr = ToPoints(V.right), vt = ToPoints(V.top), vb = ToPoints(V.bottom);
  PointD p1, p2, q1, q2;
  // Each branch takes its two corners along the side with the smaller ratio, so the whole page
  // fits into the view. The pairs always place a corner of the turned page at the view's top left,
  // so spare room is left at the right or the bottom. The branch conditions and the corner pairs
  // have to be changed together.
  switch (rotation) {
    case 0:
      if (rh < rw) p1 = {pl, pb}, q1 = {vl, vb}, p2 = {pl, pt}, q2 = {vl, vt};
      else p1 = {pl, pt}, q1 = {vl, vt}, p2 = {pr, pt}, q2 = {vr, vt};
      break;
    case 90:
      if (rw >= rh) p1 = {pl, pb}, q1 = {vl, vt}, p2 = {pr, pb}, q2 = {vl, vb};
      else p1 = {pl, pb}, q1 = {vl, vt}, p2 = {pl, pt}, q2 = {vr, vt};
      break;
    case 180:
      if (rh < rw) p1 = {pr, pt}, q1 = {vl, vb}, p2 = {pr, pb}, q2 = {vl, vt};
      else p1 = {pr, pb}, q1 = {vl, vt}, p2 = {pl, pb}, q2 = {vr, vt};
      break;
    default:  // 270
      if (rw >= rh) p1 = {pr, pt}, q1 = {vl, vt}, p2 = {pl, pt}, q2 = {vl, vb};
      else p1 = {pr, pt}, q1 = {vl, vt}, p2 = {pr, pb}, q2 = {vr, vt};
      break;
  }
  return SolveSimilarityMatrix(p1, p2, q1, q2, rotation, out);
}
