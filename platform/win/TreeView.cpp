// The tree view: items under items, expanded and collapsed, with a
// selection, check boxes and texts the parent may give on demand.
#include <algorithm>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

#include "base/CString.h"
#include "win/CommonControlsImpl.h"
#include "win/ControlPaint.h"

using namespace win::detail;

namespace {

// One item. `parent` is null at the top level, and an item stands in the `kids` of the parent it
// names, or in `roots`; TvInsert and TvDelete keep the two sides in step. `state` holds the TVIS_
// bits, the check box among them as a state image index.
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

// `nodes` owns the items, while `roots` and each `kids` hold only handles, in display order. A
// std::map keeps references to an item valid while others come and go, which TvInsert relies on.
struct TreeViewState : ControlState {
  std::map<HTREEITEM, TvNode> nodes;
  std::vector<HTREEITEM> roots;
  HTREEITEM caret = nullptr;
  HTREEITEM dropHilite = nullptr;
  HTREEITEM firstVisible = nullptr;
  HIMAGELIST images[3] = {};
  int indent = 19;
  // Handles are plain numbers, not addresses. They start above zero, because null stands for no
  // item, and go up by 8 without reuse, so the handle of a deleted item fails the lookup instead
  // of reaching a newer one.
  uintptr_t next = 0x1000;
};

// Used for both hit testing and item rectangles, which have to agree on the rows.
constexpr int kTvRowHeight = 18;
constexpr int kTvCheckBoxWidth = 16;

// Null means the top level. Any other parent must exist, because the lookup would otherwise add an
// empty node under that handle.
std::vector<HTREEITEM>& TvSiblings(TreeViewState* st, HTREEITEM parent) {
  if (!parent) return st->roots;
  return st->nodes[parent].kids;
}

// An item may claim children it does not have yet through `children`, so it can be expanded and
// the parent window can insert them when it hears of that.
bool TvHasChildren(const TvNode& n) { return !n.kids.empty() || n.children > 0; }

// Visible items in display order: roots and the children of expanded items.
void TvVisible(TreeViewState* st, const std::vector<HTREEITEM>& list, std::vector<HTREEITEM>& out) {
  for (HTREEITEM i : list) {
    out.push_back(i);
    const TvNode& n = st->nodes[i];
    // Goes down only into expanded items, each parent coming before its children. `out` is
    // appended to, not cleared.
    if (n.state & TVIS_EXPANDED) TvVisible(st, n.kids, out);
  }
}

// The same walk with collapsed branches included; the search by text and simulated input go by
// this order.
void TvAll(TreeViewState* st, const std::vector<HTREEITEM>& list, std::vector<HTREEITEM>& out) {
  for (HTREEITEM i : list) {
    out.push_back(i);
    TvAll(st, st->nodes[i].kids, out);
  }
}

// Writes every field here whatever the mask says; the mask only tells the receiver which ones to
// rely on. The text is not supplied.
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

// A null or unknown item leaves its half of the structure as constructed. The result is the
// parent's answer, which callers take as a refusal when it is nonzero before a change. The parent
// may delete items or the window meanwhile, so callers look up their state again.
LRESULT TvNotify(HWND h, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem) {
  auto* st = StateOf<TreeViewState>(h);
  NMTREEVIEWA nm;
  nm.action = action;
  if (oldItem && st->nodes.count(oldItem)) TvFill(st, oldItem, nm.itemOld, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  if (newItem && st->nodes.count(newItem)) TvFill(st, newItem, nm.itemNew, TVIF_HANDLE | TVIF_STATE | TVIF_PARAM);
  return NotifyParent(h, &nm.hdr, code);
}

// Returns true only when the item really changed: an unknown item, one already in the wanted
// state, one without children and a refusal by the parent all give false. TvKeyDown relies on that
// result.
bool TvExpand(HWND h, HTREEITEM item, UINT code) {
  auto* st = StateOf<TreeViewState>(h);
  if (!st->nodes.count(item)) return false;
  TvNode& n = st->nodes[item];
  bool expanded = (n.state & TVIS_EXPANDED) != 0;
  UINT op = code & 0x3;
  // Only the low two bits of the code count; what is neither expand nor collapse toggles.
  bool want = op == TVE_EXPAND ? true : op == TVE_COLLAPSE ? false : !expanded;
  if (want == expanded) return false;
  if (!TvHasChildren(n)) return false;
  if (TvNotify(h, TVN_ITEMEXPANDINGA, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item)) return false;
  // The parent may have deleted the item or the window, or inserted children, while it was asked.
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return false;
  TvNode& again = st->nodes[item];
  if (want) again.state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  else again.state &= ~TVIS_EXPANDED;
  InvalidateRect(h, nullptr, TRUE);
  TvNotify(h, TVN_ITEMEXPANDEDA, want ? TVE_EXPAND : TVE_COLLAPSE, nullptr, item);
  return true;
}

// Moves the selection, and a null item clears it. Selecting the selected item succeeds without a
// notification. `action` tells the parent what caused the change: mouse, keyboard or neither.
bool TvSelect(HWND h, HTREEITEM item, UINT action) {
  auto* st = StateOf<TreeViewState>(h);
  if (item && !st->nodes.count(item)) return false;
  HTREEITEM old = st->caret;
  if (old == item) return true;
  if (TvNotify(h, TVN_SELCHANGINGA, action, old, item)) return false;
  if (!(st = StateOf<TreeViewState>(h))) return false;
  // The old item may have been deleted by the parent during the question.
  if (old && st->nodes.count(old)) st->nodes[old].state &= ~TVIS_SELECTED;
  st->caret = item;
  if (item) {
    st->nodes[item].state |= TVIS_SELECTED;
    // Opens the ancestors so the selected item can be seen. The bits are set directly, so the
    // parent gets no expansion notification and cannot refuse.
    for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent)
      if (!(st->nodes[p].state & TVIS_EXPANDED)) st->nodes[p].state |= TVIS_EXPANDED | TVIS_EXPANDEDONCE;
  }
  InvalidateRect(h, nullptr, TRUE);
  // Comes last, so a parent that asks for the selection or the item's state here gets the new one.
  TvNotify(h, TVN_SELCHANGEDA, action, old, item);
  return true;
}

// Deletes the branch from the leaves up, then moves the selection off the item, notifies, and only
// then unlinks and erases it. The parent runs code at several of these points, so the state and
// the item are looked up again after each.
void TvDelete(HWND h, HTREEITEM item) {
  auto* st = StateOf<TreeViewState>(h);
  if (!st->nodes.count(item)) return;
  // A copy, because each nested call erases its item from the original list.
  std::vector<HTREEITEM> kids = st->nodes[item].kids;
  for (HTREEITEM k : kids) TvDelete(h, k);
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  if (st->caret == item) {
    // The selection moves on to a neighbour, as on the platform.
    auto& sib = TvSiblings(st, st->nodes[item].parent);
    auto it = std::find(sib.begin(), sib.end(), item);
    HTREEITEM next = nullptr;
    // The next sibling is preferred, then the previous one, then the parent. Of A, B and C,
    // deleting B selects C and deleting C selects B; a lone root leaves null, which clears the
    // selection.
    if (it != sib.end() && it + 1 != sib.end()) next = *(it + 1);
    else if (it != sib.end() && it != sib.begin()) next = *(it - 1);
    else next = st->nodes[item].parent;
    // Done while the item still exists, so the notifications can still describe it as the old
    // selection.
    TvSelect(h, next, TVC_UNKNOWN);
    if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  }
  // Sent before the node goes, since TvFill reads the item's parameter from it; this is the
  // owner's chance to release what the parameter refers to.
  TvNotify(h, TVN_DELETEITEMA, 0, item, nullptr);
  if (!(st = StateOf<TreeViewState>(h)) || !st->nodes.count(item)) return;
  // Looked up only now, because the notifications above may have changed the lists. The node must
  // still exist, as it names the parent.
  auto& sib = TvSiblings(st, st->nodes[item].parent);
  sib.erase(std::remove(sib.begin(), sib.end(), item), sib.end());
  // These marks would otherwise keep a handle that no longer leads to an item.
  if (st->dropHilite == item) st->dropHilite = nullptr;
  if (st->firstVisible == item) st->firstVisible = nullptr;
  st->nodes.erase(item);
  InvalidateRect(h, nullptr, TRUE);
}

// Returns the new handle, or 0 when there is no structure or the parent is unknown. Fields the
// mask does not name keep the defaults of TvNode.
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
  // The selected bit is dropped because it has to go with `caret`; TvSelect sets the two together.
  if (it.mask & TVIF_STATE) node.state = it.state & it.stateMask & ~TVIS_SELECTED;
  if (it.mask & TVIF_CHILDREN) node.children = it.cChildren;
  // State image 1 is the empty box and 2 the checked one. The macro shifts the index up by 12
  // bits, so 1 becomes 0x1000. A state image given by the caller is kept.
  if ((StyleOf(h) & TVS_CHECKBOXES) && !(node.state & TVIS_STATEIMAGEMASK)) node.state |= INDEXTOSTATEIMAGEMASK(1);
  node.parent = parent;
  HTREEITEM handle = reinterpret_cast<HTREEITEM>(st->next);
  st->next += 8;
  auto& sib = TvSiblings(st, parent);
  HTREEITEM after = ins->hInsertAfter;
  if (after == TVI_FIRST) sib.insert(sib.begin(), handle);
  else if (after == TVI_SORT) {
    std::u16string key = Lower(node.text);
    // Goes before the first sibling with a greater text, so equal texts stay in order of
    // insertion: a second "b" among a, b, c lands between b and c. This counts on the siblings
    // being sorted already.
    auto pos = std::find_if(sib.begin(), sib.end(), [&](HTREEITEM o) { return key < Lower(st->nodes[o].text); });
    sib.insert(pos, handle);
  } else {
    auto pos = std::find(sib.begin(), sib.end(), after);
    // An unknown handle to insert after is treated like TVI_LAST.
    if (after == TVI_LAST || after == nullptr || pos == sib.end()) sib.push_back(handle);
    else sib.insert(pos + 1, handle);
  }
  st->nodes[handle] = node;
  InvalidateRect(h, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(handle);
}

// The text as shown. For a callback item the parent is asked, and may either fill the buffer or
// point pszText at its own string; either is converted from UTF-8 before the buffer goes out of
// scope. The item must exist.
std::u16string TvText(HWND h, HTREEITEM item) {
  auto* st = StateOf<TreeViewState>(h);
  const TvNode& n = st->nodes[item];
  if (!n.callbackText) return n.text;
  struct {
    NMHDR hdr;
    TVITEMA item;
  } di;
  // Zeroed, so a parent that does not answer gives an empty text.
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
    // Turning an item into a callback item leaves its old text stored, but TvText no longer
    // returns it.
    n.callbackText = IsCallback(it->pszText);
    if (!n.callbackText) n.text = TextOf(it->pszText);
  }
  if (it->mask & TVIF_IMAGE) n.image = it->iImage;
  if (it->mask & TVIF_SELECTEDIMAGE) n.selectedImage = it->iSelectedImage;
  if (it->mask & TVIF_PARAM) n.param = it->lParam;
  if (it->mask & TVIF_CHILDREN) n.children = it->cChildren;
  if (it->mask & TVIF_STATE) {
    // As on insertion, the selected bit cannot be changed here; only TvSelect may move the
    // selection.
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
      // Until a first visible item is set, the first root stands in for it.
      return st->firstVisible ? st->firstVisible : (st->roots.empty() ? nullptr : st->roots.front());
    case TVGN_CHILD: {
      // No item and TVI_ROOT both ask for the first item of the top level.
      if (item == TVI_ROOT || !item) return st->roots.empty() ? nullptr : st->roots.front();
      if (!valid(item)) return nullptr;
      auto& k = st->nodes[item].kids;
      return k.empty() ? nullptr : k.front();
    }
    case TVGN_PARENT: return valid(item) ? st->nodes[item].parent : nullptr;
    case TVGN_NEXT:
    case TVGN_PREVIOUS: {
      if (!valid(item)) return nullptr;
      auto& sib = TvSiblings(st, st->nodes[item].parent);
      auto it = std::find(sib.begin(), sib.end(), item);
      // The item is in this list, since a node is linked where its parent says, so `it` can be
      // advanced.
      if (code == TVGN_NEXT) return (it + 1) == sib.end() ? nullptr : *(it + 1);
      return it == sib.begin() ? nullptr : *(it - 1);
    }
    case TVGN_NEXTVISIBLE:
    case TVGN_PREVIOUSVISIBLE:
    case TVGN_LASTVISIBLE: {
      std::vector<HTREEITEM> vis;
      // The row order is built anew for each request, so a walk over a large tree by these codes
      // costs one full pass per step.
      TvVisible(st, st->roots, vis);
      if (code == TVGN_LASTVISIBLE) return vis.empty() ? nullptr : vis.back();
      auto it = std::find(vis.begin(), vis.end(), item);
      // An item inside a collapsed branch has no row, and so no neighbour either.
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
  // A first visible item hidden in a collapsed branch is not in the list, and the rows then count
  // from the top.
  int start = first == vis.end() ? 0 : int(first - vis.begin());
  // With the first visible item at index 2, y = 40 gives 2 + 40 / 18 = 4.
  int row = start + y / kTvRowHeight;
  // A negative y needs its own test: -5 / 18 rounds to 0 and would hit the first row.
  return (y >= 0 && row < int(vis.size())) ? vis[size_t(row)] : nullptr;
}

HTREEITEM TvFindByText(HWND h, TreeViewState* st, const std::u16string& text) {
  std::vector<HTREEITEM> all;
  TvAll(st, st->roots, all);
  // The whole text is tried against every item before it is taken as a path, so an item whose own
  // text contains '/' can be found. The first match in display order wins.
  for (HTREEITEM i : all)
    if (EqualsNoCase(TvText(h, i), text)) return i;
  // A path of item texts separated by '/'.
  std::vector<HTREEITEM>* level = &st->roots;
  HTREEITEM found = nullptr;
  size_t start = 0;
  // "Root/Leaf" is cut at 4, then the search goes on from 5 in the children of Root. The test
  // allows start to equal the size, so "Root/" asks for a child with an empty text.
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

// TVI_ROOT (or no item) deletes every item.
LRESULT TvDeleteItem(HWND h, TreeViewState* st, LPARAM lp) {
  auto item = reinterpret_cast<HTREEITEM>(lp);
  if (item == TVI_ROOT || item == nullptr) {
    // Runs over a copy, because TvDelete takes each root out of the list.
    for (HTREEITEM r : std::vector<HTREEITEM>(st->roots)) TvDelete(h, r);
    return TRUE;
  }
  if (!st->nodes.count(item)) return FALSE;
  TvDelete(h, item);
  return TRUE;
}

// TVGN_CARET selects the item; TVGN_DROPHILITE and TVGN_FIRSTVISIBLE only
// mark it.
LRESULT TvSelectItem(HWND h, TreeViewState* st, WPARAM wp, LPARAM lp) {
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

LRESULT TvGetItemState(TreeViewState* st, WPARAM wp, LPARAM lp) {
  auto item = reinterpret_cast<HTREEITEM>(wp);
  if (!st->nodes.count(item)) return 0;
  return st->nodes[item].state & UINT(lp);
}

LRESULT TvEnsureVisible(HWND h, TreeViewState* st, LPARAM lp) {
  auto item = reinterpret_cast<HTREEITEM>(lp);
  if (!st->nodes.count(item)) return FALSE;
  // Unlike TvSelect, this opens the ancestors through TvExpand, from the nearest one up, so the
  // parent is notified and may refuse.
  for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent) TvExpand(h, p, TVE_EXPAND);
  return TRUE;
}

LRESULT TvSetImageList(TreeViewState* st, WPARAM wp, LPARAM lp) {
  // There are three slots, and the earlier list is handed back to the caller.
  if (wp > 2) return 0;
  HIMAGELIST old = st->images[wp];
  st->images[wp] = reinterpret_cast<HIMAGELIST>(lp);
  return reinterpret_cast<LRESULT>(old);
}

// TVM_SORTCHILDREN sorts by text, TVM_SORTCHILDRENCB with the caller's
// comparison of the items' parameters.
LRESULT TvSortChildren(HWND h, TreeViewState* st, UINT msg, LPARAM lp) {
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
  // Sorts the direct children only. Being stable, it keeps items that compare equal in their
  // present order. The texts are compared without regard to case, and the caller's function gets
  // the parameters rather than the handles.
  std::stable_sort(sib.begin(), sib.end(), [&](HTREEITEM a, HTREEITEM b) {
    if (compare) return compare(st->nodes[a].param, st->nodes[b].param, data) < 0;
    return Lower(st->nodes[a].text) < Lower(st->nodes[b].text);
  });
  InvalidateRect(h, nullptr, TRUE);
  return TRUE;
}

// The item comes in the rectangle; wParam asks for the text's rectangle
// rather than the whole row's.
LRESULT TvGetItemRect(HWND h, TreeViewState* st, WPARAM wp, LPARAM lp) {
  auto* r = reinterpret_cast<RECT*>(lp);
  if (!r) return FALSE;
  HTREEITEM item;
  static_assert(std::is_trivially_copyable_v<HTREEITEM>);
  // The handle occupies the first bytes of the rectangle, so it must be read before the result is
  // written over it.
  std::memcpy(&item, r, sizeof item);
  std::vector<HTREEITEM> vis;
  TvVisible(st, st->roots, vis);
  auto it = std::find(vis.begin(), vis.end(), item);
  // An item inside a collapsed branch has no rectangle.
  if (it == vis.end()) return FALSE;
  int row = int(it - vis.begin());
  int depth = 0;
  for (HTREEITEM p = st->nodes[item].parent; p; p = st->nodes[p].parent) ++depth;
  RECT c;
  GetClientRect(h, &c);
  // With indent 19, an item one level down starts at 38. A picture 16 wide adds 19 and a check box
  // 16, giving 73, and a text of 5 characters then ends at 73 + 35 + 4 = 112.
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

LRESULT TvHitTest(TreeViewState* st, LPARAM lp) {
  auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
  if (!info) return 0;
  // Only y is looked at, so any x in a row counts as a hit on its label.
  info->hItem = TvItemAtRow(st, info->pt.y);
  info->flags = info->hItem ? TVHT_ONITEMLABEL : TVHT_NOWHERE;
  return reinterpret_cast<LRESULT>(info->hItem);
}

// WM_LBUTTONDOWN, WM_RBUTTONDOWN and WM_LBUTTONDBLCLK: the parent hears of
// the click first and may keep the tree from acting on it.
LRESULT TvMouse(HWND h, UINT msg, LPARAM lp) {
  // Changing the focus sends messages that may end the window, so the state is fetched after it
  // instead of being passed in.
  SetFocus(h);
  auto* st = StateOf<TreeViewState>(h);
  if (!st) return 0;
  HTREEITEM item = TvItemAtRow(st, GET_Y_LPARAM(lp));
  NMHDR hdr;
  if (msg == WM_LBUTTONDBLCLK) {
    if (!NotifyParent(h, &hdr, NM_DBLCLK) && item) TvExpand(h, item, TVE_TOGGLE);
    return 0;
  }
  // The right button notifies but does not move the selection.
  if (NotifyParent(h, &hdr, msg == WM_LBUTTONDOWN ? NM_CLICK : NM_RCLICK)) return 0;
  if (item && msg == WM_LBUTTONDOWN) TvSelect(h, item, TVC_BYMOUSE);
  return 0;
}

LRESULT TvKeyDown(HWND h, WPARAM wp) {
  NMTVKEYDOWN kd;
  kd.wVKey = WORD(wp);
  // The parent hears of the key first and may change or destroy the tree, hence the lookup after
  // it.
  NotifyParent(h, &kd.hdr, TVN_KEYDOWN);
  auto* st = StateOf<TreeViewState>(h);
  if (!st) return 0;
  HTREEITEM cur = st->caret, next = nullptr;
  if (wp == VK_DOWN) next = TvNext(st, cur, TVGN_NEXTVISIBLE);
  else if (wp == VK_UP) next = TvNext(st, cur, TVGN_PREVIOUSVISIBLE);
  else if (wp == VK_RIGHT && cur) TvExpand(h, cur, TVE_EXPAND);
  else if (wp == VK_LEFT && cur) {
    // The left arrow closes an open item. When nothing was closed, it moves to the parent item
    // instead.
    if (!TvExpand(h, cur, TVE_COLLAPSE)) next = TvNext(st, cur, TVGN_PARENT);
  }
  if (next) TvSelect(h, next, TVC_BYKEYBOARD);
  return 0;
}

// Simulated input counts the items in display order of the whole tree,
// collapsed branches included.
LRESULT TvUserSelectIndex(HWND h, TreeViewState* st, WPARAM wp) {
  std::vector<HTREEITEM> all;
  TvAll(st, st->roots, all);
  int i = int(LONG_PTR(wp));
  // With roots A and B, and A1 and A2 under A, index 3 is B whether A is open or not.
  if (!Enabled(h) || i < 0 || i >= int(all.size())) return kUserInputRefused;
  SetFocus(h);
  TvSelect(h, all[size_t(i)], TVC_BYMOUSE);
  return kUserInputTaken;
}

LRESULT TvUserSelectText(HWND h, TreeViewState* st, LPARAM lp) {
  if (!Enabled(h) || !lp) return kUserInputRefused;
  HTREEITEM item = TvFindByText(h, st, *reinterpret_cast<const std::u16string*>(lp));
  if (!item) return kUserInputRefused;
  SetFocus(h);
  TvSelect(h, item, TVC_BYMOUSE);
  return kUserInputTaken;
}

LRESULT TvUserCheckItem(HWND h, TreeViewState* st, WPARAM wp, LPARAM lp) {
  std::vector<HTREEITEM> all;
  TvAll(st, st->roots, all);
  int i = int(LONG_PTR(wp));
  if (!Enabled(h) || i < 0 || i >= int(all.size()) || !(StyleOf(h) & TVS_CHECKBOXES)) return kUserInputRefused;
  // Sets the box without moving the selection.
  TvNode& n = st->nodes[all[size_t(i)]];
  // Replaces only the state image: 2 for checked, 1 for empty.
  n.state = (n.state & ~TVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(lp ? 2 : 1);
  InvalidateRect(h, nullptr, TRUE);
  NMHDR hdr;
  // Sent after the change, so a parent that reads the state on the click sees the new check mark.
  NotifyParent(h, &hdr, NM_CLICK);
  return kUserInputTaken;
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
    case TVM_DELETEITEM: return TvDeleteItem(h, st, lp);
    case TVM_EXPAND: return TvExpand(h, reinterpret_cast<HTREEITEM>(lp), UINT(wp)) ? TRUE : FALSE;
    case TVM_GETNEXTITEM: return reinterpret_cast<LRESULT>(TvNext(st, reinterpret_cast<HTREEITEM>(lp), UINT(wp)));
    case TVM_SELECTITEM: return TvSelectItem(h, st, wp, lp);
    // Counts items in collapsed branches too.
    case TVM_GETCOUNT: return LRESULT(st->nodes.size());
    case TVM_GETITEMSTATE: return TvGetItemState(st, wp, lp);
    case TVM_ENSUREVISIBLE: return TvEnsureVisible(h, st, lp);
    case TVM_SETIMAGELIST: return TvSetImageList(st, wp, lp);
    case TVM_GETIMAGELIST: return wp > 2 ? 0 : reinterpret_cast<LRESULT>(st->images[wp]);
    case TVM_GETINDENT: return st->indent;
    case TVM_SETINDENT: st->indent = int(wp); return 0;
    case TVM_SORTCHILDREN:
    case TVM_SORTCHILDRENCB: return TvSortChildren(h, st, msg, lp);
    case TVM_GETITEMRECT: return TvGetItemRect(h, st, wp, lp);
    case TVM_HITTEST: return TvHitTest(st, lp);
    case TVM_SETBKCOLOR:
    case TVM_SETTEXTCOLOR: return LRESULT(CLR_DEFAULT);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: return TvMouse(h, msg, lp);
    case WM_KEYDOWN: return TvKeyDown(h, wp);
    // Makes a dialog leave the arrow keys and characters to the tree; TvKeyDown depends on getting
    // the arrows.
    case WM_GETDLGCODE: return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_PAINT: PaintControl(h, PaintKind::TreeView); return 0;
    case WMX_USERSELECT: return TvUserSelectIndex(h, st, wp);
    case WMX_USERSELECTTEXT: return TvUserSelectText(h, st, lp);
    case WMX_USERCHECKITEM: return TvUserCheckItem(h, st, wp, lp);
  }
  return DefWindowProcW(h, msg, wp, lp);
}

}  // namespace

namespace win::detail {
// CS_DBLCLKS is needed for the double clicks that TvMouse turns into a toggle; without it Windows
// sends a second press instead.
void RegisterTreeViewClass() {
  RegisterBuiltinClass(u"SysTreeView32", TreeViewProc, CS_DBLCLKS, nullptr, COLOR_WINDOW);
}
}  // namespace win::detail
