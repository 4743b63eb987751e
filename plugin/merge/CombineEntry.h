// One input of a merge job: a PDF or convertible file, a folder whose files
// are merged, or (without a path) a bookmark heading; its page selection,
// bookmark and cover-page options and the folder-scan options. The engine
// writes its results (prepared range, cycles, where the input ended) into
// the working copies it is given.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "merge/Barcode.h"
#include "mfc/Collections.h"

class CCombineEntry {
 public:
  CCombineEntry() = default;
  CCombineEntry(const CCombineEntry& other) = default;
  CCombineEntry& operator=(const CCombineEntry& other) = default;
  CCombineEntry(CCombineEntry&& other) noexcept = default;
  CCombineEntry& operator=(CCombineEntry&& other) noexcept = default;
  ~CCombineEntry() = default;

  // Cabinet form: every stored field under its own key. Missing keys load
  // as a stored entry would have them (LastPage -1, NumPagesPerInsert 1,
  // TransferBookmarks false), not as a new entry.
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);

  bool IsHeading() const { return InputDocument.IsEmpty() && !BookmarkTitle.IsEmpty(); }

  // Whether the page filters (odd or even page numbers, every Nth page of
  // the range) leave out the input's page `page`, counted from 0.
  bool DropsPage(int page) const;
  // The first page from `page` to `last` the filters keep; -1 when none.
  int KeptPageAtOrAfter(int page, int last) const;

  CStringW InputDocument;  // empty: a bookmark heading
  int StartPage = 0;
  int LastPage = 0;              // below 0: the document's last page
  CStringW StartPageExpression;  // a page reference replacing StartPage
  CStringW LastPageExpression;
  int NthPageFilter = 1;      // above 1: every Nth page of the range
  int NumPagesPerInsert = 0;  // below 1: the job's NumPagesToInterleave
  CStringW BookmarkTitle;     // empty: no bookmark for the input
  CStringW SecondText;        // carried with the entry, never stored
  bool UseFileExtensionInBookmarkName = true;
  bool ReversePageOrder = false;
  int PageSubset = 0;  // 0 all, 1 odd, 2 even page numbers
  bool TransferBookmarks = true;
  int BookmarksCopyToLevel = 0;  // above 0: copy bookmarks only down to this depth
  bool UseLastBookmarkParent = false;
  int Indent = 0;
  bool InsertCoverPage = false;
  CStringW CoverPageText;
  bool AddBarcode = false;
  CBarcode Barcode;  // drawn on the cover page with AddBarcode
  bool SortFilesInFolder = true;
  int SortOrder = 0;  // 0 ascending, 1 descending (natural order)
  bool IncludeSubfolders = false;
  CStringW SourceFolder;  // the scanned folder of a folder-found file; not stored
  bool HierarchicalFolderBookmarks = true;
  bool PointFolderBookmarkToFirstFile = true;
  bool UsePDFOnly = false;
  int CurrentPage = 0;
  int TotalPages = 0;
  int StopPage = 0;        // output index of the last page of the input's block
  bool Failed = false;     // not stored
  CStringW FailureReason;  // why it Failed; not stored
  int Cycles = 0;          // not stored
  // For a run's copy of a converted file: the user's file it was made
  // from, which is what the run copies or moves afterwards. Not stored.
  CStringW ConvertedFrom;
};

typedef CArray<CCombineEntry, const CCombineEntry&> CCombineEntryArray;
