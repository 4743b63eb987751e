// The progress interface engines report to while they work through many
// documents, and its one implementation: a small modeless dialog with two
// text lines, a counter line, a progress bar and a Cancel button.
#pragma once

#include <memory>

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Dialog.h"
#include "mfc/Wnd.h"

class CProgressMonitorWrapper {
 public:
  virtual BOOL Show() = 0;
  virtual void Hide() = 0;
  virtual void SetText(LPCWSTR text) = 0;
  virtual void SetTitle(LPCWSTR text) = 0;
  virtual BOOL SetRange(int total) = 0;
  virtual BOOL SetPosition(int value) = 0;
  virtual bool IsCancelled() = 0;

 protected:
  // Not deleted through the interface.
  ~CProgressMonitorWrapper() = default;
};

// Removes and dispatches the waiting messages of the thread's windows, at
// most 501 per call. The quit message and posted commands stay queued, so
// a menu command cannot start inside the work that reports progress.
void PumpProgressMessages();

class CDlgProgressMonitor : public CDialog {
 public:
  enum { IDD = IDD_PROGRESS_MONITOR };
  explicit CDlgProgressMonitor(CWnd* parent = nullptr);

  // Makes the (hidden) dialog: first line = the title, second line empty,
  // position 0, bar range 0 to the total, step 1.
  BOOL Create(CWnd* parent);
  BOOL SetRange(int total);
  BOOL SetPosition(int value);
  void SetText(LPCWSTR text);
  void SetTitle(LPCWSTR text);

  CString m_title;
  UINT m_templateId = IDD;
  int m_total = 100;
  int m_flag = 1;

 protected:
  DECLARE_MESSAGE_MAP()
};

class CCustomMonitor final : public CProgressMonitorWrapper {
 public:
  CCustomMonitor() = default;
  ~CCustomMonitor();
  CCustomMonitor(const CCustomMonitor&) = delete;
  CCustomMonitor& operator=(const CCustomMonitor&) = delete;

  // Replaces a previous dialog with a new one under the parent (the host's
  // main window or its top-level parent).
  BOOL Create(CWnd* parent);
  BOOL Show() override;
  void Hide() override;
  void SetText(LPCWSTR text) override;
  void SetTitle(LPCWSTR text) override;
  BOOL SetRange(int total) override;
  BOOL SetPosition(int value) override;
  // False without a dialog; otherwise, after pumping messages, true when
  // the dialog is not visible (Cancel hides it; a destroyed one counts too).
  bool IsCancelled() override;

  CDlgProgressMonitor* GetDialog() const { return m_dialog.get(); }

 private:
  bool HasWindow() const;
  void DeleteDialog();
  std::unique_ptr<CDlgProgressMonitor> m_dialog;
};
