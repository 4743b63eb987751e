// The search for pages that duplicate an earlier page of one document, by
// their text or by their rendered appearance. The search changes nothing
// in the document.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"
#include "pageops/DuplicatePagesSettings.h"

class CAcrobatDoc;

struct DuplicatePageEntry {
  int page = 0;           // the earlier page, 0-based
  int duplicatePage = 0;  // the later page that duplicates it
  CStringW pageLabel;
  CStringW duplicateLabel;
  int mismatchingWords = 0;
  int totalWords = 0;
  int commonWords = 0;
  double similarity = 0;
  CStringW note;
  CStringW wordDifferences;
};

using DuplicatePageEntries = CArray<DuplicatePageEntry, const DuplicatePageEntry&>;

// True when the search ran to its end; false after a host error or a
// cancel, with the entries found until then. Entries of one earlier page
// follow each other, earlier pages in increasing order, later pages too.
bool FindDuplicatePages(CAcrobatDoc& doc, CDuplicatePagesSettings settings, DuplicatePageEntries& result);
// The search by appearance: pages whose renderings at the settings' cell
// size have equal digests.
bool ComparePagesBySimilarity(CAcrobatDoc& doc, CDuplicatePagesSettings settings, DuplicatePageEntries& result);
// Points per pixel of the appearance comparison for a tolerance.
int ImageCellSize(double imageSimilarity);
