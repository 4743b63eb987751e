// Bookmarks carried into a merged document: the node copies of Bookmarks.h
// cut to the entry's pages and filters, down to its depth limit.
#include "merge/BookmarkTransfer.h"

#include <vector>

#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"

namespace {

bool Visit(std::set<std::pair<void*, void*>>& seen, PDBookmark b) { return seen.insert({b.objRef, b.docRef}).second; }

// The pages of the entry a copy keeps, with the entry's filters.
CBookmarkRangePages RangePagesOf(const CCombineEntry& entry) {
  CBookmarkRangePages range;
  range.StartPage = entry.StartPage;
  range.LastPage = entry.LastPage;
  range.Kept = [&entry](int page, int lastPage) { return entry.KeptPageAtOrAfter(page, lastPage); };
  return range;
}

}  // namespace

bool TransferBookmarksFrom(CAcrobatDoc& dest, CAcrobatDoc& source, PDBookmark destParent, int pageOffset,
                           const CCombineEntry& entry) {
  if (!dest.GetPDDoc() || !source.GetPDDoc()) return false;
  if (!source.HasBookmarks()) return true;
  CBookmarkTransferContext context;
  context.Source = &source;
  context.Dest = &dest;
  context.PageOffset = pageOffset;
  context.Entry = entry;
  return TransferBookmarkSubtree(PDDocGetBookmarkRoot(source.GetPDDoc()), destParent, context, true);
}

bool TransferBookmarkSubtree(PDBookmark source, PDBookmark destParent, CBookmarkTransferContext& context,
                             bool skipThis) {
  struct Level {
    PDBookmark copy, source;
    PDBookmark child;  // the next source child to transfer
    int childIndent;   // the indentation of the children
    bool nowhere;      // its target page was filtered out with none kept after it
  };
  std::vector<Level> stack;
  const CBookmarkRangePages range = RangePagesOf(context.Entry);
  // The indentation is counted down the walk, not asked of each bookmark
  // (which climbs to the root: quadratic in a deep outline). Top-level
  // bookmarks and the root both have indentation 0.
  auto enter = [&](PDBookmark from, PDBookmark parent, bool skip, int indent, bool isRoot) {
    if (!PDBookmarkIsValid(from) || !Visit(context.Seen, from)) return;
    int limit = context.Entry.BookmarksCopyToLevel;
    if (limit > 0 && limit < indent + 1) return;
    bool nowhere = false;
    if (!skip)
      parent = CopyBookmarkNodeForRange(*context.Dest, parent, from, *context.Source, context.PageOffset, range,
                                        context.LinkToSource, context.RepointFileActions, &nowhere);
    stack.push_back(Level{parent, from, PDBookmarkGetFirstChild(from), isRoot ? 0 : indent + 1, nowhere});
  };
  bool sourceIsRoot = IsNullBookmark(PDBookmarkGetParent(source));
  enter(source, destParent, skipThis, sourceIsRoot ? 0 : PDBookmarkGetIndent(source), sourceIsRoot);
  while (!stack.empty()) {
    Level& level = stack.back();
    PDBookmark child = level.child;
    if (!IsNullBookmark(child) && !context.Seen.count({child.objRef, child.docRef})) {
      level.child = PDBookmarkGetNext(child);
      enter(child, level.copy, false, level.childIndent, false);
      continue;
    }
    // A copy that leads nowhere stays only as the heading of the children
    // it kept.
    if (!level.nowhere || KeepBookmarkLeadingNowhere(level.copy))
      PDBookmarkSetOpen(level.copy, PDBookmarkIsOpen(level.source));
    stack.pop_back();
  }
  return true;
}
