/*
 * Wraps drawing object and device context handles in C++ objects that delete what they still hold
 * when destroyed. Create calls pass the new handle to Attach, and deletion goes through Detach, so
 * a handle is not deleted twice. FromHandle instead looks the handle up in a shared, mutex-guarded
 * table and returns a wrapper that owns nothing; the pointer overloads of SelectObject use it to
 * hand back the previous selection. DeleteTempGdiObjects empties the table and ends the life of
 * those wrappers.
 */
#include "mfc/GdiObjects.h"

#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace {

// Temporary wrappers handed out by FromHandle, one per handle value and
// wrapper kind. They never own their handle.
struct TempMaps {
  std::mutex lock;
  std::map<std::pair<const void*, int>, std::unique_ptr<CGdiObject>> objects;
  std::map<HDC, std::unique_ptr<CDC>> dcs;
};

TempMaps& Temps() {
  // Allocated once and not freed, so the table stays usable while other static objects are being
  // destroyed.
  static TempMaps* maps = new TempMaps;
  return *maps;
}

// Kind is part of the key, so a pen handle wrapped as CGdiObject (kind 0) and as CPen gives two
// objects. Each kind goes with one T, which keeps the static_cast valid.
template <typename T>
T* TempObject(HGDIOBJ handle, int kind) {
  if (!handle) return nullptr;
  TempMaps& maps = Temps();
  std::lock_guard<std::mutex> guard(maps.lock);
  auto& slot = maps.objects[{handle, kind}];
  if (!slot) slot = std::make_unique<T>();
  slot->m_hObject = handle;
  return static_cast<T*>(slot.get());
}

}  // namespace

void DeleteTempGdiObjects() {
  TempMaps& maps = Temps();
  std::lock_guard<std::mutex> guard(maps.lock);
  // The wrapper's destructor deletes any handle still set, so the field is cleared first;
  // otherwise handles owned elsewhere would be destroyed.
  for (auto& [key, object] : maps.objects) object->m_hObject = nullptr;
  maps.objects.clear();
  for (auto& [key, dc] : maps.dcs) dc->m_hDC = dc->m_hAttribDC = nullptr;
  maps.dcs.clear();
}

// ---------------------------------------------------------------------------

CGdiObject::~CGdiObject() { DeleteObject(); }

// A null handle is refused and the current one kept, which is how the create functions report a
// failed platform call as FALSE.
BOOL CGdiObject::Attach(HGDIOBJ object) {
  if (!object) return FALSE;
  m_hObject = object;
  return TRUE;
}

HGDIOBJ CGdiObject::Detach() {
  HGDIOBJ object = m_hObject;
  m_hObject = nullptr;
  return object;
}

BOOL CGdiObject::DeleteObject() {
  if (!m_hObject) return FALSE;
  // Detach clears the field first, so a later call or the destructor finds null.
  return ::DeleteObject(Detach());
}

BOOL CGdiObject::CreateStockObject(int index) { return Attach(::GetStockObject(index)); }

CGdiObject* CGdiObject::FromHandle(HGDIOBJ object) { return TempObject<CGdiObject>(object, 0); }
CPen* CPen::FromHandle(HPEN pen) { return TempObject<CPen>(pen, OBJ_PEN); }
CBrush* CBrush::FromHandle(HBRUSH brush) { return TempObject<CBrush>(brush, OBJ_BRUSH); }
CFont* CFont::FromHandle(HFONT font) { return TempObject<CFont>(font, OBJ_FONT); }
CBitmap* CBitmap::FromHandle(HBITMAP bitmap) { return TempObject<CBitmap>(bitmap, OBJ_BITMAP); }
CRgn* CRgn::FromHandle(HRGN region) { return TempObject<CRgn>(region, OBJ_REGION); }

BOOL CBrush::CreatePatternBrush(CBitmap* bitmap) { return bitmap && Attach(::CreatePatternBrush(*bitmap)); }

// There are 720 tenths of a point to the inch, so at 96 pixels per inch 120 becomes 16 pixels and,
// without a context, lfHeight -16. The negative sign asks for character height, not cell height.
BOOL CFont::CreatePointFontIndirect(const LOGFONTA* log, CDC* dc) {
  if (!log) return FALSE;
  LOGFONTA copy = *log;
  // lfHeight holds tenths of a point: turn it into logical units.
  HDC hdc = dc ? dc->m_hDC : nullptr;
  double pixels = copy.lfHeight * 96.0 / 720.0;
  // The cast truncates toward zero, so half a unit is added away from zero: 100 gives 13.33, then
  // 13. Converting two points and subtracting cancels the context's origin offset.
  POINT p[2] = {{0, 0}, {0, static_cast<LONG>(pixels + (pixels >= 0 ? 0.5 : -0.5))}};
  if (hdc) ::DPtoLP(hdc, p, 2);
  copy.lfHeight = -std::abs(p[1].y - p[0].y);
  return CreateFontIndirect(&copy);
}

BOOL CFont::CreatePointFont(int pointSize, LPCSTR face, CDC* dc) {
  LOGFONTA log{};
  log.lfCharSet = DEFAULT_CHARSET;
  log.lfHeight = pointSize;
  if (face) {
    // The record starts zeroed, so stopping at LF_FACESIZE - 1 characters leaves a terminator.
    std::strncpy(log.lfFaceName, face, LF_FACESIZE - 1);
  }
  return CreatePointFontIndirect(&log, dc);
}

BOOL CBitmap::CreateCompatibleBitmap(CDC* dc, int width, int height) {
  return Attach(::CreateCompatibleBitmap(dc ? dc->m_hDC : nullptr, width, height));
}

CSize CBitmap::GetBitmapDimension() const {
  SIZE s{};
  ::GetBitmapDimensionEx(static_cast<HBITMAP>(m_hObject), &s);
  return s;
}

// ---------------------------------------------------------------------------

CDC::~CDC() {
  if (m_hDC) ::DeleteDC(Detach());
}

CDC* CDC::FromHandle(HDC dc) {
  if (!dc) return nullptr;
  TempMaps& maps = Temps();
  std::lock_guard<std::mutex> guard(maps.lock);
  auto& slot = maps.dcs[dc];
  if (!slot) slot = std::make_unique<CDC>();
  slot->m_hDC = slot->m_hAttribDC = dc;
  return slot.get();
}

void CDC::DeleteTempMap() { DeleteTempGdiObjects(); }

BOOL CDC::Attach(HDC dc) {
  if (!dc) return FALSE;
  m_hDC = m_hAttribDC = dc;
  return TRUE;
}

HDC CDC::Detach() {
  HDC dc = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  return dc;
}

BOOL CDC::CreateCompatibleDC(CDC* dc) { return Attach(::CreateCompatibleDC(dc ? dc->m_hDC : nullptr)); }

BOOL CDC::DeleteDC() {
  if (!m_hDC) return FALSE;
  return ::DeleteDC(Detach());
}

// The result wraps the previously selected pen, ready to be selected back. It is null for a null
// pen or when nothing comes back from the selection.
CPen* CDC::SelectObject(CPen* pen) {
  if (!pen) return nullptr;
  return CPen::FromHandle(::SelectObject(m_hDC, static_cast<HPEN>(*pen)));
}
CBrush* CDC::SelectObject(CBrush* brush) {
  if (!brush) return nullptr;
  return CBrush::FromHandle(::SelectObject(m_hDC, static_cast<HBRUSH>(*brush)));
}
CFont* CDC::SelectObject(CFont* font) {
  if (!font) return nullptr;
  return CFont::FromHandle(::SelectObject(m_hDC, static_cast<HFONT>(*font)));
}
CBitmap* CDC::SelectObject(CBitmap* bitmap) {
  if (!bitmap) return nullptr;
  return CBitmap::FromHandle(::SelectObject(m_hDC, static_cast<HBITMAP>(*bitmap)));
}
// Regions have no previous object to return; the result is the clip region's type, or ERROR for
// null.
int CDC::SelectObject(CRgn* region) { return region ? ::SelectClipRgn(m_hDC, *region) : ERROR; }
CGdiObject* CDC::SelectObject(CGdiObject* object) {
  if (!object) return nullptr;
  return CGdiObject::FromHandle(::SelectObject(m_hDC, object->m_hObject));
}
CGdiObject* CDC::SelectStockObject(int index) {
  return CGdiObject::FromHandle(::SelectObject(m_hDC, ::GetStockObject(index)));
}

void CDC::FillSolidRect(const RECT* r, COLORREF color) {
  if (!r) return;
  // As the class library does: an opaque text output of nothing.
  COLORREF old = ::SetBkColor(m_hDC, color);
  ::ExtTextOutA(m_hDC, 0, 0, ETO_OPAQUE, r, nullptr, 0, nullptr);
  ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color) {
  RECT r{x, y, x + cx, y + cy};
  FillSolidRect(&r, color);
}

// With x = y = 0, cx = 10 and cy = 5, the top edge covers columns 0 to 8 and the left edge rows 0
// to 3. The extents of -1 make reversed rectangles (x 10 to 9, y 5 to 4) for column 9 and row 4,
// which take the shared corners.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight) {
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

void CDC::Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight) {
  if (r) Draw3dRect(r->left, r->top, r->right - r->left, r->bottom - r->top, topLeft, bottomRight);
}

// PATINVERT is an XOR, so repeating a call restores the pixels. The side strips leave out the top
// and bottom strips (height 50, thickness 2: 46 rows from row 2), or the corners would be inverted
// twice.
static void InvertFrame(HDC dc, const RECT& r, SIZE size, HBRUSH brush) {
  HGDIOBJ old = ::SelectObject(dc, static_cast<HGDIOBJ>(brush));
  int w = r.right - r.left, h = r.bottom - r.top;
  ::PatBlt(dc, r.left, r.top, w, size.cy, PATINVERT);
  ::PatBlt(dc, r.left, r.bottom - size.cy, w, size.cy, PATINVERT);
  ::PatBlt(dc, r.left, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
  ::PatBlt(dc, r.right - size.cx, r.top + size.cy, size.cx, h - 2 * size.cy, PATINVERT);
  ::SelectObject(dc, old);
}

// The old frame is erased by inverting it again, so last, lastSize and its brush must match the
// earlier call. Without lastBrush, the new brush is used for both frames.
void CDC::DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush, CBrush* lastBrush) {
  HBRUSH halftone = ::CreateHatchBrush(HS_DIAGCROSS, RGB(128, 128, 128));
  HBRUSH now = brush ? static_cast<HBRUSH>(*brush) : halftone;
  HBRUSH before = lastBrush ? static_cast<HBRUSH>(*lastBrush) : now;
  if (last) InvertFrame(m_hDC, *last, lastSize, before);
  if (rect) InvertFrame(m_hDC, *rect, size, now);
  ::DeleteObject(halftone);
}

BOOL CDC::DrawState(CPoint p, CSize s, LPCSTR text, UINT flags, BOOL, int, CBrush* brush) {
  return ::DrawStateText(m_hDC, brush ? static_cast<HBRUSH>(*brush) : nullptr, text, p.x, p.y, s.cx, s.cy, flags);
}
