// The scripts of a split: the script run on each output document with the
// command-line script run at the end (post-processing), and the editor of
// the script run on the input document before it is split.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

class CDlgExecuteJavaScript : public CDialog {
 public:
  enum { IDD = IDD_POST_PROCESSING };
  explicit CDlgExecuteJavaScript(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnExecuteCodeClicked();
  void OnExecuteScriptClicked();
  void OnHelpCode();
  void OnHelpScript();

  int m_executeCode = 0;
  CStringW m_javaScriptCode;
  int m_executeScript = 0;
  CStringA m_scriptCode;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void EnableEdits();
  DECLARE_MESSAGE_MAP()

 private:
  CFont m_boldFont;
};

class CDlgEditScript : public CDialog {
 public:
  enum { IDD = IDD_EDIT_SCRIPT };
  explicit CDlgEditScript(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnCancel() override;

  CStringW m_script;
  CHyperLink m_helpLink;

 protected:
  DECLARE_MESSAGE_MAP()
};
