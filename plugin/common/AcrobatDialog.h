// The base of the plug-in's dialogs shown over the host's window, the
// hand-over of the mouse capture around modal dialogs, and the About box.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Dialog.h"
#include "mfc/Wnd.h"

class CAcrobatDialog : public CDialog {
 public:
  CAcrobatDialog(UINT templateId, CWnd* parent);
  ~CAcrobatDialog() override;

 protected:
  DECLARE_MESSAGE_MAP()
};

// Remembers the window holding the mouse capture (if any) and releases the
// capture, then returns the host's modal parent for the active document.
HWND GetHostModalParent();
// Gives the capture back to the remembered window, if it still exists, and
// forgets it.
void RestoreMouseCapture();

// The version the About box shows, and its build date text.
extern const int kFolinarVersionMajor;
extern const int kFolinarVersionMinor;
extern const char kFolinarBuildDate[];
extern const char16_t kFolinarBuildDateW[];

class CDlgAbout : public CDialog {
 public:
  enum { IDD = IDD_ABOUTBOX };
  explicit CDlgAbout(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  CWnd m_aboutGroup;  // group box 1107
  CString m_version;  // static 1097

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};
