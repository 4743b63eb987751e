// Editing a name component's lookup table: the pattern that finds the text
// to replace, an optional search-and-replace applied to that text before it
// is looked up, the value used for texts the table lacks, and the entries
// typed, pasted or loaded from a comma-separated text file.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "common/LookupTable.h"
#include "mfc/Dialog.h"

class CDlgReplaceWithLookupTable : public CDialogEx {
 public:
  enum { IDD = IDD_REPLACE_WITH_LOOKUP_TABLE };
  explicit CDlgReplaceWithLookupTable(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Set by the owner before the dialog is shown and read back after OK.
  CStringW SearchPattern;
  CLookupTable Table;
  bool ReplaceMissingValues = false;
  CStringW MissingValuesText;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnPaste();
  afx_msg void OnLoadFromFile();
  afx_msg void OnHelp();
  afx_msg void OnCheckBoxes();
  DECLARE_MESSAGE_MAP()

 private:
  // Appends lines to the entry box's text and removes blank lines.
  void AppendEntries(const CStringW& lines);

  CStringW m_entries;
  int m_preReplace = 0;
  int m_replaceMissing = 0;
};
