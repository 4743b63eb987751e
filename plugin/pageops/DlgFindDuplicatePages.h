// The settings dialogs of the duplicate-page search: the main one (text or
// appearance, presets, report options, profiles) and the custom text
// comparison values it opens.
#pragma once

#include "DialogIds.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/DuplicatePagesSettings.h"

class CDlgFindDuplicatePages : public CDialogEx {
 public:
  enum { IDD = IDD_FIND_DUPLICATE_PAGES };

  explicit CDlgFindDuplicatePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CDuplicatePagesSettings m_settings;
  bool m_showReportOptions = false;

  void SettingsToControls();
  void ControlsToSettings();
  void UpdateControls();
  void ShowDescription();

  void OnModeClicked();
  void OnPresetChanged();
  void OnEdit();
  void OnBrowse();
  void OnHelp();
  void OnLoadSettings();
  void OnSaveSettings();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_presets;
  CSliderCtrl m_slider;
  int m_saveReport = 0;
  int m_separateReports = 0;
};

class CDlgCustomTextCompare : public CDialogEx {
 public:
  enum { IDD = IDD_CUSTOM_TEXT_COMPARE };

  explicit CDlgCustomTextCompare(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  int m_maxChars = 0;
  int m_ignoreCase = 0;
  int m_ignoreNonAlphanumeric = 0;
  int m_ignorePunct = 0;
  int m_maxWords = 0;
  int m_similarity = 100;
  int m_ignorePagesWithoutText = 0;
  // The settings the sample comparison normalises and measures with.
  const CDuplicatePagesSettings* m_settings = nullptr;

  void OnHScroll(UINT code, UINT position, CScrollBar* bar);
  void OnSetFromSample();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CSliderCtrl m_slider;
};
