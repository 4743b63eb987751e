// The script editor's drawing: visible lines with syntax colouring, note
// and separator lines, and the selection.
#include <algorithm>
#include <cstring>

#include "controls/UltraPadKeywords.h"
#include "controls/UltraPadWnd.h"
#include "win/WinUser.h"

namespace {

// Paints the editor into a memory DC and copies the finished picture to the window.
// DrawVisibleLines first runs ScanLine over the lines above the view, then draws the visible ones
// through DrawLine, which has ColourLine and ColourToken fill a colour per byte and
// DrawLineCharacters put the characters out. The block-comment and string flags are members
// carried from line to line, so lines must be taken in order from the top. The word lists and
// colours come from SetSyntaxType, SetKeywords and SetConstants.
constexpr COLORREF kText = RGB(0, 0, 0);
constexpr COLORREF kSelectedText = RGB(255, 255, 255);
constexpr COLORREF kSelectedBack = RGB(0, 0, 0);

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Where a word's first occurrence in a token counts, or npos.
size_t FindWord(const std::string& token, const std::string& word, bool testBefore) {
  // Digits and underscores do not count as letters: "int" is found in "int3" and "(int", but not
  // in "print" when testBefore is set. The first occurrence alone is tested.
  size_t at = token.find(word);
  if (at == std::string::npos || word.empty()) return std::string::npos;
  size_t after = at + word.size();
  if (after < token.size() && IsLetter(static_cast<unsigned char>(token[after]))) return std::string::npos;
  if (testBefore && at > 0 && IsLetter(static_cast<unsigned char>(token[at - 1]))) return std::string::npos;
  return at;
}

// A null marker means the language has no such comment; StartsWith then answers false.
struct Syntax {
  const char* lineComment;
  const char* blockOpen;
  const char* blockClose;
};

Syntax SyntaxOf(int type) {
  switch (type) {
    case 1:
    case 2:
    case 4: return {"//", "/*", "*/"};
    case 3: return {nullptr, "<!--", "-->"};
    case 5: return {"--", "/*", "*/"};
    case 6:
      // "*/" closes a block as in the other languages, so a comment cannot
      // swallow the rest of a control file.
      return {"//", "/*", "*/"};
    default: return {nullptr, nullptr, nullptr};
  }
}

bool StartsWith(const std::string& s, const char* prefix) {
  return prefix && s.compare(0, std::strlen(prefix), prefix) == 0;
}

}  // namespace

// Splits a list at ';'. Empty pieces are dropped and a last word without ';' still counts, so
// "a;;b" gives a and b. A negative length means a NUL-terminated list, and a null list empties the
// words. Case-insensitive words are stored in lower case, because ColourToken lowers the token
// before it compares.
void CUltraPadWnd::SetWordList(std::vector<std::string>& words, const char* list, int length, bool caseSensitive) {
  words.clear();
  if (!list) return;
  if (length < 0) length = static_cast<int>(std::strlen(list));
  std::string all(list, static_cast<size_t>(length));
  for (size_t start = 0; start < all.size();) {
    size_t end = all.find(';', start);
    if (end == std::string::npos) end = all.size();
    if (end > start) {
      std::string w = all.substr(start, end - start);
      words.push_back(caseSensitive ? w : Lower(w));
    }
    start = end + 1;
  }
}

void CUltraPadWnd::SetKeywords(const char* list, int length, bool caseSensitive) {
  m_keywordsCaseSensitive = caseSensitive;
  SetWordList(m_keywords, list, length, caseSensitive);
}

void CUltraPadWnd::SetConstants(const char* list, int length, bool caseSensitive) {
  m_constantsCaseSensitive = caseSensitive;
  SetWordList(m_constants, list, length, caseSensitive);
}

// Loads the built-in lists and colours for types 1 to 6, replacing earlier keywords, so a caller's
// own lists must be set afterwards. Other types keep the present lists and colours but get no
// comment colouring, since SyntaxOf has no markers for them.
void CUltraPadWnd::SetSyntaxType(int type) {
  using namespace ultrapad;
  m_syntaxType = type;
  struct Table {
    const char* keywords;
    bool keywordCase;
    const char* constants;
    bool constantCase;
  };
  static const Table tables[] = {
      {kKeywords1, true, nullptr, true},       {kKeywords2, true, kConstants2, true},
      {kKeywords3, false, nullptr, false},     {kKeywords4, false, kConstants4, false},
      {kKeywords5, false, kConstants5, false}, {kKeywords6, true, kConstants6, true},
  };
  if (type >= 1 && type <= 6) {
    const Table& t = tables[type - 1];
    SetKeywords(t.keywords, -1, t.keywordCase);
    if (t.constants) SetConstants(t.constants, -1, t.constantCase);
    m_keywordColor = type == 6 ? RGB(200, 0, 200) : RGB(0, 0, 255);
    m_constantColor = type == 6 ? RGB(0, 0, 235) : RGB(128, 128, 128);
    m_commentColor = RGB(0, 128, 0);
    m_stringColor = type == 6 ? RGB(200, 21, 21) : RGB(163, 21, 21);
  }
  if (m_hWnd) Invalidate(FALSE);
}

// Drawing off screen and copying once avoids flicker. The memory DC is made in OnSize; until then
// nothing is painted.
void CUltraPadWnd::OnPaint() {
  CPaintDC dc(this);
  if (!m_memDC.m_hDC) return;
  RECT client;
  GetClientRect(&client);
  m_memDC.FillSolidRect(&client, m_backgroundColor);
  DrawVisibleLines(&m_memDC);
  dc.BitBlt(0, 0, client.right, client.bottom, &m_memDC, 0, 0, SRCCOPY);
}

void CUltraPadWnd::SelectedColumns(int line, int left, int right, int& from, int& to) const {
  from = to = -1;
  if (!HasSelection()) return;
  int l1 = m_selStartLine, c1 = m_selStartColumn, l2 = m_selEndLine, c2 = m_selEndColumn;
  if (l2 < l1 || (l2 == l1 && c2 < c1)) {
    std::swap(l1, l2);
    std::swap(c1, c2);
  }
  if (line < l1 || line > l2) return;
  if (l1 == l2) from = std::max(left, c1), to = std::min(right, c2);
  else if (line == l1) from = std::max(left, c1), to = right;
  else if (line == l2) from = left, to = std::min(right, c2);
  else from = left, to = right;
  if (from >= to) from = to = -1;
}

void CUltraPadWnd::DrawVisibleLines(CDC* dc) {
  m_inBlockComment = m_inString = false;
  RECT client;
  GetClientRect(&client);
  const int vpos = GetScrollPos(SB_VERT), hpos = GetScrollPos(SB_HORZ);
  const int last = GetLineCount() - 1;
  const int first = std::min((vpos + client.top) / Step(), last);
  const int end = std::min((client.bottom + vpos - client.top) / Step(), last);
  // A comment or string opened above the view still colours it, so the lines above are scanned
  // from the top at each paint.
  for (int i = 0; i < first; ++i) ScanLine(i);
  CFont* oldFont = m_font.m_hObject ? dc->SelectObject(&m_font) : nullptr;
  for (int i = first; i <= end; ++i) {
    // Rows are placed relative to the first visible line, while PlaceCaret subtracts the scroll
    // position; the two agree when that position is a multiple of the line height, which Scroll
    // rounds to.
    RECT rect{-hpos, (i - first) * m_lineHeight, client.right, (i - first + 1) * m_lineHeight};
    int from, to;
    SelectedColumns(i, ColumnAtX(i, hpos), ColumnAtX(i, hpos + client.right), from, to);
    std::string bytes = GetLine(i);
    if (m_lineDrawHook) m_lineDrawHook(dc, bytes.data(), static_cast<int>(bytes.size()), rect, from, to);
    else DrawLine(dc, i, rect, from, to);
  }
  if (oldFont) dc->SelectObject(oldFont);
}

// Splits a line into tokens and the white space between them; `token`
// gets each token with its first column, `space` each space or tab.
template <typename TokenFn, typename SpaceFn>
static void ForEachToken(const std::string& line, TokenFn token, SpaceFn space) {
  // "a,b c" gives the tokens "a," at 0, "b" at 2 and "c" at 4, with a space at 3.
  for (size_t i = 0; i < line.size();) {
    if (line[i] == ' ' || line[i] == '\t') {
      space(static_cast<int>(i));
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') {
      if (line[j++] == ',') break;  // a comma ends its token
    }
    token(static_cast<int>(i), line.substr(i, j - i));
    i = j;
  }
}

// Moves the comment and string flags over a line without drawing. A change to the flag rules in
// ColourLine or ColourToken has to be made here too, or colours would depend on how far the view
// is scrolled.
void CUltraPadWnd::ScanLine(int line) {
  const Syntax syntax = SyntaxOf(m_syntaxType);
  bool lineComment = false;
  ForEachToken(
      GetLine(line),
      [&](int, const std::string& token) {
        if (lineComment) return;
        if (m_inBlockComment) {
          if (StartsWith(token, syntax.blockClose)) m_inBlockComment = false;
          return;
        }
        if (StartsWith(token, syntax.lineComment)) {
          lineComment = true;
          return;
        }
        if (StartsWith(token, syntax.blockOpen)) {
          m_inBlockComment = true;
          return;
        }
        size_t s = token.find_first_of("\"'{");
        size_t e = s == std::string::npos ? std::string::npos : token.find_last_of("\"'}");
        // A lone quote is found by both searches, so e equals s and there is no closing mark: a
        // token with a quote in front alone opens a string, while one quoted at both ends is
        // complete in itself.
        if (e != std::string::npos && e <= s) e = std::string::npos;
        if (!m_inString) {
          if (s != std::string::npos && e == std::string::npos) m_inString = true;
        } else if (e == std::string::npos && s != std::string::npos) {
          m_inString = false;
        }
      },
      [](int) {});
}

// Colours bytes [from, to) of a line, clipped to the line.
static void PaintColumns(std::vector<COLORREF>& colour, int from, int to, COLORREF c) {
  const int length = static_cast<int>(colour.size());
  for (int k = std::max(0, from); k < std::min(length, to); ++k) colour[k] = c;
}

void CUltraPadWnd::DrawLine(CDC* dc, int line, const RECT& rect, int selStart, int selEnd) {
  const std::string bytes = GetLine(line);
  const int length = static_cast<int>(bytes.size());
  // The band goes in first, because the characters are drawn over it with a transparent
  // background.
  if (length >= 3 && bytes.compare(0, 3, "///") == 0) dc->FillSolidRect(&rect, m_noteLineColor);

  // Colour of each byte, then each character drawn at its own column.
  std::vector<COLORREF> colour(static_cast<size_t>(length), kText);
  std::vector<bool> drawn(static_cast<size_t>(length), false);
  ColourLine(bytes, colour, drawn);
  const int x = DrawLineCharacters(dc, line, bytes, colour, drawn, rect, selStart, selEnd);

  if (length >= 3 && bytes[0] == '<') {
    CPen pen(PS_DASH, 1, m_separatorColor);
    CPen* old = dc->SelectObject(&pen);
    int y = (rect.top + rect.bottom) / 2 + 1;
    dc->MoveTo(x + m_charWidth / 3, y);
    dc->LineTo(rect.right, y);
    dc->SelectObject(old);
  }
}

// Marks the bytes of tokens as drawn and colours comments, carrying the
// block-comment and string state over from line to line.
void CUltraPadWnd::ColourLine(const std::string& bytes, std::vector<COLORREF>& colour, std::vector<bool>& drawn) {
  const Syntax syntax = SyntaxOf(m_syntaxType);
  bool lineComment = false;
  ForEachToken(
      bytes,
      [&](int at, const std::string& token) {
        const int n = static_cast<int>(token.size());
        for (int k = at; k < at + n; ++k) drawn[k] = true;
        // lineComment lasts for this line, m_inBlockComment until a token starts with the closing
        // marker; that token still takes the comment colour.
        bool comment = lineComment;
        if (!comment && m_inBlockComment) {
          comment = true;
          if (StartsWith(token, syntax.blockClose)) m_inBlockComment = false;
        } else if (!comment && StartsWith(token, syntax.lineComment)) {
          comment = lineComment = true;
        } else if (!comment && StartsWith(token, syntax.blockOpen)) {
          comment = m_inBlockComment = true;
        }
        if (comment) {
          PaintColumns(colour, at, at + n, m_commentColor);
          return;
        }
        ColourToken(token, at, colour);
      },
      [](int) {});
}

// Colours the keywords, the first constant and the quoted parts of a token
// outside comments.
void CUltraPadWnd::ColourToken(const std::string& token, int at, std::vector<COLORREF>& colour) {
  const int n = static_cast<int>(token.size());
  // These types let a letter stand right before a keyword: in type 3, "x<b>" has "<b>" found at 1
  // and coloured.
  const bool typeSkipsBefore = m_syntaxType == 3 || m_syntaxType == 6;
  const std::string keyed = m_keywordsCaseSensitive ? token : Lower(token);
  // Later painting wins: keywords first, then one constant, then quoted parts, so "int" inside
  // quotes ends in the string colour.
  for (const auto& word : m_keywords) {
    size_t w = FindWord(keyed, word, !typeSkipsBefore);
    if (w != std::string::npos)
      PaintColumns(colour, at + static_cast<int>(w), at + static_cast<int>(w + word.size()), m_keywordColor);
  }
  const std::string constant = m_constantsCaseSensitive ? token : Lower(token);
  for (const auto& word : m_constants) {
    size_t w = FindWord(constant, word, true);
    if (w != std::string::npos) {
      PaintColumns(colour, at + static_cast<int>(w), at + static_cast<int>(w + word.size()), m_constantColor);
      break;
    }
  }
  size_t s = token.find_first_of("\"'{");
  size_t e = s == std::string::npos ? std::string::npos : token.find_last_of("\"'}");
  if (e != std::string::npos && e <= s) e = std::string::npos;
  const int S = s == std::string::npos ? -1 : static_cast<int>(s);
  const int E = e == std::string::npos ? -1 : static_cast<int>(e);
  if (!m_inString) {
    if (S >= 0) {
      // For x="ab" S is 2 and E is 5, so four bytes are coloured. With no closing mark the colour
      // runs to the token's end and the string stays open for the next token.
      PaintColumns(colour, at + S, E >= 0 ? at + E + 1 : at + n, m_stringColor);
      if (E < 0) m_inString = true;
    }
  } else if (E >= 0) {
    PaintColumns(colour, at + S, at + E + 1, m_stringColor);
  } else if (S >= 0) {
    PaintColumns(colour, at, at + S + 1, m_stringColor);
    m_inString = false;
  } else {
    PaintColumns(colour, at, at + n, m_stringColor);
  }
}

// Characters one width each (a tab by the tab rule), selected ones white
// on black; spaces and tabs are drawn only when selected. Returns the x
// after the last character.
int CUltraPadWnd::DrawLineCharacters(CDC* dc, int line, const std::string& bytes, const std::vector<COLORREF>& colour,
                                     const std::vector<bool>& drawn, const RECT& rect, int selStart, int selEnd) {
  const int length = static_cast<int>(bytes.size());
  dc->SetBkMode(TRANSPARENT);
  int x = rect.left;
  for (int c = 0; c < length;) {
    const int charLength = CharLength(m_lines[line].start + c);
    // ColumnToX also places the caret, so characters, tabs and caret keep the same columns.
    // rect.left is minus the horizontal scroll position.
    const int next = ColumnToX(line, c + charLength) + rect.left;
    const bool selected = selStart >= 0 && c >= selStart && c < selEnd;
    if (selected) dc->FillSolidRect(x, rect.top, next - x, rect.bottom - rect.top, kSelectedBack);
    if (drawn[c]) {
      dc->SetTextColor(selected ? kSelectedText : colour[c]);
      dc->TextOut(x, rect.top, bytes.data() + c, charLength);
    }
    x = next;
    c += charLength;
  }
  return x;
}
