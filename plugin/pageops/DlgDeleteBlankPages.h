// The settings dialog of deleting blank pages: which pages are checked
// (all, the current one or a range, optionally odd or even numbers only)
// and how much ink a blank page may hold.
#pragma once

#include "DialogIds.h"
#include "document/PageSelection.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgDeleteBlankPages : public CDialog {
 public:
  enum { IDD = IDD_DELETE_BLANK_PAGES };
  explicit CDlgDeleteBlankPages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Set by a caller without a document: no current page, and the range is
  // not held against a page count.
  bool m_noDocument = false;
  CPageSelection m_selection;
  // Share of the page's area that ink may cover, 0 to 1.
  double m_threshold = 0.001;

  void SettingsToControls();
  bool ControlsToSettings();
  void UpdateControls();
  void OnSetSensitivity();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_subset;
  int m_startPage = 1;
  int m_endPage = 1;
};
