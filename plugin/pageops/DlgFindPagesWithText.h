// The settings of deleting or extracting the pages on which search terms
// occur: the terms, how they match, the stub page, the extract's naming and
// the settings files they are saved in.
#pragma once

#include "DialogIds.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/TextSearchExtractSettings.h"

class CDlgFindPagesWithText : public CDialog {
 public:
  enum { IDD = IDD_FIND_PAGES_WITH_TEXT };
  enum Mode { kDelete = 0, kExtract = 1 };

  explicit CDlgFindPagesWithText(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  void SettingsToControls();
  void ControlsToSettings();
  void UpdateControls();
  void UpdateNamingSummary();
  void OnFileNaming();
  void OnClear();
  void OnSave();
  void OnLoad();
  void OnHelp();

  CTextSearchExtractSettings m_settings;
  // Replaces the template's caption when not empty.
  CStringA m_title;
  int m_mode = kDelete;

 protected:
  DECLARE_MESSAGE_MAP()
};

// The naming summary for an output folder, prefix and suffix: the folder's
// last component (cut at its last '.', shortened to "..." and its last 17
// characters when longer than 20) and the texts put before and after.
CStringW NamingSummaryText(const CStringW& outputFolder, const CStringW& prefix, const CStringW& suffix);
