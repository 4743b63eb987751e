/*
 * Draws a window tree into a cairo-backed bitmap in two passes. The first walks the root and its
 * children, draws each visible window's frame and records where its client area lies on the
 * surface. The second installs TargetDC as the window DC factory and makes each recorded window
 * repaint, so its own painting code lands on the bitmap. The passes share the map behind
 * Targets(), which is process-wide, so one rendering must finish before another starts.
 */
#include "win/RenderWindow.h"

#include <cairo.h>

#include <algorithm>
#include <map>
#include <string>

#include "win/GdiInternal.h"
#include "win/WinUser.h"

namespace win {
namespace {

struct Target {
  cairo_surface_t* surface = nullptr;
  int x = 0;  // client origin on the surface
  int y = 0;
  RECT clip;  // surface units
};

std::map<HWND, Target>& Targets() {
  static std::map<HWND, Target> targets;
  return targets;
}

// A window without an entry, such as a hidden one, gets a null DC.
HDC TargetDC(HWND window) {
  auto it = Targets().find(window);
  if (it == Targets().end()) return nullptr;
  const Target& t = it->second;
  return CreateSurfaceDC(t.surface, t.x, t.y, &t.clip, window);
}

POINT ScreenPoint(HWND window, POINT p) {
  ClientToScreen(window, &p);
  return p;
}

void DrawFrame(HDC dc, HWND window, const RECT& outer, bool topLevel) {
  LONG style = GetWindowLong(window, GWL_STYLE);
  LONG exStyle = GetWindowLong(window, GWL_EXSTYLE);
  RECT r = outer;
  if (topLevel) {
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    HBRUSH border = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &r, border);
    DeleteObject(border);
    if ((style & WS_CAPTION) == WS_CAPTION) {
      POINT client = ScreenPoint(window, POINT{0, 0});
      RECT w;
      GetWindowRect(window, &w);
      // The caption bar fills the space between the window's top and its client area: with the
      // window at y 100 and the client at y 130, it runs from 1 to 30 on the surface.
      RECT bar{r.left + 1, r.top + 1, r.right - 1, client.y - w.top};
      if (bar.bottom > bar.top) {
        FillRect(dc, &bar, GetSysColorBrush(COLOR_ACTIVECAPTION));
        int mode = SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        RECT text = bar;
        text.left += 6;
        std::string caption = GetWindowTextUtf8(window);
        DrawTextA(dc, caption.c_str(), -1, &text, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(dc, old);
        SetBkMode(dc, mode);
      }
    }
    return;
  }
  if (exStyle & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  } else if (exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  } else if (style & WS_BORDER) {
    HBRUSH border = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
    FrameRect(dc, &r, border);
    DeleteObject(border);
  }
}

}  // namespace

HBITMAP RenderWindowToBitmap(HWND root) {
  if (!IsWindow(root)) return nullptr;
  RECT outer;
  GetWindowRect(root, &outer);
  int width = std::max<int>(1, outer.right - outer.left);
  int height = std::max<int>(1, outer.bottom - outer.top);
  HBITMAP bitmap = CreateCompatibleBitmap(nullptr, width, height);
  if (!bitmap) return nullptr;
  cairo_surface_t* surface = bitmap->surface;
  HDC frameDC = CreateSurfaceDC(surface, 0, 0, nullptr, nullptr);
  RECT whole{0, 0, width, height};
  FillRect(frameDC, &whole, GetSysColorBrush(COLOR_BTNFACE));

  std::vector<HWND> windows{root};
  // A child looks up its parent's clip below, so parents have to come before their children in
  // this list.
  for (HWND child : ChildWindows(root)) windows.push_back(child);
  std::map<HWND, RECT> clips;  // client area on the surface, within the parent's
  Targets().clear();
  for (HWND window : windows) {
    if (!IsWindowVisible(window)) continue;
    RECT w;
    GetWindowRect(window, &w);
    OffsetRect(&w, -outer.left, -outer.top);
    RECT client;
    GetClientRect(window, &client);
    POINT origin = ScreenPoint(window, POINT{0, 0});
    origin.x -= outer.left;
    origin.y -= outer.top;
    RECT clientOnSurface{origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
    RECT limit = whole;
    if (window != root) {
      HWND parent = GetParent(window);
      auto p = clips.find(parent);
      // A hidden window leaves no clip, so everything beneath it is skipped as well.
      if (p == clips.end()) continue;  // the parent was not drawn
      limit = p->second;
      // The frame of a control, within its parent's client area.
      HDC dc = CreateSurfaceDC(surface, 0, 0, &limit, nullptr);
      DrawFrame(dc, window, w, false);
      DeleteDC(dc);
    } else {
      DrawFrame(frameDC, window, w, true);
    }
    RECT clip;
    // A window wholly outside its parent's clip still gets an entry, with an empty clip, so its
    // own children find one.
    if (!IntersectRect(&clip, &clientOnSurface, &limit)) clip = RECT{};
    clips[window] = clip;
    Targets()[window] = Target{surface, origin.x, origin.y, clip};
  }
  SetWindowDCFactory(&TargetDC);
  for (HWND window : windows) {
    if (!Targets().count(window)) continue;
    InvalidateRect(window, nullptr, TRUE);
    UpdateWindow(window);
  }
  // The factory is removed before the targets are cleared and the bitmap is handed over, so later
  // painting does not reach a surface its new owner may delete.
  SetWindowDCFactory(nullptr);
  Targets().clear();
  DeleteDC(frameDC);
  return bitmap;
}

bool RenderWindowToPng(HWND window, const char* path) {
  HBITMAP bitmap = RenderWindowToBitmap(window);
  if (!bitmap) return false;
  bool ok = WriteBitmapToPng(bitmap, path);
  DeleteObject(bitmap);
  return ok;
}

}  // namespace win
