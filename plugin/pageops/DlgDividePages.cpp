/*
 * Edits a CDividePagesSettings and shows its effect on a sample page of the active document.
 * SettingsToControls puts the settings on screen, and ControlsToSettings checks the page range and
 * reads the choices back before OK or a save. Parts of m_settings change earlier than that: the
 * input page and OutputPages are updated in place while the preview, the sample page or the custom
 * areas change. UpdateControls then enables what the current choices allow. m_filling is shared by
 * the code that writes to controls and the edit handlers, so that the dialog's own writes are not
 * taken for typing.
 */
#include "pageops/DlgDividePages.h"

#include <algorithm>

#include "DialogIds.h"
#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/Geometry.h"
#include "pageops/DlgCustomPageSizes.h"
#include "win/WinUser.h"

namespace {

constexpr int kPreview = IDC_DP_PREVIEW;
constexpr int kDefineCustom = IDC_DP_DEFINE_CUSTOM;
constexpr int kAllPages = IDC_DP_ALL_PAGES;
constexpr int kCurrentPage = IDC_DP_CURRENT_PAGE;
constexpr int kPagesFrom = IDC_DP_PAGES_FROM;
constexpr int kFrom = IDC_DP_FROM;
constexpr int kTo = IDC_DP_TO;
constexpr int kDiagram = IDC_DP_DIAGRAM;
constexpr int kCount = IDC_DP_COUNT;
constexpr int kDimensions = IDC_DP_DIMENSIONS;
constexpr int kOrientationText = IDC_DP_ORIENTATION_TEXT;
constexpr int kPaperSize = IDC_DP_PAPER_SIZE;
constexpr int kMode = IDC_DP_MODE;
constexpr int kSampleEdit = IDC_DP_SAMPLE_PAGE;
constexpr int kSpin = IDC_DP_SAMPLE_SPIN;
constexpr int kOrientation = IDC_DP_ORIENTATION;
constexpr int kLoad = IDC_DP_LOAD;
constexpr int kSave = IDC_DP_SAVE;
constexpr int kHelpLink = IDC_DP_LEARN_MORE;
constexpr char kFilter[] = "Divide Pages Settings (*.apd)|*.apd; *.apd|All Files (*.*)|*.*||";

// The number in an edit; 0 for an empty or unreadable one.
int EditNumber(CWnd* dialog, int id) {
  BOOL ok = FALSE;
  const int value = static_cast<int>(dialog->GetDlgItemInt(id, &ok, TRUE));
  // Zero lies below the first page number, so an empty edit fails the same "< 1" tests as a number
  // that is too small.
  return ok ? value : 0;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDividePages, CDialog)
ON_CBN_SELCHANGE(kMode, &CDlgDividePages::OnModeChange)
ON_CBN_SELCHANGE(kCount, &CDlgDividePages::OnModeChange)
ON_BN_CLICKED(kAllPages, &CDlgDividePages::OnRadio)
ON_BN_CLICKED(kCurrentPage, &CDlgDividePages::OnRadio)
ON_BN_CLICKED(kPagesFrom, &CDlgDividePages::OnRadio)
ON_EN_CHANGE(kFrom, &CDlgDividePages::OnRadio)
ON_EN_CHANGE(kTo, &CDlgDividePages::OnRadio)
ON_EN_CHANGE(kSampleEdit, &CDlgDividePages::OnSamplePageChange)
ON_BN_CLICKED(kDefineCustom, &CDlgDividePages::OnDefineCustomPages)
ON_BN_CLICKED(kSave, &CDlgDividePages::OnSave)
ON_BN_CLICKED(kLoad, &CDlgDividePages::OnLoad)
END_MESSAGE_MAP()

CDlgDividePages::CDlgDividePages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgDividePages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kMode, m_mode);
  DDX_Control(dx, kCount, m_count);
  DDX_Control(dx, kOrientation, m_orientation);
  DDX_Control(dx, kSpin, m_spin);
}

// Asks for the active document at each call instead of keeping a count. No document and a negative
// count from the host both come out as 0, which callers take as "nothing to preview".
int CDlgDividePages::PageCount() const {
  PDDoc doc = GetActivePDDoc();
  return doc ? std::max(PDDocGetNumPages(doc), 0) : 0;
}

BOOL CDlgDividePages::OnInitDialog() {
  // Raised before the controls are filled: setting the edits sends change notifications, and the
  // handlers would act on a half-built dialog.
  m_filling = true;
  CDialog::OnInitDialog();
  AddComboBoxItem(m_mode.m_hWnd, "Automatic", 0);
  AddComboBoxItem(m_mode.m_hWnd, "Custom", 1);
  // The item data, not the label, is what NumAutoOutputPage holds and ComputeAutomaticAreas
  // receives: 1 for two parts, 2 for four.
  AddComboBoxItem(m_count.m_hWnd, "2", 1);
  AddComboBoxItem(m_count.m_hWnd, "4", 2);
  AddComboBoxItem(m_orientation.m_hWnd, "Both Landscape and Portrait Pages", 0);
  // Data and list position differ here (landscape is second but has 2), so the selection has to be
  // made and read by item data, not by index.
  AddComboBoxItem(m_orientation.m_hWnd, "Only Landscape Pages", 2);
  AddComboBoxItem(m_orientation.m_hWnd, "Only Portrait Pages", 1);
  m_spin.SetBuddy(GetDlgItem(kSampleEdit));
  const int pages = PageCount();
  m_spin.SetRange32(1, std::max(pages, 1));
  m_preview.SubclassDlgItem(kPreview, this);
  m_preview.m_pdDoc = GetActivePDDoc();
  m_diagram.SubclassDlgItem(kDiagram, this);
  if (m_helpLink.SubclassDlgItem(kHelpLink, this))
    SetUpHelpLink(m_helpLink, "DividingPages.htm",
                  "Click to open a help article that explains how to use this operation");
  // Without a document there is no sample page, so the dialog tells the user and cancels itself
  // before the settings reach the controls.
  if (pages == 0) {
    EnableDlgItem(m_hWnd, kSpin, false);
    EnableDlgItem(m_hWnd, kSampleEdit, false);
    m_filling = false;
    AVAlertNote(
        "Please open a sample input document before configuring this command. Use \"File > Open...\" menu to load a "
        "PDF document that has the same page dimensions as files you want to process.");
    EndDialog(IDCANCEL);
    return TRUE;
  }
  // The early return above ensures at least one page, which std::clamp needs for its bounds to be
  // in order. A sample page of 9 in a 4-page document becomes 4.
  m_samplePage = std::clamp(m_samplePage, 1, pages);
  SetDlgItemInt(kSampleEdit, static_cast<UINT>(m_samplePage), FALSE);
  m_spin.SetPos32(m_samplePage);
  SettingsToControls();
  m_filling = false;
  return TRUE;
}

void CDlgDividePages::SelectComboItem(CComboBox& combo, int data) {
  // A value that no item carries clears the selection, so that the combo does not go on showing an
  // earlier choice.
  if (!SelectComboItemByData(combo.m_hWnd, static_cast<DWORD_PTR>(data))) combo.SetCurSel(-1);
}

void CDlgDividePages::SettingsToControls() {
  // The old flag is put back at the end instead of being cleared: OnInitDialog calls this with the
  // flag already raised and lowers it itself, while OnLoad calls it with the flag down.
  const bool filling = m_filling;
  m_filling = true;
  SelectComboItem(m_mode, m_settings.PageDivisionMode);
  SelectComboItem(m_count, m_settings.NumAutoOutputPage);
  SelectComboItem(m_orientation, m_settings.OrientationSubSet);
  // Has to follow the combo selections, because it reads the mode and the part count from the
  // combos and not from m_settings.
  UpdatePreview();
  const int radio = m_settings.PageSelection == 1   ? kCurrentPage
                    : m_settings.PageSelection == 2 ? kPagesFrom
                                                    : kAllPages;
  CheckRadioButton(kAllPages, kPagesFrom, radio);
  // Pages are stored from 0 and shown from 1, so a StartPage of 0 appears as 1.
  SetDlgItemInt(kFrom, static_cast<UINT>(m_settings.StartPage + 1), TRUE);
  SetDlgItemInt(kTo, static_cast<UINT>(m_settings.EndPage + 1), TRUE);
  m_copyCropMargins = m_settings.CopyCropMargins;
  m_filling = filling;
  UpdateControls();
}

// OK needs at least one output area and, when a page range is chosen, two numbers of 1 or more.
// The upper limit is left to ControlsToSettings, which can explain it in a message.
void CDlgDividePages::UpdateControls() {
  const bool automatic = GetComboSelItemData(m_mode.m_hWnd, 0) == 0;
  EnableDlgItem(m_hWnd, kCount, automatic);
  EnableDlgItem(m_hWnd, kDefineCustom, !automatic);
  bool ok = m_settings.OutputPages.GetSize() > 0;
  const bool range = IsDlgButtonChecked(kPagesFrom) == BST_CHECKED;
  EnableDlgItem(m_hWnd, kFrom, range);
  EnableDlgItem(m_hWnd, kTo, range);
  if (range && (EditNumber(this, kFrom) < 1 || EditNumber(this, kTo) < 1)) ok = false;
  EnableDlgItem(m_hWnd, IDOK, ok);
  const bool document = PageCount() > 0;
  for (int id : {kSpin, kSampleEdit, kCurrentPage}) EnableDlgItem(m_hWnd, id, document);
}

void CDlgDividePages::UpdatePreview() {
  const int pages = PageCount();
  // A page size already in the settings, such as one from a loaded profile, is kept. The sample
  // page supplies it when a side is under one point.
  if ((static_cast<int>(m_settings.GetInputPageWidth()) < 1 || static_cast<int>(m_settings.GetInputPageHeight()) < 1) &&
      pages > 0)
    m_settings.SetInputPageFromDocument(GetActivePDDoc(), m_samplePage - 1);
  double width = m_settings.GetInputPageWidth(), height = m_settings.GetInputPageHeight();
  const int rotation = m_settings.InputPageRotation;
  const char* orientation = rotation == 0     ? "0 degrees (Portrait)"
                            : rotation == 90  ? "90 degrees (Landscape)"
                            : rotation == 180 ? "180 degrees (Portrait)"
                            : rotation == 270 ? "270 degrees (Landscape)"
                                              : nullptr;
  if (orientation) SetDlgItemText(kOrientationText, orientation);
  const int unrotatedWidth = static_cast<int>(width), unrotatedHeight = static_cast<int>(height);
  // The stored size is that of the unrotated page, so a quarter turn swaps the sides for the text
  // and the diagram: 612 x 792 at 90 degrees is shown as 792 x 612.
  if (rotation == 90 || rotation == 270) std::swap(width, height);
  const int unit = GetHostPageUnits();
  CStringA text;
  text.Format("%4.1f x %4.1f %s", PointsToUnits(width, unit), PointsToUnits(height, unit), GetUnitName(unit));
  SetDlgItemText(kDimensions, text);

  int id = 0, w = 0, h = 0;
  CStringW name;
  // The shorter side goes first, so that a sheet is matched to the same paper size whichever way
  // it lies.
  const int nearest =
      FindNearestPaperSize(std::min(unrotatedWidth, unrotatedHeight), std::max(unrotatedWidth, unrotatedHeight), 5);
  if (!GetPaperSizeInfo(FindPaperSizeIndex(nearest), id, w, h, name)) name = u"Custom Size";
  SetDlgItemText(kPaperSize, name);

  // The preview counts pages from 0 and gets -1 when there is no page to show.
  m_preview.m_nPageIndex = pages > 0 ? m_samplePage - 1 : -1;

  // Automatic mode recomputes OutputPages at each refresh and so replaces areas defined by hand;
  // custom mode leaves them as they are.
  if (GetComboSelItemData(m_mode.m_hWnd, 0) == 0)
    ComputeAutomaticAreas(m_settings, static_cast<int>(GetComboSelItemData(m_count.m_hWnd, 1)), m_settings.OutputPages);
  ShowOutputAreas(m_diagram, width, height, m_settings.OutputPages, -1);
  m_preview.Refresh();
  m_diagram.Invalidate();
}

void CDlgDividePages::OnModeChange() {
  // The preview goes first, since in automatic mode it fills OutputPages, whose size decides in
  // UpdateControls whether OK is enabled.
  UpdatePreview();
  UpdateControls();
}

void CDlgDividePages::OnRadio() {
  if (!m_filling) UpdateControls();
}

void CDlgDividePages::OnSamplePageChange() {
  if (m_filling) return;
  const int pages = PageCount();
  if (pages == 0) return;
  const int number = EditNumber(this, kSampleEdit);
  // A number out of range, or an emptied edit read as 0, is replaced by the last accepted page.
  // With page 3 shown in a 10-page document, typing 12 brings back 3.
  if (number < 1 || number > pages) {
    // Writing the edit sends another change notification, which would enter this handler again
    // without the flag.
    m_filling = true;
    SetDlgItemInt(kSampleEdit, static_cast<UINT>(m_samplePage), FALSE);
    m_filling = false;
    CStringA message;
    message.Format("Page number should be in the range: 1 - %d. Please enter a valid page number.", pages);
    AfxMessageBox(message, MB_OK);
  } else {
    m_samplePage = number;
  }
  // Unlike UpdatePreview, this takes the size and rotation from the document even when the
  // settings already have them.
  m_settings.SetInputPageFromDocument(GetActivePDDoc(), m_samplePage - 1);
  UpdatePreview();
}

// The custom dialog works on copies, and they go back into m_settings after OK alone. OutputPages
// is emptied first because Append adds to what is there.
void CDlgDividePages::OnDefineCustomPages() {
  CDlgCustomPageSizes custom(this);
  custom.m_inputPage = m_settings.InputPageSize;
  custom.m_rotation = m_settings.InputPageRotation;
  custom.m_areas.Append(m_settings.OutputPages);
  if (custom.DoModal() == IDOK) {
    m_settings.InputPageSize = custom.m_inputPage;
    m_settings.InputPageRotation = custom.m_rotation;
    m_settings.OutputPages.RemoveAll();
    m_settings.OutputPages.Append(custom.m_areas);
  }
  UpdatePreview();
  UpdateControls();
}

// Both page numbers are checked before the first assignment, so a refusal leaves m_settings as it
// was. With no document open the upper limit is not tested.
bool CDlgDividePages::ControlsToSettings() {
  const int pages = PageCount();
  const int start = EditNumber(this, kFrom), end = EditNumber(this, kTo);
  CStringA message;
  if (start < 1 || (pages > 0 && start > pages)) {
    message.Format("Starting page number is outside of the valid range (1...%d).", pages);
    AfxMessageBox(message, MB_OK);
    return false;
  }
  if (end < 1 || (pages > 0 && end > pages)) {
    message.Format("Ending page number is outside of the valid range (1...%d).", pages);
    AfxMessageBox(message, MB_OK);
    return false;
  }
  // Back to counting from 0: pages 1 to 3 are stored as 0 and 2.
  m_settings.StartPage = start - 1;
  m_settings.EndPage = end - 1;
  m_settings.PageSelection = IsDlgButtonChecked(kCurrentPage) == BST_CHECKED ? 1
                             : IsDlgButtonChecked(kPagesFrom) == BST_CHECKED ? 2
                                                                             : 0;
  m_settings.CopyCropMargins = m_copyCropMargins;
  m_settings.PageDivisionMode = static_cast<int>(GetComboSelItemData(m_mode.m_hWnd, 0));
  m_settings.NumAutoOutputPage = static_cast<int>(GetComboSelItemData(m_count.m_hWnd, 2));
  m_settings.OrientationSubSet = static_cast<int>(GetComboSelItemData(m_orientation.m_hWnd, 0));
  return true;
}

void CDlgDividePages::OnOK() {
  if (ControlsToSettings()) EndDialog(IDOK);
}

void CDlgDividePages::OnSave() {
  // Invalid page numbers stop the save before a file is asked for, so a profile is written from
  // the same checked values as OK accepts.
  if (!ControlsToSettings()) return;
  HostCab cab(ASCabNew());
  const bool stored = m_settings.SaveToSubCab(kDividePagesProfileKey, cab.get());
  CFileDialog chooser(FALSE, "apd", u"NewSettings", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, kFilter, this);
  // A failure to fill the cabinet is held back until a file name is chosen; cancelling the chooser
  // shows no message.
  if (chooser.DoModal() == IDOK && (!stored || !WriteCabToFile(chooser.GetPathName(), cab.get())))
    AVAlertNote("Can't save settings to a file. System error.");
}

void CDlgDividePages::OnLoad() {
  CFileDialog chooser(TRUE, nullptr, nullptr, OFN_HIDEREADONLY | OFN_FILEMUSTEXIST, kFilter, this);
  if (chooser.DoModal() != IDOK) return;
  // A null cabinet means that the file could not be read as one. A readable cabinet from which the
  // settings cannot be loaded gets its own message below, and the controls are refreshed only
  // after a successful load.
  HostCab cab(ReadCabFromFile(chooser.GetPathName()));
  if (!cab) {
    AVAlertNote("Invalid file format. Can't read settings from file.");
    return;
  }
  if (!m_settings.LoadFromSubCab(kDividePagesProfileKey, cab.get()))
    AVAlertNote("Corrupted or incorrect file format. Can't load settings.");
  else SettingsToControls();
}
