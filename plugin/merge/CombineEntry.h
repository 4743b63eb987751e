// One input of a merge job: a file or folder with its page selection and
// bookmark options.
//
// Only the fields the document model reads when it carries an input's
// bookmarks into the merged document are here so far; the rest of the
// entry joins with the merge engine.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

class CCombineEntry {
 public:
  CStringW InputDocument;
  int StartPage = 0;
  int LastPage = 0;              // below 0: the document's last page
  CStringW BookmarkTitle;          // empty: no bookmark for the input
  CStringW SecondText;             // carried with the entry, never stored
  bool TransferBookmarks = true;
  int BookmarksCopyToLevel = 0;  // above 0: copy bookmarks only down to this depth
  bool UseLastBookmarkParent = false;
  bool InsertCoverPage = false;
  CStringA CoverPageText;
  bool HierarchicalFolderBookmarks = true;
};

typedef CArray<CCombineEntry, const CCombineEntry&> CCombineEntryArray;
