// The procedures of the page operations that take pages out of the front
// document or copy them into a new one: by text search, by page ranges and
// by bookmarks.
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "document/TextConversion.h"
#include "frame/CommandProcedures.h"
#include "pageops/DlgFindPagesWithText.h"
#include "pageops/DlgSelectPages.h"
#include "pageops/TextSearchPageOps.h"
#include "selection/RuleSearch.h"

namespace {

// The host's own "FitPage" item, so the pages shown while reviewing are
// seen whole.
void FitPageInHost() {
  AVMenuItem item = AVMenubarAcquireMenuItemByName(AVAppGetMenubar(), "FitPage");
  if (!item) return;
  AVMenuItemExecute(item);
  AVMenuItemRelease(item);
}

}  // namespace

void DeletePagesByTextSearchProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  const int pageCount = document.GetPageCount();
  if (pageCount < 2) {
    AVAlertNote("The current document has just one page. Cannot delete any pages.");
    return;
  }
  if (document.RequestDocPermission(4) != 0) {
    AVAlertNote("Document security settings do not permit document modifications.");
    return;
  }
  CTextSearchExtractSettings& stored = GetTextSearchExtractSettings();
  CDlgFindPagesWithText dialog;
  dialog.m_settings = stored;
  if (dialog.DoModal() != IDOK) return;
  stored = dialog.m_settings;

  CDWordArray found;
  if (!document.FindPagesBySearchSettings(stored, found)) {
    AVAlertNote("Operation did not complete successfully");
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

void ExtractPagesByTextSearchProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (document.RequestDocPermission(5) != 0) {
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

  CDWordArray hits, distinct;
  if (!FindPagesByTextSearchAll(document, stored.SearchList, stored.UseRegex, stored.MatchCase, stored.WholeWords,
                                stored.IgnoreLineBreaks, hits, distinct)) {
    AVAlertNote("Operation did not complete successfully");
    return;
  }
  if (distinct.IsEmpty()) {
    AVAlertNote("No matching pages found in the document.");
    return;
  }
  CAcrobatDoc extract;
  if (!extract.CreateNew() ||
      !document.ExtractPageList(extract, hits, !stored.AllowDuplicates, stored.ExtractDuplicates, true)) {
    AVAlertNote("An error occured while extracting pages.");
    return;
  }
  CStringW name, sourcePath, outputPath;
  document.GetFileName(name, false);
  document.GetFilePath(sourcePath);
  const bool toFolder = stored.GetOutputPath(name, outputPath, sourcePath);
  ASPathName tempPath = nullptr;
  // The extract is in a file before any page leaves the source: a failed
  // save must not leave the pages in no file at all.
  if (toFolder ? !extract.SaveAs(outputPath) : !(tempPath = extract.SaveToTempFile())) {
    AVAlertNote("An error occured while trying to save extracted pages.");
    return;
  }
  if (stored.DeleteExtractedPages &&
      !document.DeletePagesWithStub(distinct, true, stored.ReplaceWithStub, &stored.StubMessage))
    AVAlertNote("An error occured while deleting pages.");

  extract.Close();
  AVDoc shown = nullptr;
  if (toFolder) {
    shown = OpenDocumentInViewer(outputPath);
  } else {
    CStringW title = stored.Prefix + name + stored.Suffix;
    ASText windowTitle = CreateASText(title);
    DURING
      shown = AVDocOpenFromFile(tempPath, ASGetDefaultFileSys(), windowTitle);
    HANDLER
      shown = nullptr;
    END_HANDLER
    ASTextDestroy(windowTitle);
    ASFileSysReleasePath(ASGetDefaultFileSys(), tempPath);
  }
  if (shown) {
    CAcrobatDoc opened(AVDocGetPDDoc(shown), true);
    opened.SetNeedsSave();
  }
}
