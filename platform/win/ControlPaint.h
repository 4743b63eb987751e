// The default look of the standard controls, drawn through the drawing layer
// from each control's public state (its messages), so that any window or
// dialog can be rendered and looked at.
#pragma once

#include "win/WinUser.h"

namespace win::detail {

enum class PaintKind {
  Static,
  Button,
  Edit,
  Combo,
  ListBox,
  ScrollBar,
  ListView,
  TreeView,
  UpDown,
  Progress,
  Trackbar,
  Tab,
  RichEdit,
  Tooltip,
  Dialog,
};

// Handles WM_PAINT for a control: BeginPaint, draw, EndPaint.
void PaintControl(HWND hwnd, PaintKind kind);

}  // namespace win::detail
