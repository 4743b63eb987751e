/*
 * Surveys the leading pages of a document for text and images, and saves a document to a new
 * temporary path, both answering failure through the return value.
 */
#include "frame/ProcedureDocument.h"

#include <algorithm>

#include "common/HostOwners.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"

bool SurveyPageContent(CAcrobatDoc& doc, int maxPages, int& pagesRead, int& pagesWithText, int& pagesWithoutImages) {
  pagesRead = pagesWithText = pagesWithoutImages = 0;
  if (!doc.GetPDDoc()) return false;
  HostWordFinder finder;
  DURING
    finder.reset(PDDocCreateWordFinder(doc.GetPDDoc(), nullptr, nullptr, nullptr, 0, 4, nullptr));
    // A host error here leaves the finder empty, and the page loop still runs.
    HANDLER
    finder.reset();
  END_HANDLER
  int n = std::min(maxPages, doc.GetPageCount());
  for (int i = 0; i < n; ++i) {
    CAcrobatPage page;
    // A page that fails to load enters none of the counts.
    if (!doc.GetPage(page, i)) continue;
    if (page.HasText(finder.get())) ++pagesWithText;
    ASFixedRect unused;
    if (page.HasNoImages(unused)) ++pagesWithoutImages;
    ++pagesRead;
  }
  return true;
}

ASPathName SaveToTempFile(CAcrobatDoc& doc) {
  HostPath path(ASGetDefaultFileSys(), ASFileSysGetTempPathName(ASGetDefaultFileSys(), nullptr));
  if (!path || !doc.SaveToHostPath(path.get())) return nullptr;
  return path.release();
}
