// One duplicate page found by the duplicate-page search, as the review
// dialog, the reports and the batch command read it.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

struct DuplicatePageEntry {
  int page = 0;            // 0-based earlier page
  int duplicatePage = 0;   // 0-based later page found to duplicate it
  CString pageLabel;
  CString duplicateLabel;
  int mismatchingWords = 0;
  int totalWords = 0;
  int commonWords = 0;
  double similarity = 0.0;
  CString note;            // " Blank Page" for a blank duplicate
  CStringW wordDifferences;
};

using DuplicatePageEntryArray = CArray<DuplicatePageEntry>;
