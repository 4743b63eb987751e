// The tab control: a row of tabs, one of them selected, that asks its
// parent before the selection changes.
#include <algorithm>
#include <utility>
#include <vector>

#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// `sel` and `focus` are indices into `items`, -1 for none. A selection by the user sets both;
// inserting and deleting tabs shift `sel` so that it stays on the same tab.
struct TabState : ControlState {
  std::vector<TabItem> items;
  int sel = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
};

constexpr int kTabHeight = 21;

// A tab is taken as 7 pixels a character plus 16, and the row starts at x = 2. With texts of 4 and
// 6 characters, tab 0 spans 2 to 46 and tab 1 spans 46 to 104. `i` must be a valid index. Hit
// testing and mouse presses both use this, so they agree.
RECT TabRect(TabState* st, int i) {
  int x = 2;
  for (int k = 0; k < i; ++k) x += int(st->items[size_t(k)].text.size()) * 7 + 16;
  return RECT{x, 2, x + int(st->items[size_t(i)].text.size()) * 7 + 16, 2 + kTabHeight};
}

// Copies only the fields named in the mask, so it serves both to fill a new tab and to change an
// existing one, whose other fields keep their values.
template <typename Ch>
void TabFrom(TabItem& item, const TCITEM_T<Ch>* it) {
  if (it->mask & TCIF_TEXT) item.text = TextOf(it->pszText);
  if (it->mask & TCIF_IMAGE) item.image = it->iImage;
  if (it->mask & TCIF_PARAM) item.param = it->lParam;
  // Only the bits in dwStateMask change: state 5 with mask 1 and new state 0 gives 4.
  if (it->mask & TCIF_STATE) item.state = (item.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

template <typename Ch>
LRESULT TabGet(TabState* st, WPARAM wp, TCITEM_T<Ch>* it) {
  // `wp` is unsigned, so a negative index arrives as a huge one and fails the same test.
  if (!it || wp >= st->items.size()) return FALSE;
  const TabItem& item = st->items[wp];
  if (it->mask & TCIF_TEXT) CopyText(item.text, it->pszText, it->cchTextMax);
  if (it->mask & TCIF_IMAGE) it->iImage = item.image;
  if (it->mask & TCIF_PARAM) it->lParam = item.param;
  if (it->mask & TCIF_STATE) it->dwState = item.state & it->dwStateMask;
  return TRUE;
}

// Selects as a user would: the parent is asked first, may refuse with a nonzero answer, and is
// told afterwards. Returns true without any notification when the tab is selected already. The
// caller has checked `i`.
bool TabUserSelect(HWND h, int i) {
  auto* st = StateOf<TabState>(h);
  if (i == st->sel) return true;
  NMHDR hdr;
  if (NotifyParent(h, &hdr, TCN_SELCHANGING)) return false;
  // The parent may have destroyed the window while it handled the question, so the state is looked
  // up again before it is written.
  if (!(st = StateOf<TabState>(h))) return false;
  st->sel = st->focus = i;
  InvalidateRect(h, nullptr, TRUE);
  // Sent once `sel` is stored, so a parent that asks for the selection here gets the new tab. `st`
  // may be gone afterwards.
  NotifyParent(h, &hdr, TCN_SELCHANGE);
  return true;
}

// TCM_INSERTITEMA and TCM_INSERTITEMW.
LRESULT TabInsertItem(HWND h, TabState* st, UINT msg, WPARAM wp, LPARAM lp) {
  if (!lp) return -1;
  int n = int(st->items.size());
  TabItem item;
  if (msg == TCM_INSERTITEMA) TabFrom(item, reinterpret_cast<const TCITEMA*>(lp));
  else TabFrom(item, reinterpret_cast<const TCITEMW*>(lp));
  // An index past the end appends and a negative one inserts at the front: with 3 tabs, 10 becomes
  // 3 and -5 becomes 0.
  int i = std::clamp(int(wp), 0, n);
  st->items.insert(st->items.begin() + i, item);
  // Later tabs put at or before the selected one push it along: with `sel` 1, an insertion at 0
  // makes it 2.
  if (st->sel < 0) st->sel = 0;  // the first tab is selected when it arrives
  else if (st->sel >= i && n > 0) ++st->sel;
  InvalidateRect(h, nullptr, TRUE);
  return i;
}

// TCM_SETITEMA and TCM_SETITEMW.
LRESULT TabSetItem(HWND h, TabState* st, UINT msg, WPARAM wp, LPARAM lp) {
  if (!lp || wp >= st->items.size()) return FALSE;
  if (msg == TCM_SETITEMA) TabFrom(st->items[wp], reinterpret_cast<const TCITEMA*>(lp));
  else TabFrom(st->items[wp], reinterpret_cast<const TCITEMW*>(lp));
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT TabDeleteItem(HWND h, TabState* st, WPARAM wp) {
  int i = int(wp);
  if (i < 0 || i >= int(st->items.size())) return FALSE;
  st->items.erase(st->items.begin() + i);
  // Deleting the selected tab leaves none selected, and the parent is not told. With `sel` 3,
  // deleting tab 1 makes it 2.
  if (st->sel == i) st->sel = -1;
  else if (st->sel > i) --st->sel;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

LRESULT TabDeleteAllItems(HWND h, TabState* st) {
  st->items.clear();
  st->sel = st->focus = -1;
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// Selecting by message tells the parent nothing.
LRESULT TabSetCurSel(HWND h, TabState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (i < 0 || i >= int(st->items.size())) return -1;
  int old = st->sel;
  st->sel = i;
  InvalidateRect(h, nullptr, TRUE);
  // -1 here means that no tab was selected before; the same value above means a bad index.
  return old;
}

LRESULT TabGetItemRect(TabState* st, WPARAM wp, LPARAM lp) {
  if (int(wp) < 0 || int(wp) >= int(st->items.size()) || !lp) return FALSE;
  *reinterpret_cast<RECT*>(lp) = TabRect(st, int(wp));
  return TRUE;
}

LRESULT TabHitTest(TabState* st, LPARAM lp) {
  struct HitTest {
    POINT pt;
    UINT flags;
  }* info = reinterpret_cast<HitTest*>(lp);
  if (!info) return -1;
  for (int i = 0; i < int(st->items.size()); ++i) {
    RECT r = TabRect(st, i);
    // PtInRect leaves out the right edge, so the x where two tabs meet belongs to the second.
    if (PtInRect(&r, info->pt)) return i;
  }
  return -1;
}

// wParam nonzero: from the display area to the window's rectangle;
// zero: the other way.
LRESULT TabAdjustRect(WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r) return 0;
  if (wp) {
    r->left -= 4;
    r->right += 4;
    // The two branches undo each other: a window of {0, 0, 200, 100} has the display area {4, 25,
    // 196, 96}, and that gives the window back.
    r->top -= kTabHeight + 4;
    r->bottom += 4;
  } else {
    r->left += 4;
    r->right -= 4;
    r->top += kTabHeight + 4;
    r->bottom -= 4;
  }
  return 0;
}

LRESULT TabMouseDown(HWND h, TabState* st, LPARAM lp) {
  POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  for (int i = 0; i < int(st->items.size()); ++i) {
    RECT r = TabRect(st, i);
    if (PtInRect(&r, p)) {
      TabUserSelect(h, i);
      // The loop must end here, since the parent may have destroyed the window, and `st` with it,
      // during TabUserSelect.
      break;
    }
  }
  NMHDR hdr;
  // A press beside the tabs is reported as well.
  if (IsWindow(h)) NotifyParent(h, &hdr, NM_CLICK);
  return 0;
}

// Moves one tab and stops at either end. With nothing selected, the right arrow takes tab 0, as -1
// + 1 is 0.
LRESULT TabKeyDown(HWND h, TabState* st, WPARAM wp) {
  if (wp == VK_RIGHT && st->sel + 1 < int(st->items.size())) TabUserSelect(h, st->sel + 1);
  if (wp == VK_LEFT && st->sel > 0) TabUserSelect(h, st->sel - 1);
  return 0;
}

LRESULT TabUserSelectIndex(HWND h, TabState* st, WPARAM wp) {
  int i = int(LONG_PTR(wp));
  if (!Enabled(h) || i < 0 || i >= int(st->items.size())) return kUserInputRefused;
  return TabUserSelect(h, i) ? kUserInputTaken : kUserInputTaken;
}

// `lp` points to a std::u16string, not to a character buffer. The first tab whose text matches
// without regard to case is taken.
LRESULT TabUserSelectText(HWND h, TabState* st, LPARAM lp) {
  if (!Enabled(h) || !lp) return kUserInputRefused;
  for (int i = 0; i < int(st->items.size()); ++i)
    if (EqualsNoCase(st->items[size_t(i)].text, *reinterpret_cast<const std::u16string*>(lp))) {
      TabUserSelect(h, i);
      return kUserInputTaken;
    }
  return kUserInputRefused;
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TabState>(h);
  if (!st) return 0;
  switch (msg) {
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW: return TabInsertItem(h, st, msg, wp, lp);
    case TCM_SETITEMA:
    case TCM_SETITEMW: return TabSetItem(h, st, msg, wp, lp);
    case TCM_GETITEMA: return TabGet(st, wp, reinterpret_cast<TCITEMA*>(lp));
    case TCM_GETITEMW: return TabGet(st, wp, reinterpret_cast<TCITEMW*>(lp));
    case TCM_DELETEITEM: return TabDeleteItem(h, st, wp);
    case TCM_DELETEALLITEMS: return TabDeleteAllItems(h, st);
    case TCM_GETITEMCOUNT: return LRESULT(st->items.size());
    case TCM_GETCURSEL: return st->sel;
    case TCM_SETCURSEL: return TabSetCurSel(h, st, wp);
    // Falls back to the selected tab while no selection by the user has set the focus.
    case TCM_GETCURFOCUS: return st->focus >= 0 ? st->focus : st->sel;
    case TCM_SETCURFOCUS:
      // Goes through TabUserSelect, so unlike TCM_SETCURSEL this asks and tells the parent.
      if (int(wp) >= 0 && int(wp) < int(st->items.size())) TabUserSelect(h, int(wp));
      return 0;
    case TCM_GETITEMRECT: return TabGetItemRect(st, wp, lp);
    case TCM_HITTEST: return TabHitTest(st, lp);
    case TCM_ADJUSTRECT: return TabAdjustRect(wp, lp);
    case TCM_SETIMAGELIST:
      return reinterpret_cast<LRESULT>(std::exchange(st->images, reinterpret_cast<HIMAGELIST>(lp)));
    case TCM_GETIMAGELIST: return reinterpret_cast<LRESULT>(st->images);
    case WM_LBUTTONDOWN: return TabMouseDown(h, st, lp);
    case WM_KEYDOWN: return TabKeyDown(h, st, wp);
    // Makes a dialog leave the arrow keys to the control; TabKeyDown would not see them there
    // otherwise.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_PAINT: PaintControl(h, PaintKind::Tab); return 0;
    case WMX_USERSELECT: return TabUserSelectIndex(h, st, wp);
    case WMX_USERSELECTTEXT: return TabUserSelectText(h, st, lp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterTabControlClass() {
  RegisterBuiltinClass(u"SysTabControl32", TabProc, CS_DBLCLKS, nullptr, COLOR_BTNFACE);
}
}  // namespace win::detail
