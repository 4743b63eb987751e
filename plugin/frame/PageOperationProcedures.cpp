// The procedures of the page operations behind the split menu's items and
// the toolbar's buttons.
#include "automation/FindDuplicatePagesCommand.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "document/AcrobatDoc.h"
#include "frame/CommandProcedures.h"
#include "pageops/DlgAutoRename.h"
#include "pageops/DlgDeleteDuplicatePages.h"
#include "pageops/DlgDividePages.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "pageops/DuplicatePages.h"
#include "pageops/RenameReport.h"
#include "pageops/RenameReview.h"
#include "reports/DlgAddFiles.h"

void DeleteDuplicatePagesProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (!document.GetPDDoc()) {
    AVAlertNote("Please open a document for processing. There are no open documents to work on.");
    return;
  }
  if (document.RequestPagePermission(3) != 0) {
    AVAlertNote("Security settings do not permit deleting pages from this document.");
    return;
  }
  const int pageCount = document.GetPageCount();
  if (pageCount < 2) {
    AVAlertNote(
        "The current document contains only one page. This operation requires an input document with 2 or more "
        "pages.");
    return;
  }
  CDuplicatePagesSettings& stored = GetDuplicatePagesSettings();
  // The text survey matters only to the text comparison; the appearance
  // comparison needs no text.
  if (stored.Mode != 1) {
    int pagesRead = 0, pagesWithText = 0, pagesWithoutImages = 0;
    document.SurveyPageContent(10, pagesRead, pagesWithText, pagesWithoutImages);
    if (pagesRead > 0 && pagesWithText == 0)
      AVAlertNote(
          "Some or all pages in this document do not contain any searchable text.\nIf this is a scanned paper "
          "document, then please apply Recognize Text operation first.");
  }
  CDlgFindDuplicatePages settingsDialog;
  settingsDialog.m_settings = stored;
  settingsDialog.m_showReportOptions = true;
  if (settingsDialog.DoModal() != IDOK) return;
  stored = settingsDialog.m_settings;

  DuplicatePageEntries entries;
  if (!FindDuplicatePages(document, stored, entries)) {
    AVAlertNote("Operation did not complete successfully.");
    return;
  }
  if (entries.GetSize() == 0) {
    AVAlertNote("The current document does not contain any pages with duplicate text.");
  } else {
    CDlgDeleteDuplicatePages review;
    review.m_settings = stored;
    review.m_entries.Copy(entries);
    if (review.DoModal() == IDOK) {
      // Deleting every page would leave the host a document without its
      // pages; refuse it as the text-search deletion does.
      if (review.m_pages.GetCount() >= pageCount)
        AVAlertNote("All pages are marked for deletion. Cannot delete all pages from the document.");
      else if (!document.DeletePagesInSet(review.m_pages, true))
        AVAlertNote("An error occured while deleting pages.");
    }
  }
  // The reports are written by the batch command's operation, one
  // definition for both.
  CBatchCommandFindDuplicatePages().WriteDuplicatePagesReport(document, stored, entries);
}

void AutoRenameProc(void*) {
  if (!CheckHostVersion()) return;
  CDlgAutoRename dialog;
  const CStringW settingsPath = GetAutoRenameSettingsPath();
  CreateParentFolder(settingsPath);
  // An unreadable file leaves the dialog at its first values.
  if (ASCab last = ReadCabFromFileW(settingsPath)) {
    dialog.LoadFromCab(last);
    ASCabDestroy(last);
  }
  if (dialog.DoModal() != IDOK) return;
  if (dialog.SettingsCab) WriteCabToFileW(settingsPath, dialog.SettingsCab);

  CRenameJob job;
  job.Copy(dialog);
  CDlgAddFiles picker;
  if (picker.DoModal() != IDOK) return;
  job.Files.Copy(picker.m_entries);
  if (job.Files.GetSize() == 0) return;
  if (ShowRenameReview(job)) WriteRenameReport(job);
}

void DividePagesProc(void*) {
  if (!CheckHostVersion()) return;
  // Dividing changes the document in place: a document whose owner denies
  // changes is refused before anything is asked.
  {
    CAcrobatDoc active(true);
    if (active.GetPDDoc() && active.RequestDocPermission(PDPermReqOprModify) != 0) {
      AVAlertNote("Document security settings do not permit document modifications.");
      return;
    }
  }
  CDividePagesSettings& stored = GetDividePagesSettings();
  CDlgDividePages settingsDialog;
  settingsDialog.m_settings = stored;
  AVDoc window = AVAppGetActiveDoc();
  if (window) {
    const int current = AVPageViewGetPageNum(AVDocGetPageView(window));
    if (settingsDialog.m_settings.SetInputPageFromDocument(AVDocGetPDDoc(window), current))
      settingsDialog.m_samplePage = current + 1;
  }
  if (settingsDialog.DoModal() != IDOK) return;
  stored = settingsDialog.m_settings;

  AVSysSetWaitCursor(true, 0);
  CAcrobatDoc document(true);
  const bool divided = DividePages(stored, document);
  AVSysSetWaitCursor(false, 0);
  // Pages divided before a failure stay divided; the user must know the
  // rest were not.
  if (document.GetPDDoc() && !divided) AVAlertNote("Operation did not complete successfully.");
  if (AVDoc shown = AVAppGetActiveDoc()) AVDocSetViewMode(shown, PDUseThumbs);
}
