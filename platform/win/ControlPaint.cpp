// Default painting of the standard controls. Owner-drawn buttons, statics,
// list boxes and combo boxes ask their parent with WM_DRAWITEM instead, and
// every control asks its parent for colours with WM_CTLCOLOR*.
#include "win/ControlPaint.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#include "win/CommCtrl.h"
#include "win/WindowImpl.h"

namespace win::detail {
// PaintRich asks this for each character. The index counts a line break as one character, and a
// false result ends the painting there.
bool RichEditCharFormat(HWND h, int index, bool* bold, bool* italic, bool* underline, COLORREF* color, int* heightTwips,
                        std::u16string* face);
}

using namespace win::detail;

namespace {

DWORD StyleOf(HWND h) { return DWORD(GetWindowLongPtrW(h, GWL_STYLE)); }

// The rectangle is a copy, so whatever DrawTextW does to it never reaches the caller. A caller
// that needs the measured rectangle back has to call DrawTextW itself, as the group box does.
void Text(HDC dc, const std::u16string& text, RECT r, UINT format) {
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format);
}

// The parent gets the device context along with the message, so its handler may set text and
// background colours there as well as return a brush. Call this before setting colours that must
// win over the parent's. The brush is only borrowed: no painter here deletes it.
HBRUSH AskColours(HWND h, HDC dc, UINT msg) {
  HWND parent = ParentOf(h);
  HBRUSH brush = nullptr;
  if (parent)
    brush =
        reinterpret_cast<HBRUSH>(SendMessageW(parent, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  // Covers both a control without a parent and a parent that answers with no brush, so the
  // painters can fill with the result either way.
  if (!brush)
    brush = reinterpret_cast<HBRUSH>(DefWindowProcW(h, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(h)));
  return brush;
}

// Sends WM_DRAWITEM to the parent and waits for the answer, so the structure can live on the
// stack. The caller gives only the state special to the item, such as ODS_SELECTED; disabled and
// focus are added here from the window itself. With no parent nothing is drawn.
void OwnerDraw(HWND h, HDC dc, UINT type, UINT itemId, UINT state, const RECT& r, ULONG_PTR data) {
  DRAWITEMSTRUCT di;
  di.CtlType = type;
  di.CtlID = UINT(GetDlgCtrlID(h));
  di.itemID = itemId;
  di.itemAction = ODA_DRAWENTIRE;
  di.itemState = state | (IsWindowEnabled(h) ? 0 : ODS_DISABLED) | (GetFocus() == h ? ODS_FOCUS : 0);
  di.hwndItem = h;
  di.hDC = dc;
  di.rcItem = r;
  di.itemData = data;
  if (HWND parent = ParentOf(h)) SendMessageW(parent, WM_DRAWITEM, di.CtlID, reinterpret_cast<LPARAM>(&di));
}

// The pixel size of an icon (0 x 0 when it cannot be read).
SIZE IconSize(HICON icon) {
  SIZE size{0, 0};
  ICONINFO info;
  if (!GetIconInfo(icon, &info)) return size;
  BITMAP bitmap{};
  // An icon without a colour bitmap keeps two masks stacked in one bitmap, so its real height is
  // half: a 32 x 64 mask bitmap means a 32 x 32 icon.
  if (GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap)) {
    size.cx = bitmap.bmWidth;
    size.cy = info.hbmColor ? bitmap.bmHeight : bitmap.bmHeight / 2;
  }
  // GetIconInfo hands out new bitmaps that the caller owns. Without these deletions each paint of
  // an icon button would leak GDI objects.
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
  return size;
}

// Handles the button kinds in turn, each branch returning when done: owner-drawn, group box, push
// button or push-like, and last the check boxes and radio buttons. State, picture and text are
// read from the control itself.
void PaintButton(HWND h, HDC dc, RECT r) {
  DWORD style = StyleOf(h);
  DWORD type = style & BS_TYPEMASK;
  LRESULT state = SendMessageW(h, BM_GETSTATE, 0, 0);
  std::u16string text = win::GetWindowTextString(h);
  if (type == BS_OWNERDRAW) {
    OwnerDraw(h, dc, ODT_BUTTON, 0, (state & BST_PUSHED) ? ODS_SELECTED : 0, r, 0);
    return;
  }
  HBRUSH brush = AskColours(h, dc, WM_CTLCOLORBTN);
  // A push button's face covers the whole rectangle, so only the other kinds need the parent's
  // brush behind them.
  if (type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON) FillRect(dc, &r, brush);
  SetBkMode(dc, TRANSPARENT);
  // Comes after AskColours so that grey wins over a text colour the parent has just set.
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  if (type == BS_GROUPBOX) {
    RECT frame = r;
    // The label's strip is 15 pixels high, so lowering the frame by 7 makes its top line run
    // through the middle of the text.
    frame.top += 7;
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    RECT label{r.left + 8, r.top, r.right - 8, r.top + 15};
    // The text must paint its own background here, or the etched line would show through the
    // letters.
    SetBkMode(dc, OPAQUE);
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    // DT_CALCRECT draws nothing; it fits the label's rectangle to the text. Text() could not do
    // this, as it works on a copy of the rectangle.
    DrawTextW(dc, text.c_str(), int(text.size()), &label, DT_LEFT | DT_SINGLELINE | DT_NOCLIP | DT_CALCRECT);
    Text(dc, text, label, DT_LEFT | DT_SINGLELINE);
    return;
  }
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || (style & BS_PUSHLIKE)) {
    // A ticked push-like check box or radio button stays down, just as a button does while it is
    // pressed.
    UINT flags = DFCS_BUTTONPUSH | ((state & (BST_PUSHED | BST_CHECKED)) ? DFCS_PUSHED : 0);
    RECT face = r;
    DrawFrameControl(dc, &face, DFC_BUTTON, flags);
    if (type == BS_DEFPUSHBUTTON) FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    // An icon button shows its picture (BM_SETIMAGE) centred instead of text.
    auto icon = reinterpret_cast<HICON>(SendMessageW(h, BM_GETIMAGE, IMAGE_ICON, 0));
    // Both the style and a picture are needed; an icon button with no picture set falls through to
    // its text.
    if ((style & BS_ICON) && icon) {
      SIZE size = IconSize(icon);
      int offset = (flags & DFCS_PUSHED) ? 1 : 0;
      // In a button 100 pixels wide a 32 pixel icon starts at (100 - 32) / 2 = 34, or at 35 while
      // pressed. The zero width and height draw the icon at its own size.
      DrawIconEx(dc, r.left + (r.right - r.left - size.cx) / 2 + offset,
                 r.top + (r.bottom - r.top - size.cy) / 2 + offset, icon, 0, 0, 0, nullptr, DI_NORMAL);
      return;
    }
    Text(dc, text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    return;
  }
  // Whatever is not a radio button by now is drawn as a check box, three-state ones included.
  bool radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
  int box = 13;
  // The 13 pixel box is centred vertically: in a control 21 high it runs from 4 to 17. The bottom
  // is filled in on the next line, once the top is known.
  RECT mark{r.left, r.top + (r.bottom - r.top - box) / 2, r.left + box, 0};
  mark.bottom = mark.top + box;
  UINT flags = (radio ? DFCS_BUTTONRADIO : DFCS_BUTTONCHECK) | ((state & BST_CHECKED) ? DFCS_CHECKED : 0) |
               (IsWindowEnabled(h) ? 0 : DFCS_INACTIVE);
  // The low two bits hold the check state. BM_GETSTATE also reports pushed and focus bits, which
  // must be masked off before the comparison.
  if ((state & 3) == BST_INDETERMINATE) flags = DFCS_BUTTON3STATE | DFCS_CHECKED;
  DrawFrameControl(dc, &mark, DFC_BUTTON, flags);
  RECT label{r.left + box + 4, r.top, r.right, r.bottom};
  Text(dc, text, label, DT_LEFT | DT_VCENTER | ((style & BS_MULTILINE) ? DT_WORDBREAK : DT_SINGLELINE));
}

// Rectangles, frames and etched lines are drawn and left at once; only icons, bitmaps and texts go
// on to the background fill. The parent is asked for colours in all cases but the owner-drawn one.
void PaintStatic(HWND h, HDC dc, RECT r) {
  DWORD style = StyleOf(h);
  DWORD type = style & SS_TYPEMASK;
  if (type == SS_OWNERDRAW) {
    OwnerDraw(h, dc, ODT_STATIC, 0, 0, r, 0);
    return;
  }
  HBRUSH brush = AskColours(h, dc, WM_CTLCOLORSTATIC);
  switch (type) {
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOW)); return;
    // A horizontal line is just the top edge of an etched rectangle, and a vertical one just its
    // left edge.
    case SS_ETCHEDHORZ: DrawEdge(dc, &r, EDGE_ETCHED, BF_TOP); return;
    case SS_ETCHEDVERT: DrawEdge(dc, &r, EDGE_ETCHED, BF_LEFT); return;
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
  }
  FillRect(dc, &r, brush);
  if (type == SS_ICON || type == SS_BITMAP) {
    auto image =
        reinterpret_cast<HANDLE>(SendMessageW(h, STM_GETIMAGE, type == SS_ICON ? IMAGE_ICON : IMAGE_BITMAP, 0));
    if (image && type == SS_ICON) DrawIconEx(dc, r.left, r.top, static_cast<HICON>(image), 0, 0, 0, nullptr, DI_NORMAL);
    return;
  }
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  UINT format = type == SS_CENTER ? DT_CENTER : type == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  // DT_VCENTER works only together with DT_SINGLELINE, so SS_CENTERIMAGE has to rule out wrapping
  // too.
  format |= (type == SS_SIMPLE || type == SS_LEFTNOWORDWRAP || (style & SS_CENTERIMAGE)) ? DT_SINGLELINE : DT_WORDBREAK;
  if (style & SS_CENTERIMAGE) format |= DT_VCENTER;
  // Without this flag an ampersand in the text is not shown but underlines the character after it.
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  Text(dc, win::GetWindowTextString(h), r, format);
}

// The caller fetches the text and chooses the mask character. With password set, the text itself
// is never drawn, only as many mask characters as it has UTF-16 units.
void PaintEditLike(HWND h, HDC dc, RECT r, const std::u16string& text, bool password, char16_t maskChar) {
  // A read-only or disabled edit asks for its colours as a static does, so a parent that handles
  // only WM_CTLCOLOREDIT does not colour it.
  HBRUSH brush =
      AskColours(h, dc, (StyleOf(h) & ES_READONLY) || !IsWindowEnabled(h) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &r, brush);
  SetBkMode(dc, TRANSPARENT);
  if (!IsWindowEnabled(h)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  std::u16string shown = password ? std::u16string(text.size(), maskChar) : text;
  DWORD style = StyleOf(h);
  UINT format = DT_NOPREFIX | ((style & ES_MULTILINE) ? DT_WORDBREAK : (DT_SINGLELINE | DT_VCENTER));
  if (style & ES_CENTER) format |= DT_CENTER;
  if (style & ES_RIGHT) format |= DT_RIGHT;
  RECT inner{r.left + 2, r.top + 1, r.right - 2, r.bottom - 1};
  Text(dc, shown, inner, format);
}

void PaintList(HWND h, HDC dc, RECT r) {
  HBRUSH brush = AskColours(h, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &r, brush);
  SetBkMode(dc, TRANSPARENT);
  int n = int(SendMessageW(h, LB_GETCOUNT, 0, 0));
  int top = int(SendMessageW(h, LB_GETTOPINDEX, 0, 0));
  // At least 1, since a height of 0 would keep every row at the top and the loop's bottom test
  // would never stop it.
  int height = std::max(1, int(SendMessageW(h, LB_GETITEMHEIGHT, 0, 0)));
  DWORD style = StyleOf(h);
  bool ownerDraw = (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
  // Stops at the first row that starts below the client area. With rows of 16 and a bottom of 40,
  // rows start at 0, 16 and 32; the last is cut off and the one at 48 is not drawn.
  for (int i = top; i < n && (i - top) * height < r.bottom; ++i) {
    RECT row{r.left, (i - top) * height, r.right, (i - top + 1) * height};
    // The comparison with 0 also turns LB_ERR, which is negative, into not selected.
    bool selected = SendMessageW(h, LB_GETSEL, WPARAM(i), 0) > 0;
    if (ownerDraw) {
      OwnerDraw(h, dc, ODT_LISTBOX, UINT(i), selected ? ODS_SELECTED : 0, row,
                ULONG_PTR(SendMessageW(h, LB_GETITEMDATA, WPARAM(i), 0)));
      continue;
    }
    if (selected) {
      FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
    } else {
      // Must be set for unselected rows too: the device context still holds the highlight colour
      // if the row before was selected.
      SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    }
    int len = int(SendMessageW(h, LB_GETTEXTLEN, WPARAM(i), 0));
    // LB_GETTEXT writes a terminating null, hence the extra unit, which the resize below drops
    // again. A negative length, meaning an error, becomes an empty text.
    std::u16string t(size_t(std::max(len, 0)) + 1, u'\0');
    SendMessageW(h, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(size_t(std::max(len, 0)));
    RECT label{row.left + 2, row.top, row.right, row.bottom};
    Text(dc, t, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void PaintCombo(HWND h, HDC dc, RECT r) {
  DWORD style = StyleOf(h);
  // The parent is asked for what its handler may set on the device context; the field itself is
  // filled with the window colour. The low two style bits tell the kind of combo box.
  HBRUSH brush = AskColours(h, dc, (style & 3) == CBS_DROPDOWNLIST ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  (void)brush;
  DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
  // The arrow button is 16 pixels wide and stays inside the 2 pixel sunken edge. The label ends 2
  // pixels before it, at right - 20.
  RECT button{r.right - 18, r.top + 2, r.right - 2, r.bottom - 2};
  DrawFrameControl(dc, &button, DFC_SCROLL, DFCS_SCROLLCOMBOBOX);
  SetBkMode(dc, TRANSPARENT);
  RECT label{r.left + 4, r.top, r.right - 20, r.bottom};
  if (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) {
    // With nothing selected this is -1. The owner is still asked to draw, with that value as item
    // number and 0 as item data.
    int sel = int(SendMessageW(h, CB_GETCURSEL, 0, 0));
    OwnerDraw(h, dc, ODT_COMBOBOX, UINT(sel), 0, label,
              sel >= 0 ? ULONG_PTR(SendMessageW(h, CB_GETITEMDATA, WPARAM(sel), 0)) : 0);
    return;
  }
  Text(dc, win::GetWindowTextString(h), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

// Collects the column widths while drawing the headers, then draws the visible items row by row,
// using the same widths so that cells stand under their headers.
void PaintListView(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  int columns = 0;
  std::vector<int> widths;
  // There is no separate query for the number of columns: the loop asks for one after another
  // until the control refuses.
  for (;; ++columns) {
    LVCOLUMNW col;
    char16_t buf[256] = {};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.pszText = buf;
    col.cchTextMax = 256;
    if (!SendMessageW(h, LVM_GETCOLUMNW, WPARAM(columns), reinterpret_cast<LPARAM>(&col))) break;
    int x = 0;
    // A column starts where the earlier ones end, so its own width is added to the list only
    // afterwards. With widths 50 and 80 the third column starts at 130.
    for (int w : widths) x += w;
    widths.push_back(col.cx);
    if (!(StyleOf(h) & LVS_NOCOLUMNHEADER)) {
      RECT head{x, 0, x + col.cx, 24};
      DrawFrameControl(dc, &head, DFC_BUTTON, DFCS_BUTTONPUSH);
      RECT label{head.left + 6, head.top, head.right - 4, head.bottom};
      Text(dc, buf, label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    }
  }
  // A list without columns still has item texts. One column as wide as the client area lets the
  // loop below draw them.
  if (widths.empty()) widths.push_back(r.right);
  DWORD ex = DWORD(SendMessageW(h, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
  int n = int(SendMessageW(h, LVM_GETITEMCOUNT, 0, 0));
  for (int i = int(SendMessageW(h, LVM_GETTOPINDEX, 0, 0)); i < n; ++i) {
    RECT row;
    // LVM_GETITEMRECT reads from the left field which part of the item is wanted, so it must be
    // set before the call.
    row.left = LVIR_BOUNDS;
    if (!SendMessageW(h, LVM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&row))) break;
    if (row.top > r.bottom) break;
    // Stretches the row at least to the right edge, so that the highlight covers the full width.
    row.right = std::max<LONG>(row.right, r.right);
    UINT state = UINT(SendMessageW(h, LVM_GETITEMSTATE, WPARAM(i), LVIS_SELECTED | LVIS_STATEIMAGEMASK));
    bool selected = (state & LVIS_SELECTED) != 0;
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    int x = 0;
    if (ex & LVS_EX_CHECKBOXES) {
      RECT box{2, row.top + 2, 15, row.top + 15};
      // The state image number sits from bit 12 up: 1 is unticked, 2 is ticked. A state of 0x2000
      // shifted by 12 gives 2. The shift also drops the selected bit.
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (((state >> 12) == 2) ? DFCS_CHECKED : 0));
      x = 16;
    }
    // The item's picture from the small image list, before the first
    // column's text.
    int imageWidth = 0;
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(h, LVM_GETIMAGELIST, LVSIL_SMALL, 0))) {
      LVITEMW item{};
      item.mask = LVIF_IMAGE;
      item.iItem = i;
      int cx = 0, cy = 0;
      if (SendMessageW(h, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item)) &&
          ImageList_GetIconSize(images, &cx, &cy)) {
        // An item with a negative image number has no picture, but the width is reserved all the
        // same, so its text lines up with that of the other items.
        if (item.iImage >= 0)
          ImageList_Draw(images, item.iImage, dc, x + 2, row.top + (row.bottom - row.top - cy) / 2, ILD_NORMAL);
        imageWidth = cx + 2;
      }
    }
    for (size_t c = 0; c < widths.size(); ++c) {
      char16_t buf[512] = {};
      LVITEMW it;
      it.iSubItem = int(c);
      it.pszText = buf;
      it.cchTextMax = 512;
      SendMessageW(h, LVM_GETITEMTEXTW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
      RECT cell{x + 4 + (c == 0 ? imageWidth : 0), row.top, x + widths[c] - 2, row.bottom};
      Text(dc, buf, cell, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      // Takes back the 16 pixels the check box added, or all later columns would be shifted. With
      // a first column of 100, x goes from 16 by 84 to 100, where the second header starts.
      x += widths[c] - (c == 0 && (ex & LVS_EX_CHECKBOXES) ? 16 : 0);
      if (ex & LVS_EX_GRIDLINES) {
        RECT line{x - 1, row.top, x, row.bottom};
        FillRect(dc, &line, GetSysColorBrush(COLOR_3DLIGHT));
      }
    }
    if (ex & LVS_EX_GRIDLINES) {
      RECT line{r.left, row.bottom - 1, r.right, row.bottom};
      FillRect(dc, &line, GetSysColorBrush(COLOR_3DLIGHT));
    }
  }
}

// Walks the expanded items from the first visible one down. Each item's rectangle covers its text
// only; picture, check box and expand button are placed leftwards from there.
void PaintTree(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  HTREEITEM item = TreeView_GetNextItem(h, nullptr, TVGN_FIRSTVISIBLE);
  int indent = int(SendMessageW(h, TVM_GETINDENT, 0, 0));
  for (; item; item = TreeView_GetNextItem(h, item, TVGN_NEXTVISIBLE)) {
    RECT row;
    static_assert(std::is_trivially_copyable_v<RECT> && std::is_trivially_copyable_v<HTREEITEM>);
    // TVM_GETITEMRECT expects the item's handle in the first bytes of the rectangle it is to fill.
    // Copying the bytes avoids writing a handle through a RECT pointer; the assertion above makes
    // sure both types allow it.
    std::memcpy(static_cast<void*>(&row), &item, sizeof item);
    // TRUE asks for the rectangle of the text alone. The offsets below count on that, and so does
    // the highlight, which is meant to cover just the text.
    if (!SendMessageW(h, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&row))) break;
    // The walk by TVGN_NEXTVISIBLE also goes on to items scrolled out below, so it has to be ended
    // here.
    if (row.top > r.bottom) break;
    char16_t buf[512] = {};
    TVITEMW it;
    it.mask = TVIF_TEXT | TVIF_STATE | TVIF_CHILDREN | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    it.hItem = item;
    it.pszText = buf;
    it.cchTextMax = 512;
    it.stateMask = 0xFFFF;
    SendMessageW(h, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    // The item's picture sits just before its text.
    int buttonLeft = row.left - indent;
    int cx = 0, cy = 0;
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessageW(h, TVM_GETIMAGELIST, TVSIL_NORMAL, 0));
        images && ImageList_GetIconSize(images, &cx, &cy)) {
      // Makes room for the picture. With text at 60, an indent of 19 and a picture 16 wide,
      // buttonLeft goes from 41 to 22 and the picture is drawn at 42.
      buttonLeft -= cx + 3;
      int image = (it.state & TVIS_SELECTED) ? it.iSelectedImage : it.iImage;
      if (image >= 0)
        ImageList_Draw(images, image, dc, row.left - cx - 2, row.top + (row.bottom - row.top - cy) / 2, ILD_NORMAL);
    }
    if (StyleOf(h) & TVS_CHECKBOXES) {
      // The state image: 1 unticked, 2 ticked, left of the picture.
      buttonLeft -= 16;
      // Adding the indent back puts the box right beside the picture or text, while the expand
      // button stays one indent further left. In the example above buttonLeft is now 6, the box
      // runs from 26 to 39 and the button from 10 to 19.
      RECT box{buttonLeft + indent + 1, row.top + 2, buttonLeft + indent + 14, row.top + 15};
      DrawFrameControl(dc, &box, DFC_BUTTON, DFCS_BUTTONCHECK | (((it.state >> 12) & 0xF) == 2 ? DFCS_CHECKED : 0));
    }
    if (it.cChildren && (StyleOf(h) & TVS_HASBUTTONS)) {
      RECT plus{buttonLeft + 4, row.top + 4, buttonLeft + 13, row.top + 13};
      FrameRect(dc, &plus, GetSysColorBrush(COLOR_BTNSHADOW));
      std::u16string sign = (it.state & TVIS_EXPANDED) ? u"-" : u"+";
      Text(dc, sign, plus, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    bool selected = (it.state & TVIS_SELECTED) != 0;
    if (selected) FillRect(dc, &row, GetSysColorBrush(COLOR_HIGHLIGHT));
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    Text(dc, buf, row, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void PaintProgress(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  PBRANGE range;
  SendMessageW(h, PBM_GETRANGE, 0, reinterpret_cast<LPARAM>(&range));
  int pos = int(SendMessageW(h, PBM_GETPOS, 0, 0));
  // At least 1, so that an empty range does not divide by zero.
  int span = std::max(range.iHigh - range.iLow, 1);
  // The bar fills its share of the width inside the 1 pixel edge. For a range of 0 to 100,
  // position 25 and a width of 202, it is 200 * 25 / 100 = 50 pixels long. Multiplying first keeps
  // the integer division from giving 0.
  RECT bar{r.left + 1, r.top + 1, r.left + 1 + (r.right - r.left - 2) * (pos - range.iLow) / span, r.bottom - 1};
  FillRect(dc, &bar, GetSysColorBrush(COLOR_HIGHLIGHT));
}

// A horizontal channel with the thumb at the position, ticks below it.
void PaintTrackbar(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  int lo = int(SendMessageW(h, TBM_GETRANGEMIN, 0, 0));
  int hi = int(SendMessageW(h, TBM_GETRANGEMAX, 0, 0));
  int pos = int(SendMessageW(h, TBM_GETPOS, 0, 0));
  int span = std::max(hi - lo, 1);
  // The margin of 6 leaves room for the thumb, which reaches 4 pixels left and 5 right of its
  // position. In a very narrow control the channel is still 1 pixel wide.
  int left = r.left + 6, right = std::max(r.right - 6, left + 1);
  int mid = r.top + std::min<int>(10, (r.bottom - r.top) / 2);
  RECT channel{left, mid - 2, right, mid + 2};
  DrawEdge(dc, &channel, EDGE_SUNKEN, BF_RECT);
  if (StyleOf(h) & TBS_AUTOTICKS) {
    // At least two ticks, one at each end, which also keeps the divisor tics - 1 above zero.
    int tics = std::max(2, int(SendMessageW(h, TBM_GETNUMTICS, 0, 0)));
    for (int i = 0; i < tics; ++i) {
      int x = left + (right - left) * i / (tics - 1);
      RECT tick{x, mid + 8, x + 1, mid + 11};
      FillRect(dc, &tick, GetSysColorBrush(COLOR_BTNTEXT));
    }
  }
  // The position is held within the range so that the thumb never leaves the channel; std::clamp
  // needs lo to be no greater than hi. With a channel from 6 to 106, a range of 0 to 10 and
  // position 5, x is 56.
  int x = left + (right - left) * (std::clamp(pos, lo, hi) - lo) / span;
  RECT thumb{x - 4, mid - 8, x + 5, mid + 7};
  FillRect(dc, &thumb, GetSysColorBrush(COLOR_BTNFACE));
  DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT);
}

void PaintTab(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
  RECT body = r;
  // The page's frame starts below the strip of tabs.
  body.top += 23;
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  SetBkMode(dc, TRANSPARENT);
  int n = int(SendMessageW(h, TCM_GETITEMCOUNT, 0, 0));
  int sel = int(SendMessageW(h, TCM_GETCURSEL, 0, 0));
  for (int i = 0; i < n; ++i) {
    RECT tab;
    SendMessageW(h, TCM_GETITEMRECT, WPARAM(i), reinterpret_cast<LPARAM>(&tab));
    // The selected tab stands 2 pixels taller than the others.
    if (i == sel) tab.top -= 2;
    // No bottom edge is drawn, so each tab is open towards the page below it.
    DrawEdge(dc, &tab, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    char16_t buf[256] = {};
    TCITEMW it;
    it.mask = TCIF_TEXT;
    it.pszText = buf;
    it.cchTextMax = 256;
    SendMessageW(h, TCM_GETITEMW, WPARAM(i), reinterpret_cast<LPARAM>(&it));
    Text(dc, buf, tab, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
}

// Fetches the whole text once, then draws it in runs of equal format. Lines break only at \r; a
// long line is not wrapped.
void PaintRich(HWND h, HDC dc, RECT r) {
  FillRect(dc, &r, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  int n = int(SendMessageW(h, WM_GETTEXTLENGTH, 0, 0));
  std::u16string all(size_t(n) + 1, u'\0');
  SendMessageW(h, WM_GETTEXT, WPARAM(n + 1), reinterpret_cast<LPARAM>(all.data()));
  all.resize(size_t(n));
  // Runs of one format on one line, left to right.
  int x = r.left + 2, y = r.top + 1, lineHeight = 16, index = 0;
  // Two positions move together: i is the offset in the fetched text, index the character number
  // that RichEditCharFormat takes. A \r\n pair adds 2 to i but 1 to index, so in "ab\r\ncd" the c
  // has i = 4 and index = 3.
  size_t i = 0;
  while (i < all.size()) {
    if (all[i] == u'\r') {
      y += lineHeight;
      x = r.left + 2;
      i += (i + 1 < all.size() && all[i + 1] == u'\n') ? 2 : 1;
      ++index;
      continue;
    }
    bool bold, italic, underline;
    COLORREF color;
    int twips;
    std::u16string face;
    // Without a format there is nothing to draw with, so the rest of the text is left out.
    if (!RichEditCharFormat(h, index, &bold, &italic, &underline, &color, &twips, &face)) break;
    size_t end = i;
    int endIndex = index;
    // Extends the run until a line break or a change in any part of the format. The first
    // character is compared with its own format, so the run gets at least one character and the
    // outer loop moves on.
    while (end < all.size() && all[end] != u'\r') {
      bool b2, i2, u2;
      COLORREF c2;
      int t2;
      std::u16string f2;
      RichEditCharFormat(h, endIndex, &b2, &i2, &u2, &c2, &t2, &f2);
      if (b2 != bold || i2 != italic || u2 != underline || c2 != color || t2 != twips || f2 != face) break;
      ++end;
      ++endIndex;
    }
    LOGFONTW lf;
    // A twip is 1/1440 inch and the screen is taken as 96 pixels to the inch: 240 twips, or 12
    // points, give -16. The negative sign asks for a character height rather than a cell height.
    lf.lfHeight = -twips * 96 / 1440;
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    CopyOut(face, lf.lfFaceName, LF_FACESIZE);
    HFONT font = CreateFontIndirectW(&lf);
    HFONT old = SelectObject(dc, font);
    SetTextColor(dc, color);
    std::u16string run = all.substr(i, end - i);
    SIZE size;
    // Must be measured while the run's font is selected, as the width decides where the next run
    // on the line starts.
    GetTextExtentPoint32W(dc, run.c_str(), int(run.size()), &size);
    TextOutW(dc, x, y, run.c_str(), int(run.size()));
    // The font has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(font);
    x += size.cx;
    // Starts at 16 and only grows, so a tall run also sets the spacing of the lines after it.
    lineHeight = std::max<int>(lineHeight, size.cy);
    i = end;
    index = endIndex;
  }
}

// Tells whether the parent's code takes part in the painting. Style bits mean different things for
// each kind of control, so the kind must be known first. The tests have to match those in the
// painters, or an unseen paint would skip a WM_DRAWITEM that the owner expects.
bool OwnerDrawn(HWND h, PaintKind kind) {
  DWORD style = StyleOf(h);
  switch (kind) {
    case PaintKind::Button: return (style & BS_TYPEMASK) == BS_OWNERDRAW;
    case PaintKind::Static: return (style & SS_TYPEMASK) == SS_OWNERDRAW;
    case PaintKind::ListBox: return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0;
    case PaintKind::Combo: return (style & (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE)) != 0;
    default: return false;
  }
}

}  // namespace

namespace win::detail {

// Entry point for painting any control. It sets up the device context with the control's font and
// a default text colour, lets the painter for the kind do its work, and puts everything back.
void PaintControl(HWND h, PaintKind kind) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(h, &ps);
  if (!dc) return;
  // A paint nobody sees (a run answered from a file) is not drawn: it only
  // cost the text set-up and rasterising. Owner-drawn controls still are,
  // as their owner's code runs as they paint.
  if (!PaintsAreSeen() && !OwnerDrawn(h, kind)) {
    // BeginPaint and EndPaint are called even when nothing is drawn: they mark the window as
    // painted, and without them WM_PAINT would keep coming.
    EndPaint(h, &ps);
    return;
  }
  RECT r;
  GetClientRect(h, &r);
  // The painters change font, colours and background mode and often return early. Saving the state
  // here spares each of them from restoring it.
  int saved = SaveDC(dc);
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0));
  if (font) SelectObject(dc, font);
  // Set before the painter runs, so that a parent asked through AskColours can still replace it.
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  switch (kind) {
    case PaintKind::Static: PaintStatic(h, dc, r); break;
    case PaintKind::Button: PaintButton(h, dc, r); break;
    case PaintKind::Edit: {
      bool password = (StyleOf(h) & ES_PASSWORD) != 0;
      // A control with no password character of its own gives 0, and an asterisk is used instead.
      auto mask = char16_t(SendMessageW(h, EM_GETPASSWORDCHAR, 0, 0));
      PaintEditLike(h, dc, r, win::GetWindowTextString(h), password, mask ? mask : u'*');
      break;
    }
    case PaintKind::Combo: PaintCombo(h, dc, r); break;
    case PaintKind::ListBox: PaintList(h, dc, r); break;
    case PaintKind::ScrollBar: {
      FillRect(dc, &r, GetSysColorBrush(COLOR_SCROLLBAR));
      DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
      break;
    }
    case PaintKind::ListView: PaintListView(h, dc, r); break;
    case PaintKind::TreeView: PaintTree(h, dc, r); break;
    case PaintKind::UpDown: {
      // The two arrows share the height; with an odd one the lower gets the extra pixel, so 21
      // splits into 0 to 10 and 10 to 21.
      RECT up{r.left, r.top, r.right, r.bottom / 2};
      RECT down{r.left, r.bottom / 2, r.right, r.bottom};
      DrawFrameControl(dc, &up, DFC_SCROLL, DFCS_SCROLLUP);
      DrawFrameControl(dc, &down, DFC_SCROLL, DFCS_SCROLLDOWN);
      break;
    }
    case PaintKind::Progress: PaintProgress(h, dc, r); break;
    case PaintKind::Trackbar: PaintTrackbar(h, dc, r); break;
    case PaintKind::Tab: PaintTab(h, dc, r); break;
    case PaintKind::RichEdit: PaintRich(h, dc, r); break;
    case PaintKind::Tooltip: {
      FillRect(dc, &r, GetSysColorBrush(COLOR_INFOBK));
      FrameRect(dc, &r, GetSysColorBrush(COLOR_INFOTEXT));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
      RECT label{r.left + 4, r.top, r.right - 2, r.bottom};
      Text(dc, win::GetWindowTextString(h), label, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
      break;
    }
    case PaintKind::Dialog: {
      HBRUSH brush = AskColours(h, dc, WM_CTLCOLORDLG);
      FillRect(dc, &r, brush);
      break;
    }
  }
  // Has to come before EndPaint, after which the device context may no longer be used.
  RestoreDC(dc, saved);
  EndPaint(h, &ps);
}

}  // namespace win::detail
