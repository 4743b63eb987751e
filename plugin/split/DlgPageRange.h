// The dialogs that edit one page range of a manual split's output
// document: by page numbers (CDlgPageRange), by text found on its first
// (and last) page (CDlgPagesFromContent), or by the kinds of page elements
// its pages hold (CDlgExtractByElements).
#pragma once

#include "DialogIds.h"
#include "HostAPI.h"
#include "base/CString.h"
#include "document/PageRanges.h"
#include "document/TextQuery.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CAcrobatDoc;

class CDlgPageRange : public CDialog {
 public:
  enum { IDD = IDD_PAGE_RANGE };
  explicit CDlgPageRange(CWnd* parent = nullptr);

  // The range's values into the dialog's fields, and back: false when the
  // first page is 0.
  void SetRange(int pageCount, const CRangeOfPages& range);
  bool GetRange(CRangeOfPages& range);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CButton m_okButton;
  int m_watermark = 0;
  int m_evenPages = 0;
  int m_oddPages = 0;
  int m_reverseOrder = 0;
  UINT m_lastPage = 1;
  UINT m_numPages = 1;
  UINT m_firstPage = 1;
  // Starts as the last watermark text confirmed in this process.
  CStringW m_watermarkText;
  CStringW m_pageCountText;
  // The document's page count; 0 when the caller gives none.
  int m_documentPageCount = 0;
  // For the bookmark buttons; none: no bookmarks.
  CAcrobatDoc* m_document = nullptr;
  int m_transparency = 50;
  int m_watermarkFontSize = 45;
  CSliderCtrl m_transparencySlider;
  int m_watermarkBehindText = 0;
  CButton m_behindTextCheck;
  int m_padToEven = 0;
  int m_fromLastPage = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnFirstPageChanged();
  afx_msg void OnNumberChanged();
  afx_msg void OnLastPageChanged();
  afx_msg void OnParityClicked();
  afx_msg void OnWatermarkClicked();
  afx_msg void OnFirstFromBookmark();
  afx_msg void OnLastFromBookmark();
  afx_msg void OnTransparencyReleased(NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()

 private:
  // The three numbers and the counting direction from the controls, and
  // the numbers back into them (without hearing those changes).
  void ReadNumbers();
  void WriteNumbers();
  void RecomputeLast();
  void EvaluateOkButton();
  void EnableWatermarkControls();
  void ShowTransparency();
  // The target page (1-based) of a bookmark the user picks; 0 when none.
  UINT PageFromBookmark();
  bool m_writing = false;
};

class CDlgPagesFromContent : public CDialog {
 public:
  enum { IDD = IDD_PAGES_FROM_CONTENT };
  enum { KindSinglePage = IDC_PC_SINGLE, KindSetOfPages = IDC_PC_SET, KindPageRanges = IDC_PC_RANGES };
  explicit CDlgPagesFromContent(CWnd* parent = nullptr);

  void SetQuery(const CPageRangeQuery& query);
  void GetQuery(CPageRangeQuery& query);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CButton m_searchGroup;
  int m_excludeLastPage = 0;
  int m_firstMatchCase = 0;
  int m_lastMatchCase = 0;
  int m_firstWholeWords = 0;
  int m_lastWholeWords = 0;
  int m_firstRegExp = 0;
  int m_lastRegExp = 0;
  CStringW m_firstText;
  CStringW m_lastText;
  ASFixedRect m_firstArea{0, 0, 0, 0};
  ASFixedRect m_lastArea{0, 0, 0, 0};
  int m_kind = KindSinglePage;
  int m_padToEven = 0;
  int m_firstAreaFilter = 0;
  int m_lastAreaFilter = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnKindClicked();
  afx_msg void OnAreaFilterClicked();
  afx_msg void OnFirstArea();
  afx_msg void OnLastArea();
  afx_msg void OnHelp();
  void Refresh();
  void ReadTexts();
  void PickArea(ASFixedRect& area);
  DECLARE_MESSAGE_MAP()
};

class CDlgExtractByElements : public CDialog {
 public:
  enum { IDD = IDD_EXTRACT_BY_ELEMENTS };
  explicit CDlgExtractByElements(CWnd* parent = nullptr);

  void SetQuery(const CPageRangeQuery& query);
  void GetQuery(CPageRangeQuery& query) const;

  BOOL OnInitDialog() override;

  // One check per page-element kind, indexed as the kinds' table.
  int m_checked[18] = {};

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);
  DECLARE_MESSAGE_MAP()
};
