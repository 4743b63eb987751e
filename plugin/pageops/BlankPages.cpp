#include "pageops/BlankPages.h"

#include <algorithm>

#include "common/HostOwners.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

namespace {

void SetMonitorText(ProgressMonitor monitor, void* data, const CStringW& text) {
  if (!monitor || !monitor->setText) return;
  HostTextOwner t(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text.GetString()), kUTF16HostEndian));
  monitor->setText(t.get(), data);
}

}  // namespace

namespace {

// The pages the selection names, first and last (inclusive; last may still
// lie outside the document, which the scan corrects); false when none.
bool SelectedRange(CAcrobatDoc& doc, const CPageSelection& selection, int& first, int& last) {
  const int n = doc.GetPageCount();
  first = selection.FirstPage;
  last = selection.LastPage;
  if (selection.PageSelection == 0) {
    first = 0;
    last = n - 1;
  } else if (selection.PageSelection == 1) {
    AVDoc view = AVDocFromPDDoc(doc.GetPDDoc());
    AVPageView pageView = view ? AVDocGetPageView(view) : nullptr;
    if (pageView) {
      first = last = AVPageViewGetPageNum(pageView);
    } else {
      first = 0;
      last = n - 1;
    }
  } else if (selection.PageSelection == 2) {
    if (first < 0) first = 0;
  }
  if (first >= n) return false;
  // Any other selection value keeps its numbers as given: a negative first
  // page must still not be acquired.
  if (first < 0) first = 0;
  return true;
}

// Draws page i and says whether it is blank; false when it could not be
// drawn. One damaged page does not end the scan of the others.
bool TestPageBlank(CAcrobatDoc& doc, int i, double threshold, bool& blank) {
  CAcrobatPage page;
  bool drawn = false;
  blank = false;
  if (!doc.GetPage(page, i)) return false;
  DURING
    drawn = page.TestBlank(threshold, blank);
    HANDLER
    drawn = false;
  END_HANDLER
  // Released once, here, before the callback may delete the page; the
  // wrapper does not release it again.
  page.Release();
  return drawn;
}

}  // namespace

bool DetectBlankPages(CAcrobatDoc& doc, double threshold, const CPageSelection& selection, BlankPageCallback callback,
                      void* userData, CDWordArray* unreadable) {
  PDDoc pd = doc.GetPDDoc();
  if (!pd || !callback) return false;
  bool result = true;
  const int n = doc.GetPageCount();
  // The host's own monitor: a monitor set on the wrapper belongs to
  // another caller's run.
  void* monitorData = nullptr;
  ProgressMonitor monitor = AVAppGetDocProgressMonitor(&monitorData);
  int first = 0, last = 0;
  if (!SelectedRange(doc, selection, first, last)) return false;

  bool begun = false;
  DURING
    if (last >= n || last < 0) last = n - 1;
    const int total = std::max(last - first + 1, 1);
    if (monitor) {
      if (monitor->beginOperation) monitor->beginOperation(monitorData);
      begun = true;
      if (monitor->setDuration) monitor->setDuration(total, monitorData);
      SetMonitorText(monitor, monitorData, u"Processing pages...");
    }
    int k = 0;
    for (int i = last; i >= first; --i) {
      // Each page is drawn: a long document stops at once on a cancel or a
      // stop signal, with nothing found.
      if (HostCancelRequested()) {
        result = false;
        break;
      }
      ++k;
      if (i % 10 == 0) {
        SetHostProgressValue(monitor, k, monitorData);
        CStringW text;
        text.Format(u"Detecting blank pages: %d out of %d pages ", k, total);
        SetMonitorText(monitor, monitorData, text);
      }
      if (!IsPageInSubset(i, selection.PageSubset)) continue;
      bool blank = false;
      if (!TestPageBlank(doc, i, threshold, blank)) {
        if (unreadable) unreadable->Add(static_cast<DWORD>(i));
        continue;
      }
      if (blank && !callback(i, doc, userData)) break;
    }
    HANDLER
    result = false;
  END_HANDLER
  if (monitor && begun && monitor->endOperation) monitor->endOperation(monitorData);
  return result;
}

CBlankPageSettings& GetBlankPageSettings() { return GetRemembered<CBlankPageSettings>(); }
