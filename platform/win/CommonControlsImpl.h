// What the common controls' source files share (list view, tree view,
// up-down, trackbar, progress bar, tab control, tooltip): small helpers
// for their styles and for texts given as narrow or wide strings.
#pragma once

#include <string>

#include "win/CommCtrl.h"
#include "win/WindowImpl.h"

namespace win::detail {

// Simulated input reaches a control only while a person could reach it.
inline bool Enabled(HWND h) { return IsWindowEnabled(h) && IsWindowVisible(h); }
inline DWORD StyleOf(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

template <typename Ch>
std::u16string TextOf(const Ch* p) {
  if (!p) return {};
  return TextIn<Ch>(p);
}

template <typename Ch>
int CopyText(const std::u16string& text, Ch* buffer, int size) {
  return CopyOut(text, buffer, size);
}

// LPSTR_TEXTCALLBACK: the parent gives the text when it is needed.
inline bool IsCallback(const void* p) { return p == reinterpret_cast<const void*>(LONG_PTR(-1)); }

}  // namespace win::detail
