// Handle and small value types shared by the window layer and the drawing
// layer. Every handle is a distinct opaque pointer type, so passing a pen
// where a window is expected fails to compile, as it does with the real
// strict handle declarations.
#pragma once

#include "base/WinTypes.h"

#define FOLINAR_DECLARE_HANDLE(name) \
  struct name##__;                   \
  typedef name##__* name

typedef void* HANDLE;
FOLINAR_DECLARE_HANDLE(HWND);
FOLINAR_DECLARE_HANDLE(HDC);
FOLINAR_DECLARE_HANDLE(HGDIOBJ);
FOLINAR_DECLARE_HANDLE(HFONT);
FOLINAR_DECLARE_HANDLE(HBRUSH);
FOLINAR_DECLARE_HANDLE(HPEN);
FOLINAR_DECLARE_HANDLE(HBITMAP);
FOLINAR_DECLARE_HANDLE(HRGN);
FOLINAR_DECLARE_HANDLE(HPALETTE);
FOLINAR_DECLARE_HANDLE(HICON);
FOLINAR_DECLARE_HANDLE(HMENU);
FOLINAR_DECLARE_HANDLE(HINSTANCE);
FOLINAR_DECLARE_HANDLE(HACCEL);
FOLINAR_DECLARE_HANDLE(HIMAGELIST);
FOLINAR_DECLARE_HANDLE(HTREEITEM);
typedef HICON HCURSOR;
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;

typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef DWORD COLORREF;
typedef WORD ATOM;

#ifndef CALLBACK
#define CALLBACK
#endif
#ifndef WINAPI
#define WINAPI
#endif

typedef LRESULT (*WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR (*DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef void (*TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

struct POINT {
  LONG x = 0;
  LONG y = 0;
};
typedef POINT* LPPOINT;

struct SIZE {
  LONG cx = 0;
  LONG cy = 0;
};
typedef SIZE* LPSIZE;

struct RECT {
  LONG left = 0;
  LONG top = 0;
  LONG right = 0;
  LONG bottom = 0;
};
typedef RECT* LPRECT;
typedef const RECT* LPCRECT;

struct MSG {
  HWND hwnd = nullptr;
  UINT message = 0;
  WPARAM wParam = 0;
  LPARAM lParam = 0;
  DWORD time = 0;
  POINT pt;
};
typedef MSG* LPMSG;

#ifndef RGB
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#endif
#ifndef GetRValue
#define GetRValue(c) ((BYTE)((c)&0xff))
#define GetGValue(c) ((BYTE)(((c) >> 8) & 0xff))
#define GetBValue(c) ((BYTE)(((c) >> 16) & 0xff))
#endif
#ifndef MAKEWPARAM
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))
#define MAKELRESULT(l, h) ((LRESULT)(DWORD)MAKELONG(l, h))
#endif
#ifndef GET_X_LPARAM
#define GET_X_LPARAM(lp) ((int)(short)LOWORD(lp))
#define GET_Y_LPARAM(lp) ((int)(short)HIWORD(lp))
#endif
