// System parameters the controls read, the cursor confinement and the tick
// count.
#include <algorithm>

#include "win/WinUser.h"
#include "win/WindowImpl.h"

namespace {

// State the functions below share for the life of the process. `clip` has meaning only while
// `clipped` is true; ending the confinement leaves the old rectangle in place.
struct Params {
  int wheelLines = 3;
  bool clipped = false;
  RECT clip;
};

// A local static is built on the first call, so use from another file's global initialiser finds
// it ready.
Params& P() {
  static Params params;
  return params;
}

RECT ScreenRect() { return RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}; }

// The dialog font of the layer as a narrow LOGFONT.
LOGFONTA DialogFont() {
  LOGFONTW wide;
  GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof(wide), &wide);
  LOGFONTA log;
  log.lfHeight = wide.lfHeight;
  log.lfWidth = wide.lfWidth;
  log.lfEscapement = wide.lfEscapement;
  log.lfOrientation = wide.lfOrientation;
  log.lfWeight = wide.lfWeight;
  log.lfItalic = wide.lfItalic;
  log.lfUnderline = wide.lfUnderline;
  log.lfStrikeOut = wide.lfStrikeOut;
  log.lfCharSet = wide.lfCharSet;
  log.lfOutPrecision = wide.lfOutPrecision;
  log.lfClipPrecision = wide.lfClipPrecision;
  log.lfQuality = wide.lfQuality;
  log.lfPitchAndFamily = wide.lfPitchAndFamily;
  // One char is written per UTF-16 unit, and a unit from 0x80 up becomes '?', so a surrogate pair
  // gives two question marks.
  for (int i = 0; i < LF_FACESIZE - 1 && wide.lfFaceName[i]; ++i)
    log.lfFaceName[i] = wide.lfFaceName[i] < 0x80 ? char(wide.lfFaceName[i]) : '?';
  return log;
}

}  // namespace

BOOL SystemParametersInfoA(UINT action, UINT param, void* value, UINT) {
  switch (action) {
    case SPI_GETNONCLIENTMETRICS: {
      auto* m = static_cast<NONCLIENTMETRICSA*>(value);
      if (!m || m->cbSize < offsetof(NONCLIENTMETRICSA, iPaddedBorderWidth)) return FALSE;
      // The caller's size is kept across the reset of the structure, which would otherwise replace
      // it.
      UINT size = m->cbSize;
      *m = NONCLIENTMETRICSA();
      m->cbSize = size;
      m->iBorderWidth = GetSystemMetrics(SM_CXBORDER);
      m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
      m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
      m->iCaptionWidth = m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION);
      m->iSmCaptionWidth = m->iSmCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 6;
      m->iMenuWidth = m->iMenuHeight = GetSystemMetrics(SM_CYMENU);
      LOGFONTA font = DialogFont();
      m->lfCaptionFont = m->lfSmCaptionFont = m->lfMenuFont = m->lfStatusFont = m->lfMessageFont = font;
      return TRUE;
    }
    case SPI_GETWHEELSCROLLLINES:
      if (!value) return FALSE;
      *static_cast<UINT*>(value) = UINT(P().wheelLines);
      return TRUE;
    // Held as int and read back as UINT, so WHEEL_PAGESCROLL (UINT_MAX) is stored as -1 and comes
    // back unchanged.
    case SPI_SETWHEELSCROLLLINES: P().wheelLines = int(param); return TRUE;
    default: return FALSE;
  }
}

BOOL ClipCursor(const RECT* rect) {
  Params& p = P();
  if (!rect) {
    p.clipped = false;
    return TRUE;
  }
  RECT screen = ScreenRect();
  RECT r;
  // An empty intersection becomes an empty clip at the rectangle's own corner: {100, 100, 100,
  // 100} pins the cursor to the point 100, 100.
  if (!IntersectRect(&r, rect, &screen)) r = RECT{rect->left, rect->top, rect->left, rect->top};
  p.clip = r;
  p.clipped = true;
  POINT cursor;
  GetCursorPos(&cursor);
  // The clip has to be stored before this call, because ClampToCursorClip reads it. The cursor
  // moves inside at once, without waiting for the next mouse move.
  win::detail::SetCursorPosition(win::detail::ClampToCursorClip(cursor));
  return TRUE;
}

BOOL GetClipCursor(RECT* rect) {
  if (!rect) return FALSE;
  *rect = P().clipped ? P().clip : ScreenRect();
  return TRUE;
}

// The same clock that win::AdvanceClock moves and the timers run on.
DWORD GetTickCount() { return win::Now(); }

namespace win::detail {

POINT ClampToCursorClip(POINT point) {
  const Params& p = P();
  if (!p.clipped) return point;
  // The right and bottom edges are outside the rectangle.
  point.x = std::clamp<LONG>(point.x, p.clip.left, std::max(p.clip.left, p.clip.right - 1));
  // std::clamp needs its upper bound not below the lower. With top = bottom = 100 the bound would
  // be 99; std::max lifts it to 100.
  point.y = std::clamp<LONG>(point.y, p.clip.top, std::max(p.clip.top, p.clip.bottom - 1));
  return point;
}

}  // namespace win::detail
