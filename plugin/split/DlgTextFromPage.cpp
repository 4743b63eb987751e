/*
 * Lets the user set one rectangle in three ways and keeps the edits, the preview and m_rect in
 * step; the caller reads m_rect after IDOK. Typed edges pass through RectFromEdits into m_rect and
 * on to the preview, while a drawn area or a text selection is converted from page to view
 * coordinates, stored in m_rect and returned to the edits by EditsFromRect. The shared flag
 * m_ready, false until OnInitDialog ends, makes the change handlers ignore notifications caused by
 * the dialog's own writes. Pages count from 1 in the edit but from 0 in the preview and the host.
 */
#include "split/DlgTextFromPage.h"

#include <algorithm>

#include "DialogIds.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/DistanceUnits.h"
#include "win/Profile.h"
#include "win/WinUser.h"

namespace {

constexpr char kProfileSection[] = "TextFromPage";
constexpr char kProfileUnits[] = "Units";
// Upper limit of a typed edge in whatever unit is selected, so the same number allows a longer
// distance in inches than in points.
constexpr double kMaxEdge = 100000.0;

// The unit number travels as the item data of its combo box entry, so selecting and reading go by
// this value, not by list position.
const struct {
  const char* text;
  int unit;
} kUnits[] = {{"Inches", 0}, {"Centimeters", 1}, {"Millimeters", 2}, {"Points", 3}};

// ASFixed is 16.16 fixed point: 4718592 / 65536 gives 72.0 points, which is one inch.
double ToDouble(ASFixed f) { return f / 65536.0; }

// Acquires a page of the document; false when the document has no such
// page.
bool AcquirePage(PDDoc document, int index, CAcrobatPage& page) {
  // A negative index does occur: the preview holds -1 without a document, and a page edit of 0
  // arrives here as -1.
  if (!document || index < 0) return false;
  CAcrobatDoc wrapper(document, true);
  return index < wrapper.GetPageCount() && wrapper.GetPage(page, index);
}

}  // namespace

// A change of unit shares the handler of the edges: the typed numbers stay and are read in the new
// unit, so a 1 that meant 72 points under inches means 1 point under points.
BEGIN_MESSAGE_MAP(CDlgTextFromPage, CDialog)
ON_EN_CHANGE(IDC_TFP_LEFT, &CDlgTextFromPage::OnEdgeChanged)
ON_EN_CHANGE(IDC_TFP_RIGHT, &CDlgTextFromPage::OnEdgeChanged)
ON_EN_CHANGE(IDC_TFP_TOP, &CDlgTextFromPage::OnEdgeChanged)
ON_EN_CHANGE(IDC_TFP_BOTTOM, &CDlgTextFromPage::OnEdgeChanged)
ON_CBN_SELCHANGE(IDC_TFP_UNITS, &CDlgTextFromPage::OnEdgeChanged)
ON_EN_CHANGE(IDC_TFP_PAGE, &CDlgTextFromPage::OnPageChanged)
ON_BN_CLICKED(IDC_TFP_FROM_SELECTION, &CDlgTextFromPage::OnSetFromSelectedText)
ON_BN_CLICKED(IDC_TFP_ZOOM_TOOL, &CDlgTextFromPage::OnZoomTool)
ON_BN_CLICKED(IDC_TFP_AREA_TOOL, &CDlgTextFromPage::OnAreaTool)
ON_BN_CLICKED(IDC_TFP_WHOLE_PAGE, &CDlgTextFromPage::OnWholePage)
ON_NOTIFY_EX_RANGE(TTN_NEEDTEXT, 0, 0xFFFF, &CDlgTextFromPage::OnToolTipText)
END_MESSAGE_MAP()

CDlgTextFromPage::CDlgTextFromPage(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

// Gives 0, inches, when no unit has been stored yet.
int CDlgTextFromPage::StoredUnit() { return int(win::GetProfileInt(kProfileSection, kProfileUnits, 0)); }

// Each DDV check has to follow the DDX of its own edit directly, because a range failure is
// reported against the control exchanged last. The unit box is attached here too, so SelectedUnit
// depends on a first exchange having run.
void CDlgTextFromPage::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_TFP_UNITS, m_units);
  DDX_Control(dx, IDC_TFP_PAGE_SPIN, m_spin);
  DDX_Text(dx, IDC_TFP_BOTTOM, m_bottom);
  DDV_MinMaxDouble(dx, m_bottom, 0.0, kMaxEdge);
  DDX_Text(dx, IDC_TFP_TOP, m_top);
  DDV_MinMaxDouble(dx, m_top, 0.0, kMaxEdge);
  DDX_Text(dx, IDC_TFP_LEFT, m_left);
  DDV_MinMaxDouble(dx, m_left, 0.0, kMaxEdge);
  DDX_Text(dx, IDC_TFP_RIGHT, m_right);
  DDV_MinMaxDouble(dx, m_right, 0.0, kMaxEdge);
  DDX_Text(dx, IDC_TFP_MESSAGE, m_message);
  DDX_Text(dx, IDC_TFP_PAGE, m_pageNumber);
  DDX_Text(dx, IDC_TFP_INFO, m_infoText);
  DDX_Check(dx, IDC_TFP_COMBINE, m_combine);
}

BOOL CDlgTextFromPage::OnInitDialog() {
  CDialog::OnInitDialog();
  m_preview.SubclassDlgItem(IDC_TFP_PREVIEW, this);
  // A document set by the caller before DoModal wins; the active one is only the fallback.
  if (!m_document) {
    AVDoc active = AVAppGetActiveDoc();
    m_document = active ? AVDocGetPDDoc(active) : nullptr;
  }
  int size = 16;
  GetIconSizeForScreen(size);
  const int toolIcons[][2] = {{IDC_TFP_ZOOM_TOOL, 173}, {IDC_TFP_WHOLE_PAGE, 174}, {IDC_TFP_AREA_TOOL, 175}};
  for (const auto& tool : toolIcons) {
    // LR_SHARED leaves the icon owned by the system, so the dialog must not destroy it.
    HANDLE icon = LoadImageA(GetModuleInstance(), MAKEINTRESOURCEA(tool[1]), IMAGE_ICON, size, size, LR_SHARED);
    ::SendMessageA(::GetDlgItem(m_hWnd, tool[0]), BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon));
  }
  CheckDlgButton(IDC_TFP_AREA_TOOL, BST_CHECKED);
  ::SendMessageA(::GetDlgItem(m_hWnd, IDC_TFP_WARNING_ICON), STM_SETICON,
                 reinterpret_cast<WPARAM>(LoadIconA(nullptr, IDI_WARNING)), 0);
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);

  m_units.ResetContent();
  for (const auto& u : kUnits) AddComboBoxItem(m_units, u.text, DWORD_PTR(u.unit));
  // The unit has to be selected before EditsFromRect, which converts m_rect into the selected
  // unit.
  SelectComboItemByData(m_units, DWORD_PTR(StoredUnit()));
  EditsFromRect();

  m_spin.SetBuddy(GetDlgItem(IDC_TFP_PAGE));
  if (m_document) {
    CAcrobatDoc wrapper(m_document, true);
    m_preview.m_pdDoc = m_document;
    m_preview.m_nPageIndex = m_pageNumber - 1;
    m_preview.m_bShowMarkedArea = TRUE;
    m_preview.m_bSelectionAllowed = TRUE;
    // The callback is a static function, so the dialog passes itself as client data and
    // AreaDrawnCallback casts it back.
    m_preview.m_pfnSelectionCallback = &CDlgTextFromPage::AreaDrawnCallback;
    m_preview.m_pSelectionClientData = this;
    m_spin.SetRange32(1, wrapper.GetPageCount());
  } else {
    for (int id : {IDC_TFP_PAGE_SPIN, IDC_TFP_PREVIEW, IDC_TFP_PAGE, IDC_TFP_FROM_SELECTION})
      if (CWnd* w = GetDlgItem(id)) w->EnableWindow(FALSE);
    // With -1 no page can be acquired, and m_noDocument makes RefreshInfoText explain the missing
    // preview instead of reporting a page without text.
    m_preview.m_nPageIndex = -1;
    m_noDocument = true;
  }
  m_preview.m_hZoomCursor = LoadCursorA(GetModuleInstance(), MAKEINTRESOURCEA(176));
  if (CWnd* combine = GetDlgItem(IDC_TFP_COMBINE)) combine->EnableWindow(m_combineEnabled);
  // Writing the edits raises change notifications; m_ready is still false here, so they cannot
  // alter m_rect halfway through.
  UpdateData(FALSE);
  ShowRectOnPreview();
  RefreshInfoText();
  m_ready = true;
  return TRUE;
}

int CDlgTextFromPage::SelectedUnit() const { return int(GetComboSelItemData(m_units.m_hWnd, 0)); }

// Sorts each pair of edges, so the rectangle is ordered even if the user types them the wrong way
// round: left 3 and right 1 in inches give 72 and 216 points. The edits themselves are not
// reordered.
void CDlgTextFromPage::RectFromEdits() {
  int unit = SelectedUnit();
  m_rect.left = FixedFromDouble(DistanceUnitsToPoints(std::min(m_left, m_right), unit));
  m_rect.right = FixedFromDouble(DistanceUnitsToPoints(std::max(m_left, m_right), unit));
  m_rect.top = FixedFromDouble(DistanceUnitsToPoints(std::min(m_top, m_bottom), unit));
  m_rect.bottom = FixedFromDouble(DistanceUnitsToPoints(std::max(m_top, m_bottom), unit));
}

// Fills only the members; the caller must follow with UpdateData(FALSE) to show them.
void CDlgTextFromPage::EditsFromRect() {
  int unit = SelectedUnit();
  double left = PointsToDistanceUnits(ToDouble(m_rect.left), unit);
  double right = PointsToDistanceUnits(ToDouble(m_rect.right), unit);
  double top = PointsToDistanceUnits(ToDouble(m_rect.top), unit);
  double bottom = PointsToDistanceUnits(ToDouble(m_rect.bottom), unit);
  m_left = std::min(left, right);
  m_right = std::max(left, right);
  m_top = std::min(top, bottom);
  m_bottom = std::max(top, bottom);
}

// Converts m_rect from view to page coordinates for the page the preview is on. If the page or the
// conversion fails, the previous marked area stays.
void CDlgTextFromPage::ShowRectOnPreview() {
  if (!m_document) return;
  CAcrobatPage page;
  ASFixedRect pageRect;
  if (!AcquirePage(m_document, m_preview.m_nPageIndex, page) || !page.ViewToPageRect(m_rect, pageRect)) return;
  m_preview.m_MarkedArea = pageRect;
  m_preview.Refresh();
}

void CDlgTextFromPage::RefreshInfoText() {
  bool warn = true;
  if (!m_document && m_noDocument) {
    m_infoText =
        "No sample page preview is available in the batch mode. Open a sample document before using this dialog.";
  } else if (m_preview.PageHasText()) {
    m_infoText = "The current sample page has searchable text elements.";
    warn = false;
  } else {
    m_infoText =
        "The current sample page has no searchable text elements. It is not possible to extract any text from this "
        "page.";
  }
  // The text is kept in m_infoText as well as in the control, because a later UpdateData(FALSE)
  // writes the member back over the control.
  SetDlgItemText(IDC_TFP_INFO, m_infoText);
  if (CWnd* icon = GetDlgItem(IDC_TFP_WARNING_ICON)) icon->ShowWindow(warn ? SW_SHOW : SW_HIDE);
}

void CDlgTextFromPage::OnEdgeChanged() {
  if (!m_ready) return;
  m_ready = false;
  // When the exchange fails, for example on an edge out of range, m_rect and the preview keep
  // their last good state.
  if (UpdateData(TRUE)) {
    RectFromEdits();
    ShowRectOnPreview();
  }
  m_ready = true;
}

void CDlgTextFromPage::OnPageChanged() {
  if (!m_ready) return;
  m_ready = false;
  if (UpdateData(TRUE) && m_document) {
    CAcrobatPage page;
    // A number outside the document leaves the preview on its current page. Otherwise the index
    // must be set before ShowRectOnPreview, which uses it to choose the page for the conversion.
    if (AcquirePage(m_document, m_pageNumber - 1, page)) {
      m_preview.m_nPageIndex = m_pageNumber - 1;
      ShowRectOnPreview();
    }
  }
  RefreshInfoText();
  m_ready = true;
}

void CDlgTextFromPage::AreaDrawnCallback(const ASFixedRect& area, int pageIndex, void* data) {
  static_cast<CDlgTextFromPage*>(data)->AreaDrawn(area, pageIndex);
}

// Brings an area drawn on the preview back to m_rect and the edits. The marked area is not set
// again, as it came from there.
void CDlgTextFromPage::AreaDrawn(const ASFixedRect& pageRect, int pageIndex) {
  CAcrobatPage page;
  ASFixedRect view;
  if (!AcquirePage(m_document, pageIndex, page) || !page.PageToViewRect(pageRect, view)) return;
  m_rect = view;
  EditsFromRect();
  // Without the guard the first edit written would trigger OnEdgeChanged, which would read the
  // remaining edits with their old values.
  m_ready = false;
  UpdateData(FALSE);
  m_ready = true;
}

void CDlgTextFromPage::OnSetFromSelectedText() {
  if (!m_document) return;
  AVDoc active = AVAppGetActiveDoc();
  if (!active) {
    AVAlertNote("No valid document is available. Please open a document and try again.");
    return;
  }
  // The type must be checked before the cast below: only a selection of type "Text" is a
  // PDTextSelect.
  if (AVDocGetSelectionType(active) != ASAtomFromString("Text") || !AVDocGetSelection(active)) {
    AVAlertNote(
        "No valid text selection is available. Close all dialogs and use \"Select Text\" tool to select text in "
        "the document view and then try again.");
    return;
  }
  auto selection = static_cast<PDTextSelect>(AVDocGetSelection(active));
  ASFixedRect bounds;
  PDTextSelectGetBoundingRect(selection, &bounds);
  CAcrobatPage page;
  ASFixedRect view;
  // The conversion uses the page the selection lies on, which need not be the sample page. Only
  // the rectangle is taken over; the preview stays on its page.
  if (!AcquirePage(AVDocGetPDDoc(active), PDTextSelectGetPage(selection), page) || !page.PageToViewRect(bounds, view))
    return;
  m_rect = view;
  EditsFromRect();
  m_ready = false;
  UpdateData(FALSE);
  m_ready = true;
  ShowRectOnPreview();
}

// The two tool buttons exclude each other by hand here and in OnAreaTool, so a change to one
// handler needs its counterpart in the other.
void CDlgTextFromPage::OnZoomTool() {
  m_preview.m_bZoomMode = TRUE;
  CheckDlgButton(IDC_TFP_AREA_TOOL, BST_UNCHECKED);
  CheckDlgButton(IDC_TFP_ZOOM_TOOL, BST_CHECKED);
}

void CDlgTextFromPage::OnAreaTool() {
  m_preview.m_bZoomMode = FALSE;
  CheckDlgButton(IDC_TFP_AREA_TOOL, BST_CHECKED);
  CheckDlgButton(IDC_TFP_ZOOM_TOOL, BST_UNCHECKED);
}

void CDlgTextFromPage::OnWholePage() {
  m_preview.ClearSelection();
  m_preview.Refresh();
}

BOOL CDlgTextFromPage::OnToolTipText(UINT, NMHDR* header, LRESULT* result) {
  auto* info = reinterpret_cast<NMTTDISPINFOA*>(header);
  UINT_PTR id = header->idFrom;
  // With TTF_IDISHWND set, idFrom holds the window handle of the tool and not its control ID.
  if (info->uFlags & TTF_IDISHWND) id = UINT_PTR(::GetDlgCtrlID(reinterpret_cast<HWND>(header->idFrom)));
  const char* text = nullptr;
  switch (id) {
    case IDC_TFP_ZOOM_TOOL: text = "Use this tool to zoom in page content"; break;
    case IDC_TFP_WHOLE_PAGE: text = "Press this button to display whole page in the preview window"; break;
    case IDC_TFP_AREA_TOOL: text = "Use this tool to specify an area on the page"; break;
    default: return FALSE;
  }
  // The tooltip keeps this pointer after the handler returns, which works because the texts are
  // string literals.
  info->lpszText = const_cast<char*>(text);
  if (result) *result = 0;
  return TRUE;
}

void CDlgTextFromPage::OnOK() {
  if (!UpdateData(TRUE)) return;
  // The result is computed from the edits once more, so a drawn rectangle also passes through
  // their text. The unit is stored only on this path; Cancel leaves the old one.
  RectFromEdits();
  win::WriteProfileInt(kProfileSection, kProfileUnits, SelectedUnit());
  CheckProfileWrites();
  EndDialog(IDOK);
}
