// Bookmark tree access: walks, searches, titles, targets and insertion.
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "AcrobatAction.h"
#include "AcrobatDoc.h"
#include "Bookmarks.h"
#include "NamedDestinations.h"
#include "common/HostOwners.h"
#include "common/RegularExpression.h"
#include "common/StringUtils.h"

namespace {

// A handle is identified by both of its references, the same pair SameBookmark compares, so a walk
// can recognise a bookmark it reaches again through another link.
typedef std::set<std::pair<void*, void*>> VisitedSet;

// Tests and records in one step: true the first time a bookmark is met, false on each later
// meeting.
bool Visit(VisitedSet& seen, PDBookmark b) { return seen.insert({b.objRef, b.docRef}).second; }

// Atoms are interned, so equal names give equal atoms and comparing the two values is enough.
bool IsAtom(ASAtom atom, const char* name) { return atom == ASAtomFromString(name); }

// The walks keep their own stacks: an outline read from a file can be any
// number of levels deep.
bool WalkPre(PDBookmark start, BookmarkEnumProc proc, void* data, bool skip, VisitedSet& seen) {
  // A null or already visited start counts as a finished walk, so false can only mean that proc
  // stopped it. The start is recorded even when it is skipped, so a link back to it is not
  // reported.
  if (IsNullBookmark(start) || !Visit(seen, start)) return true;
  if (!skip && !proc(start, data)) return false;
  // The checks run in this order so that the child is asked for only on a valid bookmark that has
  // children; otherwise a null handle ends the level.
  auto firstChild = [](PDBookmark bm) {
    return IsNullBookmark(bm) || !PDBookmarkIsValid(bm) || !PDBookmarkHasChildren(bm) ? NullBookmark()
                                                                                      : PDBookmarkGetFirstChild(bm);
  };
  // For A with children B and C, and D below B, the walk reports A, B, D, C: C waits here while D
  // is walked.
  std::vector<PDBookmark> resume;  // per open level, the sibling after the one walked
  PDBookmark child = firstChild(start);
  for (;;) {
    if (IsNullBookmark(child)) {
      if (resume.empty()) return true;
      child = resume.back();
      resume.pop_back();
      // The sibling was saved before the subtree beside it was walked. If that subtree already
      // reached it, the whole level ends here.
      if (seen.count({child.objRef, child.docRef})) child = NullBookmark();  // a loop back into the outline
      continue;
    }
    // The sibling is read before proc runs, so the walk goes on from the link as it stood even if
    // proc changes the child.
    PDBookmark next = PDBookmarkGetNext(child);
    // A child met before is not reported or descended into. The walk tries its sibling, and gives
    // up the level when that one was met too, which ends a loop among siblings.
    if (!Visit(seen, child)) {
      child = seen.count({next.objRef, next.docRef}) ? NullBookmark() : next;
      continue;
    }
    if (!proc(child, data)) return false;
    // A null sibling is pushed as well; when popped it simply closes one more level.
    resume.push_back(next);
    child = firstChild(child);
  }
}

// Reports children before their parent: A with children B and C, and D below B, gives D, B, C, A.
// As in WalkPre, false means that proc stopped the walk.
bool WalkPost(PDBookmark start, BookmarkEnumProc proc, void* data, bool skip, VisitedSet& seen) {
  if (!PDBookmarkIsValid(start) || !Visit(seen, start)) return true;
  struct Level {
    PDBookmark bm;
    PDBookmark child;     // the next child to walk
    // Kept apart from `seen`: a child already walked elsewhere is passed over but its later
    // siblings are still read, while a sibling repeated within this level ends the level.
    VisitedSet siblings;  // the children met at this level
    bool skip;
  };
  std::vector<Level> stack;
  stack.push_back(Level{start, PDBookmarkGetFirstChild(start), {}, skip});
  while (!stack.empty()) {
    Level& level = stack.back();
    PDBookmark child = level.child;
    if (!IsNullBookmark(child) && Visit(level.siblings, child)) {
      // The level must move on before the push below, because push_back may reallocate the stack
      // and leave `level` dangling.
      level.child = PDBookmarkGetNext(child);
      // An invalid child is neither reported nor descended into, but the siblings after it are
      // still walked.
      if (PDBookmarkIsValid(child) && Visit(seen, child))
        stack.push_back(Level{child, PDBookmarkGetFirstChild(child), {}, false});
      continue;
    }
    // Copied out first, since `level` refers to the element that pop_back destroys. By the time
    // proc runs, the parent level already holds the next sibling.
    PDBookmark done = level.bm;
    bool skipDone = level.skip;
    stack.pop_back();
    if (!skipDone && !proc(done, data)) return false;
  }
  return true;
}

struct TitleMatcher {
  CStringW Title;
  BYTE MatchCase = 0;
  CRegularExpression Regex;
  BYTE UseRegex = 0;
  // Stays a zero handle when nothing matches, which is what IsZeroBookmark tests for.
  PDBookmark Found{nullptr, nullptr};
};

bool MatchBookmarkTitleProc(PDBookmark bookmark, void* clientData) {
  auto* m = static_cast<TitleMatcher*>(clientData);
  // This is the title as stored, untrimmed, so spaces at its ends count in the comparison.
  CStringW title = GetBookmarkTitle(bookmark);
  bool match;
  // A regular expression takes precedence over MatchCase, whose effect is already in the flags the
  // pattern was compiled with.
  if (m->UseRegex) match = m->Regex.MatchW(title, 0);
  else if (m->MatchCase) match = title == m->Title;
  else match = title.CompareNoCase(m->Title) == 0;
  if (!match) return true;
  m->Found = bookmark;
  // False stops the walk, so the first match in reading order wins.
  return false;
}

// The stored title bytes: a buffer of n + 4 zero bytes read with size n + 3.
std::string ReadTitleBytes(PDBookmark bookmark) {
  // A call without a buffer returns the length only.
  ASInt32 n = PDBookmarkGetTitle(bookmark, nullptr, 0);
  if (n <= 0) return std::string();
  std::string buffer(static_cast<size_t>(n) + 4, '\0');
  ASInt32 got = PDBookmarkGetTitle(bookmark, buffer.data(), n + 3);
  // Cut to the count returned, not at the first zero byte, because a title stored as UTF-16
  // contains zero bytes.
  buffer.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return buffer;
}

// Either slash separates, and empty parts are kept: "A//B" gives "A", "" and "B", and an empty
// path gives one empty title.
void SplitPath(const CStringW& path, CStringArrayW& titles) {
  CStringW part;
  for (int i = 0; i < path.GetLength(); ++i) {
    WCHAR c = path[i];
    if (c == u'\\' || c == u'/') {
      titles.Add(part);
      part.Empty();
    } else {
      part += c;
    }
  }
  titles.Add(part);
}

// Walks down from parent one title at a time, creating what is missing, and returns the last
// bookmark reached. An invalid parent, or a path of blank titles, gives parent back.
template <class OnCreate>
PDBookmark FindOrAddPath(PDBookmark parent, const CStringW& path, OnCreate onCreate) {
  CStringArrayW titles;
  SplitPath(path, titles);
  if (!PDBookmarkIsValid(parent)) return parent;
  PDBookmark current = parent;
  for (int i = 0; i < titles.GetSize(); ++i) {
    CStringW title = titles[i];
    title.Trim();
    // Blank parts add no level, but `i` still counts them: in "A//B", B is reported to onCreate
    // with index 2.
    if (title.IsEmpty()) continue;
    ASTArraySize length = 0;
    char* text = BookmarkTitleToPDText(title, length);
    // The depth of 1 keeps the search from reaching grandchildren, so a title deeper down is not
    // taken for this step of the path.
    PDBookmark found = PDBookmarkGetByTitle(current, text, length, 1);
    ASfree(text);
    if (!PDBookmarkIsValid(found)) {
      // Created with an empty title, then named through SetBookmarkTitle, which converts the wide
      // title and passes its length.
      found = PDBookmarkAddNewChild(current, "");
      SetBookmarkTitle(found, title);
      onCreate(found, i, titles);
      // Closed after onCreate, so a new bookmark ends up closed whatever onCreate did to its open
      // state. Bookmarks that were found keep theirs.
      PDBookmarkSetOpen(found, false);
    }
    current = found;
  }
  return current;
}

}  // namespace

// ---- handles

PDBookmark NullBookmark() { return PDBookmarkFromCosObj(CosNewNull()); }

// Tests the type of the underlying Cos object, unlike IsZeroBookmark, which looks at the two
// references of the handle itself.
bool IsNullBookmark(PDBookmark bookmark) { return CosObjGetType(PDBookmarkGetCosObj(bookmark)) == CosNull; }

bool IsZeroBookmark(PDBookmark bookmark) { return !bookmark.objRef && !bookmark.docRef; }

bool SameBookmark(PDBookmark a, PDBookmark b) { return a.objRef == b.objRef && a.docRef == b.docRef; }

// ---- walks and searches

bool WalkBookmarks(PDBookmark start, BookmarkEnumProc proc, void* clientData, bool skipStart) {
  // False therefore stands both for a call that could not start and for a walk that proc stopped.
  if (!proc || IsNullBookmark(start)) return false;
  VisitedSet seen;
  return WalkPre(start, proc, clientData, skipStart, seen);
}

bool WalkBookmarksPostOrder(PDBookmark start, BookmarkEnumProc proc, void* clientData, bool skipStart) {
  if (!proc || IsNullBookmark(start)) return false;
  VisitedSet seen;
  return WalkPost(start, proc, clientData, skipStart, seen);
}

bool SetBookmarkOpenProc(PDBookmark bookmark, void* clientData) {
  // The pointer is only a flag and is never dereferenced: null closes, anything else opens.
  PDBookmarkSetOpen(bookmark, clientData != nullptr);
  return true;
}

void SetAllBookmarksOpen(PDBookmark start, bool open) {
  // The start is skipped, so its own open state does not change.
  WalkBookmarks(start, SetBookmarkOpenProc, open ? reinterpret_cast<void*>(1) : nullptr, true);
}

// Searches start and everything below it, and returns a reference to the caller's own `found`,
// which must outlive its use. Without a match `found` is a zero handle.
PDBookmark& FindBookmarkByTitle(PDBookmark start, PDBookmark& found, const CStringW& title, bool matchCase,
                                bool useRegex) {
  TitleMatcher matcher;
  matcher.Title = title;
  matcher.MatchCase = matchCase;
  // When CompileW yields zero, UseRegex stays off and the pattern is compared as a plain title.
  if (useRegex) matcher.UseRegex = matcher.Regex.CompileW(title, matchCase ? 0 : 0x1 /* caseless */);
  WalkBookmarks(start, MatchBookmarkTitleProc, &matcher, false);
  found = matcher.Found;
  return found;
}

PDBookmark FindOrAddBookmarkPath(PDBookmark parent, const CStringW& path, BookmarkEnumProc proc, void* clientData) {
  // proc is called for newly created bookmarks only, and its result is ignored, so it cannot stop
  // the path from being completed.
  return FindOrAddPath(parent, path, [&](PDBookmark b, int, const CStringArrayW&) {
    if (proc) proc(b, clientData);
  });
}

PDBookmark FindOrAddBookmarkPathIndexed(PDBookmark parent, const CStringW& path, BookmarkPathProc proc,
                                        void* clientData) {
  return FindOrAddPath(parent, path, [&](PDBookmark b, int i, const CStringArrayW& titles) {
    if (proc) proc(b, i, titles, clientData);
  });
}

// Counts in reading order from 0, without the root. With A (children A1, A2) and then B, the
// indexes are A 0, A1 1, A2 2, B 3.
bool FindBookmarkByIndex(PDBookmark root, int index, PDBookmark& found) {
  found = NullBookmark();
  if (!PDBookmarkIsValid(root) || index < 0) return false;
  int position = 0;
  VisitedSet seen;
  for (PDBookmark top = PDBookmarkGetFirstChild(root); PDBookmarkIsValid(top) && Visit(seen, top);
       top = PDBookmarkGetNext(top)) {
    if (index == position) {
      found = top;
      return true;
    }
    CBookmarkList descendants;
    CollectBookmarkDescendants(top, descendants);
    int n = static_cast<int>(descendants.GetSize());
    // For index 2 in that example, position is 0 and n is 2, so 2 < 3 picks descendants[1], A2.
    // Index 3 fails the test, position becomes 3, and B matches on the next round.
    if (index < position + 1 + n) {
      found = descendants[index - position - 1];
      return true;
    }
    position += 1 + n;
  }
  return false;
}

// Appends in reading order without clearing the list first; the bookmark itself is left out.
bool CollectBookmarkDescendants(PDBookmark bookmark, CBookmarkList& list) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  WalkBookmarks(
      bookmark,
      [](PDBookmark b, void* data) {
        static_cast<CBookmarkList*>(data)->Add(b);
        return true;
      },
      &list, true);
  return true;
}

bool CollectBookmarkChildren(PDBookmark bookmark, CBookmarkList& list) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  VisitedSet seen;
  // Direct children only; a sibling link leading back to one already listed ends the loop.
  for (PDBookmark c = PDBookmarkGetFirstChild(bookmark); !IsNullBookmark(c) && Visit(seen, c); c = PDBookmarkGetNext(c))
    list.Add(c);
  return true;
}

int GetBookmarkLevel(PDBookmark bookmark) {
  // Validity is tested first, so an invalid bookmark answers 0, the same value as the root.
  if (!PDBookmarkIsValid(bookmark)) return 0;
  if (IsNullBookmark(bookmark)) return -1;
  int steps = 0;
  VisitedSet seen;
  // The climb counts the bookmark itself, hence the 1 taken off: the root gives 0 and its children
  // 1. A loop among parent links ends at the first repeat.
  for (PDBookmark b = bookmark; !IsNullBookmark(b) && Visit(seen, b); b = PDBookmarkGetParent(b)) ++steps;
  return steps - 1;
}

PDDoc GetBookmarkDoc(PDBookmark bookmark) {
  CosObj obj = PDBookmarkGetCosObj(bookmark);
  if (CosObjGetType(obj) == CosNull) return nullptr;
  return PDDocFromCosDoc(CosObjGetDoc(obj));
}

// ---- titles

CStringW GetBookmarkTitle(PDBookmark bookmark) {
  if (!PDBookmarkIsValid(bookmark)) return CStringW();
  std::string bytes = ReadTitleBytes(bookmark);
  // The owner keeps the host text alive until the string has been built from its buffer.
  HostTextOwner text(ASTextFromSizedPDText(bytes.data(), static_cast<ASTArraySize>(bytes.size())));
  return CStringW(reinterpret_cast<const char16_t*>(ASTextGetUnicode(text.get())));
}

// Returns a new host text that the caller must destroy, or nullptr for an invalid bookmark.
ASText GetBookmarkTitleText(PDBookmark bookmark) {
  if (!PDBookmarkIsValid(bookmark)) return nullptr;
  std::string bytes = ReadTitleBytes(bookmark);
  return ASTextFromSizedPDText(bytes.data(), static_cast<ASTArraySize>(bytes.size()));
}

CStringW GetBookmarkTitle(PDBookmark bookmark, bool replaceControlChars) {
  // Control characters become spaces before the trim, so those at the ends disappear too. The trim
  // itself runs whether or not they are replaced.
  CStringW title = GetBookmarkTitle(bookmark);
  if (replaceControlChars)
    for (int i = 0; i < title.GetLength(); ++i)
      if (title[i] < 32 || title[i] == 127) title.SetAt(i, u' ');
  // Only ASCII white space: a title's own Unicode spaces are kept.
  title.Trim(u" \t\n\v\f\r");
  return title;
}

bool SetBookmarkTitle(PDBookmark bookmark, const CStringW& title) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  ASTArraySize length = 0;
  char* text = BookmarkTitleToPDText(title, length);
  PDBookmarkSetTitle(bookmark, text, length);
  ASfree(text);
  return true;
}

bool CopyBookmarkTitle(PDBookmark target, PDBookmark source) {
  if (!PDBookmarkIsValid(target) || !PDBookmarkIsValid(source)) return false;
  // The stored bytes are copied as they are, so the title keeps its encoding instead of passing
  // through Unicode and back.
  std::string bytes = ReadTitleBytes(source);
  PDBookmarkSetTitle(target, bytes.data(), static_cast<ASInt32>(bytes.size()));
  return true;
}

// The caller owns the returned buffer and releases it with ASfree. `length` is needed because the
// text may contain zero bytes.
char* BookmarkTitleToPDText(const CStringW& title, ASTArraySize& length) {
  HostText text(title);
  return ASTextGetPDTextCopy(text.Get(), &length);
}

// ---- actions and destinations

bool IsGoToBookmark(PDBookmark bookmark) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  PDAction action = PDBookmarkGetAction(bookmark);
  return PDActionIsValid(action) && IsAtom(PDActionGetSubtype(action), "GoTo");
}

bool HasBookmarkObject(PDBookmark bookmark) { return !IsNullBookmark(bookmark); }

// Handles GoTo actions only; GetBookmarkTargetPage also reads a page out of a JavaScript action.
bool GetBookmarkGoToPage(PDBookmark bookmark, int& page) {
  page = -1;
  if (!IsGoToBookmark(bookmark)) return false;
  CAcrobatAction action;
  action.m_action = PDBookmarkGetAction(bookmark);
  action.m_doc = GetBookmarkDoc(bookmark);
  if (!action.IsValid()) return false;
  return action.GetDestPage(page);
}

bool SetBookmarkAction(PDBookmark bookmark, PDAction action) {
  if (!PDBookmarkIsValid(bookmark) || !PDActionIsValid(action)) return false;
  PDBookmarkSetAction(bookmark, action);
  return true;
}

bool SetBookmarkGoToPage(PDBookmark bookmark, int page) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  CAcrobatAction action;
  // A "Fit" destination shows the whole page and has no coordinates, so the rectangle stays empty.
  ASFixedRect empty{0, 0, 0, 0};
  action.CreateGoTo(GetBookmarkDoc(bookmark), page, ASAtomFromString("Fit"), empty, 0x10000);
  return SetBookmarkAction(bookmark, action.m_action);
}

bool SetRemoteBookmarkDestinationFit(PDBookmark bookmark, const char* fitName, ASFixed left, ASFixed top, ASFixed right,
                                     ASFixed bottom, ASFixed zoom, bool keepPosition) {
  if (!PDBookmarkIsValid(bookmark) || !fitName) return false;
  CAcrobatAction action;
  action.m_action = PDBookmarkGetAction(bookmark);
  action.m_doc = GetBookmarkDoc(bookmark);
  ASFixedRect rect{left, top, right, bottom};
  return action.ChangeRemoteDestFit(fitName, rect, zoom, keepPosition);
}

bool SetBookmarkDestinationFit(PDBookmark bookmark, const char* fitName, ASFixed left, ASFixed top, ASFixed right,
                               ASFixed bottom, ASFixed zoom, bool keepPosition, bool rewriteNamedDest) {
  if (!PDBookmarkIsValid(bookmark) || !fitName) return false;
  PDAction action = PDBookmarkGetAction(bookmark);
  if (!PDActionIsValid(action)) return false;
  // A GoToR action leads into another file, so its destination cannot be rebuilt from this
  // document's pages.
  if (IsAtom(PDActionGetSubtype(action), "GoToR"))
    return SetRemoteBookmarkDestinationFit(bookmark, fitName, left, top, right, bottom, zoom, keepPosition);
  PDDoc doc = GetBookmarkDoc(bookmark);
  PDViewDestination dest = CosNewNull();
  bool built = false;
  // A host exception ends in the handler and becomes a false result. The block sets a flag instead
  // of returning, because leaving it with a plain return would skip the host's cleanup of the
  // exception frame.
  DURING
    ASFixedRect rect{left, top, right, bottom};
    built = ChangeDestinationFit(doc, action, ASAtomFromString(fitName), rect, keepPosition, zoom, dest);
    HANDLER
    built = false;
  END_HANDLER
  if (!built) return false;
  CStringW destName;
  if (GetActionDestName(action, destName)) {
    // The new destination would go under the shared name and move everything that uses it, so this
    // happens only when the caller allows it; otherwise nothing is changed.
    if (!rewriteNamedDest) return false;
    // The name tree is keyed by the name's bytes.
    const CStringA name = ToNarrow(destName);
    PDNameTree tree = PDDocGetNameTree(doc, ASAtomFromString("Dests"));
    if (!PDNameTreeIsValid(tree)) return false;
    CosObj value = PDNameTreeGet(tree, name, name.GetLength());
    CosObj destObj = PDViewDestGetCosObj(dest);
    // Only an entry already in the tree is replaced; an unknown name is not added.
    if (CosObjGetType(value) == CosNull || CosObjGetType(destObj) == CosNull) return false;
    CosObj key = CosNewString(PDDocGetCosDoc(doc), false, name, name.GetLength());
    PDNameTreePut(tree, key, destObj);
    // The bookmark's action is left alone: it still refers to the name, which now leads to the new
    // destination.
    return true;
  }
  PDAction replacement = PDActionNewFromDest(doc, dest, doc);
  // The old action is still needed here for the actions chained after it, so it may be destroyed
  // only after this call.
  AppendNextActions(replacement, action);
  bool set = SetBookmarkAction(bookmark, replacement);
  PDActionDestroy(action);
  return set;
}

bool SetBookmarkInheritZoom(PDBookmark bookmark) {
  // In an XYZ destination a zoom of 0 means that the viewer's current zoom is kept. Named
  // destinations are rewritten as well, which affects other links using the same name.
  return SetBookmarkDestinationFit(bookmark, "XYZ", 0, 0, 0, 0, 0, true, true);
}

bool ApplyToBookmarkTree(PDBookmark bookmark, bool recursive) {
  if (!PDBookmarkIsValid(bookmark)) return false;
  PDBookmarkPrepareActionChange(bookmark);
  if (recursive) {
    CBookmarkList children;
    // The children are listed before the first one is handled, so the sibling links are not being
    // followed while bookmarks change. Their results do not affect the answer.
    CollectBookmarkChildren(bookmark, children);
    for (int i = 0; i < children.GetSize(); ++i) ApplyToBookmarkTree(children[i], true);
  }
  return true;
}

// ---- child insertion

bool InsertChildBookmark(PDBookmark parent, const char* initialTitle, PDBookmark& added, bool asFirst) {
  if (!PDBookmarkIsValid(parent)) return false;
  // Read before the new child is added; afterwards an empty parent would give back the new child
  // itself.
  PDBookmark first = PDBookmarkGetFirstChild(parent);
  added = PDBookmarkAddNewChild(parent, initialTitle ? initialTitle : "");
  // New children are added at the end, so a move is needed only if there was a first child before.
  // The bookmark must be unlinked from its place before it can be linked in again.
  if (asFirst && PDBookmarkIsValid(first) && !SameBookmark(first, added)) {
    PDBookmarkUnlink(added);
    PDBookmarkAddPrev(first, added);
  }
  return true;
}

// False can also come after the child was inserted, when its page could not be set; `added` then
// refers to the new child.
bool AddChildBookmarkAtPage(PDBookmark parent, const char* initialTitle, int page, PDBookmark& added, bool asFirst) {
  bool ok = false;
  DURING
    ok = InsertChildBookmark(parent, initialTitle, added, asFirst) && SetBookmarkGoToPage(added, page);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool AddChildBookmark(PDBookmark parent, const CStringW& title, int page, PDBookmark& added, bool asFirst) {
  if (!PDBookmarkIsValid(parent)) return false;
  bool ok = false;
  DURING
    if (InsertChildBookmark(parent, "", added, asFirst)) {
      // The result depends on the page alone: the title is set even when this returns false.
      ok = SetBookmarkGoToPage(added, page);
      SetBookmarkTitle(added, title);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// ---- document methods

bool CAcrobatDoc::GetBookmarkRoot(PDBookmark& root) {
  root = m_doc ? PDDocGetBookmarkRoot(m_doc) : NullBookmark();
  return PDBookmarkIsValid(root) != 0;
}

bool CAcrobatDoc::HasBookmarks() {
  if (!m_doc) return false;
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  return PDBookmarkIsValid(root) && PDBookmarkHasChildren(root);
}

// Counts every bookmark below the root once. True with a count of 0 means an empty outline, while
// false means no document or no valid root.
bool CAcrobatDoc::CountBookmarks(int& count) {
  count = 0;
  if (!m_doc) return false;
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  if (!PDBookmarkIsValid(root)) return false;
  WalkBookmarks(
      root,
      [](PDBookmark, void* data) {
        ++*static_cast<int*>(data);
        return true;
      },
      &count, true);
  return true;
}

bool CAcrobatDoc::GetBookmarkTargetPage(PDBookmark bookmark, int& page) {
  if (!m_doc || !PDBookmarkIsValid(bookmark)) return false;
  PDAction action = PDBookmarkGetAction(bookmark);
  if (!PDActionIsValid(action)) return false;
  ASAtom subtype = PDActionGetSubtype(action);
  if (IsAtom(subtype, "GoTo")) {
    // Resolving turns a named destination into an actual one, so both kinds give a page here.
    PDViewDestination dest = PDViewDestResolve(PDActionGetDest(action), m_doc);
    if (!PDViewDestIsValid(dest)) return false;
    ASInt32 p = -1;
    PDViewDestGetAttr(dest, &p, nullptr, nullptr, nullptr);
    page = p;
    return true;
  }
  if (IsAtom(subtype, "JavaScript")) {
    CosObj obj = PDActionGetCosObj(action);
    if (CosObjGetType(obj) != CosDict) return false;
    CStringA script;
    if (!GetCosNameOrString(CosDictGet(obj, ASAtomFromString("JS")), script)) return false;
    return ParsePageNumFromScript(script, page);
  }
  // Other kinds of action give no page, among them GoToR, whose page belongs to another file.
  return false;
}

bool CAcrobatDoc::AddBookmark(int page, const CStringW& title, int index) {
  if (!m_doc) return false;
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  // Read before the new bookmark is added, so it tells whether the outline had any; if not, the
  // new one has no other place to go.
  PDBookmark oldFirst = PDBookmarkGetFirstChild(root);
  PDBookmark added = NullBookmark();
  if (!AddChildBookmarkAtPage(root, " ", page, added, false)) return false;
  SetBookmarkTitle(added, title);
  if (!SetBookmarkInheritZoom(added)) return false;
  // A negative index leaves the bookmark at the end of the top level.
  if (index < 0) return true;
  PDBookmark at = NullBookmark();
  // The index is looked up with the new bookmark already in place at the end. An index past the
  // last bookmark finds nothing, and the new one stays last with a true result.
  if (!PDBookmarkIsValid(oldFirst) || !FindBookmarkByIndex(root, index, at)) return true;
  if (SameBookmark(at, added)) return true;
  PDBookmarkUnlink(added);
  // The new bookmark becomes a sibling of the one found, at its level. With A (child A1) and B,
  // index 2 puts it before B at the top level, and index 1 puts it below A, before A1.
  PDBookmarkAddPrev(at, added);
  return true;
}
