/*
 * Turns textual page references into page indexes counted from 0, and deletes the pages a list of
 * them designates. ParsePageRangeAnchors only checks the form of each item and splits ranges in
 * two; no document is needed for that. CollectPageReferences then resolves both ends through
 * CAcrobatDoc::ResolvePageAnchor, which computes numbers itself and hands names to the
 * destination, bookmark or label search. The resulting set goes to ResolvePageReferences for
 * deletion. References that do not resolve become messages and do not stop the rest.
 */
#include "document/PageAnchors.h"

#include <algorithm>
#include <climits>
#include <set>

#include "common/HostOwners.h"
#include "common/StringParser.h"
#include "document/AcrobatAction.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "document/NamedDestinations.h"
#include "document/TextConversion.h"

namespace {

// The bound is checked before the character is read, so a lone "-" or "r:" simply has no digit.
bool StartsWithDigit(const CStringW& text, int at) {
  return at < text.GetLength() && text[at] >= '0' && text[at] <= '9';
}

// The page number at the start of a reference (the digits up to the first
// other character), false when there is none or it leaves the int range: a
// C library conversion would wrap it to another page (4294967297 to 1).
bool ReadPageNumber(const CStringW& text, int& number) {
  long long value = 0;
  int i = 0;
  for (; i < text.GetLength() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Checked after each digit, so the wider type never comes near its own limit however long the
    // text is.
    if (value > INT_MAX) return false;
  }
  number = static_cast<int>(value);
  return i > 0;
}

// The offset as the C library's strtoll reads it (white space, a sign,
// digits, and nothing of what follows them), held within the int range.
int ReadOffset(const CStringW& text, int at) {
  const int n = text.GetLength();
  while (at < n && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < n && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  long long value = 0;
  // Holding the value at INT_MAX after each digit keeps long digit runs from overflowing; the
  // remaining digits are still consumed.
  for (; at < n && text[at] >= '0' && text[at] <= '9'; ++at)
    value = std::min(value * 10 + (text[at] - '0'), static_cast<long long>(INT_MAX));
  return static_cast<int>(negative ? -value : value);
}

}  // namespace

// Splits a reference into name and offset from `start` on: "d:Intro>>2" with start 2 gives "Intro"
// and 2, and "d:Intro<<2" gives "Intro" and -2. False means that the name is empty.
bool ParseAnchorOffset(const CStringW& reference, int start, CStringW& text, int& offset) {
  offset = 0;
  // The search begins one past `start`, so a marker right at the start counts as part of the name.
  // "<<" is looked for first and wins over any ">>".
  int marker = reference.Find(u"<<", start + 1);
  int sign = -1;
  if (marker <= start) {
    marker = reference.Find(u">>", start + 1);
    sign = 1;
  }
  if (marker > start) {
    text = reference.Mid(start, marker - start);
    offset = sign * ReadOffset(reference, marker + 2);
  } else {
    text = start < reference.GetLength() ? reference.Mid(start) : CStringW();
  }
  return !text.IsEmpty();
}

// Gives an index counted from 0. Success does not promise an existing page: keywords and offsets
// can lead before the first page or past the last, so callers check the range themselves. On
// false, `page` must be ignored.
bool CAcrobatDoc::ResolvePageAnchor(const CStringW& anchor, int& page) {
  page = -1;
  if (!m_doc) return false;
  int count = GetPageCount();
  CStringW lower = anchor;
  lower.MakeLower();
  if (lower == u"last") {
    page = count - 1;
    return true;
  }
  // The position before the first page is a valid answer of -1, told from a failure only by the
  // return value.
  if (lower == u"beforefirst" || lower == u"before first" || lower == u"asfirst" || lower == u"before") {
    page = -1;
    return true;
  }
  if (lower.Left(2) == u"r:" && StartsWithDigit(lower, 2)) {
    int n = 0;
    if (!ReadPageNumber(lower.Mid(2), n)) return false;
    // Counted back from the end: with 10 pages, "r:1" gives 9, "r:10" gives 0 and "r:0" gives 10,
    // the position after the last page. "r:11" is refused.
    page = count - n;
    if (page >= 0 && page <= count) return true;
    page = -1;
    return false;
  }
  if (lower.Left(2) == u"d:" || lower.Left(2) == u"b:" || lower.Left(2) == u"l:") {
    CStringW name;
    int offset = 0;
    // Taken from the anchor as written, not from the lowered copy, because names are searched with
    // their own case.
    ParseAnchorOffset(anchor, 2, name, offset);
    bool found = false;
    int target = -1;
    if (!name.IsEmpty()) {
      if (lower[0] == 'd') found = FindNamedDestPage(name, target);
      else if (lower[0] == 'b') found = FindBookmarkPage(name, target);
      else found = FindPageByLabel(name, target);
    }
    // A page beyond the int range is no page.
    const long long shifted = static_cast<long long>(target) + offset;
    if (shifted < INT_MIN || shifted > INT_MAX) return false;
    // The offset is added even when nothing was found, so only `found` tells whether this value
    // counts. A label on page index 3 with ">>2" gives 5.
    page = static_cast<int>(shifted);
    return found;
  }
  bool negative = !lower.IsEmpty() && lower[0] == '-';
  if (!StartsWithDigit(lower, negative ? 1 : 0)) return false;
  int n = 0;
  if (!ReadPageNumber(lower.Mid(negative ? 1 : 0), n)) return false;
  if (negative) n = -n;
  // Numbers from the start are strict: with 10 pages, "3" gives 2 and "11" is refused. Zero falls
  // through to the final false.
  if (n > 0) {
    if (n > count) return false;
    page = n - 1;
    return true;
  }
  if (n < 0) {
    // Numbers from the end are held at the first page instead: with 10 pages, "-1" gives 9 and
    // "-20" gives 0.
    page = count + n;
    if (page < 0) page = 0;
    return true;
  }
  return false;
}

bool CAcrobatDoc::FindNamedDestPage(const CStringW& name, int& page) {
  page = -1;
  if (!m_doc) return false;
  bool found = false;
  DURING
    PDViewDestination dest;
    // The name tree is searched by the name's bytes, as a reference names it.
    if (FindNamedDestination(m_doc, name, dest)) {
      ASInt32 number = -1;
      ASAtom fit = ASAtomNull;
      ASFixedRect rect{};
      ASFixed zoom = 0;
      PDViewDestGetAttr(dest, &number, &fit, &rect, &zoom);
      page = number;
      // A destination that gives no page number of its own counts as not found.
      found = number >= 0;
    }
    HANDLER
    found = false;
  END_HANDLER
  return found;
}

bool CAcrobatDoc::FindBookmarkPage(const CStringW& title, int& page) {
  page = -1;
  if (!m_doc) return false;
  bool found = false;
  DURING
    PDBookmark root = PDDocGetBookmarkRoot(m_doc);
    PDBookmark bookmark;
    FindBookmarkByTitle(root, bookmark, title, false, false);
    // Only the bookmark the title search returns is considered; when it has no GoTo action the
    // search fails.
    if (PDBookmarkIsValid(bookmark) && IsGoToBookmark(bookmark)) {
      CAcrobatAction action;
      action.m_action = PDBookmarkGetAction(bookmark);
      action.m_doc = m_doc;
      found = action.GetDestPage(page);
    }
    HANDLER
    found = false;
  END_HANDLER
  return found;
}

bool CAcrobatDoc::FindPageByLabel(const CStringW& label, int& page) {
  page = -1;
  if (!m_doc) return false;
  // Owned outside the guarded block, so the text is destroyed whether or not the host call raises.
  HostTextOwner text(CreateASText(label));
  DURING
    page = PDDocFindPageNumForLabelWithASText(m_doc, text.get());
    HANDLER
    page = -1;
  END_HANDLER
  return page >= 0;
}

// Checks form only: "0" or a number beyond the last page passes here and is refused when it is
// resolved against a document.
bool IsValidAnchorItem(const CStringW& text) {
  // "last" is a word of its own ("lastfoo" names no page); a bookmark,
  // destination or label reference names something after its prefix.
  if (text == u"last") return true;
  const CStringW prefix = text.Left(2);
  if (prefix == u"b:" || prefix == u"d:" || prefix == u"l:") return text.GetLength() > 2;
  int number = 0;
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] < '0' || text[i] > '9') return false;
  return ReadPageNumber(text, number);
}

bool ParseAnchorItem(const CStringW& item, CPageRangeAnchors& out, bool (*isValid)(const CStringW&)) {
  // With no check given, the standard one applies; another caller can allow more forms by passing
  // its own.
  if (!isValid) isValid = IsValidAnchorItem;
  CStringW trimmed = item;
  trimmed.Trim();
  if (trimmed.IsEmpty()) return false;
  CStringArrayW pieces;
  SplitString(trimmed, u"-", pieces);
  // "1-2-3" is no range: a third piece would be dropped unseen.
  if (pieces.GetSize() > 2) return false;
  if (pieces.GetSize() == 2) {
    CStringW first = pieces[0], second = pieces[1];
    first.Trim();
    second.Trim();
    // `out` is written only after both ends are accepted, so a refused item leaves it as it was.
    if (!isValid(first) || !isValid(second)) return false;
    out.m_first = first;
    out.m_second = second;
    return true;
  }
  if (!isValid(trimmed)) return false;
  out.m_first = trimmed;
  // Cleared because an empty second end is what marks a single page, and `out` may hold an earlier
  // range.
  out.m_second.Empty();
  return true;
}

bool ParsePageRangeAnchors(int /*unused*/, const CStringW& list, CPageRangeAnchorsArray& out, CStringW* refused) {
  CStringW text = list;
  text.Trim();
  out.RemoveAll();
  // An empty list is valid and designates no pages, whereas an empty item between commas is
  // refused.
  if (text.IsEmpty()) return true;
  CStringArrayW pieces;
  SplitString(text, u",", pieces);
  for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
    CPageRangeAnchors item;
    if (!ParseAnchorItem(pieces[i], item)) {
      if (refused) *refused = pieces[i];
      return false;
    }
    out.Add(item);
  }
  return true;
}

bool CollectPageReferences(CAcrobatDoc& doc, const CPageRangeAnchorsArray& anchors, CPageSet& pages,
                           CStringArrayW& messages) {
  messages.RemoveAll();
  pages.RemoveAll();
  if (!doc.GetPDDoc()) return false;
  int n = doc.GetPageCount();
  auto invalid = [&](const CStringW& anchor) {
    CStringW text;
    text.Format(u"Invalid page reference: %s", anchor.GetString());
    messages.Add(text);
  };
  bool result = true;
  DURING
    for (INT_PTR i = 0; i < anchors.GetSize(); ++i) {
      const CPageRangeAnchors& item = anchors[i];
      int first = -1, second = -1;
      if (!doc.ResolvePageAnchor(item.m_first, first)) {
        invalid(item.m_first);
        continue;
      }
      if (item.m_second.IsEmpty()) {
        // The page is both key and value, so repeated references fall together: "1,1-3" gives the
        // pages 0, 1 and 2 once each.
        if (first >= 0 && first < n) pages[first] = first;
        else invalid(item.m_first);
        continue;
      }
      if (!doc.ResolvePageAnchor(item.m_second, second)) {
        invalid(item.m_second);
        continue;
      }
      // A range that reaches outside the document adds a message but still contributes the part
      // inside: ends resolved to 7 and 12 in 10 pages give 7, 8 and 9.
      if (first < 0 || first >= n || second < 0 || second >= n) invalid(item.m_second);
      // The ends may come in either order: "5-2" designates the same pages as "2-5".
      int low = std::min(first, second), high = std::max(first, second);
      for (int p = std::max(low, 0); p <= high && p < n; ++p) pages[p] = p;
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

// Unresolved references do not prevent the deletion of the others, so callers should look at
// `messages` even when this returns true.
bool ResolvePageReferences(CAcrobatDoc& doc, const CPageRangeAnchorsArray& anchors, unsigned& deletedCount,
                           CStringArrayW& messages) {
  deletedCount = 0;
  CPageSet pages;
  if (!CollectPageReferences(doc, anchors, pages, messages)) return false;
  int n = doc.GetPageCount();
  bool result = false;
  DURING
    result = doc.DeletePagesInSet(pages, false);
    HANDLER
    result = false;
  END_HANDLER
  int after = doc.GetPageCount();
  // Counted from the document itself, so pages already gone are reported even when the deletion
  // failed partway.
  deletedCount = n > after ? static_cast<unsigned>(n - after) : 0;
  return result;
}
