// Fixed-point matrix inversion for the plug-in: mapping view-space
// rectangles back into page space.
#include <cmath>

#include "core/HostCore.h"
#include "core/HostImpl.h"

namespace hostimpl {

namespace {

ASFixed ToFixed(double v) { return FixedFromDouble(v); }

}  // namespace

// A matrix that cannot be inverted (zero determinant) gives the identity,
// so that a caller mapping through it keeps its values.
void ASFixedMatrixInvert(ASFixedMatrix* result, const ASFixedMatrix* m) {
  if (!result || !m) host::Raise(genErrBadParm);
  double a = m->a / 65536.0, b = m->b / 65536.0, c = m->c / 65536.0, d = m->d / 65536.0;
  double h = m->h / 65536.0, v = m->v / 65536.0;
  double det = a * d - b * c;
  if (std::fabs(det) < 1e-12) {
    *result = ASFixedMatrix{fixedOne, 0, 0, fixedOne, 0, 0};
    return;
  }
  ASFixedMatrix out;
  out.a = ToFixed(d / det);
  out.b = ToFixed(-b / det);
  out.c = ToFixed(-c / det);
  out.d = ToFixed(a / det);
  out.h = ToFixed((c * v - d * h) / det);
  out.v = ToFixed((b * h - a * v) / det);
  *result = out;
}

}  // namespace hostimpl
