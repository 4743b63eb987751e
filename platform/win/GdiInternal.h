// Private parts of the drawing layer shared by its source files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win/DrawingLibrary.h"
#include "win/Gdi.h"

struct hb_font_t;  // HarfBuzz's

namespace gdi {

// A region of whole pixels. Clips are mostly one rectangle (a paint's update
// area, a control's client), and their arithmetic is kept here while they
// are, so that a context that only clips needs nothing of the drawing
// library; once an operation can make more than one rectangle of it, it is
// held in a cairo region, which does the rest. While it is one rectangle it
// answers as that cairo region would, to the extents an empty result keeps
// (its left top corner stays that of what it was made from).
class Region {
 public:
  // The rectangle; none when its width or height is not positive.
  explicit Region(const cairo_rectangle_int_t& rect);
  Region(const Region& other);
  Region& operator=(const Region& other);
  ~Region();
  // A copy of a cairo region.
  static Region Of(const cairo_region_t* region);

  int Count() const;
  cairo_rectangle_int_t Rectangle(int index) const;
  cairo_rectangle_int_t Extents() const;
  bool Contains(int x, int y) const;
  void Translate(int dx, int dy);
  void Intersect(const cairo_rectangle_int_t& rect);
  void Intersect(const Region& other);
  void Subtract(const cairo_rectangle_int_t& rect);
  // Combined with a cairo region in one of the platform's modes (RGN_AND,
  // RGN_OR, RGN_XOR, RGN_DIFF); false for another mode.
  bool Combine(const cairo_region_t* other, int mode);
  // A cairo region of the same pixels and extents; the caller destroys it.
  cairo_region_t* CairoCopy() const;

 private:
  Region() = default;
  cairo_region_t* Many();  // held in cairo from now on

  // One rectangle (x1 < x2 and y1 < y2) or none (x1 == x2, y1 == y2: the
  // extents an empty region reports), while m_many is null.
  int m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
  cairo_region_t* m_many = nullptr;
};

struct DCState {
  HPEN pen = nullptr;
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  COLORREF textColor = 0x000000;
  COLORREF bkColor = 0xFFFFFF;
  COLORREF dcBrushColor = 0xFFFFFF;
  COLORREF dcPenColor = 0x000000;
  int bkMode = OPAQUE;
  UINT textAlign = 0;
  int rop2 = R2_COPYPEN;
  int stretchMode = BLACKONWHITE;
  int mapMode = MM_TEXT;
  POINT windowOrg;
  POINT viewportOrg;
  SIZE windowExt{1, 1};
  SIZE viewportExt{1, 1};
  POINT current;
  std::optional<Region> clip;  // device units; none = the whole surface
};

}  // namespace gdi

namespace gdi {
struct PrintJob;
}  // namespace gdi

struct HDC__ {
  bool memory = false;
  HWND window = nullptr;
  cairo_surface_t* ownSurface = nullptr;  // scratch surface of a window context, or the pixel a
                                          // memory context draws on while it holds the stock bitmap
  cairo_surface_t* surface = nullptr;     // what is drawn on
  HBITMAP bitmap = nullptr;               // memory contexts: the selected bitmap
  int originX = 0;                        // device (0, 0) on the surface
  int originY = 0;
  std::optional<gdi::Region> limit;  // surface units; window contexts during rendering
  cairo_t* cr = nullptr;
  // Window contexts: the size of the scratch surface they draw on, made
  // (with its drawing context) when something is first drawn or read on it,
  // not with the context: most paints of a dialog nobody sees clip and
  // measure only.
  int scratchWidth = 0;
  int scratchHeight = 0;
  gdi::DCState state;
  std::vector<gdi::DCState> saved;
  gdi::PrintJob* printJob = nullptr;  // printer contexts (PrintDC.cpp)
};

namespace gdi {

// Reference counting of objects held by contexts (see HGDIOBJ__).
void Retain(HGDIOBJ object);
void Release(HGDIOBJ object);

// A brush handle that is a system colour index + 1 (the platform's
// shorthand in window classes and FillRect) is turned into the real brush.
HBRUSH ResolveBrush(HBRUSH brush);

// The bytes of a bitmap's pixels (four per pixel), counted without overflow.
size_t BitmapBytes(int width, int height);
// A new bitmap; nullptr when its bytes would not fit a 32-bit count.
HBITMAP NewBitmap(int width, int height, int bitsPerPixel);
// Where a bitmap's pixels come from until they are made: the surface,
// made on the first use of the pixels. Never null afterwards: a maker that
// fails gives a blank surface of the bitmap's size.
struct PendingPixels {
  std::function<cairo_surface_t*()> make;
};
// A bitmap of that size whose pixels are made on first use; nullptr for a
// size NewBitmap refuses.
HBITMAP NewPendingBitmap(int width, int height, int bitsPerPixel, std::function<cairo_surface_t*()> make);
HBITMAP DefaultBitmap();  // the 1 x 1 bitmap of a new memory context
void AttachSurface(HDC dc, cairo_surface_t* surface);
// A new surface of the format, width x height, holding `from` (of
// fromWidth x fromHeight) scaled to fill it.
cairo_surface_t* ScaledPicture(cairo_surface_t* from, int fromWidth, int fromHeight, int width, int height,
                               cairo_format_t format);
// What the context draws on and its drawing context, made first if it is a
// scratch surface not made yet; null when it has no surface.
cairo_surface_t* Surface(HDC dc);
cairo_t* Cr(HDC dc);

// Opens a drawing step: cairo state saved, logical-to-device transformation
// and the clipping of the context applied. The destructor restores.
class Step {
 public:
  explicit Step(HDC dc, bool logical = true);
  ~Step();
  Step(const Step&) = delete;
  Step& operator=(const Step&) = delete;
  cairo_t* cr() const { return m_cr; }

 private:
  cairo_t* m_cr;
};

// Logical -> device transformation of the context (without the origin on
// the surface), as a cairo matrix.
void LogicalMatrix(HDC dc, cairo_matrix_t* matrix);
void ToDevice(HDC dc, double* x, double* y);
// Device rectangle of a logical rectangle, corners ordered.
RECT ToDeviceRect(HDC dc, int left, int top, int right, int bottom);
// The region of the surface that may be drawn on, in surface units, or none
// for the whole surface.
std::optional<Region> EffectiveClip(HDC dc);

// True when nothing drawn on the context can be seen: no surface, or a clip
// that leaves nothing (a paint nobody sees).
bool DrawsNothing(HDC dc);

void SetSourceColor(cairo_t* cr, COLORREF color);
// Sets the brush as the source; false for a hollow brush.
bool SetSourceBrush(HDC dc, cairo_t* cr, HBRUSH brush);
COLORREF BrushColor(HDC dc, HBRUSH brush);

// Raster operation on a device rectangle, pixel by pixel, honouring the
// clip. `source` (may be null) gives the source pixel for a device point.
struct SourcePixels {
  const unsigned char* data = nullptr;
  int stride = 0;
  int width = 0;
  int height = 0;
  int dx = 0;  // source x = dest device x + dx
  int dy = 0;
};
void RasterOp(HDC dc, const RECT& device, DWORD rop, COLORREF pattern, const SourcePixels* source);

// Fonts.
struct FontMetrics {
  int ascent = 0;
  int descent = 0;
  int em = 0;
  int aveCharWidth = 0;
  int maxCharWidth = 0;
  bool fixedPitch = false;
};
FontMetrics MetricsOf(HDC dc, HFONT font);  // font none: the selected one

// Pixels per em of a logical font (a positive height is the cell's).
int EmPixels(const LOGFONTW& log);

// Lines of text in a logical font measured without the drawing stack
// (GdiFonts.cpp), in whole pixels as it lays them out.
class TextMeasure {
 public:
  explicit TextMeasure(const LOGFONTW& log);
  // The advance of one line (no line breaks, no tabs).
  int Width(std::string_view line) const;
  // The same byte by byte: each glyph's advance counted at the first byte
  // of the characters it shows, zero at the others.
  std::vector<int> Advances(std::string_view line) const;
  int Ascent() const { return m_ascent; }
  int Descent() const { return m_descent; }
  int LineHeight() const { return m_ascent + m_descent; }
  int AverageCharWidth() const;

 private:
  int m_em;
  int m_ascent = 0;
  int m_descent = 0;
  std::vector<hb_font_t*> m_fonts;  // the face's, then the fallback's
};

// Printer contexts (PrintDC.cpp).
int PrinterDeviceCaps(int index);
void DeletePrintJob(HDC dc);

}  // namespace gdi
