/*
 * Lets the user build an ordered list of output areas, shown as rows in a list box and drawn over
 * the input page in a diagram. The array m_areas is the master copy, in fixed-point points, and
 * list row i stands for m_areas[i]. A change edits the array, calls RefreshList with the row to
 * select, which rebuilds list and diagram, and then calls UpdateButtons. Adding and editing go
 * through AskArea, which runs a second dialog that takes and returns points but works in a chosen
 * unit while open.
 */
#include "pageops/DlgCustomPageSizes.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "document/Geometry.h"
#include "win/WinUser.h"

namespace {

constexpr int kList = IDC_CPS_LIST;
constexpr int kAdd = IDC_CPS_ADD;
constexpr int kEdit = IDC_CPS_EDIT;
constexpr int kDelete = IDC_CPS_DELETE;
constexpr int kMoveUp = IDC_CPS_MOVE_UP;
constexpr int kMoveDown = IDC_CPS_MOVE_DOWN;
constexpr int kDiagram = IDC_CPS_DIAGRAM;
constexpr int kInputSize = IDC_CPS_INPUT_SIZE;
constexpr int kX = IDC_AOP_X;
constexpr int kY = IDC_AOP_Y;
constexpr int kWidth = IDC_AOP_WIDTH;
constexpr int kHeight = IDC_AOP_HEIGHT;
constexpr int kUnits = IDC_AOP_UNITS;

double Points(ASFixed f) { return f / 65536.0; }
// Adds in 64 bits and clamps to the 32-bit range. 16.16 fixed point ends just below 32768, so
// 20000 + 20000 points gives the largest ASFixed and not a wrapped negative edge.
ASFixed AddSaturated(ASFixed a, ASFixed b) {
  const long long sum = static_cast<long long>(a) + b;
  return static_cast<ASFixed>(std::clamp<long long>(sum, INT32_MIN, INT32_MAX));
}

// Rounds to the nearest whole point, halves upwards: 100.5 is stored as 6586368, and adding 32768
// and shifting gives 101. The 64-bit sum cannot overflow near the top of the range.
int WholePoints(ASFixed f) { return static_cast<int>((static_cast<long long>(f) + 32768) >> 16); }

}  // namespace

void ShowOutputAreas(CPaperSizeControl& diagram, double width, double height, const CFixedRectArray& areas,
                     INT_PTR selected) {
  // Starting empty keeps repeated calls from piling up items; the page then takes item 0 and area
  // i takes item i + 1.
  diagram.m_Items.RemoveAll();
  PAPER_RECTANGLE page;
  page.top = static_cast<int>(height);
  page.right = static_cast<int>(width);
  page.label = "Input Page";
  page.fillColor = RGB(255, 255, 200);
  page.filled = TRUE;
  diagram.m_Items.Add(page);
  for (INT_PTR i = 0; i < areas.GetSize(); ++i) {
    const ASFixedRect& a = areas[i];
    PAPER_RECTANGLE item;
    item.left = WholePoints(a.left);
    item.top = WholePoints(a.top);
    item.right = WholePoints(a.right);
    item.bottom = WholePoints(a.bottom);
    item.label.Format("%d", static_cast<int>(i) + 1);
    item.fillColor = i == selected ? RGB(200, 255, 200) : RGB(255, 255, 255);
    item.filled = TRUE;
    diagram.m_Items.Add(item);
  }
}

// ---- Custom Paze Size -------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgCustomPageSizes, CDialog)
ON_BN_CLICKED(kAdd, &CDlgCustomPageSizes::OnAdd)
ON_BN_CLICKED(kEdit, &CDlgCustomPageSizes::OnEdit)
ON_BN_CLICKED(kDelete, &CDlgCustomPageSizes::OnDelete)
ON_BN_CLICKED(kMoveUp, &CDlgCustomPageSizes::OnMoveUp)
ON_BN_CLICKED(kMoveDown, &CDlgCustomPageSizes::OnMoveDown)
ON_LBN_DBLCLK(kList, &CDlgCustomPageSizes::OnEdit)
ON_LBN_SELCHANGE(kList, &CDlgCustomPageSizes::OnSelChange)
ON_LBN_SELCANCEL(kList, &CDlgCustomPageSizes::OnSelCancel)
END_MESSAGE_MAP()

CDlgCustomPageSizes::CDlgCustomPageSizes(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgCustomPageSizes::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kList, m_list);
}

// Only rotations of 90 and 270 swap the sides: a 612 by 792 crop box turned by 90 yields 792 by
// 612.
void CDlgCustomPageSizes::DisplayedSize(double& width, double& height) const {
  width = Points(m_inputPage.right - m_inputPage.left);
  height = Points(m_inputPage.top - m_inputPage.bottom);
  if (m_rotation == 90 || m_rotation == 270) std::swap(width, height);
}

BOOL CDlgCustomPageSizes::OnInitDialog() {
  // The base call runs DoDataExchange, which attaches m_list. RefreshList uses that list and the
  // subclassed diagram, so both steps come before it.
  CDialog::OnInitDialog();
  m_diagram.SubclassDlgItem(kDiagram, this);
  RefreshList(0);
  double width, height;
  DisplayedSize(width, height);
  const int unit = GetHostPageUnits();
  CStringA text;
  text.Format("Width: %3.1f %s, Height: %3.1f %s", PointsToUnits(width, unit), GetUnitName(unit),
              PointsToUnits(height, unit), GetUnitName(unit));
  SetDlgItemText(kInputSize, text);
  m_list.SetCurSel(0);
  UpdateButtons();
  return TRUE;
}

void CDlgCustomPageSizes::RefreshList(int selected) {
  double width, height;
  DisplayedSize(width, height);
  ShowOutputAreas(m_diagram, width, height, m_areas, selected);
  const int unit = GetHostPageUnits();
  m_list.ResetContent();
  for (INT_PTR i = 0; i < m_areas.GetSize(); ++i) {
    const ASFixedRect& a = m_areas[i];
    CStringA line;
    line.Format("Page %d, Origin: (%3.1f,%3.1f) Width: %3.1f %s, Height: %3.1f %s", static_cast<int>(i) + 1,
                Points(a.left), Points(a.bottom), PointsToUnits(Points(a.right - a.left), unit), GetUnitName(unit),
                PointsToUnits(Points(a.top - a.bottom), unit), GetUnitName(unit));
    m_list.AddString(line);
  }
  // ResetContent dropped the selection, so it is set again here; -1 leaves no row selected.
  // SetCurSel sends no LBN_SELCHANGE, so OnSelChange can call this method without being run again,
  // and callers must update the buttons themselves.
  m_list.SetCurSel(selected);
  m_diagram.Invalidate();
}

// Without a selection GetCurSel gives -1 and all four buttons go grey. In a list of three, row 0
// can only move down and row 2 only up.
void CDlgCustomPageSizes::UpdateButtons() {
  const int s = m_list.GetCurSel();
  const int n = m_list.GetCount();
  EnableDlgItem(m_hWnd, kDelete, s >= 0);
  EnableDlgItem(m_hWnd, kEdit, s >= 0);
  EnableDlgItem(m_hWnd, kMoveUp, s > 0);
  EnableDlgItem(m_hWnd, kMoveDown, s >= 0 && s < n - 1);
}

// On cancel, area is left untouched. An origin of 36, 36 with a size of 200 by 100 becomes left
// 36, top 136, right 236, bottom 36.
bool CDlgCustomPageSizes::AskArea(double x, double y, double width, double height, ASFixedRect& area) {
  CDlgAddOutputPage one(this);
  one.m_x = x;
  one.m_y = y;
  one.m_width = width;
  one.m_height = height;
  if (one.DoModal() != IDOK) return false;
  // The sums are formed after the conversion to fixed point.
  const ASFixed left = FixedFromDouble(one.m_x), bottom = FixedFromDouble(one.m_y);
  area = ASFixedRect{left, AddSaturated(bottom, FixedFromDouble(one.m_height)),
                     AddSaturated(left, FixedFromDouble(one.m_width)), bottom};
  return true;
}

void CDlgCustomPageSizes::OnAdd() {
  const double width = Points(m_inputPage.right - m_inputPage.left);
  const double height = Points(m_inputPage.top - m_inputPage.bottom);
  ASFixedRect area;
  // Proposes half the page, cut across its longer side: 612 by 792 offers 612 by 396, and 792 by
  // 612 offers 396 by 612.
  const bool wide = height < width;
  if (!AskArea(0, 0, wide ? width / 2 : width, wide ? height : height / 2, area)) return;
  m_areas.Add(area);
  RefreshList(static_cast<int>(m_areas.GetSize()) - 1);
  UpdateButtons();
}

void CDlgCustomPageSizes::OnEdit() {
  const int s = m_list.GetCurSel();
  if (s < 0 || s >= m_areas.GetSize()) return;
  const ASFixedRect& old = m_areas[s];
  ASFixedRect area;
  if (!AskArea(Points(old.left), Points(old.bottom), Points(old.right - old.left), Points(old.top - old.bottom), area))
    return;
  m_areas[s] = area;
  RefreshList(s);
  UpdateButtons();
}

void CDlgCustomPageSizes::OnDelete() {
  const int s = m_list.GetCurSel();
  if (s < 0 || s >= m_areas.GetSize()) return;
  m_areas.RemoveAt(s);
  // Select the row above the deleted one, the new first row when row 0 went, or none when the list
  // is now empty.
  RefreshList(m_areas.GetSize() == 0 ? -1 : s > 0 ? s - 1 : 0);
  UpdateButtons();
}

void CDlgCustomPageSizes::OnMoveUp() {
  const int s = m_list.GetCurSel();
  if (s <= 0 || s >= m_areas.GetSize()) return;
  std::swap(m_areas[s - 1], m_areas[s]);
  // The selection follows the moved area, so repeated clicks carry it further up.
  RefreshList(s - 1);
  UpdateButtons();
}

void CDlgCustomPageSizes::OnMoveDown() {
  const int s = m_list.GetCurSel();
  if (s < 0 || s >= m_areas.GetSize() - 1) return;
  std::swap(m_areas[s], m_areas[s + 1]);
  RefreshList(s + 1);
  UpdateButtons();
}

void CDlgCustomPageSizes::OnSelChange() {
  UpdateButtons();
  const int s = m_list.GetCurSel();
  if (s >= 0) RefreshList(s);
}

void CDlgCustomPageSizes::OnSelCancel() { UpdateButtons(); }

// ---- Add Page Description ---------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgAddOutputPage, CDialog)
ON_CBN_SELCHANGE(kUnits, &CDlgAddOutputPage::OnUnitsChange)
END_MESSAGE_MAP()

CDlgAddOutputPage::CDlgAddOutputPage(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgAddOutputPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kUnits, m_units);
  DDX_Text(dx, kX, m_x);
  DDX_Text(dx, kY, m_y);
  DDX_Text(dx, kWidth, m_width);
  DDX_Text(dx, kHeight, m_height);
}

BOOL CDlgAddOutputPage::OnInitDialog() {
  m_unit = GetHostPageUnits();
  // Convert before the base call, since its data exchange copies these fields into the edit boxes.
  // The same exchange attaches the combo box, which can therefore be filled only afterwards.
  m_x = PointsToUnits(m_x, m_unit);
  m_y = PointsToUnits(m_y, m_unit);
  m_width = PointsToUnits(m_width, m_unit);
  m_height = PointsToUnits(m_height, m_unit);
  CDialog::OnInitDialog();
  InitUnitsComboBox(m_units, m_unit);
  return TRUE;
}

void CDlgAddOutputPage::OnUnitsChange() {
  if (!UpdateData(TRUE)) return;
  const int unit = static_cast<int>(GetComboSelItemData(m_units.m_hWnd, static_cast<DWORD_PTR>(m_unit)));
  // Each value goes from the old unit to points and on to the new one, so m_unit must still hold
  // the old unit here and is replaced only after the loop.
  for (double* v : {&m_x, &m_y, &m_width, &m_height}) *v = PointsToUnits(UnitsToPoints(*v, m_unit), unit);
  m_unit = unit;
  UpdateData(FALSE);
}

void CDlgAddOutputPage::OnOK() {
  if (!UpdateData(TRUE)) return;
  // An area without width or height would give a page nothing can show.
  if (!(m_width > 0) || !(m_height > 0)) {
    AfxMessageBox("Page width and height must be greater than zero.", MB_OK);
    return;
  }
  const int unit = static_cast<int>(GetComboSelItemData(m_units.m_hWnd, static_cast<DWORD_PTR>(GetHostPageUnits())));
  for (double* v : {&m_x, &m_y, &m_width, &m_height}) *v = UnitsToPoints(*v, unit);
  // Close directly: the base OnOK would run the data exchange again and overwrite the converted
  // points with the numbers still shown in the edit boxes.
  EndDialog(IDOK);
}
