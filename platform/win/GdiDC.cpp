// Device contexts: state, mapping, clipping, lines and shapes, block
// transfers, edges and icons.
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "win/GdiInternal.h"

namespace gdi {

// ---------------------------------------------------------------------------
// Regions

Region::Region(const cairo_rectangle_int_t& rect) {
  // The far corner as the region's own arithmetic gives it (wrapping past
  // the int range makes no rectangle).
  const int x2 = static_cast<int>(static_cast<unsigned>(rect.x) + static_cast<unsigned>(rect.width));
  const int y2 = static_cast<int>(static_cast<unsigned>(rect.y) + static_cast<unsigned>(rect.height));
  // A far corner that wrapped, or a zero or negative size, fails this test and leaves the members
  // at their declared defaults. With x = 2147483647 and width 10 the sum wraps to a negative x2,
  // so no rectangle is stored.
  if (rect.x < x2 && rect.y < y2) {
    m_x1 = rect.x;
    m_y1 = rect.y;
    m_x2 = x2;
    m_y2 = y2;
  }
}

// Each Region owns its cairo region, so a copy duplicates it. Sharing the pointer would make the
// two destructors free it twice.
Region::Region(const Region& other)
    : m_x1(other.m_x1),
      m_y1(other.m_y1),
      m_x2(other.m_x2),
      m_y2(other.m_y2),
      m_many(other.m_many ? win::Drawing().cairo_region_copy(other.m_many) : nullptr) {}

Region& Region::operator=(const Region& other) {
  if (this == &other) return *this;
  // The new copy is made before the old region is destroyed, and a single-rectangle source gives
  // null here, which puts this object back into its plain form.
  cairo_region_t* many = other.m_many ? win::Drawing().cairo_region_copy(other.m_many) : nullptr;
  if (m_many) win::Drawing().cairo_region_destroy(m_many);
  m_many = many;
  m_x1 = other.m_x1;
  m_y1 = other.m_y1;
  m_x2 = other.m_x2;
  m_y2 = other.m_y2;
  return *this;
}

Region::~Region() {
  if (m_many) win::Drawing().cairo_region_destroy(m_many);
}

// The result holds a cairo region even for one rectangle, and the caller keeps ownership of the
// region passed in. The four corner members are not used while m_many is set.
Region Region::Of(const cairo_region_t* region) {
  Region copy;
  copy.m_many = win::Drawing().cairo_region_copy(region);
  return copy;
}

// In the plain form one axis is enough to tell empty from full: the constructor stores corners
// only when both axes have a size, and Intersect collapses both together.
int Region::Count() const {
  if (m_many) return win::Drawing().cairo_region_num_rectangles(m_many);
  return m_x1 < m_x2 ? 1 : 0;
}

// In the plain form the index is ignored and the one rectangle comes back, with zero size when the
// region is empty. Otherwise cairo overwrites r, and index must lie below Count().
cairo_rectangle_int_t Region::Rectangle(int index) const {
  cairo_rectangle_int_t r{m_x1, m_y1, m_x2 - m_x1, m_y2 - m_y1};
  if (m_many) win::Drawing().cairo_region_get_rectangle(m_many, index, &r);
  return r;
}

// For an empty plain region this still reports the corner, with width and height zero.
cairo_rectangle_int_t Region::Extents() const {
  cairo_rectangle_int_t r{m_x1, m_y1, m_x2 - m_x1, m_y2 - m_y1};
  if (m_many) win::Drawing().cairo_region_get_extents(m_many, &r);
  return r;
}

// The far edges are outside: a region from 0 to 10 contains x = 9 but not x = 10.
bool Region::Contains(int x, int y) const {
  if (m_many) return win::Drawing().cairo_region_contains_point(m_many, x, y);
  return x >= m_x1 && x < m_x2 && y >= m_y1 && y < m_y2;
}

// Once m_many exists only it is moved. The corner members go stale then, which is harmless because
// every reader here checks m_many first.
void Region::Translate(int dx, int dy) {
  if (m_many) return win::Drawing().cairo_region_translate(m_many, dx, dy);
  m_x1 += dx;
  m_y1 += dy;
  m_x2 += dx;
  m_y2 += dy;
}

void Region::Intersect(const cairo_rectangle_int_t& rect) { Intersect(Region(rect)); }

// Two plain rectangles are intersected with arithmetic alone. As soon as either side is a cairo
// region, this one is converted in place through Many() and stays converted.
void Region::Intersect(const Region& other) {
  if (m_many || other.m_many) {
    // Either borrowed from the other region or a temporary made for this call. Only the temporary
    // may be destroyed below.
    cairo_region_t* theirs = other.m_many ? other.m_many : other.CairoCopy();
    win::Drawing().cairo_region_intersect(Many(), theirs);
    if (theirs != other.m_many) win::Drawing().cairo_region_destroy(theirs);
    return;
  }
  // Edges that merely touch count as no overlap: 0 to 10 against 10 to 20 fails on 10 > 10 and
  // gives an empty region.
  if (Count() == 0 || other.Count() == 0 ||
      !(m_x2 > other.m_x1 && m_x1 < other.m_x2 && m_y2 > other.m_y1 && m_y1 < other.m_y2)) {
    m_x2 = m_x1;  // nothing left; the corner stays
    m_y2 = m_y1;
    return;
  }
  // The larger near corner and the smaller far corner bound the overlap: 0 to 10 with 5 to 20
  // leaves 5 to 10.
  m_x1 = std::max(m_x1, other.m_x1);
  m_y1 = std::max(m_y1, other.m_y1);
  m_x2 = std::min(m_x2, other.m_x2);
  m_y2 = std::min(m_y2, other.m_y2);
}

// Cutting a hole can leave up to four rectangles, which the plain form cannot hold, so a real cut
// goes through cairo. The test first spares that conversion when the two do not overlap.
void Region::Subtract(const cairo_rectangle_int_t& rect) {
  if (!m_many) {
    const Region cut(rect);
    if (Count() == 0 || cut.Count() == 0 || !(m_x2 > cut.m_x1 && m_x1 < cut.m_x2 && m_y2 > cut.m_y1 && m_y1 < cut.m_y2))
      return;  // nothing taken away
  }
  win::Drawing().cairo_region_subtract_rectangle(Many(), &rect);
}

// The result replaces this region, and RGN_DIFF means this region minus the other. RGN_COPY is not
// handled here: it returns false with the region untouched, so ExtSelectClipRgn deals with it
// beforehand.
bool Region::Combine(const cairo_region_t* other, int mode) {
  switch (mode) {
    case RGN_AND: win::Drawing().cairo_region_intersect(Many(), other); return true;
    case RGN_OR: win::Drawing().cairo_region_union(Many(), other); return true;
    case RGN_XOR: win::Drawing().cairo_region_xor(Many(), other); return true;
    case RGN_DIFF: win::Drawing().cairo_region_subtract(Many(), other); return true;
    default: return false;
  }
}

// The caller owns the returned region and must destroy it, whichever form this object is in.
cairo_region_t* Region::CairoCopy() const {
  if (m_many) return win::Drawing().cairo_region_copy(m_many);
  if (m_x1 < m_x2) {
    cairo_rectangle_int_t r{m_x1, m_y1, m_x2 - m_x1, m_y2 - m_y1};
    return win::Drawing().cairo_region_create_rectangle(&r);
  }
  // Empty with its corner: a pixel there, intersected with nothing.
  cairo_rectangle_int_t pixel{m_x1, m_y1, 1, 1}, none{0, 0, 0, 0};
  cairo_region_t* region = win::Drawing().cairo_region_create_rectangle(&pixel);
  win::Drawing().cairo_region_intersect_rectangle(region, &none);
  return region;
}

// Switches a plain region to its cairo form on first use. The pointer still belongs to this
// object, so callers change the region through it but do not destroy it.
cairo_region_t* Region::Many() {
  if (!m_many) m_many = CairoCopy();
  return m_many;
}

// ---------------------------------------------------------------------------

void AttachSurface(HDC dc, cairo_surface_t* surface) {
  // The old drawing context goes, but the old surface is not destroyed here: it belongs to a
  // bitmap, to the creator of the context or to ownSurface, which DeleteDC frees.
  if (dc->cr) win::Drawing().cairo_destroy(dc->cr);
  dc->surface = surface;
  dc->cr = win::Drawing().cairo_create(surface);
  // A nonzero scratch size means a surface is still to be made. Clearing it records that the
  // context now has one.
  dc->scratchWidth = dc->scratchHeight = 0;
}

cairo_surface_t* Surface(HDC dc) {
  // A scratch context gets its pixels on the first call that needs them, so one used just for
  // measuring or mapping costs no image.
  if (!dc->surface && dc->scratchWidth > 0) {
    cairo_surface_t* surface =
        win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_RGB24, dc->scratchWidth, dc->scratchHeight);
    AttachSurface(dc, surface);
    // Recorded as the context's own so that DeleteDC destroys it, unlike a surface borrowed from
    // elsewhere.
    dc->ownSurface = surface;
  }
  return dc->surface;
}

cairo_t* Cr(HDC dc) {
  // This call must come first: for a scratch context dc->cr is set when Surface() attaches the new
  // image.
  Surface(dc);
  return dc->cr;
}

// What a memory context draws on while the bitmap is selected into it.
// The stock bitmap is every memory context's at once, on any thread, and
// a drawing context made on a surface links itself into that surface's
// lists: contexts made and dropped on the stock bitmap's one surface by
// two threads at once corrupted the heap. So while it holds the stock
// bitmap a memory context draws on a pixel of its own, which nothing
// reads (the stock bitmap's pixels are not read through a context).
static cairo_surface_t* MemorySurface(HDC dc, HBITMAP bitmap) {
  if (!bitmap->stock) return bitmap->surface;
  // The pixel is made once and kept until DeleteDC, so going back to the stock bitmap later reuses
  // it.
  if (!dc->ownSurface) dc->ownSurface = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
  return dc->ownSurface;
}

// Gives up the references a state holds. The pointers are left as they were, so the caller must
// overwrite or drop the state straight after.
static void ReleaseState(DCState& state) {
  Release(state.pen);
  Release(state.brush);
  Release(state.font);
  state.clip.reset();
}

// Takes one more reference on pen, brush and font, matched later by ReleaseState. The clip needs
// no such care, since copying a Region duplicates it.
static DCState CopyState(const DCState& state) {
  DCState copy = state;
  Retain(copy.pen);
  Retain(copy.brush);
  Retain(copy.font);
  return copy;
}

// Sets the drawing objects but no surface. The caller must then attach one or record a scratch
// size; until then DrawsNothing reports true.
static HDC NewDC() {
  auto* dc = new HDC__;
  dc->state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  dc->state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->state.font = win::DefaultGuiFont();
  return dc;
}

// Pixels per logical unit at 96 pixels to the inch. An inch is 254 tenths of a millimetre or 1440
// twips, so in MM_TWIPS 15 units make one pixel.
static double MetricScale(int mode) {
  switch (mode) {
    case MM_LOMETRIC: return 96.0 / 254.0;
    case MM_HIMETRIC: return 96.0 / 2540.0;
    case MM_LOENGLISH: return 96.0 / 100.0;
    case MM_HIENGLISH: return 96.0 / 1000.0;
    case MM_TWIPS: return 96.0 / 1440.0;
    default: return 1.0;
  }
}

// Maps logical units to device pixels as scale * (point - windowOrg) + viewportOrg, without
// originX and originY. With scale 2, window origin 10 and viewport origin 5, x0 is 5 - 20 = -15,
// and logical 10 lands on 20 - 15 = 5.
void LogicalMatrix(HDC dc, cairo_matrix_t* matrix) {
  const DCState& s = dc->state;
  double sx = 1.0, sy = 1.0;
  switch (s.mapMode) {
    case MM_TEXT: break;
    case MM_ISOTROPIC:
    case MM_ANISOTROPIC:
      // A window extent of zero falls back to scale 1 instead of dividing by zero.
      sx = s.windowExt.cx ? static_cast<double>(s.viewportExt.cx) / s.windowExt.cx : 1.0;
      sy = s.windowExt.cy ? static_cast<double>(s.viewportExt.cy) / s.windowExt.cy : 1.0;
      if (s.mapMode == MM_ISOTROPIC) {
        // Both axes take the smaller of the two scales so that shapes keep their proportions,
        // while each keeps its own direction: 2 and -1 become 1 and -1.
        double m = std::min(std::fabs(sx), std::fabs(sy));
        sx = std::copysign(m, sx);
        sy = std::copysign(m, sy);
      }
      break;
    default:
      // In the metric modes y grows upwards, so the vertical scale is the negated horizontal one.
      sx = MetricScale(s.mapMode);
      sy = -sx;
      break;
  }
  // Filled here, not by the drawing library: mapping a point is arithmetic,
  // which contexts that never draw do too.
  *matrix = cairo_matrix_t{sx, 0, 0, sy, s.viewportOrg.x - sx * s.windowOrg.x, s.viewportOrg.y - sy * s.windowOrg.y};
}

// The point through the matrix, in the drawing library's order of
// operations (so that a point lands on the same pixel either way).
static void Transform(const cairo_matrix_t& m, double* x, double* y) {
  // Both sums are finished before anything is stored, because x and y are inputs and outputs at
  // once.
  const double nx = m.xx * *x + m.xy * *y;
  const double ny = m.yx * *x + m.yy * *y;
  *x = nx + m.x0;
  *y = ny + m.y0;
}

// The result is unrounded and relative to the context's own origin. Code that touches surface
// pixels adds originX and originY afterwards.
void ToDevice(HDC dc, double* x, double* y) {
  cairo_matrix_t m;
  LogicalMatrix(dc, &m);
  Transform(m, x, y);
}

// A logical matrix scales and translates only: its inverse, as the drawing
// library computes one; false when a scale is zero.
static bool Invert(cairo_matrix_t* m) {
  // Solves x' = xx * x + x0 for x. Scale 2 with offset -15 becomes scale 0.5 with offset 7.5, so
  // device 5 goes back to 2.5 + 7.5 = 10. On false the matrix is left half changed and must not be
  // used.
  m->x0 = -m->x0;
  m->y0 = -m->y0;
  if (m->xx != 1.) {
    if (m->xx == 0.) return false;
    m->xx = 1. / m->xx;
    m->x0 *= m->xx;
  }
  if (m->yy != 1.) {
    if (m->yy == 0.) return false;
    m->yy = 1. / m->yy;
    m->y0 *= m->yy;
  }
  return true;
}

static void ToLogical(HDC dc, double* x, double* y) {
  cairo_matrix_t m;
  LogicalMatrix(dc, &m);
  // With a zero scale there is no inverse, and the point stays as it was given.
  if (Invert(&m)) Transform(m, x, y);
}

// Maps two opposite corners and sorts them, since a mapping may flip an axis: in MM_LOENGLISH a
// rectangle from y 0 to 100 becomes -96 to 0. Edges are rounded, not sizes, so neighbours that
// share a logical edge share the device edge too.
RECT ToDeviceRect(HDC dc, int left, int top, int right, int bottom) {
  double x1 = left, y1 = top, x2 = right, y2 = bottom;
  ToDevice(dc, &x1, &y1);
  ToDevice(dc, &x2, &y2);
  RECT r{static_cast<LONG>(std::lround(std::min(x1, x2))), static_cast<LONG>(std::lround(std::min(y1, y2))),
         static_cast<LONG>(std::lround(std::max(x1, x2))), static_cast<LONG>(std::lround(std::max(y1, y2)))};
  return r;
}

// Brings the two clips together in surface pixels. The selected clip is relative to the context's
// origin and must be shifted, while the limit is in surface pixels already. No value means
// unrestricted; an empty region means nothing may be drawn. The state's own clip is not altered,
// as the shift is done on a copy.
std::optional<Region> EffectiveClip(HDC dc) {
  std::optional<Region> region = dc->state.clip;
  if (region) region->Translate(dc->originX, dc->originY);
  if (dc->limit) {
    if (region) region->Intersect(*dc->limit);
    else region = dc->limit;
  }
  return region;
}

// Lets callers leave early without creating a scratch surface. A pending scratch size counts as
// drawable even though no surface exists yet.
bool DrawsNothing(HDC dc) {
  if (!dc->surface && dc->scratchWidth == 0) return true;
  std::optional<Region> clip = EffectiveClip(dc);
  return clip && clip->Count() == 0;
}

// Wraps one drawing operation: the constructor saves the cairo state and sets up clip and
// transform afresh, and the destructor restores it. What an operation changes in the source,
// operator, dashes or fill rule therefore ends with the Step. The current path is not part of that
// saved state, so shapes must clear what they leave in it.
Step::Step(HDC dc, bool logical) : m_cr(Cr(dc)) {
  win::Drawing().cairo_save(m_cr);
  win::Drawing().cairo_identity_matrix(m_cr);
  win::Drawing().cairo_reset_clip(m_cr);
  // The clip is in surface pixels, so its path has to be laid down while the matrix is still the
  // identity, before the translation below.
  if (std::optional<Region> clip = EffectiveClip(dc)) {
    int n = clip->Count();
    for (int i = 0; i < n; ++i) {
      cairo_rectangle_int_t r = clip->Rectangle(i);
      win::Drawing().cairo_rectangle(m_cr, r.x, r.y, r.width, r.height);
    }
    // An empty region must still clip, down to nothing, unlike a missing one, which leaves drawing
    // open.
    if (n == 0) win::Drawing().cairo_rectangle(m_cr, 0, 0, 0, 0);
    win::Drawing().cairo_clip(m_cr);
  }
  win::Drawing().cairo_translate(m_cr, dc->originX, dc->originY);
  if (logical) {
    cairo_matrix_t m;
    LogicalMatrix(dc, &m);
    win::Drawing().cairo_transform(m_cr, &m);
  }
  // Without smoothing, edges cover whole pixels. The curved shapes switch it back on for
  // themselves.
  win::Drawing().cairo_set_antialias(m_cr, CAIRO_ANTIALIAS_NONE);
}

Step::~Step() { win::Drawing().cairo_restore(m_cr); }

void SetSourceColor(cairo_t* cr, COLORREF color) {
  win::Drawing().cairo_set_source_rgb(cr, GetRValue(color) / 255.0, GetGValue(color) / 255.0, GetBValue(color) / 255.0);
}

// The stock DC_BRUSH is one object shared by the contexts, so its colour is kept in each context's
// state and not in the brush. A brush that resolves to null gives 0, which is black.
COLORREF BrushColor(HDC dc, HBRUSH brush) {
  brush = ResolveBrush(brush);
  if (!brush) return 0;
  if (brush == GetStockObject(DC_BRUSH)) return dc->state.dcBrushColor;
  return brush->log.lbColor;
}

// Returns false when there is nothing to paint with, a null or hollow brush, and the caller must
// then skip its fill, because the source of cr has not been set.
bool SetSourceBrush(HDC dc, cairo_t* cr, HBRUSH brush) {
  brush = ResolveBrush(brush);
  if (!brush || brush->log.lbStyle == BS_NULL) return false;
  if (brush->log.lbStyle == BS_PATTERN && brush->pattern) {
    cairo_pattern_t* pattern = win::Drawing().cairo_pattern_create_for_surface(brush->pattern->surface);
    win::Drawing().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;  // anchored at the device origin, not the logical one
    win::Drawing().cairo_get_matrix(cr, &m);
    win::Drawing().cairo_matrix_invert(&m);
    win::Drawing().cairo_matrix_translate(&m, -dc->originX, -dc->originY);
    win::Drawing().cairo_pattern_set_matrix(pattern, &m);
    win::Drawing().cairo_set_source(cr, pattern);
    // The context holds its own reference after cairo_set_source, so this one can go at once.
    win::Drawing().cairo_pattern_destroy(pattern);
    return true;
  }
  if (brush->log.lbStyle == BS_HATCHED) {
    // The 8 by 8 tile starts transparent. In OPAQUE mode it is first covered with the background
    // colour; otherwise the gaps between the hatch lines let the destination show.
    cairo_surface_t* tile = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* t = win::Drawing().cairo_create(tile);
    if (dc->state.bkMode == OPAQUE) {
      SetSourceColor(t, dc->state.bkColor);
      win::Drawing().cairo_paint(t);
    }
    win::Drawing().cairo_set_antialias(t, CAIRO_ANTIALIAS_NONE);
    SetSourceColor(t, brush->log.lbColor);
    int hatch = static_cast<int>(brush->log.lbHatch);
    // Each step adds one pixel to every line of the hatch. For HS_DIAGCROSS, i = 2 gives the
    // pixels (2, 2) and (5, 2). Where the two lines of HS_CROSS meet at (7, 7), the pixel is
    // simply filled once.
    for (int i = 0; i < 8; ++i) {
      if (hatch == HS_HORIZONTAL || hatch == HS_CROSS) win::Drawing().cairo_rectangle(t, i, 7, 1, 1);
      if (hatch == HS_VERTICAL || hatch == HS_CROSS) win::Drawing().cairo_rectangle(t, 7, i, 1, 1);
      if (hatch == HS_FDIAGONAL || hatch == HS_DIAGCROSS) win::Drawing().cairo_rectangle(t, i, i, 1, 1);
      if (hatch == HS_BDIAGONAL || hatch == HS_DIAGCROSS) win::Drawing().cairo_rectangle(t, 7 - i, i, 1, 1);
    }
    win::Drawing().cairo_fill(t);
    win::Drawing().cairo_destroy(t);
    cairo_pattern_t* pattern = win::Drawing().cairo_pattern_create_for_surface(tile);
    win::Drawing().cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_matrix_t m;
    win::Drawing().cairo_get_matrix(cr, &m);
    win::Drawing().cairo_matrix_invert(&m);
    win::Drawing().cairo_matrix_translate(&m, -dc->originX, -dc->originY);
    win::Drawing().cairo_pattern_set_matrix(pattern, &m);
    win::Drawing().cairo_set_source(cr, pattern);
    win::Drawing().cairo_pattern_destroy(pattern);
    // The pattern keeps the tile alive for as long as cr uses it as its source.
    win::Drawing().cairo_surface_destroy(tile);
    return true;
  }
  // Solid brushes end here, and so does a pattern brush that has no bitmap, painted in its plain
  // colour.
  SetSourceColor(cr, BrushColor(dc, brush));
  return true;
}

// The result of the ternary raster operation `op` (its index byte) on the
// pattern, source and destination bits.
static uint32_t Ternary(unsigned op, uint32_t p, uint32_t s, uint32_t d) {
  // The index byte is a truth table: bit i gives the result for the inputs p = bit 2, s = bit 1
  // and d = bit 0 of i. Each set bit adds the pixels where exactly that combination holds. For
  // SRCCOPY, 0xCC, the bits 2, 3, 6 and 7 are set, which are the rows with s = 1, so the result is
  // s.
  uint32_t result = 0;
  for (unsigned i = 0; i < 8; ++i) {
    if (!(op & (1u << i))) continue;
    result |= ((i & 4) ? p : ~p) & ((i & 2) ? s : ~s) & ((i & 1) ? d : ~d);
  }
  // The complements also set the top byte, which is no part of the colour.
  return result & 0xFFFFFF;
}

static uint32_t PixelOf(COLORREF color) {
  // A COLORREF keeps red in its low byte, a pixel keeps blue there: RGB(255, 0, 0) is 0x0000FF as
  // a colour and 0xFF0000 as a pixel.
  return (static_cast<uint32_t>(GetRValue(color)) << 16) | (static_cast<uint32_t>(GetGValue(color)) << 8) |
         GetBValue(color);
}

// Writes the pixels directly, because cairo's operators do not cover the ternary operations. The
// rectangle is in device units relative to the context's origin. Nothing here goes through a Step,
// so clipping is done by cutting the target region instead.
void RasterOp(HDC dc, const RECT& device, DWORD rop, COLORREF pattern, const SourcePixels* source) {
  // The order matters: DrawsNothing is asked first so that a fully clipped call does not create a
  // scratch surface.
  if (DrawsNothing(dc) || !Surface(dc)) return;
  unsigned op = (rop >> 16) & 0xFF;
  int sw = win::Drawing().cairo_image_surface_get_width(dc->surface);
  int sh = win::Drawing().cairo_image_surface_get_height(dc->surface);
  cairo_rectangle_int_t target{device.left + dc->originX, device.top + dc->originY, device.right - device.left,
                               device.bottom - device.top};
  if (target.width <= 0 || target.height <= 0) return;
  cairo_region_t* region = win::Drawing().cairo_region_create_rectangle(&target);
  cairo_rectangle_int_t whole{0, 0, sw, sh};
  // Cutting to the surface keeps the raw writes below inside the image, however far the rectangle
  // reaches.
  win::Drawing().cairo_region_intersect_rectangle(region, &whole);
  if (std::optional<Region> clip = EffectiveClip(dc)) {
    cairo_region_t* pixels = clip->CairoCopy();
    win::Drawing().cairo_region_intersect(region, pixels);
    win::Drawing().cairo_region_destroy(pixels);
  }
  // Pending drawing has to reach memory before the pixels are touched, and cairo has to be told of
  // the change afterwards through cairo_surface_mark_dirty.
  win::Drawing().cairo_surface_flush(dc->surface);
  unsigned char* data = win::Drawing().cairo_image_surface_get_data(dc->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(dc->surface);
  uint32_t p = PixelOf(pattern);
  int n = win::Drawing().cairo_region_num_rectangles(region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    win::Drawing().cairo_region_get_rectangle(region, i, &r);
    for (int y = r.y; y < r.y + r.height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      for (int x = r.x; x < r.x + r.width; ++x) {
        uint32_t s = 0;
        if (source) {
          // Back from surface to device units, then by dx into the source. BitBlt passes dx =
          // -d.left, so for a destination starting at 30 the device column 30 reads source column
          // 0.
          int sx = x - dc->originX + source->dx;
          int sy = y - dc->originY + source->dy;
          // Where the source has no pixel the destination keeps its own.
          if (sx < 0 || sy < 0 || sx >= source->width || sy >= source->height) continue;
          s = *reinterpret_cast<const uint32_t*>(source->data + static_cast<size_t>(sy) * source->stride +
                                                 static_cast<size_t>(sx) * 4) &
              0xFFFFFF;
        }
        // Copies of the source or the pattern, the common operations
        // (dialogs copy their page views this way), skip the general form.
        uint32_t v = op == ((SRCCOPY >> 16) & 0xFF)   ? s
                     : op == ((PATCOPY >> 16) & 0xFF) ? p
                                                      : Ternary(op, p, s, row[x]);
        // The top byte is set to full so that the pixel is opaque if it is read as having alpha.
        row[x] = 0xFF000000u | v;
      }
    }
  }
  win::Drawing().cairo_surface_mark_dirty(dc->surface);
  win::Drawing().cairo_region_destroy(region);
}

}  // namespace gdi

using namespace gdi;

// ---------------------------------------------------------------------------
// Contexts

HDC CreateCompatibleDC(HDC) {
  // The argument is ignored. The new context starts on the default bitmap, and nothing can
  // usefully be drawn until a bitmap is selected into it.
  HDC dc = NewDC();
  dc->memory = true;
  dc->bitmap = DefaultBitmap();
  AttachSurface(dc, MemorySurface(dc, dc->bitmap));
  return dc;
}

HDC CreateDCA(LPCSTR, LPCSTR, LPCSTR, const void*) {
  // Only the display is known: a context that measures like the screen.
  return win::CreateScratchWindowDC(nullptr, 1, 1);
}

BOOL DeleteDC(HDC dc) {
  if (!dc) return FALSE;
  // Levels saved by SaveDC and never restored still hold references to their pens, brushes and
  // fonts.
  for (DCState& s : dc->saved) ReleaseState(s);
  ReleaseState(dc->state);
  // The default bitmap is put in place by CreateCompatibleDC without taking a reference, so none
  // is given back. For another bitmap, clearing selectedInto lets a different context select it.
  if (dc->bitmap && dc->bitmap != DefaultBitmap()) {
    dc->bitmap->selectedInto = nullptr;
    Release(dc->bitmap);
  }
  if (dc->cr) win::Drawing().cairo_destroy(dc->cr);
  if (dc->printJob) DeletePrintJob(dc);
  // Frees a scratch image or the private pixel. Surfaces that came from a bitmap or from
  // CreateSurfaceDC are not recorded here.
  if (dc->ownSurface) win::Drawing().cairo_surface_destroy(dc->ownSurface);
  delete dc;
  return TRUE;
}

namespace win {

// Draws on a surface that the caller provides, with the context's origin at (x, y) in it. The clip
// is in surface pixels and becomes the limit, which is separate from the selectable clip, so
// SelectClipRgn cannot widen it.
HDC CreateSurfaceDC(cairo_surface_t* surface, int x, int y, const RECT* clip, HWND window) {
  if (!surface) return nullptr;
  HDC dc = NewDC();
  dc->window = window;
  dc->originX = x;
  dc->originY = y;
  if (clip) {
    // An inverted clip becomes an empty limit, which blocks drawing, and not a missing one, which
    // would allow it.
    cairo_rectangle_int_t r{clip->left, clip->top, std::max<int>(0, clip->right - clip->left),
                            std::max<int>(0, clip->bottom - clip->top)};
    dc->limit.emplace(r);
  }
  AttachSurface(dc, surface);
  return dc;
}

// Only the size is recorded, and Surface() makes the image when it is needed. The minimum of 1
// matters because a width of 0 stands for no scratch surface at all.
HDC CreateScratchWindowDC(HWND window, int width, int height) {
  HDC dc = NewDC();
  dc->window = window;
  dc->scratchWidth = std::max(width, 1);
  dc->scratchHeight = std::max(height, 1);
  return dc;
}

bool GetDCPixels(HDC dc, PixelBuffer* pixels) {
  if (!dc || !pixels || !Surface(dc)) return false;
  // A context with a bitmap answers through the bitmap, since with the stock one its surface is
  // merely a private pixel.
  if (dc->bitmap) return GetBitmapPixels(dc->bitmap, pixels);
  win::Drawing().cairo_surface_flush(dc->surface);
  // The pointer leads into the surface's own memory, so it must not be used after the surface is
  // gone.
  pixels->data = win::Drawing().cairo_image_surface_get_data(dc->surface);
  pixels->width = win::Drawing().cairo_image_surface_get_width(dc->surface);
  pixels->height = win::Drawing().cairo_image_surface_get_height(dc->surface);
  pixels->stride = win::Drawing().cairo_image_surface_get_stride(dc->surface);
  return true;
}

bool WriteDCToPng(HDC dc, const char* path) {
  if (!dc || !Surface(dc) || !path) return false;
  // With the stock bitmap selected, the surface is the private pixel, which is not a picture of
  // anything.
  if (dc->bitmap == DefaultBitmap()) return false;
  win::Drawing().cairo_surface_flush(dc->surface);
  return win::Drawing().cairo_surface_write_to_png(dc->surface, path) == CAIRO_STATUS_SUCCESS;
}

}  // namespace win

HWND WindowFromDC(HDC dc) { return dc ? dc->window : nullptr; }

// Returns the new depth, counted from 1, which RestoreDC accepts as its level; 0 means failure.
// The selected bitmap is not part of the saved state.
int SaveDC(HDC dc) {
  if (!dc) return 0;
  dc->saved.push_back(CopyState(dc->state));
  return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int saved) {
  if (!dc) return FALSE;
  int count = static_cast<int>(dc->saved.size());
  // Positive levels are absolute, negative ones count back from the top. With three saved, -1
  // gives index 2 and 1 gives index 0.
  int index = saved < 0 ? count + saved : saved - 1;  // -1 = the most recent
  if (index < 0 || index >= count) return FALSE;
  // Levels above the wanted one are discarded, and so their references are released here.
  for (int i = count - 1; i > index; --i) ReleaseState(dc->saved[i]);
  ReleaseState(dc->state);
  // The references pass from the saved entry to the live state, so nothing is retained, and the
  // entry is dropped below without a ReleaseState.
  dc->state = dc->saved[index];
  dc->saved.resize(index);
  return TRUE;
}

// Describes a fixed display of 1920 by 1080 pixels at 96 to the inch, and the sizes agree: 1920 /
// 96 * 25.4 = 508 mm and 1080 / 96 * 25.4 = 285.75, given as 286. A null context gets the same
// answers; a print job has its own.
int GetDeviceCaps(HDC dc, int index) {
  if (dc && dc->printJob) return PrinterDeviceCaps(index);
  switch (index) {
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: return 1920;
    case VERTRES: return 1080;
    case HORZSIZE: return 508;
    case VERTSIZE: return 286;
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case NUMCOLORS: return -1;
    case LOGPIXELSX:
    case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// Puts the object in the slot for its type and hands back the one that was there, whose reference
// held by this context ends. Callers are expected to select the old object again before deleting
// their own.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  if (!dc || !object) return nullptr;
  DCState& s = dc->state;
  auto swap = [&](auto& slot, auto* next) -> HGDIOBJ {
    auto* old = slot;
    // The new object is retained before the old one is let go, so selecting the same object again
    // cannot drop its count to nothing in between.
    Retain(next);
    slot = next;
    // The caller gets the old object back; it stays alive while the caller
    // may still select it again or delete it.
    if (old && !old->stock && old->deleted) {
      // Already marked deleted while selected: this context's reference is released now, and the
      // caller gets null, since the object may be gone.
      Release(old);
      return nullptr;
    }
    if (old && !old->stock) --old->refs;
    return old;
  };
  switch (object->objectType) {
    case OBJ_PEN: return swap(s.pen, static_cast<HPEN>(object));
    case OBJ_BRUSH: return swap(s.brush, static_cast<HBRUSH>(object));
    case OBJ_FONT: return swap(s.font, static_cast<HFONT>(object));
    case OBJ_REGION:
      // For a region the result is not an object but the clip kind, such as SIMPLEREGION, carried
      // in a pointer. The clip takes a copy, so the region stays the caller's.
      return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SelectClipRgn(dc, static_cast<HRGN>(object))));
    case OBJ_BITMAP: {
      auto* bitmap = static_cast<HBITMAP>(object);
      // Window and scratch contexts have no bitmap slot.
      if (!dc->memory) return nullptr;
      // The stock bitmap is every memory context's at once (each takes it
      // when made and gets it back before it is deleted, on any thread):
      // only a bitmap of one's own belongs to one context at a time.
      if (!bitmap->stock && bitmap->selectedInto && bitmap->selectedInto != dc) return nullptr;
      HBITMAP old = dc->bitmap;
      // Nothing changes when the bitmap is already in place, so its count and the drawing context
      // stay as they are.
      if (old == bitmap) return old;
      Retain(bitmap);
      if (!bitmap->stock) bitmap->selectedInto = dc;
      dc->bitmap = bitmap;
      // The drawing context moves to the new surface before the old bitmap is released below, so
      // dc->surface does not point at a bitmap that may just have been freed.
      AttachSurface(dc, MemorySurface(dc, bitmap));
      if (old && !old->stock) {
        // From here on another context may select the old bitmap.
        old->selectedInto = nullptr;
        if (old->deleted) {
          Release(old);
          return nullptr;
        }
        --old->refs;
      }
      return old;
    }
    default: return nullptr;
  }
}

int SelectObject(HDC dc, HRGN region) { return SelectClipRgn(dc, region); }

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
  if (!dc) return nullptr;
  switch (type) {
    case OBJ_PEN: return dc->state.pen;
    case OBJ_BRUSH: return dc->state.brush;
    case OBJ_FONT: return dc->state.font;
    case OBJ_BITMAP: return dc->bitmap;
    default: return nullptr;
  }
}

// Generates a setter that returns the previous value and a getter; both give 0 for a null context.
// Values are stored unchecked. Changing the map mode leaves origins and extents as they are, and
// LogicalMatrix reads them anew on each use.
#define DC_ACCESSOR(type, name, field) \
  type Set##name(HDC dc, type value) { \
    if (!dc) return 0;                 \
    type old = dc->state.field;        \
    dc->state.field = value;           \
    return old;                        \
  }                                    \
  type Get##name(HDC dc) { return dc ? dc->state.field : 0; }

DC_ACCESSOR(COLORREF, TextColor, textColor)
DC_ACCESSOR(COLORREF, BkColor, bkColor)
DC_ACCESSOR(int, BkMode, bkMode)
DC_ACCESSOR(UINT, TextAlign, textAlign)
DC_ACCESSOR(int, ROP2, rop2)
DC_ACCESSOR(int, MapMode, mapMode)
#undef DC_ACCESSOR

COLORREF SetDCBrushColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  // After the swap the parameter holds the previous colour, which is what gets returned.
  std::swap(dc->state.dcBrushColor, color);
  return color;
}
COLORREF SetDCPenColor(HDC dc, COLORREF color) {
  if (!dc) return CLR_INVALID;
  std::swap(dc->state.dcPenColor, color);
  return color;
}
int SetStretchBltMode(HDC dc, int mode) {
  if (!dc) return 0;
  std::swap(dc->state.stretchMode, mode);
  return mode;
}
int GetStretchBltMode(HDC dc) { return dc ? dc->state.stretchMode : 0; }

// Shared by the origin and extent setters: the pointer to member picks the field, and the previous
// value goes to old before it is overwritten. A null old is allowed.
template <typename T>
static BOOL SetPair(HDC dc, T DCState::*field, LONG a, LONG b, T* old) {
  if (!dc) return FALSE;
  if (old) *old = dc->state.*field;
  T value;
  if constexpr (std::is_same_v<T, POINT>) value = {a, b};
  else value = {a, b};
  dc->state.*field = value;
  return TRUE;
}

BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* old) { return SetPair(dc, &DCState::viewportOrg, x, y, old); }
BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* old) { return SetPair(dc, &DCState::windowOrg, x, y, old); }
BOOL OffsetViewportOrgEx(HDC dc, int dx, int dy, POINT* old) {
  // Checked here as well, because the state is read to form the arguments before SetViewportOrgEx
  // can make its own check.
  if (!dc) return FALSE;
  return SetViewportOrgEx(dc, dc->state.viewportOrg.x + dx, dc->state.viewportOrg.y + dy, old);
}
BOOL OffsetWindowOrgEx(HDC dc, int dx, int dy, POINT* old) {
  if (!dc) return FALSE;
  return SetWindowOrgEx(dc, dc->state.windowOrg.x + dx, dc->state.windowOrg.y + dy, old);
}
BOOL GetViewportOrgEx(HDC dc, POINT* p) { return dc && p ? (*p = dc->state.viewportOrg, TRUE) : FALSE; }
BOOL GetWindowOrgEx(HDC dc, POINT* p) { return dc && p ? (*p = dc->state.windowOrg, TRUE) : FALSE; }
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
  // Extents can be set only in the isotropic and anisotropic modes, which have the highest mode
  // numbers. In the others the call succeeds, reports the current extent and changes nothing.
  if (!dc || dc->state.mapMode < MM_ISOTROPIC) return dc ? (old ? (*old = dc->state.viewportExt, TRUE) : TRUE) : FALSE;
  // A zero extent would make the scale zero, and the mapping could no longer be inverted.
  if (x == 0 || y == 0) return FALSE;
  return SetPair(dc, &DCState::viewportExt, x, y, old);
}
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
  if (!dc || dc->state.mapMode < MM_ISOTROPIC) return dc ? (old ? (*old = dc->state.windowExt, TRUE) : TRUE) : FALSE;
  // The window extent is the divisor in LogicalMatrix, so zero is refused.
  if (x == 0 || y == 0) return FALSE;
  return SetPair(dc, &DCState::windowExt, x, y, old);
}
BOOL GetViewportExtEx(HDC dc, SIZE* s) { return dc && s ? (*s = dc->state.viewportExt, TRUE) : FALSE; }
BOOL GetWindowExtEx(HDC dc, SIZE* s) { return dc && s ? (*s = dc->state.windowExt, TRUE) : FALSE; }

// Converts in place and rounds halves away from zero. The results are relative to the context's
// origin, not to the surface.
BOOL LPtoDP(HDC dc, POINT* points, int count) {
  if (!dc || !points) return FALSE;
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    ToDevice(dc, &x, &y);
    points[i] = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
  return TRUE;
}

BOOL DPtoLP(HDC dc, POINT* points, int count) {
  if (!dc || !points) return FALSE;
  for (int i = 0; i < count; ++i) {
    double x = points[i].x, y = points[i].y;
    // If the mapping cannot be inverted the point comes back unchanged, and the call still
    // succeeds.
    ToLogical(dc, &x, &y);
    points[i] = {static_cast<LONG>(std::lround(x)), static_cast<LONG>(std::lround(y))};
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// Clipping

static Region& CurrentClipOrWhole(HDC dc) {
  // No clip means no restriction, but cutting and combining need a real region to work on. The
  // wide rectangle made below becomes the selected clip and stays so after the call.
  if (dc->state.clip) return *dc->state.clip;
  // Within the range of cairo's fixed-point coordinates.
  cairo_rectangle_int_t whole{-(1 << 21), -(1 << 21), 1 << 22, 1 << 22};
  return dc->state.clip.emplace(whole);
}

// The clip must be set, as it is after CurrentClipOrWhole or a copied region.
static int ClipKind(HDC dc) {
  int n = dc->state.clip->Count();
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// The rectangle is mapped to device units now, so a later change of mapping does not move the
// clip. On a context without a clip the result is the rectangle itself.
int IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return ERROR;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  cairo_rectangle_int_t r{d.left, d.top, d.right - d.left, d.bottom - d.top};
  CurrentClipOrWhole(dc).Intersect(r);
  return ClipKind(dc);
}

int ExcludeClipRect(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return ERROR;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  cairo_rectangle_int_t r{d.left, d.top, d.right - d.left, d.bottom - d.top};
  // Cutting a rectangle from the middle of an unrestricted clip leaves four pieces around it, and
  // the result is COMPLEXREGION.
  CurrentClipOrWhole(dc).Subtract(r);
  return ClipKind(dc);
}

// The region is taken in device units and is not mapped. A null region with RGN_COPY removes the
// selected clip, while the context's limit stays in force.
int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  if (!dc) return ERROR;
  if (!region) {
    if (mode != RGN_COPY) return ERROR;
    dc->state.clip.reset();
    return SIMPLEREGION;
  }
  if (mode == RGN_COPY) {
    // The region is copied, so the caller may change or delete it afterwards.
    dc->state.clip = Region::Of(region->region);
    return ClipKind(dc);
  }
  if (!CurrentClipOrWhole(dc).Combine(region->region, mode)) return ERROR;
  return ClipKind(dc);
}

int SelectClipRgn(HDC dc, HRGN region) { return ExtSelectClipRgn(dc, region, RGN_COPY); }

int GetClipBox(HDC dc, RECT* rect) {
  if (!dc || !rect) return ERROR;
  cairo_rectangle_int_t box;
  int kind = SIMPLEREGION;
  // The selected clip is already relative to the context's origin. The limit and the surface size
  // are in surface pixels and have to be shifted back.
  if (dc->state.clip) {
    box = dc->state.clip->Extents();
    kind = ClipKind(dc);
  } else if (dc->limit) {
    box = dc->limit->Extents();
    box.x -= dc->originX;
    box.y -= dc->originY;
  } else {
    // The whole surface as seen from the origin: with origin (10, 20) and a surface of 300 by 200,
    // x runs from -10 to 290 and y from -20 to 180.
    box = {-dc->originX, -dc->originY, dc->scratchWidth, dc->scratchHeight};  // a scratch surface not made yet
    if (dc->surface) {
      box.width = win::Drawing().cairo_image_surface_get_width(dc->surface);
      box.height = win::Drawing().cairo_image_surface_get_height(dc->surface);
    }
  }
  if (dc->state.clip && dc->limit) {
    // With both set, the box is that of their overlap, worked out in surface pixels and then
    // shifted back.
    box = EffectiveClip(dc)->Extents();
    box.x -= dc->originX;
    box.y -= dc->originY;
  }
  // Both corners go to logical units, the units callers draw in, and are sorted because the
  // mapping may flip an axis.
  double x1 = box.x, y1 = box.y, x2 = box.x + box.width, y2 = box.y + box.height;
  ToLogical(dc, &x1, &y1);
  ToLogical(dc, &x2, &y2);
  *rect = {static_cast<LONG>(std::lround(std::min(x1, x2))), static_cast<LONG>(std::lround(std::min(y1, y2))),
           static_cast<LONG>(std::lround(std::max(x1, x2))), static_cast<LONG>(std::lround(std::max(y1, y2)))};
  return kind;
}

// Returns 1 when a clip was copied, 0 when none is selected, which leaves the given region as it
// was, and -1 for a null argument. The limit is not included.
int GetClipRgn(HDC dc, HRGN region) {
  if (!dc || !region) return -1;
  if (!dc->state.clip) return 0;
  // The handle keeps its identity and gets new contents, so the cairo region it owned has to be
  // freed first.
  win::Drawing().cairo_region_destroy(region->region);
  region->region = dc->state.clip->CairoCopy();
  return 1;
}

BOOL PtVisible(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  RECT box;
  GetClipBox(dc, &box);
  double dx = x, dy = y;
  ToDevice(dc, &dx, &dy);
  // The box alone would accept points in the gaps of a complex clip, so the clip itself is asked
  // too, in device units.
  if (dc->state.clip && !dc->state.clip->Contains(static_cast<int>(dx), static_cast<int>(dy))) return FALSE;
  return PtInRect(&box, POINT{x, y});
}

BOOL RectVisible(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  RECT box, overlap;
  GetClipBox(dc, &box);
  // Both rectangles are in logical units here, as GetClipBox maps its box back.
  return IntersectRect(&overlap, &box, rect);
}

// ---------------------------------------------------------------------------
// Pens and shapes

static HPEN CurrentPen(HDC dc) { return dc->state.pen; }

// Sets the pen as the source and line style; false for a null pen.
static bool UsePen(HDC dc, cairo_t* cr) {
  HPEN pen = CurrentPen(dc);
  if (!pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_NULL) return false;
  // As with the stock brush, the colour of the shared DC_PEN comes from the context's state.
  COLORREF color = pen == GetStockObject(DC_PEN) ? dc->state.dcPenColor : pen->log.lopnColor;
  SetSourceColor(cr, color);
  if (dc->state.rop2 == R2_XORPEN || dc->state.rop2 == R2_NOT) {
    win::Drawing().cairo_set_operator(cr, CAIRO_OPERATOR_DIFFERENCE);
    // The difference from white inverts the destination: 0.2 becomes 0.8, and drawing the line
    // again brings 0.2 back.
    if (dc->state.rop2 == R2_NOT) win::Drawing().cairo_set_source_rgb(cr, 1, 1, 1);
  }
  double width = std::max<LONG>(pen->log.lopnWidth.x, 1);
  cairo_matrix_t m;
  win::Drawing().cairo_get_matrix(cr, &m);
  win::Drawing().cairo_identity_matrix(cr);  // widths are in device pixels for cosmetic pens
  win::Drawing().cairo_set_line_width(cr, width);
  win::Drawing().cairo_set_matrix(cr, &m);
  switch (pen->log.lopnStyle & PS_STYLE_MASK) {
    case PS_DASH: {
      // Lengths alternate between drawn and skipped: 18 units of line, then a gap of 6.
      double d[] = {18, 6};
      win::Drawing().cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case PS_DOT: {
      double d[] = {3, 3};
      win::Drawing().cairo_set_dash(cr, d, 2, 0);
      break;
    }
    case PS_DASHDOT: {
      double d[] = {9, 6, 3, 6};
      win::Drawing().cairo_set_dash(cr, d, 4, 0);
      break;
    }
    case PS_DASHDOTDOT: {
      double d[] = {9, 3, 3, 3, 3, 3};
      win::Drawing().cairo_set_dash(cr, d, 6, 0);
      break;
    }
    default: break;
  }
  // Flat ends keep a one-pixel line from reaching past its end points, while wider pens get round
  // ends and corners.
  win::Drawing().cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
  win::Drawing().cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
  return true;
}

// Returns 0 for no pen or a null pen, which the shapes take to mean no outline. A drawn pen is at
// least 1 wide, even if its recorded width is 0.
static int PenWidth(HDC dc) {
  HPEN pen = CurrentPen(dc);
  if (!pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_NULL) return 0;
  return std::max<LONG>(pen->log.lopnWidth.x, 1);
}

// Strokes the path of device points with the pen; a one-pixel line covers
// its first pixel and stops before its last, as on the platform.
static void StrokeDevicePolyline(HDC dc, const std::vector<std::pair<double, double>>& pts, bool closed) {
  if (pts.size() < 2 || DrawsNothing(dc)) return;
  Step step(dc, false);
  cairo_t* cr = step.cr();
  if (!UsePen(dc, cr)) return;
  int width = PenWidth(dc);
  // An odd width is centred on a pixel, hence the half; an even one is centred on the line between
  // two pixels.
  double offset = width % 2 ? 0.5 : 0.0;
  HPEN pen = CurrentPen(dc);
  const bool solid = !pen || (pen->log.lopnStyle & PS_STYLE_MASK) == PS_SOLID ||
                     (pen->log.lopnStyle & PS_STYLE_MASK) == PS_INSIDEFRAME;
  // Dashed and dotted lines are stroked with the pen's dashes below.
  if (width == 1 && solid) {
    // Axis-aligned runs are filled pixel by pixel; others are stroked.
    for (size_t i = 0; i + 1 < pts.size() + (closed ? 1 : 0); ++i) {
      auto [x1, y1] = pts[i];
      auto [x2, y2] = pts[(i + 1) % pts.size()];
      if (y1 == y2) {
        // The first pixel is covered and the last is not, in either direction. From 2 to 5 this
        // fills columns 2, 3 and 4; from 5 to 2, a is 3 and b is 6, which fills 3, 4 and 5. A line
        // of no length fills nothing.
        double a = x2 > x1 ? x1 : x2 + 1, b = x2 > x1 ? x2 : x1 + 1;
        win::Drawing().cairo_rectangle(cr, a, y1, b - a, 1);
      } else if (x1 == x2) {
        double a = y2 > y1 ? y1 : y2 + 1, b = y2 > y1 ? y2 : y1 + 1;
        win::Drawing().cairo_rectangle(cr, x1, a, 1, b - a);
      } else {
        // Runs gathered so far must be filled first, or the stroke below would outline them as
        // part of the same path.
        win::Drawing().cairo_fill(cr);
        win::Drawing().cairo_move_to(cr, x1 + offset, y1 + offset);
        win::Drawing().cairo_line_to(cr, x2 + offset, y2 + offset);
        win::Drawing().cairo_stroke(cr);
        // Adds the first pixel of the slanted line explicitly. It waits in the path for the next
        // fill.
        win::Drawing().cairo_rectangle(cr, x1, y1, 1, 1);
      }
    }
    win::Drawing().cairo_fill(cr);
    return;
  }
  // Wide and dashed lines go in as one path, so that corners are joined and the dashes run on from
  // segment to segment.
  win::Drawing().cairo_move_to(cr, pts[0].first + offset, pts[0].second + offset);
  for (size_t i = 1; i < pts.size(); ++i)
    win::Drawing().cairo_line_to(cr, pts[i].first + offset, pts[i].second + offset);
  if (closed) win::Drawing().cairo_close_path(cr);
  win::Drawing().cairo_stroke(cr);
}

// Rounds to whole pixels, which also lets StrokeDevicePolyline find horizontal and vertical
// segments by comparing coordinates for equality.
static std::pair<double, double> DevicePoint(HDC dc, LONG x, LONG y) {
  double dx = x, dy = y;
  ToDevice(dc, &dx, &dy);
  return {std::round(dx), std::round(dy)};
}

BOOL MoveToEx(HDC dc, int x, int y, POINT* old) {
  if (!dc) return FALSE;
  if (old) *old = dc->state.current;
  // The position is kept in logical units and mapped when a line is drawn, so a change of mapping
  // in between moves the starting point.
  dc->state.current = {x, y};
  return TRUE;
}

BOOL GetCurrentPositionEx(HDC dc, POINT* point) {
  if (!dc || !point) return FALSE;
  *point = dc->state.current;
  return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
  if (!dc) return FALSE;
  // The end pixel is left out, and a following LineTo begins on it, so with a one-pixel solid pen
  // joined lines do not paint it twice.
  StrokeDevicePolyline(dc, {DevicePoint(dc, dc->state.current.x, dc->state.current.y), DevicePoint(dc, x, y)}, false);
  dc->state.current = {x, y};
  return TRUE;
}

// Neither reads nor moves the current position, unlike PolylineTo.
BOOL Polyline(HDC dc, const POINT* points, int count) {
  if (!dc || !points || count < 2) return FALSE;
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < count; ++i) pts.push_back(DevicePoint(dc, points[i].x, points[i].y));
  StrokeDevicePolyline(dc, pts, false);
  return TRUE;
}

BOOL PolylineTo(HDC dc, const POINT* points, DWORD count) {
  // An empty list has to be refused because the last point is read below. With one point or more,
  // the list that includes the current position has the two that Polyline requires.
  if (!dc || !points || count == 0) return FALSE;
  std::vector<POINT> all{dc->state.current};
  all.insert(all.end(), points, points + count);
  Polyline(dc, all.data(), static_cast<int>(all.size()));
  dc->state.current = points[count - 1];
  return TRUE;
}

static void FillWithBrush(HDC dc, cairo_t* cr) {
  // The path is preserved so that the outline can be stroked along it afterwards.
  if (SetSourceBrush(dc, cr, dc->state.brush)) win::Drawing().cairo_fill_preserve(cr);
}

// Fills the polygons together, then outlines them one by one. The points of the polygons follow
// each other in one array, and counts tells how many belong to each.
BOOL PolyPolygon(HDC dc, const POINT* points, const INT* counts, int polygons) {
  if (!dc || !points || !counts) return FALSE;
  const POINT* p = points;
  {
    // The inner block ends this Step before StrokeDevicePolyline opens its own on the same drawing
    // context.
    Step step(dc, false);
    cairo_t* cr = step.cr();
    // With the polygons in one path, an area inside two of them is left open, so one polygon can
    // cut a hole in another.
    win::Drawing().cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    const POINT* q = points;
    for (int i = 0; i < polygons; ++i) {
      for (int j = 0; j < counts[i]; ++j) {
        auto [x, y] = DevicePoint(dc, q[j].x, q[j].y);
        if (j == 0) win::Drawing().cairo_move_to(cr, x + 0.5, y + 0.5);
        else win::Drawing().cairo_line_to(cr, x + 0.5, y + 0.5);
      }
      win::Drawing().cairo_close_path(cr);
      // With counts of 3 and 4, the second polygon starts at points[3].
      q += counts[i];
    }
    FillWithBrush(dc, cr);
    // Restoring the cairo state does not clear the path, so a leftover would be drawn with the
    // next shape.
    win::Drawing().cairo_new_path(cr);
  }
  for (int i = 0; i < polygons; ++i) {
    std::vector<std::pair<double, double>> pts;
    for (int j = 0; j < counts[i]; ++j) pts.push_back(DevicePoint(dc, p[j].x, p[j].y));
    StrokeDevicePolyline(dc, pts, true);
    p += counts[i];
  }
  return TRUE;
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
  // A count below 2 is refused here; null pointers are left to PolyPolygon.
  if (count < 2) return FALSE;
  return PolyPolygon(dc, points, &count, 1);
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
  if (!dc) return FALSE;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  int pen = PenWidth(dc);
  {
    Step step(dc, false);
    cairo_t* cr = step.cr();
    // Without an outline the shape is one pixel smaller on the right and at the bottom.
    if (pen == 0) win::Drawing().cairo_rectangle(cr, d.left, d.top, d.right - d.left - 1, d.bottom - d.top - 1);
    else win::Drawing().cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
    FillWithBrush(dc, cr);
    win::Drawing().cairo_new_path(cr);
    if (pen > 0 && UsePen(dc, cr)) {
      // Half the pen width keeps the outline inside the rectangle. For 0 to 10 with a one-pixel
      // pen the path runs from 0.5 to 9.5 and covers pixels 0 and 9.
      double inset = pen / 2.0;
      win::Drawing().cairo_rectangle(cr, d.left + inset, d.top + inset, d.right - d.left - pen, d.bottom - d.top - pen);
      win::Drawing().cairo_stroke(cr);
    }
  }
  return TRUE;
}

static void RoundedPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
  // Without a radius there is no corner to round, and scaling by zero would leave cairo with a
  // matrix it cannot invert.
  if (rx <= 0 || ry <= 0) {
    win::Drawing().cairo_rectangle(cr, x, y, w, h);
    return;
  }
  // Radii are capped at half the side so that opposite corners cannot overlap. Ellipse relies on
  // this: 0 to 20 with a one-pixel pen asks for radius 10, the inset width is 19, and the cap of
  // 9.5 makes the corners meet with no straight part.
  rx = std::min(rx, w / 2);
  ry = std::min(ry, h / 2);
  // Starts afresh so that no line is drawn from an earlier point to the first corner.
  win::Drawing().cairo_new_sub_path(cr);
  win::Drawing().cairo_save(cr);
  // Each corner is a quarter of the unit circle, moved and stretched into place. The scale is
  // undone after each one so that it shapes the path but not the pen. The order is clockwise from
  // the top right, and cairo_arc joins each quarter to the one before with the straight side.
  win::Drawing().cairo_translate(cr, x + w - rx, y + ry);
  win::Drawing().cairo_scale(cr, rx, ry);
  win::Drawing().cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
  win::Drawing().cairo_restore(cr);
  win::Drawing().cairo_save(cr);
  win::Drawing().cairo_translate(cr, x + w - rx, y + h - ry);
  win::Drawing().cairo_scale(cr, rx, ry);
  win::Drawing().cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
  win::Drawing().cairo_restore(cr);
  win::Drawing().cairo_save(cr);
  win::Drawing().cairo_translate(cr, x + rx, y + h - ry);
  win::Drawing().cairo_scale(cr, rx, ry);
  win::Drawing().cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
  win::Drawing().cairo_restore(cr);
  win::Drawing().cairo_save(cr);
  win::Drawing().cairo_translate(cr, x + rx, y + ry);
  win::Drawing().cairo_scale(cr, rx, ry);
  win::Drawing().cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
  win::Drawing().cairo_restore(cr);
  win::Drawing().cairo_close_path(cr);
}

static BOOL RoundShape(HDC dc, int left, int top, int right, int bottom, double rx, double ry) {
  if (!dc) return FALSE;
  RECT d = ToDeviceRect(dc, left, top, right, bottom);
  int pen = PenWidth(dc);
  Step step(dc, false);
  cairo_t* cr = step.cr();
  // Curves are smoothed, in contrast to the hard edges that Step sets.
  win::Drawing().cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  double inset = pen ? pen / 2.0 : 0.5;
  double w = d.right - d.left - 2 * inset, h = d.bottom - d.top - 2 * inset;
  // The shape is too small to have an inside once the inset is taken off, as for 1 by 1 with a
  // one-pixel pen. Nothing is drawn and the call still succeeds.
  if (w <= 0 || h <= 0) return TRUE;
  RoundedPath(cr, d.left + inset, d.top + inset, w, h, rx, ry);
  FillWithBrush(dc, cr);
  if (pen > 0 && UsePen(dc, cr)) win::Drawing().cairo_stroke(cr);
  win::Drawing().cairo_new_path(cr);
  return TRUE;
}

// An ellipse is a rounded rectangle whose radii are half its sides.
BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
  return RoundShape(dc, left, top, right, bottom, std::abs(right - left) / 2.0, std::abs(bottom - top) / 2.0);
}

// Width and height are the diameters of the corner ellipse, so they are halved into radii.
BOOL RoundRect(HDC dc, int left, int top, int right, int bottom, int width, int height) {
  return RoundShape(dc, left, top, right, bottom, width / 2.0, height / 2.0);
}

static BOOL ArcShape(HDC dc, int left, int top, int right, int bottom, int x1, int y1, int x2, int y2, bool pie) {
  if (!dc) return FALSE;
  auto [l, t] = DevicePoint(dc, left, top);
  auto [r, b] = DevicePoint(dc, right, bottom);
  auto [sx, sy] = DevicePoint(dc, x1, y1);
  auto [ex, ey] = DevicePoint(dc, x2, y2);
  // Centre and radii come out the same whichever opposite corners are given. A flat box has no
  // curve and returns before the division by its radii.
  double cx = (l + r) / 2, cy = (t + b) / 2, rx = std::fabs(r - l) / 2, ry = std::fabs(b - t) / 2;
  if (rx <= 0 || ry <= 0) return TRUE;
  // Counter-clockwise on the screen from the start radial to the end radial.
  double a1 = std::atan2((sy - cy) / ry, (sx - cx) / rx);
  // Dividing by the radii gives the angle on the unit circle that is stretched below. With radii
  // 20 and 10, a point 20 right of and 10 below the centre is at 45 degrees there, and the
  // stretched arc meets its radial.
  double a2 = std::atan2((ey - cy) / ry, (ex - cx) / rx);
  Step step(dc, false);
  cairo_t* cr = step.cr();
  win::Drawing().cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
  win::Drawing().cairo_save(cr);
  win::Drawing().cairo_translate(cr, cx, cy);
  win::Drawing().cairo_scale(cr, rx, ry);
  // Starting at the centre makes cairo draw the first straight side to the arc, and closing the
  // path draws the second.
  if (pie) win::Drawing().cairo_move_to(cr, 0, 0);
  win::Drawing().cairo_arc_negative(cr, 0, 0, 1, a1, a2);
  if (pie) win::Drawing().cairo_close_path(cr);
  // The stretch is undone before the stroke, or the pen would be thicker along one axis than along
  // the other.
  win::Drawing().cairo_restore(cr);
  if (pie) FillWithBrush(dc, cr);
  if (UsePen(dc, cr)) win::Drawing().cairo_stroke(cr);
  win::Drawing().cairo_new_path(cr);
  return TRUE;
}

BOOL Arc(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, false);
}
BOOL Pie(HDC dc, int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
  return ArcShape(dc, l, t, r, b, x1, y1, x2, y2, true);
}

COLORREF GetPixel(HDC dc, int x, int y) {
  if (!dc || !Surface(dc)) return CLR_INVALID;
  double dx = x, dy = y;
  ToDevice(dc, &dx, &dy);
  // Takes the pixel that contains the point, then shifts from the context's origin to the surface.
  int px = static_cast<int>(std::floor(dx)) + dc->originX;
  int py = static_cast<int>(std::floor(dy)) + dc->originY;
  if (px < 0 || py < 0 || px >= win::Drawing().cairo_image_surface_get_width(dc->surface) ||
      py >= win::Drawing().cairo_image_surface_get_height(dc->surface))
    return CLR_INVALID;
  // The stock bitmap's context draws on a private pixel, so there is no colour to report.
  if (dc->memory && dc->bitmap == DefaultBitmap()) return CLR_INVALID;
  win::Drawing().cairo_surface_flush(dc->surface);
  const unsigned char* data = win::Drawing().cairo_image_surface_get_data(dc->surface);
  uint32_t p = *reinterpret_cast<const uint32_t*>(
      data + static_cast<size_t>(py) * win::Drawing().cairo_image_surface_get_stride(dc->surface) + px * 4);
  // Turns the pixel's order, with red on top, into a COLORREF with red at the bottom.
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
  if (!dc) return CLR_INVALID;
  // A rectangle of no size yields the rounded device point, which is then widened to one device
  // pixel whatever the scale. Going through RasterOp makes the pixel obey the clip.
  RECT d = ToDeviceRect(dc, x, y, x, y);
  d.right = d.left + 1;
  d.bottom = d.top + 1;
  RasterOp(dc, d, PATCOPY, color, nullptr);
  return color & 0xFFFFFF;
}

// False means a null context: SetPixel masks the colour to 24 bits, and so a valid result cannot
// equal CLR_INVALID.
BOOL SetPixelV(HDC dc, int x, int y, COLORREF color) { return SetPixel(dc, x, y, color) != CLR_INVALID; }

// ---------------------------------------------------------------------------
// Rectangles with brushes

static void FillDeviceRect(HDC dc, const RECT& d, HBRUSH brush) {
  if (DrawsNothing(dc)) return;  // through a clip that leaves nothing
  Step step(dc, false);
  cairo_t* cr = step.cr();
  // A hollow brush paints nothing.
  if (!SetSourceBrush(dc, cr, brush)) return;
  win::Drawing().cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
  win::Drawing().cairo_fill(cr);
}

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || !ResolveBrush(brush)) return 0;
  FillDeviceRect(dc, ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom), brush);
  return 1;
}

BOOL FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  if (!dc || !region || !brush) return FALSE;
  int n = win::Drawing().cairo_region_num_rectangles(region->region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    win::Drawing().cairo_region_get_rectangle(region->region, i, &r);
    // Regions are in device units, so the rectangles are used without mapping.
    FillDeviceRect(dc, RECT{r.x, r.y, r.x + r.width, r.y + r.height}, brush);
  }
  return TRUE;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  if (!dc || !rect || !ResolveBrush(brush)) return 0;
  RECT d = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  if (d.right <= d.left || d.bottom <= d.top) return 0;
  // Four strips, each one device pixel thick whatever the mapping's scale. They lie inside the
  // rectangle and overlap at the corners.
  FillDeviceRect(dc, {d.left, d.top, d.right, d.top + 1}, brush);
  FillDeviceRect(dc, {d.left, d.bottom - 1, d.right, d.bottom}, brush);
  FillDeviceRect(dc, {d.left, d.top, d.left + 1, d.bottom}, brush);
  FillDeviceRect(dc, {d.right - 1, d.top, d.right, d.bottom}, brush);
  return 1;
}

BOOL FrameRgn(HDC dc, HRGN region, HBRUSH brush, int width, int height) {
  if (!dc || !region || !brush) return FALSE;
  int n = win::Drawing().cairo_region_num_rectangles(region->region);
  for (int i = 0; i < n; ++i) {
    cairo_rectangle_int_t r;
    win::Drawing().cairo_region_get_rectangle(region->region, i, &r);
    // Height is the thickness of the strips along the top and bottom, width that of the strips
    // along the sides.
    FillDeviceRect(dc, {r.x, r.y, r.x + r.width, r.y + height}, brush);
    FillDeviceRect(dc, {r.x, r.y + r.height - height, r.x + r.width, r.y + r.height}, brush);
    FillDeviceRect(dc, {r.x, r.y, r.x + width, r.y + r.height}, brush);
    FillDeviceRect(dc, {r.x + r.width - width, r.y, r.x + r.width, r.y + r.height}, brush);
  }
  return TRUE;
}

BOOL InvertRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  // DSTINVERT uses neither pattern nor source, so both are passed empty. A second call with the
  // same rectangle restores the pixels.
  RasterOp(dc, ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom), DSTINVERT, 0, nullptr);
  return TRUE;
}

BOOL DrawFocusRect(HDC dc, const RECT* rect) {
  if (!dc || !rect) return FALSE;
  RECT d = ToDeviceRect(dc, rect->left, rect->top, rect->right, rect->bottom);
  // A dotted frame drawn by inverting every other pixel, so a second call
  // removes it.
  for (LONG x = d.left; x < d.right; ++x) {
    // Counted from the rectangle's own corner, so an equal rectangle hits the same pixels again:
    // from 10 it takes 10, 12, 14 and so on.
    if ((x - d.left) % 2) continue;
    RasterOp(dc, {x, d.top, x + 1, d.top + 1}, DSTINVERT, 0, nullptr);
    // In a rectangle one pixel high, both rows are the same, and inverting it twice would leave no
    // mark.
    if (d.bottom - 1 > d.top) RasterOp(dc, {x, d.bottom - 1, x + 1, d.bottom}, DSTINVERT, 0, nullptr);
  }
  // The corner rows belong to the loop above and are left out here for the same reason.
  for (LONG y = d.top + 1; y < d.bottom - 1; ++y) {
    if ((y - d.top) % 2) continue;
    RasterOp(dc, {d.left, y, d.left + 1, y + 1}, DSTINVERT, 0, nullptr);
    if (d.right - 1 > d.left) RasterOp(dc, {d.right - 1, y, d.right, y + 1}, DSTINVERT, 0, nullptr);
  }
  return TRUE;
}

// Draws one ring of a border, a pixel wide, and shrinks r by the sides drawn, so a second call
// lands just inside the first. Right and bottom come last, so their colour takes the two shared
// corners.
static void EdgeLines(HDC dc, RECT& r, UINT flags, COLORREF topLeft, COLORREF bottomRight) {
  HBRUSH tl = CreateSolidBrush(topLeft);
  HBRUSH br = CreateSolidBrush(bottomRight);
  if (flags & BF_LEFT) {
    RECT e{r.left, r.top, r.left + 1, r.bottom};
    FillRect(dc, &e, tl);
  }
  if (flags & BF_TOP) {
    RECT e{r.left, r.top, r.right, r.top + 1};
    FillRect(dc, &e, tl);
  }
  if (flags & BF_RIGHT) {
    RECT e{r.right - 1, r.top, r.right, r.bottom};
    FillRect(dc, &e, br);
  }
  if (flags & BF_BOTTOM) {
    RECT e{r.left, r.bottom - 1, r.right, r.bottom};
    FillRect(dc, &e, br);
  }
  // FillRect does not leave the brushes selected in the context, so they can be deleted straight
  // away.
  DeleteObject(tl);
  DeleteObject(br);
  // The sides move in only after the four strips are drawn, because the strips must be measured
  // from the same rectangle to meet at the corners.
  if (flags & BF_LEFT) ++r.left;
  if (flags & BF_TOP) ++r.top;
  if (flags & BF_RIGHT) --r.right;
  if (flags & BF_BOTTOM) --r.bottom;
}

BOOL DrawEdge(HDC dc, RECT* rect, UINT edge, UINT flags) {
  if (!dc || !rect) return FALSE;
  // Worked on as a copy, since the caller's rectangle may change only when BF_ADJUST is given.
  RECT r = *rect;
  if (flags & (BF_FLAT | BF_MONO)) {
    COLORREF c = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOWFRAME) : GetSysColor(COLOR_BTNSHADOW);
    if (edge & BDR_OUTER) EdgeLines(dc, r, flags, c, c);
    if (edge & BDR_INNER) {
      COLORREF inner = (flags & BF_MONO) ? GetSysColor(COLOR_WINDOW) : GetSysColor(COLOR_BTNFACE);
      EdgeLines(dc, r, flags, inner, inner);
    }
  } else {
    // Outer ring first, then the inner one inside it, each lit from the top left when raised. If
    // both the raised and the sunken bit of a ring are set, raised wins.
    if (edge & BDR_RAISEDOUTER) EdgeLines(dc, r, flags, GetSysColor(COLOR_3DLIGHT), GetSysColor(COLOR_3DDKSHADOW));
    else if (edge & BDR_SUNKENOUTER)
      EdgeLines(dc, r, flags, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    if (edge & BDR_RAISEDINNER) EdgeLines(dc, r, flags, GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNSHADOW));
    else if (edge & BDR_SUNKENINNER) EdgeLines(dc, r, flags, GetSysColor(COLOR_3DDKSHADOW), GetSysColor(COLOR_3DLIGHT));
  }
  // By now r has shrunk by the rings drawn, so this fills what lies inside them.
  if (flags & BF_MIDDLE) FillRect(dc, &r, GetSysColorBrush((flags & BF_MONO) ? COLOR_WINDOW : COLOR_BTNFACE));
  if (flags & BF_ADJUST) *rect = r;
  return TRUE;
}

static void Triangle(HDC dc, const RECT& r, int direction, COLORREF color) {
  int w = r.right - r.left, h = r.bottom - r.top;
  // In a 16 by 16 box the size is 4 and the centre (8, 8), so the arrow pointing down has its tip
  // at (8, 10) and its base from (4, 6) to (12, 6). The minimum of 2 keeps it visible in tiny
  // boxes.
  int size = std::max(2, std::min(w, h) / 4);
  int cx = r.left + w / 2, cy = r.top + h / 2;
  POINT pts[3];
  switch (direction) {
    case DFCS_SCROLLUP:
      pts[0] = {cx, cy - size / 2};
      pts[1] = {cx - size, cy + size / 2};
      pts[2] = {cx + size, cy + size / 2};
      break;
    case DFCS_SCROLLLEFT:
      pts[0] = {cx - size / 2, cy};
      pts[1] = {cx + size / 2, cy - size};
      pts[2] = {cx + size / 2, cy + size};
      break;
    case DFCS_SCROLLRIGHT:
      pts[0] = {cx + size / 2, cy};
      pts[1] = {cx - size / 2, cy - size};
      pts[2] = {cx - size / 2, cy + size};
      break;
    default:
      pts[0] = {cx, cy + size / 2};
      pts[1] = {cx - size, cy - size / 2};
      pts[2] = {cx + size, cy - size / 2};
      break;
  }
  HBRUSH brush = CreateSolidBrush(color);
  // The outline has the same colour as the fill, so the edge pixels belong to the arrow.
  HPEN pen = CreatePen(PS_SOLID, 1, color);
  HGDIOBJ oldBrush = SelectObject(dc, static_cast<HGDIOBJ>(brush));
  HGDIOBJ oldPen = SelectObject(dc, static_cast<HGDIOBJ>(pen));
  Polygon(dc, pts, 3);
  // The previous objects go back first, so that the context no longer holds the brush and pen when
  // they are deleted.
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

BOOL DrawFrameControl(HDC dc, RECT* rect, UINT type, UINT state) {
  if (!dc || !rect) return FALSE;
  RECT r = *rect;
  bool pushed = state & DFCS_PUSHED;
  bool inactive = state & DFCS_INACTIVE;
  COLORREF mark = GetSysColor(inactive ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
  switch (type) {
    case DFC_BUTTON: {
      // The low byte names the kind of button or arrow; flags such as DFCS_PUSHED lie above it.
      UINT kind = state & 0xFF;
      if (kind == DFCS_BUTTONPUSH) {
        DrawEdge(dc, &r, pushed || (state & DFCS_CHECKED) ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_SOFT);
        return TRUE;
      }
      int side = std::min(r.right - r.left, r.bottom - r.top);
      // A square at the left, centred vertically: in 13 by 20 the side is 13 and the square starts
      // (20 - 13) / 2 = 3 pixels down.
      RECT box{r.left, r.top + (r.bottom - r.top - side) / 2, r.left + side,
               r.top + (r.bottom - r.top - side) / 2 + side};
      if (kind & DFCS_BUTTONRADIO) {
        HBRUSH fill = CreateSolidBrush(GetSysColor(pushed || inactive ? COLOR_BTNFACE : COLOR_WINDOW));
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ ob = SelectObject(dc, static_cast<HGDIOBJ>(fill));
        HGDIOBJ op = SelectObject(dc, static_cast<HGDIOBJ>(pen));
        Ellipse(dc, box.left, box.top, box.right, box.bottom);
        if (state & DFCS_CHECKED) {
          HBRUSH dot = CreateSolidBrush(mark);
          // The fill brush comes out of the context here but is not deleted. The brush to restore
          // at the end is still the one in ob.
          SelectObject(dc, static_cast<HGDIOBJ>(dot));
          SelectObject(dc, GetStockObject(NULL_PEN));
          // With a side of 13 the dot is inset by 39 / 10 = 3 pixels.
          int inset = side * 3 / 10;
          Ellipse(dc, box.left + inset, box.top + inset, box.right - inset + 1, box.bottom - inset + 1);
          // Takes the dot's brush out of the context before it is deleted.
          SelectObject(dc, static_cast<HGDIOBJ>(fill));
          DeleteObject(dot);
        }
        SelectObject(dc, ob);
        SelectObject(dc, op);
        DeleteObject(fill);
        DeleteObject(pen);
        return TRUE;
      }
      // BF_ADJUST shrinks the box to the inside of its edge, which the fill and the check mark
      // below depend on.
      DrawEdge(dc, &box, EDGE_SUNKEN, BF_RECT | BF_ADJUST | ((state & DFCS_FLAT) ? BF_FLAT : 0));
      FillRect(dc, &box, GetSysColorBrush(pushed || inactive ? COLOR_BTNFACE : COLOR_WINDOW));
      if (state & DFCS_CHECKED) {
        int w = box.right - box.left;
        // The box is square, so its width serves for both axes. With w = 10 the mark runs through
        // (2, 5), (4, 7) and (8, 2) from the box's corner, drawn with a pen of max(2, 1) = 2.
        POINT pts[] = {{box.left + w / 5, box.top + w / 2},
                       {box.left + w * 2 / 5, box.top + w * 7 / 10},
                       {box.left + w * 4 / 5, box.top + w / 4}};
        HPEN pen = CreatePen(PS_SOLID, std::max(2, w / 6), mark);
        HGDIOBJ op = SelectObject(dc, static_cast<HGDIOBJ>(pen));
        Polyline(dc, pts, 3);
        SelectObject(dc, op);
        DeleteObject(pen);
      }
      return TRUE;
    }
    case DFC_SCROLL: {
      DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      UINT dir = state & 0xFF;
      // The combo box button shows the same arrow as scrolling down.
      Triangle(dc, r, dir == DFCS_SCROLLCOMBOBOX ? DFCS_SCROLLDOWN : static_cast<int>(dir), mark);
      return TRUE;
    }
    case DFC_CAPTION: {
      DrawEdge(dc, &r, pushed ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT | BF_MIDDLE | BF_ADJUST);
      HPEN pen = CreatePen(PS_SOLID, 1, mark);
      HGDIOBJ op = SelectObject(dc, static_cast<HGDIOBJ>(pen));
      int inset = (r.right - r.left) / 4;
      MoveToEx(dc, r.left + inset, r.top + inset, nullptr);
      LineTo(dc, r.right - inset, r.bottom - inset);
      // Lines leave out their last pixel, so the second diagonal is shifted one to the left to
      // match the first. With r from 0 to 16 the first covers columns 4 to 11, and this one goes
      // from 11 down to 4.
      MoveToEx(dc, r.right - inset - 1, r.top + inset, nullptr);
      LineTo(dc, r.left + inset - 1, r.bottom - inset);
      SelectObject(dc, op);
      DeleteObject(pen);
      return TRUE;
    }
    default: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE)); return TRUE;
  }
}

// ---------------------------------------------------------------------------
// Block transfers

static bool UsesSource(DWORD rop) {
  // In the operation's truth table, entries two places apart differ only in the source bit; if
  // each such pair agrees, the source has no effect. For PATCOPY, 0xF0, (0x3C ^ 0xF0) & 0x33 is 0;
  // for SRCCOPY, 0xCC, (0x33 ^ 0xCC) & 0x33 is 0x33.
  unsigned op = (rop >> 16) & 0xFF;
  return (((op >> 2) ^ op) & 0x33) != 0;
}

static COLORREF PatternColor(HDC dc) {
  // Raster operations take one colour for the whole area, so a hatched or patterned brush is
  // reduced to its plain colour here.
  HBRUSH brush = ResolveBrush(dc->state.brush);
  if (!brush || brush->log.lbStyle == BS_NULL) return 0;
  return BrushColor(dc, brush);
}

BOOL PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  if (!dc) return FALSE;
  RECT d = ToDeviceRect(dc, x, y, x + width, y + height);
  if (rop == PATCOPY) {
    HBRUSH brush = ResolveBrush(dc->state.brush);
    // A hollow brush also comes this way, and FillDeviceRect then paints nothing.
    if (brush && brush->log.lbStyle != BS_SOLID) {
      FillDeviceRect(dc, d, brush);  // keeps hatches and patterns
      return TRUE;
    }
  }
  RasterOp(dc, d, rop, PatternColor(dc), nullptr);
  return TRUE;
}

BOOL BitBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, DWORD rop) {
  if (!dest) return FALSE;
  // An operation that ignores the source needs no source context, so null is accepted for it.
  if (!UsesSource(rop)) return PatBlt(dest, x, y, width, height, rop);
  if (!source || !Surface(source)) return FALSE;
  RECT d = ToDeviceRect(dest, x, y, x + width, y + height);
  // The source corner goes through the source's own mapping, but the size is taken from the
  // destination in device pixels: nothing is scaled here.
  auto [sdx, sdy] = DevicePoint(source, sx, sy);
  // The source rectangle is copied first, so overlapping transfers within
  // one surface read the old pixels.
  win::Drawing().cairo_surface_flush(source->surface);
  int sw = win::Drawing().cairo_image_surface_get_width(source->surface);
  int sh = win::Drawing().cairo_image_surface_get_height(source->surface);
  int w = d.right - d.left, h = d.bottom - d.top;
  std::vector<uint32_t> copy(static_cast<size_t>(std::max(w, 0)) * std::max(h, 0), 0);
  const unsigned char* data = win::Drawing().cairo_image_surface_get_data(source->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(source->surface);
  int ox = static_cast<int>(sdx) + source->originX, oy = static_cast<int>(sdy) + source->originY;
  // Pixels outside the source are left unchanged: restrict to the part
  // that exists by clipping the destination rectangle.
  int x0 = std::max(0, -ox), y0 = std::max(0, -oy);
  // If the source starts 5 pixels before its surface (ox = -5), with w = 20 and a surface 10 wide,
  // then x0 is 5 and x1 is min(20, 15) = 15: columns 5 to 14 of the copy come from surface columns
  // 0 to 9.
  int x1 = std::min(w, sw - ox), y1 = std::min(h, sh - oy);
  // The source rectangle misses the surface altogether, or the destination is empty. This also
  // keeps the copy loop from indexing an empty buffer.
  if (x1 <= x0 || y1 <= y0) return TRUE;
  // The rows of that part, each one run of pixels.
  for (int j = y0; j < y1; ++j)
    std::memcpy(&copy[static_cast<size_t>(j) * w + x0],
                data + static_cast<size_t>(oy + j) * stride + static_cast<size_t>(ox + x0) * 4,
                static_cast<size_t>(x1 - x0) * 4);
  SourcePixels pixels;
  pixels.data = reinterpret_cast<const unsigned char*>(copy.data());
  pixels.stride = w * 4;
  pixels.width = w;
  pixels.height = h;
  // Makes the destination's device column d.left read column 0 of the copy.
  pixels.dx = -d.left;
  pixels.dy = -d.top;
  // Limited to the part that was copied, so the zeros in the rest of the buffer are not drawn.
  RECT part{d.left + x0, d.top + y0, d.left + x1, d.top + y1};
  RasterOp(dest, part, rop, PatternColor(dest), &pixels);
  return TRUE;
}

BOOL StretchBlt(HDC dest, int x, int y, int width, int height, HDC source, int sx, int sy, int swidth, int sheight,
                DWORD rop) {
  if (!dest) return FALSE;
  // Equal sizes need no scaling, so the scratch image is avoided.
  if (width == swidth && height == sheight) return BitBlt(dest, x, y, width, height, source, sx, sy, rop);
  if (!UsesSource(rop)) return PatBlt(dest, x, y, width, height, rop);
  if (!source || !Surface(source) || swidth == 0 || sheight == 0) return FALSE;
  RECT d = ToDeviceRect(dest, x, y, x + width, y + height);
  int w = d.right - d.left, h = d.bottom - d.top;
  if (w <= 0 || h <= 0) return TRUE;
  // Scale the source into a scratch context of the destination size, then
  // transfer pixel for pixel; a negative size mirrors.
  HDC scratch = win::CreateScratchWindowDC(nullptr, w, h);
  cairo_t* cr = Cr(scratch);
  auto [sdx, sdy] = DevicePoint(source, sx, sy);
  win::Drawing().cairo_save(cr);
  // ToDeviceRect sorts the edges, so w and h have lost the sign of the requested size, and it is
  // put back here. With width -100 and swidth 50 the scale is -2, and the shift by w = 100 puts
  // the source's left edge on the right.
  double scaleX = static_cast<double>(w) / swidth * ((width < 0) ? -1 : 1);
  double scaleY = static_cast<double>(h) / sheight * ((height < 0) ? -1 : 1);
  win::Drawing().cairo_translate(cr, scaleX < 0 ? w : 0, scaleY < 0 ? h : 0);
  win::Drawing().cairo_scale(cr, scaleX, scaleY);
  // Places the source so that its corner (sx, sy) falls on the origin of the scaled space.
  win::Drawing().cairo_set_source_surface(cr, source->surface, -(sdx + source->originX), -(sdy + source->originY));
  // The filter belongs to the pattern that the line above has just installed, so it has to be set
  // after it.
  win::Drawing().cairo_pattern_set_filter(win::Drawing().cairo_get_source(cr), dest->state.stretchMode == HALFTONE
                                                                                   ? CAIRO_FILTER_BILINEAR
                                                                                   : CAIRO_FILTER_NEAREST);
  win::Drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  win::Drawing().cairo_paint(cr);
  win::Drawing().cairo_restore(cr);
  POINT old;
  SetViewportOrgEx(dest, 0, 0, &old);
  int mapMode = SetMapMode(dest, MM_TEXT);
  BOOL ok = BitBlt(dest, d.left, d.top, w, h, scratch, 0, 0, rop);
  SetMapMode(dest, mapMode);
  SetViewportOrgEx(dest, old.x, old.y, nullptr);
  // The transfer reads from the scratch image, which therefore lives until here.
  DeleteDC(scratch);
  return ok;
}

// ---------------------------------------------------------------------------
// Icons

BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int width, int height, UINT, HBRUSH background, UINT) {
  if (!dc || !icon) return FALSE;
  // A size of zero means the icon's own size on that axis.
  if (width == 0) width = icon->width;
  if (height == 0) height = icon->height;
  if (DrawsNothing(dc)) return TRUE;
  Step step(dc);
  cairo_t* cr = step.cr();
  if (background) {
    // The background is painted before the translation and scale below, while x, y, width and
    // height still mean what the caller passed.
    if (SetSourceBrush(dc, cr, background)) {
      win::Drawing().cairo_rectangle(cr, x, y, width, height);
      win::Drawing().cairo_fill(cr);
    }
  }
  win::Drawing().cairo_translate(cr, x, y);
  // The icon is drawn at its own size in a stretched space: a 32-pixel icon asked for at 16 gets a
  // scale of 0.5.
  win::Drawing().cairo_scale(cr, static_cast<double>(width) / icon->width, static_cast<double>(height) / icon->height);
  win::Drawing().cairo_set_source_surface(cr, icon->surface, 0, 0);
  win::Drawing().cairo_paint(cr);
  return TRUE;
}

// The zero sizes make DrawIconEx use the icon's own.
BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

BOOL DrawStateA(HDC dc, HBRUSH brush, void*, LPARAM lData, WPARAM, int x, int y, int cx, int cy, UINT flags) {
  if (!dc) return FALSE;
  // The low four bits say what lData points to, a text or an icon; the state flags lie above them.
  UINT kind = flags & 0x000F;
  if (kind == DST_TEXT || kind == DST_PREFIXTEXT)
    return DrawStateText(dc, brush, reinterpret_cast<LPCSTR>(lData), x, y, cx, cy, flags);
  if (kind != DST_ICON) return FALSE;
  auto icon = reinterpret_cast<HICON>(lData);
  if (!icon) return FALSE;
  int width = cx ? cx : icon->width;
  int height = cy ? cy : icon->height;
  if (!(flags & DSS_DISABLED)) return DrawIconEx(dc, x, y, icon, width, height, 0, nullptr, DI_NORMAL);
  if (DrawsNothing(dc)) return TRUE;
  // Embossed: the icon's dark pixels as a shape (its light ones fall away),
  // highlight one pixel down and right, then shadow.
  cairo_surface_t* shape = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_A8, width, height);
  {
    // The icon is first brought to its final size, so that the shape is decided pixel by pixel as
    // it will appear.
    cairo_surface_t* scaled = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = win::Drawing().cairo_create(scaled);
    win::Drawing().cairo_scale(cr, double(width) / icon->width, double(height) / icon->height);
    win::Drawing().cairo_set_source_surface(cr, icon->surface, 0, 0);
    win::Drawing().cairo_paint(cr);
    win::Drawing().cairo_destroy(cr);
    win::Drawing().cairo_surface_flush(scaled);
    win::Drawing().cairo_surface_flush(shape);
    const unsigned char* src = win::Drawing().cairo_image_surface_get_data(scaled);
    unsigned char* dst = win::Drawing().cairo_image_surface_get_data(shape);
    int ss = win::Drawing().cairo_image_surface_get_stride(scaled),
        ds = win::Drawing().cairo_image_surface_get_stride(shape);
    for (int row = 0; row < height; ++row)
      for (int col = 0; col < width; ++col) {
        uint32_t p = *reinterpret_cast<const uint32_t*>(src + row * ss + col * 4);
        uint32_t a = p >> 24;
        uint32_t luma = (299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF)) / 1000;
        // The colour was multiplied by alpha, so instead of dividing by it the limit is scaled:
        // luma * 255 / a < 128. With a = 200 and luma 90, 22950 is below 25600, so the pixel is
        // dark; its plain luma would be about 115. Pixels less than half opaque are left out.
        dst[row * ds + col] = (a >= 128 && luma * 255 < 128 * a) ? 255 : 0;  // colour is premultiplied
      }
    // The mask was written directly to memory, so cairo has to be told before it uses the surface.
    win::Drawing().cairo_surface_mark_dirty(shape);
    win::Drawing().cairo_surface_destroy(scaled);
  }
  Step step(dc);
  cairo_t* cr = step.cr();
  for (int pass = 0; pass < 2; ++pass) {
    COLORREF c = GetSysColor(pass == 0 ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
    win::Drawing().cairo_set_source_rgb(cr, GetRValue(c) / 255.0, GetGValue(c) / 255.0, GetBValue(c) / 255.0);
    // The mask lets the colour through where the shape is 255. The shadow pass comes second and
    // covers the highlight where they overlap, so the highlight stays visible along the lower
    // right edges.
    win::Drawing().cairo_mask_surface(cr, shape, x + (pass == 0 ? 1 : 0), y + (pass == 0 ? 1 : 0));
  }
  win::Drawing().cairo_surface_destroy(shape);
  return TRUE;
}
