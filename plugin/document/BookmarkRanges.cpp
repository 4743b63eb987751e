// Bookmarks turned into page ranges: the split by bookmark levels, and the
// pages one bookmark covers for the split dialog.
#include <algorithm>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "AcrobatDoc.h"
#include "Bookmarks.h"
#include "common/UniqueNames.h"
#include "selection/RegularExpression.h"

namespace {

// Both counters serve one collection at a time (all on the host's thread).
int g_sequenceCounter = 0;
int g_groupCounter = 0;

int CompareUnsigned(const void* a, const void* b) {
  unsigned x = *static_cast<const unsigned*>(a), y = *static_cast<const unsigned*>(b);
  return x < y ? -1 : (x > y ? 1 : 0);
}

// The collections by level recurse once per level: the levels asked for are
// held to this depth, far below what the stack allows and far beyond any
// outline a person splits by.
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

bool CollectRangesOf(CAcrobatDoc& doc, PDBookmark bm, CBookmarkPageRanges& ranges, CGroupOfPageRanges& output,
                     std::set<std::pair<void*, void*>>& seen) {
  // Adds one bookmark's range; false when it has none.
  auto add = [&](PDBookmark b) {
    if (!seen.insert({b.objRef, b.docRef}).second) return false;
    CBookmarkInfo info;
    if (!ranges.Lookup(b, info)) return false;
    AddPageRange(output.Ranges, info.StartPage, info.EndPage - info.StartPage + 1, 0);
    CStringW name = ToWide(GetBookmarkTitleA(b, true));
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
  std::qsort(starts.data(), starts.size(), sizeof(unsigned), CompareUnsigned);
  pos = Map.GetStartPosition();
  while (pos) {
    PDBookmark key;
    CBookmarkInfo info;
    Map.GetNextAssoc(pos, key, info);
    unsigned start = static_cast<unsigned>(info.StartPage);
    auto* at = static_cast<unsigned*>(
        std::bsearch(&start, starts.data(), starts.size(), sizeof(unsigned), CompareUnsigned));
    info.EndPage = info.StartPage;
    if (at) {
      for (unsigned* p = at + 1; p < starts.data() + starts.size(); ++p)
        if (*p != start) {
          info.EndPage = static_cast<int>(*p) - 1;
          break;
        }
    }
    Map.SetAt(key, info);
  }
  return true;
}

bool CollectBookmarks(CAcrobatDoc& doc, const CStringW& parentFileName, PDBookmark bookmark,
                      CList<CBookmarkInfo, const CBookmarkInfo&>& list, int depth, int deepestLevel, bool joined,
                      bool nestedNames) {
  CBookmarkInfo info;
  info.Level = depth;
  info.Joined = joined;
  bool ownFlag = joined;
  info.Sequence = g_sequenceCounter++;
  if (!joined) ++g_groupCounter;
  info.GroupNumber = g_groupCounter;

  CStringW prefix;
  if (nestedNames && !parentFileName.IsEmpty()) {
    prefix = parentFileName;
    prefix.Replace(u".", u"_");
    prefix.Trim();
    prefix += u"\\";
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

  bool ok = true;
  if (depth < deepestLevel && (appended || !ownFlag)) {
    DURING
      std::set<std::pair<void*, void*>> seen{{bookmark.objRef, bookmark.docRef}};
      for (PDBookmark c = PDBookmarkGetFirstChild(bookmark); !IsNullBookmark(c); c = PDBookmarkGetNext(c)) {
        if (!seen.insert({c.objRef, c.docRef}).second) break;  // a loop in a damaged outline
        CollectBookmarks(doc, info.FileName, c, list, depth + 1, deepestLevel, ownFlag, nestedNames);
      }
    HANDLER
      ok = false;
    END_HANDLER
  }
  return ok;
}

bool CAcrobatDoc::GetBookmarkPageRanges(int levelA, int levelB, CGroupOfPageRangesArray& outputs, bool nestedNames) {
  if (levelA < 0 || levelB < 0) return false;
  int lowest = std::min(levelA, levelB), deepest = std::min(std::max(levelA, levelB), kDeepestSplitLevel);
  g_sequenceCounter = 0;
  g_groupCounter = 0;
  CList<CBookmarkInfo, const CBookmarkInfo&> list;
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  if (!CollectBookmarks(*this, CStringW(), root, list, 0, deepest, false, nestedNames)) return false;
  if (list.IsEmpty()) return true;

  std::vector<CBookmarkInfo> records;
  for (POSITION pos = list.GetHeadPosition(); pos;) records.push_back(list.GetNext(pos));
  bool unordered = false;
  for (size_t i = 1; i < records.size(); ++i)
    if (records[i].StartPage < records[i - 1].StartPage) unordered = true;
  // The records hold strings: they are sorted by moving objects, never as
  // bytes (qsort would leave two records owning one string).
  if (unordered)
    std::stable_sort(records.begin(), records.end(), [](const CBookmarkInfo& x, const CBookmarkInfo& y) {
      return x.StartPage != y.StartPage ? x.StartPage < y.StartPage : x.Sequence < y.Sequence;
    });

  int nextStart = GetPageCount();
  for (size_t i = records.size(); i-- > 0;) {
    records[i].EndPage = nextStart != records[i].StartPage ? nextStart - 1 : nextStart;
    nextStart = records[i].StartPage;
  }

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
    for (const CBookmarkInfo& j : records)
      if (j.Joined && j.GroupNumber == r.GroupNumber) add(j);
    if (output.Ranges.GetSize() > 0) outputs.Add(output);
  }
  return true;
}

bool CollectBookmarkInfoByLevel(CAcrobatDoc& doc, PDBookmark bookmark, int level, CBookmarkPageRanges& ranges,
                                int lowest, int highest) {
  if (level > highest) return true;
  int page = -1;
  if (level >= lowest && level != 0 && doc.GetBookmarkTargetPage(bookmark, page)) {
    CBookmarkInfo info;
    info.StartPage = page;
    info.Level = level;
    ranges.SetAt(bookmark, info);
  }
  bool ok = true;
  DURING
    std::set<std::pair<void*, void*>> seen{{bookmark.objRef, bookmark.docRef}};
    for (PDBookmark c = PDBookmarkGetFirstChild(bookmark); !IsNullBookmark(c); c = PDBookmarkGetNext(c)) {
      if (!seen.insert({c.objRef, c.docRef}).second) break;
      CollectBookmarkInfoByLevel(doc, c, level + 1, ranges, lowest, highest);
    }
  HANDLER
    ok = false;
  END_HANDLER
  return ok;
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
