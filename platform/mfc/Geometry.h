// The class library's point, size and rectangle classes over the platform
// records (win/Handles.h), with the rectangle helpers of win/Gdi.h.
#pragma once

#include <utility>

#include "win/Gdi.h"

// Adds functions but no data to POINT, so it keeps the same layout; CRect::TopLeft depends on
// that.
class CPoint : public POINT {
 public:
  CPoint() = default;
  CPoint(int x0, int y0) {
    x = x0;
    y = y0;
  }
  CPoint(POINT p) : POINT(p) {}
  // Of the class's own type, so that a comparison of two points has one
  // best candidate, not also its reversed form; C++20 writes != from ==.
  bool operator==(const CPoint& p) const { return x == p.x && y == p.y; }
  // Returns a new point and leaves this one alone, whereas Offset changes it in place.
  CPoint operator+(const POINT& p) const { return CPoint(x + p.x, y + p.y); }
  CPoint operator-(const POINT& p) const { return CPoint(x - p.x, y - p.y); }
  void Offset(int dx, int dy) {
    x += dx;
    y += dy;
  }
};

class CSize : public SIZE {
 public:
  CSize() = default;
  CSize(int cx0, int cy0) {
    cx = cx0;
    cy = cy0;
  }
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize& s) const { return cx == s.cx && cy == s.cy; }
};

// Edges follow the platform rule that right and bottom lie just outside, so Width is right - left
// with no + 1.
class CRect : public RECT {
 public:
  CRect() = default;
  CRect(int l, int t, int r, int b) {
    left = l;
    top = t;
    right = r;
    bottom = b;
  }
  CRect(const RECT& r) : RECT(r) {}
  // A null pointer gives an all-zero rectangle.
  CRect(const RECT* r) : RECT(r ? *r : RECT{}) {}
  // Point (10, 20) with size 30 by 40 gives 10, 20, 40, 60.
  CRect(POINT p, SIZE s) : CRect(p.x, p.y, p.x + s.cx, p.y + s.cy) {}
  // The corners are stored as given; call NormalizeRect if b may lie left of or above a.
  CRect(POINT a, POINT b) : CRect(a.x, a.y, b.x, b.y) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  // Views left and top as one point, relying on their being adjacent in RECT. Writing through the
  // reference moves that corner and so changes the size.
  CPoint& TopLeft() { return *reinterpret_cast<CPoint*>(&left); }
  CPoint& BottomRight() { return *reinterpret_cast<CPoint*>(&right); }
  const CPoint& TopLeft() const { return *reinterpret_cast<const CPoint*>(&left); }
  const CPoint& BottomRight() const { return *reinterpret_cast<const CPoint*>(&right); }
  // Integer division drops the fraction: edges 0 and 5 give 2.
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  BOOL IsRectEmpty() const { return ::IsRectEmpty(this); }
  // Stricter than IsRectEmpty: 5, 5, 5, 5 is empty but not null.
  BOOL IsRectNull() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
  BOOL PtInRect(POINT p) const { return ::PtInRect(this, p); }
  void SetRect(int l, int t, int r, int b) { ::SetRect(this, l, t, r, b); }
  void SetRectEmpty() { ::SetRectEmpty(this); }
  void CopyRect(const RECT* r) { ::CopyRect(this, r); }
  BOOL EqualRect(const RECT* r) const { return ::EqualRect(this, r); }
  void InflateRect(int dx, int dy) { ::InflateRect(this, dx, dy); }
  // Moves each side outward by its own amount: 10, 10, 20, 20 with 1, 2, 3, 4 becomes 9, 8, 23,
  // 24.
  void InflateRect(int l, int t, int r, int b) {
    left -= l;
    top -= t;
    right += r;
    bottom += b;
  }
  void DeflateRect(int dx, int dy) { ::InflateRect(this, -dx, -dy); }
  void DeflateRect(int l, int t, int r, int b) {
    left += l;
    top += t;
    right -= r;
    bottom -= b;
  }
  void OffsetRect(int dx, int dy) { ::OffsetRect(this, dx, dy); }
  void OffsetRect(POINT p) { ::OffsetRect(this, p.x, p.y); }
  // Offsets by the distance to the target, so width and height are kept.
  void MoveToXY(int x, int y) { OffsetRect(x - left, y - top); }
  void MoveToX(int x) { OffsetRect(x - left, 0); }
  void MoveToY(int y) { OffsetRect(0, y - top); }
  // Swaps reversed edges so that Width and Height are not negative; PtInRect needs this order too.
  void NormalizeRect() {
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
  }
  BOOL IntersectRect(const RECT* a, const RECT* b) { return ::IntersectRect(this, a, b); }
  BOOL UnionRect(const RECT* a, const RECT* b) { return ::UnionRect(this, a, b); }
  BOOL SubtractRect(const RECT* a, const RECT* b) { return ::SubtractRect(this, a, b); }
  operator RECT*() { return this; }
  operator const RECT*() const { return this; }
  bool operator==(const CRect& r) const { return ::EqualRect(this, &r); }
  // Without an overlap the result is an empty rectangle.
  CRect& operator&=(const RECT& r) {
    ::IntersectRect(this, this, &r);
    return *this;
  }
  // An empty operand is ignored, so a bounding box can be gathered starting from an empty CRect.
  CRect& operator|=(const RECT& r) {
    ::UnionRect(this, this, &r);
    return *this;
  }
};
