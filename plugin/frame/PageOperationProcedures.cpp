// The procedures of the page operations behind the split menu's items and
// the toolbar's buttons.
#include <algorithm>
#include <functional>
#include <vector>

#include "automation/FindDuplicatePagesCommand.h"
#include "automation/WatchFolderSetup.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "frame/CommandProcedures.h"
#include "frame/ProcedureDocument.h"
#include "pageops/BlankPages.h"
#include "pageops/DlgAutoRename.h"
#include "pageops/DlgDeleteBlankPages.h"
#include "pageops/DlgDeleteDuplicatePages.h"
#include "pageops/DlgDividePages.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "pageops/DlgSelectPages.h"
#include "pageops/DuplicatePages.h"
#include "pageops/RenameReport.h"
#include "pageops/RenameReview.h"
#include "reports/DlgAddFiles.h"

namespace {

// The checks the two page-deleting searches share: a document, the right
// to delete its pages, and two pages or more. The page count on success.
int CheckDocumentForPageDeletion(CAcrobatDoc& document) {
  if (!document.GetPDDoc()) {
    AVAlertNote("Please open a document for processing. There are no open documents to work on.");
    return 0;
  }
  if (document.RequestPagePermission(PDPermReqOprModify) != 0) {
    AVAlertNote("Security settings do not permit deleting pages from this document.");
    return 0;
  }
  const int pageCount = document.GetPageCount();
  if (pageCount < 2) {
    AVAlertNote(
        "The current document contains only one page. This operation requires an input document with 2 or more "
        "pages.");
    return 0;
  }
  return pageCount;
}

}  // namespace

bool IsBlankPageCandidate(int page, CAcrobatDoc& document, void* pageList) {
  if (!pageList || document.GetPageCount() < 2) return false;
  static_cast<CDWordArray*>(pageList)->Add(static_cast<DWORD>(page));
  return true;
}

void DeleteBlankPagesProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  const int pageCount = CheckDocumentForPageDeletion(document);
  if (pageCount == 0) return;
  CBlankPageSettings& stored = GetBlankPageSettings();
  CDlgDeleteBlankPages settingsDialog;
  settingsDialog.m_selection = stored.Selection;
  settingsDialog.m_threshold = stored.Threshold;
  if (settingsDialog.DoModal() != IDOK) return;
  stored.Selection = settingsDialog.m_selection;
  stored.Threshold = settingsDialog.m_threshold;

  CDWordArray found, unreadable;
  AVSysSetWaitCursor(true, 0);
  const bool ok =
      DetectBlankPages(document, stored.Threshold, stored.Selection, IsBlankPageCandidate, &found, &unreadable);
  AVSysSetWaitCursor(false, 0);
  if (!ok) {
    // A cancel (or a stop signal) is no error: nothing is deleted.
    if (!HostCancelRequested()) AVAlertNote("Program error. Operation did not complete succesefully.");
    return;
  }
  if (unreadable.GetSize() > 0) {
    // Named from the first page up, as the user counts them; they are kept.
    CStringA pages;
    for (INT_PTR i = unreadable.GetSize() - 1; i >= 0; --i) {
      CStringA number;
      number.Format(i == unreadable.GetSize() - 1 ? "%u" : ", %u", static_cast<unsigned>(unreadable[i] + 1));
      pages += number;
    }
    CStringA note = "These pages could not be read and were not checked (they are kept): ";
    note += pages;
    AVAlertNote(note);
  }
  if (found.GetSize() == 0) {
    AVAlertNote("No blank pages have been found. Please change processing parameters and try again.");
    return;
  }
  CDlgSelectPages review;
  review.m_pages.Copy(found);
  review.m_navigateByScript = true;
  if (review.DoModal() != IDOK) return;
  std::vector<int> pages;
  for (INT_PTR i = 0; i < review.m_pages.GetSize(); ++i) pages.push_back(static_cast<int>(review.m_pages[i]));
  std::sort(pages.begin(), pages.end(), std::greater<int>());
  pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
  // The host refuses to delete the last page only after the others went:
  // a document of blank pages keeps them all.
  if (static_cast<int>(pages.size()) >= pageCount) {
    AVAlertNote("All pages are marked for deletion. Cannot delete all pages from the document.");
    return;
  }
  // The deletion every page-removing command shares (their bookmarks lead
  // on to the pages kept); only pages really deleted are counted.
  CDWordArray doomed;
  for (int page : pages) doomed.Add(static_cast<DWORD>(page));
  const int before = document.GetPageCount();
  document.DeletePagesWithStub(doomed, false, false, nullptr);
  const int deleted = std::max(before - document.GetPageCount(), 0);
  CStringA done;
  done.Format("Total number of blank pages deleted: %d", deleted);
  AVAlertNote(done);
}

void DeleteDuplicatePagesProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  const int pageCount = CheckDocumentForPageDeletion(document);
  if (pageCount == 0) return;
  CDuplicatePagesSettings& stored = GetDuplicatePagesSettings();
  // The text survey matters only to the text comparison; the appearance
  // comparison needs no text.
  if (stored.Mode != 1) {
    int pagesRead = 0, pagesWithText = 0, pagesWithoutImages = 0;
    SurveyPageContent(document, 10, pagesRead, pagesWithText, pagesWithoutImages);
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
    ReportOperationFailed(u"Operation did not complete successfully.");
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
      else if (!document.DeletePagesInSet(review.m_pages, true)) AVAlertNote("An error occured while deleting pages.");
    }
  }
  // The reports are written by the batch command's operation, one
  // definition for both.
  CStringArrayW failures;
  if (!CBatchCommandFindDuplicatePages().WriteDuplicatePagesReport(document, stored, entries, failures)) {
    CStringW text = u"Operation did not complete successfully.";
    for (INT_PTR i = 0; i < failures.GetSize(); ++i) text += u"\n" + failures[i];
    ReportOperationFailed(text);
  }
}

void AutoRenameProc(void*) {
  if (!CheckHostVersion()) return;
  CDlgAutoRename dialog;
  const CStringW settingsPath = GetAutoRenameSettingsPath();
  CreateParentFolder(settingsPath);
  // An unreadable file leaves the dialog at its first values.
  if (HostCab last{ReadCabFromFile(settingsPath)}) dialog.LoadFromCab(last.get());
  if (dialog.DoModal() != IDOK) return;
  if (dialog.SettingsCab && !WriteCabToFile(settingsPath, dialog.SettingsCab)) ReportSettingsNotWritten(settingsPath);

  CDlgAddFiles picker;
  if (picker.DoModal() != IDOK) return;
  if (picker.m_entries.GetSize() == 0) return;
  // The rename is one run, the review grid's rows its steps.
  CRun run;
  CRenameJob job(run);
  job.Copy(dialog);
  job.Files.Copy(picker.m_entries);
  if (ShowRenameReview(job)) WriteRenameReport(job);
}

void WatchFolderSetupProc(void*) {
  if (!CheckHostVersion()) return;
  CWatchFolderConvertAndRename& job = GetWatchFolderJob();
  job.Stop();
  if (ShowWatchFolderSetup(job, nullptr)) {
    // Set up by the user: the job is written back when the plug-in unloads.
    SetWatchFolderJobInUse(true);
    CStringW message;
    if (!job.Validate(message)) {
      AlertNote(message);
      return;
    }
    if (!job.HasOutputFolder()) {
      AVAlertNote("Output folder is not specified or does not exist.");
      return;
    }
  }
  job.Start();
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
  if (document.GetPDDoc() && !divided) ReportOperationFailed(u"Operation did not complete successfully.");
  if (AVDoc shown = AVAppGetActiveDoc()) AVDocSetViewMode(shown, PDUseThumbs);
}
