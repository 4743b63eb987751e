// "Merge Linked Files": every external file the open document's links lead
// to is appended to it, optionally bookmarked, and the links and bookmarks
// that led to those files are turned into links to the appended pages; a
// plain-text report tells what happened.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

struct LinkedFilesMergeInfo {
  bool addBookmarks = true;  // "Bookmark first page of each inserted file"
  bool adjustLinks = true;   // "Adjust links and bookmarks to point to correct pages"
  bool pdfOnly = false;      // "Merge only PDF files, do not convert non-PDF files"
  CStringW report;
  int appended = 0;
  int failed = 0;
  int linksAdjusted = 0;
  int bookmarksAdjusted = 0;
  CStringArrayW conversionExtensions;
};

void InitLinkedFilesMergeInfo(LinkedFilesMergeInfo& info);
void ResetMergeLinkedFilesResults(LinkedFilesMergeInfo& info);
// True when the files were gone through (single files may have failed:
// the report tells); false with a message when nothing could be done.
bool MergeLinkedFiles(CAcrobatDoc& doc, LinkedFilesMergeInfo& info, CStringW& message);
