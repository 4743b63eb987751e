// The check list of pages found for deletion: each page ticked at first,
// the selected one shown in the front document, the ticked ones kept.
#pragma once

#include "DialogIds.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgSelectPages : public CDialog {
 public:
  enum { IDD = IDD_SELECT_PAGES };

  explicit CDlgSelectPages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnSelChange();

  // 0-based pages: those offered on entry, the ticked ones (in list order)
  // after OK.
  CDWordArray m_pages;
  // Show the selected page through a document script (fit-page zoom)
  // instead of the host's page view.
  bool m_navigateByScript = false;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CCheckListBox m_list;
};
