// Bookmarks carried into a merged document: the outline of one input, cut
// to the pages its entry takes and moved to where they land.
#pragma once

#include <set>
#include <utility>

#include "HostAPI.h"
#include "merge/CombineEntry.h"

class CAcrobatDoc;

struct CBookmarkTransferContext {
  CAcrobatDoc* Source = nullptr;
  CAcrobatDoc* Dest = nullptr;
  int PageOffset = 0;
  CCombineEntry Entry;
  BYTE LinkToSource = 0;
  BYTE RepointFileActions = 0;
  std::set<std::pair<void*, void*>> Seen;  // bookmarks already visited (outlines may loop)
};

// The source's whole outline below destParent in dest, for the pages the
// entry takes, moved by pageOffset.
bool TransferBookmarksFrom(CAcrobatDoc& dest, CAcrobatDoc& source, PDBookmark destParent, int pageOffset,
                           const CCombineEntry& entry);
bool TransferBookmarkSubtree(PDBookmark source, PDBookmark destParent, CBookmarkTransferContext& context,
                             bool skipThis);
