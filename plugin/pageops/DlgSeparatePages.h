// The settings dialog of separating pages by size: the output folder and
// three output options, with ".sps" profiles.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Dialog.h"

class CSplitCommand;

class CDlgSeparatePages : public CDialog {
 public:
  enum { IDD = IDD_SEPARATE_PAGES };

  explicit CDlgSeparatePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CStringW m_outputFolder;
  bool m_overwrite = false;
  bool m_transferBookmarks = false;
  bool m_padToEven = false;

  // The four values from a command, and back (the bookmark choice into
  // both the bookmark and the link options).
  void CopyFrom(const CSplitCommand& command);
  void CopyTo(CSplitCommand& command) const;

  void OnBrowse();
  void OnHelp();
  void OnLoadSettings();
  void OnSaveSettings();

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  void ReadControls();
  void ShowValues();
};
