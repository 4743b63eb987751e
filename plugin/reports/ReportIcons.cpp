#include "reports/ReportIcons.h"

#include "common/SystemUtils.h"
#include "win/WinUser.h"

int IconSizeForButton(HWND button) {
  RECT r{};
  GetWindowRect(button, &r);
  return r.bottom - r.top <= 48 ? 16 : 32;
}

// The module's own pictures, shared for the life of the process (the image
// lists copy them).
HICON LoadReportIcon(int id, int size) {
  return static_cast<HICON>(LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_SHARED));
}
