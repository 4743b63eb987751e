// The control classes' members that do more than send one message.
#include "mfc/Controls.h"

#include <algorithm>
#include <type_traits>
#include <vector>

#include "win/WindowImpl.h"

// Owner-drawn controls draw themselves when their parent passes the
// drawing on (the class library's reflection of WM_DRAWITEM).
namespace {
// Answers TRUE for WM_DRAWITEM alone, so each caller's || hands every other message on to
// CWnd::OnChildNotify. The template keeps the control's own type, so DrawItem is looked up on that
// class.
template <typename T>
BOOL DrawReflected(T* control, UINT msg, LPARAM lParam) {
  if (msg == WM_DRAWITEM) {
    control->DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
    return TRUE;
  }
  return FALSE;
}
}  // namespace

// When the drawing is done here, the base class isn't called and *result is left as the caller set
// it.
BOOL CStatic::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return DrawReflected(this, msg, lParam) || CWnd::OnChildNotify(msg, wParam, lParam, result);
}

BOOL CButton::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return DrawReflected(this, msg, lParam) || CWnd::OnChildNotify(msg, wParam, lParam, result);
}

BOOL CComboBox::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // The system asks for an item's size through the same reflection as drawing. MeasureItem gets
  // the system's own struct, so the sizes it writes there are the answer.
  if (msg == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return DrawReflected(this, msg, lParam) || CWnd::OnChildNotify(msg, wParam, lParam, result);
}

BOOL CListBox::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  if (msg == WM_MEASUREITEM) {
    MeasureItem(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam));
    return TRUE;
  }
  return DrawReflected(this, msg, lParam) || CWnd::OnChildNotify(msg, wParam, lParam, result);
}

BOOL CListCtrl::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return DrawReflected(this, msg, lParam) || CWnd::OnChildNotify(msg, wParam, lParam, result);
}

namespace {
// Combo boxes and list boxes use the same two-step protocol with different message numbers, so the
// numbers are template arguments. The length is asked for first because the text message takes no
// buffer size: the control writes the whole string, and the buffer must already be large enough.
template <typename Str, UINT LenMsg, UINT TextMsg>
void ItemText(HWND h, int index, Str& text) {
  LRESULT n = ::SendMessageW(h, LenMsg, WPARAM(index), 0);
  // CB_ERR and LB_ERR are negative, so a bad index ends with empty text rather than whatever the
  // caller had there.
  if (n < 0) {
    text.Empty();
    return;
  }
  // The reported length leaves out the terminator, which the control still writes. For "abc", n is
  // 3, the buffer holds 4 units and is then cut back to 3.
  std::u16string buf(size_t(n) + 1, u'\0');
  ::SendMessageW(h, TextMsg, WPARAM(index), reinterpret_cast<LPARAM>(buf.data()));
  buf.resize(size_t(n));
  text = Str(buf.c_str());
}
}  // namespace

// The narrow overload reads the item as wide text and converts last, so both overloads share one
// path to the control.
void CComboBox::GetLBText(int index, CStringA& text) const {
  CStringW w;
  ItemText<CStringW, CB_GETLBTEXTLEN, CB_GETLBTEXT>(m_hWnd, index, w);
  text = ToNarrow(w);
}
void CComboBox::GetLBText(int index, CStringW& text) const {
  ItemText<CStringW, CB_GETLBTEXTLEN, CB_GETLBTEXT>(m_hWnd, index, text);
}
void CListBox::GetText(int index, CStringA& text) const {
  CStringW w;
  ItemText<CStringW, LB_GETTEXTLEN, LB_GETTEXT>(m_hWnd, index, w);
  text = ToNarrow(w);
}
void CListBox::GetText(int index, CStringW& text) const {
  ItemText<CStringW, LB_GETTEXTLEN, LB_GETTEXT>(m_hWnd, index, text);
}

// ---------------------------------------------------------------------------
// CListCtrl

int CListCtrl::InsertColumn(int index, LPCSTR heading, int format, int width, int subItem) {
  LVCOLUMNA c;
  c.mask = LVCF_FMT | LVCF_TEXT;
  c.fmt = format;
  c.pszText = const_cast<char*>(heading);
  // For width and subItem, -1 means "not given": the mask bit stays clear and the control ignores
  // the field. A width of 0 is a real value and is sent.
  if (width != -1) {
    c.mask |= LVCF_WIDTH;
    c.cx = width;
  }
  if (subItem != -1) {
    c.mask |= LVCF_SUBITEM;
    c.iSubItem = subItem;
  }
  return InsertColumn(index, &c);
}

int CListCtrl::InsertItem(int index, LPCSTR text) { return InsertItem(LVIF_TEXT, index, text, 0, 0, 0, 0); }
int CListCtrl::InsertItem(int index, LPCSTR text, int image) {
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, index, text, 0, 0, image, 0);
}
// Builds its own struct because the fuller overload below takes narrow text only. The const_cast
// is there because the same struct also serves for reading text back; on an insert the control
// only reads through the pointer.
int CListCtrl::InsertItem(int index, LPCWSTR text, int image) {
  LVITEMW it;
  it.mask = LVIF_TEXT | LVIF_IMAGE;
  it.iItem = index;
  it.pszText = const_cast<char16_t*>(text);
  it.iImage = image;
  return int(::SendMessageW(m_hWnd, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}
// The narrow, text-taking overloads end here. The mask decides which fields count: InsertItem(3,
// "x") arrives with LVIF_TEXT alone, so its zero state, image and param are ignored rather than
// stored.
int CListCtrl::InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param) {
  LVITEMA it;
  it.mask = mask;
  it.iItem = index;
  it.pszText = const_cast<char*>(text);
  it.state = state;
  it.stateMask = stateMask;
  it.iImage = image;
  it.lParam = param;
  return InsertItem(&it);
}

// Only fields named in the mask change. With LVIF_STATE, only the state bits also set in stateMask
// are touched.
BOOL CListCtrl::SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask,
                        LPARAM param) {
  LVITEMA it;
  it.mask = mask;
  it.iItem = index;
  it.iSubItem = subItem;
  it.pszText = const_cast<char*>(text);
  it.iImage = image;
  it.state = state;
  it.stateMask = stateMask;
  it.lParam = param;
  return SetItem(&it);
}

// This message takes the item index in wParam and reads just the subitem and text from the struct,
// so neither a mask nor iItem is filled in.
BOOL CListCtrl::SetItemText(int index, int subItem, LPCSTR text) {
  LVITEMA it;
  it.iSubItem = subItem;
  it.pszText = const_cast<char*>(text);
  return BOOL(SendMessage(LVM_SETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemText(int index, int subItem, LPCWSTR text) {
  LVITEMW it;
  it.iSubItem = subItem;
  it.pszText = const_cast<char16_t*>(text);
  return BOOL(::SendMessageW(m_hWnd, LVM_SETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
}

CStringW CListCtrl::GetItemTextW(int index, int subItem) const {
  // Grow the buffer until the text fits.
  for (int size = 256;; size *= 4) {
    // The buffer starts out zeroed, so an item that yields no text gives an empty string.
    std::vector<char16_t> buf(size_t(size), 0);
    LVITEMW it;
    it.iSubItem = subItem;
    it.pszText = buf.data();
    it.cchTextMax = size;
    int n = int(::SendMessageW(m_hWnd, LVM_GETITEMTEXTW, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
    // The control returns the number of characters copied, so a count close to the buffer size may
    // mean the text was cut. A 300-character text gives 255 on the first pass, which isn't below
    // 254; the second pass has room for 1024 and returns 300. The size test ends the loop at the
    // latest on the pass with 1 << 26 units, returning whatever fitted.
    if (n < size - 2 || size > (1 << 24)) return CStringW(buf.data());
  }
}

CStringA CListCtrl::GetItemText(int index, int subItem) const { return ToNarrow(GetItemTextW(index, subItem)); }

// Fills the caller's buffer directly, without the growing loop. size counts the terminator, so
// longer text is cut to size - 1 characters; the result is the number copied.
int CListCtrl::GetItemText(int index, int subItem, LPSTR buffer, int size) const {
  LVITEMA it;
  it.iSubItem = subItem;
  it.pszText = buffer;
  it.cchTextMax = size;
  return int(SendMessage(LVM_GETITEMTEXTA, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
}

BOOL CListCtrl::SetItemData(int index, DWORD_PTR data) {
  LVITEMA it;
  it.mask = LVIF_PARAM;
  it.iItem = index;
  it.lParam = LPARAM(data);
  return SetItem(&it);
}

DWORD_PTR CListCtrl::GetItemData(int index) const {
  LVITEMA it;
  it.mask = LVIF_PARAM;
  it.iItem = index;
  GetItem(&it);
  return DWORD_PTR(it.lParam);
}

// Bits outside mask keep their value. With state LVIS_SELECTED and mask LVIS_SELECTED |
// LVIS_FOCUSED, the item becomes selected and loses the focus mark. An index of -1 applies the
// change to all items.
BOOL CListCtrl::SetItemState(int index, UINT state, UINT mask) {
  LVITEMW it;
  it.state = state;
  it.stateMask = mask;
  return BOOL(::SendMessageW(m_hWnd, LVM_SETITEMSTATE, WPARAM(index), reinterpret_cast<LPARAM>(&it)));
}

// Positions are item indexes plus one.
POSITION CListCtrl::GetFirstSelectedItemPosition() const {
  // Starting from -1 makes the search include item 0.
  int i = GetNextItem(-1, LVNI_SELECTED);
  // Without the plus one, item 0 would become a null position, which callers read as the end of
  // the selection.
  return i < 0 ? nullptr : reinterpret_cast<POSITION>(uintptr_t(i + 1));
}

// Returns the item pos stands for and moves pos to the next selected one. With items 0 and 4
// selected, the first position is 1; the first call returns 0 and sets pos to 5, the second
// returns 4 and sets pos to null. pos must not be null on entry. The next item is found before the
// caller handles this one, so deselecting the returned item doesn't break the walk, but deleting
// it shifts the later indexes.
int CListCtrl::GetNextSelectedItem(POSITION& pos) const {
  int i = int(reinterpret_cast<uintptr_t>(pos)) - 1;
  int next = GetNextItem(i, LVNI_SELECTED);
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(uintptr_t(next + 1));
  return i;
}

// A null list sends a null handle, which takes the image list away from the control.
CImageList* CListCtrl::SetImageList(CImageList* list, int which) {
  SendMessage(LVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
  return nullptr;
}

// flags may be null when the caller wants only the index, which is -1 when no item is hit.
int CListCtrl::HitTest(CPoint point, UINT* flags) const {
  LVHITTESTINFO info;
  info.pt = point;
  int i = HitTest(&info);
  if (flags) *flags = info.flags;
  return i;
}

// ---------------------------------------------------------------------------
// CTreeCtrl

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT, text, 0, 0, 0, 0, 0, parent, after);
}

HTREEITEM CTreeCtrl::InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  return InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE, text, image, selectedImage, 0, 0, 0, parent, after);
}

// The narrow overloads meet here, and the mask again decides which arguments count. The wide ones
// below fill their own struct, since the text pointer's type and the message both differ.
HTREEITEM CTreeCtrl::InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask,
                                LPARAM param, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTA ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = mask;
  ins.item.pszText = const_cast<char*>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  ins.item.state = state;
  ins.item.stateMask = stateMask;
  ins.item.lParam = param;
  return InsertItem(&ins);
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<char16_t*>(text);
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

HTREEITEM CTreeCtrl::InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent, HTREEITEM after) {
  TVINSERTSTRUCTW ins;
  ins.hParent = parent;
  ins.hInsertAfter = after;
  ins.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  ins.item.pszText = const_cast<char16_t*>(text);
  ins.item.iImage = image;
  ins.item.iSelectedImage = selectedImage;
  return reinterpret_cast<HTREEITEM>(::SendMessageW(m_hWnd, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// Unlike the list control's message, this one reports no text length, so there is nothing to drive
// a growing loop. The buffer is fixed instead, and text beyond 4095 characters is cut.
CStringW CTreeCtrl::GetItemTextW(HTREEITEM item) const {
  std::vector<char16_t> buf(4096, 0);
  TVITEMW it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = buf.data();
  it.cchTextMax = int(buf.size());
  ::SendMessageW(m_hWnd, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
  return CStringW(buf.data());
}

CStringA CTreeCtrl::GetItemText(HTREEITEM item) const { return ToNarrow(GetItemTextW(item)); }

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCSTR text) {
  TVITEMA it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = const_cast<char*>(text);
  return SetItem(&it);
}

BOOL CTreeCtrl::SetItemText(HTREEITEM item, LPCWSTR text) {
  TVITEMW it;
  it.mask = TVIF_TEXT;
  it.hItem = item;
  it.pszText = const_cast<char16_t*>(text);
  return BOOL(::SendMessageW(m_hWnd, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it)));
}

// Asking for TVIF_PARAM alone keeps the control from needing a text buffer.
DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM item) const {
  TVITEMA it;
  it.mask = TVIF_PARAM;
  it.hItem = item;
  GetItem(&it);
  return DWORD_PTR(it.lParam);
}

BOOL CTreeCtrl::SetItemData(HTREEITEM item, DWORD_PTR data) {
  TVITEMA it;
  it.mask = TVIF_PARAM;
  it.hItem = item;
  it.lParam = LPARAM(data);
  return SetItem(&it);
}

// State bits outside mask stay as they are.
BOOL CTreeCtrl::SetItemState(HTREEITEM item, UINT state, UINT mask) {
  TVITEMA it;
  it.mask = TVIF_STATE;
  it.hItem = item;
  it.state = state;
  it.stateMask = mask;
  return SetItem(&it);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM item, int& image, int& selectedImage) const {
  TVITEMA it;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  BOOL ok = GetItem(&it);
  image = it.iImage;
  selectedImage = it.iSelectedImage;
  return ok;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM item, int image, int selectedImage) {
  TVITEMA it;
  it.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  it.hItem = item;
  it.iImage = image;
  it.iSelectedImage = selectedImage;
  return SetItem(&it);
}

// Reads the item's child flag instead of looking for a child. An item whose flag was set before
// its children were inserted therefore counts as having them.
BOOL CTreeCtrl::ItemHasChildren(HTREEITEM item) const {
  TVITEMA it;
  it.mask = TVIF_CHILDREN;
  it.hItem = item;
  GetItem(&it);
  return it.cChildren != 0;
}

CImageList* CTreeCtrl::SetImageList(CImageList* list, int which) {
  SendMessage(TVM_SETIMAGELIST, WPARAM(which), reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
  return nullptr;
}

// The message uses rect both ways: on entry its first bytes hold the item's handle, on return the
// rectangle. rect must therefore not be null. A FALSE result, as for an item under a collapsed
// parent, means no rectangle was delivered, so check it before using rect.
BOOL CTreeCtrl::GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const {
  // Proves at compile time that the handle fits: on a 64-bit build it takes 8 of RECT's 16 bytes.
  // Copying with memcpy avoids writing through a pointer of the wrong type.
  static_assert(sizeof(HTREEITEM) <= sizeof(RECT) && std::is_trivially_copyable_v<RECT>);
  std::memcpy(static_cast<void*>(rect), &item, sizeof item);
  return BOOL(SendMessage(TVM_GETITEMRECT, textOnly, reinterpret_cast<LPARAM>(rect)));
}

// Returns null when no item is at the point; flags may be null.
HTREEITEM CTreeCtrl::HitTest(CPoint point, UINT* flags) const {
  TVHITTESTINFO info;
  info.pt = point;
  auto item = reinterpret_cast<HTREEITEM>(SendMessage(TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)));
  if (flags) *flags = info.flags;
  return item;
}

// ---------------------------------------------------------------------------
// CTabCtrl, CRichEditCtrl, CToolTipCtrl

LONG CTabCtrl::InsertItem(int index, LPCSTR text) { return InsertItem(TCIF_TEXT, index, text, -1, 0); }

// The index travels in the message and not in the struct. The text-only overload passes -1 as
// image, but without TCIF_IMAGE in the mask it is ignored.
LONG CTabCtrl::InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM param) {
  TCITEMA it;
  it.mask = mask;
  it.pszText = const_cast<char*>(text);
  it.iImage = image;
  it.lParam = param;
  return InsertItem(index, &it);
}

CImageList* CTabCtrl::SetImageList(CImageList* list) {
  SendMessage(TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list ? list->m_hImageList : nullptr));
  return nullptr;
}

CStringW CRichEditCtrl::GetSelTextW() const {
  CHARRANGE r;
  GetSel(r);
  // A selection from 5 to 9 needs 4 units plus the terminator. The max turns a negative span into
  // an empty one, so the size can't wrap round to a huge number.
  std::vector<char16_t> buf(size_t(std::max<LONG>(r.cpMax - r.cpMin, 0)) + 1, 0);
  GETTEXTEX g;
  // cb is in bytes, not characters: 5 units make 10.
  g.cb = DWORD(buf.size() * sizeof(char16_t));
  g.flags = GT_SELECTION;
  g.codepage = CP_UNICODE;
  ::SendMessageW(m_hWnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&g), reinterpret_cast<LPARAM>(buf.data()));
  return CStringW(buf.data());
}

CStringA CRichEditCtrl::GetSelText() const { return ToNarrow(GetSelTextW()); }

// Copies the characters from first up to, but not including, last; a negative or too large last
// means the end of the text. "ab\r\ncd" is counted as "ab\rcd", so the range 3 to -1 gives "cd"
// and returns 2. The returned count is taken before the text is narrowed.
int CRichEditCtrl::GetTextRange(int first, int last, CStringA& text) const {
  CStringW all;
  GetWindowText(all);
  // The control's positions count a paragraph end as one character.
  all.Replace(u"\r\n", u"\r");
  int n = all.GetLength();
  // last has to be settled first, because it is the upper bound for clamping first. A first beyond
  // last then gives an empty range.
  if (last < 0 || last > n) last = n;
  first = std::clamp(first, 0, last);
  text = ToNarrow(all.Mid(first, last - first));
  return last - first;
}

// The window is a topmost popup, so parent acts as its owner and tips can reach outside it.
// Default positions will do, since the control places itself whenever it shows a tip.
BOOL CToolTipCtrl::Create(CWnd* parent, DWORD style) {
  BOOL ok = CWnd::CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, parent ? parent->m_hWnd : nullptr, nullptr, nullptr);
  return ok;
}

// Registers one of two kinds of tool. Without rect, the whole window is the tool and its handle
// serves as the id; with rect, the tool is that area of the window's client coordinates, known by
// the caller's id.
BOOL CToolTipCtrl::AddTool(CWnd* wnd, LPCSTR text, LPCRECT rect, UINT_PTR id) {
  if (!wnd) return FALSE;
  TOOLINFOA ti;
  ti.hwnd = wnd->m_hWnd;
  // TTF_SUBCLASS lets the tip control watch the window's mouse messages itself. A rectangle tool
  // goes without it, so mouse messages have to be relayed to the tip control.
  ti.uFlags = rect ? 0 : TTF_IDISHWND | TTF_SUBCLASS;
  // Window and id together are the key the other methods look the tool up by. They read an id of 0
  // as "the whole window", so a rectangle tool needs a nonzero id.
  ti.uId = rect ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  if (rect) ti.rect = *rect;
  ti.lpszText = const_cast<char*>(text);
  return BOOL(SendMessage(TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti)));
}

void CToolTipCtrl::DelTool(CWnd* wnd, UINT_PTR id) {
  if (!wnd) return;
  TOOLINFOA ti;
  ti.hwnd = wnd->m_hWnd;
  // Rebuilds the key AddTool stored: the id for a rectangle tool, the window handle when id is 0.
  ti.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  SendMessage(TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
}

void CToolTipCtrl::UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id) {
  if (!wnd) return;
  TOOLINFOA ti;
  ti.hwnd = wnd->m_hWnd;
  ti.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  ti.lpszText = const_cast<char*>(text);
  SendMessage(TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&ti));
}

// Only rectangle tools have an area to move, so id is used as it is, with no fallback to the
// window handle.
void CToolTipCtrl::SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect) {
  if (!wnd || !rect) return;
  TOOLINFOA ti;
  ti.hwnd = wnd->m_hWnd;
  ti.uId = id;
  ti.rect = *rect;
  SendMessage(TTM_NEWTOOLRECTA, 0, reinterpret_cast<LPARAM>(&ti));
}

// text is emptied first, so a null window gives an empty string. At most 1023 characters come
// back, the buffer's size less the terminator.
void CToolTipCtrl::GetText(CStringA& text, CWnd* wnd, UINT_PTR id) const {
  text.Empty();
  if (!wnd) return;
  std::vector<char> buf(1024, 0);
  TOOLINFOA ti;
  ti.hwnd = wnd->m_hWnd;
  ti.uId = id ? id : reinterpret_cast<UINT_PTR>(wnd->m_hWnd);
  ti.lpszText = buf.data();
  SendMessage(TTM_GETTEXTA, buf.size(), reinterpret_cast<LPARAM>(&ti));
  text = buf.data();
}

// ---- check list box -------------------------------------------------------

void CCheckListBox::SetCheck(int index, int check) {
  // An index outside the list is ignored. This method doesn't notify the parent; only
  // ToggleByPerson does.
  if (index < 0 || index >= GetCount()) return;
  // m_checks may be shorter than the list, with missing entries counting as unticked, so it is
  // grown only when a check has to be stored.
  if (m_checks.size() < size_t(GetCount())) m_checks.resize(size_t(GetCount()), 0);
  m_checks[size_t(index)] = check;
  RECT r;
  // No background erase is asked for, because DrawItem fills the whole row itself.
  if (GetItemRect(index, &r) != LB_ERR) ::InvalidateRect(m_hWnd, &r, FALSE);
}

// The check is stored before the parent is told, and the send waits for the parent's handler, so a
// handler that calls GetCheck sees the new state.
void CCheckListBox::ToggleByPerson(int index) {
  SetCheck(index, GetCheck(index) ? 0 : 1);
  if (CWnd* parent = GetParent())
    ::SendMessageW(parent->m_hWnd, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE),
                   reinterpret_cast<LPARAM>(m_hWnd));
}

// An index past the end of m_checks reads as 0, which covers items whose check was never stored as
// well as indexes outside the list.
int CCheckListBox::GetCheck(int index) const {
  return index >= 0 && size_t(index) < m_checks.size() ? m_checks[size_t(index)] : 0;
}

void CCheckListBox::DrawItem(LPDRAWITEMSTRUCT item) {
  // The system sends an itemID of -1 to draw the focus of an empty list; as an int it is negative
  // and nothing is drawn.
  if (!item || int(item->itemID) < 0 || int(item->itemID) >= GetCount()) return;
  HDC dc = item->hDC;
  RECT row = item->rcItem;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  // The box leaves a pixel above and below in a low row, but is never smaller than 8. In a row 8
  // pixels high the limit would be 6, and the outer max raises it to 8.
  const int side = std::max(8, std::min(kCheckBoxSide, int(row.bottom - row.top) - 2));
  // Centres the box in the row, rounding upwards on the screen: a side of 13 in a row of 20 starts
  // (20 - 13) / 2 = 3 pixels down.
  RECT box{row.left + 2, row.top + (row.bottom - row.top - side) / 2, row.left + 2 + side,
           row.top + (row.bottom - row.top - side) / 2 + side};
  ::FillRect(dc, &row, ::GetSysColorBrush(COLOR_WINDOW));
  ::DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (GetCheck(int(item->itemID)) ? DFCS_CHECKED : 0));
  RECT label{box.right + 4, row.top, row.right, row.bottom};
  // The highlight covers only the label, so the box stays on the window colour. It is painted
  // before the label moves 2 pixels in, which leaves a highlighted margin before the text.
  if (selected) ::FillRect(dc, &label, ::GetSysColorBrush(COLOR_HIGHLIGHT));
  ::SetBkMode(dc, TRANSPARENT);
  ::SetTextColor(dc, ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  CStringW text;
  GetText(int(item->itemID), text);
  label.left += 2;
  ::DrawTextW(dc, text.GetString(), -1, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// The checks follow the items as they are added, inserted and removed; a
// person's tick (the responder's "checkItem") changes one and tells the
// parent, as a click on the box does.
LRESULT CCheckListBox::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  using namespace win::detail;
  switch (msg) {
    case WMX_USERCHECKITEM: {
      // The cast through LONG_PTR keeps a negative index negative, so the range test below catches
      // it.
      int index = int(LONG_PTR(wParam));
      if (!IsWindowEnabled() || index < 0 || index >= GetCount()) return kUserInputRefused;
      // Both sides are reduced to yes or no, so any nonzero check equals any nonzero request. If
      // the item already has the wanted state, the input is still taken but the parent hears
      // nothing.
      if ((GetCheck(index) != 0) != (lParam != 0)) ToggleByPerson(index);
      return kUserInputTaken;
    }
    case WM_LBUTTONDOWN: {
      // A click on an item's box turns its check over; the click selects
      // the item as well.
      BOOL outside = FALSE;
      CPoint point(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
      // The nearest item is returned even when the point lies off the items, so index means a hit
      // only if outside stays FALSE.
      int index = static_cast<int>(ItemFromPoint(point, outside));
      RECT row{};
      // The limit follows DrawItem's layout: a 2-pixel margin, the box at full size, and 2 pixels
      // more. Change the two together, or clicks will no longer match the drawn box.
      if (!outside && GetItemRect(index, &row) != LB_ERR && point.x < row.left + 2 + kCheckBoxSide + 2)
        ToggleByPerson(index);
      break;
    }
    case WM_KEYDOWN:
      // GetCurSel is negative when nothing is selected, and the key then goes to the base class.
      // After a toggle the key stops here.
      if (wParam == VK_SPACE && GetCurSel() >= 0) {
        ToggleByPerson(GetCurSel());
        return 0;
      }
      break;
    case LB_RESETCONTENT: m_checks.clear(); break;
    case LB_DELETESTRING: {
      // The base class goes first because only its result tells whether an item was removed; on
      // LB_ERR the checks must stay as they are. Deleting item 0 from checks {1, 0, 1} leaves {0,
      // 1}. An item past the end of m_checks has no entry to erase.
      LRESULT r = CListBox::WindowProc(msg, wParam, lParam);
      if (r != LB_ERR && wParam < m_checks.size()) m_checks.erase(m_checks.begin() + std::ptrdiff_t(wParam));
      return r;
    }
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
      // A sorted list picks the place itself, so the index for the new check is known only from
      // the base class's result. Failures are negative and leave m_checks alone.
      LRESULT r = CListBox::WindowProc(msg, wParam, lParam);
      if (r >= 0) {
        // Pads up to the insertion point, since inserting past the vector's end is undefined. With
        // 2 checks stored and a new item at 5, the vector grows to 5 and the insert makes it 6.
        if (m_checks.size() < size_t(r)) m_checks.resize(size_t(r), 0);
        m_checks.insert(m_checks.begin() + std::ptrdiff_t(r), 0);
      }
      return r;
    }
    default: break;
  }
  return CListBox::WindowProc(msg, wParam, lParam);
}
