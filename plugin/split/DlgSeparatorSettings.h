// The settings of each kind of separator page a split can cut at: blank
// image pages (how much ink a blank page may hold, also used when blank
// pages are deleted), pages matching a text, pages holding keywords of a
// list, a change of page size, and pages with a rubber stamp.
#pragma once

#include "DialogIds.h"
#include "base/CString.h"
#include "controls/PageViewControl.h"
#include "document/TextQuery.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CSplitOutputSettings;

// What both blank-image dialogs share: the threshold on a slider, set to
// its default or measured on a sample page of the active document shown in
// a preview.
class CBlankImageSettingsDialog : public CDialog {
 public:
  // The threshold's range, in 1/10000 of the page area (0 % to 4 %).
  static constexpr int MaxThreshold = 400;
  static constexpr int DefaultThreshold = 10;

  BOOL OnInitDialog() override;

  CSliderCtrl m_slider;
  CPageViewControl m_preview;
  // The share of inked pixels a blank page may hold, in 1/10000 of its area.
  int m_threshold = DefaultThreshold;
  CSpinButtonCtrl m_spin;
  // 1-based page of the active document to measure and show.
  int m_samplePage = 1;

 protected:
  CBlankImageSettingsDialog(UINT templateId, CWnd* parent);
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnSetToDefault();
  afx_msg void OnSetFromPage();
  afx_msg void OnSamplePageChanged();
  DECLARE_MESSAGE_MAP()

 private:
  // The active document's page count; 0 without one.
  int ActivePageCount() const;
  bool m_filling = false;
};

class CDlgBlankPageSettings : public CBlankImageSettingsDialog {
 public:
  enum { IDD = IDD_BLANK_PAGE_SETTINGS };
  explicit CDlgBlankPageSettings(CWnd* parent = nullptr);

 protected:
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

class CDlgBlankImageSettings : public CBlankImageSettingsDialog {
 public:
  enum { IDD = IDD_BLANK_IMAGE_SETTINGS };
  explicit CDlgBlankImageSettings(CWnd* parent = nullptr);
};

class CDlgTextSeparatorSettings : public CDialog {
 public:
  enum { IDD = IDD_TEXT_SEPARATOR };
  explicit CDlgTextSeparatorSettings(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CButton m_okButton;
  CStringW m_searchText;
  int m_regExp = 0;
  int m_wholeWords = 0;
  int m_matchCase = 0;
  // The query edited; read after OK.
  CTextQuery m_query;
  int m_areaFilter = 0;
  CButton m_editAreaButton;
  int m_excludeSeparatorPages = 0;
  int m_combine = 0;
  int m_includePagesBefore = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnAreaFilterClicked();
  afx_msg void OnEditArea();
  afx_msg void OnPatternHelp();
  afx_msg void OnHelp();
  void ShowArea();
  DECLARE_MESSAGE_MAP()
};

class CDlgListOfKeywordsSettings : public CDialogEx {
 public:
  enum { IDD = IDD_KEYWORDS_LIST };
  explicit CDlgListOfKeywordsSettings(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CTextQuery m_query;
  int m_matchCase = 0;
  int m_wholeWords = 0;
  int m_includePagesBefore = 0;
  int m_allowDuplicatePages = 0;
  int m_combine = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

class CDlgSplitByPageSizeOptions : public CDialog {
 public:
  enum { IDD = IDD_SPLIT_BY_PAGE_SIZE };
  explicit CDlgSplitByPageSizeOptions(CWnd* parent = nullptr);

  void OnOK() override;

  // Millimetres two page sizes may differ by and still count as one size.
  int m_tolerance = 0;
  int m_combine = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
};

class CDlgSplitByStampedPages : public CDialog {
 public:
  enum { IDD = IDD_SPLIT_BY_STAMPS };
  explicit CDlgSplitByStampedPages(CWnd* parent = nullptr);

  int m_combine = 0;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  afx_msg void OnHelp();
  DECLARE_MESSAGE_MAP()
};

// Opens the settings dialog of a separator kind (1 blank image, 2 matching
// text, 5 page-size change, 6 rubber stamp, 7 keywords) over the split's
// output settings and takes its values back after OK: kinds 1 and 5 share
// the blank threshold (the size tolerance for kind 5), kinds 5 and 6 the
// text-change query's combine flag, kinds 2 and 7 the separator query.
// False when the dialog is cancelled or the kind has none here.
bool EditSeparatorOptions(CWnd* parent, int separatorType, CSplitOutputSettings& output);
