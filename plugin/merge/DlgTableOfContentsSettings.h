// The contents-page options of a merge: whether contents pages are made,
// their style sheet, header, footer and bookmark title, cover pages put
// before them, and the named style (".tocmerge" file in the per-user data
// folder) they came from.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "mfc/Collections.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class MergeCommand;

class CDlgTableOfContentsSettings : public CDialog {
 public:
  enum { IDD = IDD_TOC_SETTINGS };
  enum : DWORD_PTR { kCustomStyle = 100000, kDefaultStyle = 100001 };
  explicit CDlgTableOfContentsSettings(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // The job's contents-page options into the members, and back.
  void SetFromJob(const MergeCommand& job);
  void StoreIntoJob(MergeCommand& job) const;

  CStringW m_css, m_header, m_footer, m_bookmark;
  CStringW m_coverFile;
  CStringArrayW m_styleFiles;  // full paths
  CStringW m_styleName;        // empty: default; "Custom TOC"; or a style file's path
  int m_create = 0;
  int m_coverOn = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void ApplyEnableRules();
  afx_msg void OnStyleChanged();
  afx_msg void OnSetDefaults();
  afx_msg void OnBrowseCover();
  afx_msg void OnSaveStyle();
  afx_msg void OnLoadStyle();
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()

 private:
  void BuildStyleList();
  void ShowTexts();
  void TakeTexts();
  // A style file into the texts and cover file; false, changing nothing,
  // when it cannot be read.
  bool LoadStyle(const CStringW& path);
  CComboBox m_styles;
  CHyperLink m_pasteLinks[3];
  CHyperLink m_helpLink;
};

// The per-user data folder, where named contents styles are kept; no
// trailing separator. Empty when the application-data folder is unknown.
CStringW GetTocStyleFolder();
