// Bookmarks: walking and searching the outline, titles, where a bookmark
// leads and re-targeting it; bookmarks turned into page ranges; bookmarks
// copied into split parts, merged documents and extracted pages, and
// bookmarks that lead nowhere removed.
//
// Bookmark handles are host values passed by value; every function tests
// them with the host's validity call before use. Outlines from damaged
// files may loop: the walks here visit every bookmark once.
#pragma once

#include <functional>
#include <vector>

#include "HostAPI.h"
#include "base/CString.h"
#include "document/PageRanges.h"
#include "mfc/Collections.h"

class CAcrobatDoc;

typedef CArray<PDBookmark, PDBookmark> CBookmarkList;
typedef CArray<CRangeOfPages, const CRangeOfPages&> CRangeOfPagesArray;

// Answers true to go on with a walk, false to stop it.
typedef bool (*BookmarkEnumProc)(PDBookmark bookmark, void* clientData);
typedef BookmarkEnumProc BookmarkProc;
// The proc of FindOrAddBookmarkPathIndexed: the new bookmark, its index in
// the path, the path's titles.
typedef bool (*BookmarkPathProc)(PDBookmark bookmark, int levelIndex, const CStringArrayW& titles, void* clientData);

// ---- handles
PDBookmark NullBookmark();
bool IsNullBookmark(PDBookmark bookmark);  // its Cos object is the null object
bool IsZeroBookmark(PDBookmark bookmark);  // both words 0 ("not found")
bool SameBookmark(PDBookmark a, PDBookmark b);

// ---- walks and searches
bool WalkBookmarks(PDBookmark start, BookmarkEnumProc proc, void* clientData, bool skipStart);
bool WalkBookmarksPostOrder(PDBookmark start, BookmarkEnumProc proc, void* clientData, bool skipStart);
bool SetBookmarkOpenProc(PDBookmark bookmark, void* clientData);
void SetAllBookmarksOpen(PDBookmark start, bool open);
PDBookmark& FindBookmarkByTitle(PDBookmark start, PDBookmark& found, const CStringW& title, bool matchCase,
                                bool useRegex);
PDBookmark FindOrAddBookmarkPath(PDBookmark parent, const CStringW& path, BookmarkEnumProc proc, void* clientData);
PDBookmark FindOrAddBookmarkPathIndexed(PDBookmark parent, const CStringW& path, BookmarkPathProc proc,
                                        void* clientData);
bool FindBookmarkByIndex(PDBookmark root, int index, PDBookmark& found);
bool CollectBookmarkDescendants(PDBookmark bookmark, CBookmarkList& list);
bool CollectBookmarkChildren(PDBookmark bookmark, CBookmarkList& list);
int GetBookmarkLevel(PDBookmark bookmark);
PDDoc GetBookmarkDoc(PDBookmark bookmark);

// ---- titles
CStringW GetBookmarkTitle(PDBookmark bookmark);
ASText GetBookmarkTitleText(PDBookmark bookmark);
// The title as lists and names show it: control characters made spaces
// (when asked) and ASCII white space trimmed from both ends.
CStringW GetBookmarkTitle(PDBookmark bookmark, bool replaceControlChars);
bool SetBookmarkTitle(PDBookmark bookmark, const CStringW& title);
bool CopyBookmarkTitle(PDBookmark target, PDBookmark source);
char* BookmarkTitleToPDText(const CStringW& title, ASTArraySize& length);

// ---- actions and destinations
bool IsGoToBookmark(PDBookmark bookmark);
bool HasBookmarkObject(PDBookmark bookmark);
bool GetBookmarkGoToPage(PDBookmark bookmark, int& page);
bool SetBookmarkAction(PDBookmark bookmark, PDAction action);
bool SetBookmarkGoToPage(PDBookmark bookmark, int page);
bool SetBookmarkDestinationFit(PDBookmark bookmark, const char* fitName, ASFixed left, ASFixed top, ASFixed right,
                               ASFixed bottom, ASFixed zoom, bool keepPosition, bool rewriteNamedDest);
bool SetRemoteBookmarkDestinationFit(PDBookmark bookmark, const char* fitName, ASFixed left, ASFixed top, ASFixed right,
                                     ASFixed bottom, ASFixed zoom, bool keepPosition);
bool SetBookmarkInheritZoom(PDBookmark bookmark);
bool ApplyToBookmarkTree(PDBookmark bookmark, bool recursive);

// ---- child insertion
bool InsertChildBookmark(PDBookmark parent, const char* initialTitle, PDBookmark& added, bool asFirst);
bool AddChildBookmarkAtPage(PDBookmark parent, const char* initialTitle, int page, PDBookmark& added, bool asFirst);
bool AddChildBookmark(PDBookmark parent, const CStringW& title, int page, PDBookmark& added, bool asFirst);

// ---- bookmarks to page ranges
class CBookmarkInfo {
 public:
  int StartPage = -1;
  int EndPage = -1;
  int Level = 0;
  int Sequence = 0;
  CStringW FileName;
  CStringW Title;
  BYTE Joined = 0;
  int GroupNumber = 0;
};

class CBookmarkPageRanges {
 public:
  bool ComputeEndPages(int pageCount);
  bool Lookup(PDBookmark bookmark, CBookmarkInfo& info) const;
  void SetAt(PDBookmark bookmark, const CBookmarkInfo& info) { Map.SetAt(bookmark, info); }
  int GetCount() const { return static_cast<int>(Map.GetCount()); }

  // The split dialog's own list; these operations leave it alone.
  CArray<CBookmarkInfo, const CBookmarkInfo&> Items;
  CMap<PDBookmark, PDBookmark, CBookmarkInfo, const CBookmarkInfo&> Map;
};

bool CollectBookmarks(CAcrobatDoc& doc, const CStringW& parentFileName, PDBookmark bookmark,
                      CList<CBookmarkInfo, const CBookmarkInfo&>& list, int depth, int deepestLevel, bool joined,
                      bool nestedNames);
bool CollectBookmarkInfoByLevel(CAcrobatDoc& doc, PDBookmark bookmark, int level, CBookmarkPageRanges& ranges,
                                int lowest, int highest);
bool CollectBookmarkRanges(CAcrobatDoc& doc, PDBookmark bookmark, CBookmarkPageRanges& ranges,
                           CGroupOfPageRanges& output);

// ---- copies for splits
bool CopyBookmarksForRange(CAcrobatDoc& dest, CAcrobatDoc& source, int index, const CGroupOfPageRangesArray& outputs,
                           bool linkToSource, bool repointFileActions, int pageOffset);
// Whether any bookmark title carries an output tag ("<name\\>"); a split
// without one has nothing to copy by tag.
bool HasTaggedBookmarks(CAcrobatDoc& source);
bool CopyTaggedBookmarksForRange(CAcrobatDoc& dest, CAcrobatDoc& source, int index,
                                 const CGroupOfPageRangesArray& outputs);
bool CopyBookmarkSubtreeForSplit(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                 int index, const CGroupOfPageRangesArray& outputs, bool linkToSource,
                                 bool repointFileActions, int pageOffset);
bool CopyTaggedBookmarkSubtree(CAcrobatDoc& dest, bool inTagged, PDBookmark destParent, PDBookmark source,
                               CAcrobatDoc& sourceDoc, int index, const CGroupOfPageRangesArray& outputs);
PDBookmark CopyBookmarkNodeForSplit(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                    int index, const CGroupOfPageRangesArray& outputs, bool linkToSource,
                                    bool repointFileActions, int pageOffset);
CosObj CopyActionForSplit(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int index,
                          const CGroupOfPageRangesArray& outputs, bool repointFileActions, bool linkToSource,
                          int pageOffset);
PDAction CopyGoToActionForSplit(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int index,
                                const CGroupOfPageRangesArray& outputs, bool linkToSource, int newWindowMode,
                                int pageOffset);

// ---- copies for merges and extraction
// The source pages a copy for a range keeps: StartPage..LastPage (LastPage
// below 0: the source's last page); Kept, when set, gives the first page at
// or after a page of the range that the copy keeps (-1: none), and without
// it every page of the range is kept.
struct CBookmarkRangePages {
  int StartPage = 0;
  int LastPage = -1;
  std::function<int(int page, int lastPage)> Kept;
};
// A copy of `source` for the range's pages, moved by pageOffset. A go-to
// whose page the range leaves out leads to the next page it keeps; with
// none kept after it, the copy has no action and *leadsNowhere is set.
PDBookmark CopyBookmarkNodeForRange(CAcrobatDoc& dest, PDBookmark destParent, PDBookmark source, CAcrobatDoc& sourceDoc,
                                    int pageOffset, const CBookmarkRangePages& range, bool linkToSource,
                                    bool repointFileActions, bool* leadsNowhere = nullptr);
// The go-to as above; an invalid action when it leads nowhere.
PDAction CopyGoToActionForRange(CAcrobatDoc& dest, PDAction action, CAcrobatDoc& sourceDoc, int pageOffset,
                                const CBookmarkRangePages& range, bool linkToSource);
// The rule for a bookmark whose pages are left out, in a copy or in place:
// it leads nowhere now, so it stays only as the heading of the bookmarks
// below it. Removes it when it has none; true when it stays.
bool KeepBookmarkLeadingNowhere(PDBookmark bookmark);
// Before the pages `deleted` (any order, repeats allowed) leave the
// document, its bookmarks follow the rule of the merge's page filters: a
// bookmark leading to one of them leads to the first page kept after it;
// with none kept after it, it loses its destination and stays only while
// bookmarks below it do. Bookmarks elsewhere are untouched. False when a
// host error stopped the walk.
bool RetargetBookmarksOfDeletedPages(CAcrobatDoc& doc, const std::vector<int>& deleted);
PDBookmark CopyBookmarkWithPageOffset(PDBookmark source, PDBookmark destParent, int pageOffset, CAcrobatDoc& sourceDoc,
                                      CAcrobatDoc& dest);

// ---- repair and enumeration procs
bool RemoveBrokenBookmarkProc(PDBookmark bookmark, void* clientData);
bool SetBookmarkActionProc(PDBookmark bookmark, void* clientData);
bool SetLastBookmarkActionProc(PDBookmark bookmark, int levelIndex, const CStringArrayW& titles, void* clientData);

// Client data of MarkBookmarkedPagesProc: the source document, the wanted
// titles (lower case, trimmed; keys only), the flags of the pages found and
// the count of bookmarks taken.
struct CBookmarkedPagesContext {
  CAcrobatDoc* m_doc = nullptr;
  CMap<CStringW, LPCWSTR, int, int> m_titles;
  CMap<int, int, int, int> m_pages;
  int m_count = 0;
};
bool MarkBookmarkedPagesProc(PDBookmark bookmark, void* clientData);
