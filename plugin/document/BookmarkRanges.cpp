// Bookmarks turned into page ranges: the split by bookmark levels, and the
// pages one bookmark covers for the split dialog.
#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "AcrobatDoc.h"
#include "Bookmarks.h"
#include "common/Filename.h"
#include "common/RegularExpression.h"
#include "common/UniqueNames.h"

namespace {

// The numbering of one collection: each bookmark's place in reading order,
// and its group (a new one for each bookmark outside a joined subtree).
struct BookmarkCounters {
  int sequence = 0;
  int group = 0;
};

typedef std::set<std::pair<void*, void*>> VisitedSet;

bool Visit(VisitedSet& seen, PDBookmark b) { return seen.insert({b.objRef, b.docRef}).second; }

// Reads `start` and the bookmarks below it in pre-order, each once (a loop
// in a damaged outline ends where it meets a bookmark already read), with a
// stack of its own. `enter(given, bookmark)` reads one bookmark with what
// its parent gave it and answers what its children get, or nothing when
// they are not read.
template <class Given, class Enter>
void ReadEachOnce(PDBookmark start, const Given& first, Enter enter) {
  VisitedSet seen;
  std::vector<std::pair<Given, PDBookmark>> stack;  // per open level: what the children get, the next child
  auto visit = [&](const Given& given, PDBookmark b) {
    if (!Visit(seen, b)) return;
    std::optional<Given> children = enter(given, b);
    // `given` may lie in the stack: it is not read after this push.
    if (children) stack.emplace_back(std::move(*children), PDBookmarkGetFirstChild(b));
  };
  visit(first, start);
  while (!stack.empty()) {
    PDBookmark c = stack.back().second;
    if (IsNullBookmark(c) || seen.count({c.objRef, c.docRef})) {
      stack.pop_back();
      continue;
    }
    stack.back().second = PDBookmarkGetNext(c);
    visit(stack.back().first, c);
  }
}

// The levels a split by bookmarks is asked for are held to this depth, far
// beyond any outline a person splits by; the walks below keep their own
// stacks and visit every bookmark once, so neither the depth of an outline
// nor a loop in its links costs more than its number of bookmarks.
constexpr int kDeepestSplitLevel = 256;

// FirstPage and LastPage of a range counted from the last page are
// positions from the end, so each range's first and last document page is
// taken from the document's page count.
bool InRanges(int page, const CRangeOfPagesArray& ranges, int pageCount) {
  for (int i = 0; i < ranges.GetSize(); ++i) {
    const CRangeOfPages& r = ranges[i];
    int n = r.GetPageCount(pageCount);
    int a = n > 0 ? r.GetSourcePage(0, pageCount) : -1;
    int b = n > 0 ? r.GetSourcePage(n - 1, pageCount) : -1;
    if (a < 0 || b < 0) {
      if (r.Step == 0 && !(r.Options & kRangeFromLast) && page >= r.FirstPage && page <= r.LastPage) return true;
      continue;
    }
    if (page >= std::min(a, b) && page <= std::max(a, b)) return true;
  }
  return false;
}

// The walks below keep their own stacks: an outline read from a file can be
// any number of levels deep.
bool AnyDescendantInRanges(CAcrobatDoc& doc, PDBookmark bm, const CRangeOfPagesArray& ranges,
                           std::set<std::pair<void*, void*>>& seen) {
  std::vector<PDBookmark> resume;  // per open level, the next child to look at
  PDBookmark c = PDBookmarkGetFirstChild(bm);
  for (;;) {
    if (IsNullBookmark(c) || !seen.insert({c.objRef, c.docRef}).second) {
      if (resume.empty()) return false;
      c = resume.back();
      resume.pop_back();
      continue;
    }
    if (!PDBookmarkIsValid(c)) {
      c = PDBookmarkGetNext(c);
      continue;
    }
    int page = -1;
    if (doc.GetBookmarkTargetPage(c, page) && InRanges(page, ranges, doc.GetPageCount())) return true;
    resume.push_back(PDBookmarkGetNext(c));
    c = PDBookmarkGetFirstChild(c);
  }
}

bool CollectRangesOf(CAcrobatDoc& /*doc*/, PDBookmark bm, CBookmarkPageRanges& ranges, CGroupOfPageRanges& output,
                     std::set<std::pair<void*, void*>>& seen) {
  // Adds one bookmark's range; false when it has none.
  auto add = [&](PDBookmark b) {
    if (!seen.insert({b.objRef, b.docRef}).second) return false;
    CBookmarkInfo info;
    if (!ranges.Lookup(b, info)) return false;
    AddPageRange(output.Ranges, info.StartPage, info.EndPage - info.StartPage + 1, 0);
    CStringW name = GetBookmarkTitle(b, true);
    MakeValidFileName(name);
    output.FilenameW = name;
    return true;
  };
  if (!add(bm)) return false;
  std::vector<PDBookmark> resume;  // per open level, the next child to look at
  PDBookmark c = PDBookmarkGetFirstChild(bm);
  for (;;) {
    if (IsNullBookmark(c) || seen.count({c.objRef, c.docRef})) {
      if (resume.empty()) return true;
      c = resume.back();
      resume.pop_back();
      continue;
    }
    PDBookmark next = PDBookmarkGetNext(c);
    if (add(c)) {
      resume.push_back(next);
      c = PDBookmarkGetFirstChild(c);
    } else {
      c = next;
    }
  }
}

}  // namespace

bool CBookmarkPageRanges::Lookup(PDBookmark bookmark, CBookmarkInfo& info) const {
  return Map.Lookup(bookmark, info) != FALSE;
}

bool CBookmarkPageRanges::ComputeEndPages(int pageCount) {
  int n = GetCount() + 1;
  if (n < 2) return false;
  std::vector<unsigned> starts;
  starts.reserve(static_cast<size_t>(n));
  POSITION pos = Map.GetStartPosition();
  while (pos) {
    PDBookmark key;
    CBookmarkInfo info;
    Map.GetNextAssoc(pos, key, info);
    starts.push_back(static_cast<unsigned>(info.StartPage));
  }
  starts.push_back(static_cast<unsigned>(pageCount));
  std::sort(starts.begin(), starts.end());
  pos = Map.GetStartPosition();
  while (pos) {
    PDBookmark key;
    CBookmarkInfo info;
    Map.GetNextAssoc(pos, key, info);
    // A range ends before the next bookmark's page that is not its own.
    auto next = std::upper_bound(starts.begin(), starts.end(), static_cast<unsigned>(info.StartPage));
    info.EndPage = next != starts.end() ? static_cast<int>(*next) - 1 : info.StartPage;
    Map.SetAt(key, info);
  }
  return true;
}

namespace {

// One bookmark of CollectBookmarks, its own fields set from the bookmark
// and the level it is read from; appended when it leads to a page. False
// when its children are not collected (an output tag ending in "\\" whose
// bookmark leads nowhere).
bool CollectOneBookmark(CAcrobatDoc& doc, const CStringW& parentFileName, PDBookmark bookmark,
                        CList<CBookmarkInfo, const CBookmarkInfo&>& list, int depth, bool joined, bool nestedNames,
                        BookmarkCounters& counters, CStringW& fileName, bool& childrenJoined) {
  CBookmarkInfo info;
  info.Level = depth;
  info.Joined = joined;
  bool ownFlag = joined;
  info.Sequence = counters.sequence++;
  if (!joined) ++counters.group;
  info.GroupNumber = counters.group;

  CStringW prefix;
  if (nestedNames && !parentFileName.IsEmpty()) {
    prefix = parentFileName;
    prefix.Replace(u".", u"_");
    prefix.Trim();
    prefix += kPathSeparator;
  }
  CStringW title = GetBookmarkTitle(bookmark);
  info.Title = title;
  CStringW name = title;
  if (!joined) {
    CStringW tag;
    if (ExtractRegexGroupW(u"<(.+)>", title, 1, tag)) {
      name = tag;
      if (!name.IsEmpty() && name[name.GetLength() - 1] == u'\\') {
        name = name.Left(name.GetLength() - 1);
        ownFlag = true;
      }
    }
  }
  MakeValidFileName(name);
  info.FileName = prefix + name;
  info.FileName.Trim();

  bool appended = false;
  int page = -1;
  if (doc.GetBookmarkTargetPage(bookmark, page)) {
    info.StartPage = page;
    if (info.FileName.IsEmpty()) info.FileName = u"Untitled";
    list.AddTail(info);
    appended = true;
  }
  fileName = info.FileName;
  childrenJoined = ownFlag;
  return appended || !ownFlag;
}

}  // namespace

// Pre-order, as the levels are read: each bookmark once (a loop in a
// damaged outline ends where it meets a bookmark already read), children
// below deepestLevel left out. A bookmark that cannot be read is left out
// with what is below it.
bool CollectBookmarks(CAcrobatDoc& doc, const CStringW& parentFileName, PDBookmark bookmark,
                      CList<CBookmarkInfo, const CBookmarkInfo&>& list, int depth, int deepestLevel, bool joined,
                      bool nestedNames) {
  struct Given {
    CStringW parentName;  // the prefix of nested names
    int depth;
    bool joined;
  };
  BookmarkCounters counters;  // a collection numbers its bookmarks from 0
  ReadEachOnce(bookmark, Given{parentFileName, depth, joined}, [&](const Given& given, PDBookmark b) {
    CStringW fileName;
    bool childrenJoined = false, descend = false;
    DURING
      descend = CollectOneBookmark(doc, given.parentName, b, list, given.depth, given.joined, nestedNames, counters,
                                   fileName, childrenJoined);
      HANDLER
      descend = false;
    END_HANDLER
    return descend && given.depth < deepestLevel
               ? std::optional<Given>(Given{fileName, given.depth + 1, childrenJoined})
               : std::nullopt;
  });
  return true;
}

bool CAcrobatDoc::GetBookmarkPageRanges(int levelA, int levelB, CGroupOfPageRangesArray& outputs, bool nestedNames) {
  if (levelA < 0 || levelB < 0) return false;
  int lowest = std::min(levelA, levelB), deepest = std::min(std::max(levelA, levelB), kDeepestSplitLevel);
  CList<CBookmarkInfo, const CBookmarkInfo&> list;
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  if (!CollectBookmarks(*this, CStringW(), root, list, 0, deepest, false, nestedNames)) return false;
  if (list.IsEmpty()) return true;

  // The records hold strings: they are sorted as objects (a byte-wise sort
  // would corrupt them), by their first page and, for one page, in the
  // order the outline lists them.
  std::vector<CBookmarkInfo> records;
  for (POSITION pos = list.GetHeadPosition(); pos;) records.push_back(list.GetNext(pos));
  std::stable_sort(records.begin(), records.end(),
                   [](const CBookmarkInfo& x, const CBookmarkInfo& y) { return x.StartPage < y.StartPage; });

  int nextStart = GetPageCount();
  for (size_t i = records.size(); i-- > 0;) {
    records[i].EndPage = nextStart != records[i].StartPage ? nextStart - 1 : nextStart;
    nextStart = records[i].StartPage;
  }

  // The records joined to each group, in page order.
  std::map<int, std::vector<size_t>> joinedTo;
  for (size_t i = 0; i < records.size(); ++i)
    if (records[i].Joined) joinedTo[records[i].GroupNumber].push_back(i);
  for (const CBookmarkInfo& r : records) {
    if (r.Joined || r.Level < lowest || r.Level > deepest) continue;
    CGroupOfPageRanges output;
    output.FilenameW = r.FileName;
    output.TitleW = r.Title;
    auto add = [&](const CBookmarkInfo& x) {
      if (x.StartPage >= 0 && x.EndPage >= 0 && x.EndPage - x.StartPage + 1 >= 1)
        AddPageRange(output.Ranges, x.StartPage, x.EndPage - x.StartPage + 1, 3);
    };
    add(r);
    auto joined = joinedTo.find(r.GroupNumber);
    if (joined != joinedTo.end())
      for (size_t j : joined->second) add(records[j]);
    if (output.Ranges.GetSize() > 0) outputs.Add(output);
  }
  return true;
}

// Each bookmark once, with its own stack; levels below `highest` are not
// read.
bool CollectBookmarkInfoByLevel(CAcrobatDoc& doc, PDBookmark bookmark, int level, CBookmarkPageRanges& ranges,
                                int lowest, int highest) {
  ReadEachOnce(bookmark, level, [&](int depth, PDBookmark b) -> std::optional<int> {
    if (depth > highest) return std::nullopt;
    bool readable = true;
    DURING
      int page = -1;
      if (depth >= lowest && depth != 0 && doc.GetBookmarkTargetPage(b, page)) {
        CBookmarkInfo info;
        info.StartPage = page;
        info.Level = depth;
        ranges.SetAt(b, info);
      }
      HANDLER
      readable = false;
    END_HANDLER
    return readable ? std::optional<int>(depth + 1) : std::nullopt;
  });
  return true;
}

bool CAcrobatDoc::GetBookmarkRangesByLevel(CBookmarkPageRanges& ranges, int levelA, int levelB) {
  int pages = GetPageCount();
  if (pages <= 0) return false;
  levelA = std::clamp(levelA, 1, kDeepestSplitLevel);
  levelB = std::clamp(levelB, 1, kDeepestSplitLevel);
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  if (!CollectBookmarkInfoByLevel(*this, root, 0, ranges, std::min(levelA, levelB), std::max(levelA, levelB)))
    return false;
  return ranges.ComputeEndPages(pages);
}

bool CollectBookmarkRanges(CAcrobatDoc& doc, PDBookmark bookmark, CBookmarkPageRanges& ranges,
                           CGroupOfPageRanges& output) {
  std::set<std::pair<void*, void*>> seen;
  if (!CollectRangesOf(doc, bookmark, ranges, output, seen)) return false;
  SortPageRangesUnique(output.Ranges);
  return true;
}

bool CAcrobatDoc::IsBookmarkInPageRanges(PDBookmark bookmark, const CRangeOfPagesArray& ranges, bool searchChildren) {
  int page = -1;
  if (GetBookmarkTargetPage(bookmark, page) && InRanges(page, ranges, GetPageCount())) return true;
  if (!searchChildren || !PDBookmarkIsValid(bookmark)) return false;
  std::set<std::pair<void*, void*>> seen{{bookmark.objRef, bookmark.docRef}};
  return AnyDescendantInRanges(*this, bookmark, ranges, seen);
}
