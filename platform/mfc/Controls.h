// The class library's control classes: thin wrappers that send the
// controls' messages (win/WinUser.h, win/CommCtrl.h). Narrow texts are
// UTF-8; the wide overloads take UTF-16.
#pragma once

#include <vector>

#include "mfc/Wnd.h"

// Turns method calls on a control object into window messages, packing the arguments into WPARAM
// and LPARAM and casting the reply back to the type the caller wants. A window has to exist behind
// the object first, usually through that class's Create, which passes the matching window class
// name to CWnd::Create. The control holds the state, so the inline getters ask it afresh; the
// check list box is the exception and stores its checks in the object. Image lists are not
// windows: their class owns a handle and destroys it with the object unless Detach has taken it
// away. Owner-drawn controls have empty virtual drawing hooks for subclasses to fill.
class CImageList {
 public:
  CImageList() = default;
  ~CImageList() { DeleteImageList(); }
  // Copying is barred because two objects holding one handle would each destroy it in their
  // destructors.
  CImageList(const CImageList&) = delete;
  CImageList& operator=(const CImageList&) = delete;
  // Null means there is no list. A non-null handle is destroyed by the destructor, so code that
  // copies it out must not use it after this object is gone.
  HIMAGELIST m_hImageList = nullptr;
  // Lets the object stand where a raw handle is expected. Ownership stays here, so the receiver
  // must not destroy the handle.
  operator HIMAGELIST() const { return m_hImageList; }
  HIMAGELIST GetSafeHandle() const { return m_hImageList; }
  BOOL Create(int cx, int cy, UINT flags, int initial, int grow) {
    // The old list goes before the new one is made. If creation then fails, the object is left
    // empty with a null handle and FALSE is returned; the earlier images do not come back.
    DeleteImageList();
    m_hImageList = ImageList_Create(cx, cy, flags, initial, grow);
    return m_hImageList != nullptr;
  }
  // FALSE only says that there was nothing to destroy. Create and the destructor both call this
  // without testing the handle themselves.
  BOOL DeleteImageList() {
    if (!m_hImageList) return FALSE;
    ImageList_Destroy(m_hImageList);
    // Clearing the handle keeps a later call, above all the one from the destructor, from
    // destroying the same list twice.
    m_hImageList = nullptr;
    return TRUE;
  }
  // From here on the list belongs to this object, and the destructor will destroy it unless Detach
  // is called first.
  BOOL Attach(HIMAGELIST list) {
    m_hImageList = list;
    return TRUE;
  }
  // Hands the list over to the caller, who must now destroy it. The member is nulled so that the
  // destructor leaves the list alone.
  HIMAGELIST Detach() {
    HIMAGELIST l = m_hImageList;
    m_hImageList = nullptr;
    return l;
  }
  // Appends the icon and returns its index, or -1 on failure. The list keeps its own copy of the
  // image, so the icon remains the caller's to destroy.
  int Add(HICON icon) { return ImageList_AddIcon(m_hImageList, icon); }
  // The bitmap may be a strip: it is cut into images by the width given to Create, so a 64 pixel
  // wide bitmap in a list of width 16 adds four. The result is the index of the first new image,
  // or -1 on failure. The mask may be null.
  int Add(CBitmap* image, CBitmap* mask) {
    return ImageList_Add(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr,
                         mask ? static_cast<HBITMAP>(mask->m_hObject) : nullptr);
  }
  // Builds the mask from a colour instead of a second bitmap: pixels of that colour become
  // transparent. As with the other bitmap overload, the index of the first new image comes back,
  // or -1.
  int Add(CBitmap* image, COLORREF mask) {
    return ImageList_AddMasked(m_hImageList, image ? static_cast<HBITMAP>(image->m_hObject) : nullptr, mask);
  }
  // An index of -1 appends the icon instead of replacing an image.
  int Replace(int index, HICON icon) { return ImageList_ReplaceIcon(m_hImageList, index, icon); }
  // Images after the removed one move down by one, so indexes stored elsewhere for them go stale.
  // An index of -1 removes all images.
  BOOL Remove(int index) { return ImageList_Remove(m_hImageList, index); }
  int GetImageCount() const { return ImageList_GetImageCount(m_hImageList); }
  // Makes a new icon from the image and its mask. The caller owns it and must release it with
  // DestroyIcon.
  HICON ExtractIcon(int index) { return ImageList_GetIcon(m_hImageList, index, 0); }
  BOOL Draw(CDC* dc, int index, POINT p, UINT style) {
    return ImageList_Draw(m_hImageList, index, dc ? dc->m_hDC : nullptr, p.x, p.y, style);
  }
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF) {
    return CWnd::Create("Static", text, style, rect, parent, id);
  }
  // Returns the icon shown before, or null if there was none, which gives the caller the chance to
  // destroy it if it was theirs.
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(icon), 0));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(STM_GETICON, 0, 0)); }
  // Bitmaps go through the general image message, which takes the image type in WPARAM; the icon
  // pair above uses messages that deal with icons alone. The previous bitmap is returned.
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  HBITMAP GetBitmap() const { return reinterpret_cast<HBITMAP>(SendMessage(STM_GETIMAGE, IMAGE_BITMAP, 0)); }
  // Does nothing by itself. A static with the owner-draw style gets its content only from a
  // subclass that overrides this.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CButton : public CWnd {
 public:
  BOOL Create(LPCSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Button", text, style, rect, parent, id);
  }
  int GetCheck() const { return int(SendMessage(BM_GETCHECK, 0, 0)); }
  // Changes the mark without telling the parent, and does not clear the other radio buttons of a
  // group. Values are 0 clear, 1 checked and, for three-state buttons, 2 indeterminate.
  void SetCheck(int check) { SendMessage(BM_SETCHECK, WPARAM(check), 0); }
  // A set of bits, not a plain number: the check state is combined with flags such as pushed and
  // focused, so mask it before comparing. GetCheck gives the check state alone.
  UINT GetState() const { return UINT(SendMessage(BM_GETSTATE, 0, 0)); }
  // Changes only the pressed look. The check mark stays as it was, and no click is reported.
  void SetState(BOOL highlight) { SendMessage(BM_SETSTATE, highlight, 0); }
  // The low 16 bits of a window style belong to the window class, here the button kind and its
  // options. The mask drops the general WS_ bits above them.
  UINT GetButtonStyle() const { return UINT(GetStyle() & 0xFFFF); }
  void SetButtonStyle(UINT style, BOOL redraw = TRUE) { SendMessage(BM_SETSTYLE, style, redraw); }
  HICON SetIcon(HICON icon) {
    return reinterpret_cast<HICON>(SendMessage(BM_SETIMAGE, IMAGE_ICON, reinterpret_cast<LPARAM>(icon)));
  }
  HICON GetIcon() const { return reinterpret_cast<HICON>(SendMessage(BM_GETIMAGE, IMAGE_ICON, 0)); }
  HBITMAP SetBitmap(HBITMAP bitmap) {
    return reinterpret_cast<HBITMAP>(SendMessage(BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)));
  }
  // Acts as a person's click does, so the parent gets its BN_CLICKED notification, which SetCheck
  // and SetState do not cause.
  void Click() { SendMessage(BM_CLICK, 0, 0); }
  // Empty on purpose of being overridden: a button with the owner-draw style has no face of its
  // own, so a subclass must paint all its states.
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CEdit : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("Edit", "", style, rect, parent, id);
  }
  // Packs both ends into one value, start in the low word and end in the high word, so it serves
  // only positions up to 65535. The two-argument overload has no such limit.
  DWORD GetSel() const { return DWORD(SendMessage(EM_GETSEL, 0, 0)); }
  void GetSel(int& start, int& end) const {
    DWORD a = 0, b = 0;
    // Passing addresses makes the control write both ends as full 32-bit values instead of relying
    // on the packed result.
    SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    start = int(a);
    end = int(b);
  }
  // Positions count characters from 0, and the end is not included. A start of 0 with an end of -1
  // selects everything; a start of -1 removes the selection.
  void SetSel(int start, int end, BOOL noScroll = FALSE) {
    SendMessage(EM_SETSEL, WPARAM(start), end);
    (void)noScroll;
  }
  // Undoes the packing of the one-value GetSel: 0x00050002 selects from 2 up to 5. It is meant for
  // putting back a selection saved that way.
  void SetSel(DWORD selection, BOOL noScroll = FALSE) { SetSel(LOWORD(selection), HIWORD(selection), noScroll); }
  // With nothing selected, the text goes in at the caret. Unless canUndo is TRUE, the replacement
  // cannot be undone.
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  // The message number is the same for both text widths, so the function that sends it must tell
  // them apart. UTF-16 text therefore goes straight to SendMessageW.
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) {
    ::SendMessageW(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  // Zero does not mean that no text is allowed: the control takes it as its largest limit. The
  // limit holds for typing and pasting, and does not cut text already there.
  void LimitText(int chars = 0) { SendMessage(EM_LIMITTEXT, WPARAM(chars), 0); }
  void SetLimitText(UINT chars) { SendMessage(EM_SETLIMITTEXT, chars, 0); }
  UINT GetLimitText() const { return UINT(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, readOnly, 0)); }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT, 0, 0)); }
  // Returns the position of the line's first character; -1 asks for the line with the caret. A
  // line number past the end gives -1.
  int LineIndex(int line = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(line), 0)); }
  int LineLength(int index = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(index), 0)); }
  // With -1 this gives the line of the caret, or the line where the selection starts if there is
  // one.
  int LineFromChar(int index = -1) const { return int(SendMessage(EM_LINEFROMCHAR, WPARAM(index), 0)); }
  // The control learns the buffer's capacity from its first word, so that is written just before
  // sending. The buffer must hold at least two bytes even for an empty line. The text comes back
  // without a terminating null; use the returned length to end it.
  int GetLine(int line, LPSTR buffer, int max) const {
    *reinterpret_cast<WORD*>(buffer) = WORD(max);
    return int(SendMessage(EM_GETLINE, WPARAM(line), reinterpret_cast<LPARAM>(buffer)));
  }
  // A character of 0 turns masking off and shows the text as typed.
  void SetPasswordChar(char16_t ch) { SendMessage(EM_SETPASSWORDCHAR, ch, 0); }
  char16_t GetPasswordChar() const { return char16_t(SendMessage(EM_GETPASSWORDCHAR, 0, 0)); }
  BOOL CanUndo() const { return BOOL(SendMessage(EM_CANUNDO, 0, 0)); }
  // A plain edit control keeps a single undo step, and undoing is itself undoable, so a second
  // call brings the change back.
  BOOL Undo() { return BOOL(SendMessage(EM_UNDO, 0, 0)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY, 0, 0)); }
  // The control sets this flag itself when the text is edited; clear it after loading or saving so
  // that GetModify reports only later changes.
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified, 0); }
  void Clear() { SendMessage(WM_CLEAR, 0, 0); }
  void Copy() { SendMessage(WM_COPY, 0, 0); }
  void Cut() { SendMessage(WM_CUT, 0, 0); }
  void Paste() { SendMessage(WM_PASTE, 0, 0); }
  // Left goes in the low word and right in the high word, so each margin is limited to 16 bits.
  void SetMargins(UINT left, UINT right) { SendMessage(EM_SETMARGINS, 3, MAKELPARAM(left, right)); }
  int GetFirstVisibleLine() const { return int(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  // The argument order is turned round here: the message wants the horizontal count in WPARAM and
  // the vertical one in LPARAM. Both are relative, and negative values scroll back.
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, WPARAM(chars), lines); }
};

class CComboBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ComboBox", "", style, rect, parent, id);
  }
  // Returns the new item's index, which in a sorted box need not be the last one. Use the returned
  // index for SetItemData. Failures are negative.
  int AddString(LPCSTR text) { return int(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  // Narrow and wide text share one message number here, so the wide overload calls SendMessageW
  // itself to have the pointer read as UTF-16.
  int AddString(LPCWSTR text) { return int(::SendMessageW(m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  // Puts the item exactly where asked, even in a sorted box; -1 appends it.
  int InsertString(int index, LPCSTR text) {
    return int(SendMessage(CB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
  }
  // Returns how many items are left. Items after the deleted one move down by one, so a loop that
  // deletes should run from the highest index to the lowest.
  int DeleteString(UINT index) { return int(SendMessage(CB_DELETESTRING, index, 0)); }
  void ResetContent() { SendMessage(CB_RESETCONTENT, 0, 0); }
  int GetCount() const { return int(SendMessage(CB_GETCOUNT, 0, 0)); }
  // Gives -1 when nothing is selected, which is also the case while the edit field holds text
  // typed by hand.
  int GetCurSel() const { return int(SendMessage(CB_GETCURSEL, 0, 0)); }
  // The parent gets no selection-change notification for this, so code that reacts to a choice
  // must be called separately. An index of -1 clears the selection; the -1 returned then is not a
  // failure.
  int SetCurSel(int index) { return int(SendMessage(CB_SETCURSEL, WPARAM(index), 0)); }
  int GetLBTextLen(int index) const { return int(SendMessage(CB_GETLBTEXTLEN, WPARAM(index), 0)); }
  // The buffer's size is not passed on, so it must already have room for GetLBTextLen(index)
  // characters plus the terminating null. The string overloads spare the caller this sizing.
  int GetLBText(int index, LPSTR buffer) const {
    return int(SendMessage(CB_GETLBTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
  }
  void GetLBText(int index, CStringA& text) const;
  void GetLBText(int index, CStringW& text) const;
  // Matches items that begin with the text, ignoring case. The search starts after the given index
  // and wraps round, so -1 searches from the top; -1 is also the result when nothing matches.
  int FindString(int start, LPCSTR text) const {
    return int(SendMessage(CB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  // Needs the whole item text to match, still without regard to case. With start at -1 the first
  // item is looked at first.
  int FindStringExact(int start, LPCSTR text) const {
    return int(SendMessage(CB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  // Finds by beginning, as FindString does, and also selects the item and copies its text into the
  // edit field. If nothing matches, the selection stays as it was.
  int SelectString(int start, LPCSTR text) {
    return int(SendMessage(CB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(CB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  // An error comes back as -1 cast to an unsigned value, so a stored value of -1 cannot be told
  // from a bad index.
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(CB_GETITEMDATA, WPARAM(index), 0)); }
  // Stores only the pointer's value. The box never frees what it points to, so the caller must
  // keep it alive and release it around DeleteString or ResetContent.
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  BOOL LimitText(int chars) { return BOOL(SendMessage(CB_LIMITTEXT, WPARAM(chars), 0)); }
  void ShowDropDown(BOOL show = TRUE) { SendMessage(CB_SHOWDROPDOWN, show, 0); }
  BOOL GetDroppedState() const { return BOOL(SendMessage(CB_GETDROPPEDSTATE, 0, 0)); }
  // Start and end share one LPARAM, 16 bits each. An end of -1 travels as 0xFFFF and selects up to
  // the end of the text.
  BOOL SetEditSel(int start, int end) { return BOOL(SendMessage(CB_SETEDITSEL, 0, MAKELPARAM(start, end))); }
  DWORD GetEditSel() const { return DWORD(SendMessage(CB_GETEDITSEL, 0, 0)); }
  // An index of -1 sets the height of the selection field; 0 sets that of the list items, or of
  // one item when the box draws items of varying height.
  int SetItemHeight(int index, UINT height) { return int(SendMessage(CB_SETITEMHEIGHT, WPARAM(index), height)); }
  int GetItemHeight(int index) const { return int(SendMessage(CB_GETITEMHEIGHT, WPARAM(index), 0)); }
  // Sets a least width in pixels: the list is never narrower than the box itself, so the width
  // actually used may be larger.
  int SetDroppedWidth(UINT width) { return int(SendMessage(CB_SETDROPPEDWIDTH, width, 0)); }
  int GetDroppedWidth() const { return int(SendMessage(CB_GETDROPPEDWIDTH, 0, 0)); }
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  // Asked for only when the style lets the owner draw. With variable height it matters for each
  // item; an override fills in the height in the structure.
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CListBox : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ListBox", "", style, rect, parent, id);
  }
  // Use the returned index afterwards, since a sorted list chooses the place itself. Negative
  // results are errors.
  int AddString(LPCSTR text) { return int(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int AddString(LPCWSTR text) { return int(::SendMessageW(m_hWnd, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text))); }
  int InsertString(int index, LPCSTR text) {
    return int(SendMessage(LB_INSERTSTRING, WPARAM(index), reinterpret_cast<LPARAM>(text)));
  }
  int DeleteString(UINT index) { return int(SendMessage(LB_DELETESTRING, index, 0)); }
  void ResetContent() { SendMessage(LB_RESETCONTENT, 0, 0); }
  int GetCount() const { return int(SendMessage(LB_GETCOUNT, 0, 0)); }
  // Meant for single-selection lists, where -1 means nothing is selected. In a multiple-selection
  // list it gives the item with the focus, selected or not.
  int GetCurSel() const { return int(SendMessage(LB_GETCURSEL, 0, 0)); }
  int SetCurSel(int index) { return int(SendMessage(LB_SETCURSEL, WPARAM(index), 0)); }
  int GetSel(int index) const { return int(SendMessage(LB_GETSEL, WPARAM(index), 0)); }
  // For multiple-selection lists only; single-selection ones use SetCurSel. The message wants the
  // flag in WPARAM and the index in LPARAM, the reverse of its neighbours. An index of -1 applies
  // the flag to all items.
  int SetSel(int index, BOOL select = TRUE) { return int(SendMessage(LB_SETSEL, select, index)); }
  int GetSelCount() const { return int(SendMessage(LB_GETSELCOUNT, 0, 0)); }
  // Copies at most max indexes and returns how many were written. Size the array from GetSelCount;
  // a single-selection list answers -1 to both.
  int GetSelItems(int max, int* items) const {
    return int(SendMessage(LB_GETSELITEMS, WPARAM(max), reinterpret_cast<LPARAM>(items)));
  }
  int GetTextLen(int index) const { return int(SendMessage(LB_GETTEXTLEN, WPARAM(index), 0)); }
  // The message carries no buffer size. Allow GetTextLen(index) characters and one more for the
  // null.
  int GetText(int index, LPSTR buffer) const {
    return int(SendMessage(LB_GETTEXT, WPARAM(index), reinterpret_cast<LPARAM>(buffer)));
  }
  void GetText(int index, CStringA& text) const;
  void GetText(int index, CStringW& text) const;
  int FindString(int start, LPCSTR text) const {
    return int(SendMessage(LB_FINDSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int FindStringExact(int start, LPCSTR text) const {
    return int(SendMessage(LB_FINDSTRINGEXACT, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SelectString(int start, LPCSTR text) {
    return int(SendMessage(LB_SELECTSTRING, WPARAM(start), reinterpret_cast<LPARAM>(text)));
  }
  int SetItemData(int index, DWORD_PTR data) { return int(SendMessage(LB_SETITEMDATA, WPARAM(index), LPARAM(data))); }
  DWORD_PTR GetItemData(int index) const { return DWORD_PTR(SendMessage(LB_GETITEMDATA, WPARAM(index), 0)); }
  // The pointer travels as the item's data value, so this and SetItemData overwrite each other.
  // What it points to remains the caller's to free.
  int SetItemDataPtr(int index, void* data) { return SetItemData(index, reinterpret_cast<DWORD_PTR>(data)); }
  void* GetItemDataPtr(int index) const { return reinterpret_cast<void*>(GetItemData(index)); }
  int SetTopIndex(int index) { return int(SendMessage(LB_SETTOPINDEX, WPARAM(index), 0)); }
  int GetTopIndex() const { return int(SendMessage(LB_GETTOPINDEX, 0, 0)); }
  // A TRUE scroll asks for less, not more: the list moves only until the item is at least partly
  // visible, while FALSE moves it until the item is fully visible.
  int SetCaretIndex(int index, BOOL scroll = TRUE) { return int(SendMessage(LB_SETCARETINDEX, WPARAM(index), scroll)); }
  int GetCaretIndex() const { return int(SendMessage(LB_GETCARETINDEX, 0, 0)); }
  int SetItemHeight(int index, UINT height) { return int(SendMessage(LB_SETITEMHEIGHT, WPARAM(index), height)); }
  int GetItemHeight(int index) const { return int(SendMessage(LB_GETITEMHEIGHT, WPARAM(index), 0)); }
  // The list box does not measure its items, so the widest one must be worked out by the caller
  // and passed in pixels. The bar also needs the WS_HSCROLL style.
  void SetHorizontalExtent(int extent) { SendMessage(LB_SETHORIZONTALEXTENT, WPARAM(extent), 0); }
  int GetItemRect(int index, LPRECT rect) const {
    return int(SendMessage(LB_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  // The reply packs two answers: the low word is the index of the item nearest to the point, and
  // the high word is nonzero when the point lies outside the client area. Test outside first,
  // since an index comes back either way. The point is in client coordinates.
  UINT ItemFromPoint(CPoint point, BOOL& outside) const {
    LRESULT r = SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    outside = HIWORD(r);
    return LOWORD(r);
  }
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  virtual void MeasureItem(LPMEASUREITEMSTRUCT) {}
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

// The notification a check list box sends its parent when a person changes
// an item's check.
#define CLBN_CHKCHANGE 40

// A list box with a check box before each item. Its template gives it
// LBS_OWNERDRAWFIXED and LBS_HASSTRINGS; the checks are kept here, item by
// item, beside the list's own item data.
class CCheckListBox : public CListBox {
 public:
  // 0 clear, 1 checked (2 indeterminate is kept but drawn as checked).
  void SetCheck(int index, int check);
  // May return 2 as well as 0 and 1, so a plain truth test counts an indeterminate item as
  // checked.
  int GetCheck(int index) const;
  // Fills the empty hook of CListBox. With owner drawing the system paints neither text nor box,
  // so both must come from here.
  void DrawItem(LPDRAWITEMSTRUCT item) override;
  // The adding and deleting methods of CListBox are not virtual; they send messages. The window
  // procedure is therefore the place where a subclass can see items come and go, along with clicks
  // and keys.
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

 private:
  // The check turned over as a person's click or key does it, the parent
  // told.
  void ToggleByPerson(int index);
  static constexpr int kCheckBoxSide = 13;
  // Matched to the items by position, so item 2 goes with m_checks[2]. Any insertion, deletion or
  // reset in the list must be mirrored here, or checks slide onto the wrong items. Keeping them
  // apart leaves SetItemData free for the user of the class.
  std::vector<int> m_checks;
};

class CScrollBar : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create("ScrollBar", "", style, rect, parent, id);
  }
  int GetScrollPos() const { return int(SendMessage(SBM_GETPOS, 0, 0)); }
  // Returns the position before the change. Pass FALSE for redraw when another call that redraws
  // follows, to avoid flicker.
  int SetScrollPos(int pos, BOOL redraw = TRUE) { return int(SendMessage(SBM_SETPOS, WPARAM(pos), redraw)); }
  void GetScrollRange(int* minPos, int* maxPos) const {
    SendMessage(SBM_GETRANGE, reinterpret_cast<WPARAM>(minPos), reinterpret_cast<LPARAM>(maxPos));
  }
  void SetScrollRange(int minPos, int maxPos, BOOL redraw = TRUE) {
    // Redrawing is chosen by message number rather than by an argument, because WPARAM and LPARAM
    // are both taken up by the two limits.
    SendMessage(redraw ? SBM_SETRANGEREDRAW : SBM_SETRANGE, WPARAM(minPos), maxPos);
  }
  // The message replies with the resulting thumb position, which is dropped here; TRUE is returned
  // whatever happens. The caller fills in cbSize and fMask beforehand.
  BOOL SetScrollInfo(LPSCROLLINFO info, BOOL redraw = TRUE) {
    SendMessage(SBM_SETSCROLLINFO, redraw, reinterpret_cast<LPARAM>(info));
    return TRUE;
  }
  BOOL GetScrollInfo(LPSCROLLINFO info, UINT mask = SIF_ALL) {
    // Overwrites the caller's mask with the argument, so choose the fields through mask. The
    // structure's cbSize is not set here and must be filled in by the caller.
    info->fMask = mask;
    return BOOL(SendMessage(SBM_GETSCROLLINFO, 0, reinterpret_cast<LPARAM>(info)));
  }
  void ShowScrollBar(BOOL show = TRUE) { ShowWindow(show ? SW_SHOW : SW_HIDE); }
  BOOL EnableScrollBar(UINT arrows = ESB_ENABLE_BOTH) { return BOOL(SendMessage(SBM_ENABLE_ARROWS, arrows, 0)); }
};

class CListCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_LISTVIEWA, "", style, rect, parent, id);
  }
  int InsertColumn(int index, const LVCOLUMNA* column) {
    return int(SendMessage(LVM_INSERTCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(column)));
  }
  int InsertColumn(int index, LPCSTR heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  BOOL DeleteColumn(int index) { return BOOL(SendMessage(LVM_DELETECOLUMN, WPARAM(index), 0)); }
  BOOL GetColumn(int index, LVCOLUMNA* column) const {
    return BOOL(SendMessage(LVM_GETCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(column)));
  }
  BOOL SetColumn(int index, const LVCOLUMNA* column) {
    return BOOL(SendMessage(LVM_SETCOLUMNA, WPARAM(index), reinterpret_cast<LPARAM>(column)));
  }
  int GetColumnWidth(int index) const { return int(SendMessage(LVM_GETCOLUMNWIDTH, WPARAM(index), 0)); }
  // Only 16 bits of the width travel: the special value -1, which fits the column to its items,
  // goes out as 0x0000FFFF.
  BOOL SetColumnWidth(int index, int width) {
    return BOOL(SendMessage(LVM_SETCOLUMNWIDTH, WPARAM(index), MAKELPARAM(width, 0)));
  }
  // The index returned may differ from the one in the structure when the list sorts itself, so use
  // it for the calls that fill in the other columns. This makes the row only; iSubItem must be 0.
  int InsertItem(const LVITEMA* item) { return int(SendMessage(LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  int InsertItem(int index, LPCSTR text);
  int InsertItem(int index, LPCSTR text, int image);
  int InsertItem(int index, LPCWSTR text, int image);
  int InsertItem(UINT mask, int index, LPCSTR text, UINT state, UINT stateMask, int image, LPARAM param);
  BOOL SetItem(const LVITEMA* item) { return BOOL(SendMessage(LVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(int index, int subItem, UINT mask, LPCSTR text, int image, UINT state, UINT stateMask, LPARAM param);
  BOOL GetItem(LVITEMA* item) const { return BOOL(SendMessage(LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItemText(int index, int subItem, LPCSTR text);
  BOOL SetItemText(int index, int subItem, LPCWSTR text);
  CStringA GetItemText(int index, int subItem) const;
  // The wide getter has its own name because C++ cannot overload on the return type alone; the
  // setters differ in their parameters and share one name.
  CStringW GetItemTextW(int index, int subItem) const;
  int GetItemText(int index, int subItem, LPSTR buffer, int size) const;
  BOOL SetItemData(int index, DWORD_PTR data);
  DWORD_PTR GetItemData(int index) const;
  BOOL SetItemState(int index, UINT state, UINT mask);
  UINT GetItemState(int index, UINT mask) const {
    return UINT(SendMessage(LVM_GETITEMSTATE, WPARAM(index), LPARAM(mask)));
  }
  // Later items move down by one, so delete several from the highest index downwards or the loop
  // skips some.
  BOOL DeleteItem(int index) { return BOOL(SendMessage(LVM_DELETEITEM, WPARAM(index), 0)); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(LVM_DELETEALLITEMS, 0, 0)); }
  int GetItemCount() const { return int(SendMessage(LVM_GETITEMCOUNT, 0, 0)); }
  // For an ordinary list this only reserves room ahead of many insertions. For one with
  // LVS_OWNERDATA it sets the number of items shown.
  BOOL SetItemCount(int count) { return BOOL(SendMessage(LVM_SETITEMCOUNT, WPARAM(count), 0)); }
  // The search begins after start, so -1 takes in the first item and passing each result back
  // walks the list until -1 is returned. With LVNI_SELECTED it visits the selected items.
  int GetNextItem(int start, int flags) const {
    return int(SendMessage(LVM_GETNEXTITEM, WPARAM(start), MAKELPARAM(flags, 0)));
  }
  POSITION GetFirstSelectedItemPosition() const;
  // Takes the position by reference so that it can be moved on to the next selected item. Begin
  // with GetFirstSelectedItemPosition and stop when the position is null.
  int GetNextSelectedItem(POSITION& pos) const;
  UINT GetSelectedCount() const { return UINT(SendMessage(LVM_GETSELECTEDCOUNT, 0, 0)); }
  int SetSelectionMark(int index) { return int(SendMessage(LVM_SETSELECTIONMARK, 0, index)); }
  int GetSelectionMark() const { return int(SendMessage(LVM_GETSELECTIONMARK, 0, 0)); }
  BOOL EnsureVisible(int index, BOOL partialOK) {
    return BOOL(SendMessage(LVM_ENSUREVISIBLE, WPARAM(index), partialOK));
  }
  // The mask in WPARAM is 0, which makes the control replace its whole extended style. To add one
  // style and keep the rest, pass GetExtendedStyle() | LVS_EX_FULLROWSELECT, for instance. The
  // former style is returned.
  DWORD SetExtendedStyle(DWORD style) { return DWORD(SendMessage(LVM_SETEXTENDEDLISTVIEWSTYLE, 0, style)); }
  DWORD GetExtendedStyle() const { return DWORD(SendMessage(LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0)); }
  // A CImageList destroys its handle when it dies, so the object passed here must outlive the
  // control's use of the images, and should not be a local variable.
  CImageList* SetImageList(CImageList* list, int which);
  HIMAGELIST GetImageList(int which) const {
    return reinterpret_cast<HIMAGELIST>(SendMessage(LVM_GETIMAGELIST, WPARAM(which), 0));
  }
  // The state image number sits in bits 12 to 15, where 1 is the clear box and 2 the ticked one. A
  // ticked item has 0x2000, giving 2 - 1 = 1 and so TRUE; a clear one has 0x1000, giving 0.
  // Without a state image the unsigned subtraction wraps to a huge value, which also reads as
  // FALSE.
  BOOL GetCheck(int index) const { return ((GetItemState(index, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
  BOOL SetCheck(int index, BOOL check = TRUE) {
    // State images are numbered from 1, hence 2 for ticked and 1 for clear;
    // INDEXTOSTATEIMAGEMASK(2) is 0x2000. The mask confines the change to those bits, so selection
    // and focus stay as they are.
    return SetItemState(index, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
  }
  int GetTopIndex() const { return int(SendMessage(LVM_GETTOPINDEX, 0, 0)); }
  int GetCountPerPage() const { return int(SendMessage(LVM_GETCOUNTPERPAGE, 0, 0)); }
  BOOL GetItemRect(int index, LPRECT rect, UINT code) const {
    // The rectangle is input as well as output: the control reads from left which part is wanted,
    // such as the icon or the label, then overwrites all four sides.
    rect->left = LONG(code);
    return BOOL(SendMessage(LVM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  BOOL GetSubItemRect(int index, int subItem, int area, CRect& rect) const {
    // Two inputs travel inside the result: top names the subitem and left the part of it. They
    // must be set before sending, and the control then replaces them with the rectangle.
    rect.top = subItem;
    rect.left = area;
    return BOOL(SendMessage(LVM_GETSUBITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(static_cast<RECT*>(&rect))));
  }
  int HitTest(LVHITTESTINFO* info) const { return int(SendMessage(LVM_HITTEST, 0, reinterpret_cast<LPARAM>(info))); }
  int HitTest(CPoint point, UINT* flags = nullptr) const;
  // Unlike HitTest, this finds the column too: the control writes iItem and iSubItem into the
  // structure. The caller sets pt in client coordinates.
  int SubItemHitTest(LVHITTESTINFO* info) {
    return int(SendMessage(LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(info)));
  }
  // Begins after start, so -1 includes the first item. Returns -1 when nothing matches.
  int FindItem(LVFINDINFOA* info, int start = -1) const {
    return int(SendMessage(LVM_FINDITEMA, WPARAM(start), reinterpret_cast<LPARAM>(info)));
  }
  // The callback receives the two items' lParam values, not their indexes, so items need
  // meaningful data set beforehand. The data argument reaches it unchanged as the third parameter.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data) {
    return BOOL(SendMessage(LVM_SORTITEMS, data, reinterpret_cast<LPARAM>(compare)));
  }
  // Differs from SortItems in what the callback gets: the current indexes of the two items, so it
  // can read their texts even when no item data is set.
  BOOL SortItemsEx(PFNLVCOMPARE compare, DWORD_PTR data) {
    return BOOL(SendMessage(LVM_SORTITEMSEX, data, reinterpret_cast<LPARAM>(compare)));
  }
  BOOL RedrawItems(int first, int last) { return BOOL(SendMessage(LVM_REDRAWITEMS, WPARAM(first), last)); }
  BOOL Update(int index) { return BOOL(SendMessage(LVM_UPDATE, WPARAM(index), 0)); }
  BOOL SetBkColor(COLORREF c) { return BOOL(SendMessage(LVM_SETBKCOLOR, 0, LPARAM(c))); }
  BOOL SetTextColor(COLORREF c) { return BOOL(SendMessage(LVM_SETTEXTCOLOR, 0, LPARAM(c))); }
  // Colours the area behind the labels only; SetBkColor colours the rest of the control, so the
  // two are usually set together.
  BOOL SetTextBkColor(COLORREF c) { return BOOL(SendMessage(LVM_SETTEXTBKCOLOR, 0, LPARAM(c))); }
  CWnd* GetHeaderCtrl() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(LVM_GETHEADER, 0, 0))); }
  virtual void DrawItem(LPDRAWITEMSTRUCT) {}
  BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
};

class CTreeCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TREEVIEWA, "", style, rect, parent, id);
  }
  HTREEITEM InsertItem(const TVINSERTSTRUCTA* insert) {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(insert)));
  }
  HTREEITEM InsertItem(LPCSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(UINT mask, LPCSTR text, int image, int selectedImage, UINT state, UINT stateMask, LPARAM param,
                       HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(LPCWSTR text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(LPCWSTR text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  BOOL DeleteItem(HTREEITEM item) { return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(item))); }
  // Deleting the root pseudo-item takes every real item with it.
  BOOL DeleteAllItems() { return BOOL(SendMessage(TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT))); }
  // The code says whether to expand, collapse or toggle. An item without children has nothing to
  // open, and the call then fails.
  BOOL Expand(HTREEITEM item, UINT code) { return BOOL(SendMessage(TVM_EXPAND, code, reinterpret_cast<LPARAM>(item))); }
  // The navigation helpers below all come through here and differ only in the relation they ask
  // for. Null means there is no such item, which ends a walk such as GetChildItem followed by
  // repeated GetNextSiblingItem.
  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const {
    return reinterpret_cast<HTREEITEM>(SendMessage(TVM_GETNEXTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  HTREEITEM GetChildItem(HTREEITEM item) const { return GetNextItem(item, TVGN_CHILD); }
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXT); }
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUS); }
  HTREEITEM GetParentItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PARENT); }
  HTREEITEM GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
  HTREEITEM GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }
  HTREEITEM GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
  // Visible here means that the parents are expanded, not that the item lies within the window;
  // the starting item itself must be visible.
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_NEXTVISIBLE); }
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const { return GetNextItem(item, TVGN_PREVIOUSVISIBLE); }
  HTREEITEM GetDropHilightItem() const { return GetNextItem(nullptr, TVGN_DROPHILITE); }
  // Moves the real selection, so the parent receives the selection-change notifications. A null
  // item leaves nothing selected.
  BOOL SelectItem(HTREEITEM item) { return Select(item, TVGN_CARET); }
  BOOL Select(HTREEITEM item, UINT code) {
    return BOOL(SendMessage(TVM_SELECTITEM, code, reinterpret_cast<LPARAM>(item)));
  }
  // Only draws the item as a drop target and leaves the selection alone. Pass null when the drag
  // ends to remove the highlight.
  BOOL SelectDropTarget(HTREEITEM item) { return Select(item, TVGN_DROPHILITE); }
  CStringA GetItemText(HTREEITEM item) const;
  CStringW GetItemTextW(HTREEITEM item) const;
  BOOL SetItemText(HTREEITEM item, LPCSTR text);
  BOOL SetItemText(HTREEITEM item, LPCWSTR text);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  UINT GetItemState(HTREEITEM item, UINT mask) const {
    return UINT(SendMessage(TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), LPARAM(mask)));
  }
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  BOOL GetItemImage(HTREEITEM item, int& image, int& selectedImage) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  BOOL GetItem(TVITEMA* item) const { return BOOL(SendMessage(TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  BOOL SetItem(TVITEMA* item) { return BOOL(SendMessage(TVM_SETITEMA, 0, reinterpret_cast<LPARAM>(item))); }
  UINT GetCount() const { return UINT(SendMessage(TVM_GETCOUNT, 0, 0)); }
  BOOL ItemHasChildren(HTREEITEM item) const;
  BOOL EnsureVisible(HTREEITEM item) { return BOOL(SendMessage(TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item))); }
  CImageList* SetImageList(CImageList* list, int which);
  // Sorts by text the direct children of the item only; deeper levels need a call of their own.
  BOOL SortChildren(HTREEITEM item) { return BOOL(SendMessage(TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(item))); }
  // The structure names the parent, the comparison function and a value for it. The function
  // compares the items' lParam values, so these must lead to whatever the order depends on.
  BOOL SortChildrenCB(LPTVSORTCB sort) {
    return BOOL(SendMessage(TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(sort)));
  }
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  HTREEITEM HitTest(CPoint point, UINT* flags = nullptr) const;
  // The same arithmetic as for list items: state image 2 is ticked, so 0x2000 gives TRUE, while
  // 0x1000 and no state image at all give FALSE.
  BOOL GetCheck(HTREEITEM item) const { return ((GetItemState(item, TVIS_STATEIMAGEMASK) >> 12) - 1) == 1; }
  BOOL SetCheck(HTREEITEM item, BOOL check = TRUE) {
    return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), TVIS_STATEIMAGEMASK);
  }
};

class CSpinButtonCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(UPDOWN_CLASSA, "", style, rect, parent, id);
  }
  // The message wants the upper limit in the low word, hence the swapped order. For 0 to 100 it
  // sends 0x00000064. The limits may be reversed, which turns round the direction of the arrows.
  void SetRange(short lower, short upper) { SendMessage(UDM_SETRANGE, 0, MAKELPARAM(upper, lower)); }
  void SetRange32(int lower, int upper) { SendMessage(UDM_SETRANGE32, WPARAM(lower), upper); }
  // Packed as SetRange sends it: the upper limit in the low word and the lower in the high word.
  // Cast each to short before use, as limits may be negative.
  DWORD GetRange() const { return DWORD(SendMessage(UDM_GETRANGE, 0, 0)); }
  void GetRange32(int& lower, int& upper) const {
    SendMessage(UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), reinterpret_cast<LPARAM>(&upper));
  }
  // The old position comes back in 16 bits, and the cast to short restores its sign: 0xFFFB
  // becomes -5 rather than 65531.
  int SetPos(int pos) { return int(short(SendMessage(UDM_SETPOS, 0, MAKELPARAM(pos, 0)))); }
  // The position is in the low word; a nonzero high word reports an error, for instance when the
  // buddy's text is not a valid number. GetPos32 keeps the two apart.
  int GetPos() const { return int(SendMessage(UDM_GETPOS, 0, 0)); }
  int SetPos32(int pos) { return int(SendMessage(UDM_SETPOS32, 0, pos)); }
  // The flag is set to nonzero on failure and zero on success, the reverse of the usual BOOL
  // result. Null skips the report.
  int GetPos32(LPBOOL error = nullptr) const {
    return int(SendMessage(UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(error)));
  }
  // Returns the former buddy. A null argument is turned into a null handle, which leaves the
  // control without one.
  CWnd* SetBuddy(CWnd* buddy) {
    return CWnd::FromHandle(reinterpret_cast<HWND>(
        SendMessage(UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy ? buddy->m_hWnd : nullptr), 0)));
  }
  CWnd* GetBuddy() const { return CWnd::FromHandle(reinterpret_cast<HWND>(SendMessage(UDM_GETBUDDY, 0, 0))); }
  // Each entry pairs a number of seconds held down with the step used from then on; the entries
  // should be in rising order of seconds.
  BOOL SetAccel(int count, UDACCEL* accel) {
    return BOOL(SendMessage(UDM_SETACCEL, WPARAM(count), reinterpret_cast<LPARAM>(accel)));
  }
  UINT GetAccel(int count, UDACCEL* accel) const {
    return UINT(SendMessage(UDM_GETACCEL, WPARAM(count), reinterpret_cast<LPARAM>(accel)));
  }
  // The base is 10 or 16. Anything else is refused, and the result is then 0 instead of the
  // previous base.
  int SetBase(int base) { return int(SendMessage(UDM_SETBASE, WPARAM(base), 0)); }
  UINT GetBase() const { return UINT(SendMessage(UDM_GETBASE, 0, 0)); }
};

class CSliderCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(TRACKBAR_CLASSA, "", style, rect, parent, id);
  }
  void SetRange(int lower, int upper, BOOL redraw = FALSE) {
    // The lower end goes first without a repaint, so that a redraw, if wanted, happens once with
    // both ends in place.
    SendMessage(TBM_SETRANGEMIN, FALSE, lower);
    SendMessage(TBM_SETRANGEMAX, WPARAM(redraw), upper);
  }
  int GetRangeMin() const { return int(SendMessage(TBM_GETRANGEMIN, 0, 0)); }
  int GetRangeMax() const { return int(SendMessage(TBM_GETRANGEMAX, 0, 0)); }
  // The TRUE asks for the thumb to be redrawn at the new place. The parent is not notified, as it
  // would be when a person drags it.
  void SetPos(int pos) { SendMessage(TBM_SETPOS, TRUE, pos); }
  int GetPos() const { return int(SendMessage(TBM_GETPOS, 0, 0)); }
  // Has effect only with the TBS_AUTOTICKS style. In a range of 0 to 100, a frequency of 10 gives
  // a mark every 10 units.
  void SetTicFreq(int freq) { SendMessage(TBM_SETTICFREQ, WPARAM(freq), 0); }
  int SetPageSize(int size) { return int(SendMessage(TBM_SETPAGESIZE, 0, size)); }
  int SetLineSize(int size) { return int(SendMessage(TBM_SETLINESIZE, 0, size)); }
  int GetNumTics() const { return int(SendMessage(TBM_GETNUMTICS, 0, 0)); }
};

class CProgressCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(PROGRESS_CLASSA, "", style, rect, parent, id);
  }
  // The lower limit is in the low word here, the opposite of the spin button's order. Use
  // SetRange32 for limits beyond 16 bits.
  void SetRange(short lower, short upper) { SendMessage(PBM_SETRANGE, 0, MAKELPARAM(lower, upper)); }
  void SetRange32(int lower, int upper) { SendMessage(PBM_SETRANGE32, WPARAM(lower), upper); }
  void GetRange(int& lower, int& upper) const {
    PBRANGE r;
    // The reply through the structure carries both limits in full; the message's own result would
    // give only one of them.
    SendMessage(PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&r));
    lower = r.iLow;
    upper = r.iHigh;
  }
  int SetPos(int pos) { return int(SendMessage(PBM_SETPOS, WPARAM(pos), 0)); }
  int GetPos() const { return int(SendMessage(PBM_GETPOS, 0, 0)); }
  // Moves by the amount given, while StepIt moves by the amount stored with SetStep. Both return
  // the position before the move.
  int OffsetPos(int pos) { return int(SendMessage(PBM_DELTAPOS, WPARAM(pos), 0)); }
  int SetStep(int step) { return int(SendMessage(PBM_SETSTEP, WPARAM(step), 0)); }
  // On passing the upper limit the bar starts again from the lower one, so it suits work whose
  // length is not known.
  int StepIt() { return int(SendMessage(PBM_STEPIT, 0, 0)); }
  COLORREF SetBarColor(COLORREF c) { return COLORREF(SendMessage(PBM_SETBARCOLOR, 0, LPARAM(c))); }
  COLORREF SetBkColor(COLORREF c) { return COLORREF(SendMessage(PBM_SETBKCOLOR, 0, LPARAM(c))); }
};

class CTabCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(WC_TABCONTROLA, "", style, rect, parent, id);
  }
  LONG InsertItem(int index, TCITEMA* item) {
    return LONG(SendMessage(TCM_INSERTITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  LONG InsertItem(int index, LPCSTR text);
  LONG InsertItem(UINT mask, int index, LPCSTR text, int image, LPARAM param);
  BOOL DeleteItem(int index) { return BOOL(SendMessage(TCM_DELETEITEM, WPARAM(index), 0)); }
  BOOL DeleteAllItems() { return BOOL(SendMessage(TCM_DELETEALLITEMS, 0, 0)); }
  int GetItemCount() const { return int(SendMessage(TCM_GETITEMCOUNT, 0, 0)); }
  int GetCurSel() const { return int(SendMessage(TCM_GETCURSEL, 0, 0)); }
  // Changes the tab without any notification to the parent, so the caller must swap the visible
  // page itself. Returns the tab selected before, or -1.
  int SetCurSel(int index) { return int(SendMessage(TCM_SETCURSEL, WPARAM(index), 0)); }
  BOOL GetItem(int index, TCITEMA* item) const {
    return BOOL(SendMessage(TCM_GETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL SetItem(int index, TCITEMA* item) {
    return BOOL(SendMessage(TCM_SETITEMA, WPARAM(index), reinterpret_cast<LPARAM>(item)));
  }
  BOOL GetItemRect(int index, LPRECT rect) const {
    return BOOL(SendMessage(TCM_GETITEMRECT, WPARAM(index), reinterpret_cast<LPARAM>(rect)));
  }
  // Works in place and in both directions: with larger TRUE a display area becomes the control
  // rectangle needed around it; with FALSE the control's rectangle shrinks to the area below the
  // tabs where pages go.
  void AdjustRect(BOOL larger, LPRECT rect) { SendMessage(TCM_ADJUSTRECT, larger, reinterpret_cast<LPARAM>(rect)); }
  CImageList* SetImageList(CImageList* list);
  int GetCurFocus() const { return int(SendMessage(TCM_GETCURFOCUS, 0, 0)); }
  // Except in button-style controls, moving the focus also selects the tab and sends the selection
  // notifications, which SetCurSel does not do.
  void SetCurFocus(int index) { SendMessage(TCM_SETCURFOCUS, WPARAM(index), 0); }
};

class CRichEditCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id) {
    return CWnd::Create(RICHEDIT_CLASSA, "", style, rect, parent, id);
  }
  void SetSel(long start, long end) {
    // The extended message takes a range structure, so positions are not held to 16 bits. From 0
    // to -1 selects all the text.
    CHARRANGE r{LONG(start), LONG(end)};
    SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  }
  void SetSel(CHARRANGE& range) { SendMessage(EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
  void GetSel(long& start, long& end) const {
    CHARRANGE r;
    SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&r));
    start = r.cpMin;
    end = r.cpMax;
  }
  void GetSel(CHARRANGE& range) const { SendMessage(EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&range)); }
  void ReplaceSel(LPCSTR text, BOOL canUndo = FALSE) {
    SendMessage(EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  void ReplaceSel(LPCWSTR text, BOOL canUndo = FALSE) {
    ::SendMessageW(m_hWnd, EM_REPLACESEL, canUndo, reinterpret_cast<LPARAM>(text));
  }
  // A new rich edit control reports almost nothing to its parent; events such as ENM_CHANGE must
  // be asked for here. The mask replaces the former one, which is returned, so add bits to
  // GetEventMask to keep what is set.
  DWORD SetEventMask(DWORD mask) { return DWORD(SendMessage(EM_SETEVENTMASK, 0, LPARAM(mask))); }
  DWORD GetEventMask() const { return DWORD(SendMessage(EM_GETEVENTMASK, 0, 0)); }
  // When sysColor is nonzero the control uses the system's window colour and ignores c. The former
  // colour is returned.
  COLORREF SetBackgroundColor(BOOL sysColor, COLORREF c) {
    return COLORREF(SendMessage(EM_SETBKGNDCOLOR, sysColor, LPARAM(c)));
  }
  // The caller must set cbSize and dwMask. Both structure overloads send the same message, and
  // cbSize is how the control tells them apart; dwMask says which fields count.
  BOOL SetDefaultCharFormat(CHARFORMATA& cf) {
    return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetDefaultCharFormat(CHARFORMAT2A& cf) {
    return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetSelectionCharFormat(CHARFORMATA& cf) {
    return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetSelectionCharFormat(CHARFORMAT2A& cf) {
    return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetWordCharFormat(CHARFORMATA& cf) {
    // The added word flag widens the change: with nothing selected and the caret inside a word,
    // the whole word is formatted.
    return BOOL(SendMessage(EM_SETCHARFORMAT, SCF_SELECTION | SCF_WORD, reinterpret_cast<LPARAM>(&cf)));
  }
  // Fills in the format and returns its mask. A bit missing there means that the attribute varies
  // within the selection, so do not rely on that field.
  DWORD GetSelectionCharFormat(CHARFORMATA& cf) const {
    return DWORD(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  DWORD GetSelectionCharFormat(CHARFORMAT2A& cf) const {
    return DWORD(SendMessage(EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf)));
  }
  DWORD GetDefaultCharFormat(CHARFORMATA& cf) const {
    return DWORD(SendMessage(EM_GETCHARFORMAT, SCF_DEFAULT, reinterpret_cast<LPARAM>(&cf)));
  }
  BOOL SetParaFormat(PARAFORMAT& pf) { return BOOL(SendMessage(EM_SETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf))); }
  DWORD GetParaFormat(PARAFORMAT& pf) const {
    return DWORD(SendMessage(EM_GETPARAFORMAT, 0, reinterpret_cast<LPARAM>(&pf)));
  }
  // Zero stands for the control's default limit of 64K characters, not for unlimited text. Raise
  // it before a person has to type or paste more.
  void LimitText(long chars = 0) { SendMessage(EM_EXLIMITTEXT, 0, chars); }
  long GetLimitText() const { return long(SendMessage(EM_GETLIMITTEXT, 0, 0)); }
  // Asks through the wide function, so the length is in UTF-16 units and not in bytes of UTF-8.
  long GetTextLength() const { return long(::SendMessageW(m_hWnd, WM_GETTEXTLENGTH, 0, 0)); }
  // The code page decides the unit of the count: the default CP_UNICODE counts UTF-16 units. GTL_
  // flags choose, for example, whether line ends count as two characters.
  long GetTextLengthEx(DWORD flags = GTL_DEFAULT, UINT codepage = CP_UNICODE) const {
    GETTEXTLENGTHEX g{flags, codepage};
    return long(SendMessage(EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&g), 0));
  }
  int GetLineCount() const { return int(SendMessage(EM_GETLINECOUNT, 0, 0)); }
  int LineIndex(int line = -1) const { return int(SendMessage(EM_LINEINDEX, WPARAM(line), 0)); }
  int LineLength(int index = -1) const { return int(SendMessage(EM_LINELENGTH, WPARAM(index), 0)); }
  long LineFromChar(long index) const { return long(SendMessage(EM_EXLINEFROMCHAR, 0, index)); }
  CStringA GetSelText() const;
  CStringW GetSelTextW() const;
  int GetTextRange(int first, int last, CStringA& text) const;
  // The range to search goes in through chrg, and the match comes back in chrgText. The result is
  // the position found or -1. Without FR_DOWN the search runs backwards.
  long FindText(DWORD flags, FINDTEXTEXA* find) const {
    return long(SendMessage(EM_FINDTEXTEX, flags, reinterpret_cast<LPARAM>(find)));
  }
  BOOL SetReadOnly(BOOL readOnly = TRUE) { return BOOL(SendMessage(EM_SETREADONLY, readOnly, 0)); }
  // The op says how the flags combine with the present ones: set, add, keep in common or toggle.
  // ECOOP_SET therefore clears options not named.
  void SetOptions(WORD op, DWORD flags) { SendMessage(EM_SETOPTIONS, op, LPARAM(flags)); }
  UINT GetOptions() const { return UINT(SendMessage(EM_GETOPTIONS, 0, 0)); }
  BOOL CanUndo() const { return BOOL(SendMessage(EM_CANUNDO, 0, 0)); }
  BOOL Undo() { return BOOL(SendMessage(EM_UNDO, 0, 0)); }
  BOOL CanRedo() const { return BOOL(SendMessage(EM_CANREDO, 0, 0)); }
  BOOL Redo() { return BOOL(SendMessage(EM_REDO, 0, 0)); }
  void EmptyUndoBuffer() { SendMessage(EM_EMPTYUNDOBUFFER, 0, 0); }
  // Zero turns undo off. The result is the limit actually in force, which may be lower than the
  // one asked for.
  UINT SetUndoLimit(UINT limit) { return UINT(SendMessage(EM_SETUNDOLIMIT, limit, 0)); }
  void HideSelection(BOOL hide, BOOL) { SendMessage(EM_HIDESELECTION, hide, 0); }
  // The width is the line width for wrapping in twips, 1440 to the inch, measured for the given
  // device.
  BOOL SetTargetDevice(HDC dc, long width) {
    return BOOL(SendMessage(EM_SETTARGETDEVICE, reinterpret_cast<WPARAM>(dc), width));
  }
  int GetFirstVisibleLine() const { return int(SendMessage(EM_GETFIRSTVISIBLELINE, 0, 0)); }
  void LineScroll(int lines, int chars = 0) { SendMessage(EM_LINESCROLL, WPARAM(chars), lines); }
  void Copy() { SendMessage(WM_COPY, 0, 0); }
  void Cut() { SendMessage(WM_CUT, 0, 0); }
  void Paste() { SendMessage(WM_PASTE, 0, 0); }
  void Clear() { SendMessage(WM_CLEAR, 0, 0); }
  // Whether the clipboard holds text (format 0: any text) the control can take.
  BOOL CanPaste(UINT format = 0) const { return BOOL(SendMessage(EM_CANPASTE, format, 0)); }
  BOOL GetModify() const { return BOOL(SendMessage(EM_GETMODIFY, 0, 0)); }
  void SetModify(BOOL modified = TRUE) { SendMessage(EM_SETMODIFY, modified, 0); }
  CPoint GetCharPos(long index) const {
    POINT p{};
    // Rich edit writes the point through an address in WPARAM and takes the index in LPARAM; the
    // plain edit control packs the point in its reply.
    SendMessage(EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&p), index);
    return CPoint(p);
  }
  int CharFromPos(CPoint point) const {
    // The address of the by-value parameter is enough because sending returns only after the
    // control has read it. The cast gives the control the plain POINT it expects.
    return int(SendMessage(EM_CHARFROMPOS, 0, reinterpret_cast<LPARAM>(static_cast<POINT*>(&point))));
  }
};

class CToolTipCtrl : public CWnd {
 public:
  BOOL Create(CWnd* parent, DWORD style = 0);
  // With the default text the tip holds no string and asks its owner by notification each time it
  // is about to show, which suits texts that change.
  BOOL AddTool(CWnd* wnd, LPCSTR text = LPSTR_TEXTCALLBACKA, LPCRECT rect = nullptr, UINT_PTR id = 0);
  void DelTool(CWnd* wnd, UINT_PTR id = 0);
  void UpdateTipText(LPCSTR text, CWnd* wnd, UINT_PTR id = 0);
  void SetToolRect(CWnd* wnd, UINT_PTR id, LPCRECT rect);
  void GetText(CStringA& text, CWnd* wnd, UINT_PTR id = 0) const;
  // The tip sees the mouse only through messages passed on to it, unless a tool was added with
  // subclassing. Call this from the message loop before the message is dispatched.
  void RelayEvent(LPMSG msg) { SendMessage(TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(msg)); }
  void Activate(BOOL activate) { SendMessage(TTM_ACTIVATE, activate, 0); }
  // Sets all the delays from one number: the time in milliseconds before the first tip, with the
  // others derived in proportion. The two-argument overload sets one delay at a time.
  void SetDelayTime(UINT delay) { SendMessage(TTM_SETDELAYTIME, TTDT_AUTOMATIC, MAKELPARAM(delay, 0)); }
  void SetDelayTime(DWORD which, int delay) { SendMessage(TTM_SETDELAYTIME, which, MAKELPARAM(delay, 0)); }
  int GetDelayTime(DWORD which) const { return int(SendMessage(TTM_GETDELAYTIME, which, 0)); }
  // Setting a width is also what allows a tip to break over several lines; -1 removes the limit
  // and keeps tips on one line. The former width is returned.
  int SetMaxTipWidth(int width) { return int(SendMessage(TTM_SETMAXTIPWIDTH, 0, width)); }
  int GetToolCount() const { return int(SendMessage(TTM_GETTOOLCOUNT, 0, 0)); }
  void Pop() { SendMessage(TTM_POP, 0, 0); }
  void Update() { SendMessage(TTM_UPDATE, 0, 0); }
  // Tooltips take the colour in WPARAM, unlike the list view and progress bar messages above,
  // which take it in LPARAM.
  void SetTipBkColor(COLORREF c) { SendMessage(TTM_SETTIPBKCOLOR, c, 0); }
  void SetTipTextColor(COLORREF c) { SendMessage(TTM_SETTIPTEXTCOLOR, c, 0); }
};
