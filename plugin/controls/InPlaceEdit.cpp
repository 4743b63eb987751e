// The in-place editor of grid cells.
#include "controls/InPlaceEdit.h"

#include <memory>

#include "controls/GridCtrl.h"

// Tab, Enter, Escape and the arrow keys that leave the cell do not end the edit themselves: their
// handlers note the key in m_nLastChar and move the focus to the parent, and losing the focus runs
// EndEdit.
BEGIN_MESSAGE_MAP(CInPlaceEdit, CRichEditCtrl)
ON_WM_KILLFOCUS()
ON_WM_CHAR()
ON_WM_KEYDOWN()
ON_WM_GETDLGCODE()
ON_MESSAGE(WM_SYSCHAR, &CInPlaceEdit::OnSysChar)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CWnd* parent, CRect& rect, DWORD style, UINT id, int row, int col, CStringW initText,
                           UINT firstChar)
    : m_nRow(row), m_nColumn(col), m_sInitText(initText), m_Rect(rect) {
  // Opened by a click, the editor keeps the arrow keys for its caret; opened by a key, it lets
  // them leave the cell.
  m_bExitOnArrows = firstChar != VK_LBUTTON;
  DWORD editStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | style;
  auto* grid = static_cast<CGridCtrl*>(parent);
  if (CGridCellBase* cell = grid ? grid->GetCell(row, col) : nullptr) {
    DWORD format = cell->GetFormat();
    if (format & DT_RIGHT) editStyle |= ES_RIGHT;
    else if (format & DT_CENTER) editStyle |= ES_CENTER;
  }
  if (!Create(editStyle, rect, parent, id)) return;
  // From here on PostNcDestroy deletes the object; if Create fails, the flag stays false and Open
  // frees it.
  m_ownedByWindow = true;
  SetFont(parent->GetFont());
  SetEditTextW(initText);
  SetFocus();
  int length = initText.GetLength();
  // The key that opened the editor decides the selection. A click or Enter puts the caret after
  // the text, and a movement key selects it all. An ordinary character selects all and is then
  // replayed, so "A" typed on a cell holding "12" leaves "A".
  switch (firstChar) {
    case VK_LBUTTON:
    case VK_RETURN: SetSel(length, length); return;
    case VK_BACK:
      SetSel(length, length);
      PostMessage(WM_CHAR, VK_BACK, 0);
      return;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: SetSel(0, -1); return;
    default:
      SetSel(0, -1);
      PostMessage(firstChar >= 128 ? WM_IME_CHAR : WM_CHAR, firstChar, 0);
      return;
  }
}

CInPlaceEdit::~CInPlaceEdit() = default;

// Replacing the text disturbs the selection, so it is saved first and put back. 1200 is the code
// page number of UTF-16.
void CInPlaceEdit::SetEditTextW(const CStringW& text) {
  CHARRANGE old;
  GetSel(old);
  SETTEXTEX st{};
  st.flags = ST_DEFAULT;
  st.codepage = 1200;
  ::SendMessageW(m_hWnd, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st),
                 reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(text)));
  SetSel(old);
}

CStringW CInPlaceEdit::GetEditTextW() const {
  GETTEXTLENGTHEX len{};
  len.flags = GTL_DEFAULT;
  len.codepage = 1200;
  int units = int(::SendMessageW(m_hWnd, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&len), 0));
  // One unit more is kept for the terminator, and cb counts bytes: a text of 5 units gives a
  // buffer of 6 and a cb of 12.
  std::u16string buffer(size_t(units > 0 ? units : 0) + 1, u'\0');
  GETTEXTEX gt{};
  gt.cb = DWORD(buffer.size() * sizeof(char16_t));
  gt.flags = GT_DEFAULT;
  gt.codepage = 1200;
  ::SendMessageW(m_hWnd, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buffer.data()));
  return CStringW(buffer.c_str());
}

void CInPlaceEdit::OnKeyDown(UINT ch, UINT repeat, UINT flags) {
  bool navigation = ch == VK_PRIOR || ch == VK_NEXT || ch == VK_LEFT || ch == VK_UP || ch == VK_RIGHT || ch == VK_DOWN;
  if (navigation && (m_bExitOnArrows || ::GetKeyState(VK_CONTROL) < 0)) {
    m_nLastChar = ch;
    GetParent()->SetFocus();
    return;
  }
  CRichEditCtrl::OnKeyDown(ch, repeat, flags);
}

void CInPlaceEdit::OnChar(UINT ch, UINT repeat, UINT flags) {
  if (ch == VK_TAB || ch == VK_RETURN) {
    m_nLastChar = ch;
    GetParent()->SetFocus();
    return;
  }
  if (ch == VK_ESCAPE) {
    // EndEdit sends whatever the box holds, so cancelling means restoring the opening text before
    // the focus moves.
    SetEditTextW(m_sInitText);
    m_nLastChar = ch;
    GetParent()->SetFocus();
    return;
  }
  CRichEditCtrl::OnChar(ch, repeat, flags);
  // Widen the box while the text grows, up to the grid's right edge.
  CStringW text = GetEditTextW() + u"  ";
  CWindowDC dc(this);
  CFont* old = dc.SelectObject(GetFont());
  CSize size = dc.GetTextExtent(text);
  dc.SelectObject(old);
  if (size.cx > m_Rect.Width()) {
    CRect client;
    GetParent()->GetClientRect(&client);
    // With the box starting at 100, a text 80 wide and a client edge at 150, the right side
    // becomes 150, not 180. The box is not narrowed when the text gets shorter.
    m_Rect.right = std::min<LONG>(m_Rect.left + size.cx, client.right);
    MoveWindow(&m_Rect);
  }
}

LRESULT CInPlaceEdit::OnSysChar(WPARAM, LPARAM) { return 0; }

// Without this a dialog would take Tab, Enter and Escape for itself, and OnChar would not see
// them.
UINT CInPlaceEdit::OnGetDlgCode() { return DLGC_WANTALLKEYS; }

void CInPlaceEdit::OnKillFocus(CWnd* next) {
  CRichEditCtrl::OnKillFocus(next);
  EndEdit();
}

void CInPlaceEdit::EndEdit() {
  // The notification or the destruction below can take the focus away and come back here through
  // OnKillFocus; the owner must be told once.
  if (m_bAlreadyEnding) return;
  m_bAlreadyEnding = true;
  CStringW text = GetEditTextW();
  GridDispInfo info;
  info.hdr.hwndFrom = GetSafeHwnd();
  info.hdr.idFrom = UINT_PTR(GetDlgCtrlID());
  info.hdr.code = UINT(GVN_ENDLABELEDIT);
  info.item.mask = GVIF_TEXT | GVIF_PARAM;
  info.item.row = m_nRow;
  info.item.col = m_nColumn;
  info.item.strText = text;
  info.item.lParam = LPARAM(m_nLastChar);
  // The owner may destroy the window while handling the notification, which deletes this object.
  // The copied handle can still be tested then, while the members cannot.
  HWND self = m_hWnd;
  if (CWnd* owner = GetOwner()) owner->SendMessage(WM_NOTIFY, info.hdr.idFrom, reinterpret_cast<LPARAM>(&info));
  if (::IsWindow(self)) DestroyWindow();
}

CInPlaceEdit* CInPlaceEdit::Open(CWnd* parent, CRect& rect, DWORD style, UINT id, int row, int col, CStringW initText,
                                 UINT firstChar) {
  auto edit = std::make_unique<CInPlaceEdit>(parent, rect, style, id, row, col, std::move(initText), firstChar);
  if (!edit->m_ownedByWindow) return nullptr;
  return edit.release();
}

void CInPlaceEdit::PostNcDestroy() {
  CRichEditCtrl::PostNcDestroy();
  // A window made by Create owns the editor, as the class library has it;
  // one that failed to be made leaves it to Open.
  if (m_ownedByWindow) delete this;
}
