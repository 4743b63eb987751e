#include "reports/ReportIcons.h"

#include "win/WinUser.h"

int IconSizeForButton(HWND button) {
  RECT r{};
  GetWindowRect(button, &r);
  return r.bottom - r.top <= 48 ? 16 : 32;
}

HICON LoadReportIcon(int id, int size) {
  (void)size;
  return LoadIconA(nullptr, MAKEINTRESOURCEA(id));
}
