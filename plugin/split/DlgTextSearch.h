// The three dialogs that edit one text query: the split's search (name
// parts, the text-pattern separator, document-specific rules), the
// condition of a renaming rule, and a search with a reformatting template.
// The caller copies its query in, sets the presentation flags, runs the
// dialog and copies the query back after OK.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/HyperLink.h"
#include "document/TextQuery.h"
#include "mfc/Dialog.h"
#include "mfc/GdiObjects.h"

// The text of one edge of a search area: points and millimetres as whole
// numbers, inches to two decimals.
CStringA FormatAreaEdge(ASFixed edge);

class CDlgTextSearchBase : public CDialog {
 public:
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnAddSearchItem();
  void OnEditArea();
  void OnAreaClicked();
  void OnHelp();
  void OnPatternHelp();

  CTextQuery m_query;
  bool m_forceRegex = false;
  CStringA m_caption;
  CStringA m_instruction;
  int m_regex = 0;
  int m_wholeWords = 0;
  int m_matchCase = 0;
  int m_area = 0;
  CStringA m_areaLeft;
  CStringA m_areaRight;
  CStringA m_areaTop;
  CStringA m_areaBottom;
  int m_pageNumber = 1;
  bool m_showPageNumber = false;

 protected:
  // The dialog's template, its help topic and the rich edits of its
  // pattern and description.
  CDlgTextSearchBase(UINT templateId, const char* helpTopic, int patternEdit, CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  void RefreshAreaTexts();
  void EnableAreaButton();
  // What each dialog adds to opening, reading the query back, and checking.
  virtual void InitExtra() {}
  virtual void ReadExtra() {}
  virtual bool ValidateExtra() { return true; }
  DECLARE_MESSAGE_MAP()

  const char* m_helpTopic;
  int m_patternEdit;
};

class CDlgTextSearch : public CDlgTextSearchBase {
 public:
  enum { IDD = IDD_TEXT_SEARCH };
  explicit CDlgTextSearch(CWnd* parent = nullptr);

  bool m_showSplitOptions = false;
  int m_combine = 0;
  int m_includePagesBefore = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void InitExtra() override;
  void ReadExtra() override;
};

class CDlgTextSearchRule : public CDlgTextSearchBase {
 public:
  enum { IDD = IDD_TEXT_SEARCH_RULE };
  explicit CDlgTextSearchRule(CWnd* parent = nullptr);

  int m_skipOtherRules = 0;
  CHyperLink m_tutorialLink;
  CHyperLink m_supportLink;
  CFont m_boldFont;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void InitExtra() override;
  void ReadExtra() override;
};

class CDlgTextSearchWithFormat : public CDlgTextSearchBase {
 public:
  enum { IDD = IDD_TEXT_SEARCH_FORMAT };
  explicit CDlgTextSearchWithFormat(CWnd* parent = nullptr);

  void OnUseFormatClicked();
  void OnFormatHelp();

  bool m_showFormat = false;
  int m_useFormat = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  void InitExtra() override;
  void ReadExtra() override;
  bool ValidateExtra() override;
  DECLARE_MESSAGE_MAP()
};
