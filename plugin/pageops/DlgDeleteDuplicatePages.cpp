/*
 * Shows the duplicates found as a two-level tree and gathers the ticked pages for the caller.
 * FillTree turns m_entries into items whose item data is the zero-based page index, and the
 * selection handler reads that index back to fill the two page views. The check boxes hold the
 * user's choice while the dialog is open; CollectAllCheckedPages copies it into m_pages, and OnOK
 * and extraction call it first. FillTree borrows the same set to note which duplicates are already
 * listed, so the set is meaningful to the caller only after OK.
 */
#include "pageops/DlgDeleteDuplicatePages.h"

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "pageops/DuplicatePagesReport.h"
#include "reports/HtmlReportFile.h"
#include "win/WinUser.h"

namespace {

constexpr int kTree = IDC_DDP_TREE;
constexpr int kLeftView = IDC_DDP_LEFT_VIEW;
constexpr int kRightView = IDC_DDP_RIGHT_VIEW;
constexpr int kLeftCaption = IDC_DDP_LEFT_CAPTION;
constexpr int kRightCaption = IDC_DDP_RIGHT_CAPTION;
constexpr int kHelpLink = IDC_DDP_HELP_LINK;

int ItemPage(const CTreeCtrl& tree, HTREEITEM item) { return static_cast<int>(tree.GetItemData(item)); }

CStringW EntryText(const DuplicatePageEntry& entry) {
  CStringW text;
  const CStringW& label = entry.duplicateLabel;
  // A mismatch count of 0 hides the similarity. The percentage is cut, not rounded, so 0.987 shows
  // as 98%.
  if (entry.mismatchingWords != 0)
    text.Format(u"Page %s, similarity %d%%, mismatch %d word(s)", label.GetString(),
                static_cast<int>(entry.similarity * 100.0), entry.mismatchingWords);
  else text.Format(u"Page %s (duplicate)", label.GetString());
  if (!entry.note.IsEmpty()) text += entry.note;
  return text;
}

}  // namespace

BEGIN_MESSAGE_MAP(CDlgDeleteDuplicatePages, CDialog)
ON_BN_CLICKED(IDC_DDP_CHECK_ALL, &CDlgDeleteDuplicatePages::OnCheckAll)
ON_BN_CLICKED(IDC_DDP_UNCHECK_ALL, &CDlgDeleteDuplicatePages::OnUncheckAll)
ON_BN_CLICKED(IDC_DDP_BOOKMARK, &CDlgDeleteDuplicatePages::OnBookmarkPages)
ON_BN_CLICKED(IDC_DDP_EXTRACT, &CDlgDeleteDuplicatePages::OnExtractPages)
ON_BN_CLICKED(IDC_DDP_SAVE_REPORT, &CDlgDeleteDuplicatePages::OnSaveReport)
ON_NOTIFY(TVN_SELCHANGED, IDC_DDP_TREE, &CDlgDeleteDuplicatePages::OnSelectionChanged)
ON_WM_SIZE()
END_MESSAGE_MAP()

CDlgDeleteDuplicatePages::CDlgDeleteDuplicatePages(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgDeleteDuplicatePages::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, kTree, m_tree);
}

BOOL CDlgDeleteDuplicatePages::OnInitDialog() {
  CDialog::OnInitDialog();
  m_document = GetActivePDDoc();
  m_leftView.SubclassDlgItem(kLeftView, this);
  m_rightView.SubclassDlgItem(kRightView, this);
  // The views get their document before FillTree runs, because selecting the first child there
  // already leads to ShowPages through the selection handler.
  for (CPageViewControl* view : {&m_leftView, &m_rightView}) {
    view->m_pdDoc = m_document;
    view->m_nPageIndex = -1;
  }
  if (m_helpLink.SubclassDlgItem(kHelpLink, this))
    SetUpHelpLink(m_helpLink, "FindDuplicatePages.htm",
                  "Click to open a help topic that explains how to use this operation");
  // Switching the check boxes off and on makes them work on every system.
  m_tree.ModifyStyle(TVS_CHECKBOXES, 0);
  m_tree.ModifyStyle(0, TVS_CHECKBOXES);
  // Fill only after the style change, since the ticks set on the items rely on the check box
  // images.
  FillTree();
  m_tree.SetFocus();
  ShowWindow(SW_SHOWMAXIMIZED);
  // FALSE tells the dialog manager to keep the focus that was set on the tree.
  return FALSE;
}

HTREEITEM CDlgDeleteDuplicatePages::InsertPageItem(HTREEITEM parent, const CStringW& text, int page, bool ticked) {
  HTREEITEM item = m_tree.InsertItem(text.GetString(), parent, TVI_LAST);
  if (!item) return nullptr;
  m_tree.SetItemData(item, static_cast<DWORD_PTR>(page));
  m_tree.SetCheck(item, ticked ? TRUE : FALSE);
  return item;
}

// Entries with the same page must be adjacent, as a change of page opens a new parent item. If
// page 1 is paired with 3 and 5, and page 3 with 5, then page 1 gets the children 3 and 5, while
// page 3 becomes a parent without children because 5 is already listed.
void CDlgDeleteDuplicatePages::FillTree() {
  m_pages.RemoveAll();
  HTREEITEM top = nullptr;
  int previousPage = -1;
  HTREEITEM firstChild = nullptr;
  for (INT_PTR i = 0; i < m_entries.GetSize(); ++i) {
    const DuplicatePageEntry& entry = m_entries[i];
    if (!top || entry.page != previousPage) {
      if (top) m_tree.Expand(top, TVE_EXPAND);
      CStringW text;
      text.Format(u"Page %s", entry.pageLabel.GetString());
      top = InsertPageItem(TVI_ROOT, text, entry.page, false);
      previousPage = entry.page;
    }
    int dummy = 0;
    // A page that duplicates two earlier pages is listed once, under the first.
    if (m_pages.Lookup(entry.duplicatePage, dummy)) continue;
    m_pages.SetAt(entry.duplicatePage, entry.duplicatePage);
    // Duplicates start ticked and earlier pages unticked, so an unchanged tree marks just the
    // listed duplicates.
    HTREEITEM child = InsertPageItem(top, EntryText(entry), entry.duplicatePage, true);
    if (!firstChild) firstChild = child;
  }
  if (top) m_tree.Expand(top, TVE_EXPAND);
  if (firstChild) m_tree.SelectItem(firstChild);
}

void CDlgDeleteDuplicatePages::CollectCheckedPages(HTREEITEM item) {
  // Two levels at most: earlier pages and their duplicates.
  for (; item; item = m_tree.GetNextSiblingItem(item)) {
    if (m_tree.GetCheck(item)) {
      const int page = ItemPage(m_tree, item);
      // The set is keyed by page, so a page ticked both as a parent and as a child counts once.
      m_pages.SetAt(page, page);
    }
    if (HTREEITEM child = m_tree.GetChildItem(item)) CollectCheckedPages(child);
  }
}

void CDlgDeleteDuplicatePages::CollectAllCheckedPages() {
  m_pages.RemoveAll();
  CollectCheckedPages(m_tree.GetRootItem());
}

void CDlgDeleteDuplicatePages::ShowPages(int leftPage, int rightPage) {
  struct Side {
    CPageViewControl& view;
    int caption;
    int& shown;
    int page;
  } sides[] = {{m_leftView, kLeftCaption, m_leftPage, leftPage}, {m_rightView, kRightCaption, m_rightPage, rightPage}};
  for (Side& side : sides) {
    // A negative page, or one already on show, is skipped, which spares a redraw. The member shown
    // refers to m_leftPage or m_rightPage, so assigning it below updates the dialog's own record.
    if (side.page < 0 || side.page == side.shown) continue;
    side.shown = side.page;
    side.view.m_nPageIndex = side.page;
    side.view.Refresh();
    CString caption;
    // The caption counts pages by position from 1, so it can differ from the page label in the
    // tree.
    caption.Format("Page %d", side.page + 1);
    SetDlgItemText(side.caption, caption);
  }
}

void CDlgDeleteDuplicatePages::OnSelectionChanged(NMHDR*, LRESULT* result) {
  if (result) *result = 0;
  HTREEITEM item = m_tree.GetSelectedItem();
  if (!item) return;
  HTREEITEM parent = m_tree.GetParentItem(item);
  const int page = ItemPage(m_tree, item);
  // A duplicate appears at the right with its parent at the left; a parent item fills both sides
  // with itself.
  ShowPages(parent ? ItemPage(m_tree, parent) : page, page);
}

void CDlgDeleteDuplicatePages::SetAllChecks(BOOL earlier, BOOL duplicates) {
  for (HTREEITEM top = m_tree.GetRootItem(); top; top = m_tree.GetNextSiblingItem(top)) {
    m_tree.SetCheck(top, earlier);
    for (HTREEITEM child = m_tree.GetChildItem(top); child; child = m_tree.GetNextSiblingItem(child))
      m_tree.SetCheck(child, duplicates);
  }
  m_tree.Invalidate();
}

// Every duplicate ticked, every earlier page unticked. An earlier page left
// without children (its only duplicate is listed under a page before it)
// stays unticked too: ticking it would delete both copies.
void CDlgDeleteDuplicatePages::OnCheckAll() { SetAllChecks(FALSE, TRUE); }

void CDlgDeleteDuplicatePages::OnUncheckAll() { SetAllChecks(FALSE, FALSE); }

// Walks the tree and not m_pages because the item text becomes the bookmark title; a page ticked
// at both levels gets two bookmarks.
void CDlgDeleteDuplicatePages::OnBookmarkPages() {
  if (!AVAlertConfirm("Do you want to bookmark all checked pages?")) return;
  CAcrobatDoc doc(m_document, true);
  for (HTREEITEM top = m_tree.GetRootItem(); top; top = m_tree.GetNextSiblingItem(top)) {
    if (m_tree.GetCheck(top)) doc.AddBookmark(ItemPage(m_tree, top), m_tree.GetItemTextW(top), -1);
    for (HTREEITEM child = m_tree.GetChildItem(top); child; child = m_tree.GetNextSiblingItem(child))
      if (m_tree.GetCheck(child)) doc.AddBookmark(ItemPage(m_tree, child), m_tree.GetItemTextW(child), -1);
  }
}

void CDlgDeleteDuplicatePages::OnExtractPages() {
  CollectAllCheckedPages();
  if (m_pages.GetCount() == 0) {
    AVAlertNote(
        "No pages have been selected for processing.\nPlease make sure that at least one page is checked in the list.");
    return;
  }
  CAcrobatDoc source(m_document, true);
  CStringW name;
  source.GetFileName(name, true);
  CFileDialog chooser(FALSE, "*.pdf", u"Duplicate Pages from " + name, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                      "Adobe Acrobat Files (*.pdf)|*.pdf||", this);
  if (chooser.DoModal() != IDOK) return;
  CAcrobatDoc output;
  if (!output.CreateNew()) {
    AVAlertNote("Could not create output document.");
    return;
  }
  if (!source.CopySelectedPagesTo(output, m_pages, nullptr)) {
    AVAlertNote("Could not copy the checked pages into the output document.");
  } else if (!output.SaveAs(chooser.GetPathName())) {
    AVAlertNote("Could not save output document.");
  } else {
    CString done;
    done.Format("%d page(s) have been extracted into a separate document.", output.GetPageCount());
    AVAlertNote(done);
  }
  // Reached after success and after a failed copy or save, so the new document is closed in all
  // three cases.
  output.Close();
}

void CDlgDeleteDuplicatePages::OnSaveReport() {
  CAcrobatDoc doc(m_document, true);
  CStringW name;
  doc.GetFileName(name, false);
  CFileDialog chooser(FALSE, "htm", u"Duplicate Pages Report for " + name + u".htm",
                      OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, "HTML Report (*.htm)|*.htm||", this);
  if (chooser.DoModal() != IDOK) return;
  CHtmlReportFile report;
  const CStringW path = chooser.GetPathName();
  if (!report.Create(path, u"Duplicate Pages Report", u"Folinar Duplicate Pages Report")) {
    AfxMessageBox("Cannot create report file. Please select a different location.", MB_OK);
    return;
  }
  // The report is given m_entries and not the ticks, so unticked duplicates are passed to it as
  // well.
  WriteDuplicatePagesReportBody(report, doc, m_settings, m_entries);
  // The file is opened for viewing only once Close has succeeded.
  if (!report.Close()) {
    AfxMessageBox(NotWrittenText(u"The report", path, report), MB_OK);
    return;
  }
  ShellExecuteQuoted(path, u"open", nullptr, SW_SHOW);
}

// With nothing ticked, or when the question is declined, the dialog stays open; m_pages is
// collected anew at each attempt.
void CDlgDeleteDuplicatePages::OnOK() {
  CollectAllCheckedPages();
  if (m_pages.GetCount() == 0) {
    AVAlertNote("No pages are marked for deletion.");
    return;
  }
  CString question;
  question.Format("Do you want to delete %d page(s) from the current document?", static_cast<int>(m_pages.GetCount()));
  if (!AVAlertConfirm(question)) return;
  CDialog::OnOK();
}

void CDlgDeleteDuplicatePages::OnSize(UINT type, int cx, int cy) {
  CDialog::OnSize(type, cx, cy);
  // WM_SIZE can arrive while the dialog is still being created, before the data exchange has
  // attached the tree.
  if (m_tree.m_hWnd) Layout(cx, cy);
}

void CDlgDeleteDuplicatePages::Layout(int cx, int cy) {
  // The tree keeps its width at the left; the two views share the rest
  // equally with their captions above them; the buttons stay at the bottom.
  CRect tree;
  m_tree.GetWindowRect(&tree);
  ScreenToClient(&tree);
  // The tree's distance from the left edge serves as the spacing for the whole layout.
  const int margin = tree.left;
  CRect button;
  GetDlgItem(IDOK)->GetWindowRect(&button);
  ScreenToClient(&button);
  const int buttonsTop = cy - margin - button.Height();
  // Three margins stay free between the tree and the buttons; the help link goes into that gap,
  // one margin below the tree.
  const int bottom = buttonsTop - 3 * margin;
  // A window too low for the tree leaves every control where it is.
  if (bottom <= tree.top) return;
  m_tree.MoveWindow(tree.left, tree.top, tree.Width(), bottom - tree.top);
  const int viewsLeft = tree.right + margin;
  // With cx 1000, a margin of 10 and the tree ending at 300, the views start at 310 and are (1000
  // - 310 - 20) / 2 = 335 wide; the second starts at 655 and ends at 990, one margin from the
  // edge.
  const int width = (cx - viewsLeft - 2 * margin) / 2;
  if (width <= 0) return;
  const int ids[][2] = {{kLeftCaption, kLeftView}, {kRightCaption, kRightView}};
  for (int side = 0; side < 2; ++side) {
    const int left = viewsLeft + side * (width + margin);
    CRect caption;
    GetDlgItem(ids[side][0])->GetWindowRect(&caption);
    ScreenToClient(&caption);
    GetDlgItem(ids[side][0])->MoveWindow(left, caption.top, width, caption.Height());
    GetDlgItem(ids[side][1])->MoveWindow(left, tree.top, width, bottom - tree.top);
  }
  for (int id : {IDC_DDP_CHECK_ALL, IDC_DDP_UNCHECK_ALL, IDC_DDP_BOOKMARK, IDC_DDP_SAVE_REPORT, IDC_DDP_EXTRACT, IDOK,
                 IDCANCEL, kHelpLink}) {
    CWnd* control = GetDlgItem(id);
    if (!control) continue;
    CRect r;
    control->GetWindowRect(&r);
    ScreenToClient(&r);
    const int top = id == kHelpLink ? bottom + margin : buttonsTop;
    // OK and Cancel follow the right edge: with cx 1000, a margin of 10 and both buttons 75 wide,
    // OK starts at 830 and Cancel at 915. The other controls keep their left edge.
    const int left = (id == IDOK || id == IDCANCEL) ? cx - (id == IDOK ? 2 : 1) * (r.Width() + margin) : r.left;
    control->MoveWindow(left, top, r.Width(), r.Height());
  }
  m_leftView.Invalidate();
  m_rightView.Invalidate();
}
