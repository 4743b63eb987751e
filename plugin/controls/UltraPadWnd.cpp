// The script editor's text, caret and input: the byte buffer and its line
// table, keys, characters, the clipboard, the mouse, scrolling and the
// completion list.
#include "controls/UltraPadWnd.h"

#include <algorithm>
#include <cstring>

#include "controls/UltraPadKeywords.h"
#include "win/System.h"
#include "win/Unicode.h"
#include "win/WinUser.h"
#include "win/WindowImpl.h"

// Holds the text as one string of UTF-8 bytes ending in CR LF, with a table of line starts and
// lengths over it. Caret and selection are pairs of line and byte column that index this table.
// Keys, characters, paste and the completion list change the bytes, SplitLines then rebuilds the
// table and scroll bars, and UpdateCaret scrolls the caret into view. RemoveBytes and InsertBytes
// leave the table stale, so the order of these calls matters. SetText must come before input,
// which the key-down, character and button-down handlers drop while the text is empty.
IMPLEMENT_DYNAMIC(CUltraPadWnd, CWnd)

BEGIN_MESSAGE_MAP(CUltraPadWnd, CWnd)
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_CHAR()
ON_WM_HSCROLL()
ON_WM_VSCROLL()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_MOUSEWHEEL()
ON_WM_SIZE()
ON_WM_SETFOCUS()
ON_WM_PAINT()
ON_MESSAGE(win::detail::WMX_USERSETTEXT, &CUltraPadWnd::OnUserSetText)
END_MESSAGE_MAP()

// A person's "set text" from the scripted responder (an answers file):
// the whole text is replaced, as selecting all and typing would.
LRESULT CUltraPadWnd::OnUserSetText(WPARAM wParam, LPARAM lParam) {
  // Refused with a wParam other than zero, without a text, or while the editor is disabled or
  // hidden, when a person could not type into it either.
  if (wParam != 0 || !lParam || !IsWindowEnabled() || !IsWindowVisible()) return win::detail::kUserInputRefused;
  const CStringA text = ToNarrow(CStringW(reinterpret_cast<const std::u16string*>(lParam)->c_str()));
  SetText(text.GetString(), text.GetLength());
  return win::detail::kUserInputTaken;
}

namespace {

constexpr int kCompletionId = 1001;

// '#' belongs to a word so that "#include" is one. Bytes from 0x80 up do not, so a double click on
// an accented letter selects that letter alone.
bool IsWordChar(unsigned char c) {
  return c == '#' || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z');
}
bool IsWhite(unsigned char c) { return c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// Lone LF line ends become CR LF, so that every line ends the one way.
std::string NormaliseLineEnds(const std::string& in) {
  // The bytes a LF b CR LF c become a CR LF b CR LF c; a lone CR stays as it is.
  std::string out;
  out.reserve(in.size() + in.size() / 8);
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n' && (i == 0 || in[i - 1] != '\r')) out += '\r';
    out += in[i];
  }
  return out;
}

// U+20AC needs three bytes: 0x20AC >> 12 gives E2, the middle six bits 82 and the last six AC.
// TypeCharacter joins surrogate pairs first, so no half of a pair arrives here.
std::string Utf8Of(char32_t cp) {
  std::string out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

}  // namespace

CUltraPadWnd::CUltraPadWnd() = default;

CUltraPadWnd::~CUltraPadWnd() {
  if (!m_caretHidden && m_caretMade) ::DestroyCaret();
  // A bitmap or font should not be deleted while a DC has it selected, so the old ones go back
  // before the DC and the bitmap are deleted.
  if (m_memDC.m_hDC) {
    if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
    if (m_oldFont) m_memDC.SelectObject(m_oldFont);
    m_memDC.DeleteDC();
  }
  m_bitmap.DeleteObject();
  if (m_completion.m_hWnd) m_completion.DestroyWindow();
  if (m_hWnd) DestroyWindow();
}

BOOL CUltraPadWnd::Create(DWORD exStyle, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // The font comes before the window, since a WM_SIZE sent during creation already selects and
  // measures it.
  m_font.CreatePointFont(m_fontSize, "Lucida Sans Typewriter");
  if (!CWnd::CreateEx(exStyle, nullptr, nullptr, style, rect, parent, id)) return FALSE;
  // The line height is known before the first paint or scroll divides by it.
  SplitLines();
  return TRUE;
}

// --- the text model ------------------------------------------------------

int CUltraPadWnd::OffsetOf(int line, int column) const {
  // A line out of range gives the end of the last line, before its break. The column is not
  // checked, and the table must match the text.
  if (line < 0 || line >= GetLineCount()) return m_lines.back().start + m_lines.back().length;
  return m_lines[line].start + column;
}

// Length in bytes of the character at an offset, read from its UTF-8 lead byte: E2 & F0 is E0, so
// 3. The result is at least 1, even past the end, so loops that advance by it come to an end.
int CUltraPadWnd::CharLength(int offset) const {
  const int size = GetTextLength();
  if (offset < 0 || offset >= size) return 1;
  auto c = static_cast<unsigned char>(m_text[offset]);
  int n = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
  if (n == 1) return 1;
  // A broken sequence counts its lead byte as a character of its own.
  for (int k = 1; k < n; ++k) {
    if (offset + k >= size || (static_cast<unsigned char>(m_text[offset + k]) & 0xC0) != 0x80) return 1;
  }
  return n;
}

// Steps back over up to three continuation bytes, then checks that the character found ends
// exactly at the offset. With C3 A9 and offset 2 it gives 0; with 'a' and a stray A9 the character
// at 0 is one byte long, so it gives 1.
int CUltraPadWnd::PreviousCharStart(int offset) const {
  if (offset <= 0) return 0;
  int back = offset - 1;
  for (int k = 0; k < 3 && back > 0 && (static_cast<unsigned char>(m_text[back]) & 0xC0) == 0x80; ++k) --back;
  return back + CharLength(back) == offset ? back : offset - 1;
}

// Clamps a column to the line and moves it back to the start of the character it falls into, so
// that an edit there does not split one: column 1 of a line that starts with C3 A9 becomes 0.
int CUltraPadWnd::SnapColumn(int line, int column) const {
  if (line < 0 || line >= GetLineCount()) return column;
  const Line& l = m_lines[line];
  column = std::clamp(column, 0, l.length);
  int c = 0;
  while (c < column) {
    int next = c + CharLength(l.start + c);
    if (next > column) break;
    c = next;
  }
  return c;
}

// The inverse of OffsetOf, searched from the last line back. An offset on a line break gives that
// line's end. The table must be up to date.
void CUltraPadWnd::LineAndColumnOf(int offset, int& line, int& column) const {
  line = 0;
  for (int i = GetLineCount() - 1; i >= 0; --i) {
    if (m_lines[i].start <= offset) {
      line = i;
      break;
    }
  }
  column = std::clamp(offset - m_lines[line].start, 0, m_lines[line].length);
}

std::string CUltraPadWnd::GetLine(int line) const {
  if (line < 0 || line >= GetLineCount()) return {};
  return m_text.substr(m_lines[line].start, m_lines[line].length);
}

void CUltraPadWnd::SetCaret(int line, int column) {
  m_caretLine = std::clamp(line, 0, GetLineCount() - 1);
  m_caretColumn = SnapColumn(m_caretLine, column);
  UpdateCaret();
}

void CUltraPadWnd::GetSelection(int& startLine, int& startColumn, int& endLine, int& endColumn) const {
  startLine = m_selStartLine, startColumn = m_selStartColumn, endLine = m_selEndLine, endColumn = m_selEndColumn;
}

void CUltraPadWnd::SetSelection(int startLine, int startColumn, int endLine, int endColumn) {
  m_selStartLine = startLine, m_selStartColumn = startColumn, m_selEndLine = endLine, m_selEndColumn = endColumn;
  if (m_hWnd) Invalidate(FALSE);
}

void CUltraPadWnd::ClearSelection() { m_selStartLine = m_selEndLine = m_selStartColumn = m_selEndColumn = -1; }

// A null text changes nothing, and a negative length means a NUL-terminated text. The caret is
// kept, as far as SplitLines finds room for it.
void CUltraPadWnd::SetText(const char* text, int length) {
  if (!text) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  m_text.assign(text, static_cast<size_t>(length));
  // Text that already ends a line keeps that break as the last one: adding
  // another would show, and save, a blank line that was never there.
  m_addedFinalBreak = m_text.size() < 2 || m_text.compare(m_text.size() - 2, 2, "\r\n") != 0;
  if (m_addedFinalBreak) m_text += "\r\n";
  SplitLines();
  if (m_hWnd) Invalidate(FALSE);
}

// Takes off the break that SetText added: "a" is stored with CR LF and comes back as "a", while a
// text given with its final break comes back with it.
std::string CUltraPadWnd::GetContent() const {
  return m_addedFinalBreak && m_text.size() >= 2 ? m_text.substr(0, m_text.size() - 2) : m_text;
}

void CUltraPadWnd::RemoveBytes(int offset, int count) {
  if (offset < 0 || count <= 0 || offset >= GetTextLength()) return;
  count = std::min(count, GetTextLength() - offset);
  m_text.erase(static_cast<size_t>(offset), static_cast<size_t>(count));
}

// Needs the final CR LF that SetText puts in: with fewer than two bytes the clamp's upper bound
// would be below its lower one. The table stays stale until SplitLines.
void CUltraPadWnd::InsertBytes(int offset, const std::string& bytes) {
  offset = std::clamp(offset, 0, GetTextLength() - 2);  // never after the final CR LF
  m_text.insert(static_cast<size_t>(offset), bytes);
}

void CUltraPadWnd::InsertText(const char* bytes, int length) {
  if (!bytes || length <= 0) return;
  InsertBytes(OffsetOf(m_caretLine, m_caretColumn), std::string(bytes, static_cast<size_t>(length)));
  SplitLines();
  if (m_hWnd) Invalidate(FALSE);
}

// The selection's byte range, its ends ordered; a start on a line's CR
// moves past the line break, which the selection keeps.
void CUltraPadWnd::OrderedSelection(int& startOffset, int& endOffset, int& firstLine, int& firstColumn) const {
  int l1 = m_selStartLine, c1 = m_selStartColumn, l2 = m_selEndLine, c2 = m_selEndColumn;
  if (l2 < l1 || (l2 == l1 && c2 < c1)) {
    std::swap(l1, l2);
    std::swap(c1, c2);
  }
  firstLine = l1, firstColumn = c1;
  startOffset = OffsetOf(l1, c1);
  endOffset = OffsetOf(l2, c2);
  if (startOffset < GetTextLength() && m_text[startOffset] == '\r') startOffset += 2;
  // The final CR LF is kept out of the range, as InsertBytes relies on it.
  endOffset = std::min(endOffset, GetTextLength() - 2);
}

void CUltraPadWnd::DeleteSelection() {
  if (!HasSelection() || (m_selStartLine == m_selEndLine && m_selStartColumn == m_selEndColumn)) return;
  int start, end, line, column;
  OrderedSelection(start, end, line, column);
  if (end > start) RemoveBytes(start, end - start);
  ClearSelection();
  SplitLines();
  // The caret goes to the front of the removed range, looked up in the rebuilt table, so
  // SplitLines has to run first.
  m_caretLine = std::clamp(line, 0, GetLineCount() - 1);
  m_caretColumn = SnapColumn(m_caretLine, column);
}

// --- widths and hit tests ------------------------------------------------

int CUltraPadWnd::ColumnToX(int line, int column) const {
  if (line < 0 || line >= GetLineCount()) return 0;
  const Line& l = m_lines[line];
  int x = 0, index = 0, previousTab = -1;
  for (int c = 0; c < std::min(column, l.length); c += CharLength(l.start + c), ++index) {
    if (m_text[l.start + c] != '\t') {
      x += m_charWidth;
      continue;
    }
    // A line's first tab, and a tab right after another, takes the full tab size. Others fill up
    // from the previous tab: at size 4, the bytes tab a b tab give d = 3, so the second tab is 4 -
    // 3 + 1 = 2 wide and ends at width 8.
    int widths = m_tabSize;
    if (previousTab >= 0 && previousTab != index - 1) {
      int d = (index - previousTab) % std::max(1, m_tabSize);
      widths = m_tabSize - d + (d != 0 ? 1 : 0);
    }
    x += widths * m_charWidth;
    previousTab = index;
  }
  return x;
}

int CUltraPadWnd::LineWidth(int line) const { return ColumnToX(line, m_lines[line].length); }

// Turns an x within the line, scroll position included, into the start column of a character. At 8
// pixels a character, x = 10 gives column 1, whose right edge is 16; beyond the text it gives the
// line's length.
int CUltraPadWnd::ColumnAtX(int line, int x) const {
  if (line < 0 || line >= GetLineCount()) return 0;
  const Line& l = m_lines[line];
  // The character under the point: the first whose right edge reaches it.
  for (int c = 0; c < l.length; c += CharLength(l.start + c)) {
    if (ColumnToX(line, c + CharLength(l.start + c)) >= x) return c;
  }
  return l.length;
}

int CUltraPadWnd::LineAtY(int y) const { return std::clamp(y / Step(), 0, GetLineCount() - 1); }

// --- the line table and scroll bars --------------------------------------

void CUltraPadWnd::MeasureFont() {
  // The memory DC has the font selected from OnSize on; before that the window DC borrows it for
  // the measurement.
  CDC* dc = m_memDC.m_hDC ? &m_memDC : nullptr;
  CClientDC windowDC(m_hWnd ? this : nullptr);
  CFont* old = nullptr;
  if (!dc) {
    dc = &windowDC;
    if (m_font.m_hObject) old = dc->SelectObject(&m_font);
  }
  CSize size = dc->GetTextExtent("A", 1);
  if (old) dc->SelectObject(old);
  // At least 1, as both measures serve as divisors in scrolling and hit tests.
  m_charWidth = size.cx > 0 ? size.cx : 1;
  m_lineHeight = size.cy > 0 ? size.cy : 1;
}

// Rebuilds the line table, pulls the caret into it and sets the scroll bars. Must follow a change
// of the bytes before lines or columns are used again. "ab" CR LF "c" CR LF gives {0, 2} and {4,
// 1}: breaks are not counted in the length, and no empty line follows the final one.
void CUltraPadWnd::SplitLines() {
  if (m_hWnd) SetRedraw(FALSE);
  MeasureFont();
  m_lines.clear();
  const int size = GetTextLength();
  for (int start = 0; start < size;) {
    const char* crlf = static_cast<const char*>(memmem(m_text.data() + start, size - start, "\r\n", 2));
    int next = crlf ? static_cast<int>(crlf - m_text.data()) + 2 : size;
    int length = next - start;
    if (crlf) length -= 2;
    else if (length > 0 && m_text[next - 1] == '\n') length -= 1;
    m_lines.push_back({start, length});
    start = next;
  }
  // At least one line exists after this, so the caret and m_lines.back() have something to index.
  if (m_lines.empty()) m_lines.push_back({0, 0});
  if (m_caretLine >= GetLineCount()) m_caretLine = GetLineCount() - 1;
  m_caretColumn = SnapColumn(m_caretLine, m_caretColumn);

  if (m_hWnd) {
    int widest = 0;
    for (int i = 0; i < GetLineCount(); ++i) widest = std::max(widest, LineWidth(i));
    const int total = GetLineCount() * m_lineHeight;
    RECT client;
    GetClientRect(&client);
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    SCROLLINFO h{};
    h.cbSize = sizeof h;
    h.fMask = SIF_RANGE | SIF_PAGE;
    h.nMin = 0;
    h.nMax = widest;
    int usable = cw - (cw < widest ? ::GetSystemMetrics(SM_CXVSCROLL) : 0);
    h.nPage = static_cast<UINT>(std::max(0, m_charWidth * (usable / CharStep() + 1)));
    // When the text fits, the old position would hide part of it with no bar to scroll back, so it
    // returns to 0.
    if (widest <= cw) {
      h.fMask |= SIF_POS;
      h.nPos = 0;
    }
    SetScrollInfo(SB_HORZ, &h);
    ShowScrollBar(SB_HORZ, widest > cw);
    SCROLLINFO v{};
    v.cbSize = sizeof v;
    v.fMask = SIF_RANGE | SIF_PAGE;
    v.nMin = 0;
    v.nMax = total;
    usable = ch - (ch < total ? ::GetSystemMetrics(SM_CYHSCROLL) : 0);
    // The page is a whole number of lines: 100 usable pixels and 15-pixel lines give 90.
    v.nPage = static_cast<UINT>(std::max(0, m_lineHeight * (usable / Step())));
    if (total <= ch) {
      v.fMask |= SIF_POS;
      v.nPos = 0;
    }
    SetScrollInfo(SB_VERT, &v);
    ShowScrollBar(SB_VERT, total > ch);
    SetRedraw(TRUE);
  }
}

// --- scrolling and the caret ---------------------------------------------

void CUltraPadWnd::Scroll(int bar, int position) {
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  GetScrollInfo(bar, &info);
  int step = bar == SB_VERT ? Step() : CharStep();
  position = std::max(info.nMin, position);
  // Rounded down to a whole step, 47 becoming 45 at a step of 15, so that drawn rows and caret
  // line up.
  position -= position % step;
  SetScrollPos(bar, position);
}

void CUltraPadWnd::EnsureVisible(int line, int column) {
  if (!m_hWnd || GetTextLength() <= 2) return;
  SetRedraw(FALSE);
  RECT client;
  GetClientRect(&client);
  int vpos = GetScrollPos(SB_VERT);
  int first = vpos / Step();
  int below = (vpos + client.bottom) / Step();  // the first line not wholly shown
  if (line < first) Scroll(SB_VERT, line * Step());
  else if (line >= below) Scroll(SB_VERT, vpos + (line - below + 1) * Step());
  if (line >= 0 && line < GetLineCount()) {
    int x = ColumnToX(line, column);
    int hpos = GetScrollPos(SB_HORZ);
    if (x > hpos + client.right) {
      Scroll(SB_HORZ, hpos + ((x - hpos - client.right) / CharStep() + 1) * CharStep());
    } else if (x < hpos) {
      Scroll(SB_HORZ, hpos - ((hpos - x) / CharStep() + 1) * CharStep());
    }
  }
  SetRedraw(TRUE);
  Invalidate(FALSE);
}

void CUltraPadWnd::PlaceCaret() {
  if (m_caretHidden || !m_hWnd) return;
  ::SetCaretPos(ColumnToX(m_caretLine, m_caretColumn) - GetScrollPos(SB_HORZ),
                m_caretLine * m_lineHeight - GetScrollPos(SB_VERT));
}

void CUltraPadWnd::UpdateCaret() {
  EnsureVisible(m_caretLine, m_caretColumn);
  PlaceCaret();
}

void CUltraPadWnd::CreateEditorCaret() {
  if (m_caretHidden) return;
  // A message queue has a single caret whose height is fixed when it is made, so a new line height
  // needs a new caret.
  if (m_caretMade) ::DestroyCaret();
  ::CreateCaret(m_hWnd, nullptr, 2, m_lineHeight);
  m_caretMade = true;
  PlaceCaret();
  ::ShowCaret(m_hWnd);
}

// One step is a line height down and a character width across; the line
// and page codes of both bars share their values (SB_LINEUP is
// SB_LINELEFT, and so on).
void CUltraPadWnd::ScrollByCode(int bar, UINT code, UINT pos) {
  // The list was placed for the old scroll position and would no longer stand at the caret.
  CloseCompletionList();
  SCROLLINFO info{};
  info.cbSize = sizeof info;
  GetScrollInfo(bar, &info);
  const int step = bar == SB_VERT ? Step() : CharStep();
  int p = info.nPos;
  switch (code) {
    case SB_LINEUP:
    case SB_PAGEUP: p = std::max(info.nMin, p - step); break;
    case SB_LINEDOWN:
    case SB_PAGEDOWN:
      // The last position is nMax less a page: with 300, 90 and a step of 15, 195 moves on to 210,
      // and 210 stays.
      if (p + step <= info.nMax - static_cast<int>(info.nPage)) p += step;
      break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: p = static_cast<int>(pos) - static_cast<int>(pos) % step; break;
    default: break;
  }
  SetScrollPos(bar, p);
  PlaceCaret();
  Invalidate(FALSE);
}

void CUltraPadWnd::OnVScroll(UINT code, UINT pos, CScrollBar*) { ScrollByCode(SB_VERT, code, pos); }

void CUltraPadWnd::OnHScroll(UINT code, UINT pos, CScrollBar*) { ScrollByCode(SB_HORZ, code, pos); }

BOOL CUltraPadWnd::OnMouseWheel(UINT, short delta, CPoint) {
  CloseCompletionList();
  if (delta > 0) OnVScroll(SB_LINEUP, 0, nullptr);
  else if (delta < 0) OnVScroll(SB_LINEDOWN, 0, nullptr);
  return TRUE;
}

// OnPaint covers the whole client area, so erasing it first would add flicker.
BOOL CUltraPadWnd::OnEraseBkgnd(CDC*) { return FALSE; }

BOOL CUltraPadWnd::OnSetCursor(CWnd* wnd, UINT hitTest, UINT message) {
  if (hitTest == HTCLIENT && !m_completion.m_hWnd) {
    ::SetCursor(::LoadCursor(nullptr, IDC_IBEAM));
    return TRUE;
  }
  return CWnd::OnSetCursor(wnd, hitTest, message);
}

void CUltraPadWnd::OnSize(UINT type, int cx, int cy) {
  CWnd::OnSize(type, cx, cy);
  if (m_memDC.m_hDC) {
    if (m_oldBitmap) m_memDC.SelectObject(m_oldBitmap);
    if (m_oldFont) m_memDC.SelectObject(m_oldFont);
    m_memDC.DeleteDC();
    m_bitmap.DeleteObject();
    m_oldBitmap = nullptr;
    m_oldFont = nullptr;
  }
  CClientDC dc(this);
  m_memDC.CreateCompatibleDC(&dc);
  // Made from the window's DC: a fresh memory DC holds a monochrome bitmap, and one compatible
  // with it would have no colours. A minimised window reports size 0, hence the minimum of 1.
  m_bitmap.CreateCompatibleBitmap(&dc, std::max(cx, 1), std::max(cy, 1));
  m_oldBitmap = m_memDC.SelectObject(&m_bitmap);
  if (m_font.m_hObject) m_oldFont = m_memDC.SelectObject(&m_font);
  SplitLines();
  CreateEditorCaret();
}

void CUltraPadWnd::OnSetFocus(CWnd* old) {
  CWnd::OnSetFocus(old);
  CreateEditorCaret();
}

// --- keys ----------------------------------------------------------------

void CUltraPadWnd::OnKeyDown(UINT key, UINT repeat, UINT flags) {
  if (m_text.empty()) return;
  bool keepSelection = false;
  // An open list gets the keys, and the caret stays at the prefix the list was made for.
  if (m_completion.m_hWnd) {
    m_completion.SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    keepSelection = key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
  } else {
    const bool moves =
        key == VK_END || key == VK_HOME || key == VK_LEFT || key == VK_RIGHT || key == VK_UP || key == VK_DOWN;
    switch (key) {
      case VK_SHIFT:
        // Holding Shift repeats this message; the test keeps the selection's start at the caret of
        // the first press.
        if (!m_shiftHeld) {
          m_selStartLine = m_selEndLine = m_caretLine;
          m_selStartColumn = m_selEndColumn = m_caretColumn;
        }
        m_shiftHeld = true;
        break;
      case VK_CONTROL: m_ctrlHeld = true; break;
      case VK_END:
      case VK_HOME:
      case VK_LEFT:
      case VK_RIGHT:
      case VK_UP:
      case VK_DOWN: MoveCaretForKey(key); break;
      case VK_DELETE:
        DeleteForward();
        SplitLines();
        keepSelection = true;
        break;
      // The WM_CHAR that follows lets Backspace delete the selection, so it has to survive this
      // message.
      case VK_BACK: keepSelection = true; break;
      default:
        // Typing replaces the selection, which goes before the character arrives in OnChar. With
        // Ctrl held it stays, for Ctrl+C to copy.
        if (!m_ctrlHeld) DeleteSelection();
        break;
    }
    if (moves && m_shiftHeld) {
      m_selEndLine = m_caretLine;
      m_selEndColumn = m_caretColumn;
    }
  }
  if (!(m_shiftHeld || m_ctrlHeld || keepSelection)) ClearSelection();
  UpdateCaret();
  Invalidate(FALSE);
}

// The arrows step a character or a line, crossing line ends; Home and End go
// to the ends of the caret's line.
void CUltraPadWnd::MoveCaretForKey(UINT key) {
  switch (key) {
    case VK_END: m_caretColumn = m_lines[m_caretLine].length; break;
    case VK_HOME: m_caretColumn = 0; break;
    case VK_LEFT:
      if (m_caretColumn > 0) {
        int offset = OffsetOf(m_caretLine, m_caretColumn);
        m_caretColumn -= offset - PreviousCharStart(offset);
      } else if (m_caretLine > 0) {
        --m_caretLine;
        m_caretColumn = m_lines[m_caretLine].length;
      }
      break;
    case VK_RIGHT:
      if (m_caretColumn < m_lines[m_caretLine].length) {
        m_caretColumn =
            std::min(m_lines[m_caretLine].length, m_caretColumn + CharLength(OffsetOf(m_caretLine, m_caretColumn)));
      } else if (m_caretLine + 1 < GetLineCount()) {
        ++m_caretLine;
        m_caretColumn = 0;
      }
      break;
    case VK_UP:
      if (m_caretLine > 0) {
        --m_caretLine;
        // The byte column may fall inside a longer character of the new line.
        m_caretColumn = SnapColumn(m_caretLine, m_caretColumn);
      } else {
        m_caretColumn = 0;
      }
      break;
    case VK_DOWN:
      if (m_caretLine + 1 < GetLineCount()) {
        ++m_caretLine;
        m_caretColumn = SnapColumn(m_caretLine, m_caretColumn);
      } else {
        m_caretColumn = m_lines[m_caretLine].length;
      }
      break;
    default: break;
  }
}

// Deletes the selection, or else the character (or line break) after the
// caret.
void CUltraPadWnd::DeleteForward() {
  if (HasSelection()) {
    DeleteSelection();
    return;
  }
  int offset = OffsetOf(m_caretLine, m_caretColumn);
  // The final CR LF cannot be deleted.
  if (offset < GetTextLength() - 2) {
    if (m_text.compare(static_cast<size_t>(offset), 2, "\r\n") == 0) {
      RemoveBytes(offset, 2);
      // The table still describes the text before the break went, so this length is the column
      // where the two lines join.
      m_caretColumn = m_lines[m_caretLine].length;
    } else {
      RemoveBytes(offset, CharLength(offset));
    }
  }
}

void CUltraPadWnd::OnKeyUp(UINT key, UINT repeat, UINT flags) {
  if (key == VK_SHIFT) {
    if (m_completion.m_hWnd) m_completion.SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    else m_shiftHeld = false;
  } else if (key == VK_CONTROL) {
    if (m_completion.m_hWnd) m_completion.SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, flags));
    else m_ctrlHeld = false;
  }
}

// --- characters ----------------------------------------------------------

void CUltraPadWnd::OnChar(UINT ch, UINT, UINT) {
  if (m_text.empty()) return;
  switch (ch) {
    case 1:  // Ctrl+A
      m_selStartLine = 0, m_selStartColumn = 0;
      m_selEndLine = GetLineCount() - 1;
      m_selEndColumn = m_lines.back().length;
      break;
    case 3:  // Ctrl+C
      CopySelection();
      break;
    case 8:  // Backspace
      Backspace();
      break;
    case 13:  // Enter
      EnterLineOrCompletion();
      break;
    case 22:  // Ctrl+V
      Paste();
      break;
    case 27:  // Esc
      CloseCompletionList();
      break;
    default:
      if (!TypeCharacter(ch)) return;
      break;
  }
  SplitLines();
  UpdateCaret();
  Invalidate(FALSE);
}

// Deletes the selection, or else the character (or line break) before the
// caret; an open completion list follows the shorter prefix.
void CUltraPadWnd::Backspace() {
  // Pressing Shift sets an empty selection; it must not stop the character before the caret from
  // being deleted.
  bool selected = HasSelection() && (m_selStartLine != m_selEndLine || m_selStartColumn != m_selEndColumn);
  if (selected) {
    DeleteSelection();
  } else {
    int offset = OffsetOf(m_caretLine, m_caretColumn);
    if (offset > 0) {  // nothing stands before the first byte
      if (m_text[offset - 1] == '\n' && offset >= 2 && m_text[offset - 2] == '\r') {
        // Joins the line to the one before; the caret stays where that
        // one ended.
        int previous = m_caretLine - 1;
        int end = previous >= 0 ? m_lines[previous].length : 0;
        RemoveBytes(offset - 2, 2);
        m_caretLine = std::max(0, previous);
        m_caretColumn = end;
      } else {
        // A lone LF, like any other character, goes alone.
        int start = PreviousCharStart(offset);
        RemoveBytes(start, offset - start);
        m_caretColumn = std::max(0, m_caretColumn - (offset - start));
      }
    }
  }
  if (m_completion.m_hWnd) {
    CloseCompletionList();
    SplitLines();
    ShowCompletionList();
  }
}

// With the completion list open Enter takes the chosen word; otherwise it
// breaks the line.
void CUltraPadWnd::EnterLineOrCompletion() {
  if (!m_completion.m_hWnd) {
    InsertText("\r\n", 2);
    ++m_caretLine;
    m_caretColumn = 0;
    return;
  }
  CStringA word;
  int index = m_completion.GetCurSel();
  if (index >= 0) m_completion.GetText(index, word);
  CloseCompletionList();
  if (word.IsEmpty()) return;  // nothing chosen: the prefix stays
  DeleteSelection();
  // The completion replaces the prefix it was chosen for.
  int start, end;
  CompletionPrefix(start, end);
  RemoveBytes(start, end - start);
  SplitLines();
  // If "wh" was removed, the caret goes to where it began; "while" is inserted there and the caret
  // moves five bytes on.
  LineAndColumnOf(start, m_caretLine, m_caretColumn);
  InsertText(word, word.GetLength());
  m_caretColumn += word.GetLength();
}

// Inserts a typed character (Ctrl plus a key opens the completion list
// instead). Returns false while half of a surrogate pair is pending or
// dropped, when nothing changed.
bool CUltraPadWnd::TypeCharacter(UINT ch) {
  if (m_ctrlHeld) {
    // OnKeyUp leaves these flags alone while the list is open, so a release then would be missed
    // and the key would seem held.
    m_shiftHeld = m_ctrlHeld = false;
    ShowCompletionList();
    return true;
  }
  // Characters arrive as UTF-16 units; a pair makes one character.
  char32_t cp = ch;
  if (ch >= 0xD800 && ch <= 0xDBFF) {
    m_highSurrogate = static_cast<char16_t>(ch);
    return false;
  }
  if (ch >= 0xDC00 && ch <= 0xDFFF) {
    if (!m_highSurrogate) return false;
    // D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    cp = 0x10000 + ((static_cast<char32_t>(m_highSurrogate) - 0xD800) << 10) + (ch - 0xDC00);
  }
  m_highSurrogate = 0;
  std::string bytes = Utf8Of(cp);
  InsertBytes(OffsetOf(m_caretLine, m_caretColumn), bytes);
  m_caretColumn += static_cast<int>(bytes.size());
  // The list is built anew for the longer prefix, which CompletionPrefix reads through the table,
  // so SplitLines comes in between.
  if (m_completion.m_hWnd) {
    CloseCompletionList();
    SplitLines();
    ShowCompletionList();
  }
  return true;
}

void CUltraPadWnd::CopySelection() {
  if (!HasSelection()) return;
  int start, end, line, column;
  OrderedSelection(start, end, line, column);
  int length = std::max(0, end - start);
  // One byte more for the NUL that ends CF_TEXT.
  HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, static_cast<size_t>(length) + 1);
  if (!block) return;
  char* p = static_cast<char*>(::GlobalLock(block));
  std::memcpy(p, m_text.data() + start, static_cast<size_t>(length));
  p[length] = 0;
  ::GlobalUnlock(block);
  // The system owns the block once SetClipboardData has taken it; if the clipboard cannot be
  // opened, the block is still to be freed here.
  if (!::OpenClipboard(m_hWnd)) {
    ::GlobalFree(block);
    return;
  }
  ::EmptyClipboard();
  ::SetClipboardData(CF_TEXT, block);
  ::CloseClipboard();
}

void CUltraPadWnd::Paste() {
  DeleteSelection();
  if (!::OpenClipboard(m_hWnd)) return;
  std::string bytes;
  // The handle belongs to the clipboard: it is read before CloseClipboard and not freed.
  if (HANDLE h = ::GetClipboardData(CF_UNICODETEXT)) {
    const auto* w = static_cast<const char16_t*>(::GlobalLock(h));
    size_t n = 0;
    // The block's size bounds the search in case no NUL ends the text.
    size_t cap = ::GlobalSize(h) / sizeof(char16_t);
    while (n < cap && w[n]) ++n;
    bytes = win::unicode::Utf16ToUtf8(std::u16string_view(w, n));
    ::GlobalUnlock(h);
  } else {
    for (UINT format : {static_cast<UINT>(CF_TEXT), static_cast<UINT>(CF_OEMTEXT)}) {
      HANDLE block = ::GetClipboardData(format);
      if (!block) continue;
      const auto* s = static_cast<const char*>(::GlobalLock(block));
      bytes.assign(s, strnlen(s, ::GlobalSize(block)));
      ::GlobalUnlock(block);
      break;
    }
  }
  ::CloseClipboard();
  bytes = NormaliseLineEnds(bytes);
  if (!bytes.empty()) InsertText(bytes.data(), static_cast<int>(bytes.size()));
}

// --- completion ----------------------------------------------------------

void CUltraPadWnd::CompletionPrefix(int& start, int& end) const {
  // With the caret after "x = wh", start is 4 and end 6. One word character after the caret is
  // taken in too, and start does not leave the line.
  end = OffsetOf(m_caretLine, m_caretColumn);
  if (end < GetTextLength() && IsWordChar(static_cast<unsigned char>(m_text[end]))) ++end;
  start = OffsetOf(m_caretLine, m_caretColumn);
  int lineStart = OffsetOf(m_caretLine, 0);
  while (start > lineStart && IsWordChar(static_cast<unsigned char>(m_text[start - 1]))) --start;
}

void CUltraPadWnd::CloseCompletionList() {
  if (m_completion.m_hWnd) m_completion.DestroyWindow();
}

void CUltraPadWnd::ShowCompletionList() {
  CloseCompletionList();
  int x = ColumnToX(m_caretLine, m_caretColumn) - GetScrollPos(SB_HORZ);
  int y = m_caretLine * m_lineHeight - GetScrollPos(SB_VERT) + m_lineHeight;
  if (!m_completion.Create(
          WS_CHILD | WS_VISIBLE | WS_BORDER | WS_VSCROLL | WS_HSCROLL | LBS_NOTIFY | LBS_SORT | LBS_WANTKEYBOARDINPUT,
          CRect(x, y, x + 100, y + 200), this, kCompletionId))
    return;
  m_completion.SetFont(&m_font);
  int start, end;
  CompletionPrefix(start, end);
  std::string prefix = m_text.substr(static_cast<size_t>(start), static_cast<size_t>(end - start));
  for (const auto* table : {&m_keywords, &m_constants}) {
    for (const auto& word : *table) {
      // An empty prefix fits every word. A list without a match is destroyed again below.
      if (word.compare(0, prefix.size(), prefix) == 0) m_completion.AddString(word.c_str());
    }
  }
  if (m_completion.GetCount() == 0) {
    m_completion.DestroyWindow();
    return;
  }
  m_completion.ShowWindow(SW_SHOW);
  m_completion.SetCurSel(0);
}

// --- the mouse -----------------------------------------------------------

void CUltraPadWnd::MoveCaretToPoint(CPoint point) {
  // The captured mouse can leave the window to the top or left; negative coordinates count as 0.
  int line = LineAtY(std::max(0L, static_cast<long>(point.y)) + GetScrollPos(SB_VERT));
  int column = ColumnAtX(line, std::max(0L, static_cast<long>(point.x)) + GetScrollPos(SB_HORZ));
  m_caretLine = line;
  m_caretColumn = column;
}

void CUltraPadWnd::OnLButtonDown(UINT, CPoint point) {
  if (m_text.empty()) return;
  CloseCompletionList();
  SetCapture();
  MoveCaretToPoint(point);
  if (!m_shiftHeld) {
    m_selStartLine = m_caretLine;
    m_selStartColumn = m_caretColumn;
  }
  m_selEndLine = m_caretLine;
  m_selEndColumn = m_caretColumn;
  PlaceCaret();
  Invalidate(FALSE);
}

void CUltraPadWnd::OnMouseMove(UINT flags, CPoint point) {
  // No start means there is no drag to follow.
  if (!(flags & MK_LBUTTON) || m_selStartLine < 0) return;
  MoveCaretToPoint(point);
  m_selEndLine = m_caretLine;
  m_selEndColumn = m_caretColumn;
  PlaceCaret();
  Invalidate(FALSE);
}

void CUltraPadWnd::OnLButtonUp(UINT, CPoint) {
  ::ReleaseCapture();
  // A click without a drag leaves start equal to end, which is no selection.
  if (m_selStartLine == m_selEndLine && m_selStartColumn == m_selEndColumn) ClearSelection();
  Invalidate(FALSE);
}

void CUltraPadWnd::OnLButtonDblClk(UINT, CPoint point) {
  MoveCaretToPoint(point);
  const Line& l = m_lines[m_caretLine];
  int offset = OffsetOf(m_caretLine, m_caretColumn);
  // At the end of a line this reads its line break, which the final CR LF guarantees even on the
  // last line.
  auto c = static_cast<unsigned char>(m_text[offset]);
  if (m_caretColumn >= l.length || IsWhite(c)) {
    ClearSelection();
  } else if (IsWordChar(c)) {
    // Widens both ways from the clicked byte within the line: a click on 'c' in "a bcd e" selects
    // 2 to 5.
    int from = m_caretColumn, to = m_caretColumn;
    while (from > 0 && IsWordChar(static_cast<unsigned char>(m_text[l.start + from - 1]))) --from;
    while (to < l.length && IsWordChar(static_cast<unsigned char>(m_text[l.start + to]))) ++to;
    SetSelection(m_caretLine, from, m_caretLine, to);
  } else {
    SetSelection(m_caretLine, m_caretColumn, m_caretLine, m_caretColumn + CharLength(offset));
  }
  if (HasSelection()) m_caretColumn = m_selEndColumn;
  PlaceCaret();
  Invalidate(FALSE);
}
