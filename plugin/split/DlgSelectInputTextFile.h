// The chooser of the page-range import file: the chosen path and a preview
// of the file's lines.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "mfc/Dialog.h"

class CDlgSelectInputTextFile : public CDialog {
 public:
  enum { IDD = IDD_SELECT_INPUT_TEXT_FILE };
  explicit CDlgSelectInputTextFile(CWnd* parent = nullptr);

  void OnBrowse();
  void OnViewFormat();
  afx_msg void OnOK() override;

  CStringW m_path;     // read-only edit 1302
  CStringA m_preview;  // read-only edit 1303, lines ended by CR LF

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()
};
