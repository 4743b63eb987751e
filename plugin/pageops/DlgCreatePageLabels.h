// The dialog of assigning page labels by text search: the numbering styles
// looked for, a custom pattern, the text put around each label, the page
// areas searched, and profiles of all of them.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/PageLabelSettings.h"

class CDlgCreatePageLabels : public CDialog {
 public:
  enum { IDD = IDD_CREATE_PAGE_LABELS };
  explicit CDlgCreatePageLabels(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Edited in place; read after OK.
  CPageLabelSettings m_settings;

  void RefreshAreaList();
  void UpdateControls();
  void SettingsToControls();
  void ControlsToSettings();

  void OnAddArea();
  void OnEditArea();
  void OnRemoveArea();
  void OnRemoveAll();
  void OnPatternHelp();
  void OnLoadSettings();
  void OnSaveSettings();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The area dialog over a rectangle; false when it is cancelled.
  bool EditArea(const char* caption, ASFixedRect& rect);
  CListBox m_areas;
  CHyperLink m_helpLink;
  CFont m_groupFont;
};
