// The settings of extracting bookmarked pages: every bookmark of the
// document, or only those whose titles are listed; the list typed, picked
// from the document, read from or written to a text file.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "mfc/Collections.h"
#include "mfc/Dialog.h"

class CDlgExtractBookmarkedPages : public CDialog {
 public:
  enum { IDD = IDD_EXTRACT_BOOKMARKED_PAGES };

  explicit CDlgExtractBookmarkedPages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  void UpdateControls();
  // Puts the text at the end of the list, the last line brought into view
  // unless the person is typing in it.
  void AppendText(const CStringW& text);
  void OnAdd();
  void OnAddAll();
  void OnClear();
  void OnLoadFromFile();
  void OnSaveToFile();

  // Filled by the caller, read back after OK.
  CStringArrayW m_titles;
  bool m_onlyListed = false;

 protected:
  DECLARE_MESSAGE_MAP()

 private:
  CStringW ListText();
  CHyperLink m_helpLink;
};
