// Links and bookmarks that lead to other files: listed as records before a
// merge of linked files, and turned into links inside the merged document
// once those files were appended.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatAction;

class CExternalReference {
 public:
  CExternalReference() = default;
  CExternalReference(const CExternalReference& other) = default;
  CExternalReference& operator=(const CExternalReference& other) = default;
  ~CExternalReference() = default;

  CStringW m_targetPath;
  int m_position = -1;   // index among the page's annotations; -1 for a bookmark
  int m_actionType = 0;  // 2 GoToR, 3 Launch, 7 URI
  CStringW m_text;
  int m_mergedAtPage = -1;
};

typedef CArray<CExternalReference, const CExternalReference&> CExternalReferenceArray;
// Lower-cased full path of a merged file -> the page where it begins.
typedef CMap<CStringW, LPCWSTR, int, int> CMergedFileMap;

bool FillExternalReference(PDDoc doc, PDAction action, int position, CExternalReference& out);
bool GetActionFileReference(PDDoc doc, PDAction action, const CMergedFileMap& merged, PDAction& out);
bool CollectExternalReferences(PDDoc doc, const CExternalReferenceArray& references, int& linksFixed,
                               int& bookmarksFixed);
bool FixBookmarkFileLinkProc(PDBookmark bookmark, void* clientData);
