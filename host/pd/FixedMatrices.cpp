// Fixed-point matrix helpers.
#include <algorithm>

#include "pd/Engine.h"
#include "pde/PdeModel.h"

namespace hostimpl {

// m2 applies first, then m1.
void ASFixedMatrixConcat(ASFixedMatrix* result, const ASFixedMatrix* m1, const ASFixedMatrix* m2) {
  if (!result || !m1 || !m2) host::Raise(genErrBadParm);
  *result = pde::FromFz(fz_concat(pde::ToFz(*m2), pde::ToFz(*m1)));
}

// The point goes through floating point and back to fixed. Both coordinates are worked out before
// either is written, so result may be the same object as p.
void ASFixedMatrixTransform(ASFixedPoint* result, const ASFixedMatrix* m, const ASFixedPoint* p) {
  if (!result || !m || !p) host::Raise(genErrBadParm);
  fz_point q = fz_transform_point_xy(pde::FloatFromFixed(p->h), pde::FloatFromFixed(p->v), pde::ToFz(*m));
  result->h = pde::FixedFromFloat(q.x);
  result->v = pde::FixedFromFloat(q.y);
}

// The bounds of the transformed rectangle, top above bottom.
void ASFixedMatrixTransformRect(ASFixedRect* result, const ASFixedMatrix* m, const ASFixedRect* r) {
  if (!result || !m || !r) host::Raise(genErrBadParm);
  // Sorted corners let a rectangle given upside down or right to left still count as valid to
  // MuPDF, which takes x0 > x1 or y0 > y1 as invalid.
  fz_rect f =
      fz_make_rect(pde::FloatFromFixed(std::min(r->left, r->right)), pde::FloatFromFixed(std::min(r->top, r->bottom)),
                   pde::FloatFromFixed(std::max(r->left, r->right)), pde::FloatFromFixed(std::max(r->top, r->bottom)));
  // Under a quarter turn (x, y) -> (-y, x), left 0, bottom 0, right 10, top 20 becomes left -20,
  // bottom 0, right 0, top 10.
  f = fz_transform_rect(f, pde::ToFz(*m));
  result->left = pde::FixedFromFloat(f.x0);
  // y0 is the smaller y, hence the bottom here, where y grows upward.
  result->bottom = pde::FixedFromFloat(f.y0);
  result->right = pde::FixedFromFloat(f.x1);
  result->top = pde::FixedFromFloat(f.y1);
}

}  // namespace hostimpl
