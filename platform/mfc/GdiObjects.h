// The class library's drawing classes over the handle-level drawing layer
// (win/Gdi.h): CGdiObject, CPen, CBrush, CFont, CBitmap, CRgn, CDC and the
// window contexts CPaintDC, CClientDC and CWindowDC.
//
// FromHandle returns a wrapper kept in a per-process table of temporary
// objects (one per handle value); it stays valid until
// DeleteTempGdiObjects is called or the handle value is reused.
#pragma once

#include "base/CString.h"
#include "mfc/Geometry.h"
#include "win/Gdi.h"

// Only pointers to CWnd are used here, so this declaration is enough and the window header is not
// needed.
class CWnd;

// Base of the typed wrappers and owner of one handle: whatever m_hObject holds at destruction is
// deleted. Use Detach to let the handle outlive the object.
class CGdiObject {
 public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  // Copying is disabled because two wrappers with one handle would both delete it.
  CGdiObject(const CGdiObject&) = delete;
  CGdiObject& operator=(const CGdiObject&) = delete;

  // Null means empty. The field is public, and the temporary table writes it directly, so a
  // wrapper from FromHandle never passes through Attach.
  HGDIOBJ m_hObject = nullptr;

  // Callable on a null object, as GetSafeHwnd; the empty asm statement keeps
  // the compiler from assuming `this` is not null.
  HGDIOBJ GetSafeHandle() const {
    const CGdiObject* self = this;
    asm("" : "+r"(self));
    return self ? self->m_hObject : nullptr;
  }
  // Lets a wrapper be passed straight to the handle-level functions. Derived classes add a
  // conversion to their own handle type.
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ object);
  HGDIOBJ Detach();
  BOOL DeleteObject();
  // The buffer must have room for size bytes. The typed getters in the derived classes pass the
  // size of their own record, so callers there cannot mismatch the two.
  int GetObject(int size, LPVOID buffer) const { return ::GetObject(m_hObject, size, buffer); }
  UINT GetObjectType() const { return static_cast<UINT>(::GetObjectType(m_hObject)); }
  BOOL CreateStockObject(int index);
  // Returns a plain CGdiObject even when the handle is a pen or a brush, so the result must not be
  // cast down to CPen or CBrush.
  static CGdiObject* FromHandle(HGDIOBJ object);
};

class CPen : public CGdiObject {
 public:
  CPen() = default;
  // The result of CreatePen is dropped here, so a failure shows only as a null m_hObject. Use the
  // default constructor and CreatePen where the BOOL is needed.
  CPen(int style, int width, COLORREF color) { CreatePen(style, width, color); }
  // The cast does not check the handle's kind; the object must really hold a pen.
  operator HPEN() const { return static_cast<HPEN>(m_hObject); }
  BOOL CreatePen(int style, int width, COLORREF color) { return Attach(::CreatePen(style, width, color)); }
  BOOL CreatePenIndirect(LOGPEN* log) { return Attach(::CreatePenIndirect(log)); }
  int GetLogPen(LOGPEN* log) const { return GetObject(sizeof(LOGPEN), log); }
  // Gives the same wrapper for the same handle until the temporary table is emptied. Callers must
  // not delete it.
  static CPen* FromHandle(HPEN pen);
};

class CBrush : public CGdiObject {
 public:
  CBrush() = default;
  // Explicit because COLORREF is an integer type: otherwise a bare number could silently turn into
  // a brush. As with CPen, failure leaves m_hObject null.
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(int hatch, COLORREF color) { CreateHatchBrush(hatch, color); }
  operator HBRUSH() const { return static_cast<HBRUSH>(m_hObject); }
  BOOL CreateSolidBrush(COLORREF color) { return Attach(::CreateSolidBrush(color)); }
  BOOL CreateHatchBrush(int hatch, COLORREF color) { return Attach(::CreateHatchBrush(hatch, color)); }
  BOOL CreateBrushIndirect(const LOGBRUSH* log) { return Attach(::CreateBrushIndirect(log)); }
  // The bitmap stays the caller's; only the new brush handle is attached. A null bitmap gives
  // FALSE without reaching the platform call.
  BOOL CreatePatternBrush(class CBitmap* bitmap);
  // Makes a separate solid brush from the colour's present value, so this object may delete it. It
  // does not follow a later change of the system colours.
  BOOL CreateSysColorBrush(int index) { return Attach(::CreateSolidBrush(::GetSysColor(index))); }
  int GetLogBrush(LOGBRUSH* log) const { return GetObject(sizeof(LOGBRUSH), log); }
  static CBrush* FromHandle(HBRUSH brush);
};

class CFont : public CGdiObject {
 public:
  operator HFONT() const { return static_cast<HFONT>(m_hObject); }
  // The narrow and wide overloads are picked by the record type, and both end in Attach, so a null
  // font handle is reported as FALSE.
  BOOL CreateFontIndirect(const LOGFONTA* log) { return Attach(::CreateFontIndirectA(log)); }
  BOOL CreateFontIndirect(const LOGFONTW* log) { return Attach(::CreateFontIndirectW(log)); }
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                  BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                  BYTE pitchAndFamily, LPCSTR face) {
    return Attach(::CreateFontA(height, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                                outPrecision, clipPrecision, quality, pitchAndFamily, face));
  }
  // Size in tenths of a point; the height is taken in the context's logical
  // units (the screen's 96 pixels per inch without one).
  BOOL CreatePointFont(int pointSize, LPCSTR face, class CDC* dc = nullptr);
  // Here lfHeight is in tenths of a point, unlike in CreateFontIndirect. The caller's record is
  // not changed, because the conversion works on a copy.
  BOOL CreatePointFontIndirect(const LOGFONTA* log, class CDC* dc = nullptr);
  int GetLogFont(LOGFONTA* log) const { return GetObject(sizeof(LOGFONTA), log); }
  // Calls GetObjectW directly so that the wide record is filled with a wide face name; the
  // inherited GetObject serves the narrow overload.
  int GetLogFont(LOGFONTW* log) const { return ::GetObjectW(m_hObject, sizeof(LOGFONTW), log); }
  static CFont* FromHandle(HFONT font);
};

class CBitmap : public CGdiObject {
 public:
  operator HBITMAP() const { return static_cast<HBITMAP>(m_hObject); }
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits) {
    return Attach(::CreateBitmap(width, height, planes, bitsPerPixel, bits));
  }
  // The bitmap takes its colour format from the given context. A new memory context holds a
  // monochrome bitmap, so pass the window's context when colour is wanted.
  BOOL CreateCompatibleBitmap(class CDC* dc, int width, int height);
  int GetBitmap(BITMAP* bitmap) const { return GetObject(sizeof(BITMAP), bitmap); }
  // Sizes are in bytes, not pixels, and the result is the number of bytes copied.
  DWORD GetBitmapBits(DWORD bytes, LPVOID bits) const {
    return static_cast<DWORD>(::GetBitmapBits(static_cast<HBITMAP>(m_hObject), static_cast<LONG>(bytes), bits));
  }
  DWORD SetBitmapBits(DWORD bytes, const void* bits) {
    return static_cast<DWORD>(::SetBitmapBits(static_cast<HBITMAP>(m_hObject), bytes, bits));
  }
  CSize GetBitmapDimension() const;
  static CBitmap* FromHandle(HBITMAP bitmap);
};

class CRgn : public CGdiObject {
 public:
  operator HRGN() const { return static_cast<HRGN>(m_hObject); }
  BOOL CreateRectRgn(int l, int t, int r, int b) { return Attach(::CreateRectRgn(l, t, r, b)); }
  BOOL CreateRectRgnIndirect(const RECT* rect) { return Attach(::CreateRectRgnIndirect(rect)); }
  BOOL CreateEllipticRgn(int l, int t, int r, int b) { return Attach(::CreateEllipticRgn(l, t, r, b)); }
  // This object receives the result and must already hold a region, for instance one from
  // CreateRectRgn(0, 0, 0, 0). The return value is the type of the resulting region, not a BOOL.
  int CombineRgn(const CRgn* a, const CRgn* b, int mode) {
    return ::CombineRgn(*this, a ? static_cast<HRGN>(*a) : nullptr, b ? static_cast<HRGN>(*b) : nullptr, mode);
  }
  // RGN_COPY reads just the first source, so the second is null. As in CombineRgn, this object
  // must hold a region beforehand, and source must not be null.
  int CopyRgn(const CRgn* source) { return ::CombineRgn(*this, *source, nullptr, RGN_COPY); }
  void SetRectRgn(int l, int t, int r, int b) { ::SetRectRgn(*this, l, t, r, b); }
  // The fields are read here, so rect must not be null.
  void SetRectRgn(const RECT* rect) { ::SetRectRgn(*this, rect->left, rect->top, rect->right, rect->bottom); }
  int OffsetRgn(int dx, int dy) { return ::OffsetRgn(*this, dx, dy); }
  // Fills rect with the bounding box and returns the region type, which tells an empty region from
  // a simple or complex one.
  int GetRgnBox(RECT* rect) const { return ::GetRgnBox(*this, rect); }
  BOOL PtInRegion(int x, int y) const { return ::PtInRegion(*this, x, y); }
  static CRgn* FromHandle(HRGN region);
};

// Holds one device context and forwards drawing calls to it. The destructor passes a handle that
// is still set to DeleteDC, so a borrowed context must be detached first.
class CDC {
 public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;

  HDC m_hDC = nullptr;
  // Set and cleared together with m_hDC by Attach, Detach and FromHandle. The queries in this
  // class go through m_hDC, so changing this field alone does not redirect them.
  HDC m_hAttribDC = nullptr;
  BOOL m_bPrinting = FALSE;

  operator HDC() const { return m_hDC; }
  // Callable on a null object, as GetSafeHwnd (see there).
  HDC GetSafeHdc() const {
    const CDC* self = this;
    asm("" : "+r"(self));
    return self ? self->m_hDC : nullptr;
  }
  static CDC* FromHandle(HDC dc);
  BOOL Attach(HDC dc);
  HDC Detach();
  // With a null dc the platform makes a memory context that matches the screen.
  BOOL CreateCompatibleDC(CDC* dc);
  BOOL DeleteDC();
  // Virtual, so a derived context can answer differently from the stored flag.
  virtual BOOL IsPrinting() const { return m_bPrinting; }
  CWnd* GetWindow() const;

  // Returns the level to hand to RestoreDC, or 0 on failure. Restoring to a level also discards
  // the states saved after it.
  int SaveDC() { return ::SaveDC(m_hDC); }
  BOOL RestoreDC(int saved) { return ::RestoreDC(m_hDC, saved); }
  int GetDeviceCaps(int index) const { return ::GetDeviceCaps(m_hDC, index); }

  // Selection.
  CPen* SelectObject(CPen* pen);
  CBrush* SelectObject(CBrush* brush);
  CFont* SelectObject(CFont* font);
  CBitmap* SelectObject(CBitmap* bitmap);
  int SelectObject(CRgn* region);
  // Chosen when the static type is the base class; the previous object then comes back as a plain
  // CGdiObject rather than a typed wrapper.
  CGdiObject* SelectObject(CGdiObject* object);
  // Works on raw handles and makes no temporary wrapper, so the result is not affected by
  // DeleteTempGdiObjects.
  HGDIOBJ SelectObject(HGDIOBJ object) { return ::SelectObject(m_hDC, object); }
  CGdiObject* SelectStockObject(int index);
  // The wrapper is a temporary and does not own the font, which stays selected in the context. The
  // other GetCurrent functions work the same way.
  CFont* GetCurrentFont() const { return CFont::FromHandle(static_cast<HFONT>(::GetCurrentObject(m_hDC, OBJ_FONT))); }
  CPen* GetCurrentPen() const { return CPen::FromHandle(static_cast<HPEN>(::GetCurrentObject(m_hDC, OBJ_PEN))); }
  CBrush* GetCurrentBrush() const {
    return CBrush::FromHandle(static_cast<HBRUSH>(::GetCurrentObject(m_hDC, OBJ_BRUSH)));
  }
  CBitmap* GetCurrentBitmap() const {
    return CBitmap::FromHandle(static_cast<HBITMAP>(::GetCurrentObject(m_hDC, OBJ_BITMAP)));
  }

  // Colours and modes.
  COLORREF SetTextColor(COLORREF c) { return ::SetTextColor(m_hDC, c); }
  COLORREF GetTextColor() const { return ::GetTextColor(m_hDC); }
  COLORREF SetBkColor(COLORREF c) { return ::SetBkColor(m_hDC, c); }
  COLORREF GetBkColor() const { return ::GetBkColor(m_hDC); }
  int SetBkMode(int mode) { return ::SetBkMode(m_hDC, mode); }
  int GetBkMode() const { return ::GetBkMode(m_hDC); }
  UINT SetTextAlign(UINT align) { return ::SetTextAlign(m_hDC, align); }
  int SetROP2(int rop) { return ::SetROP2(m_hDC, rop); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  int SetMapMode(int mode) { return ::SetMapMode(m_hDC, mode); }
  int GetMapMode() const { return ::GetMapMode(m_hDC); }
  // Returns the origin that was in force before, so passing the result back undoes the change.
  CPoint SetViewportOrg(int x, int y) {
    POINT old;
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint SetViewportOrg(POINT p) { return SetViewportOrg(p.x, p.y); }
  CPoint GetViewportOrg() const {
    POINT p;
    ::GetViewportOrgEx(m_hDC, &p);
    return p;
  }
  // The move is relative to the current origin: from (10, 10), offsets of 5 and -3 lead to (15,
  // 7), and (10, 10) is returned.
  CPoint OffsetViewportOrg(int dx, int dy) {
    POINT old;
    ::OffsetViewportOrgEx(m_hDC, dx, dy, &old);
    return old;
  }
  CPoint SetWindowOrg(int x, int y) {
    POINT old;
    ::SetWindowOrgEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint SetWindowOrg(POINT p) { return SetWindowOrg(p.x, p.y); }
  CPoint GetWindowOrg() const {
    POINT p;
    ::GetWindowOrgEx(m_hDC, &p);
    return p;
  }
  // Extents take effect only in the MM_ISOTROPIC and MM_ANISOTROPIC modes, so call SetMapMode
  // first. In MM_ISOTROPIC, set the window extent before this one.
  CSize SetViewportExt(int x, int y) {
    SIZE old;
    ::SetViewportExtEx(m_hDC, x, y, &old);
    return old;
  }
  CSize SetWindowExt(int x, int y) {
    SIZE old;
    ::SetWindowExtEx(m_hDC, x, y, &old);
    return old;
  }
  // Converts the points in place; p must hold count entries.
  void LPtoDP(POINT* p, int count = 1) const { ::LPtoDP(m_hDC, p, count); }
  // A RECT is laid out as two points, left-top and right-bottom, hence the count of 2. A mapping
  // that flips an axis can leave top greater than bottom; CRect::NormalizeRect puts them back in
  // order.
  void LPtoDP(RECT* r) const { ::LPtoDP(m_hDC, reinterpret_cast<POINT*>(r), 2); }
  void DPtoLP(POINT* p, int count = 1) const { ::DPtoLP(m_hDC, p, count); }
  void DPtoLP(RECT* r) const { ::DPtoLP(m_hDC, reinterpret_cast<POINT*>(r), 2); }

  // Clipping.
  int IntersectClipRect(int l, int t, int r, int b) { return ::IntersectClipRect(m_hDC, l, t, r, b); }
  // Narrows the existing clip region and cannot widen it, so wrap it in SaveDC and RestoreDC to
  // get the old clipping back.
  int IntersectClipRect(const RECT* r) { return ::IntersectClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
  int ExcludeClipRect(int l, int t, int r, int b) { return ::ExcludeClipRect(m_hDC, l, t, r, b); }
  int ExcludeClipRect(const RECT* r) { return ::ExcludeClipRect(m_hDC, r->left, r->top, r->right, r->bottom); }
  // A null region removes the clipping, whereas SelectObject with a null CRgn changes nothing and
  // returns ERROR.
  int SelectClipRgn(CRgn* region) { return ::SelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr); }
  int SelectClipRgn(CRgn* region, int mode) {
    // A null region is accepted by the platform only with RGN_COPY, where it resets the clipping.
    return ::ExtSelectClipRgn(m_hDC, region ? static_cast<HRGN>(*region) : nullptr, mode);
  }
  int GetClipBox(RECT* rect) const { return ::GetClipBox(m_hDC, rect); }
  BOOL PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
  BOOL RectVisible(const RECT* r) const { return ::RectVisible(m_hDC, r); }

  // Lines and shapes.
  CPoint MoveTo(int x, int y) {
    POINT old;
    ::MoveToEx(m_hDC, x, y, &old);
    return old;
  }
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws up to but not including the end point and makes that point the current position, so
  // successive calls join up.
  BOOL LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
  BOOL LineTo(POINT p) { return ::LineTo(m_hDC, p.x, p.y); }
  CPoint GetCurrentPosition() const {
    POINT p;
    ::GetCurrentPositionEx(m_hDC, &p);
    return p;
  }
  BOOL Polyline(const POINT* p, int count) { return ::Polyline(m_hDC, p, count); }
  BOOL Polygon(const POINT* p, int count) { return ::Polygon(m_hDC, p, count); }
  // The points of the polygons follow one another in p; counts has n entries giving the length of
  // each.
  BOOL PolyPolygon(const POINT* p, const INT* counts, int n) { return ::PolyPolygon(m_hDC, p, counts, n); }
  // The right and bottom edges are excluded: 0, 0, 10, 10 covers pixels 0 to 9 each way.
  BOOL Rectangle(int l, int t, int r, int b) { return ::Rectangle(m_hDC, l, t, r, b); }
  BOOL Rectangle(const RECT* r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL RoundRect(int l, int t, int r, int b, int w, int h) { return ::RoundRect(m_hDC, l, t, r, b, w, h); }
  BOOL RoundRect(const RECT* r, POINT p) { return ::RoundRect(m_hDC, r->left, r->top, r->right, r->bottom, p.x, p.y); }
  BOOL Ellipse(int l, int t, int r, int b) { return ::Ellipse(m_hDC, l, t, r, b); }
  BOOL Ellipse(const RECT* r) { return ::Ellipse(m_hDC, r->left, r->top, r->right, r->bottom); }
  BOOL Arc(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Arc(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  BOOL Pie(int l, int t, int r, int b, int x1, int y1, int x2, int y2) {
    return ::Pie(m_hDC, l, t, r, b, x1, y1, x2, y2);
  }
  // Returns CLR_INVALID for a point outside the clip region, so test for that before using the
  // value as a colour.
  COLORREF GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
  COLORREF GetPixel(POINT p) const { return ::GetPixel(m_hDC, p.x, p.y); }
  COLORREF SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
  // Reports success rather than the colour actually set, which spares the lookup SetPixel makes.
  BOOL SetPixelV(int x, int y, COLORREF c) { return ::SetPixelV(m_hDC, x, y, c); }

  // Rectangles.
  void FillRect(const RECT* r, CBrush* brush) { ::FillRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void FillSolidRect(const RECT* r, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  void FrameRect(const RECT* r, CBrush* brush) { ::FrameRect(m_hDC, r, brush ? static_cast<HBRUSH>(*brush) : nullptr); }
  void InvertRect(const RECT* r) { ::InvertRect(m_hDC, r); }
  // Drawn by XOR, so a second call with the same rectangle removes the focus mark.
  void DrawFocusRect(const RECT* r) { ::DrawFocusRect(m_hDC, r); }
  void Draw3dRect(const RECT* r, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  // The rectangle is not const because BF_ADJUST in flags shrinks it to the area inside the edge.
  BOOL DrawEdge(RECT* r, UINT edge, UINT flags) { return ::DrawEdge(m_hDC, r, edge, flags); }
  BOOL DrawFrameControl(RECT* r, UINT type, UINT state) { return ::DrawFrameControl(m_hDC, r, type, state); }
  // The rubber band of a drag: the new frame (size thick) is drawn by
  // inverting through the brush, the old one (when given) is erased.
  void DrawDragRect(const RECT* rect, SIZE size, const RECT* last, SIZE lastSize, CBrush* brush = nullptr,
                    CBrush* lastBrush = nullptr);
  // Region and brush are both dereferenced, so neither may be null, unlike the brush of FillRect.
  BOOL FillRgn(CRgn* region, CBrush* brush) { return ::FillRgn(m_hDC, *region, *brush); }
  BOOL FrameRgn(CRgn* region, CBrush* brush, int w, int h) { return ::FrameRgn(m_hDC, *region, *brush, w, h); }

  // Block transfers.
  BOOL BitBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, DWORD rop) {
    // A null src is passed on as a null context, which suits raster operations that read no
    // source, such as BLACKNESS.
    return ::BitBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, rop);
  }
  // Source and destination sizes are separate; how pixels are dropped or merged when shrinking
  // follows SetStretchBltMode.
  BOOL StretchBlt(int x, int y, int w, int h, CDC* src, int sx, int sy, int sw, int sh, DWORD rop) {
    return ::StretchBlt(m_hDC, x, y, w, h, src ? src->m_hDC : nullptr, sx, sy, sw, sh, rop);
  }
  BOOL PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  BOOL DrawIcon(POINT p, HICON icon) { return ::DrawIcon(m_hDC, p.x, p.y, icon); }

  // Text.
  BOOL TextOut(int x, int y, const CStringA& text) { return ::TextOutA(m_hDC, x, y, text, text.GetLength()); }
  // The count gives the number of characters, so text needs no terminator.
  BOOL TextOut(int x, int y, LPCSTR text, int count) { return ::TextOutA(m_hDC, x, y, text, count); }
  BOOL TextOut(int x, int y, const CStringW& text) { return ::TextOutW(m_hDC, x, y, text, text.GetLength()); }
  BOOL TextOut(int x, int y, LPCWSTR text, int count) { return ::TextOutW(m_hDC, x, y, text, count); }
  // The dx array gives the advance of each character and needs one entry per character; null uses
  // the font's own spacing.
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const CStringA& text, const INT* dx) {
    return ::ExtTextOutA(m_hDC, x, y, options, r, text, static_cast<UINT>(text.GetLength()), dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, LPCSTR text, UINT count, const INT* dx) {
    return ::ExtTextOutA(m_hDC, x, y, options, r, text, count, dx);
  }
  BOOL ExtTextOut(int x, int y, UINT options, const RECT* r, const CStringW& text, const INT* dx) {
    return ::ExtTextOutW(m_hDC, x, y, options, r, text, static_cast<UINT>(text.GetLength()), dx);
  }
  int DrawText(const CStringA& text, RECT* r, UINT format) {
    return ::DrawTextA(m_hDC, text, text.GetLength(), r, format);
  }
  // With a count of -1 the text must be null-terminated. With DT_CALCRECT nothing is drawn, and r
  // is changed to fit the text.
  int DrawText(LPCSTR text, int count, RECT* r, UINT format) { return ::DrawTextA(m_hDC, text, count, r, format); }
  int DrawText(const CStringW& text, RECT* r, UINT format) {
    return ::DrawTextW(m_hDC, text, text.GetLength(), r, format);
  }
  int DrawText(LPCWSTR text, int count, RECT* r, UINT format) { return ::DrawTextW(m_hDC, text, count, r, format); }
  // The cast selects the pointer overload; without it the call could resolve to this function
  // again.
  CSize GetTextExtent(const CStringA& text) const { return GetTextExtent(static_cast<LPCSTR>(text), text.GetLength()); }
  CSize GetTextExtent(LPCSTR text, int count) const {
    // Starts at zero, so a failed call yields an empty size instead of stray values.
    SIZE s{};
    ::GetTextExtentPoint32A(m_hDC, text, count, &s);
    return s;
  }
  CSize GetTextExtent(const CStringW& text) const {
    return GetTextExtent(static_cast<LPCWSTR>(text), text.GetLength());
  }
  CSize GetTextExtent(LPCWSTR text, int count) const {
    SIZE s{};
    ::GetTextExtentPoint32W(m_hDC, text, count, &s);
    return s;
  }
  CSize GetOutputTextExtent(const CStringA& text) const { return GetTextExtent(text); }
  BOOL GetTextMetrics(TEXTMETRICA* tm) const { return ::GetTextMetricsA(m_hDC, tm); }
  BOOL GetTextMetrics(TEXTMETRICW* tm) const { return ::GetTextMetricsW(m_hDC, tm); }
  BOOL GetOutputTextMetrics(TEXTMETRICA* tm) const { return ::GetTextMetricsA(m_hDC, tm); }
  BOOL DrawState(CPoint p, CSize s, LPCSTR text, UINT flags, BOOL prefix = TRUE, int count = 0,
                 CBrush* brush = nullptr);

  // Empties the whole temporary table, pens, fonts and other objects included, not just the
  // context wrappers.
  static void DeleteTempMap();
};

// Window contexts: made with the window's device context (the window layer
// hands it out through BeginPaint, GetDC and GetWindowDC).
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* window);
  // Runs before ~CDC, which deletes any m_hDC still set; a context borrowed from a window must be
  // given back and cleared by then.
  ~CPaintDC() override;
  PAINTSTRUCT m_ps;

 protected:
  // EndPaint takes the window handle as well as m_ps, so both have to last as long as the context.
  HWND m_hWnd = nullptr;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* window);
  ~CClientDC() override;

 protected:
  // ReleaseDC needs the window along with the context, which is why the handle is kept.
  HWND m_hWnd = nullptr;
};

class CWindowDC : public CDC {
 public:
  explicit CWindowDC(CWnd* window);
  ~CWindowDC() override;

 protected:
  HWND m_hWnd = nullptr;
};

// Drops every temporary wrapper made by the FromHandle functions.
void DeleteTempGdiObjects();
