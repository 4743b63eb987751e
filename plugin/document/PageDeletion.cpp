// CAcrobatDoc operations that delete pages (optionally leaving an emptied,
// marked page in their place), extract chosen pages into another document
// with the bookmarks that lead to them, and copy page sets and flagged page
// ranges.
#include <algorithm>
#include <functional>
#include <set>
#include <vector>

#include "common/ActivityLog.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/Bookmarks.h"
#include "document/HostBatchCommands.h"
#include "document/LinkRewrite.h"
#include "document/NamedDestinations.h"
#include "document/ScopedMonitor.h"
#include "document/TextStamp.h"

namespace {

const char16_t kAllPagesDeletedText[] = u"All pages from this document have been deleted";

}  // namespace

// The stub text drawn centred on page p. ASCII goes through the text
// stamp; other text needs the host's watermark command, whose fonts show
// Windows Latin-1 only, so a text beyond that cannot be drawn: the page
// stays a stub without its text and the log says so.
void StampStubText(CAcrobatDoc& doc, int p, const CStringW& text) {
  if (IsAsciiString(text)) {
    CTextStamp stamp;
    stamp.SetDefaults(96);
    stamp.SetTextW(text);
    stamp.m_rotation = 0;
    stamp.m_fontSize = 12;
    stamp.m_renderMode = 0;
    stamp.m_behindContent = false;
    stamp.ApplyToPage(doc.GetPDDoc(), p, false);
    return;
  }
  WatermarkParams params;
  SetDefaultWatermarkParams(params);
  SetWatermarkPages(params, p, p, true, true);
  SetWatermarkText(params, text);
  DURING
    if (params.m_cab) ASCabPutInt(params.m_cab, "ROTATION", 0);
    HANDLER
    // The stub is then drawn at the command's default angle; it still says the page went.
  END_HANDLER
  SetWatermarkFont(params, "Helvetica", 12);
  SetWatermarkFontTypeAndEncoding(params, "Type0", "WinAnsiEncoding");
  SetWatermarkPosition(params, 0.0, 0.0, 1, 1);
  bool drawn = doc.ApplyWatermarkCommand(params);
  FreeWatermarkParams(params);
  if (!drawn) {
    CStringW line;
    line.Format(u"The stub text could not be drawn on page %d.", p + 1);
    doc.LogMessage(line);
  }
}

bool CAcrobatDoc::DeletePages(int firstPage, int lastPage) {
  if (!m_doc) return false;
  DURING
    PDDocDeletePages(m_doc, firstPage, lastPage, nullptr, nullptr);
    HANDLER
    return false;
  END_HANDLER
  return true;
}

// The list is worked from the highest page down, whatever order it came in
// and however often a page is named, so that each deletion leaves the
// numbers of the pages still to do unchanged and no page is hit twice.
bool CAcrobatDoc::DeletePagesWithStub(const CDWordArray& pages, bool withProgress, bool leaveStub,
                                      const CStringW* stubText) {
  if (!m_doc) return false;
  std::vector<int> order;
  for (INT_PTR i = 0; i < pages.GetSize(); ++i) order.push_back(static_cast<int>(pages[i]));
  std::sort(order.begin(), order.end());
  order.erase(std::unique(order.begin(), order.end()), order.end());
  // The bookmarks of the pages that go lead on to the pages kept after
  // them (a stub keeps its page, and its bookmarks).
  if (!leaveStub && !RetargetBookmarksOfDeletedPages(*this, order)) return false;

  ScopedMonitor monitor(*this, withProgress);
  monitor.Begin(static_cast<int>(order.size()), u"Deleting pages...");
  bool ok = true;
  DURING
    int m = 0;
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
      int p = *it;
      ++m;
      if (p < 0 || p >= GetPageCount()) continue;
      monitor.Report(m);
      // The document never becomes empty: its last page to go is followed
      // by a page saying so. A stub keeps the page, so only deletion needs
      // the extra page.
      if (!leaveStub && GetPageCount() == 1) {
        if (InsertBlankPage(0)) AddTextStamp(false, 1, kAllPagesDeletedText, 16, 0, 0, 1.0f, false);
      }
      if (!leaveStub) {
        PDDocDeletePages(m_doc, p, p, nullptr, nullptr);
        continue;
      }
      CAcrobatPage page;
      page.Attach(PDDocAcquirePage(m_doc, p));
      if (page.ClearContent()) page.CommitContent();
      page.Release();
      if (stubText && !stubText->IsEmpty()) StampStubText(*this, p, *stubText);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// Anything but status 4 counts: a command that ran, even cancelled, did
// not refuse its parameters.
bool CAcrobatDoc::ApplyWatermarkCommand(WatermarkParams& params) {
  if (!m_doc) return false;
  CStringW path;
  GetFilePath(path);
  return RunWatermarkCommand(params, m_doc, path) != kAVCommandInError;
}

bool CAcrobatDoc::DeletePagesInSet(const CPageSet& set, bool withProgress) {
  if (!m_doc) return false;
  CDWordArray list;
  int count = GetPageCount();
  for (int i = 0; i < count; ++i) {
    int value = 0;
    if (set.Lookup(i, value)) list.Add(static_cast<DWORD>(i));
  }
  return DeletePagesWithStub(list, withProgress, false, nullptr);
}

namespace {

// A page listed twice is copied twice, in copies of their own, and a link
// between pages of different copies loses its target: such links are put
// back, leading to the first copy of their page.
void RelinkCopiedPages(CAcrobatDoc& source, CAcrobatDoc& target, const CPageSet& positions) {
  int page = 0, position = 0;
  POSITION pos = positions.GetStartPosition();
  while (pos) {
    positions.GetNextAssoc(pos, page, position);
    DURING
      CAcrobatPage from;
      from.Attach(PDDocAcquirePage(source.GetPDDoc(), page));
      for (int a = 0, n = from.GetNumAnnots(); a < n; ++a) {
        PDAnnot annot;
        from.GetAnnot(a, annot);
        if (!PDAnnotIsValid(annot) || PDAnnotGetSubtype(annot) != ASAtomFromString("Link")) continue;
        int to = -1, toPosition = -1;
        ASAtom fit = ASAtomNull;
        ASFixedRect rect{};
        ASFixed zoom = 0;
        if (!GetLinkGoToTarget(annot, source.GetPDDoc(), to, fit, rect, zoom)) continue;
        if (!positions.Lookup(to, toPosition)) continue;
        CopyLinkWithNewTarget(annot, target.GetPDDoc(), position, toPosition, fit, rect, zoom);
      }
      HANDLER
      LogValue(u"Links of a copied page could not be put back", HostErrorText(ERRORCODE), 1);
    END_HANDLER
  }
}

// What the two extractions share once pages are in the target: the page
// mode that shows bookmarks, links between copied pages, the bookmarks
// leading to copied pages, and the source's information and catalog
// entries.
void FinishExtraction(CAcrobatDoc& source, CAcrobatDoc& target, const CPageSet& firstPositions, int copied,
                      bool listedTwice) {
  DURING
    PDDocSetPageMode(target.GetPDDoc(), PDUseBookmarks);
    HANDLER
    // The document then opens as the host shows any other; its content is whole.
  END_HANDLER
  if (copied <= 0) return;
  if (listedTwice) RelinkCopiedPages(source, target, firstPositions);
  if (source.HasBookmarks()) {
    DURING
      PDBookmark destRoot = PDDocGetBookmarkRoot(target.GetPDDoc());
      PDBookmark sourceRoot = PDDocGetBookmarkRoot(source.GetPDDoc());
      source.CopyBookmarksForPages(target, firstPositions, destRoot, sourceRoot);
      HANDLER
      LogValue(u"Bookmarks could not be copied to the extracted pages", HostErrorText(ERRORCODE), 1);
    END_HANDLER
  }
  target.CopyInfoAndCatalogFrom(source);
}

}  // namespace

namespace {

// The copy loop both extractions share: step by step the page pageAt names
// (none for -1) goes after the target's last page, once when once is set;
// a cancel keeps what was copied. Answers the number of pages copied, -1
// when the target could not be made.
int CopyForExtraction(CAcrobatDoc& source, CAcrobatDoc& target, int listed, int steps, bool withProgress,
                      const std::function<int(int)>& pageAt, bool once, CPageSet& firstPositions) {
  CStringW text;
  text.Format(u"Extracting %d pages...", listed);
  int sourceCount = source.GetPageCount();
  ScopedMonitor monitor(source, withProgress);
  monitor.Begin(sourceCount, text);
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  if (!target.CreateNew()) return -1;
  // The pages are listed first and copied in one go, so that what they
  // share is copied once and links between them lead to their copies.
  std::vector<ASInt32> list;
  bool listedTwice = false;
  for (int step = 0; step < steps && sourceCount > 0; ++step) {
    int p = pageAt(step);
    int seen = 0;
    if (p < 0 || p >= sourceCount || (once && firstPositions.Lookup(p, seen))) continue;
    if (firstPositions.Lookup(p, seen)) listedTwice = true;
    else firstPositions[p] = static_cast<int>(list.size());
    list.push_back(p);
  }
  monitor.SetValue(0);
  int copied = 0;
  if (!list.empty() && target.InsertPageList(source, PDLastPage, list, cancel, cancelData)) {
    copied = target.GetPageCount();
  } else if (!list.empty()) {
    // A page the copy cannot take: page by page, leaving out those that fail.
    CPageSet positions;
    for (size_t i = 0; i < list.size(); ++i) {
      if (cancel && cancel(cancelData)) break;
      int position = target.GetPageCount();
      if (!target.InsertPagesWithFlags(source, PDLastPage, list[i], 1, 0)) continue;
      int seen = 0;
      if (!positions.Lookup(list[i], seen)) positions[list[i]] = position;
      ++copied;
    }
    firstPositions.RemoveAll();
    int page = 0, position = 0;
    POSITION pos = positions.GetStartPosition();
    while (pos) {
      positions.GetNextAssoc(pos, page, position);
      firstPositions[page] = position;
    }
    listedTwice = true;  // copied one by one: links between them are put back
  }
  monitor.SetValue(steps);
  // Pages a cancel kept out have no place in the target.
  std::vector<int> uncopied;
  int page = 0, position = 0;
  POSITION pos = firstPositions.GetStartPosition();
  while (pos) {
    firstPositions.GetNextAssoc(pos, page, position);
    if (position >= copied) uncopied.push_back(page);
  }
  for (int p : uncopied) firstPositions.RemoveKey(p);
  FinishExtraction(source, target, firstPositions, copied, listedTwice);
  return copied;
}

}  // namespace

bool CAcrobatDoc::ExtractPageList(CAcrobatDoc& target, CDWordArray& pages, bool sort, bool allowDuplicates,
                                  bool withProgress) {
  if (!m_doc) return false;
  if (pages.IsEmpty()) return true;
  if (sort) std::sort(pages.GetData(), pages.GetData() + pages.GetSize());
  CPageSet firstPositions;
  int count = static_cast<int>(pages.GetSize());
  int copied = CopyForExtraction(
      *this, target, count, count, withProgress, [&](int j) { return static_cast<int>(pages[j]); }, !allowDuplicates,
      firstPositions);
  return copied > 0;
}

bool CAcrobatDoc::ExtractPageSet(CAcrobatDoc& target, CPageSet& set, bool withProgress) {
  if (!m_doc) return false;
  CPageSet firstPositions;
  int copied = CopyForExtraction(
      *this, target, static_cast<int>(set.GetCount()), GetPageCount(), withProgress,
      [&](int i) {
        int value = 0;
        return set.Lookup(i, value) ? i : -1;
      },
      true, firstPositions);
  if (copied < 0) return false;
  int page = 0, position = 0;
  POSITION pos = firstPositions.GetStartPosition();
  while (pos) {
    firstPositions.GetNextAssoc(pos, page, position);
    set[page] = position;
  }
  return target.GetPageCount() > 0;
}

bool CAcrobatDoc::ExtractBookmarkedPages(CAcrobatDoc& target, bool onlyListed, const CStringArrayW& titles) {
  if (!m_doc || !HasBookmarks()) return false;
  CBookmarkedPagesContext context;
  context.m_doc = this;
  if (onlyListed) {
    for (INT_PTR i = 0; i < titles.GetSize(); ++i) {
      CStringW title = titles[i];
      MakeLowerInvariant(title);
      title.Trim();
      if (!title.IsEmpty()) context.m_titles[title] = 1;
    }
  }
  PDBookmark root = PDDocGetBookmarkRoot(m_doc);
  WalkBookmarks(root, MarkBookmarkedPagesProc, &context, true);
  CPageSet marked;
  int page = 0, flag = 0;
  POSITION pos = context.m_pages.GetStartPosition();
  while (pos) {
    context.m_pages.GetNextAssoc(pos, page, flag);
    marked[page] = page;
  }
  return ExtractPageSet(target, marked, true);
}

namespace {

// A page at the very beginning of an empty target with the media box of a
// source page, so that copies have a page to go after.
bool AddPlaceholderPage(CAcrobatDoc& source, CAcrobatDoc& target, int sourcePage) {
  ASFixedRect media{};
  DURING
    PDPageGetMediaBox(HostPage(PDDocAcquirePage(source.GetPDDoc(), sourcePage)).get(), &media);
    HANDLER
    return false;
  END_HANDLER
  CAcrobatPage page;
  return target.CreatePage(page, PDBeforeFirstPage, media);
}

}  // namespace

bool CAcrobatDoc::CopySelectedPagesTo(CAcrobatDoc& target, const CPageSet& set, void* /*progress*/) {
  if (!m_doc || !target.GetPDDoc()) return false;
  bool placeholder = false;
  if (target.GetPageCount() == 0) {
    if (!AddPlaceholderPage(*this, target, 0)) return false;
    placeholder = true;
  }
  int count = GetPageCount();
  std::vector<ASInt32> list;
  for (int i = 0; i < count; ++i) {
    int from = 0;
    if (set.Lookup(i, from)) list.push_back(from);
  }
  if (!target.InsertPageList(*this, PDLastPage, list)) return false;
  if (placeholder) return target.DeletePages(0, 0);
  return true;
}

bool CAcrobatDoc::CopyRangeToDocument(CAcrobatDoc& target, int start, int count, unsigned flags, void* /*progress*/,
                                      std::vector<int>* copied) {
  if (!m_doc || !target.GetPDDoc()) return false;
  int c = GetPageCount();
  int a = start;
  int b = count;
  // This placeholder stays: the caller removes it once its ranges are in.
  if (target.GetPageCount() == 0 && !AddPlaceholderPage(*this, target, std::clamp(a, 0, std::max(c - 1, 0))))
    return false;
  if (flags & 0x10) a = a < c ? c - a - 1 : 0;
  unsigned parity = flags & 3;
  if ((flags & ~0x10u) == 0 || (flags & ~0x10u) == 3) {
    if (!target.InsertPages(*this, PDLastPage, a, b)) return false;
    for (int p = a; copied && p < a + b && p < c; ++p) copied->push_back(p);
    return true;
  }
  int d = a + 1;
  int step = 1;
  if (parity == 2) {
    d = d + d % 2;
    step = 2;
  } else if (parity == 1) {
    d = d + 1 - d % 2;
    step = 2;
  }
  int h = (a + b - d) % step;
  if (a + b < d) return true;
  std::vector<ASInt32> list;
  if (!(flags & 4)) {
    for (int p = d - 1; p <= a + b - 1 - h; p += step) list.push_back(p);
  } else {
    for (int p = a + b - 1 - h; p >= d - 1; p -= step) list.push_back(p);
  }
  if (!target.InsertPageList(*this, PDLastPage, list)) return false;
  if (copied) copied->insert(copied->end(), list.begin(), list.end());
  return true;
}
