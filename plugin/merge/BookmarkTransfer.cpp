// Bookmarks carried into a merged document: each copy's action is
// re-targeted to the page its target landed on, or to the next page the
// entry's filters keep.
#include "merge/BookmarkTransfer.h"

#include <vector>

#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"

namespace {

bool IsAtom(ASAtom atom, const char* name) { return atom == ASAtomFromString(name); }

typedef std::set<std::pair<void*, void*>> VisitedSet;

bool Visit(VisitedSet& seen, PDBookmark b) { return seen.insert({b.objRef, b.docRef}).second; }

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
  // The indentation is counted down the walk, not asked of each bookmark
  // (which climbs to the root: quadratic in a deep outline). Top-level
  // bookmarks and the root both have indentation 0.
  auto enter = [&](PDBookmark from, PDBookmark parent, bool skip, int indent, bool isRoot) {
    if (!PDBookmarkIsValid(from) || !Visit(context.Seen, from)) return;
    int limit = context.Entry.BookmarksCopyToLevel;
    if (limit > 0 && limit < indent + 1) return;
    bool nowhere = false;
    if (!skip)
      parent = CopyBookmarkNodeForRange(*context.Dest, parent, from, *context.Source, context.PageOffset,
                                        context.Entry, context.LinkToSource, context.RepointFileActions, &nowhere);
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
    if (level.nowhere && !PDBookmarkHasChildren(level.copy)) PDBookmarkUnlink(level.copy);
    else PDBookmarkSetOpen(level.copy, PDBookmarkIsOpen(level.source));
    stack.pop_back();
  }
  return true;
}

PDBookmark CopyBookmarkNodeForRange(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source,
                                    CAcrobatDoc& sourceDoc, int pageOffset, const CCombineEntry& entry,
                                    bool linkToSource, bool repointFileActions, bool* leadsNowhere) {
  PDBookmark copy = NewCopyOf(destParent, source);
  PDAction action = PDBookmarkGetAction(source);
  if (!PDActionIsValid(action)) return copy;
  PDAction copied;
  if (IsAtom(PDActionGetSubtype(action), "GoTo")) {
    copied = CopyGoToActionForRange(dest, action, sourceDoc, pageOffset, entry, linkToSource);
    if (!PDActionIsValid(copied)) {
      if (leadsNowhere) *leadsNowhere = true;
      return copy;
    }
  } else {
    copied = PDActionFromCosObj(CopyOtherAction(dest, action, sourceDoc, true, repointFileActions));
  }
  if (PDActionIsValid(copied)) PDBookmarkSetAction(copy, copied);
  return copy;
}

PDAction CopyGoToActionForRange(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int pageOffset,
                                const CCombineEntry& entry, bool linkToSource) {
  PDDoc destDoc = dest.GetPDDoc();
  SourceDest src;
  if (!ReadSourceDest(action, sourceDoc, src)) return PDActionNew(destDoc, PDActionGetSubtype(action));
  PDViewDestination sourceDest = src.Dest;
  int page = src.Page;
  ASAtom fit = src.Fit;
  ASFixedRect rect = src.Rect;
  ASFixed zoom = src.Zoom;
  const CStringW& name = src.Name;
  // A last page below 0 stands for the document's last page.
  const int lastPage = entry.LastPage < 0 ? sourceDoc.GetPageCount() - 1 : entry.LastPage;
  if (entry.StartPage <= page && page <= lastPage) {
    // A page the filters leave out gives way to the next page they keep.
    const int kept = entry.KeptPageAtOrAfter(page, lastPage);
    if (kept < 0) return PDAction{};
    CAcrobatAction result;
    result.CreateGoTo(destDoc, pageOffset + kept, fit, rect, zoom);
    return result.m_action;
  }
  if (linkToSource) return GoToSourceFile(dest, sourceDoc, sourceDest, page, name, 0);
  return PDActionNew(destDoc, ASAtomFromString("GoTo"));
}

PDBookmark CopyBookmarkWithPageOffset(PDBookmark source, PDBookmark destParent, int pageOffset, CAcrobatDoc& sourceDoc,
                                      CAcrobatDoc& dest) {
  CCombineEntry whole;
  whole.StartPage = 0;
  whole.LastPage = sourceDoc.GetPageCount() - 1;
  return CopyBookmarkNodeForRange(dest, destParent, source, sourceDoc, pageOffset, whole, false, false);
}
