/*
 * Turns page ranges, given as a start, a count and option flags, into exact pages, and maps pages
 * of a source document to positions in the output and back. StartPage, NumPages and Options are
 * the inputs of a range; Calculate derives FirstPage, LastPage, Step and NumActualPages from them
 * and has to run after an input changes, because the lookups read the derived values. A range
 * counted from the last page is resolved only when a page count is passed, through GetBounds. A
 * group chains its ranges in list order, so a position in its output is the pages of the earlier
 * ranges plus the index within the matching one. Ranges and groups are stored in nested host
 * cabinets, derived values included.
 */
#include "document/PageRanges.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "common/CabinetAccess.h"
#include "common/LanguageTable.h"
#include "common/SettingsFields.h"
#include "document/AcrobatPage.h"

namespace {

// The pages a range that is not counted from the last page takes from a
// document: its computed first page, last page and step, with the pages
// beyond the document's last left out, as the document copy leaves them.
bool ClampedBounds(int first, int last, int step, int pageCount, int& outFirst, int& outLast) {
  // A range that was reset but not calculated has step 0 and stops here, which also keeps the
  // division below from dividing by zero.
  if (step <= 0 || last < first) return false;
  if (pageCount > 0 && last > pageCount - 1) {
    if (first > pageCount - 1) return false;
    // Steps back by whole steps, rounded up, so the last page stays one the range really takes.
    // With first 1, last 9, step 2 and 6 pages, (9 - 5 + 1) / 2 * 2 = 4 comes off and last becomes
    // 5.
    last -= (last - (pageCount - 1) + step - 1) / step * step;
  }
  outFirst = first;
  outLast = last;
  return last >= first;
}

// The format comes from a language file, so it is never handed to printf:
// its "%d"s take the three numbers in order, "%s" the word, "%%" a "%".
CStringW FormatRangeText(const CStringW& format, int first, int to, int count, const CStringW& word) {
  const int values[3] = {first, to, count};
  int arg = 0;
  CStringW out;
  for (int i = 0; i < format.GetLength(); ++i) {
    char16_t c = format[i];
    char16_t k = i + 1 < format.GetLength() ? format[i + 1] : u'\0';
    // A "%" before any other character, or at the very end of the format, is copied as it stands.
    if (c != u'%' || (k != u'd' && k != u's' && k != u'%')) {
      out += c;
      continue;
    }
    ++i;
    if (k == u'%') {
      out += u'%';
    } else if (k == u's') {
      out += word;
    } else {
      CStringW n;
      // A format with more than three "%d"s gets 0 for the extra ones instead of reading past the
      // array.
      n.Format(u"%d", arg < 3 ? values[arg] : 0);
      out += n;
      ++arg;
    }
  }
  return out;
}

// The quoted names are the keys in saved files, so renaming one cuts off the values already stored
// under it. The defaults 50, 45, true and false repeat those in SetWatermarkDefaults and should
// change together with them.
const auto kRangeFields = std::tuple{
    IntField("StartPage", &CRangeOfPages::StartPage, 0),
    IntField("NumPages", &CRangeOfPages::NumPages, 0),
    IntField("Options", &CRangeOfPages::Options, 0),
    TextField("Watermark", &CRangeOfPages::Watermark, u""),
    TextField("SubTitle", &CRangeOfPages::SubTitle, u""),
    IntField("FirstPage", &CRangeOfPages::FirstPage, 0),
    IntField("LastPage", &CRangeOfPages::LastPage, 0),
    IntField("NumActualPages", &CRangeOfPages::NumActualPages, 0),
    IntField("Step", &CRangeOfPages::Step, 0),
    IntField("TransparencyLevel", &CRangeOfPages::TransparencyLevel, 50),
    IntField("WatermarkFontSize", &CRangeOfPages::WatermarkFontSize, 45),
    BoolField("WatermarkBehindText", &CRangeOfPages::WatermarkBehindText, true),
    BoolField("PadToEvenNumberOfPages", &CRangeOfPages::PadToEvenNumberOfPages, false),
};

// Older files keep the names as narrow texts under "Filename" and "Title";
// those win when present.
const auto kGroupNameFields = std::tuple{
    TextField("FilenameW", &CGroupOfPageRanges::FilenameW, u""),
    TextField("TitleW", &CGroupOfPageRanges::TitleW, u""),
};

// The older form kept the names as host strings (bytes), read here as text.
CStringW HostStringText(ASConstCab cab, const char* key) {
  const char* text = ASCabGetString(cab, key);
  return ToWide(CStringA(text ? text : ""));
}

}  // namespace

CRangeOfPages::CRangeOfPages() {
  Query.Enable = false;
  Query.Target = kQueryTargetSetOfPages;
  SetWatermarkDefaults();
  Reset();
}

void CRangeOfPages::SetWatermarkDefaults() {
  TransparencyLevel = 50;
  WatermarkBehindText = true;
  WatermarkFontSize = 45;
  PadToEvenNumberOfPages = false;
}

// Clears the inputs and the derived values but leaves the query, the subtitle and the watermark
// settings alone; MergeAdjacentRanges relies on that. Step 0 marks the range as not calculated.
void CRangeOfPages::Reset() {
  StartPage = NumPages = 0;
  Options = 0;
  FirstPage = LastPage = NumActualPages = Step = 0;
}

// Works with one-based numbers in p and end, so that odd and even mean the page numbers a reader
// sees, and goes back to zero-based pages at the end. StartPage 2, NumPages 5 and even pages: p
// goes from 3 to 4, end is 7, r is 3, so FirstPage is 3, LastPage 5 and NumActualPages 2, which
// are pages 4 and 6 to the reader.
void CRangeOfPages::Calculate() {
  if (Options & kRangeFromLast) {
    // Backward positions: FirstPage that of the lowest page, LastPage that
    // of the highest (below 0 when the span runs past the last page). The
    // pages themselves depend on the document (GetBounds).
    unsigned parity = Options & kRangeAllPages;
    FirstPage = StartPage;
    LastPage = StartPage - std::max(NumPages, 0) + 1;
    Step = (parity == kRangeOddPages || parity == kRangeEvenPages) ? 2 : 1;
    // Without a document it is unknown whether the span starts on an odd or an even page, so half
    // the count is rounded up: 3 pages give 2, though a given document may yield 1.
    NumActualPages = Step == 2 ? (std::max(NumPages, 0) + 1) / 2 : std::max(NumPages, 0);
    return;
  }
  int p = StartPage + 1;
  // Odd and even together mean all pages. With both flags left set, a start of 0 would move p from
  // 1 to 2 and then to 3, and pages would be skipped. This changes the stored Options too.
  if ((Options & kRangeOddPages) && (Options & kRangeEvenPages)) Options &= ~kRangeAllPages;
  if (Options & kRangeEvenPages) p = p + p % 2;
  Step = (Options & kRangeEvenPages) ? 2 : 1;
  if (Options & kRangeOddPages) {
    p = p + 1 - p % 2;
    Step = 2;
  }
  int end = StartPage + NumPages;
  if (end < p) {
    // Nothing matches, for instance even pages of a span holding only page 1: p is 2 and end is 1.
    // FirstPage ends up above LastPage, which ClampedBounds takes as an empty range.
    FirstPage = p;
    LastPage = end;
    NumActualPages = 0;
    return;
  }
  int r = end - p;
  LastPage = (r - r % Step) + p - 1;
  FirstPage = p - 1;
  NumActualPages = (Step + LastPage - FirstPage) / Step;
}

// Gives the zero-based first and last page and the step for a document of pageCount pages, or
// false when the range takes none of them. With a pageCount of 0 or less, a forward range is
// returned without clamping, while one counted from the last page cannot be resolved.
bool CRangeOfPages::GetBounds(int pageCount, int& first, int& last, int& step) const {
  step = Step;
  if (!(Options & kRangeFromLast)) return ClampedBounds(FirstPage, LastPage, Step, pageCount, first, last);
  if (pageCount <= 0) return false;
  // The range as the document copy takes it: a start beyond the document
  // means its first page; then the pages forward from there.
  CRangeOfPages forward;
  // StartPage 4 and NumPages 3 in a document of 10 pages start at 10 - 4 - 1 = 5 and take pages 5
  // to 7, zero-based.
  forward.StartPage = FirstPage < pageCount ? pageCount - FirstPage - 1 : 0;
  forward.NumPages = NumPages;
  // The from-last flag must be dropped here, or Calculate would produce backward positions again.
  // Odd and even are then judged by the real page numbers.
  forward.Options = Options & (kRangeAllPages | kRangeReverse);
  forward.Calculate();
  step = forward.Step;
  return ClampedBounds(forward.FirstPage, forward.LastPage, forward.Step, pageCount, first, last);
}

int CRangeOfPages::GetPageCount(int pageCount) const {
  // With no document to clamp to, a forward range answers with its calculated count; one counted
  // from the last page falls through to 0.
  if (pageCount <= 0 && !(Options & kRangeFromLast)) return NumActualPages;
  int first, last, step;
  if (!GetBounds(pageCount, first, last, step)) return 0;
  return (last - first) / step + 1;
}

// The zero-based place of a page within this range's own output, or -1 when the range does not
// take it. With first 3, last 7, step 2 and reverse order, page 5 has offset 2 and index 1, while
// page 4 has offset 3 and is skipped by the step.
int CRangeOfPages::GetOutputIndex(int page, int pageCount) const {
  int first, last, step;
  // The test of Step matters for ranges counted from the last page: GetBounds calculates a fresh
  // step for those and would accept a range that was never calculated.
  if (Step == 0 || !GetBounds(pageCount, first, last, step)) return -1;
  if (page < first || page > last) return -1;
  int offset = (Options & kRangeReverse) ? last - page : page - first;
  return offset % step == 0 ? offset / step : -1;
}

// The inverse of GetOutputIndex: index 0 is the first page in output order, so the highest page
// when the order is reversed.
int CRangeOfPages::GetSourcePage(int index, int pageCount) const {
  int first, last, step;
  if (Step == 0 || !GetBounds(pageCount, first, last, step)) return -1;
  if (index < 0 || index > (last - first) / step) return -1;
  return (Options & kRangeReverse) ? last - index * step : first + index * step;
}

bool CRangeOfPages::Overlaps(const CRangeOfPages& other) const {
  // Both ways: a range that encloses the other shares its pages too.
  if (NumActualPages <= 0 || other.NumActualPages <= 0) return false;
  // Only the spans are compared, not the steps, so the odd and the even pages of one stretch count
  // as overlapping.
  return FirstPage <= other.LastPage && other.FirstPage <= LastPage;
}

CStringW CRangeOfPages::GetDescription() const {
  CStringW text;
  if (Query.Enable) {
    const CStringW matching = GetLangString("IDS_MATCHING", u"Matching");
    const CStringW firstPattern = CStringW(u"\"") + Query.FirstPageQuery.Pattern + CStringW(u"\"");
    CStringW head, tail;
    switch (Query.Target) {
      case kQueryTargetSetOfPages:
        head = GetLangString("IDS_SET_OF_PAGES", u"Set of Pages");
        tail = matching + CStringW(u" ") + firstPattern;
        break;
      case kQueryTargetPageRanges:
        head = GetLangString("IDS_PAGE_RANGE", u"Page Range");
        tail = matching + CStringW(u" ") + firstPattern + CStringW(u" ") + GetLangString("IDS_AND", u"And") +
               CStringW(u" \"") + Query.LastPageQuery.Pattern + CStringW(u"\"");
        break;
      case kQueryTargetPageElements: {
        head = GetLangString("IDS_SET_OF_PAGES_CONTAINING_SC", u"Set of Pages Containing:") + CStringW(u" ");
        for (INT_PTR i = 0; i < Query.PageAttributeArray.GetSize(); ++i) {
          if (i > 0) head += u", ";
          head += GetElementKindName(static_cast<int>(Query.PageAttributeArray[i]));
        }
        break;
      }
      default:
        head = GetLangString("IDS_SINGLE_PAGE", u"Single Page");
        tail = matching + CStringW(u" ") + firstPattern;
        break;
    }
    text = GetLangString("IDS_QUERY", u"Query") + CStringW(u" ") + head + CStringW(u" ") + tail;
  } else {
    int first = StartPage + 1;
    // The text shows the span that was asked for but the count of pages really taken: StartPage 2,
    // NumPages 5 and even pages read "Even Pages from 3 to 7 (2 pages)".
    int to = StartPage + NumPages;
    int count = NumActualPages;
    if (Options & kRangeFromLast) {
      // Here the numbers are positions counted from the end, so they run downwards: StartPage 4
      // and NumPages 3 give from 5 to 3, with a count of 3. A span running past the last page
      // stops at 1.
      to = std::max(1, first - NumPages + 1);
      count = std::abs(to - first) + 1;
    }
    CStringW word = count == 1 ? GetLangString("IDS_PAGE", u"page") : GetLangString("IDS_PAGES", u"pages");
    unsigned parity = Options & kRangeAllPages;
    CStringW format =
        parity == kRangeEvenPages  ? GetLangString("IDS_FORMAT_EVEN_PAGES_FROM", u"Even Pages from %d to %d (%d %s)")
        : parity == kRangeOddPages ? GetLangString("IDS_FORMAT_ODD_PAGES_FROM", u"Odd Pages from %d to %d (%d %s)")
                                   : GetLangString("IDS_FORMAT_ALL_PAGES_FROM", u"All Pages from %d to %d (%d %s)");
    text = FormatRangeText(format, first, to, count, word);
    if (Options & kRangeReverse) text += CStringW(u", ") + GetLangString("IDS_REVERSE_ORDER", u"Reverse Order");
    if (Options & kRangeFromLast) text += u", From Last Page";
    if ((Options & kRangeWatermark) && !Watermark.IsEmpty())
      text += CStringW(u", ") + GetLangString("IDS_WATERMARK", u"Watermark") + CStringW(u": ") + Watermark;
  }
  return SubTitle + text;
}

bool CRangeOfPages::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  ASCabMakeEmpty(cab);
  SaveFields(kRangeFields, *this, cab);
  ASCab query = ASCabNew();
  if (!query) return false;
  Query.SaveToCab(query);
  // The parent cabinet takes over the query cabinet, so it must not be destroyed here.
  ASCabPutCab(cab, "Query", query);
  return true;
}

// The derived values come from the cabinet as stored; Calculate is not run. A missing query gives
// false even though the other fields have been loaded by then.
bool CRangeOfPages::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  LoadFields(kRangeFields, *this, cab);
  ASConstCab query = ASCabGetCab(cab, "Query");
  return query && Query.LoadFromCab(query);
}

// Properties survive this call; Copy and LoadFromCab empty them on their own.
void CGroupOfPageRanges::Clear() {
  Ranges.RemoveAll();
  FilenameW.Empty();
  FilenameTypedInDialog = false;
  TitleW.Empty();
}

void CGroupOfPageRanges::Copy(const CGroupOfPageRanges& other) {
  // Copying a group onto itself would otherwise empty it in Clear before anything was read.
  if (&other == this) return;
  Clear();
  FilenameW = other.FilenameW;
  FilenameTypedInDialog = other.FilenameTypedInDialog;
  TitleW = other.TitleW;
  for (INT_PTR i = 0; i < other.Ranges.GetSize(); ++i) Ranges.Add(other.Ranges[i]);
  Properties.RemoveAll();
  Properties = other.Properties;
}

bool CGroupOfPageRanges::RemoveRange(int index) {
  if (index < 0 || index >= Ranges.GetSize()) return false;
  Ranges.RemoveAt(index);
  return true;
}

// The first range in list order decides, not the lowest page of the group; GetLastPage likewise
// asks the last range. An empty group gives 0, the same as a first page of 0, so callers that care
// must test for ranges first, as GetRangeName does.
int CGroupOfPageRanges::GetFirstPage() const { return Ranges.GetSize() ? Ranges[0].FirstPage : 0; }

int CGroupOfPageRanges::GetLastPage() const { return Ranges.GetSize() ? Ranges[Ranges.GetSize() - 1].LastPage : 0; }

// Works from the calculated counts without a document, so ranges reaching past a document's end
// count in full. The blank pages of padding are not included.
int CGroupOfPageRanges::GetPageCount() const {
  int sum = 0;
  for (INT_PTR i = 0; i < Ranges.GetSize(); ++i) sum += std::max(Ranges[i].NumActualPages, 0);
  return sum;
}

CStringW CGroupOfPageRanges::GetRangeName() const {
  if (Ranges.GetSize() == 0) return u"NoPages";
  CStringW name;
  name.Format(u"From_%d_To_%d", GetFirstPage() + 1, GetLastPage() + 1);
  return name;
}

// With ranges of pages 0 to 2 and 5 to 6, page 6 is at 3 + 1 = 4. A page taken by several ranges
// gets its first position.
int CGroupOfPageRanges::GetOutputPageIndex(int page, int pageCount) const {
  int sum = 0;
  for (INT_PTR i = 0; i < Ranges.GetSize(); ++i) {
    int d = Ranges[i].GetOutputIndex(page, pageCount);
    if (d >= 0) return sum + d;
    sum += Ranges[i].GetPageCount(pageCount);
  }
  return -1;
}

// The inverse of GetOutputPageIndex: each range that does not reach the index takes its page count
// off it. With pages 0 to 2 and 5 to 6, index 4 becomes 1 in the second range and gives page 6.
int CGroupOfPageRanges::GetSourcePage(int index, int pageCount) const {
  for (INT_PTR i = 0; i < Ranges.GetSize() && index >= 0; ++i) {
    int page = Ranges[i].GetSourcePage(index, pageCount);
    if (page != -1) return page;
    index -= Ranges[i].GetPageCount(pageCount);
  }
  return -1;
}

// Joins neighbours in the list when the second starts where the first ends: start 0 with 3 pages
// and start 3 with 2 pages become start 0 with 5. After a join the index stays put, so the grown
// range is tried against the next one as well.
void CGroupOfPageRanges::MergeAdjacentRanges() {
  for (INT_PTR i = 1; i < Ranges.GetSize();) {
    CRangeOfPages& prev = Ranges[i - 1];
    const CRangeOfPages& cur = Ranges[i];
    // A range padded to an even page count gets its blank page after its
    // own pages: joined with a neighbour, the blank would move or vanish.
    bool join = prev.Options == cur.Options && !(cur.Options & kRangeFromLast) &&
                (!(prev.Options & kRangeWatermark) || prev.Watermark == cur.Watermark) &&
                !prev.PadToEvenNumberOfPages && !cur.PadToEvenNumberOfPages &&
                prev.StartPage + prev.NumPages == cur.StartPage;
    if (!join) {
      ++i;
      continue;
    }
    // Reset clears Options along with the numbers, so the joined values are taken first. The
    // watermark settings and the subtitle of the first range stay in force.
    int start = prev.StartPage;
    int count = prev.NumPages + cur.NumPages;
    unsigned options = prev.Options;
    prev.Reset();
    prev.StartPage = start;
    prev.NumPages = count;
    prev.Options = options;
    prev.Calculate();
    Ranges.RemoveAt(i);
  }
}

// Rebuilds the list without the excluded pages. The group's ranges must already be calculated,
// since their derived values are read as they are. Without a positive page count nothing changes
// and the answer is false.
bool CGroupOfPageRanges::RemoveExcludedPages(const CRangeOfPagesList& excluded, int pageCount) {
  if (pageCount <= 0) return false;
  std::vector<bool> out(static_cast<size_t>(pageCount), false);
  bool any = false;
  for (INT_PTR k = 0; k < excluded.GetSize(); ++k) {
    // Calculated on a copy, because the caller's list is constant and its derived values may not
    // be up to date.
    CRangeOfPages range = excluded[k];
    range.Calculate();
    const int n = range.GetPageCount(pageCount);
    for (int i = 0; i < n; ++i) {
      const int page = range.GetSourcePage(i, pageCount);
      if (page >= 0 && page < pageCount) any = out[static_cast<size_t>(page)] = true;
    }
  }
  // With nothing excluded the ranges stay exactly as they were, including those counted from the
  // last page.
  if (!any) return true;
  CRangeOfPagesList kept;
  for (INT_PTR r = 0; r < Ranges.GetSize(); ++r) {
    const CRangeOfPages& range = Ranges[r];
    const int n = range.GetPageCount(pageCount);
    bool touched = false;
    for (int i = 0; i < n && !touched; ++i) {
      const int page = range.GetSourcePage(i, pageCount);
      touched = page >= 0 && page < pageCount && out[static_cast<size_t>(page)];
    }
    if (!touched) {
      kept.Add(range);
      continue;
    }
    // Each run of pages the range keeps, in its own order, becomes a range
    // of its own with the range's watermark and text; the page count is
    // known here, so a range counted from the last page is made forward.
    const int step = std::max(range.Step, 1);
    const bool reverse = (range.Options & kRangeReverse) != 0;
    INT_PTR lastPiece = -1;
    // Here i and j are positions in the range's output order, not page numbers. Pages 0 to 9
    // without page 4 give two pieces, 0 to 3 and 5 to 9. A range whose pages are all excluded
    // yields no piece and disappears.
    for (int i = 0; i < n;) {
      const int page = range.GetSourcePage(i, pageCount);
      if (page < 0 || page >= pageCount || out[static_cast<size_t>(page)]) {
        ++i;
        continue;
      }
      int j = i;
      while (j + 1 < n) {
        const int next = range.GetSourcePage(j + 1, pageCount);
        if (next < 0 || next >= pageCount || out[static_cast<size_t>(next)]) break;
        ++j;
      }
      const int a = range.GetSourcePage(i, pageCount), b = range.GetSourcePage(j, pageCount);
      CRangeOfPages piece = range;
      // In reverse order the run starts at its highest page, so the lower end becomes the start: a
      // run from 9 down to 5 gives StartPage 5 and NumPages 5.
      piece.StartPage = std::min(a, b);
      piece.NumPages = std::abs(b - a) + 1;
      unsigned parity = kRangeAllPages;
      // The parity comes from the piece's own first page, so Calculate does not shift its start.
      // Odd pages of 0 to 8 without page 4 give pieces starting at 0 and 6, which are page numbers
      // 1 and 7, both odd.
      if (step == 2) parity = (piece.StartPage + 1) % 2 == 1 ? kRangeOddPages : kRangeEvenPages;
      piece.Options = (range.Options & ~(kRangeFromLast | kRangeAllPages)) | parity;
      if (reverse) piece.Options |= kRangeReverse;
      piece.PadToEvenNumberOfPages = false;
      piece.Calculate();
      lastPiece = kept.Add(piece);
      i = j + 1;
    }
    // Padding to an even count belongs to the range's end.
    if (lastPiece >= 0) kept[lastPiece].PadToEvenNumberOfPages = range.PadToEvenNumberOfPages;
  }
  Ranges.RemoveAll();
  Ranges.Append(kept);
  return true;
}

bool CGroupOfPageRanges::GetProperty(LPCSTR key, CStringA& value) const { return key && Properties.Lookup(key, value); }

// A null key is ignored, and a null value is stored as an empty text.
void CGroupOfPageRanges::SetProperty(LPCSTR key, LPCSTR value) {
  if (key) Properties.SetAt(key, value ? value : "");
}

bool CGroupOfPageRanges::IsFlagSet(LPCSTR key) const {
  CStringA value;
  return GetProperty(key, value) && value == "yes";
}

bool CGroupOfPageRanges::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  // Old entries must go: a leftover "Filename" would win over the "FilenameW" written here when
  // the group is loaded again.
  ASCabMakeEmpty(cab);
  SaveFields(kGroupNameFields, *this, cab);
  ASCabPutInt(cab, "NumRanges", static_cast<ASInt32>(Ranges.GetSize()));
  for (INT_PTR i = 0; i < Ranges.GetSize(); ++i) {
    ASCab range = ASCabNew();
    if (!range) return false;
    Ranges[i].SaveToCab(range);
    CStringA key;
    key.Format("Range%d", static_cast<int>(i));
    ASCabPutCab(cab, key, range);
  }
  return CabPutStringMap("Properties", cab, Properties);
}

// On failure the group may be left partly filled, with its names and the ranges read up to that
// point.
bool CGroupOfPageRanges::LoadFromCab(ASConstCab cab) {
  Clear();
  if (!cab) return false;
  LoadFields(kGroupNameFields, *this, cab);
  // Both names are replaced together, so an older file without a "Title" ends up with an empty
  // title.
  if (ASCabKnown(cab, "Filename")) {
    FilenameW = HostStringText(cab, "Filename");
    TitleW = HostStringText(cab, "Title");
  }
  int count = ASCabGetInt(cab, "NumRanges", 0);
  // Refuses an oversized count before any range is read; a negative one simply loads no ranges.
  if (count > kMaxRanges) return false;
  for (int i = 0; i < count; ++i) {
    CStringA key;
    key.Format("Range%d", i);
    ASConstCab sub = ASCabGetCab(cab, key);
    CRangeOfPages range;
    if (!sub || !range.LoadFromCab(sub)) return false;
    Ranges.Add(range);
  }
  Properties.RemoveAll();
  if (ASCabKnown(cab, "Properties")) CabGetStringMap("Properties", cab, Properties);
  return true;
}

bool CGroupOfPageRanges::SaveToSubCab(ASCab parent, LPCSTR key) const {
  if (!parent || !key) return false;
  ASCab cab = ASCabNew();
  if (!cab) return false;
  bool ok = SaveToCab(cab);
  // Stored even when saving failed, because the parent then owns the cabinet and nothing is left
  // to free here.
  ASCabPutCab(parent, key, cab);
  return ok;
}

// A missing parent, key or entry leaves the group without ranges and names. A failed load is not
// reported to the caller.
void CGroupOfPageRanges::LoadFromSubCab(ASConstCab parent, LPCSTR key) {
  Clear();
  ASConstCab sub = parent && key ? ASCabGetCab(parent, key) : nullptr;
  if (sub) LoadFromCab(sub);
}

// A negative start becomes 0 without shortening the count: start -2 and count 5 take pages 0 to 4.
void AddPageRange(CRangeOfPagesList& ranges, int start, int count, unsigned options) {
  CRangeOfPages range;
  range.StartPage = start >= 0 ? start : 0;
  range.NumPages = count >= 1 ? count : 0;
  range.Options = options;
  range.Calculate();
  ranges.Add(range);
}

// Of the ranges with the same first page only the one reaching furthest is kept, being the last of
// them after the sort: 0 to 3, 0 to 8 and 4 to 5 become 0 to 8 and 4 to 5. The ranges must be
// calculated beforehand, and their options are not compared.
void SortPageRangesUnique(CRangeOfPagesList& ranges) {
  std::vector<CRangeOfPages> v;
  v.reserve(static_cast<size_t>(ranges.GetSize()));
  for (INT_PTR i = 0; i < ranges.GetSize(); ++i) v.push_back(ranges[i]);
  std::sort(v.begin(), v.end(), [](const CRangeOfPages& a, const CRangeOfPages& b) {
    return a.FirstPage != b.FirstPage ? a.FirstPage < b.FirstPage : a.LastPage < b.LastPage;
  });
  ranges.RemoveAll();
  for (size_t j = 0; j < v.size(); ++j)
    if (j + 1 >= v.size() || v[j + 1].FirstPage != v[j].FirstPage) ranges.Add(v[j]);
}

// On entry group names the preferred group, and it wins whenever it contains the page. Otherwise
// group and position describe the last group that does. When none does, group becomes -1 and
// position is left as it was.
bool FindOutputDocumentForPage(const CGroupOfPageRangesArray& groups, int page, int pageCount, int& position,
                               int& group) {
  int found = -1;
  for (INT_PTR i = 0; i < groups.GetSize(); ++i) {
    int d = groups[i].GetOutputPageIndex(page, pageCount);
    if (d < 0) continue;
    position = d;
    if (i == group) return true;
    found = static_cast<int>(i);
  }
  group = found;
  return found >= 0;
}
