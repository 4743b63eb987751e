// Bookmarks carried into other documents: split parts, merged documents
// and extracted pages; each copy's action is re-targeted so that it still
// leads to the right page. Also the removal of bookmarks that lead nowhere
// and the small procs the merge and page extraction hand to the walks.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "AcrobatAction.h"
#include "AcrobatDoc.h"
#include "Bookmarks.h"
#include "NamedDestinations.h"
#include "common/Filename.h"
#include "common/RegularExpression.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"

namespace {

typedef std::set<std::pair<void*, void*>> VisitedSet;

// Following actions deeper than this are taken to be a loop.
const int kMaxActionChain = 64;

bool IsAtom(ASAtom atom, const char* name) { return atom == ASAtomFromString(name); }

bool Visit(VisitedSet& seen, PDBookmark b) { return seen.insert({b.objRef, b.docRef}).second; }

// The start of every copy: a new last child under destParent with the
// source's title, style flags, open state and colour (its action and its
// children come later).
PDBookmark NewCopyOf(PDBookmark destParent, PDBookmark source) {
  PDBookmark copy = PDBookmarkAddNewChild(destParent, "");
  CopyBookmarkTitle(copy, source);
  PDBookmarkSetFlags(copy, PDBookmarkGetFlags(source));
  PDBookmarkSetOpen(copy, PDBookmarkIsOpen(source));
  PDColorValueRec color{};
  if (PDBookmarkGetColor(source, &color)) PDBookmarkSetColor(copy, &color);
  return copy;
}

// A deep copy of a non-GoTo action into the destination, optionally
// pointed at the file the source action leads to.
CosObj CopyOtherAction(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, bool keepNext,
                       bool repointFileActions) {
  CosObj copy = CosObjCopy(PDActionGetCosObj(action), dest.GetCosDoc(), true);
  if (!keepNext && CosObjGetType(copy) == CosDict && CosDictKnown(copy, ASAtomFromString("Next")))
    CosDictRemove(copy, ASAtomFromString("Next"));
  if (repointFileActions) {
    CAcrobatAction source;
    source.m_action = action;
    source.m_doc = sourceDoc.GetPDDoc();
    CStringW path, message;
    if (source.GetTargetFilePath(path, message)) {
      CAcrobatAction target;
      target.m_action = PDActionFromCosObj(copy);
      target.m_doc = dest.GetPDDoc();
      target.SetTargetFile(path);
    }
  }
  return PDActionGetCosObj(PDActionFromCosObj(copy));
}

// A GoToR to the source file, at the named destination or at the page.
PDAction GoToSourceFile(CAcrobatDoc& dest, CAcrobatDoc& sourceDoc, PDViewDestination sourceDest, int page,
                        const CStringW& destName, int newWindowMode) {
  CStringW sourcePath, basePath;
  sourceDoc.GetFilePath(sourcePath);
  dest.GetTargetOrFilePath(basePath);
  CAcrobatAction result;
  if (!destName.IsEmpty()) result.CreateGoToRNamedRelative(dest.GetPDDoc(), sourcePath, destName);
  else result.CreateGoToRFromDest(sourcePath, basePath, dest.GetPDDoc(), sourceDest, page);
  if (newWindowMode) result.SetNewWindow(newWindowMode);
  return result.m_action;
}

CosObj CopyActionForSplitChain(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int index,
                               const CGroupOfPageRangesArray& outputs, bool repointFileActions, bool linkToSource,
                               int pageOffset, int depth) {
  if (!PDActionIsValid(action)) return CosNewNull();
  CosObj result;
  if (IsAtom(PDActionGetSubtype(action), "GoTo"))
    result =
        PDActionGetCosObj(CopyGoToActionForSplit(dest, action, sourceDoc, index, outputs, linkToSource, 2, pageOffset));
  else result = CopyOtherAction(dest, action, sourceDoc, false, repointFileActions);
  CArray<PDAction, PDAction> next;
  if (depth < kMaxActionChain && CosObjGetType(result) == CosDict && GetNextActions(action, next) &&
      next.GetSize() > 0) {
    CosObj array = CosNewArray(dest.GetCosDoc(), false, static_cast<ASTArraySize>(next.GetSize()));
    for (int i = 0; i < next.GetSize(); ++i) {
      CosObj copy = CopyActionForSplitChain(dest, next[i], sourceDoc, index, outputs, repointFileActions, linkToSource,
                                            pageOffset, depth + 1);
      if (PDActionIsValid(PDActionFromCosObj(copy))) CosArrayPut(array, i, copy);
    }
    CosDictPut(result, ASAtomFromString("Next"), array);
  }
  return result;
}

// A GoTo's destination as read in the source: page, fit, rectangle, zoom
// and the name it uses.
struct SourceDest {
  PDViewDestination Dest{};
  int Page = -1;
  ASAtom Fit = ASAtomNull;
  ASFixedRect Rect{0, 0, 0, 0};
  ASFixed Zoom = 0;
  CStringW Name;
};

// False when the destination does not resolve.
bool ReadSourceDest(PDAction action, CAcrobatDoc& sourceDoc, SourceDest& out) {
  out.Dest = PDViewDestResolve(PDActionGetDest(action), sourceDoc.GetPDDoc());
  if (!PDViewDestIsValid(out.Dest)) return false;
  ASInt32 p = -1;
  PDViewDestGetAttr(out.Dest, &p, &out.Fit, &out.Rect, &out.Zoom);
  out.Page = p;
  GetActionDestName(action, out.Name);
  return true;
}

// The copies below keep their own stacks: an outline read from a file can
// be any number of levels deep.
//
// A bookmark is copied when it leads to a copied page, or leads nowhere
// but has children. The children of one that leads to a page left behind
// are still looked at: those that are copied go below its nearest copied
// ancestor, so a bookmark asked for by name is never lost with its
// parent. Each copy's open state is set once its children are in, which
// keeps every insertion a step of its own whatever the depth.
bool CopyForPages(CAcrobatDoc& source, CAcrobatDoc& dest, const CMap<int, int, int, int>& pageMap,
                  PDBookmark destParent, PDBookmark sourceParent, VisitedSet& seen) {
  struct Level {
    PDBookmark destParent;
    PDBookmark child;   // the next source child to copy
    PDBookmark copy;    // the copy whose children these are (null: none made)
    PDBookmark source;  // the bookmark it copies
  };
  std::vector<Level> stack{{destParent, PDBookmarkGetFirstChild(sourceParent), NullBookmark(), NullBookmark()}};
  while (!stack.empty()) {
    Level& level = stack.back();
    PDBookmark child = level.child;
    if (IsNullBookmark(child) || !Visit(seen, child)) {
      if (!IsNullBookmark(level.copy)) PDBookmarkSetOpen(level.copy, PDBookmarkIsOpen(level.source));
      stack.pop_back();
      continue;
    }
    level.child = PDBookmarkGetNext(child);
    PDBookmark parent = level.destParent;
    int page = -1, mapped = -1;
    bool leads = source.GetBookmarkTargetPage(child, page) && page >= 0;
    bool hasChildren = PDBookmarkHasChildren(child) != 0;
    PDBookmark copy = NullBookmark();
    if (leads && pageMap.Lookup(page, mapped))
      copy = CopyBookmarkWithPageOffset(child, parent, mapped - page, source, dest);
    else if (!leads && hasChildren) copy = CopyBookmarkWithPageOffset(child, parent, 0, source, dest);
    if (!hasChildren) continue;
    if (IsNullBookmark(copy))
      stack.push_back(Level{parent, PDBookmarkGetFirstChild(child), NullBookmark(), NullBookmark()});
    else stack.push_back(Level{copy, PDBookmarkGetFirstChild(child), copy, child});
  }
  return true;
}

bool SplitSubtree(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc, int index,
                  const CGroupOfPageRangesArray& outputs, bool linkToSource, bool repointFileActions, int pageOffset,
                  VisitedSet& seen) {
  if (!PDBookmarkIsValid(source)) return false;
  struct Level {
    PDBookmark copy, source;
    std::vector<PDBookmark> children;
    size_t next = 0;
  };
  std::vector<Level> stack;
  auto enter = [&](PDBookmark parent, PDBookmark from) {
    if (!Visit(seen, from)) return;
    Level level;
    level.copy = CopyBookmarkNodeForSplit(dest, parent, from, sourceDoc, index, outputs, linkToSource,
                                          repointFileActions, pageOffset);
    level.source = from;
    CBookmarkList children;
    CollectBookmarkChildren(from, children);
    for (int i = 0; i < children.GetSize(); ++i) level.children.push_back(children[i]);
    stack.push_back(std::move(level));
  };
  enter(destParent, source);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next < level.children.size()) {
      PDBookmark child = level.children[level.next++];
      if (PDBookmarkIsValid(child)) enter(level.copy, child);
      continue;
    }
    PDBookmarkSetOpen(level.copy, PDBookmarkIsOpen(level.source));
    stack.pop_back();
  }
  return true;
}

// The tag of a title that selects a subtree for one output document: the
// text between "<" and a closing "\>".
bool TitleTag(PDBookmark bookmark, CStringW& tag) {
  const CStringW title = GetBookmarkTitle(bookmark, true);
  if (title.IsEmpty()) return false;
  if (!ExtractRegexGroupW(u"<(.+)\\\\>", title, 1, tag)) return false;
  MakeValidFileName(tag);
  tag.Trim();
  return true;
}

// The bookmarks below `start` (and itself) that lead into the ranges or
// have a descendant that does, found in one walk after the children
// (asking each bookmark on its own would walk its subtree each time:
// quadratic in a deep outline).
VisitedSet LeadingIntoRanges(CAcrobatDoc& doc, PDBookmark start, const CRangeOfPagesArray& ranges) {
  VisitedSet leading, seen;
  struct Level {
    PDBookmark bm;
    PDBookmark child;  // the next child to look at
    bool leads;
  };
  std::vector<Level> stack;
  auto enter = [&](PDBookmark b) {
    if (!PDBookmarkIsValid(b) || !Visit(seen, b)) return;
    stack.push_back(Level{b, PDBookmarkGetFirstChild(b), doc.IsBookmarkInPageRanges(b, ranges, false)});
  };
  enter(start);
  while (!stack.empty()) {
    Level& level = stack.back();
    PDBookmark child = level.child;
    if (!IsNullBookmark(child) && !seen.count({child.objRef, child.docRef})) {
      level.child = PDBookmarkGetNext(child);
      enter(child);
      continue;
    }
    Level done = level;
    stack.pop_back();
    if (!done.leads) continue;
    leading.insert({done.bm.objRef, done.bm.docRef});
    if (!stack.empty()) stack.back().leads = true;
  }
  return leading;
}

// Walks the source subtree with its own stack (an outline from a file can be
// any number of levels deep): below a bookmark whose title tags this
// output, every bookmark that leads into the output's pages is copied.
bool TaggedSubtree(CAcrobatDoc& dest, bool inTagged, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                   int index, const CGroupOfPageRangesArray& outputs, VisitedSet& seen) {
  if (!PDBookmarkIsValid(source)) return false;
  const CRangeOfPagesArray& ranges = outputs[index].Ranges;
  const VisitedSet leading = LeadingIntoRanges(sourceDoc, source, ranges);
  auto leads = [&](PDBookmark b) { return leading.count({b.objRef, b.docRef}) > 0; };
  CStringW destPath;
  dest.GetTargetOrFilePath(destPath);
  const CStringW destName = GetFileNameWithoutExt(destPath);
  struct Level {
    bool tagged;
    PDBookmark parent;  // where the copies of the children go
    std::vector<PDBookmark> children;
    size_t next = 0;
  };
  std::vector<Level> stack;
  auto enter = [&](bool tagged, PDBookmark parent, PDBookmark node) {
    if (!Visit(seen, node)) return;
    if (tagged) {
      if (leads(node)) parent = CopyBookmarkNodeForSplit(dest, parent, node, sourceDoc, index, outputs, true, true, 0);
    } else {
      CStringW tag;
      if (TitleTag(node, tag) && destName.CompareNoCase(GetFileNameWithoutExt(tag)) == 0 && leads(node)) {
        parent = CopyBookmarkNodeForSplit(dest, parent, node, sourceDoc, index, outputs, true, true, 0);
        tagged = true;
      }
    }
    Level level{tagged, parent, {}, 0};
    CBookmarkList children;
    CollectBookmarkChildren(node, children);
    for (int i = 0; i < children.GetSize(); ++i)
      if (PDBookmarkIsValid(children[i])) level.children.push_back(children[i]);
    stack.push_back(std::move(level));
  };
  enter(inTagged, destParent, source);
  while (!stack.empty()) {
    Level& level = stack.back();
    if (level.next >= level.children.size()) {
      stack.pop_back();
      continue;
    }
    PDBookmark child = level.children[level.next++];
    enter(level.tagged, level.parent, child);
  }
  return true;
}

}  // namespace

// ---- split copies

bool CopyBookmarksForRange(CAcrobatDoc& dest, CAcrobatDoc& source, int index, const CGroupOfPageRangesArray& outputs,
                           bool linkToSource, bool repointFileActions, int pageOffset) {
  bool ok = true;
  DURING
    PDBookmark sourceRoot = PDDocGetBookmarkRoot(source.GetPDDoc());
    PDBookmark destRoot = PDDocGetBookmarkRoot(dest.GetPDDoc());
    CBookmarkList tops;
    CollectBookmarkChildren(sourceRoot, tops);
    for (int i = 0; i < tops.GetSize(); ++i)
      CopyBookmarkSubtreeForSplit(dest, destRoot, tops[i], source, index, outputs, linkToSource, repointFileActions,
                                  pageOffset);
    PDBookmarkSetOpen(destRoot, PDBookmarkIsOpen(sourceRoot));
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

namespace {

bool NoteTagProc(PDBookmark bookmark, void* found) {
  CStringW tag;
  if (!*static_cast<bool*>(found) && TitleTag(bookmark, tag)) *static_cast<bool*>(found) = true;
  return true;
}

}  // namespace

bool HasTaggedBookmarks(CAcrobatDoc& source) {
  bool found = false;
  DURING
    PDBookmark root = PDDocGetBookmarkRoot(source.GetPDDoc());
    if (PDBookmarkIsValid(root)) WalkBookmarksPostOrder(root, NoteTagProc, &found, true);
    HANDLER
    // Unknown: the copy itself looks.
    found = true;
  END_HANDLER
  return found;
}

bool CopyTaggedBookmarksForRange(CAcrobatDoc& dest, CAcrobatDoc& source, int index,
                                 const CGroupOfPageRangesArray& outputs) {
  bool ok = true;
  DURING
    PDBookmark sourceRoot = PDDocGetBookmarkRoot(source.GetPDDoc());
    PDBookmark destRoot = PDDocGetBookmarkRoot(dest.GetPDDoc());
    PDBookmarkSetOpen(destRoot, PDBookmarkIsOpen(sourceRoot));
    CBookmarkList tops;
    CollectBookmarkChildren(sourceRoot, tops);
    for (int i = 0; i < tops.GetSize(); ++i)
      CopyTaggedBookmarkSubtree(dest, false, destRoot, tops[i], source, index, outputs);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CopyBookmarkSubtreeForSplit(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                 int index, const CGroupOfPageRangesArray& outputs, bool linkToSource,
                                 bool repointFileActions, int pageOffset) {
  VisitedSet seen;
  return SplitSubtree(dest, destParent, source, sourceDoc, index, outputs, linkToSource, repointFileActions, pageOffset,
                      seen);
}

bool CopyTaggedBookmarkSubtree(CAcrobatDoc& dest, bool inTagged, PDBookmark destParent, PDBookmark source,
                               CAcrobatDoc& sourceDoc, int index, const CGroupOfPageRangesArray& outputs) {
  VisitedSet seen;
  return TaggedSubtree(dest, inTagged, destParent, source, sourceDoc, index, outputs, seen);
}

PDBookmark CopyBookmarkNodeForSplit(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                    int index, const CGroupOfPageRangesArray& outputs, bool linkToSource,
                                    bool repointFileActions, int pageOffset) {
  PDBookmark copy = NewCopyOf(destParent, source);
  CosObj action = CopyActionForSplit(dest, PDBookmarkGetAction(source), sourceDoc, index, outputs, repointFileActions,
                                     linkToSource, pageOffset);
  PDAction copied = PDActionFromCosObj(action);
  if (PDActionIsValid(copied)) PDBookmarkSetAction(copy, copied);
  return copy;
}

CosObj CopyActionForSplit(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int index,
                          const CGroupOfPageRangesArray& outputs, bool repointFileActions, bool linkToSource,
                          int pageOffset) {
  return CopyActionForSplitChain(dest, action, sourceDoc, index, outputs, repointFileActions, linkToSource, pageOffset,
                                 0);
}

PDAction CopyGoToActionForSplit(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int index,
                                const CGroupOfPageRangesArray& outputs, bool linkToSource, int newWindowMode,
                                int pageOffset) {
  PDDoc destDoc = dest.GetPDDoc();
  SourceDest src;
  if (!ReadSourceDest(action, sourceDoc, src)) return PDActionNew(destDoc, PDActionGetSubtype(action));
  PDViewDestination sourceDest = src.Dest;
  int page = src.Page;
  ASAtom fit = src.Fit;
  ASFixedRect rect = src.Rect;
  ASFixed zoom = src.Zoom;
  const CStringW& name = src.Name;

  // The page is looked up among the output documents by its number in the
  // source, so the source's page count decides the pages counted from its
  // end.
  int position = -1, found = index;
  bool inOutput = FindOutputDocumentForPage(outputs, pageOffset + page, sourceDoc.GetPageCount(), position, found);
  CAcrobatAction result;
  if (inOutput && found == index) {
    if (!name.IsEmpty()) {
      if (!HasNamedDestination(destDoc, name, true)) {
        PDViewDestination there = MakeViewDestination(destDoc, position, fit, rect, zoom);
        AddNamedDestination(destDoc, name, there, false);
      }
      result.CreateGoToNamed(destDoc, name);
    } else {
      result.CreateGoTo(destDoc, position, fit, rect, zoom);
    }
    return result.m_action;
  }
  if (inOutput) {
    CStringW basePath;
    dest.GetTargetOrFilePath(basePath);
    result.CreateGoToRFromDest(outputs[found].FilenameW, basePath, destDoc, sourceDest, position);
    result.SetNewWindow(newWindowMode);
    return result.m_action;
  }
  if (linkToSource) return GoToSourceFile(dest, sourceDoc, sourceDest, page, name, newWindowMode);
  return PDActionNew(destDoc, ASAtomFromString("GoTo"));
}

// ---- merge and extraction copies

PDBookmark CopyBookmarkNodeForRange(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                    int pageOffset, const CBookmarkRangePages& range, bool linkToSource,
                                    bool repointFileActions, bool* leadsNowhere) {
  PDBookmark copy = NewCopyOf(destParent, source);
  PDAction action = PDBookmarkGetAction(source);
  if (!PDActionIsValid(action)) return copy;
  PDAction copied;
  if (IsAtom(PDActionGetSubtype(action), "GoTo")) {
    copied = CopyGoToActionForRange(dest, action, sourceDoc, pageOffset, range, linkToSource);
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
                                const CBookmarkRangePages& range, bool linkToSource) {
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
  const int lastPage = range.LastPage < 0 ? sourceDoc.GetPageCount() - 1 : range.LastPage;
  if (range.StartPage <= page && page <= lastPage) {
    // A page the filters leave out gives way to the next page they keep.
    const int kept = range.Kept ? range.Kept(page, lastPage) : page;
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
  CBookmarkRangePages whole;
  whole.StartPage = 0;
  whole.LastPage = sourceDoc.GetPageCount() - 1;
  return CopyBookmarkNodeForRange(dest, destParent, source, sourceDoc, pageOffset, whole, false, false);
}

bool KeepBookmarkLeadingNowhere(PDBookmark bookmark) {
  if (PDBookmarkHasChildren(bookmark) && !IsNullBookmark(PDBookmarkGetFirstChild(bookmark))) return true;
  PDBookmarkUnlink(bookmark);
  return false;
}

namespace {

struct DeletedPagesRetarget {
  CAcrobatDoc* doc = nullptr;
  std::vector<char> gone;  // by page: deleted
  std::vector<int> next;   // by page: the first page kept at or after it (-1: none)
  CBookmarkRangePages range;
};

// Post-order, so that a bookmark whose target went is judged after the
// bookmarks below it have been.
bool RetargetDeletedPageProc(PDBookmark bookmark, void* clientData) {
  auto* context = static_cast<DeletedPagesRetarget*>(clientData);
  if (!PDBookmarkIsValid(bookmark)) return true;
  PDAction action = PDBookmarkGetAction(bookmark);
  if (!PDActionIsValid(action) || !IsAtom(PDActionGetSubtype(action), "GoTo")) return true;
  SourceDest src;
  if (!ReadSourceDest(action, *context->doc, src)) return true;
  if (src.Page < 0 || src.Page >= static_cast<int>(context->gone.size()) || !context->gone[src.Page]) return true;
  PDAction moved = CopyGoToActionForRange(*context->doc, action, *context->doc, 0, context->range, false);
  if (PDActionIsValid(moved)) {
    PDBookmarkSetAction(bookmark, moved);
    return true;
  }
  CosObj item = PDBookmarkGetCosObj(bookmark);
  CosDictRemoveKeyString(item, "A");
  CosDictRemoveKeyString(item, "Dest");
  KeepBookmarkLeadingNowhere(bookmark);
  return true;
}

}  // namespace

bool RetargetBookmarksOfDeletedPages(CAcrobatDoc& doc, const std::vector<int>& deleted) {
  PDDoc pd = doc.GetPDDoc();
  if (!pd) return false;
  const int count = doc.GetPageCount();
  DeletedPagesRetarget context;
  context.doc = &doc;
  context.gone.assign(static_cast<size_t>(std::max(count, 0)), 0);
  bool any = false;
  for (int p : deleted)
    if (p >= 0 && p < count) {
      context.gone[static_cast<size_t>(p)] = 1;
      any = true;
    }
  if (!any) return true;
  context.next.assign(context.gone.size() + 1, -1);
  for (int p = count - 1; p >= 0; --p) {
    const size_t at = static_cast<size_t>(p);
    context.next[at] = context.gone[at] ? context.next[at + 1] : p;
  }
  // The merge's copies take the kept page the same way, from the filters.
  context.range.StartPage = 0;
  context.range.LastPage = count - 1;
  const std::vector<int>& next = context.next;
  context.range.Kept = [&next](int page, int lastPage) {
    const int kept = page >= 0 && page < static_cast<int>(next.size()) ? next[static_cast<size_t>(page)] : -1;
    return kept <= lastPage ? kept : -1;
  };
  bool ok = true;
  DURING
    PDBookmark root = PDDocGetBookmarkRoot(pd);
    if (PDBookmarkIsValid(root)) WalkBookmarksPostOrder(root, RetargetDeletedPageProc, &context, true);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::CopyBookmarksForPages(CAcrobatDoc& dest, const CMap<int, int, int, int>& pageMap,
                                        PDBookmark destParent, PDBookmark sourceParent) {
  VisitedSet seen;
  return CopyForPages(*this, dest, pageMap, destParent, sourceParent, seen);
}

// ---- repair and enumeration procs

// A bookmark is broken when it leads nowhere: no usable action, or a GoTo
// whose destination is no page of this document. Actions that lead out of
// it (other files, web addresses, scripts, viewer commands) are kept.
// With client data, a bookmark that opens another file (a split output
// leading to another output or to its source) counts as broken too.
bool RemoveBrokenBookmarkProc(PDBookmark bookmark, void* remoteToo) {
  if (!PDBookmarkIsValid(bookmark)) {
    PDBookmarkUnlink(bookmark);
    return true;
  }
  PDAction action = PDBookmarkGetAction(bookmark);
  bool leads = false;
  if (PDActionIsValid(action)) {
    if (IsAtom(PDActionGetSubtype(action), "GoTo")) {
      CAcrobatAction wrapped;
      wrapped.m_action = action;
      wrapped.m_doc = GetBookmarkDoc(bookmark);
      int page = -1;
      leads = wrapped.GetDestPage(page) && page >= 0;
    } else {
      ASAtom subtype = PDActionGetSubtype(action);
      leads = !remoteToo || !(IsAtom(subtype, "GoToR") || IsAtom(subtype, "Launch"));
    }
  }
  if (leads) return true;
  if (!PDBookmarkHasChildren(bookmark) || IsNullBookmark(PDBookmarkGetFirstChild(bookmark))) PDBookmarkUnlink(bookmark);
  return true;
}

bool CAcrobatDoc::RemoveBrokenBookmarks(bool remoteToo) {
  if (!m_doc) return false;
  bool ok = false;
  // Only whether the walk is given a pointer counts: remote targets too.
  int remote = 1;
  DURING
    PDBookmark root = PDDocGetBookmarkRoot(m_doc);
    if (PDBookmarkIsValid(root)) {
      WalkBookmarksPostOrder(root, RemoveBrokenBookmarkProc, remoteToo ? &remote : nullptr, true);
      ok = true;
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool SetBookmarkActionProc(PDBookmark bookmark, void* clientData) {
  if (PDBookmarkIsValid(bookmark) && clientData) SetBookmarkAction(bookmark, *static_cast<PDAction*>(clientData));
  return true;
}

bool SetLastBookmarkActionProc(PDBookmark bookmark, int levelIndex, const CStringArrayW& titles, void* clientData) {
  if (levelIndex == static_cast<int>(titles.GetSize()) - 1) SetBookmarkActionProc(bookmark, clientData);
  return true;
}

bool MarkBookmarkedPagesProc(PDBookmark bookmark, void* clientData) {
  auto* context = static_cast<CBookmarkedPagesContext*>(clientData);
  if (!context) return true;
  if (!context->m_titles.IsEmpty()) {
    CStringW title = GetBookmarkTitle(bookmark);
    MakeLowerInvariant(title);
    title.Trim();
    int unused = 0;
    if (!context->m_titles.Lookup(title, unused)) return true;
  }
  int page = -1;
  if (context->m_doc && context->m_doc->GetBookmarkTargetPage(bookmark, page) && page >= 0)
    context->m_pages.SetAt(page, 1);
  ++context->m_count;
  return true;
}
