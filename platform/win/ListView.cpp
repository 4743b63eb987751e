// The common controls: list view (report view with columns, sub-items,
// selection and check boxes), tree view, up-down (spin) with its buddy,
// progress bar, tab control, tooltip, and image lists.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#include "mfc/CString.h"
#include "win/ControlPaint.h"
#include "win/WindowImpl.h"

using namespace win::detail;

struct HIMAGELIST__ {
  int cx = 16;
  int cy = 16;
  UINT flags = 0;
  std::vector<HICON> images;
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int, int) {
  auto* list = new HIMAGELIST__;
  list->cx = cx;
  list->cy = cy;
  list->flags = flags;
  return list;
}
BOOL ImageList_Destroy(HIMAGELIST list) {
  delete list;
  return list != nullptr;
}
int ImageList_AddIcon(HIMAGELIST list, HICON icon) {
  if (!list) return -1;
  list->images.push_back(icon);
  return int(list->images.size()) - 1;
}
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon) {
  if (!list) return -1;
  if (index < 0 || index >= int(list->images.size())) return ImageList_AddIcon(list, icon);
  list->images[size_t(index)] = icon;
  return index;
}
int ImageList_Add(HIMAGELIST list, HBITMAP, HBITMAP) { return ImageList_AddIcon(list, nullptr); }
int ImageList_AddMasked(HIMAGELIST list, HBITMAP, COLORREF) { return ImageList_AddIcon(list, nullptr); }
int ImageList_GetImageCount(HIMAGELIST list) { return list ? int(list->images.size()) : 0; }
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy) {
  if (!list) return FALSE;
  if (cx) *cx = list->cx;
  if (cy) *cy = list->cy;
  return TRUE;
}
BOOL ImageList_Remove(HIMAGELIST list, int index) {
  if (!list) return FALSE;
  if (index == -1) list->images.clear();
  else if (index >= 0 && index < int(list->images.size())) list->images.erase(list->images.begin() + index);
  else return FALSE;
  return TRUE;
}
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT) {
  if (!list || index < 0 || index >= int(list->images.size())) return nullptr;
  return list->images[size_t(index)];
}
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT) {
  HICON icon = ImageList_GetIcon(list, index, 0);
  if (!icon || !dc) return FALSE;
  return DrawIconEx(dc, x, y, icon, list->cx, list->cy, 0, nullptr, DI_NORMAL);
}

namespace {

bool Enabled(HWND h) { return IsWindowEnabled(h) && IsWindowVisible(h); }
DWORD StyleOf(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

template <typename Ch>
std::u16string TextOf(const Ch* p) {
  if (!p) return {};
  return TextIn<Ch>(p);
}

template <typename Ch>
int CopyText(const std::u16string& text, Ch* buffer, int size) {
  return CopyOut(text, buffer, size);
}

bool IsCallback(const void* p) { return p == reinterpret_cast<const void*>(LONG_PTR(-1)); }

// ---------------------------------------------------------------------------
// List view

struct LvColumn {
  int fmt = LVCFMT_LEFT;
  int cx = 60;
  std::u16string text;
  int subItem = 0;
  int image = 0;
};

struct LvItem {
  std::vector<std::u16string> texts;  // by sub-item
  bool callbackText = false;
  int image = 0;
  LPARAM param = 0;
  UINT state = 0;
  int indent = 0;
};

struct ListViewState : ControlState {
  std::vector<LvColumn> columns;
  std::vector<LvItem> items;
  DWORD exStyle = 0;
  HIMAGELIST images[3] = {};
  int mark = -1;
  int top = 0;
  int virtualCount = 0;
  COLORREF bk = CLR_NONE, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
};

constexpr int kLvRowHeight = 17;
constexpr int kLvHeaderHeight = 24;

LRESULT LvNotify(HWND h, UINT code, int item, int sub, UINT newState, UINT oldState, UINT changed,
                 LPARAM param) {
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
  UINT now = (old & ~mask) | (state & mask);
  if (now == old) return true;
  LPARAM param = st->items[size_t(i)].param;
  if (LvNotify(h, LVN_ITEMCHANGING, i, 0, now, old, LVIF_STATE, param)) return false;
  if (!(st = StateOf<ListViewState>(h)) || i >= int(st->items.size())) return false;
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

std::u16string LvItemText(HWND h, int i, int sub) {
  auto* st = StateOf<ListViewState>(h);
  if (!st || i < 0 || i >= int(st->items.size())) return {};
  const LvItem& it = st->items[size_t(i)];
  if (it.callbackText) {
    NMLVDISPINFOA di;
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
  return size_t(sub) < it.texts.size() ? it.texts[size_t(sub)] : std::u16string();
}

template <typename Ch>
LRESULT LvInsertColumn(ListViewState* st, WPARAM wp, const LVCOLUMN_T<Ch>* c) {
  if (!c) return -1;
  int i = std::clamp(int(wp), 0, int(st->columns.size()));
  LvColumn col;
  if (c->mask & LVCF_FMT) col.fmt = c->fmt;
  if (c->mask & LVCF_WIDTH) col.cx = c->cx;
  if (c->mask & LVCF_TEXT) col.text = TextOf(c->pszText);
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
  if ((st->exStyle & LVS_EX_CHECKBOXES) && !(item.state & LVIS_STATEIMAGEMASK))
    item.state |= INDEXTOSTATEIMAGEMASK(1);
  int i = std::clamp(it->iItem, 0, int(st->items.size()));
  DWORD style = StyleOf(h);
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
    if (it->iSubItem == 0 && IsCallback(it->pszText)) {
      item.callbackText = true;
    } else {
      if (item.texts.size() <= size_t(it->iSubItem)) item.texts.resize(size_t(it->iSubItem) + 1);
      item.texts[size_t(it->iSubItem)] = TextOf(it->pszText);
      if (it->iSubItem == 0) item.callbackText = false;
    }
  }
  if (it->iSubItem == 0) {
    if (it->mask & LVIF_IMAGE) item.image = it->iImage;
    if (it->mask & LVIF_PARAM) item.param = it->lParam;
    if (it->mask & LVIF_INDENT) item.indent = it->iIndent;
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
  if (it->mask & LVIF_STATE) it->state = item.state & it->stateMask;
  if (it->mask & LVIF_INDENT) it->iIndent = item.indent;
  return TRUE;
}

template <typename Ch>
LRESULT LvFind(ListViewState* st, int start, const LVFINDINFO_T<Ch>* fi) {
  if (!fi) return -1;
  int n = int(st->items.size());
  std::u16string text = TextOf(fi->psz);
  for (int k = start + 1; k < n + ((fi->flags & LVFI_WRAP) ? start + 1 : 0); ++k) {
    int i = k % std::max(n, 1);
    const LvItem& it = st->items[size_t(i)];
    if (fi->flags & LVFI_PARAM) {
      if (it.param == fi->lParam) return i;
    } else if (fi->flags & (LVFI_STRING | LVFI_PARTIAL)) {
      const std::u16string& t = it.texts.empty() ? std::u16string() : it.texts[0];
      if ((fi->flags & LVFI_PARTIAL) ? StartsWithNoCase(t, text) : EqualsNoCase(t, text)) return i;
    }
  }
  return -1;
}

void LvUserSelect(HWND h, int i, bool notifyClick) {
  auto* st = StateOf<ListViewState>(h);
  bool additive = GetKeyState(VK_CONTROL) < 0 && !(StyleOf(h) & LVS_SINGLESEL);
  if (!additive)
    for (int k = 0; k < int(st->items.size()); ++k)
      if (k != i && (st->items[size_t(k)].state & LVIS_SELECTED)) LvSetState(h, k, 0, LVIS_SELECTED);
  if (i >= 0) {
    if (LvSetState(h, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED) &&
        (st = StateOf<ListViewState>(h)) != nullptr)
      st->mark = i;
  }
  if (notifyClick && IsWindow(h)) LvActivate(h, NM_CLICK, i, 0);
}

int LvRowAt(HWND h, ListViewState* st, int y) {
  int header = (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kLvHeaderHeight;
  if (y < header) return -1;
  int i = st->top + (y - header) / kLvRowHeight;
  return i < int(st->items.size()) ? i : -1;
}

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ListViewState>(h);
  if (!st) return 0;
  int n = int(st->items.size());
  switch (msg) {
    case LVM_INSERTCOLUMNA: return LvInsertColumn(st, wp, reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_INSERTCOLUMNW: return LvInsertColumn(st, wp, reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_SETCOLUMNA: return LvSetColumn(st, wp, reinterpret_cast<const LVCOLUMNA*>(lp));
    case LVM_SETCOLUMNW: return LvSetColumn(st, wp, reinterpret_cast<const LVCOLUMNW*>(lp));
    case LVM_GETCOLUMNA: return LvGetColumn(st, wp, reinterpret_cast<LVCOLUMNA*>(lp));
    case LVM_GETCOLUMNW: return LvGetColumn(st, wp, reinterpret_cast<LVCOLUMNW*>(lp));
    case LVM_DELETECOLUMN:
      if (wp >= st->columns.size()) return FALSE;
      st->columns.erase(st->columns.begin() + LONG_PTR(wp));
      for (auto& it : st->items)
        if (it.texts.size() > wp && wp > 0) it.texts.erase(it.texts.begin() + LONG_PTR(wp));
      return TRUE;
    case LVM_GETCOLUMNWIDTH:
      return wp < st->columns.size() ? st->columns[wp].cx : 0;
    case LVM_SETCOLUMNWIDTH: {
      if (wp >= st->columns.size()) return FALSE;
      int cx = int(short(LOWORD(lp)));
      if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
        size_t longest = cx == LVSCW_AUTOSIZE_USEHEADER ? st->columns[wp].text.size() : 0;
        for (int i = 0; i < n; ++i) longest = std::max(longest, LvItemText(h, i, int(wp)).size());
        cx = int(longest) * 7 + 12;
      }
      st->columns[wp].cx = cx;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETHEADER:
      return 0;
    case LVM_INSERTITEMA: return LvInsertItem(h, st, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_INSERTITEMW: return LvInsertItem(h, st, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_SETITEMA: return LvSetItem(h, st, reinterpret_cast<const LVITEMA*>(lp));
    case LVM_SETITEMW: return LvSetItem(h, st, reinterpret_cast<const LVITEMW*>(lp));
    case LVM_GETITEMA: return LvGetItem(h, st, reinterpret_cast<LVITEMA*>(lp));
    case LVM_GETITEMW: return LvGetItem(h, st, reinterpret_cast<LVITEMW*>(lp));
    case LVM_SETITEMTEXTA:
    case LVM_SETITEMTEXTW: {
      if (!lp) return FALSE;
      if (msg == LVM_SETITEMTEXTA) {
        LVITEMA it = *reinterpret_cast<const LVITEMA*>(lp);
        it.mask = LVIF_TEXT;
        it.iItem = int(wp);
        return LvSetItem(h, st, &it);
      }
      LVITEMW it = *reinterpret_cast<const LVITEMW*>(lp);
      it.mask = LVIF_TEXT;
      it.iItem = int(wp);
      return LvSetItem(h, st, &it);
    }
    case LVM_GETITEMTEXTA:
    case LVM_GETITEMTEXTW: {
      if (!lp || int(wp) >= n) return 0;
      if (msg == LVM_GETITEMTEXTA) {
        auto* it = reinterpret_cast<LVITEMA*>(lp);
        return CopyText(LvItemText(h, int(wp), it->iSubItem), it->pszText, it->cchTextMax);
      }
      auto* it = reinterpret_cast<LVITEMW*>(lp);
      return CopyText(LvItemText(h, int(wp), it->iSubItem), it->pszText, it->cchTextMax);
    }
    case LVM_DELETEITEM: {
      int i = int(wp);
      if (i < 0 || i >= n) return FALSE;
      LvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, st->items[size_t(i)].param);
      if (!(st = StateOf<ListViewState>(h)) || i >= int(st->items.size())) return FALSE;
      st->items.erase(st->items.begin() + i);
      if (st->mark == i) st->mark = -1;
      else if (st->mark > i) --st->mark;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_DELETEALLITEMS: {
      bool quiet = LvNotify(h, LVN_DELETEALLITEMS, -1, 0, 0, 0, 0, 0) != 0;
      if (!(st = StateOf<ListViewState>(h))) return FALSE;
      if (!quiet)
        for (int i = 0; i < int(st->items.size()); ++i)
          LvNotify(h, LVN_DELETEITEM, i, 0, 0, 0, 0, st->items[size_t(i)].param);
      if (!(st = StateOf<ListViewState>(h))) return FALSE;
      st->items.clear();
      st->mark = -1;
      st->top = 0;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMCOUNT:
      return (StyleOf(h) & LVS_OWNERDATA) ? st->virtualCount : n;
    case LVM_SETITEMCOUNT:
      st->virtualCount = int(wp);
      return TRUE;
    case LVM_SETITEMSTATE: {
      auto* it = reinterpret_cast<const LVITEMW*>(lp);
      if (!it) return FALSE;
      int i = int(LONG_PTR(wp));
      if (i == -1) {
        for (int k = 0; k < n; ++k) LvSetState(h, k, it->state, it->stateMask);
        return TRUE;
      }
      if (i < 0 || i >= n) return FALSE;
      LvSetState(h, i, it->state, it->stateMask);
      return TRUE;
    }
    case LVM_GETITEMSTATE: {
      int i = int(wp);
      if (i < 0 || i >= n) return 0;
      return st->items[size_t(i)].state & UINT(lp);
    }
    case LVM_GETNEXTITEM: {
      UINT flags = LOWORD(lp);
      UINT want = (flags & LVNI_SELECTED ? LVIS_SELECTED : 0) | (flags & LVNI_FOCUSED ? LVIS_FOCUSED : 0);
      for (int i = int(LONG_PTR(wp)) + 1; i < n; ++i)
        if ((st->items[size_t(i)].state & want) == want) return i;
      return -1;
    }
    case LVM_GETSELECTEDCOUNT:
      return std::count_if(st->items.begin(), st->items.end(),
                           [](const LvItem& i) { return (i.state & LVIS_SELECTED) != 0; });
    case LVM_SETSELECTIONMARK: {
      int old = st->mark;
      st->mark = int(lp);
      return old;
    }
    case LVM_GETSELECTIONMARK:
      return st->mark;
    case LVM_ENSUREVISIBLE: {
      int i = int(wp);
      if (i < 0 || i >= n) return FALSE;
      RECT c;
      GetClientRect(h, &c);
      int per = std::max(1, (Height(c) - kLvHeaderHeight) / kLvRowHeight);
      if (i < st->top) st->top = i;
      else if (i >= st->top + per) st->top = i - per + 1;
      return TRUE;
    }
    case LVM_SCROLL:
      st->top = std::clamp(st->top + int(lp) / kLvRowHeight, 0, std::max(n - 1, 0));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_GETTOPINDEX:
      return st->top;
    case LVM_GETCOUNTPERPAGE: {
      RECT c;
      GetClientRect(h, &c);
      return std::max(0, (Height(c) - kLvHeaderHeight) / kLvRowHeight);
    }
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
      DWORD old = st->exStyle;
      DWORD mask = wp ? DWORD(wp) : 0xFFFFFFFF;
      st->exStyle = (st->exStyle & ~mask) | (DWORD(lp) & mask);
      if ((st->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES))
        for (auto& it : st->items)
          if (!(it.state & LVIS_STATEIMAGEMASK)) it.state |= INDEXTOSTATEIMAGEMASK(1);
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
      return st->exStyle;
    case LVM_SETIMAGELIST: {
      if (wp > 2) return 0;
      HIMAGELIST old = st->images[wp];
      st->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
      return wp > 2 ? 0 : reinterpret_cast<LRESULT>(st->images[wp]);
    case LVM_GETITEMRECT:
    case LVM_GETSUBITEMRECT: {
      int i = int(wp);
      auto* r = reinterpret_cast<RECT*>(lp);
      if (i < 0 || i >= n || !r) return FALSE;
      int sub = msg == LVM_GETSUBITEMRECT ? r->top : 0;
      int header = (StyleOf(h) & LVS_NOCOLUMNHEADER) ? 0 : kLvHeaderHeight;
      int top = header + (i - st->top) * kLvRowHeight;
      int left = 0, right = 0;
      for (int c = 0; c < int(st->columns.size()); ++c) {
        if (c < sub) left += st->columns[size_t(c)].cx;
        right += (msg == LVM_GETSUBITEMRECT && c != sub) ? 0 : st->columns[size_t(c)].cx;
      }
      if (msg == LVM_GETSUBITEMRECT) right += left;
      if (st->columns.empty()) {
        RECT c;
        GetClientRect(h, &c);
        right = c.right;
      }
      *r = RECT{left, top, right, top + kLvRowHeight};
      return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
      auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
      if (!info) return -1;
      int i = LvRowAt(h, st, info->pt.y);
      info->iItem = i;
      info->iSubItem = 0;
      info->flags = i < 0 ? LVHT_NOWHERE : LVHT_ONITEMLABEL;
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
    case LVM_FINDITEMA: return LvFind(st, int(LONG_PTR(wp)), reinterpret_cast<const LVFINDINFOA*>(lp));
    case LVM_FINDITEMW: return LvFind(st, int(LONG_PTR(wp)), reinterpret_cast<const LVFINDINFOW*>(lp));
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX: {
      auto compare = reinterpret_cast<PFNLVCOMPARE>(lp);
      if (!compare) return FALSE;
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
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case LVM_SETBKCOLOR: st->bk = COLORREF(lp); return TRUE;
    case LVM_GETBKCOLOR: return st->bk;
    case LVM_SETTEXTCOLOR: st->text = COLORREF(lp); return TRUE;
    case LVM_GETTEXTCOLOR: return st->text;
    case LVM_SETTEXTBKCOLOR: st->textBk = COLORREF(lp); return TRUE;
    case LVM_GETTEXTBKCOLOR: return st->textBk;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN: {
      SetFocus(h);
      if (!(st = StateOf<ListViewState>(h))) return 0;
      int x = GET_X_LPARAM(lp), y = GET_Y_LPARAM(lp);
      int i = LvRowAt(h, st, y);
      if (msg == WM_LBUTTONDOWN && i >= 0 && (st->exStyle & LVS_EX_CHECKBOXES) && x < 16) {
        UINT s = st->items[size_t(i)].state;
        UINT img = ((s & LVIS_STATEIMAGEMASK) >> 12) == 2 ? 1 : 2;
        LvSetState(h, i, INDEXTOSTATEIMAGEMASK(img), LVIS_STATEIMAGEMASK);
        LvActivate(h, NM_CLICK, i, 0);
        return 0;
      }
      if (i >= 0 || msg == WM_LBUTTONDOWN) LvUserSelect(h, i, false);
      LvActivate(h, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_RCLICK, i, 0);
      return 0;
    }
    case WM_LBUTTONDBLCLK:
      LvActivate(h, NM_DBLCLK, LvRowAt(h, st, GET_Y_LPARAM(lp)), 0);
      return 0;
    case WM_KEYDOWN: {
      NMLVKEYDOWN kd;
      kd.wVKey = WORD(wp);
      NotifyParent(h, &kd.hdr, LVN_KEYDOWN);
      if (!(st = StateOf<ListViewState>(h))) return 0;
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
      if (next != cur && next >= 0) LvUserSelect(h, next, false);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
      NMHDR hdr;
      NotifyParent(h, &hdr, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
      InvalidateRect(h, nullptr, FALSE);
      return 0;
    }
    case WM_PAINT:
      PaintControl(h, PaintKind::ListView);
      return 0;
    case WMX_USERSELECT: {
      int i = int(LONG_PTR(wp));
      if (!Enabled(h) || i < 0 || i >= n) return kUserInputRefused;
      SetFocus(h);
      LvUserSelect(h, i, true);
      return kUserInputTaken;
    }
    case WMX_USERSELECTTEXT: {
      if (!Enabled(h) || !lp) return kUserInputRefused;
      const auto& text = *reinterpret_cast<const std::u16string*>(lp);
      for (int i = 0; i < n; ++i)
        if (EqualsNoCase(LvItemText(h, i, 0), text)) {
          SetFocus(h);
          LvUserSelect(h, i, true);
          return kUserInputTaken;
        }
      return kUserInputRefused;
    }
    case WMX_USERCHECKITEM: {
      int i = int(LONG_PTR(wp));
      if (!Enabled(h) || i < 0 || i >= n || !(st->exStyle & LVS_EX_CHECKBOXES)) return kUserInputRefused;
      LvSetState(h, i, INDEXTOSTATEIMAGEMASK(lp ? 2 : 1), LVIS_STATEIMAGEMASK);
      return kUserInputTaken;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Tree view

struct TvNode {
  std::u16string text;
  bool callbackText = false;
  int image = 0;
  int selectedImage = 0;
  LPARAM param = 0;
  UINT state = 0;
  int children = 0;  // cChildren as given (I_CHILDRENCALLBACK not supported)
  HTREEITEM parent = nullptr;
  std::vector<HTREEITEM> kids;
};

struct TreeViewState : ControlState {
  std::map<HTREEITEM, TvNode> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM caret = nullptr;
  HTREEITEM dropHilite = nullptr;
  HTREEITEM firstVisible = nullptr;
  HIMAGELIST images[3] = {};
  int indent = 19;
  uintptr_t next = 0x1000;
};

constexpr int kTvRowHeight = 18;
constexpr int kTvCheckBoxWidth = 16;

std::vector<HTREEITEM>& TvSiblings(TreeViewState* st, HTREEITEM parent) {
  if (!parent) return st->roots;
  return st->nodes[parent].kids;
}

bool TvHasChildren(const TvNode& n) { return !n.kids.empty() || n.children > 0; }

// Visible items in display order: roots and the children of expanded items.
void TvVisible(TreeViewState* st, const std::vector<HTREEITEM>& list, std::vector<HTREEITEM>& out) {
  for (HTREEITEM i : list) {
    out.push_back(i);
    const TvNode& n = st->nodes[i];
    if (n.state & TVIS_EXPANDED) TvVisible(st, n.kids, out);
  }
}

void TvAll(TreeViewState* st, const std::vector<HTREEITEM>& list, std::vector<HTREEITEM>& out) {
  for (HTREEITEM i : list) {
    out.push_back(i);
    TvAll(st, st->nodes[i].kids, out);
  }
}

template <typename Ch>
void TvFill(TreeViewState* st, HTREEITEM item, TVITEM_T<Ch>& out, UINT mask) {
  const TvNode& n = st->nodes[item];
  out.mask = mask;
  out.hItem = item;
  out.state = n.state;
  out.stateMask = 0xFFFF;
  out.lParam = n.param;
  out.iImage = n.image;
  out.iSelectedImage = n.selectedImage;
  out.cChildren = TvHasChildren(n) ? 1 : 0;
}

LRESULT TvNotify(HWND h, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
  auto* st = StateOf<TreeViewState>(h);
  NMTREEVIEWA nm;
  nm.action = action;
  if (oldItem && st->nodes.count(oldItem)) TvFill(st, oldItem, nm.itemOld, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  if (newItem && st->nodes.count(newItem)) TvFill(st, newItem, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  return NotifyParent(h, &nm.hdr, code);
}

bool TvExpand(HWND h, HTREEITEM item, UINT code) {
  auto* st = StateOf<TreeViewState>(h);
  if (!st->nodes.count(item)) return false;
  TvNode& n = st->nodes[item];
  bool expanded = (n.state & TVIS_EXPANDED) != 0;
  UINT op = code & 0x3;
  bool want = op == TVE_EXPAND ? true : op == TVE_COLLAPSE ? false : !expanded;
  if (want == expanded) return false;
  if (!TvHasChildren(n)) return false;
  if (TvNotify(h, TVN_ITEMEXPANDINGA, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item)) return false;
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return false;
  TvNode& again = st->nodes[item];
  if (want) again.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else again.state &= ~TVIS_EXPANDED;
  InvalidateRect(h, nullptr, TRUE);
  TvNotify(h, TVN_ITEMEXPANDEDA, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item);
  return true;
}

bool TvSelect(HWND h, HTREEITEM item, UINT action) {
  auto* st = StateOf<TreeViewState>(h);
  if (item && !st->nodes.count(item)) return false;
  HTREEITEM old = st->caret;
  if (old == item) return true;
  if (TvNotify(h, TVN_SELCHANGINGA, action, old, item)) return false;
  if (!(st = StateOf<TreeViewState>(h))) return false;
  if (old && st->nodes.count(old)) st->nodes[old].state &= ~TVIS_SELECTED;
  st->caret = item;
  if (item) {
    st->nodes[item].state |= TVIS_SELECTED;
    for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent)
      if (!(st->nodes[p].state & TVIS_EXPANDED)) st->nodes[p].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  InvalidateRect(h, nullptr, TRUE);
  TvNotify(h, TVN_SELCHANGEDA, action, old, item);
  return true;
}

void TvDelete(HWND h, HTREEITEM item) {
  auto* st = StateOf<TreeViewState>(h);
  if (!st->nodes.count(item)) return;
  std::vector<HTREEITEM> kids = st->nodes[item].kids;
  for (HTREEITEM k : kids) TvDelete(h, k);
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  if (st->caret == item) {
    // The selection moves on to a neighbour, as on the platform.
    auto& sib = TvSiblings(st, st->nodes[item].parent);
    auto it = std::find(sib.begin(), sib.end(), item);
    HTREEITEM next = nullptr;
    if (it != sib.end() && it + 1 != sib.end()) next = *(it + 1);
    else if (it != sib.end() && it != sib.begin()) next = *(it - 1);
    else next = st->nodes[item].parent;
    TvSelect(h, next, TVC_UNKNOWN);
    if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  }
  TvNotify(h, TVN_DELETEITEMA, 0, item, nullptr);
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  auto& sib = TvSiblings(st, st->nodes[item].parent);
  sib.erase(std::remove(sib.begin(), sib.end(), item), sib.end());
  if (st->dropHilite == item) st->dropHilite = nullptr;
  if (st->firstVisible == item) st->firstVisible = nullptr;
  st->nodes.erase(item);
  InvalidateRect(h, nullptr, TRUE);
}

template <typename Ch>
LRESULT TvInsert(HWND h, TreeViewState* st, const TVINSERTSTRUCT_T<Ch>* ins) {
  if (!ins) return 0;
  HTREEITEM parent = (ins->hParent == TVI_ROOT) ? nullptr : ins->hParent;
  if (parent && !st->nodes.count(parent)) return 0;
  TvNode node;
  const TVITEM_T<Ch>& it = ins->item;
  if (it.mask & TVIF_TEXT) {
    if (IsCallback(it.pszText)) node.callbackText = true;
    else node.text = TextOf(it.pszText);
  }
  if (it.mask & TVIF_IMAGE) node.image = it.iImage;
  if (it.mask & TVIF_SELECTEDIMAGE) node.selectedImage = it.iSelectedImage;
  if (it.mask & TVIF_PARAM) node.param = it.lParam;
  if (it.mask & TVIF_STATE) node.state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_CHILDREN) node.children = it.cChildren;
  if ((StyleOf(h) & TVS_CHECKBOXES) && !(node.state & TVIS_STATEIMAGEMASK)) node.state |= INDEXTOSTATEIMAGEMASK(1);
  node.parent = parent;
  HTREEITEM handle = reinterpret_cast<HTREEITEM>(st->next);
  st->next += 8;
  auto& sib = TvSiblings(st, parent);
  HTREEITEM after = ins->hInsertAfter;
  if (after == TVI_FIRST) sib.insert(sib.begin(), handle);
  else if (after == TVI_SORT) {
    std::u16string key = Lower(node.text);
    auto pos = std::find_if(sib.begin(), sib.end(), [&](HTREEITEM o) { return key < Lower(st->nodes[o].text); });
    sib.insert(pos, handle);
  } else {
    auto pos = std::find(sib.begin(), sib.end(), after);
    if (after == TVI_LAST || after == nullptr || pos == sib.end()) sib.push_back(handle);
    else sib.insert(pos + 1, handle);
  }
  st->nodes[handle] = node;
  InvalidateRect(h, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(handle);
}

std::u16string TvText(HWND h, HTREEITEM item) {
  auto* st = StateOf<TreeViewState>(h);
  const TvNode& n = st->nodes[item];
  if (!n.callbackText) return n.text;
  struct {
    NMHDR hdr;
    TVITEMA item;
  } di;
  char buf[1024] = {};
  di.item.mask = TVIF_TEXT;
  di.item.hItem = item;
  di.item.pszText = buf;
  di.item.cchTextMax = sizeof buf;
  di.item.lParam = n.param;
  NotifyParent(h, &di.hdr, TVN_GETDISPINFOA);
  return FromUtf8(di.item.pszText ? di.item.pszText : "");
}

template <typename Ch>
LRESULT TvGetItem(HWND h, TreeViewState* st, TVITEM_T<Ch>* it) {
  if (!it || !st->nodes.count(it->hItem)) return FALSE;
  const TvNode& n = st->nodes[it->hItem];
  if (it->mask & TVIF_TEXT) CopyText(TvText(h, it->hItem), it->pszText, it->cchTextMax);
  if (it->mask & TVIF_IMAGE) it->iImage = n.image;
  if (it->mask & TVIF_SELECTEDIMAGE) it->iSelectedImage = n.selectedImage;
  if (it->mask & TVIF_PARAM) it->lParam = n.param;
  if (it->mask & TVIF_STATE) it->state = n.state & it->stateMask;
  if (it->mask & TVIF_CHILDREN) it->cChildren = TvHasChildren(n) ? 1 : 0;
  return TRUE;
}

template <typename Ch>
LRESULT TvSetItem(HWND h, TreeViewState* st, const TVITEM_T<Ch>* it) {
  if (!it || !st->nodes.count(it->hItem)) return FALSE;
  TvNode& n = st->nodes[it->hItem];
  if (it->mask & TVIF_TEXT) {
    n.callbackText = IsCallback(it->pszText);
    if (!n.callbackText) n.text = TextOf(it->pszText);
  }
  if (it->mask & TVIF_IMAGE) n.image = it->iImage;
  if (it->mask & TVIF_SELECTEDIMAGE) n.selectedImage = it->iSelectedImage;
  if (it->mask & TVIF_PARAM) n.param = it->lParam;
  if (it->mask & TVIF_CHILDREN) n.children = it->cChildren;
  if (it->mask & TVIF_STATE) {
    UINT mask = it->stateMask & ~TVIS_SELECTED;
    n.state = (n.state & ~mask) | (it->state & mask);
  }
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

HTREEITEM TvNext(TreeViewState* st, HTREEITEM item, UINT code) {
  auto valid = [&](HTREEITEM i) { return i && st->nodes.count(i); };
  switch (code) {
    case TVGN_ROOT: return st->roots.empty() ? nullptr : st->roots.front();
    case TVGN_CARET: return st->caret;
    case TVGN_DROPHILITE: return st->dropHilite;
    case TVGN_FIRSTVISIBLE:
      return st->firstVisible ? st->firstVisible : (st->roots.empty() ? nullptr : st->roots.front());
    case TVGN_CHILD: {
      if (item == TVI_ROOT || !item) return st->roots.empty() ? nullptr : st->roots.front();
      if (!valid(item)) return nullptr;
      auto& k = st->nodes[item].kids;
      return k.empty() ? nullptr : k.front();
    }
    case TVGN_PARENT:
      return valid(item) ? st->nodes[item].parent : nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      if (!valid(item)) return nullptr;
      auto& sib = TvSiblings(st, st->nodes[item].parent);
      auto it = std::find(sib.begin(), sib.end(), item);
      if (code == TVGN_NEXT) return (it + 1) == sib.end() ? nullptr : *(it + 1);
      return it == sib.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    case TVGN_LASTVISIBLE: {
      std::vector<HTREEITEM> vis;
      TvVisible(st, st->roots, vis);
      if (code == TVGN_LASTVISIBLE) return vis.empty() ? nullptr : vis.back();
      auto it = std::find(vis.begin(), vis.end(), item);
      if (it == vis.end()) return nullptr;
      if (code == TVGN_NEXTVISIBLE) return (it + 1) == vis.end() ? nullptr : *(it + 1);
      return it == vis.begin() ? nullptr : *(it - 1);
    }
  }
  return nullptr;
}

HTREEITEM TvItemAtRow(TreeViewState* st, int y) {
  std::vector<HTREEITEM> vis;
  TvVisible(st, st->roots, vis);
  auto first = std::find(vis.begin(), vis.end(), TvNext(st, nullptr, TVGN_FIRSTVISIBLE));
  int start = first == vis.end() ? 0 : int(first - vis.begin());
  int row = start + y / kTvRowHeight;
  return (y >= 0 && row < int(vis.size())) ? vis[size_t(row)] : nullptr;
}

HTREEITEM TvFindByText(HWND h, TreeViewState* st, const std::u16string& text) {
  std::vector<HTREEITEM> all;
  TvAll(st, st->roots, all);
  for (HTREEITEM i : all)
    if (EqualsNoCase(TvText(h, i), text)) return i;
  // A path of item texts separated by '/'.
  std::vector<HTREEITEM>* level = &st->roots;
  HTREEITEM found = nullptr;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(u'/', start);
    std::u16string part = text.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start);
    HTREEITEM match = nullptr;
    for (HTREEITEM i : *level)
      if (EqualsNoCase(TvText(h, i), part)) match = i;
    if (!match) return nullptr;
    found = match;
    level = &st->nodes[match].kids;
    if (end == std::u16string::npos) break;
    start = end + 1;
  }
  return found;
}

LRESULT TreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TreeViewState>(h);
  if (!st) return 0;
  switch (msg) {
    case TVM_INSERTITEMA: return TvInsert(h, st, reinterpret_cast<const TVINSERTSTRUCTA*>(lp));
    case TVM_INSERTITEMW: return TvInsert(h, st, reinterpret_cast<const TVINSERTSTRUCTW*>(lp));
    case TVM_GETITEMA: return TvGetItem(h, st, reinterpret_cast<TVITEMA*>(lp));
    case TVM_GETITEMW: return TvGetItem(h, st, reinterpret_cast<TVITEMW*>(lp));
    case TVM_SETITEMA: return TvSetItem(h, st, reinterpret_cast<const TVITEMA*>(lp));
    case TVM_SETITEMW: return TvSetItem(h, st, reinterpret_cast<const TVITEMW*>(lp));
    case TVM_DELETEITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lp);
      if (item == TVI_ROOT || item == nullptr) {
        for (HTREEITEM r : std::vector<HTREEITEM>(st->roots)) TvDelete(h, r);
        return TRUE;
      }
      if (!st->nodes.count(item)) return FALSE;
      TvDelete(h, item);
      return TRUE;
    }
    case TVM_EXPAND:
      return TvExpand(h, reinterpret_cast<HTREEITEM>(lp), UINT(wp)) ? TRUE : FALSE;
    case TVM_GETNEXTITEM:
      return reinterpret_cast<LRESULT>(TvNext(st, reinterpret_cast<HTREEITEM>(lp), UINT(wp)));
    case TVM_SELECTITEM: {
      auto item = reinterpret_cast<HTREEITEM>(lp);
      if (wp == TVGN_CARET) return TvSelect(h, item, TVC_UNKNOWN) ? TRUE : FALSE;
      if (wp == TVGN_DROPHILITE) {
        st->dropHilite = item;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      if (wp == TVGN_FIRSTVISIBLE) {
        st->firstVisible = item;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
      }
      return FALSE;
    }
    case TVM_GETCOUNT:
      return LRESULT(st->nodes.size());
    case TVM_GETITEMSTATE: {
      auto item = reinterpret_cast<HTREEITEM>(wp);
      if (!st->nodes.count(item)) return 0;
      return st->nodes[item].state & UINT(lp);
    }
    case TVM_ENSUREVISIBLE: {
      auto item = reinterpret_cast<HTREEITEM>(lp);
      if (!st->nodes.count(item)) return FALSE;
      for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent) TvExpand(h, p, TVE_EXPAND);
      return TRUE;
    }
    case TVM_SETIMAGELIST: {
      if (wp > 2) return 0;
      HIMAGELIST old = st->images[wp];
      st->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
      return wp > 2 ? 0 : reinterpret_cast<LRESULT>(st->images[wp]);
    case TVM_GETINDENT:
      return st->indent;
    case TVM_SETINDENT:
      st->indent = int(wp);
      return 0;
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: {
      HTREEITEM parent = nullptr;
      PFNTVCOMPARE compare = nullptr;
      LPARAM data = 0;
      if (msg == TVM_SORTCHILDREN) {
        parent = reinterpret_cast<HTREEITEM>(lp);
      } else {
        auto* cb = reinterpret_cast<const TVSORTCB*>(lp);
        if (!cb) return FALSE;
        parent = cb->hParent;
        compare = cb->lpfnCompare;
        data = cb->lParam;
      }
      if (parent == TVI_ROOT) parent = nullptr;
      if (parent && !st->nodes.count(parent)) return FALSE;
      auto& sib = TvSiblings(st, parent);
      std::stable_sort(sib.begin(), sib.end(), [&](HTREEITEM a, HTREEITEM b) {
        if (compare) return compare(st->nodes[a].param, st->nodes[b].param, data) < 0;
        return Lower(st->nodes[a].text) < Lower(st->nodes[b].text);
      });
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return FALSE;
      HTREEITEM item;
      static_assert(std::is_trivially_copyable_v<HTREEITEM>);
      std::memcpy(&item, r, sizeof item);
      std::vector<HTREEITEM> vis;
      TvVisible(st, st->roots, vis);
      auto it = std::find(vis.begin(), vis.end(), item);
      if (it == vis.end()) return FALSE;
      int row = int(it - vis.begin());
      int depth = 0;
      for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent) ++depth;
      RECT c;
      GetClientRect(h, &c);
      int left = wp ? (depth + 1) * st->indent : 0;
      // The text follows the item's picture when the tree has pictures.
      int cx = 0, cy = 0;
      if (wp && st->images[TVSIL_NORMAL] && ImageList_GetIconSize(st->images[TVSIL_NORMAL], &cx, &cy)) left += cx + 3;
      // Check boxes sit between the button and the picture.
      if (wp && (StyleOf(h) & TVS_CHECKBOXES)) left += kTvCheckBoxWidth;
      int right = wp ? left + int(st->nodes[item].text.size()) * 7 + 4 : c.right;
      *r = RECT{left, row * kTvRowHeight, right, (row + 1) * kTvRowHeight};
      return TRUE;
    }
    case TVM_HITTEST: {
      auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
      if (!info) return 0;
      info->hItem = TvItemAtRow(st, info->pt.y);
      info->flags = info->hItem ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
      return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR:
      return LRESULT(CLR_DEFAULT);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      SetFocus(h);
      if (!(st = StateOf<TreeViewState>(h))) return 0;
      HTREEITEM item = TvItemAtRow(st, GET_Y_LPARAM(lp));
      NMHDR hdr;
      if (msg == WM_LBUTTONDBLCLK) {
        if (!NotifyParent(h, &hdr, NM_DBLCLK) && item) TvExpand(h, item, TVE_TOGGLE);
        return 0;
      }
      if (NotifyParent(h, &hdr, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_RCLICK)) return 0;
      if (item && msg == WM_LBUTTONDOWN) TvSelect(h, item, TVC_BYMOUSE);
      return 0;
    }
    case WM_KEYDOWN: {
      NMTVKEYDOWN kd;
      kd.wVKey = WORD(wp);
      NotifyParent(h, &kd.hdr, TVN_KEYDOWN);
      if (!(st = StateOf<TreeViewState>(h))) return 0;
      HTREEITEM cur = st->caret, next = nullptr;
      if (wp == VK_DOWN) next = TvNext(st, cur, TVGN_NEXTVISIBLE);
      else if (wp == VK_UP) next = TvNext(st, cur, TVGN_PREVIOUSVISIBLE);
      else if (wp == VK_RIGHT && cur) TvExpand(h, cur, TVE_EXPAND);
      else if (wp == VK_LEFT && cur) {
        if (!TvExpand(h, cur, TVE_COLLAPSE)) next = TvNext(st, cur, TVGN_PARENT);
      }
      if (next) TvSelect(h, next, TVC_BYKEYBOARD);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT:
      PaintControl(h, PaintKind::TreeView);
      return 0;
    case WMX_USERSELECT: {
      std::vector<HTREEITEM> all;
      TvAll(st, st->roots, all);
      int i = int(LONG_PTR(wp));
      if (!Enabled(h) || i < 0 || i >= int(all.size())) return kUserInputRefused;
      SetFocus(h);
      TvSelect(h, all[size_t(i)], TVC_BYMOUSE);
      return kUserInputTaken;
    }
    case WMX_USERSELECTTEXT: {
      if (!Enabled(h) || !lp) return kUserInputRefused;
      HTREEITEM item = TvFindByText(h, st, *reinterpret_cast<const std::u16string*>(lp));
      if (!item) return kUserInputRefused;
      SetFocus(h);
      TvSelect(h, item, TVC_BYMOUSE);
      return kUserInputTaken;
    }
    case WMX_USERCHECKITEM: {
      std::vector<HTREEITEM> all;
      TvAll(st, st->roots, all);
      int i = int(LONG_PTR(wp));
      if (!Enabled(h) || i < 0 || i >= int(all.size()) || !(StyleOf(h) & TVS_CHECKBOXES))
        return kUserInputRefused;
      TvNode& n = st->nodes[all[size_t(i)]];
      n.state = (n.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(lp ? 2 : 1);
      InvalidateRect(h, nullptr, TRUE);
      NMHDR hdr;
      NotifyParent(h, &hdr, NM_CLICK);
      return kUserInputTaken;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Up-down

struct UpDownState : ControlState {
  int lower = 100;  // the platform's default range runs from 100 down to 0
  int upper = 0;
  int pos = 0;
  HWND buddy = nullptr;
  int base = 10;
  std::vector<UDACCEL> accel{UDACCEL{0, 1}};
};

std::u16string UdFormat(HWND h, UpDownState* st, int pos) {
  char buf[48];
  if (st->base == 16) {
    std::snprintf(buf, sizeof buf, "0x%04X", unsigned(pos));
    return FromUtf8(buf);
  }
  std::snprintf(buf, sizeof buf, "%d", pos < 0 ? -pos : pos);
  std::string digits = buf, out;
  bool thousands = !(StyleOf(h) & UDS_NOTHOUSANDS);
  for (size_t i = 0; i < digits.size(); ++i) {
    if (thousands && i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return FromUtf8((pos < 0 ? "-" : "") + out);
}

bool UdReadBuddy(HWND h, UpDownState* st) {
  if (!st->buddy || !(StyleOf(h) & UDS_SETBUDDYINT)) return true;
  std::u16string t = win::GetWindowTextString(st->buddy);
  std::string digits;
  for (char16_t c : t)
    if (c != u',' && c != u' ') digits.push_back(char(c < 0x80 ? c : '?'));
  if (digits.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(digits.c_str(), &end, st->base == 16 ? 16 : 10);
  if (!end || *end) return false;
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  st->pos = std::clamp(int(v), lo, hi);
  return v >= lo && v <= hi;
}

void UdSetPos(HWND h, UpDownState* st, int pos) {
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  st->pos = std::clamp(pos, lo, hi);
  if (st->buddy && (StyleOf(h) & UDS_SETBUDDYINT)) {
    std::u16string t = UdFormat(h, st, st->pos);
    SetWindowTextW(st->buddy, t.c_str());
  }
  InvalidateRect(h, nullptr, TRUE);
}

void UdAttachBuddy(HWND h, UpDownState* st, HWND buddy) {
  st->buddy = buddy;
  if (!buddy) return;
  DWORD style = StyleOf(h);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    Window* b = Find(buddy);
    Window* w = Find(h);
    if (b && w && b->parent == w->parent) {
      int width = Width(w->rect);
      RECT br = b->rect;
      if (style & UDS_ALIGNRIGHT) {
        MoveWindow(buddy, br.left, br.top, Width(br) - width, Height(br), TRUE);
        MoveWindow(h, br.right - width, br.top, width, Height(br), TRUE);
      } else {
        MoveWindow(buddy, br.left + width, br.top, Width(br) - width, Height(br), TRUE);
        MoveWindow(h, br.left, br.top, width, Height(br), TRUE);
      }
    }
  }
  if (style & UDS_SETBUDDYINT) UdSetPos(h, st, st->pos);
}

// One press of the up (delta > 0) or down arrow.
void UdStep(HWND h, int direction) {
  auto* st = StateOf<UpDownState>(h);
  UdReadBuddy(h, st);
  int inc = int(st->accel.empty() ? 1 : st->accel.front().nInc);
  int delta = (st->upper >= st->lower ? 1 : -1) * direction * inc;
  NMUPDOWN nm;
  nm.iPos = st->pos;
  nm.iDelta = delta;
  if (NotifyParent(h, &nm.hdr, UDN_DELTAPOS)) return;
  if (!(st = StateOf<UpDownState>(h))) return;
  int lo = std::min(st->lower, st->upper), hi = std::max(st->lower, st->upper);
  int next = st->pos + nm.iDelta;
  if (next > hi) next = (StyleOf(h) & UDS_WRAP) ? lo : hi;
  if (next < lo) next = (StyleOf(h) & UDS_WRAP) ? hi : lo;
  if (next == st->pos) return;
  UdSetPos(h, st, next);
  bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
  HWND parent = GetParent(h);
  SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, WORD(next)),
               reinterpret_cast<LPARAM>(h));
  SendMessageW(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, WORD(next)),
               reinterpret_cast<LPARAM>(h));
}

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<UpDownState>(h);
  if (!st) return 0;
  switch (msg) {
    case WM_CREATE:
      if (StyleOf(h) & UDS_AUTOBUDDY) UdAttachBuddy(h, st, GetWindow(h, GW_HWNDPREV));
      return 0;
    case UDM_SETRANGE:
      st->upper = short(LOWORD(lp));
      st->lower = short(HIWORD(lp));
      return 0;
    case UDM_GETRANGE:
      return MAKELRESULT(WORD(st->upper), WORD(st->lower));
    case UDM_SETRANGE32:
      st->lower = int(LONG_PTR(wp));
      st->upper = int(lp);
      return 0;
    case UDM_GETRANGE32:
      if (wp) *reinterpret_cast<int*>(wp) = st->lower;
      if (lp) *reinterpret_cast<int*>(lp) = st->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = st->pos;
      UdSetPos(h, st, msg == UDM_SETPOS ? short(LOWORD(lp)) : int(lp));
      return old;
    }
    case UDM_GETPOS: {
      bool ok = UdReadBuddy(h, st);
      return MAKELRESULT(WORD(st->pos), ok ? 0 : 1);
    }
    case UDM_GETPOS32: {
      bool ok = UdReadBuddy(h, st);
      if (lp) *reinterpret_cast<BOOL*>(lp) = ok ? FALSE : TRUE;
      return st->pos;
    }
    case UDM_SETBUDDY: {
      HWND old = st->buddy;
      UdAttachBuddy(h, st, reinterpret_cast<HWND>(wp));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(st->buddy);
    case UDM_SETACCEL: {
      auto* a = reinterpret_cast<const UDACCEL*>(lp);
      if (!a || wp == 0) return FALSE;
      st->accel.assign(a, a + wp);
      return TRUE;
    }
    case UDM_GETACCEL: {
      auto* a = reinterpret_cast<UDACCEL*>(lp);
      size_t n = std::min<size_t>(wp, st->accel.size());
      if (a) std::copy(st->accel.begin(), st->accel.begin() + LONG_PTR(n), a);
      return LRESULT(st->accel.size());
    }
    case UDM_SETBASE: {
      int old = st->base;
      if (wp != 10 && wp != 16) return 0;
      st->base = int(wp);
      return old;
    }
    case UDM_GETBASE:
      return st->base;
    case WM_LBUTTONDOWN: {
      RECT r;
      GetClientRect(h, &r);
      bool horizontal = (StyleOf(h) & UDS_HORZ) != 0;
      bool up = horizontal ? GET_X_LPARAM(lp) >= r.right / 2 : GET_Y_LPARAM(lp) < r.bottom / 2;
      UdStep(h, up ? 1 : -1);
      return 0;
    }
    case WM_PAINT:
      PaintControl(h, PaintKind::UpDown);
      return 0;
    case WMX_USERSPIN: {
      if (!Enabled(h)) return kUserInputRefused;
      int delta = int(LONG_PTR(wp));
      for (int i = 0; i < std::abs(delta) && IsWindow(h); ++i) UdStep(h, delta > 0 ? 1 : -1);
      return kUserInputTaken;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Trackbar

struct TrackbarState : ControlState {
  int lo = 0;
  int hi = 100;
  int pos = 0;
  int page = 20;
  int line = 1;
  int ticFreq = 1;
};

// Moves the thumb as a person would and tells the parent: the scroll
// messages of the move, the end of the track, and the capture released.
void TbUserMove(HWND h, int steps) {
  auto* st = StateOf<TrackbarState>(h);
  bool vertical = (StyleOf(h) & TBS_VERT) != 0;
  HWND parent = GetParent(h);
  UINT scroll = vertical ? WM_VSCROLL : WM_HSCROLL;
  for (int i = 0; i < std::abs(steps) && st; ++i) {
    int next = std::clamp(st->pos + (steps > 0 ? st->line : -st->line), st->lo, st->hi);
    if (next == st->pos) break;
    st->pos = next;
    InvalidateRect(h, nullptr, TRUE);
    SendMessageW(parent, scroll, MAKEWPARAM(steps > 0 ? TB_LINEDOWN : TB_LINEUP, 0), reinterpret_cast<LPARAM>(h));
    st = StateOf<TrackbarState>(h);
  }
  if (!IsWindow(h)) return;
  SendMessageW(parent, scroll, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(h));
  NMHDR hdr;
  NotifyParent(h, &hdr, NM_RELEASEDCAPTURE);
}

LRESULT TrackbarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TrackbarState>(h);
  if (!st) return 0;
  auto redraw = [&](bool now) {
    st->pos = std::clamp(st->pos, st->lo, std::max(st->lo, st->hi));
    if (now) InvalidateRect(h, nullptr, TRUE);
  };
  switch (msg) {
    case TBM_GETPOS: return st->pos;
    case TBM_GETRANGEMIN: return st->lo;
    case TBM_GETRANGEMAX: return st->hi;
    case TBM_SETPOS:
      st->pos = int(lp);
      redraw(wp != 0);
      return 0;
    case TBM_SETRANGE:
      st->lo = short(LOWORD(lp));
      st->hi = short(HIWORD(lp));
      redraw(wp != 0);
      return 0;
    case TBM_SETRANGEMIN:
      st->lo = int(lp);
      redraw(wp != 0);
      return 0;
    case TBM_SETRANGEMAX:
      st->hi = int(lp);
      redraw(wp != 0);
      return 0;
    case TBM_SETTICFREQ:
      st->ticFreq = std::max(1, int(LONG_PTR(wp)));
      return 0;
    case TBM_GETNUMTICS:
      return (StyleOf(h) & TBS_NOTICKS) ? 0 : std::max(st->hi - st->lo, 0) / st->ticFreq + 1;
    case TBM_SETPAGESIZE: {
      int old = st->page;
      st->page = int(lp);
      return old;
    }
    case TBM_GETPAGESIZE: return st->page;
    case TBM_SETLINESIZE: {
      int old = st->line;
      st->line = std::max(1, int(lp));
      return old;
    }
    case TBM_GETLINESIZE: return st->line;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      if (wp == VK_RIGHT || wp == VK_DOWN) TbUserMove(h, 1);
      else if (wp == VK_LEFT || wp == VK_UP) TbUserMove(h, -1);
      return 0;
    case WM_PAINT:
      PaintControl(h, PaintKind::Trackbar);
      return 0;
    case WMX_USERSPIN: {
      if (!Enabled(h)) return kUserInputRefused;
      TbUserMove(h, int(LONG_PTR(wp)));
      return kUserInputTaken;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Progress bar

struct ProgressState : ControlState {
  int lo = 0;
  int hi = 100;
  int pos = 0;
  int step = 10;
  COLORREF bar = CLR_DEFAULT;
  COLORREF bk = CLR_DEFAULT;
};

LRESULT ProgressProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<ProgressState>(h);
  if (!st) return 0;
  auto setPos = [&](int p) {
    int old = st->pos;
    st->pos = std::clamp(p, std::min(st->lo, st->hi), std::max(st->lo, st->hi));
    if (st->pos != old) InvalidateRect(h, nullptr, FALSE);
    return old;
  };
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = MAKELRESULT(WORD(st->lo), WORD(st->hi));
      st->lo = LOWORD(lp);
      st->hi = HIWORD(lp);
      setPos(st->pos);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELRESULT(WORD(st->lo), WORD(st->hi));
      st->lo = int(LONG_PTR(wp));
      st->hi = int(lp);
      setPos(st->pos);
      return old;
    }
    case PBM_GETRANGE: {
      if (auto* r = reinterpret_cast<PBRANGE*>(lp)) {
        r->iLow = st->lo;
        r->iHigh = st->hi;
      }
      return wp ? st->lo : st->hi;
    }
    case PBM_SETPOS:
      return setPos(int(LONG_PTR(wp)));
    case PBM_GETPOS:
      return st->pos;
    case PBM_DELTAPOS:
      return setPos(st->pos + int(LONG_PTR(wp)));
    case PBM_SETSTEP: {
      int old = st->step;
      st->step = int(LONG_PTR(wp));
      return old;
    }
    case PBM_GETSTEP:
      return st->step;
    case PBM_STEPIT: {
      int old = st->pos;
      int next = st->pos + st->step;
      // Past the end the bar starts over from the beginning.
      if (next > st->hi) next = st->lo + (next - st->hi);
      if (next < st->lo) next = st->hi - (st->lo - next);
      st->pos = next;
      InvalidateRect(h, nullptr, FALSE);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = st->bar;
      st->bar = COLORREF(lp);
      return old;
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = st->bk;
      st->bk = COLORREF(lp);
      return old;
    }
    case WM_PAINT:
      PaintControl(h, PaintKind::Progress);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Tab control

struct TabItem {
  std::u16string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

struct TabState : ControlState {
  std::vector<TabItem> items;
  int sel = -1;
  int focus = -1;
  HIMAGELIST images = nullptr;
};

constexpr int kTabHeight = 21;

RECT TabRect(TabState* st, int i) {
  int x = 2;
  for (int k = 0; k < i; ++k) x += int(st->items[size_t(k)].text.size()) * 7 + 16;
  return RECT{x, 2, x + int(st->items[size_t(i)].text.size()) * 7 + 16, 2 + kTabHeight};
}

template <typename Ch>
void TabFrom(TabItem& item, const TCITEM_T<Ch>* it) {
  if (it->mask & TCIF_TEXT) item.text = TextOf(it->pszText);
  if (it->mask & TCIF_IMAGE) item.image = it->iImage;
  if (it->mask & TCIF_PARAM) item.param = it->lParam;
  if (it->mask & TCIF_STATE) item.state = (item.state & ~it->dwStateMask) | (it->dwState & it->dwStateMask);
}

template <typename Ch>
LRESULT TabGet(TabState* st, WPARAM wp, TCITEM_T<Ch>* it) {
  if (!it || wp >= st->items.size()) return FALSE;
  const TabItem& item = st->items[wp];
  if (it->mask & TCIF_TEXT) CopyText(item.text, it->pszText, it->cchTextMax);
  if (it->mask & TCIF_IMAGE) it->iImage = item.image;
  if (it->mask & TCIF_PARAM) it->lParam = item.param;
  if (it->mask & TCIF_STATE) it->dwState = item.state & it->dwStateMask;
  return TRUE;
}

bool TabUserSelect(HWND h, int i) {
  auto* st = StateOf<TabState>(h);
  if (i == st->sel) return true;
  NMHDR hdr;
  if (NotifyParent(h, &hdr, TCN_SELCHANGING)) return false;
  if (!(st = StateOf<TabState>(h))) return false;
  st->sel = st->focus = i;
  InvalidateRect(h, nullptr, TRUE);
  NotifyParent(h, &hdr, TCN_SELCHANGE);
  return true;
}

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TabState>(h);
  if (!st) return 0;
  int n = int(st->items.size());
  switch (msg) {
    case TCM_INSERTITEMA:
    case TCM_INSERTITEMW: {
      if (!lp) return -1;
      TabItem item;
      if (msg == TCM_INSERTITEMA) TabFrom(item, reinterpret_cast<const TCITEMA*>(lp));
      else TabFrom(item, reinterpret_cast<const TCITEMW*>(lp));
      int i = std::clamp(int(wp), 0, n);
      st->items.insert(st->items.begin() + i, item);
      if (st->sel < 0) st->sel = 0;  // the first tab is selected when it arrives
      else if (st->sel >= i && n > 0) ++st->sel;
      InvalidateRect(h, nullptr, TRUE);
      return i;
    }
    case TCM_SETITEMA:
    case TCM_SETITEMW:
      if (!lp || wp >= st->items.size()) return FALSE;
      if (msg == TCM_SETITEMA) TabFrom(st->items[wp], reinterpret_cast<const TCITEMA*>(lp));
      else TabFrom(st->items[wp], reinterpret_cast<const TCITEMW*>(lp));
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMA: return TabGet(st, wp, reinterpret_cast<TCITEMA*>(lp));
    case TCM_GETITEMW: return TabGet(st, wp, reinterpret_cast<TCITEMW*>(lp));
    case TCM_DELETEITEM: {
      int i = int(wp);
      if (i < 0 || i >= n) return FALSE;
      st->items.erase(st->items.begin() + i);
      if (st->sel == i) st->sel = -1;
      else if (st->sel > i) --st->sel;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    }
    case TCM_DELETEALLITEMS:
      st->items.clear();
      st->sel = st->focus = -1;
      InvalidateRect(h, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMCOUNT:
      return n;
    case TCM_GETCURSEL:
      return st->sel;
    case TCM_SETCURSEL: {
      int i = int(LONG_PTR(wp));
      if (i < 0 || i >= n) return -1;
      int old = st->sel;
      st->sel = i;
      InvalidateRect(h, nullptr, TRUE);
      return old;
    }
    case TCM_GETCURFOCUS:
      return st->focus >= 0 ? st->focus : st->sel;
    case TCM_SETCURFOCUS:
      if (int(wp) >= 0 && int(wp) < n) TabUserSelect(h, int(wp));
      return 0;
    case TCM_GETITEMRECT:
      if (int(wp) < 0 || int(wp) >= n || !lp) return FALSE;
      *reinterpret_cast<RECT*>(lp) = TabRect(st, int(wp));
      return TRUE;
    case TCM_HITTEST: {
      struct HitTest {
        POINT pt;
        UINT flags;
      }* info = reinterpret_cast<HitTest*>(lp);
      if (!info) return -1;
      for (int i = 0; i < n; ++i) {
        RECT r = TabRect(st, i);
        if (PtInRect(&r, info->pt)) return i;
      }
      return -1;
    }
    case TCM_ADJUSTRECT: {
      auto* r = reinterpret_cast<RECT*>(lp);
      if (!r) return 0;
      if (wp) {
        r->left -= 4;
        r->right += 4;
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
    case TCM_SETIMAGELIST: {
      HIMAGELIST old = st->images;
      st->images = reinterpret_cast<HIMAGELIST>(lp);
      return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
      return reinterpret_cast<LRESULT>(st->images);
    case WM_LBUTTONDOWN: {
      POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      for (int i = 0; i < n; ++i) {
        RECT r = TabRect(st, i);
        if (PtInRect(&r, p)) {
          TabUserSelect(h, i);
          break;
        }
      }
      NMHDR hdr;
      if (IsWindow(h)) NotifyParent(h, &hdr, NM_CLICK);
      return 0;
    }
    case WM_KEYDOWN: {
      if (wp == VK_RIGHT && st->sel + 1 < n) TabUserSelect(h, st->sel + 1);
      if (wp == VK_LEFT && st->sel > 0) TabUserSelect(h, st->sel - 1);
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS;
    case WM_PAINT:
      PaintControl(h, PaintKind::Tab);
      return 0;
    case WMX_USERSELECT: {
      int i = int(LONG_PTR(wp));
      if (!Enabled(h) || i < 0 || i >= n) return kUserInputRefused;
      return TabUserSelect(h, i) ? kUserInputTaken : kUserInputTaken;
    }
    case WMX_USERSELECTTEXT: {
      if (!Enabled(h) || !lp) return kUserInputRefused;
      for (int i = 0; i < n; ++i)
        if (EqualsNoCase(st->items[size_t(i)].text, *reinterpret_cast<const std::u16string*>(lp))) {
          TabUserSelect(h, i);
          return kUserInputTaken;
        }
      return kUserInputRefused;
    }
  }
  return DefWindowProcW(h, msg, wp, lp);
}

// ---------------------------------------------------------------------------
// Tooltip

struct Tool {
  UINT flags = 0;
  HWND hwnd = nullptr;
  UINT_PTR id = 0;
  RECT rect;
  std::u16string text;
  bool callback = false;
  LPARAM param = 0;
};

struct TooltipState : ControlState {
  std::vector<Tool> tools;
  bool active = true;
  int current = -1;
  bool shown = false;
  int maxWidth = -1;
  int delays[4] = {500, 100, 5000, 500};  // automatic, reshow, autopop, initial
  COLORREF bk = 0, fg = 0;
};

constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

template <typename Ch>
Tool ToolFrom(const TOOLINFO_T<Ch>* ti) {
  Tool t;
  t.flags = ti->uFlags;
  t.hwnd = ti->hwnd;
  t.id = ti->uId;
  t.rect = ti->rect;
  t.param = ti->lParam;
  if (IsCallback(ti->lpszText)) t.callback = true;
  else if (!IS_INTRESOURCE(ti->lpszText)) t.text = TextOf(ti->lpszText);
  return t;
}

template <typename Ch>
int FindTool(TooltipState* st, const TOOLINFO_T<Ch>* ti) {
  if (!ti) return -1;
  for (int i = 0; i < int(st->tools.size()); ++i)
    if (st->tools[size_t(i)].hwnd == ti->hwnd && st->tools[size_t(i)].id == ti->uId) return i;
  return -1;
}

std::u16string ToolText(HWND h, TooltipState* st, int i) {
  Tool& t = st->tools[size_t(i)];
  if (!t.callback) return t.text;
  NMTTDISPINFOA di;
  di.lParam = t.param;
  di.uFlags = t.flags;
  di.hdr.hwndFrom = h;
  di.hdr.idFrom = t.id;
  di.hdr.code = TTN_GETDISPINFOA;
  SendMessageW(t.hwnd, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&di));
  if (di.lpszText && !IS_INTRESOURCE(di.lpszText)) return FromUtf8(di.lpszText);
  return FromUtf8(di.szText);
}

void TipPop(HWND h, TooltipState* st) {
  KillTimer(h, kShowTimer);
  KillTimer(h, kPopTimer);
  if (!st->shown) return;
  st->shown = false;
  ShowWindow(h, SW_HIDE);
  if (st->current >= 0 && st->current < int(st->tools.size())) {
    NMHDR hdr{h, st->tools[size_t(st->current)].id, TTN_POP};
    SendMessageW(st->tools[size_t(st->current)].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  }
}

void TipShow(HWND h, TooltipState* st) {
  if (st->current < 0 || st->current >= int(st->tools.size()) || !st->active) return;
  std::u16string text = ToolText(h, st, st->current);
  if (text.empty()) return;
  Find(h)->text = text;
  st->shown = true;
  NMHDR hdr{h, st->tools[size_t(st->current)].id, TTN_SHOW};
  SendMessageW(st->tools[size_t(st->current)].hwnd, WM_NOTIFY, hdr.idFrom, reinterpret_cast<LPARAM>(&hdr));
  POINT p;
  GetCursorPos(&p);
  SetWindowPos(h, HWND_TOP, p.x + 12, p.y + 20, int(text.size()) * 7 + 8, 20,
               SWP_NOACTIVATE | SWP_SHOWWINDOW);
  SetTimer(h, kPopTimer, UINT(st->delays[TTDT_AUTOPOP]), nullptr);
}

LRESULT TooltipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  auto* st = StateOf<TooltipState>(h);
  if (!st) return 0;
  switch (msg) {
    case TTM_ADDTOOLA:
    case TTM_ADDTOOLW:
      if (!lp) return FALSE;
      st->tools.push_back(msg == TTM_ADDTOOLA ? ToolFrom(reinterpret_cast<const TOOLINFOA*>(lp))
                                              : ToolFrom(reinterpret_cast<const TOOLINFOW*>(lp)));
      return TRUE;
    case TTM_DELTOOLA:
    case TTM_DELTOOLW: {
      int i = msg == TTM_DELTOOLA ? FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp))
                                  : FindTool(st, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i < 0) return 0;
      if (i == st->current) TipPop(h, st), st->current = -1;
      st->tools.erase(st->tools.begin() + i);
      if (st->current > i) --st->current;
      return 0;
    }
    case TTM_UPDATETIPTEXTA:
    case TTM_UPDATETIPTEXTW: {
      int i = msg == TTM_UPDATETIPTEXTA ? FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp))
                                        : FindTool(st, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i < 0) return 0;
      Tool t = msg == TTM_UPDATETIPTEXTA ? ToolFrom(reinterpret_cast<const TOOLINFOA*>(lp))
                                         : ToolFrom(reinterpret_cast<const TOOLINFOW*>(lp));
      st->tools[size_t(i)].text = t.text;
      st->tools[size_t(i)].callback = t.callback;
      if (i == st->current && st->shown) Find(h)->text = ToolText(h, st, i);
      return 0;
    }
    case TTM_NEWTOOLRECTA:
    case TTM_NEWTOOLRECTW: {
      int i = msg == TTM_NEWTOOLRECTA ? FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp))
                                      : FindTool(st, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i >= 0) st->tools[size_t(i)].rect = reinterpret_cast<const TOOLINFOA*>(lp)->rect;
      return 0;
    }
    case TTM_GETTEXTA:
    case TTM_GETTEXTW: {
      int i = msg == TTM_GETTEXTA ? FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp))
                                  : FindTool(st, reinterpret_cast<const TOOLINFOW*>(lp));
      if (i < 0) return 0;
      std::u16string text = st->tools[size_t(i)].callback ? u"" : st->tools[size_t(i)].text;
      int size = wp ? int(wp) : 80;
      if (msg == TTM_GETTEXTA) CopyOut(text, reinterpret_cast<TOOLINFOA*>(lp)->lpszText, size);
      else CopyOut(text, reinterpret_cast<TOOLINFOW*>(lp)->lpszText, size);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return LRESULT(st->tools.size());
    case TTM_ACTIVATE:
      st->active = wp != 0;
      if (!st->active) TipPop(h, st);
      return 0;
    case TTM_SETDELAYTIME: {
      int v = int(short(LOWORD(lp)));
      if (wp == TTDT_AUTOMATIC) {
        st->delays[TTDT_INITIAL] = v < 0 ? 500 : v;
        st->delays[TTDT_AUTOPOP] = v < 0 ? 5000 : v * 10;
        st->delays[TTDT_RESHOW] = v < 0 ? 100 : v / 5;
      } else if (wp < 4) {
        st->delays[wp] = v;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wp < 4 ? st->delays[wp] : 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = st->maxWidth;
      st->maxWidth = int(lp);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return st->maxWidth;
    case TTM_SETTIPBKCOLOR: st->bk = COLORREF(wp); return 0;
    case TTM_SETTIPTEXTCOLOR: st->fg = COLORREF(wp); return 0;
    case TTM_POP:
      TipPop(h, st);
      return 0;
    case TTM_UPDATE:
      if (st->shown && st->current >= 0) Find(h)->text = ToolText(h, st, st->current);
      return 0;
    case TTM_TRACKACTIVATE: {
      int i = FindTool(st, reinterpret_cast<const TOOLINFOA*>(lp));
      if (wp && i >= 0) {
        st->current = i;
        TipShow(h, st);
        KillTimer(h, kPopTimer);
      } else {
        TipPop(h, st);
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      SetWindowPos(h, nullptr, GET_X_LPARAM(lp), GET_Y_LPARAM(lp), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_RELAYEVENT: {
      auto* m = reinterpret_cast<const MSG*>(lp);
      if (!m) return 0;
      if (m->message == WM_LBUTTONDOWN || m->message == WM_RBUTTONDOWN || m->message == WM_MBUTTONDOWN) {
        TipPop(h, st);
        return 0;
      }
      if (m->message != WM_MOUSEMOVE) return 0;
      POINT p{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
      int hit = -1;
      for (int i = 0; i < int(st->tools.size()); ++i) {
        const Tool& t = st->tools[size_t(i)];
        if (t.flags & TTF_IDISHWND) {
          if (reinterpret_cast<HWND>(t.id) == m->hwnd) hit = i;
        } else if (t.hwnd == m->hwnd && PtInRect(&t.rect, p)) {
          hit = i;
        }
      }
      if (hit != st->current) {
        TipPop(h, st);
        st->current = hit;
        if (hit >= 0) SetTimer(h, kShowTimer, UINT(st->delays[TTDT_INITIAL]), nullptr);
      }
      return 0;
    }
    case WM_TIMER:
      if (wp == kShowTimer) {
        KillTimer(h, kShowTimer);
        TipShow(h, st);
      } else if (wp == kPopTimer) {
        TipPop(h, st);
      }
      return 0;
    case WM_NCHITTEST:
      return HTTRANSPARENT;
    case WM_PAINT:
      PaintControl(h, PaintKind::Tooltip);
      return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
void RegisterCommonControlClasses() {
  RegisterBuiltinClass(u"SysListView32", ListViewProc, CS_DBLCLKS, nullptr, COLOR_WINDOW);
  RegisterBuiltinClass(u"SysTreeView32", TreeViewProc, CS_DBLCLKS, nullptr, COLOR_WINDOW);
  RegisterBuiltinClass(u"msctls_updown32", UpDownProc, 0, nullptr, COLOR_BTNFACE);
  RegisterBuiltinClass(u"msctls_progress32", ProgressProc, 0, nullptr, COLOR_BTNFACE);
  RegisterBuiltinClass(u"msctls_trackbar32", TrackbarProc, 0, nullptr, COLOR_BTNFACE);
  RegisterBuiltinClass(u"SysTabControl32", TabProc, CS_DBLCLKS, nullptr, COLOR_BTNFACE);
  RegisterBuiltinClass(u"tooltips_class32", TooltipProc, CS_SAVEBITS, nullptr, COLOR_INFOBK);
}
}  // namespace win::detail
