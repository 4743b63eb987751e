// Drawing objects: pens, brushes, fonts, bitmaps, regions, icons, the
// stock objects, system colours and the rectangle helpers.
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "base/CString.h"
#include "win/GdiInternal.h"
#include "win/WinUser.h"

// Destroy deletes pens, brushes, fonts, bitmaps and regions through a pointer to this base type,
// so the destructor has to be virtual for the members of the derived types to be freed.
HGDIOBJ__::~HGDIOBJ__() = default;

namespace gdi {

// Takes one more reference, as CreatePatternBrush does for its bitmap. Null is ignored, and a
// stock object is not counted at all, so it can be shared freely and never reaches Destroy.
void Retain(HGDIOBJ object) {
  if (object && !object->stock) ++object->refs;
}

// Frees what the object owns outside its C++ members, then the object itself. It runs from Release
// when the last reference goes, so no context or brush may still hold the object.
static void Destroy(HGDIOBJ object) {
  switch (object->objectType) {
    case OBJ_BITMAP: {
      auto* bitmap = static_cast<HBITMAP>(object);
      // Made() is asked rather than the surface itself, so that a bitmap nobody drew on is not
      // given pixels just to free them. The maker still waiting is deleted by the destructor of
      // BitmapSurface, which does not free a cairo surface.
      if (cairo_surface_t* surface = bitmap->surface.Made()) win::Drawing().cairo_surface_destroy(surface);
      break;
    }
    case OBJ_REGION: {
      auto* region = static_cast<HRGN>(object);
      if (region->region) win::Drawing().cairo_region_destroy(region->region);
      break;
    }
    case OBJ_BRUSH: {
      auto* brush = static_cast<HBRUSH>(object);
      // Gives back the reference CreatePatternBrush took. If the program has already deleted the
      // bitmap, this is where its pixels are freed.
      if (brush->pattern) Release(brush->pattern);
      break;
    }
    default: break;
  }
  delete object;
}

// Drops one reference and destroys the object at zero. Null and stock objects are left alone,
// which matches Retain, so paired calls stay balanced for them too.
void Release(HGDIOBJ object) {
  if (!object || object->stock) return;
  if (--object->refs <= 0) Destroy(object);
}

// A negative side counts as 0. The widening to size_t comes before the multiplication, so the
// product is not formed in int. With a height of 1 it gives the bytes of one row: a width of 10
// gives 40.
size_t BitmapBytes(int width, int height) {
  return static_cast<size_t>(std::max(width, 0)) * 4 * static_cast<size_t>(std::max(height, 0));
}

namespace {
// Bitmaps whose pixels are still to be made share one lock: they are few,
// and each is made once.
std::mutex& PendingLock() {
  // The mutex is allocated and never destroyed, so bitmaps used while the process shuts down can
  // still lock it.
  static std::mutex* lock = new std::mutex;
  return *lock;
}
}  // namespace

BitmapSurface::~BitmapSurface() { delete m_pending.load(std::memory_order_acquire); }

// Takes over a finished surface and drops a maker still waiting, so that a later use cannot
// replace the surface. A surface held before is not destroyed here; that stays with the caller.
BitmapSurface& BitmapSurface::operator=(cairo_surface_t* surface) {
  // Tested before locking, so that a bitmap with nothing pending never touches the shared lock.
  // The exchange inside then settles which thread deletes the maker.
  if (m_pending.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> guard(PendingLock());
    delete m_pending.exchange(nullptr, std::memory_order_acq_rel);
  }
  m_surface = surface;
  return *this;
}

// Takes ownership of `pending`, which Make runs and deletes later. A maker set earlier is deleted
// without being run.
void BitmapSurface::Defer(PendingPixels* pending) {
  std::lock_guard<std::mutex> guard(PendingLock());
  delete m_pending.exchange(pending, std::memory_order_acq_rel);
}

// Runs the waiting maker once and keeps its surface. A second thread waits at the lock, finds
// nothing pending and returns the surface the first one made.
cairo_surface_t* BitmapSurface::Make() const {
  std::lock_guard<std::mutex> guard(PendingLock());
  if (PendingPixels* pending = m_pending.load(std::memory_order_acquire)) {
    // The maker runs with the shared lock held, and the mutex is not recursive. A maker must
    // therefore not touch another surface that is still pending, nor call Defer, or it would block
    // itself for good.
    m_surface = pending->make ? pending->make() : nullptr;
    // Cleared only after m_surface is set, and with release order: a thread that loads null here
    // with acquire order also sees the finished surface.
    m_pending.store(nullptr, std::memory_order_release);
    delete pending;
  }
  return m_surface;
}

// Size and depth are recorded at once, so they can be queried without making any pixels. Unlike
// NewBitmap, this refuses a width or height of 0.
HBITMAP NewPendingBitmap(int width, int height, int bitsPerPixel, std::function<cairo_surface_t*()> make) {
  if (width <= 0 || height <= 0 || BitmapBytes(width, height) > static_cast<size_t>(INT32_MAX)) return nullptr;
  auto* bitmap = new HBITMAP__;
  bitmap->objectType = OBJ_BITMAP;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  // Wraps the caller's maker so that a null or failed surface is replaced by a blank one of the
  // bitmap's size. The failed surface is destroyed first. The fallback lives in this wrapper, not
  // in BitmapSurface::Make, so a maker handed straight to Defer goes without it.
  bitmap->surface.Defer(new PendingPixels{[width, height, make = std::move(make)]() {
    cairo_surface_t* surface = make();
    if (surface && win::Drawing().cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) return surface;
    if (surface) win::Drawing().cairo_surface_destroy(surface);
    return win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  }});
  return bitmap;
}

// Makes the pixels at once. Every depth is stored as 32-bit RGB24; bitsPerPixel is only remembered
// for queries. The largest square that passes the limit is 23170 x 23170 (2,147,395,600 bytes);
// 23171 x 23171 is over it and gives nullptr.
HBITMAP NewBitmap(int width, int height, int bitsPerPixel) {
  // Bitmap sizes are reported in 32-bit counts: a bitmap whose bytes do not
  // fit one is never made.
  if (width < 0 || height < 0 || BitmapBytes(width, height) > static_cast<size_t>(INT32_MAX)) return nullptr;
  auto* bitmap = new HBITMAP__;
  bitmap->objectType = OBJ_BITMAP;
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  // A side of 0 is allowed and still gets a surface of at least one pixel, while the recorded
  // width and height stay 0, so the copying functions find no bytes to move.
  bitmap->surface =
      win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(width, 1), std::max(height, 1));
  // Cairo reports failure through an error surface, not through null, so the status has to be
  // asked. The half-made bitmap is deleted directly, since nobody else holds it yet.
  if (win::Drawing().cairo_surface_status(bitmap->surface) != CAIRO_STATUS_SUCCESS) {
    win::Drawing().cairo_surface_destroy(bitmap->surface);
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

}  // namespace gdi

// ---------------------------------------------------------------------------
// System colours

namespace {

// The position in the table is the platform's colour index, so entries must not be moved: index 15
// is the button face. The table's size also bounds GetSysColor, GetSysColorBrush, SetSysColors and
// the brush shorthand in ResolveBrush. These are the defaults; the values in force are in
// SysColorsNow.
constexpr std::array<COLORREF, 31> kSysColors = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // desktop
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // grey text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3-D dark shadow
    RGB(227, 227, 227),  // 3-D light
    RGB(0, 0, 0),        // tool-tip text
    RGB(255, 255, 225),  // tool-tip background
    RGB(0, 0, 0),        // (unused index 25)
    RGB(0, 102, 204),    // hot-tracked item
    RGB(185, 209, 234),  // active caption gradient
    RGB(215, 228, 242),  // inactive caption gradient
    RGB(0, 120, 215),    // menu highlight
    RGB(240, 240, 240),  // menu bar
};

// The stock mark is what makes Retain, Release and DeleteObject leave the object alone, here and
// in the two helpers below.
HPEN__* StockPen(UINT style, COLORREF color) {
  auto* pen = new HPEN__;
  pen->objectType = OBJ_PEN;
  pen->stock = true;
  pen->log.lopnStyle = style;
  pen->log.lopnWidth.x = 1;
  pen->log.lopnColor = color;
  return pen;
}

HBRUSH__* StockBrush(UINT style, COLORREF color) {
  auto* brush = new HBRUSH__;
  brush->objectType = OBJ_BRUSH;
  brush->stock = true;
  brush->log.lbStyle = style;
  brush->log.lbColor = color;
  return brush;
}

HFONT__* StockFont(int height, int weight, const char* face) {
  auto* font = new HFONT__;
  font->objectType = OBJ_FONT;
  font->stock = true;
  font->log.lfHeight = height;
  font->log.lfWeight = weight;
  // Widens byte by byte, which is right for plain ASCII names only. No terminator is written, so
  // the loop counts on the name in a fresh log being all zeros.
  for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) font->log.lfFaceName[i] = face[i];
  return font;
}

// The shared objects, made together on the first call of TheStock. Slots that the constructor does
// not fill stay null, and GetStockObject returns that null for them.
struct Stock {
  std::array<HGDIOBJ, 20> objects{};
  std::array<HBRUSH, kSysColors.size()> sysBrushes{};
  HBITMAP defaultBitmap = nullptr;
  Stock() {
    objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
    objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
    objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
    objects[BLACK_BRUSH] = StockBrush(BS_SOLID, RGB(0, 0, 0));
    objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
    objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
    objects[BLACK_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    objects[NULL_PEN] = StockPen(PS_NULL, 0);
    objects[OEM_FIXED_FONT] = StockFont(12, FW_NORMAL, "Terminal");
    objects[ANSI_FIXED_FONT] = StockFont(12, FW_NORMAL, "Courier");
    objects[ANSI_VAR_FONT] = StockFont(12, FW_NORMAL, "MS Sans Serif");
    objects[SYSTEM_FONT] = StockFont(16, FW_BOLD, "System");
    objects[DEVICE_DEFAULT_FONT] = StockFont(16, FW_BOLD, "System");
    objects[SYSTEM_FIXED_FONT] = StockFont(15, FW_NORMAL, "Fixedsys");
    objects[DEFAULT_GUI_FONT] = StockFont(-11, FW_NORMAL, "MS Shell Dlg");
    // The context colour brush and pen take the context's colour when used.
    objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
    objects[DC_PEN] = StockPen(PS_SOLID, RGB(0, 0, 0));
    // Built from the defaults, not from SysColorsNow. SetSysColors stays consistent because it
    // writes the new colour into the brush itself, even when its own call is what creates the
    // stock.
    for (size_t i = 0; i < kSysColors.size(); ++i) sysBrushes[i] = StockBrush(BS_SOLID, kSysColors[i]);
    // Its pixel is made when a memory context first takes it: the stock
    // objects are made before the first dialog, which may draw nothing.
    defaultBitmap = gdi::NewPendingBitmap(
        1, 1, 1, [] { return win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1); });
    // Every new memory context shares this one bitmap, so it must be marked as stock or the first
    // release would free it for all of them.
    defaultBitmap->stock = true;
  }
};

Stock& TheStock() {
  static Stock* stock = new Stock;  // lives as long as the process
  return *stock;
}

}  // namespace

// Returns null for an index outside the table and for a slot without an object. The handles need
// no deleting, and DeleteObject on one of them does nothing.
HGDIOBJ GetStockObject(int index) {
  if (index < 0 || index >= static_cast<int>(TheStock().objects.size())) return nullptr;
  return TheStock().objects[index];
}

namespace {
// The colours in force: the defaults until SetSysColors changes some.
std::array<COLORREF, kSysColors.size()>& SysColorsNow() {
  // A changeable copy of the constant table, so the defaults stay available.
  static std::array<COLORREF, kSysColors.size()> colors = kSysColors;
  return colors;
}
}  // namespace

// An index out of range gives 0, which is also the value of black, so the result alone does not
// show the failure.
DWORD GetSysColor(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return 0;
  return SysColorsNow()[index];
}

// Changes colours in the table and in the matching brushes, then notifies the windows. An unknown
// index is skipped without failing the call. Only a negative count, or a missing array when count
// is above 0, returns FALSE; a count of 0 changes nothing but still sends the messages.
BOOL SetSysColors(int count, const INT* elements, const COLORREF* values) {
  if (count < 0 || (count > 0 && (!elements || !values))) return FALSE;
  for (int i = 0; i < count; ++i) {
    if (elements[i] < 0 || elements[i] >= static_cast<int>(kSysColors.size())) continue;
    SysColorsNow()[elements[i]] = values[i];
    // The system brushes keep their handles and take the new colour.
    TheStock().sysBrushes[elements[i]]->log.lbColor = values[i];
  }
  // Every window hears of the change, as the platform broadcasts it.
  std::vector<HWND> windows = win::TopLevelWindows();
  // Loops over a copy because the body appends to `windows`, which could move its storage and
  // invalidate the iterators of the loop.
  for (HWND top : std::vector<HWND>(windows))
    for (HWND child : win::ChildWindows(top)) windows.push_back(child);
  // The whole list is gathered before the first message goes out. A handler may destroy windows
  // further down the list, so each handle is checked again just before it is used.
  for (HWND h : windows)
    if (IsWindow(h)) SendMessageW(h, WM_SYSCOLORCHANGE, 0, 0);
  return TRUE;
}

// The brush is shared and lives as long as the process. It keeps its handle when SetSysColors
// changes its colour, so a holder sees the new colour at its next use.
HBRUSH GetSysColorBrush(int index) {
  if (index < 0 || index >= static_cast<int>(kSysColors.size())) return nullptr;
  return TheStock().sysBrushes[index];
}

namespace gdi {

// Handle values 1 to 31 cannot be real pointers and stand for colour index 0 to 30: a handle of 16
// becomes the brush of index 15, the button face. Null and real handles come back unchanged. It
// has to run before the handle is dereferenced.
HBRUSH ResolveBrush(HBRUSH brush) {
  auto value = reinterpret_cast<uintptr_t>(brush);
  if (value > 0 && value <= kSysColors.size()) return GetSysColorBrush(static_cast<int>(value) - 1);
  return brush;
}

HBITMAP DefaultBitmap() { return TheStock().defaultBitmap; }

}  // namespace gdi

namespace {
int gScreenWidth = 1920;
int gScreenHeight = 1080;
}  // namespace

namespace win {
// Each side is set on its own, and one that is not positive keeps its present value.
// GetSystemMetrics reports the new size from then on, but no window is told.
void SetScreenSize(int width, int height) {
  if (width > 0) gScreenWidth = width;
  if (height > 0) gScreenHeight = height;
}
}  // namespace win

// The screen size comes from SetScreenSize; the other sizes are fixed pixel counts. The virtual
// screen equals the screen because there is one monitor. An index not listed gives 0.
int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXVIRTUALSCREEN: return gScreenWidth;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN: return gScreenHeight;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return 17;
    case SM_CYCAPTION: return 23;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYMENU: return 20;
    case SM_CMONITORS: return 1;
    default: return 0;
  }
}

// ---------------------------------------------------------------------------
// Creating and querying objects

HPEN CreatePen(int style, int width, COLORREF color) {
  // The new pen belongs to the caller, who gives it up with DeleteObject. A negative width becomes
  // 0, and the top byte of the colour is dropped, so flags kept there do not reach the drawing
  // code.
  auto* pen = new HPEN__;
  pen->objectType = OBJ_PEN;
  pen->log.lopnStyle = static_cast<UINT>(style);
  pen->log.lopnWidth.x = std::max(width, 0);
  pen->log.lopnColor = color & 0xFFFFFF;
  return pen;
}

HPEN CreatePenIndirect(const LOGPEN* log) {
  if (!log) return nullptr;
  return CreatePen(static_cast<int>(log->lopnStyle), log->lopnWidth.x, log->lopnColor);
}

HPEN ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD, const DWORD*) {
  if (!brush) return nullptr;
  // Reduces the extended pen to a plain one. The mask keeps the line style and drops the pen type,
  // end caps and joins: PS_GEOMETRIC | PS_DASH becomes PS_DASH. A hollow brush has no colour to
  // lend, so black is taken.
  return CreatePen(static_cast<int>(style & PS_STYLE_MASK), static_cast<int>(width),
                   brush->lbStyle == BS_NULL ? 0 : brush->lbColor);
}

// The solid, hatch and pattern creators all end here, so the colour is cut to its 24 bits in one
// place.
HBRUSH CreateBrushIndirect(const LOGBRUSH* log) {
  if (!log) return nullptr;
  auto* brush = new HBRUSH__;
  brush->objectType = OBJ_BRUSH;
  brush->log = *log;
  brush->log.lbColor &= 0xFFFFFF;
  return brush;
}

HBRUSH CreateSolidBrush(COLORREF color) {
  LOGBRUSH log;
  log.lbStyle = BS_SOLID;
  log.lbColor = color;
  return CreateBrushIndirect(&log);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
  // The styles from HS_HORIZONTAL to HS_DIAGCROSS are consecutive numbers, so two comparisons
  // cover them.
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  LOGBRUSH log;
  log.lbStyle = BS_HATCHED;
  log.lbColor = color;
  log.lbHatch = static_cast<ULONG_PTR>(hatch);
  return CreateBrushIndirect(&log);
}

HBRUSH CreatePatternBrush(HBITMAP bitmap) {
  if (!bitmap) return nullptr;
  LOGBRUSH log;
  log.lbStyle = BS_PATTERN;
  HBRUSH brush = CreateBrushIndirect(&log);
  // The brush holds its own reference, so the program may delete the bitmap while the brush is
  // still in use. Destroy gives the reference back.
  gdi::Retain(bitmap);
  brush->pattern = bitmap;
  return brush;
}

HFONT CreateFontIndirectW(const LOGFONTW* log) {
  if (!log) return nullptr;
  auto* font = new HFONT__;
  font->objectType = OBJ_FONT;
  font->log = *log;
  // A caller's name may fill the whole array without a terminator. Forcing one here matters
  // because CopyLogFont later reads the name up to its first zero.
  font->log.lfFaceName[LF_FACESIZE - 1] = 0;
  return font;
}

// Works in both directions between the narrow and wide records, whose numeric fields have the same
// names. The face name is left to the callers, since its character type and encoding differ.
template <typename A, typename B>
static void CopyLogFontFields(const A& in, B* out) {
  out->lfHeight = in.lfHeight;
  out->lfWidth = in.lfWidth;
  out->lfEscapement = in.lfEscapement;
  out->lfOrientation = in.lfOrientation;
  out->lfWeight = in.lfWeight;
  out->lfItalic = in.lfItalic;
  out->lfUnderline = in.lfUnderline;
  out->lfStrikeOut = in.lfStrikeOut;
  out->lfCharSet = in.lfCharSet;
  out->lfOutPrecision = in.lfOutPrecision;
  out->lfClipPrecision = in.lfClipPrecision;
  out->lfQuality = in.lfQuality;
  out->lfPitchAndFamily = in.lfPitchAndFamily;
}

static void CopyLogFont(const LOGFONTA& in, LOGFONTW* out) {
  CopyLogFontFields(in, out);
  // strnlen bounds the read, because a narrow name of full length may have no terminator.
  std::u16string face = FromUtf8(std::string(in.lfFaceName, strnlen(in.lfFaceName, LF_FACESIZE)));
  size_t n = std::min<size_t>(face.size(), LF_FACESIZE - 1);
  // Clearing the whole array first also ends the name, as at most LF_FACESIZE - 1 units are copied
  // after it.
  std::fill(std::begin(out->lfFaceName), std::end(out->lfFaceName), u'\0');
  std::copy_n(face.begin(), n, out->lfFaceName);
}

static void CopyLogFont(const LOGFONTW& in, LOGFONTA* out) {
  CopyLogFontFields(in, out);
  std::u16string_view face(in.lfFaceName);
  // One UTF-16 unit can grow to three bytes, so a name that fits the wide record may not fit the
  // narrow one. Sixteen Cyrillic letters take 32 bytes: the limit of 31 falls inside the last
  // letter, the loop steps back to 30, and fifteen whole letters are kept.
  std::string narrow = ToUtf8(face.substr(0, std::min<size_t>(face.size(), LF_FACESIZE - 1)));
  // Cut at a character boundary so the name stays valid UTF-8.
  size_t n = std::min<size_t>(narrow.size(), LF_FACESIZE - 1);
  while (n > 0 && n < narrow.size() && (static_cast<unsigned char>(narrow[n]) & 0xC0) == 0x80) --n;
  std::fill(std::begin(out->lfFaceName), std::end(out->lfFaceName), '\0');
  std::copy_n(narrow.begin(), n, out->lfFaceName);
}

HFONT CreateFontIndirectA(const LOGFONTA* log) {
  if (!log) return nullptr;
  LOGFONTW wide;
  CopyLogFont(*log, &wide);
  return CreateFontIndirectW(&wide);
}

// Gathers the arguments into a record for CreateFontIndirectW. The three style flags become 0 or 1
// before they are narrowed; a plain cast to a byte would turn a value such as 0x100 into 0. A null
// face leaves the name empty, and a long one is cut.
HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCWSTR face) {
  LOGFONTW log;
  log.lfHeight = height;
  log.lfWidth = width;
  log.lfEscapement = escapement;
  log.lfOrientation = orientation;
  log.lfWeight = weight;
  log.lfItalic = static_cast<BYTE>(italic != 0);
  log.lfUnderline = static_cast<BYTE>(underline != 0);
  log.lfStrikeOut = static_cast<BYTE>(strikeOut != 0);
  log.lfCharSet = static_cast<BYTE>(charSet);
  log.lfOutPrecision = static_cast<BYTE>(outPrecision);
  log.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  log.lfQuality = static_cast<BYTE>(quality);
  log.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  for (int i = 0; face && face[i] && i < LF_FACESIZE - 1; ++i) log.lfFaceName[i] = face[i];
  return CreateFontIndirectW(&log);
}

HFONT CreateFontA(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                  DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                  DWORD pitchAndFamily, LPCSTR face) {
  // Held in a local so that the pointer passed below stays valid for the whole call.
  std::u16string wide = face ? FromUtf8(face) : std::u16string();
  return CreateFontW(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                     outPrecision, clipPrecision, quality, pitchAndFamily, wide.c_str());
}

// Gives up the creator's reference, once. An object still held elsewhere, such as the bitmap of a
// pattern brush, lives on until its last holder lets go, and the `deleted` mark keeps a second
// call from taking that holder's reference. Deleting a stock object succeeds without effect.
BOOL DeleteObject(HGDIOBJ object) {
  if (!object) return FALSE;
  if (object->stock) return TRUE;
  if (object->deleted) return FALSE;
  object->deleted = true;
  gdi::Release(object);
  return TRUE;
}

DWORD GetObjectType(HGDIOBJ object) { return object ? static_cast<DWORD>(object->objectType) : 0; }

// Copies the record that describes the object and returns the bytes copied. With a null buffer it
// returns the size needed instead, and with a short buffer it copies the part that fits. `wide`
// matters for fonts alone, whose name has a narrow and a wide form.
static int GetObjectImpl(HGDIOBJ object, int size, LPVOID buffer, bool wide) {
  if (!object) return 0;
  auto put = [&](const void* record, int recordSize) {
    if (!buffer) return recordSize;
    int n = std::min(size, recordSize);
    if (n <= 0) return 0;
    std::memcpy(buffer, record, static_cast<size_t>(n));
    return n;
  };
  switch (object->objectType) {
    case OBJ_PEN: return put(&static_cast<HPEN>(object)->log, sizeof(LOGPEN));
    case OBJ_BRUSH: return put(&static_cast<HBRUSH>(object)->log, sizeof(LOGBRUSH));
    case OBJ_FONT: {
      const LOGFONTW& log = static_cast<HFONT>(object)->log;
      if (wide) return put(&log, sizeof(LOGFONTW));
      LOGFONTA narrow;
      CopyLogFont(log, &narrow);
      return put(&narrow, sizeof(LOGFONTA));
    }
    case OBJ_BITMAP: {
      auto* bitmap = static_cast<HBITMAP>(object);
      DIBSECTION section;
      section.dsBm.bmWidth = bitmap->width;
      section.dsBm.bmHeight = bitmap->height;
      // Reports the row size as stored, four bytes per pixel whatever depth was asked for: a
      // bitmap 10 wide gives 40 even at one bit per pixel.
      section.dsBm.bmWidthBytes = static_cast<LONG>(gdi::BitmapBytes(bitmap->width, 1));
      section.dsBm.bmBitsPixel = static_cast<WORD>(bitmap->bitsPerPixel);
      // Only a DIB section exposes its pixel address. The flush makes cairo finish its drawing
      // before the program reads that memory.
      if (bitmap->dibSection) {
        win::Drawing().cairo_surface_flush(bitmap->surface);
        section.dsBm.bmBits = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
        section.dsBmih.biWidth = bitmap->width;
        // The negative height tells the caller that the first row in memory is the top one, as
        // cairo stores it.
        section.dsBmih.biHeight = -bitmap->height;
        section.dsBmih.biBitCount = 32;
        section.dsBmih.biSizeImage = static_cast<DWORD>(gdi::BitmapBytes(bitmap->width, bitmap->height));
        // A caller with room for the large record, or one asking for the size, gets DIBSECTION. A
        // smaller buffer gets only the BITMAP part below, with its pixel address filled in.
        if (size >= static_cast<int>(sizeof(DIBSECTION)) || !buffer) return put(&section, sizeof(DIBSECTION));
      }
      return put(&section.dsBm, sizeof(BITMAP));
    }
    default: return 0;
  }
}

int GetObjectA(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectImpl(object, size, buffer, false); }
int GetObjectW(HGDIOBJ object, int size, LPVOID buffer) { return GetObjectImpl(object, size, buffer, true); }

// ---------------------------------------------------------------------------
// Bitmaps

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width < 0 || height < 0) return nullptr;
  // An empty size yields a 1 x 1 monochrome bitmap. Setting the depth to 1 also keeps `bits` from
  // being read below, since the caller supplied no pixel for it.
  if (width == 0 || height == 0) {
    width = height = 1;
    bitsPerPixel = 1;
  }
  HBITMAP bitmap = gdi::NewBitmap(width, height, static_cast<int>(bitsPerPixel));
  if (bitmap && bits && bitsPerPixel == 32)
    SetBitmapBits(bitmap, static_cast<DWORD>(gdi::BitmapBytes(width, height)), bits);
  return bitmap;
}

// The context is not consulted: the result has 32 bits per pixel for every context. An empty size
// goes through CreateBitmap to get its 1 x 1 bitmap.
HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
  if (width < 0 || height < 0) return nullptr;
  if (width == 0 || height == 0) return CreateBitmap(0, 0, 1, 1, nullptr);
  return gdi::NewBitmap(width, height, 32);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, HANDLE, DWORD) {
  // Cleared first, so that the caller finds null after each of the failures below.
  if (bits) *bits = nullptr;
  if (!info) return nullptr;
  int width = info->bmiHeader.biWidth;
  // The sign of the height gives the row order and not the size, so the absolute value is taken.
  int height = std::abs(info->bmiHeader.biHeight);
  if (width <= 0 || height <= 0) return nullptr;
  HBITMAP bitmap = gdi::NewBitmap(width, height, info->bmiHeader.biBitCount);
  if (!bitmap) return nullptr;
  bitmap->dibSection = true;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  unsigned char* data = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
  std::memset(data, 0, static_cast<size_t>(win::Drawing().cairo_image_surface_get_stride(bitmap->surface)) * height);
  // The memory was written without cairo's knowledge; marking it dirty makes cairo drop anything
  // it had cached about the surface.
  win::Drawing().cairo_surface_mark_dirty(bitmap->surface);
  // The address points into the bitmap's own surface. It is not to be freed by the caller and is
  // valid only as long as the bitmap is.
  if (bits) *bits = data;
  return bitmap;
}

// Copies up to `bytes` bytes as packed rows, top row first, and returns the count. Rows are packed
// to width * 4 bytes while the surface may pad its own, so the two offsets advance separately.
// With a width of 3 and 20 bytes asked, it copies 12 from the first row and 8 from the second.
LONG GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID buffer) {
  if (!bitmap || !buffer || bytes <= 0) return 0;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  const unsigned char* data = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(bitmap->surface);
  LONG total = std::min<LONG>(bytes, static_cast<LONG>(gdi::BitmapBytes(bitmap->width, bitmap->height)));
  auto* out = static_cast<unsigned char*>(buffer);
  // Row by row; the fourth byte of every pixel reads 0.
  size_t rowBytes = static_cast<size_t>(bitmap->width) * 4;
  if (rowBytes == 0) return 0;
  for (size_t done = 0, row = 0; done < static_cast<size_t>(total); ++row) {
    size_t n = std::min(rowBytes, static_cast<size_t>(total) - done);
    std::memcpy(out + done, data + row * static_cast<size_t>(stride), n);
    for (size_t k = 3; k < n; k += 4) out[done + k] = 0;
    done += n;
  }
  return total;
}

// Writes packed rows into the surface and returns the bytes taken, never more than the bitmap
// holds. Each input byte is placed by its row and column: with a width of 3, byte 14 lands in row
// 1, column 2. A bitmap of width 0 has a total of 0, so the division is not reached.
LONG SetBitmapBits(HBITMAP bitmap, DWORD bytes, const void* buffer) {
  if (!bitmap || !buffer) return 0;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  unsigned char* data = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(bitmap->surface);
  LONG total = static_cast<LONG>(std::min<size_t>(bytes, gdi::BitmapBytes(bitmap->width, bitmap->height)));
  const auto* in = static_cast<const unsigned char*>(buffer);
  for (LONG i = 0; i < total; ++i) {
    LONG row = i / (bitmap->width * 4);
    LONG col = i % (bitmap->width * 4);
    data[static_cast<size_t>(row) * stride + col] = in[i];
  }
  win::Drawing().cairo_surface_mark_dirty(bitmap->surface);
  return total;
}

// Works in two ways. Without `bits` it fills the header with the bitmap's size and returns its
// height. With `bits` it reads the wanted format from the header, copies scan lines and returns
// how many; depths other than 24 and 32 give 0.
int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, BITMAPINFO* info, UINT) {
  if (!bitmap || !info) return 0;
  BITMAPINFOHEADER& header = info->bmiHeader;
  if (!bits) {
    header.biWidth = bitmap->width;
    header.biHeight = bitmap->height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(gdi::BitmapBytes(bitmap->width, bitmap->height));
    return bitmap->height;
  }
  int bpp = header.biBitCount;
  if (bpp != 32 && bpp != 24) return 0;
  if (header.biWidth <= 0) return 0;
  bool bottomUp = header.biHeight > 0;
  // Copies no more pixels than both sides have. When the caller's rows are wider than the bitmap,
  // the rest of each row is left untouched.
  int width = std::min<int>(header.biWidth, bitmap->width);
  // Output rows are rounded up to a multiple of four bytes, as the DIB format requires: 3 pixels
  // of 24 bits are 72 bits, which take 12 bytes and not 9.
  size_t outStride = ((static_cast<size_t>(header.biWidth) * bpp + 31) / 32) * 4;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  const unsigned char* data = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(bitmap->surface);
  auto* out = static_cast<unsigned char*>(bits);
  int copied = 0;
  for (UINT i = 0; i < lines; ++i) {
    int scan = static_cast<int>(start + i);  // scan line in the caller's order
    if (scan >= bitmap->height) break;
    int row = bottomUp ? bitmap->height - 1 - scan : scan;
    // Placed by the count within this call and not by the scan line, so the first line asked for
    // is written at the start of the buffer whatever `start` is.
    unsigned char* dst = out + static_cast<size_t>(i) * outStride;
    const unsigned char* src = data + static_cast<size_t>(row) * stride;
    for (int x = 0; x < width; ++x) {
      dst[x * (bpp / 8) + 0] = src[x * 4 + 0];
      dst[x * (bpp / 8) + 1] = src[x * 4 + 1];
      dst[x * (bpp / 8) + 2] = src[x * 4 + 2];
      if (bpp == 32) dst[x * 4 + 3] = 0;
    }
    ++copied;
  }
  return copied;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
  if (!bitmap || !size) return FALSE;
  size->cx = 0;  // the dimension in 0.1 mm is never set here
  size->cy = 0;
  return TRUE;
}

namespace win {

// Gives direct access to the surface's memory without copying. The pointer is valid only while the
// bitmap keeps its surface. Pending drawing is flushed first; whoever writes through the pointer
// has to call MarkPixelsDirty afterwards, before cairo uses the surface again.
bool GetBitmapPixels(HBITMAP bitmap, PixelBuffer* pixels) {
  if (!bitmap || !pixels || !bitmap->surface) return false;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  pixels->data = win::Drawing().cairo_image_surface_get_data(bitmap->surface);
  pixels->width = bitmap->width;
  pixels->height = bitmap->height;
  pixels->stride = win::Drawing().cairo_image_surface_get_stride(bitmap->surface);
  return pixels->data != nullptr;
}

void MarkPixelsDirty(HBITMAP bitmap) {
  if (bitmap && bitmap->surface) win::Drawing().cairo_surface_mark_dirty(bitmap->surface);
}

bool WriteBitmapToPng(HBITMAP bitmap, const char* path) {
  if (!bitmap || !bitmap->surface || !path) return false;
  win::Drawing().cairo_surface_flush(bitmap->surface);
  return win::Drawing().cairo_surface_write_to_png(bitmap->surface, path) == CAIRO_STATUS_SUCCESS;
}

HFONT DefaultGuiFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

}  // namespace win

// ---------------------------------------------------------------------------
// Regions

static HRGN NewRegion(cairo_region_t* region) {
  auto* rgn = new HRGN__;
  rgn->objectType = OBJ_REGION;
  rgn->region = region;
  return rgn;
}

// Translates the number of rectangles into the platform's answer: none is NULLREGION, one is
// SIMPLEREGION, more is COMPLEXREGION. A null region gives ERROR.
static int RegionKind(const cairo_region_t* region) {
  if (!region) return ERROR;
  int n = win::Drawing().cairo_region_num_rectangles(region);
  return n == 0 ? NULLREGION : n == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Puts the corners in order before taking the size, since cairo needs a width and height that are
// not negative. The corners (10, 0) and (4, 5) become x 4, y 0, width 6, height 5.
static cairo_rectangle_int_t CairoRect(int left, int top, int right, int bottom) {
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  return {left, top, right - left, bottom - top};
}

HRGN CreateRectRgn(int left, int top, int right, int bottom) {
  cairo_rectangle_int_t rect = CairoRect(left, top, right, bottom);
  return NewRegion(win::Drawing().cairo_region_create_rectangle(&rect));
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
  if (!rect) return nullptr;
  return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

HRGN CreateEllipticRgn(int left, int top, int right, int bottom) { return CreateRectRgn(left, top, right, bottom); }

// Works on a copy of `a` and replaces the region of `dest` last, so `dest` may be the same handle
// as `a` or `b`. `b` may be null for RGN_COPY alone.
int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
  if (!dest || !a || (mode != RGN_COPY && !b)) return ERROR;
  cairo_region_t* result = win::Drawing().cairo_region_copy(a->region);
  switch (mode) {
    case RGN_AND: win::Drawing().cairo_region_intersect(result, b->region); break;
    case RGN_OR: win::Drawing().cairo_region_union(result, b->region); break;
    case RGN_XOR: win::Drawing().cairo_region_xor(result, b->region); break;
    case RGN_DIFF: win::Drawing().cairo_region_subtract(result, b->region); break;
    case RGN_COPY: break;
    // An unknown mode frees the copy and leaves `dest` as it was.
    default: win::Drawing().cairo_region_destroy(result); return ERROR;
  }
  win::Drawing().cairo_region_destroy(dest->region);
  dest->region = result;
  return RegionKind(result);
}

// Replaces the pixels behind the handle, so everyone who holds the handle sees the new rectangle.
BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
  if (!region) return FALSE;
  cairo_rectangle_int_t rect = CairoRect(left, top, right, bottom);
  win::Drawing().cairo_region_destroy(region->region);
  region->region = win::Drawing().cairo_region_create_rectangle(&rect);
  return TRUE;
}

int OffsetRgn(HRGN region, int dx, int dy) {
  if (!region) return ERROR;
  win::Drawing().cairo_region_translate(region->region, dx, dy);
  return RegionKind(region->region);
}

// For a region of several rectangles the box is the smallest rectangle around them all, and the
// returned kind tells the caller that the box may cover more than the region does.
int GetRgnBox(HRGN region, RECT* rect) {
  if (!region || !rect) return ERROR;
  cairo_rectangle_int_t box;
  win::Drawing().cairo_region_get_extents(region->region, &box);
  *rect = {box.x, box.y, box.x + box.width, box.y + box.height};
  return RegionKind(region->region);
}

BOOL PtInRegion(HRGN region, int x, int y) {
  return region && win::Drawing().cairo_region_contains_point(region->region, x, y);
}

BOOL EqualRgn(HRGN a, HRGN b) { return a && b && win::Drawing().cairo_region_equal(a->region, b->region); }

// ---------------------------------------------------------------------------
// Icons

HICON CreateIconFromArgb(int width, int height, const DWORD* argb) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* icon = new HICON__;
  icon->width = width;
  icon->height = height;
  icon->surface = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  win::Drawing().cairo_surface_flush(icon->surface);
  unsigned char* data = win::Drawing().cairo_image_surface_get_data(icon->surface);
  int stride = win::Drawing().cairo_image_surface_get_stride(icon->surface);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
    for (int x = 0; x < width; ++x) {
      uint32_t p = argb ? argb[y * width + x] : 0;
      uint32_t a = p >> 24;
      // Cairo's ARGB32 holds colours already multiplied by alpha, rounded here to the nearest
      // value. A colour of 200 at alpha 128 becomes (25600 + 127) / 255 = 100.
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      row[x] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
    }
  }
  win::Drawing().cairo_surface_mark_dirty(icon->surface);
  return icon;
}

// Joins a colour bitmap and an optional mask into one icon. The pixels are copied, so both bitmaps
// stay the caller's to delete.
HICON CreateIconIndirect(const ICONINFO* info) {
  if (!info || !info->hbmColor) return nullptr;
  HBITMAP color = info->hbmColor;
  std::vector<DWORD> argb(static_cast<size_t>(color->width) * color->height);
  win::PixelBuffer colorPixels, maskPixels;
  win::GetBitmapPixels(color, &colorPixels);
  bool hasMask = info->hbmMask && win::GetBitmapPixels(info->hbmMask, &maskPixels);
  for (int y = 0; y < color->height; ++y) {
    for (int x = 0; x < color->width; ++x) {
      uint32_t c = *reinterpret_cast<const uint32_t*>(colorPixels.data + y * colorPixels.stride + x * 4);
      bool transparent = false;
      // A mask may be smaller than the colour bitmap; pixels beyond its edge count as opaque. It
      // is read with four bytes per pixel, because a bitmap's surface has that layout whatever its
      // depth.
      if (hasMask && y < maskPixels.height && x < maskPixels.width) {
        uint32_t m = *reinterpret_cast<const uint32_t*>(maskPixels.data + y * maskPixels.stride + x * 4);
        transparent = (m & 0xFFFFFF) != 0;  // a set mask bit lets the background through
      }
      // The top byte of a colour pixel carries no alpha in this surface format, so it is replaced
      // by full opacity.
      argb[static_cast<size_t>(y) * color->width + x] = transparent ? 0 : (0xFF000000u | (c & 0xFFFFFF));
    }
  }
  return CreateIconFromArgb(color->width, color->height, argb.data());
}

// Draws the icon into a surface of its own, so either icon can be destroyed without harm to the
// other. The SOURCE operator copies alpha together with colour.
HICON CopyIcon(HICON icon) {
  if (!icon) return nullptr;
  auto* copy = new HICON__;
  copy->width = icon->width;
  copy->height = icon->height;
  copy->surface = win::Drawing().cairo_image_surface_create(CAIRO_FORMAT_ARGB32, icon->width, icon->height);
  cairo_t* cr = win::Drawing().cairo_create(copy->surface);
  win::Drawing().cairo_set_source_surface(cr, icon->surface, 0, 0);
  win::Drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  win::Drawing().cairo_paint(cr);
  win::Drawing().cairo_destroy(cr);
  return copy;
}

namespace gdi {

// The caller owns the returned surface. The source sizes are divisors and must not be 0.
cairo_surface_t* ScaledPicture(cairo_surface_t* from, int fromWidth, int fromHeight, int width, int height,
                               cairo_format_t format) {
  cairo_surface_t* scaled = win::Drawing().cairo_image_surface_create(format, width, height);
  cairo_t* cr = win::Drawing().cairo_create(scaled);
  // The scale has to be set before the source, because cairo fixes the source to the
  // transformation in force when it is set. From 16 to 32 pixels the factor is 2. The cast to
  // double keeps the division from being done in integers.
  win::Drawing().cairo_scale(cr, double(width) / fromWidth, double(height) / fromHeight);
  win::Drawing().cairo_set_source_surface(cr, from, 0, 0);
  win::Drawing().cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  win::Drawing().cairo_paint(cr);
  win::Drawing().cairo_destroy(cr);
  // Flushed so that the caller may read the pixels directly, as ScaledIcon does.
  win::Drawing().cairo_surface_flush(scaled);
  return scaled;
}

}  // namespace gdi

// The pixels of an icon of `from`'s size scaled to width x height, made
// black and white for LR_MONOCHROME.
static cairo_surface_t* ScaledIcon(cairo_surface_t* from, int fromWidth, int fromHeight, int width, int height,
                                   UINT flags) {
  cairo_surface_t* scaled = gdi::ScaledPicture(from, fromWidth, fromHeight, width, height, CAIRO_FORMAT_ARGB32);
  if (flags & LR_MONOCHROME) {
    // One bit of colour and one of mask: a pixel is black or white by its
    // brightness, and there or not by its opacity.
    unsigned char* data = win::Drawing().cairo_image_surface_get_data(scaled);
    int stride = win::Drawing().cairo_image_surface_get_stride(scaled);
    for (int y = 0; y < height; ++y) {
      auto* row = reinterpret_cast<uint32_t*>(data + y * stride);
      for (int x = 0; x < width; ++x) {
        uint32_t p = row[x];
        uint32_t a = p >> 24;
        // Less than half opaque counts as absent. The test also keeps an alpha of 0 away from the
        // division below.
        if (a < 128) {
          row[x] = 0;
          continue;
        }
        // Premultiplied: bring the colour back to full opacity first.
        auto un = [a](uint32_t c) { return std::min<uint32_t>(255, c * 255 / a); };
        // Weighs the channels by how bright they look, in thousandths. Pure red gives 76 and turns
        // black; pure green gives 149 and turns white.
        uint32_t luma = (299 * un((p >> 16) & 0xFF) + 587 * un((p >> 8) & 0xFF) + 114 * un(p & 0xFF)) / 1000;
        row[x] = luma < 128 ? 0xFF000000u : 0xFFFFFFFFu;
      }
    }
    win::Drawing().cairo_surface_mark_dirty(scaled);
  }
  return scaled;
}

// Copies icons only; another type gives null. A size that is not positive keeps the icon's own.
// The copy is a separate icon that the caller has to destroy.
HANDLE CopyImage(HANDLE image, UINT type, int cx, int cy, UINT flags) {
  if (!image || type != IMAGE_ICON) return nullptr;
  auto* icon = static_cast<HICON>(image);
  int width = cx > 0 ? cx : icon->width;
  int height = cy > 0 ? cy : icon->height;
  auto* copy = new HICON__;
  copy->width = width;
  copy->height = height;
  if (icon->remake && !icon->surface.Made()) {
    // Not decoded yet: the copy waits too, made from new pixels of the
    // original (which may be gone by then).
    copy->remake = [remake = icon->remake, fromWidth = icon->width, fromHeight = icon->height, width, height, flags]() {
      // The remade surface is new and belongs to this function, so it is destroyed once it has
      // been scaled. Working from it, and not from the icon's pending surface, also matters
      // because Make holds the shared lock while this runs.
      cairo_surface_t* original = remake();
      cairo_surface_t* scaled = ScaledIcon(original, fromWidth, fromHeight, width, height, flags);
      win::Drawing().cairo_surface_destroy(original);
      return scaled;
    };
    // The maker is kept in `remake` as well as in the pending pixels, so a copy of this copy can
    // wait in the same way.
    copy->surface.Defer(new gdi::PendingPixels{copy->remake});
  } else {
    copy->surface = ScaledIcon(icon->surface, icon->width, icon->height, width, height, flags);
  }
  // Comes last because both branches above read the original. A waiting copy has captured its own
  // maker and sizes and needs nothing from the deleted icon.
  if (flags & LR_COPYDELETEORG) DestroyIcon(icon);
  return copy;
}

BOOL DestroyIcon(HICON icon) {
  if (!icon) return FALSE;
  // An icon never drawn or read has no surface to free.
  if (cairo_surface_t* made = icon->surface.Made()) win::Drawing().cairo_surface_destroy(made);
  delete icon;
  return TRUE;
}

// Reports the centre as the hot spot, (16, 16) for a 32 x 32 icon, and draws the icon into a new
// colour bitmap that the caller has to delete.
BOOL GetIconInfo(HICON icon, ICONINFO* info) {
  if (!icon || !info) return FALSE;
  *info = ICONINFO{};
  info->xHotspot = static_cast<DWORD>(icon->width / 2);
  info->yHotspot = static_cast<DWORD>(icon->height / 2);
  info->hbmColor = gdi::NewBitmap(icon->width, icon->height, 32);
  cairo_t* cr = win::Drawing().cairo_create(info->hbmColor->surface);
  win::Drawing().cairo_set_source_surface(cr, icon->surface, 0, 0);
  // Painted with cairo's default operator over a fresh black surface, so transparent parts come
  // out black and half-transparent edges are darkened.
  win::Drawing().cairo_paint(cr);
  win::Drawing().cairo_destroy(cr);
  return TRUE;
}

// ---------------------------------------------------------------------------
// Rectangle helpers

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = {left, top, right, bottom};
  return TRUE;
}
BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }
BOOL CopyRect(RECT* dest, const RECT* source) {
  if (!dest || !source) return FALSE;
  *dest = *source;
  return TRUE;
}
// Moves each side outwards, so the width grows by twice dx. Negative values shrink the rectangle
// and may push its sides past each other, which IsRectEmpty then reports as empty.
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->top -= dy;
  rect->right += dx;
  rect->bottom += dy;
  return TRUE;
}
BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}
// Right and bottom lie just outside the rectangle, so equal sides already mean empty. A null
// pointer counts as empty too.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->right <= rect->left || rect->bottom <= rect->top; }
// Left and top belong to the rectangle, right and bottom do not, so a point on the edge shared by
// two neighbours is in just one of them.
BOOL PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}
// (0, 0, 10, 10) and (5, 5, 20, 20) give (5, 5, 10, 10). Rectangles that merely touch have nothing
// in common: `dest` is cleared and the result is FALSE. The result is built in a local, so `dest`
// may be one of the inputs.
BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    SetRectEmpty(dest);
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
// An empty rectangle is left out of the union; otherwise an all-zero one would stretch the result
// to the origin. When both are empty, `dest` is cleared and the result is FALSE.
BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  if (IsRectEmpty(a)) {
    *dest = *b;
  } else if (IsRectEmpty(b)) {
    *dest = *a;
  } else {
    *dest = {std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
             std::max(a->bottom, b->bottom)};
  }
  if (IsRectEmpty(dest)) {
    SetRectEmpty(dest);
    return FALSE;
  }
  return TRUE;
}
// Cuts `b` off `a` where one rectangle remains. (0, 0, 10, 10) less (6, 0, 20, 10) leaves (0, 0,
// 6, 10). A hole, a corner or a band through the middle would leave another shape, so `a` is then
// returned whole. If `b` covers `a`, `dest` is cleared and the result is FALSE.
BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
  if (!dest || !a || !b) return FALSE;
  RECT r = *a;
  RECT overlap;
  if (IntersectRect(&overlap, a, b)) {
    // Only a cut that leaves a rectangle changes it.
    if (overlap.top == a->top && overlap.bottom == a->bottom) {
      if (overlap.left == a->left) r.left = overlap.right;
      else if (overlap.right == a->right) r.right = overlap.left;
    } else if (overlap.left == a->left && overlap.right == a->right) {
      if (overlap.top == a->top) r.top = overlap.bottom;
      else if (overlap.bottom == a->bottom) r.bottom = overlap.top;
    }
  }
  *dest = r;
  if (IsRectEmpty(dest)) {
    SetRectEmpty(dest);
    return FALSE;
  }
  return TRUE;
}
// Compares the coordinates alone, so two empty rectangles at different places are not equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
  return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
// Computes number * numerator / denominator with a 64-bit product, so only the final result has to
// fit an int. A denominator of 0 or a result that does not fit gives -1, which can also be a true
// result.
int MulDiv(int number, int numerator, int denominator) {
  if (denominator == 0) return -1;
  long long product = static_cast<long long>(number) * numerator;
  bool negative = (product < 0) != (denominator < 0);
  long long a = std::llabs(product);
  long long d = std::llabs(static_cast<long long>(denominator));
  // Rounds on absolute values and puts the sign back afterwards: 7 * 1 / 2 gives (7 + 1) / 2 = 4,
  // and -7 * 1 / 2 gives -4.
  long long q = (a + d / 2) / d;  // rounded half away from zero
  if (negative) q = -q;
  if (q > INT32_MAX || q < INT32_MIN) return -1;
  return static_cast<int>(q);
}
