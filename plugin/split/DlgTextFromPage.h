// Defining a rectangle on a page: typed as four edges in a distance unit,
// drawn on a preview of a sample page, or taken from the host's text
// selection. The rectangle is in points from the top-left corner of the
// page's crop box, y downwards, with Left <= Right and Top <= Bottom.
#pragma once

#include "DialogIds.h"
#include "HostAPI.h"
#include "base/CString.h"
#include "controls/PageViewControl.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"

class CDlgTextFromPage : public CDialog {
 public:
  enum { IDD = IDD_TEXT_FROM_PAGE };
  // Distance units of the unit box (its item data).
  enum { UnitInches = 0, UnitCentimeters = 1, UnitMillimeters = 2, UnitPoints = 3 };

  explicit CDlgTextFromPage(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;

  ASFixedRect m_rect{0, 0, 0, 0};
  CStringA m_caption;
  bool m_noDocument = false;
  double m_bottom = 0;
  double m_top = 0;
  double m_left = 0;
  double m_right = 0;
  PDDoc m_document = nullptr;
  CStringA m_message;
  CPageViewControl m_preview;
  int m_pageNumber = 1;
  CStringA m_infoText;
  int m_combine = 0;
  bool m_combineEnabled = false;

  // The unit the dialog opens with: the one chosen at the last OK.
  static int StoredUnit();

  void OnEdgeChanged();
  void OnPageChanged();
  void OnSetFromSelectedText();
  void OnZoomTool();
  void OnAreaTool();
  void OnWholePage();
  BOOL OnToolTipText(UINT id, NMHDR* header, LRESULT* result);

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  int SelectedUnit() const;
  void RectFromEdits();
  void EditsFromRect();
  void ShowRectOnPreview();
  void RefreshInfoText();
  void AreaDrawn(const ASFixedRect& pageRect, int pageIndex);
  static void AreaDrawnCallback(const ASFixedRect& area, int pageIndex, void* data);
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_units;
  CSpinButtonCtrl m_spin;
  bool m_ready = false;
};
