// The settings dialog of dividing pages: automatic halves or quarters or
// custom areas, the pages to divide, an orientation filter, a preview of
// the sample page with its parts, and ".apd" profiles.
#pragma once

#include "DialogIds.h"
#include "controls/HyperLink.h"
#include "controls/PageViewControl.h"
#include "controls/PaperSizeControl.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/DividePagesSettings.h"

class CDlgDividePages : public CDialog {
 public:
  enum { IDD = IDD_DIVIDE_PAGES };

  explicit CDlgDividePages(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  CDividePagesSettings m_settings;
  // 1-based; the menu command sets the current page.
  int m_samplePage = 1;

  void SettingsToControls();
  bool ControlsToSettings();
  void UpdateControls();
  void UpdatePreview();
  void OnModeChange();
  void OnRadio();
  void OnSamplePageChange();
  void OnDefineCustomPages();
  void OnSave();
  void OnLoad();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  int PageCount() const;
  void SelectComboItem(CComboBox& combo, int data);

  CComboBox m_mode;
  CComboBox m_count;
  CComboBox m_orientation;
  CSpinButtonCtrl m_spin;
  CPageViewControl m_preview;
  CPaperSizeControl m_diagram;
  CHyperLink m_helpLink;
  bool m_copyCropMargins = false;
  bool m_filling = false;
};
