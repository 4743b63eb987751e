// Writing a window, with its frame and all its visible child windows, to
// an image: how dialogs and controls are looked at without a display.
#pragma once

#include "win/Gdi.h"

namespace win {

// Paints the window and its visible descendants (WM_ERASEBKGND and
// WM_PAINT, through the contexts BeginPaint hands out) into a new bitmap of
// the window's size, each at its place and clipped to its parent's client
// area. A top-level window gets a plain frame: border and, with WS_CAPTION,
// a caption bar with its text; controls with WS_BORDER or a client edge get
// their border. Null for a window that does not exist. The caller deletes
// the bitmap.
HBITMAP RenderWindowToBitmap(HWND window);

// The same, written as a PNG file. False when the window does not exist or
// the file cannot be written.
bool RenderWindowToPng(HWND window, const char* path);

}  // namespace win
