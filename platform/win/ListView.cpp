// The list view: a report view with columns, sub-items, selection and
// check boxes; items may take their text from the parent on demand.
#include <algorithm>
#include <utility>
#include <vector>

#include "base/CString.h"
#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

struct LvColumn {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::u16string text;
  int subItem = 0;
  int image = 0;
};

// One row. Text 0 is there from insertion on (LvInsertItem adds an empty one if need be,
// LvDeleteColumn leaves it alone), because the sorted insert reads it unchecked. Further texts may
// be missing and then read as empty.
struct LvItem {
  std::vector<std::u16string> texts;  // by sub-item
  // Covers the whole row: while it is set, LvItemText asks the parent for every sub-item and
  // passes over the stored texts.
  bool callbackText = false;
  int image = 0;
  LPARAM param = 0;
  // Selection and focus bits, and the check box as a state image number from bit 12 up: 0 for no
  // box, 1 for unchecked (0x1000), 2 for checked (0x2000).
  UINT state = 0;
  int indent = 0;
};

struct ListViewState : ControlState {
  std::vector<LvColumn> columns;
  std::vector<LvItem> items;
  DWORD exStyle = 0;
  HIMAGELIST images[3] = {};
  // Index of the selection mark, -1 for none. Inserting and deleting items shift it so that it
  // stays with its item.
  int mark = -1;
  // Index of the first row in view; rows are counted from it both in hit tests and in item
  // rectangles.
  int top = 0;
  // Kept apart from `items`: it is what LvGetItemCount reports under LVS_OWNERDATA, while the
  // methods that take an item index check it against `items`.
  int virtualCount = 0;
  COLORREF bk = CLR_NONE, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
};

// With the header height this fixes the vertical layout: row i starts at 24 + (i - top) * 17. With
// top at 3, item 5 starts at 58.
constexpr int kLvRowHeight = 17;
constexpr int kLvHeaderHeight = 24;

// The parent's handler runs before this returns and may change the list or destroy it. A caller
// that needs the state afterwards has to fetch it again and check its index again, as LvSetState
// and LvDeleteItem do.
LRESULT LvNotify(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed, LPARAM param) {
  NMLISTVIEW nm;
  nm.iItem = item;
  nm.iSubItem = sub;
  nm.uNewState = newState;
  nm.uOldState = oldState;
  nm.uChanged = changed;
  nm.lParam = param;
  return NotifyParent(h, &nm.hdr, code);
}

LRESULT LvActivate(HWND h, UINT code, int item, int sub) {
  NMITEMACTIVATE nm;
  nm.iItem = item;
  nm.iSubItem = sub;
  // GetKeyState has its high bit set while the key is down, which makes the result negative.
  if (GetKeyState(VK_SHIFT) < 0) nm.uKeyFlags |= 0x0004;
  if (GetKeyState(VK_CONTROL) < 0) nm.uKeyFlags |= 0x0001;
  return NotifyParent(h, &nm.hdr, code);
}

// Changes an item's state bits (in `mask`) with the ITEMCHANGING / ITEMCHANGED
// notifications; false when the parent refused the change.
bool LvSetState(HWND h, int i, UINT state, UINT mask) {
  auto* st = StateOf<ListViewState>(h);
  if (!st || i < 0 || i >= int(st->items.size())) return false;
  UINT old = st->items[size_t(i)].state;
  // Bits outside `mask` survive. Checking the box of a selected, focused item: old 0x1003, state
  // 0x2000, mask 0xF000 give 0x2003.
  UINT now = (old & ~mask) | (state & mask);
  // No change counts as success and sends no notifications.
  if (now == old) return true;
  LPARAM param = st->items[size_t(i)].param;
  // The parent hears of the change before it is stored, and a nonzero answer leaves the item as it
  // was.
  if (LvNotify(h, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, param)) return false;
  // The handler may have destroyed the window or removed items, so both the state and the index
  // are checked anew.
  if (!(st = StateOf<ListViewState>(h)) || i >= int(st->items.size())) return false;
  // Stored before the other items lose the bit. The nested calls below only take bits away, so
  // they meet neither condition themselves and the recursion stops after one level. The parent
  // hears that the others changed before it hears LVN_ITEMCHANGED for this item.
  st->items[size_t(i)].state = now;
  // One selection in a single-selection list, one focused item in any.
  if ((now & LVIS_SELECTED) && !(old & LVIS_SELECTED) && (StyleOf(h) & LVS_SINGLESEL))
    for (int k = 0; k < int(st->items.size()); ++k)
      if (k != i && (st->items[size_t(k)].state & LVIS_SELECTED)) LvSetState(h, k, 0, LVIS_SELECTED);
  if ((now & LVIS_FOCUSED) && !(old & LVIS_FOCUSED))
    for (int k = 0; k < int(st->items.size()); ++k)
      if (k != i && (st->items[size_t(k)].state & LVIS_FOCUSED)) LvSetState(h, k, 0, LVIS_FOCUSED);
  InvalidateRect(h, nullptr, TRUE);
  LvNotify(h, LVN_ITEMCHANGED, i, 0, now, old, LVIF_STATE, param);
  return true;
}

// The text as the user would see it, asked from the parent or taken from the store. Looking up a
// callback item therefore runs the parent's code.
std::u16string LvItemText(HWND h, int i, int sub) {
  auto* st = StateOf<ListViewState>(h);
  if (!st || i < 0 || i >= int(st->items.size())) return {};
  const LvItem& it = st->items[size_t(i)];
  if (it.callbackText) {
    NMLVDISPINFOA di;
    // Zeroed, so that a parent that writes nothing yields an empty text. The parent may fill this
    // buffer or point pszText at a text of its own; the pointer is read back after the call for
    // that reason, and the bytes are taken as UTF-8.
    char buf[1024] = {};
    di.item.mask = LVIF_TEXT;
    di.item.iItem = i;
    di.item.iSubItem = sub;
    di.item.pszText = buf;
    di.item.cchTextMax = sizeof buf;
    di.item.lParam = it.param;
    NotifyParent(h, &di.hdr, LVN_GETDISPINFOA);
    return FromUtf8(di.item.pszText ? di.item.pszText : "");
  }
  // A sub-item with no stored text reads as empty. A negative number does too, since it turns into
  // a huge size_t.
  return size_t(sub) < it.texts.size() ? it.texts[size_t(sub)] : std::u16string();
}

template <typename Ch>
LRESULT LvInsertColumn(ListViewState* st, WPARAM wp, const LVCOLUMN_T<Ch>* c) {
  if (!c) return -1;
  // A position past the end appends: 10 in a list of three columns becomes 3. The answer is the
  // position really used.
  int i = std::clamp(int(wp), 0, int(st->columns.size()));
  LvColumn col;
  if (c->mask & LVCF_FMT) col.fmt = c->fmt;
  if (c->mask & LVCF_WIDTH) col.cx = c->cx;
  if (c->mask & LVCF_TEXT) col.text = TextOf(c->pszText);
  // Without LVCF_SUBITEM the column is given its own position as sub-item number.
  col.subItem = (c->mask & LVCF_SUBITEM) ? c->iSubItem : i;
  if (c->mask & LVCF_IMAGE) col.image = c->iImage;
  st->columns.insert(st->columns.begin() + i, col);
  return i;
}

template <typename Ch>
LRESULT LvSetColumn(ListViewState* st, WPARAM wp, const LVCOLUMN_T<Ch>* c) {
  if (!c || wp >= st->columns.size()) return FALSE;
  LvColumn& col = st->columns[wp];
  if (c->mask & LVCF_FMT) col.fmt = c->fmt;
  if (c->mask & LVCF_WIDTH) col.cx = c->cx;
  if (c->mask & LVCF_TEXT) col.text = TextOf(c->pszText);
  if (c->mask & LVCF_IMAGE) col.image = c->iImage;
  return TRUE;
}

// Only the fields named in the mask are written; the rest of the caller's structure stays
// untouched.
template <typename Ch>
LRESULT LvGetColumn(ListViewState* st, WPARAM wp, LVCOLUMN_T<Ch>* c) {
  if (!c || wp >= st->columns.size()) return FALSE;
  const LvColumn& col = st->columns[wp];
  if (c->mask & LVCF_FMT) c->fmt = col.fmt;
  if (c->mask & LVCF_WIDTH) c->cx = col.cx;
  if (c->mask & LVCF_TEXT) CopyText(col.text, c->pszText, c->cchTextMax);
  if (c->mask & LVCF_SUBITEM) c->iSubItem = col.subItem;
  if (c->mask & LVCF_IMAGE) c->iImage = col.image;
  return TRUE;
}

template <typename Ch>
LRESULT LvInsertItem(HWND h, ListViewState* st, const LVITEM_T<Ch>* it) {
  // Insertion makes a whole row, so a structure that describes a sub-item is refused.
  if (!it || it->iSubItem != 0) return -1;
  LvItem item;
  if (it->mask & LVIF_TEXT) {
    if (IsCallback(it->pszText)) item.callbackText = true;
    else item.texts.push_back(TextOf(it->pszText));
  }
  if (item.texts.empty()) item.texts.push_back(u"");
  if (it->mask & LVIF_IMAGE) item.image = it->iImage;
  if (it->mask & LVIF_PARAM) item.param = it->lParam;
  if (it->mask & LVIF_STATE) item.state = it->state & it->stateMask;
  if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
  // With check boxes on, a new item starts unchecked (image 1) unless the caller gave it a state
  // image.
  if ((st->exStyle & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK)) item.state |= INDEXTOSTATEIMAGEMASK(1);
  int i = std::clamp(it->iItem, 0, int(st->items.size()));
  DWORD style = StyleOf(h);
  // A sorting style overrides the position asked for. The item goes before the first one that
  // sorts after it, hence behind its equals: "Pear" into "Apple", "pear", "Plum" lands at 2.
  // Ascending wins if both styles are set. An item inserted with callback text is placed as an
  // empty text, since the parent is not asked here.
  if (style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) {
    std::u16string key = Lower(item.texts[0]);
    bool asc = (style & LVS_SORTASCENDING) != 0;
    i = 0;
    while (i < int(st->items.size())) {
      std::u16string other = Lower(st->items[size_t(i)].texts[0]);
      if (asc ? key < other : key > other) break;
      ++i;
    }
  }
  st->items.insert(st->items.begin() + i, item);
  // An item at or behind the new one has moved down a place, and the mark follows it. A mark of -1
  // is below any position and stays.
  if (st->mark >= i) ++st->mark;
  InvalidateRect(h, nullptr, TRUE);
  LvNotify(h, LVN_INSERTITEM, i, 0, 0, 0, 0, item.param);
  return i;
}

template <typename Ch>
LRESULT LvSetItem(HWND h, ListViewState* st, const LVITEM_T<Ch>* it) {
  if (!it || it->iItem < 0 || it->iItem >= int(st->items.size())) return FALSE;
  LvItem& item = st->items[size_t(it->iItem)];
  if (it->mask & LVIF_TEXT) {
    // The callback marker is honoured for sub-item 0 alone, where it switches the whole row to
    // texts from the parent. Storing a real text for sub-item 0 switches it back.
    if (it->iSubItem == 0 && IsCallback(it->pszText)) {
      item.callbackText = true;
    } else {
      // Grows the row as far as needed: setting sub-item 3 of a row with one text leaves sub-items
      // 1 and 2 empty.
      if (item.texts.size() <= size_t(it->iSubItem)) item.texts.resize(size_t(it->iSubItem) + 1);
      item.texts[size_t(it->iSubItem)] = TextOf(it->pszText);
      if (it->iSubItem == 0) item.callbackText = false;
    }
  }
  // Image, parameter, indent and state belong to the row, so a structure for another sub-item does
  // not touch them.
  if (it->iSubItem == 0) {
    if (it->mask & LVIF_IMAGE) item.image = it->iImage;
    if (it->mask & LVIF_PARAM) item.param = it->lParam;
    if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
    // Goes through LvSetState so that the parent is notified and can refuse; a refusal is not
    // reported to the caller. It comes last because the parent's handler may change `items`, after
    // which the reference `item` can no longer be relied on.
    if (it->mask & LVIF_STATE) LvSetState(h, it->iItem, it->state, it->stateMask);
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

template <typename Ch>
LRESULT LvGetItem(HWND h, ListViewState* st, LVITEM_T<Ch>* it) {
  if (!it || it->iItem < 0 || it->iItem >= int(st->items.size())) return FALSE;
  const LvItem& item = st->items[size_t(it->iItem)];
  if (it->mask & LVIF_TEXT) CopyText(LvItemText(h, it->iItem, it->iSubItem), it->pszText, it->cchTextMax);
  if (it->mask & LVIF_IMAGE) it->iImage = item.image;
  if (it->mask & LVIF_PARAM) it->lParam = item.param;
  // Bits outside the caller's stateMask come back as 0.
  if (it->mask & LVIF_STATE) it->state = item.state & it->stateMask;
  if (it->mask & LVIF_INDENT) it->iIndent = item.indent;
  return TRUE;
}

template <typename Ch>
LRESULT LvFind(ListViewState* st, int start, const LVFINDINFO_T<Ch>* fi) {
  if (!fi) return -1;
  int n = int(st->items.size());
  std::u16string text = TextOf(fi->psz);
  // The search begins after `start`, so -1 begins at item 0. With LVFI_WRAP it goes on from the
  // top and ends with `start` itself: for 5 items and start 2, k runs from 3 to 7 and visits 3, 4,
  // 0, 1, 2.
  for (int k = start + 1; k < n + ((fi->flags & LVFI_WRAP) ? start + 1 : 0); ++k) {
    int i = k % std::max(n, 1);
    const LvItem& it = st->items[size_t(i)];
    // A search by parameter takes precedence over the text flags. The text search looks at stored
    // texts and does not ask the parent for those of callback items.
    if (fi->flags & LVFI_PARAM) {
      if (it.param == fi->lParam) return i;
    } else if (fi->flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const std::u16string& t = it.texts.empty() ? std::u16string() : it.texts[0];
      if ((fi->flags & LVFI_PARTIAL) ? StartsWithNoCase(t, text) : EqualsNoCase(t, text)) return i;
    }
  }
  return -1;
}

// Selection as the user makes it, by mouse, key or simulated input. An index of -1 stands for
// empty space: without Ctrl it clears the selection and selects nothing.
void LvUserSelect(HWND h, int i, bool notifyClick) {
  auto* st = StateOf<ListViewState>(h);
  bool additive = GetKeyState(VK_CONTROL) < 0 && !(StyleOf(h) & LVS_SINGLESEL);
  if (!additive)
    for (int k = 0; k < int(st->items.size()); ++k)
      if (k != i && (st->items[size_t(k)].state & LVIS_SELECTED)) LvSetState(h, k, 0, LVIS_SELECTED);
  if (i >= 0) {
    // The mark moves only if the parent allowed the change and the list outlived the
    // notifications.
    if (LvSetState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED) &&
        (st = StateOf<ListViewState>(h)) != nullptr)
      st->mark = i;
  }
  // For simulated clicks, which have no mouse message behind them. LvMouseDown passes false and
  // sends its own NM_CLICK, LvKeyDown passes false because a key is no click. The window is
  // checked as the notifications above may have destroyed it.
  if (notifyClick && IsWindow(h)) LvActivate(h, NM_CLICK, i, 0);
}

int LvRowAt(HWND h, ListViewState* st, int y) {
  int header = (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kLvHeaderHeight;
  // Has to come before the division, which rounds towards zero: y = 10 would give -14 / 17 = 0 and
  // so hit the top row through the header. Below the header, y = 60 with top at 10 gives 10 + 36 /
  // 17 = 12.
  if (y < header) return -1;
  int i = st->top + (y - header) / kLvRowHeight;
  return i < int(st->items.size()) ? i : -1;
}

LRESULT LvDeleteColumn(ListViewState* st, WPARAM wp) {
  if (wp >= st->columns.size()) return FALSE;
  st->columns.erase(st->columns.begin() + LONG_PTR(wp));
  // The rows lose the text at the same position, so that later texts move along with their
  // columns. Text 0 is kept even when column 0 goes: it is the item's own text, and other code
  // counts on its being there.
  for (auto& it : st->items)
    if (it.texts.size() > wp && wp > 0) it.texts.erase(it.texts.begin() + LONG_PTR(wp));
  return TRUE;
}

// LVSCW_AUTOSIZE fits the column to its longest text,
// LVSCW_AUTOSIZE_USEHEADER to that or its heading.
LRESULT LvSetColumnWidth(HWND h, ListViewState* st, WPARAM wp, LPARAM lp) {
  if (wp >= st->columns.size()) return FALSE;
  int n = int(st->items.size());
  // The width is a signed 16-bit value in the low word. The sign extension is what lets the two
  // negative LVSCW_ values be recognised below.
  int cx = int(short(LOWORD(lp)));
  if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
    size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? st->columns[wp].text.size() : 0;
    for (int i = 0; i < n; ++i) longest = std::max(longest, LvItemText(h, i, int(wp)).size());
    // An estimate rather than a measurement: 7 pixels for each UTF-16 unit and 12 for margins, so
    // a longest text of 10 units gives 82. Callback items are asked from the parent one by one.
    cx = int(longest) * 7 + 12;
  }
  st->columns[wp].cx = cx;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// Works on a copy, as the caller's structure is const. The item index comes from wp, and the mask
// is replaced so that nothing but the text can change.
template <typename Ch>
LRESULT LvSetItemText(HWND h, ListViewState* st, WPARAM wp, const LVITEM_T<Ch>* given) {
  if (!given) return FALSE;
  LVITEM_T<Ch> it = *given;
  it.mask = LVIF_TEXT;
  it.iItem = int(wp);
  return LvSetItem(h, st, &it);
}

template <typename Ch>
LRESULT LvGetItemText(HWND h, ListViewState* st, WPARAM wp, LVITEM_T<Ch>* it) {
  if (!it || int(wp) >= int(st->items.size())) return 0;
  return CopyText(LvItemText(h, int(wp), it->iSubItem), it->pszText, it->cchTextMax);
}

LRESULT LvDeleteItem(HWND h, ListViewState* st, WPARAM wp) {
  int i = int(wp);
  if (i < 0 || i >= int(st->items.size())) return FALSE;
  // Sent while the item is still in place, so that the parent can read it and release what its
  // parameter refers to. The state and index are checked again afterwards, since the handler may
  // have altered the list.
  LvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, st->items[size_t(i)].param);
  if (!(st = StateOf<ListViewState>(h)) || i >= int(st->items.size())) return FALSE;
  st->items.erase(st->items.begin() + i);
  // The mark is dropped with its own item and moves up with a later one: mark 5 becomes 4 when
  // item 2 goes.
  if (st->mark == i) st->mark = -1;
  else if (st->mark > i) --st->mark;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// The parent hears of every item deleted unless it answers the first
// notification with nonzero.
LRESULT LvDeleteAllItems(HWND h) {
  bool quiet = LvNotify(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
  auto* st = StateOf<ListViewState>(h);
  if (!st) return FALSE;
  if (!quiet)
    for (int i = 0; i < int(st->items.size()); ++i)
      LvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, st->items[size_t(i)].param);
  // The items go only after the parent has heard of them, so they could still be read until now.
  // The state is fetched again because the list may have been destroyed meanwhile.
  if (!(st = StateOf<ListViewState>(h))) return FALSE;
  st->items.clear();
  st->mark = -1;
  st->top = 0;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// An item of -1 is every item.
LRESULT LvSetItemState(HWND h, ListViewState* st, WPARAM wp, LPARAM lp) {
  // The wide structure serves both kinds of caller, as only the state and its mask are read and no
  // text.
  auto* it = reinterpret_cast<const LVITEMW*>(lp);
  if (!it) return FALSE;
  int n = int(st->items.size());
  int i = int(LONG_PTR(wp));
  if (i == -1) {
    // The count was taken before the notifications start; LvSetState checks the index each time,
    // so items removed on the way are passed over.
    for (int k = 0; k < n; ++k) LvSetState(h, k, it->state, it->stateMask);
    return TRUE;
  }
  if (i < 0 || i >= n) return FALSE;
  LvSetState(h, i, it->state, it->stateMask);
  return TRUE;
}

// An item out of range answers 0, the same as an item with none of the asked bits set.
LRESULT LvGetItemState(ListViewState* st, WPARAM wp, LPARAM lp) {
  int i = int(wp);
  if (i < 0 || i >= int(st->items.size())) return 0;
  return st->items[size_t(i)].state & UINT(lp);
}

LRESULT LvGetNextItem(ListViewState* st, WPARAM wp, LPARAM lp) {
  UINT flags = LOWORD(lp);
  UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
  // Starts after wp, so -1 finds the first match and passing each answer back in walks through all
  // of them. With both flags an item must be selected and focused at once; with neither, `want` is
  // 0 and the next item matches whatever its state.
  for (int i = int(LONG_PTR(wp)) + 1; i < int(st->items.size()); ++i)
    if ((st->items[size_t(i)].state & want) == want) return i;
  return -1;
}

LRESULT LvEnsureVisible(HWND h, ListViewState* st, WPARAM wp) {
  int i = int(wp);
  if (i < 0 || i >= int(st->items.size())) return FALSE;
  RECT c;
  GetClientRect(h, &c);
  // At least one row, so that a very low window still scrolls to the item. With 10 rows to a page
  // and top at 0, item 12 moves top to 3, which makes it the last row in view.
  int per = std::max(1, (Height(c) - kLvHeaderHeight) / kLvRowHeight);
  if (i < st->top) st->top = i;
  else if (i >= st->top + per) st->top = i - per + 1;
  return TRUE;
}

LRESULT LvScroll(HWND h, ListViewState* st, LPARAM lp) {
  // The distance comes in pixels and is cut to whole rows: 40 moves by two, 16 by none, -40 back
  // by two. Top stays on an existing item, or at 0 in an empty list.
  st->top = std::clamp(st->top + int(lp) / kLvRowHeight, 0, std::max(int(st->items.size()) - 1, 0));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT LvCountPerPage(HWND h) {
  RECT c;
  GetClientRect(h, &c);
  // Counts whole rows only: a height of 200 gives 176 / 17 = 10. The clamp makes a window lower
  // than its header answer 0.
  return std::max(0, (Height(c) - kLvHeaderHeight) / kLvRowHeight);
}

// Items get an unchecked box when check boxes are turned on.
LRESULT LvSetExtendedStyle(HWND h, ListViewState* st, WPARAM wp, LPARAM lp) {
  DWORD old = st->exStyle;
  // A mask of 0 means that all styles are replaced; otherwise only the styles in the mask change.
  DWORD mask = wp ? DWORD(wp) : 0xFFFFFFFF;
  st->exStyle = (st->exStyle & ~mask) | (DWORD(lp) & mask);
  // The boxes are set directly, without notifications. Turning the style off leaves the state
  // images in the items, so earlier checks are back when it is turned on again.
  if ((st->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
    for (auto& it : st->items)
      if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
  InvalidateRect(h, nullptr, TRUE);
  return old;
}

// There are three slots, numbered 0 to 2. The former list is handed back to the caller and not
// destroyed here.
LRESULT LvSetImageList(ListViewState* st, WPARAM wp, LPARAM lp) {
  if (wp > 2) return 0;
  HIMAGELIST old = st->images[wp];
  st->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
  return reinterpret_cast<LRESULT>(old);
}

// LVM_GETITEMRECT (the whole row) and LVM_GETSUBITEMRECT (one column,
// whose number comes in the rectangle's top).
LRESULT LvGetItemRect(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp) {
  int i = int(wp);
  auto* r = reinterpret_cast<RECT*>(lp);
  if (i < 0 || i >= int(st->items.size()) || !r) return FALSE;
  // Read before *r is overwritten, as the rectangle is input and output at once.
  int sub = msg == LVM_GETSUBITEMRECT ? r->top : 0;
  int header = (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kLvHeaderHeight;
  int top = header + (i - st->top) * kLvRowHeight;
  int left = 0, right = 0;
  for (int c = 0; c < int(st->columns.size()); ++c) {
    if (c < sub) left += st->columns[size_t(c)].cx;
    right += (msg == LVM_GETSUBITEMRECT && c != sub) ? 0 : st->columns[size_t(c)].cx;
  }
  // For one column, `right` holds just its width up to here. With widths 100, 60 and 80, column 1
  // has left 100 and right 60, which becomes 160; the whole row runs from 0 to 240.
  if (msg == LVM_GETSUBITEMRECT) right += left;
  // A list without columns has no widths to add up, so the row takes the width of the client area.
  if (st->columns.empty()) {
    RECT c;
    GetClientRect(h, &c);
    right = c.right;
  }
  *r = RECT{left, top, right, top + kLvRowHeight};
  return TRUE;
}

// LVM_HITTEST and LVM_SUBITEMHITTEST.
LRESULT LvHitTest(HWND h, ListViewState* st, LPARAM lp) {
  auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
  if (!info) return -1;
  // The height alone decides the item: a point to the right of the last column still hits the row,
  // with sub-item 0.
  int i = LvRowAt(h, st, info->pt.y);
  info->iItem = i;
  info->iSubItem = 0;
  info->flags = i < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
  // The leftmost 16 pixels count as the check box, the same area that LvMouseDown toggles.
  if (i >= 0 && (st->exStyle & LVS_EX_CHECKBOXES) && info->pt.x < 16) info->flags = LVHT_ONITEMSTATEICON;
  if (i >= 0) {
    int x = 0;
    for (int c = 0; c < int(st->columns.size()); ++c) {
      if (info->pt.x >= x && info->pt.x < x + st->columns[size_t(c)].cx) info->iSubItem = c;
      x += st->columns[size_t(c)].cx;
    }
  }
  return i;
}

// LVM_SORTITEMS compares the items' parameters, LVM_SORTITEMSEX their
// indexes; the comparison may look at the list, which stays as it was
// until the sort is done.
LRESULT LvSortItems(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp) {
  auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
  if (!compare) return FALSE;
  int n = int(st->items.size());
  // Sorts indexes, not items, so that the comparison sees the old order throughout. For parameters
  // 30, 10, 20 in ascending order it ends as 1, 2, 0, and the items are then copied into place
  // from `items`. Equal items keep their order, and selection, focus and checks travel with their
  // items.
  std::vector<int> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[size_t(i)] = i;
  std::vector<LvItem> items = st->items;
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    if (msg == LVM_SORTITEMS) return compare(items[size_t(a)].param, items[size_t(b)].param, LPARAM(wp)) < 0;
    return compare(a, b, LPARAM(wp)) < 0;
  });
  if (!(st = StateOf<ListViewState>(h))) return FALSE;
  for (int i = 0; i < n; ++i) st->items[size_t(i)] = items[size_t(order[size_t(i)])];
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// WM_LBUTTONDOWN and WM_RBUTTONDOWN: a left click on the check box area
// toggles the box; otherwise a click selects the row under it.
LRESULT LvMouseDown(HWND h, UINT msg, LPARAM lp) {
  // Changing the focus sends messages that reach the parent, so the state is fetched only after
  // it.
  SetFocus(h);
  auto* st = StateOf<ListViewState>(h);
  if (!st) return 0;
  int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
  int i = LvRowAt(h, st, y);
  if (msg == WM_LBUTTONDOWN && i >= 0 && (st->exStyle & LVS_EX_CHECKBOXES) && x < 16) {
    UINT s = st->items[size_t(i)].state;
    // Checked (2) turns to unchecked (1), and anything else, a missing box included, to checked.
    UINT img = ((s & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 2;
    LvSetState(h, i, INDEXTOSTATEIMAGEMASK(img), LVIS_STATEIMAGEMASK);
    LvActivate(h, NM_CLICK, i, 0);
    return 0;
  }
  // A left click below the rows passes -1 and so clears the selection; a right click there leaves
  // it alone.
  if (i >= 0 || msg == WM_LBUTTONDOWN) LvUserSelect(h, i, false);
  LvActivate(h, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_RCLICK, i, 0);
  return 0;
}

LRESULT LvKeyDown(HWND h, WPARAM wp) {
  NMLVKEYDOWN kd;
  kd.wVKey = WORD(wp);
  // The parent hears of the key first, and its answer is not used. The state is fetched after
  // that, as the handler may have closed the window.
  NotifyParent(h, &kd.hdr, LVN_KEYDOWN);
  auto* st = StateOf<ListViewState>(h);
  if (!st) return 0;
  // Without a focused item the position is -1, so Down goes to item 0, and so does Up through its
  // lower bound.
  int cur = -1;
  for (int i = 0; i < int(st->items.size()); ++i)
    if (st->items[size_t(i)].state & LVIS_FOCUSED) cur = i;
  int next = cur;
  if (wp == VK_DOWN) next = std::min(int(st->items.size()) - 1, cur + 1);
  else if (wp == VK_UP) next = std::max(0, cur - 1);
  else if (wp == VK_HOME) next = 0;
  else if (wp == VK_END) next = int(st->items.size()) - 1;
  else if (wp == VK_SPACE && cur >= 0 && (st->exStyle & LVS_EX_CHECKBOXES)) {
    UINT img = ((st->items[size_t(cur)].state & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 2;
    LvSetState(h, cur, INDEXTOSTATEIMAGEMASK(img), LVIS_STATEIMAGEMASK);
    return 0;
  } else if (wp == VK_RETURN) {
    NMHDR hdr;
    NotifyParent(h, &hdr, NM_RETURN);
    return 0;
  }
  // Nothing happens at either end of the list, where `next` equals `cur`. In an empty list Down
  // and End give -1 and stop here; Home gives 0, which LvSetState refuses.
  if (next != cur && next >= 0) LvUserSelect(h, next, false);
  return 0;
}

// WM_SETFOCUS and WM_KILLFOCUS.
LRESULT LvFocus(HWND h, UINT msg) {
  NMHDR hdr;
  NotifyParent(h, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
  InvalidateRect(h, nullptr, FALSE);
  return 0;
}

// Simulated input follows the rules for a real user: a disabled list refuses it, and an accepted
// click takes the focus first.
LRESULT LvUserSelectIndex(HWND h, ListViewState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (!Enabled(h) || i < 0 || i >= int(st->items.size())) return kUserInputRefused;
  SetFocus(h);
  LvUserSelect(h, i, true);
  return kUserInputTaken;
}

LRESULT LvUserSelectText(HWND h, ListViewState* st, LPARAM lp) {
  if (!Enabled(h) || !lp) return kUserInputRefused;
  int n = int(st->items.size());
  // lp points to a std::u16string, not to a plain character buffer. The first item whose shown
  // text matches without regard to case is taken, callback texts included.
  const auto& text = *reinterpret_cast<const std::u16string*>(lp);
  for (int i = 0; i < n; ++i)
    if (EqualsNoCase(LvItemText(h, i, 0), text)) {
      SetFocus(h);
      LvUserSelect(h, i, true);
      return kUserInputTaken;
    }
  return kUserInputRefused;
}

LRESULT LvUserCheckItem(HWND h, ListViewState* st, WPARAM wp, LPARAM lp) {
  int i = int(LONG_PTR(wp));
  if (!Enabled(h) || i < 0 || i >= int(st->items.size()) || !(st->exStyle & LVS_EX_CHECKBOXES))
    return kUserInputRefused;
  // Sets the box to the wanted value instead of toggling it, and sends no click. The input counts
  // as taken even if the parent refuses the change.
  LvSetState(h, i, INDEXTOSTATEIMAGEMASK(lp ? 2 : 1), LVIS_STATEIMAGEMASK);
  return kUserInputTaken;
}

LRESULT LvGetItemCount(HWND h, ListViewState* st) {
  return (StyleOf(h) & LVS_OWNERDATA) ? st->virtualCount : int(st->items.size());
}

LRESULT LvGetSelectedCount(ListViewState* st) {
  return std::count_if(st->items.begin(), st->items.end(),
                       [](const LvItem& i) { return (i.state & LVIS_SELECTED) != 0; });
}

// The groups of messages ListViewProc hands on: each answers whether the
// message was one of its own.

// Columns.
bool LvColumnMessages(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case LVM_INSERTCOLUMNA: return Answer(answer, LvInsertColumn(st, wp, reinterpret_cast<const LVCOLUMNA*>(lp)));
    case LVM_INSERTCOLUMNW: return Answer(answer, LvInsertColumn(st, wp, reinterpret_cast<const LVCOLUMNW*>(lp)));
    case LVM_SETCOLUMNA: return Answer(answer, LvSetColumn(st, wp, reinterpret_cast<const LVCOLUMNA*>(lp)));
    case LVM_SETCOLUMNW: return Answer(answer, LvSetColumn(st, wp, reinterpret_cast<const LVCOLUMNW*>(lp)));
    case LVM_GETCOLUMNA: return Answer(answer, LvGetColumn(st, wp, reinterpret_cast<LVCOLUMNA*>(lp)));
    case LVM_GETCOLUMNW: return Answer(answer, LvGetColumn(st, wp, reinterpret_cast<LVCOLUMNW*>(lp)));
    case LVM_DELETECOLUMN: return Answer(answer, LvDeleteColumn(st, wp));
    case LVM_GETCOLUMNWIDTH: return Answer(answer, wp < st->columns.size() ? st->columns[wp].cx : 0);
    case LVM_SETCOLUMNWIDTH: return Answer(answer, LvSetColumnWidth(h, st, wp, lp));
    // The header is no window of its own, so there is no handle to give.
    case LVM_GETHEADER: return Answer(answer, 0);
  }
  return false;
}

// Items and their texts: adding, changing, reading, finding and sorting.
bool LvItemMessages(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case LVM_INSERTITEMA: return Answer(answer, LvInsertItem(h, st, reinterpret_cast<const LVITEMA*>(lp)));
    case LVM_INSERTITEMW: return Answer(answer, LvInsertItem(h, st, reinterpret_cast<const LVITEMW*>(lp)));
    case LVM_SETITEMA: return Answer(answer, LvSetItem(h, st, reinterpret_cast<const LVITEMA*>(lp)));
    case LVM_SETITEMW: return Answer(answer, LvSetItem(h, st, reinterpret_cast<const LVITEMW*>(lp)));
    case LVM_GETITEMA: return Answer(answer, LvGetItem(h, st, reinterpret_cast<LVITEMA*>(lp)));
    case LVM_GETITEMW: return Answer(answer, LvGetItem(h, st, reinterpret_cast<LVITEMW*>(lp)));
    case LVM_SETITEMTEXTA: return Answer(answer, LvSetItemText(h, st, wp, reinterpret_cast<const LVITEMA*>(lp)));
    case LVM_SETITEMTEXTW: return Answer(answer, LvSetItemText(h, st, wp, reinterpret_cast<const LVITEMW*>(lp)));
    case LVM_GETITEMTEXTA: return Answer(answer, LvGetItemText(h, st, wp, reinterpret_cast<LVITEMA*>(lp)));
    case LVM_GETITEMTEXTW: return Answer(answer, LvGetItemText(h, st, wp, reinterpret_cast<LVITEMW*>(lp)));
    case LVM_DELETEITEM: return Answer(answer, LvDeleteItem(h, st, wp));
    case LVM_DELETEALLITEMS: return Answer(answer, LvDeleteAllItems(h));
    case LVM_GETITEMCOUNT: return Answer(answer, LvGetItemCount(h, st));
    // Only the number is stored; no items are created.
    case LVM_SETITEMCOUNT: st->virtualCount = int(wp); return Answer(answer, TRUE);
    case LVM_FINDITEMA: return Answer(answer, LvFind(st, int(LONG_PTR(wp)), reinterpret_cast<const LVFINDINFOA*>(lp)));
    case LVM_FINDITEMW: return Answer(answer, LvFind(st, int(LONG_PTR(wp)), reinterpret_cast<const LVFINDINFOW*>(lp)));
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: return Answer(answer, LvSortItems(h, st, msg, wp, lp));
  }
  return false;
}

// Item states: selection, focus and the selection mark.
bool LvStateMessages(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case LVM_SETITEMSTATE: return Answer(answer, LvSetItemState(h, st, wp, lp));
    case LVM_GETITEMSTATE: return Answer(answer, LvGetItemState(st, wp, lp));
    case LVM_GETNEXTITEM: return Answer(answer, LvGetNextItem(st, wp, lp));
    case LVM_GETSELECTEDCOUNT: return Answer(answer, LvGetSelectedCount(st));
    // The answer is the mark as it was before.
    case LVM_SETSELECTIONMARK: return Answer(answer, std::exchange(st->mark, int(lp)));
    case LVM_GETSELECTIONMARK: return Answer(answer, st->mark);
  }
  return false;
}

// The view: scrolling, geometry and hit tests, styles, image lists and colours.
bool LvViewMessages(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case LVM_ENSUREVISIBLE: return Answer(answer, LvEnsureVisible(h, st, wp));
    case LVM_SCROLL: return Answer(answer, LvScroll(h, st, lp));
    case LVM_GETTOPINDEX: return Answer(answer, st->top);
    case LVM_GETCOUNTPERPAGE: return Answer(answer, LvCountPerPage(h));
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: return Answer(answer, LvGetItemRect(h, st, msg, wp, lp));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: return Answer(answer, LvHitTest(h, st, lp));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: return Answer(answer, LvSetExtendedStyle(h, st, wp, lp));
    case LVM_GETEXTENDEDLISTVIEWSTYLE: return Answer(answer, st->exStyle);
    case LVM_SETIMAGELIST: return Answer(answer, LvSetImageList(st, wp, lp));
    case LVM_GETIMAGELIST: return Answer(answer, wp > 2 ? 0 : reinterpret_cast<LRESULT>(st->images[wp]));
    case LVM_REDRAWITEMS:
    case LVM_UPDATE: InvalidateRect(h, nullptr, TRUE); return Answer(answer, TRUE);
    case LVM_SETBKCOLOR: st->bk = COLORREF(lp); return Answer(answer, TRUE);
    case LVM_GETBKCOLOR: return Answer(answer, st->bk);
    case LVM_SETTEXTCOLOR: st->text = COLORREF(lp); return Answer(answer, TRUE);
    case LVM_GETTEXTCOLOR: return Answer(answer, st->text);
    case LVM_SETTEXTBKCOLOR: st->textBk = COLORREF(lp); return Answer(answer, TRUE);
    case LVM_GETTEXTBKCOLOR: return Answer(answer, st->textBk);
  }
  return false;
}

// Mouse, keyboard, focus, painting and simulated input.
bool LvInputMessages(HWND h, ListViewState* st, UINT msg, WPARAM wp, LPARAM lp, LRESULT* answer) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: return Answer(answer, LvMouseDown(h, msg, lp));
    // A double click beside the rows is reported too, with item -1.
    case WM_LBUTTONDBLCLK: LvActivate(h, NM_DBLCLK, LvRowAt(h, st, GET_Y_LPARAM(lp)), 0); return Answer(answer, 0);
    case WM_KEYDOWN: return Answer(answer, LvKeyDown(h, wp));
    // Makes a dialog leave the arrow keys and characters to the list instead of moving the focus
    // with them.
    case WM_GETDLGCODE: return Answer(answer, DLGC_WANTARROWS | DLGC_WANTCHARS);
    case WM_SETFOCUS:
    case WM_KILLFOCUS: return Answer(answer, LvFocus(h, msg));
    case WM_PAINT: PaintControl(h, PaintKind::ListView); return Answer(answer, 0);
    case WMX_USERSELECT: return Answer(answer, LvUserSelectIndex(h, st, wp));
    case WMX_USERSELECTTEXT: return Answer(answer, LvUserSelectText(h, st, lp));
    case WMX_USERCHECKITEM: return Answer(answer, LvUserCheckItem(h, st, wp, lp));
  }
  return false;
}

// Offers the message to the groups in turn; the first that claims it has left the result in
// `answer`, and what none claims goes to the default procedure. A window without a state answers 0
// to everything.
LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ListViewState>(h);
  if (!st) return 0;
  LRESULT answer = 0;
  for (auto group : {LvColumnMessages, LvItemMessages, LvStateMessages, LvViewMessages, LvInputMessages})
    if (group(h, st, msg, wp, lp, &answer)) return answer;
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterListViewClass() {
  // CS_DBLCLKS is needed for WM_LBUTTONDBLCLK to arrive; without it the second press comes as
  // another WM_LBUTTONDOWN and NM_DBLCLK is never sent.
  RegisterBuiltinClass(u"SysListView32", ListViewProc, CS_DBLCLKS, nullptr, COLOR_WINDOW);
}
}  // namespace win::detail
