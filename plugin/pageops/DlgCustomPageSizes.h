// The custom output areas of dividing pages: the ordered list of areas
// drawn over the sample page, and the dialog that enters one area by its
// lower-left corner and size in a unit of the user's choice.
#pragma once

#include "DialogIds.h"
#include "controls/PaperSizeControl.h"
#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "pageops/DividePagesSettings.h"

// Fills a paper-size diagram with the input page (width by height points,
// as shown) and the numbered output areas over it; the area at index
// selected (none when -1) is marked.
void ShowOutputAreas(CPaperSizeControl& diagram, double width, double height, const CFixedRectArray& areas,
                     INT_PTR selected);

class CDlgCustomPageSizes : public CDialog {
 public:
  enum { IDD = IDD_CUSTOM_PAGE_SIZES };

  explicit CDlgCustomPageSizes(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;

  // Set by the caller: the sample page's crop box and rotation (shown only)
  // and the areas, in points on the page as displayed.
  ASFixedRect m_inputPage{0, 0, 0, 0};
  ASInt16 m_rotation = 0;
  CFixedRectArray m_areas;

  void RefreshList(int selected);
  void UpdateButtons();
  void OnAdd();
  void OnEdit();
  void OnDelete();
  void OnMoveUp();
  void OnMoveDown();
  void OnSelChange();
  void OnSelCancel();

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  // The area entered in the one-area dialog; false on cancel.
  bool AskArea(double x, double y, double width, double height, ASFixedRect& area);
  void DisplayedSize(double& width, double& height) const;

  CListBox m_list;
  CPaperSizeControl m_diagram;
};

class CDlgAddOutputPage : public CDialog {
 public:
  enum { IDD = IDD_ADD_OUTPUT_PAGE };

  explicit CDlgAddOutputPage(CWnd* parent = nullptr);

  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnUnitsChange();

  // In points before and after the dialog; in m_unit while it is open.
  double m_x = 0, m_y = 0, m_width = 0, m_height = 0;
  int m_unit = 3;

 protected:
  void DoDataExchange(CDataExchange* dx) override;
  DECLARE_MESSAGE_MAP()

 private:
  CComboBox m_units;
};
