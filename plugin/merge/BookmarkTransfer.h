// Bookmarks carried into a merged document: the outline of one input,
// cut to the pages its entry takes and moved to where they land.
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
// A copy of `source` for pages StartPage..LastPage of `entry`, moved by
// pageOffset. A go-to whose page the entry's filters leave out leads to the
// next page they keep; with none kept after it, the copy has no action and
// *leadsNowhere is set.
PDBookmark CopyBookmarkNodeForRange(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source,
                                    CAcrobatDoc& sourceDoc, int pageOffset, const CCombineEntry& entry,
                                    bool linkToSource, bool repointFileActions, bool* leadsNowhere = nullptr);
// The go-to as above; an invalid action when it leads nowhere.
PDAction CopyGoToActionForRange(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int pageOffset,
                                const CCombineEntry& entry, bool linkToSource);
PDBookmark CopyBookmarkWithPageOffset(PDBookmark source, PDBookmark destParent, int pageOffset, CAcrobatDoc& sourceDoc,
                                      CAcrobatDoc& dest);
