// The procedures of the page operations that take pages out of the front
// document or copy them into a new one: by text search, by page ranges and
// by bookmarks.
#include "common/ActivityLog.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "document/PageAnchors.h"
#include "document/TextConversion.h"
#include "frame/CommandProcedures.h"
#include "frame/ProcedureDocument.h"
#include "pageops/DlgDeletePages.h"
#include "pageops/DlgExtractBookmarkedPages.h"
#include "pageops/DlgFindPagesWithText.h"
#include "pageops/DlgSelectPages.h"
#include "pageops/PagesBySearch.h"
#include "pageops/TextSearchPageOps.h"
#include "reports/ReportDialogs.h"
#include "selection/RuleSearch.h"

namespace {

// The host's own "FitPage" item, so the pages shown while reviewing are
// seen whole.
void FitPageInHost() {
  HostMenuItem item(AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), "FitPage"));
  if (item) AVMenuItemExecute(item.get());
}

// The front document pages may be deleted from: two pages or more, and
// besides the permission the commands have always asked for (copying),
// modification itself allowed. Otherwise the alert, and false.
bool CanDeletePagesFrom(CAcrobatDoc& document, int& pageCount) {
  pageCount = document.GetPageCount();
  if (pageCount < 2) {
    AVAlertNote("The current document has just one page. Cannot delete any pages.");
    return false;
  }
  if (document.RequestDocPermission(PDPermReqOprCopy) != 0 || document.RequestDocPermission(PDPermReqOprModify) != 0) {
    AVAlertNote("Document security settings do not permit document modifications.");
    return false;
  }
  return true;
}

// The titles and the only-listed choice of the last extraction of
// bookmarked pages, for the life of the process.
struct BookmarkTitleChoice {
  CStringArrayW titles;
  bool onlyListed = false;
};
BookmarkTitleChoice& LastBookmarkTitles() { return GetRemembered<BookmarkTitleChoice>(); }

}  // namespace

void ExtractBookmarkedPagesProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (document.RequestDocPermission(PDPermReqOprCopy) != 0) {
    AVAlertNote("Document security settings do not permit page extraction.");
    return;
  }
  CAcrobatDoc extract;
  extract.CreateNew();
  BookmarkTitleChoice& stored = LastBookmarkTitles();
  CDlgExtractBookmarkedPages dialog;
  dialog.m_titles.Copy(stored.titles);
  dialog.m_onlyListed = stored.onlyListed;
  if (dialog.DoModal() != IDOK) return;
  stored.titles.Copy(dialog.m_titles);
  stored.onlyListed = dialog.m_onlyListed;
  if (!document.HasBookmarks()) {
    AVAlertNote("Current document does not have any bookmarks.");
    return;
  }
  if (!document.ExtractBookmarkedPages(extract, stored.onlyListed, stored.titles) || extract.GetPageCount() < 1) {
    AVAlertNote("No pages have been extracted from this document.");
    return;
  }
  CStringW name;
  document.GetFileName(name, true);
  HostTextOwner title(CreateASText(CStringW(u"Pages Extracted From ") + name));
  bool shown = false;
  DURING
    shown = AVDocOpenFromPDDoc(extract.GetPDDoc(), title.get()) != nullptr;
    HANDLER
    shown = false;
  END_HANDLER
  title.reset();
  // The window keeps the new document from now on.
  if (shown) extract.SetKeepOpen(true);
  CStringA done;
  done.Format("%d page(s) have been extracted.", extract.GetPageCount());
  AVAlertNote(done);
}

void DeletePageRangesProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  int pageCount = 0;
  if (!CanDeletePagesFrom(document, pageCount)) return;
  CDlgDeletePages dialog;
  dialog.m_document = &document;
  if (dialog.DoModal() != IDOK) return;
  // "1-last" and the like would leave only the notice page: refused before
  // anything is deleted, as the text-search deletion refuses it.
  CPageSet pages;
  CStringArrayW errors;
  if (CollectPageReferences(document, dialog.m_anchors, pages, errors) && pages.GetCount() >= pageCount) {
    AVAlertNote("All pages are marked for deletion. Cannot delete all pages from the document.");
    return;
  }
  unsigned deleted = 0;
  bool ok = ResolvePageReferences(document, dialog.m_anchors, deleted, errors);
  if (ok && errors.IsEmpty()) {
    CStringA done;
    done.Format("Total number of pages deleted: %d", static_cast<int>(deleted));
    AVAlertNote(done);
    return;
  }
  CStringA question;
  question.Format(
      "%d errors occured during the processing.\nTotal number of pages deleted: %d.\nDo you want to display "
      "error report?",
      static_cast<int>(errors.GetSize()), static_cast<int>(deleted));
  // The pages asked for were not all deleted: the item failed, and an
  // unattended run goes no further (a later Save would keep a document
  // the user did not ask for). The reasons are said either way: in the
  // report, or, when it is declined, in the alert of the failure.
  if (AVAlertConfirm(question)) {
    CDlgPlainReport report;
    for (INT_PTR i = 0; i < errors.GetSize(); ++i) report.m_text += (i ? CStringW(u"\r\n") : CStringW()) + errors[i];
    report.DoModal();
    MarkOperationFailed();
    return;
  }
  CStringW failure = u"Operation did not complete successfully.";
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) failure += CStringW(u"\n") + errors[i];
  if (errors.IsEmpty()) failure += u"\nAn error occured while deleting pages.";
  ReportOperationFailed(failure);
}

void DeletePagesByTextSearchProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  int pageCount = 0;
  if (!CanDeletePagesFrom(document, pageCount)) return;
  CTextSearchExtractSettings& stored = GetTextSearchExtractSettings();
  CDlgFindPagesWithText dialog;
  dialog.m_settings = stored;
  if (dialog.DoModal() != IDOK) return;
  stored = dialog.m_settings;

  CDWordArray found;
  if (!FindPagesBySearchSettings(document, stored, found)) {
    ReportOperationFailed(u"Operation did not complete successfully");
    return;
  }
  if (found.IsEmpty()) {
    AVAlertNote("No matching pages found in the document.");
    return;
  }
  FitPageInHost();
  CDlgSelectPages review;
  review.m_pages.Copy(found);
  if (review.DoModal() != IDOK) return;
  if (review.m_pages.IsEmpty()) {
    AVAlertNote("No pages found that are matching the search criteria.");
    return;
  }
  if (review.m_pages.GetSize() >= pageCount) {
    AVAlertNote("All pages are marked for deletion. Cannot delete all pages from the document.");
    return;
  }
  if (!document.DeletePagesWithStub(review.m_pages, true, stored.ReplaceWithStub, &stored.StubMessage)) {
    AVAlertNote("An error occured while deleting pages.");
    return;
  }
  CStringA done;
  done.Format("%d page(s) have been deleted.", static_cast<int>(review.m_pages.GetSize()));
  AVAlertNote(done);
}

namespace {

// The pages the search finds, extracted into a new document; false (with
// the alert said) when the search fails, finds nothing, or the extract
// cannot be made.
bool ExtractFoundPages(CAcrobatDoc& document, const CTextSearchExtractSettings& stored, CAcrobatDoc& extract,
                       CDWordArray& distinct) {
  CDWordArray hits;
  if (!FindPagesByTextSearchAll(document, stored.SearchList, stored.UseRegex, stored.MatchCase, stored.WholeWords,
                                stored.IgnoreLineBreaks, hits, distinct)) {
    ReportOperationFailed(u"Operation did not complete successfully");
    return false;
  }
  if (distinct.IsEmpty()) {
    AVAlertNote("No matching pages found in the document.");
    return false;
  }
  if (!extract.CreateNew() ||
      !document.ExtractPageList(extract, hits, !stored.AllowDuplicates, stored.ExtractDuplicates, true)) {
    AVAlertNote("An error occured while extracting pages.");
    return false;
  }
  return true;
}

// Opens the extract: the file saved in the output folder, or the temporary
// file under its window title; the window's document asks to be saved.
void ShowExtract(bool toFolder, const CStringW& outputPath, HostPath& tempPath, const CStringW& title) {
  AVDoc shown = nullptr;
  if (toFolder) {
    shown = OpenDocumentInViewer(outputPath);
  } else {
    HostTextOwner windowTitle(CreateASText(title));
    DURING
      shown = AVDocOpenFromFile(tempPath.get(), ASGetDefaultFileSys(), windowTitle.get());
      HANDLER
      shown = nullptr;
    END_HANDLER
    windowTitle.reset();
    tempPath.reset();
  }
  if (shown) {
    CAcrobatDoc opened(AVDocGetPDDoc(shown), true);
    opened.SetNeedsSave();
  }
}

}  // namespace

void ExtractPagesByTextSearchProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (document.RequestDocPermission(PDPermReqOprAccessible) != 0) {
    AVAlertNote("Document security settings do not permit page copying or extraction.");
    return;
  }
  CTextSearchExtractSettings& stored = GetTextSearchExtractSettings();
  CDlgFindPagesWithText dialog;
  dialog.m_settings = stored;
  dialog.m_title = "Extract Pages by Text Search";
  dialog.m_mode = CDlgFindPagesWithText::kExtract;
  if (dialog.DoModal() != IDOK) return;
  stored = dialog.m_settings;

  CDWordArray distinct;
  CAcrobatDoc extract;
  if (!ExtractFoundPages(document, stored, extract, distinct)) return;
  CStringW name, sourcePath, outputPath;
  document.GetFileName(name, false);
  document.GetFilePath(sourcePath);
  const bool toFolder = stored.GetOutputPath(name, outputPath, sourcePath);
  // The extract is in a file before any page leaves the source: a failed
  // save must not leave the pages in no file at all.
  HostPath tempPath;
  if (!toFolder) tempPath = HostPath(ASGetDefaultFileSys(), SaveToTempFile(extract));
  if (toFolder ? !extract.SaveAs(outputPath) : !tempPath) {
    AVAlertNote("An error occured while trying to save extracted pages.");
    return;
  }
  // The file written is named, with its count, as a split names its own; a
  // temporary file is only shown, to be saved by the user.
  if (toFolder) {
    CStringW saved;
    saved.Format(u"%d page(s) have been extracted.\nSaved as: %s", extract.GetPageCount(), outputPath.GetString());
    LogLine(saved);
    AlertNote(saved);
  }
  if (stored.DeleteExtractedPages &&
      !document.DeletePagesWithStub(distinct, true, stored.ReplaceWithStub, &stored.StubMessage))
    AVAlertNote("An error occured while deleting pages.");

  extract.Close();
  ShowExtract(toFolder, outputPath, tempPath, stored.Prefix + name + stored.Suffix);
}
