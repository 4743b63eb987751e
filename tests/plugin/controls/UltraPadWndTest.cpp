// The script editor through its messages: editing tables (keys, characters,
// accents and CJK never split), the clipboard, the mouse and hit tests,
// tab widths, completion, and syntax colours read from pixels at token
// positions.
#include "controls/UltraPadWnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "ControlTestSupport.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

using controltest::CTestParent;
using controltest::Near;
using controltest::Snapshot;

// One step of a key sequence: a key press, a key release or a character.
struct Op {
  enum Kind { Down, Up, Char } kind;
  UINT code;
};
Op D(UINT vk) { return {Op::Down, vk}; }
Op U(UINT vk) { return {Op::Up, vk}; }
Op C(UINT ch) { return {Op::Char, ch}; }

std::u16string Utf16(const std::string& utf8) {
  std::u16string out;
  for (size_t i = 0; i < utf8.size();) {
    auto c = static_cast<unsigned char>(utf8[i]);
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? c & 0x1F : n == 3 ? c & 0x0F : c & 0x07;
    for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    if (cp >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
    i += static_cast<size_t>(n);
  }
  return out;
}

class UltraPadTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  void Make(int syntax = 6, int fontSize = 100) {
    pad.m_caretHidden = FALSE;
    pad.m_fontSize = fontSize;
    ASSERT_TRUE(pad.Create(0, WS_CHILD | WS_VISIBLE, RECT{10, 10, 590, 390}, &parent, 4100));
    pad.SetSyntaxType(syntax);
  }
  void Run(const std::vector<Op>& ops) {
    for (const Op& op : ops) {
      if (op.kind == Op::Down) pad.SendMessage(WM_KEYDOWN, op.code, 1);
      else if (op.kind == Op::Up) pad.SendMessage(WM_KEYUP, op.code, 1);
      else pad.SendMessage(WM_CHAR, op.code, 1);
    }
  }
  void Type(const std::string& utf8) {
    for (char16_t u : Utf16(utf8)) pad.SendMessage(WM_CHAR, u, 1);
  }
  std::string Text() const { return std::string(pad.GetText(), static_cast<size_t>(pad.GetTextLength())); }
  // Client point of the middle of a column's cell.
  CPoint At(int line, int column) const {
    return CPoint(pad.ColumnToX(line, column) + pad.GetCharWidth() / 2,
                  line * pad.GetLineHeight() + pad.GetLineHeight() / 2);
  }
  void Click(UINT msg, CPoint p, UINT flags = MK_LBUTTON) { pad.SendMessage(msg, flags, MAKELPARAM(p.x, p.y)); }

  CTestParent parent{600, 400};
  CUltraPadWnd pad;
  testsupport::TempDir dir;
};

TEST_F(UltraPadTest, NewEditorAndSetText) {
  Make();
  EXPECT_EQ(Text(), "\r\n");
  EXPECT_EQ(pad.GetLineCount(), 1);
  EXPECT_GT(pad.GetLineHeight(), 0);  // measured before anything paints or scrolls
  EXPECT_GT(pad.GetCharWidth(), 0);
  pad.SetText("a", 1);
  EXPECT_EQ(Text(), "a\r\n");
  EXPECT_EQ(pad.GetTextLength(), 3);
  pad.SetText(nullptr, 4);
  EXPECT_EQ(Text(), "a\r\n");
  // An editor painted and scrolled before any text is set.
  CUltraPadWnd fresh;
  ASSERT_TRUE(fresh.Create(0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 50}, &parent, 4101));
  fresh.SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
  Snapshot shot(parent.m_hWnd);
  EXPECT_EQ(shot.At(fresh.m_hWnd, 50, 25), RGB(255, 255, 255));
}

TEST_F(UltraPadTest, EditingKeysAndCharacters) {
  Make();
  const UINT X = 'X';
  struct Case {
    const char* name;
    std::string text;
    int line, column;
    std::vector<Op> ops;
    std::string after;  // the buffer without its final CR LF
    int caretLine, caretColumn;
  } cases[] = {
      {"Backspace at column 0 joins lines", "one\r\ntwo\r\nthree", 2, 0, {D(VK_BACK), C(8)}, "one\r\ntwothree", 1, 3},
      {"Backspace at (0,0) does nothing", "abc", 0, 0, {D(VK_BACK), C(8)}, "abc", 0, 0},
      {"Backspace after a lone LF removes it alone", "ab\ncd", 0, 3, {C(8)}, "abcd", 0, 2},
      {"Delete at the end of the last line", "ab\r\ncd", 1, 2, {D(VK_DELETE)}, "ab\r\ncd", 1, 2},
      {"Delete at a line end joins lines", "ab\r\ncd", 0, 2, {D(VK_DELETE)}, "abcd", 0, 2},
      {"typing replaces a one-line selection",
       "hello world",
       0,
       0,
       {D(VK_SHIFT), D(VK_RIGHT), D(VK_RIGHT), D(VK_RIGHT), D(VK_RIGHT), D(VK_RIGHT), U(VK_SHIFT), D(X), C(X)},
       "X world",
       0,
       1},
      {"Ctrl+A then Delete", "abc\r\ndef", 1, 1, {D(VK_CONTROL), C(1), U(VK_CONTROL), D(VK_DELETE)}, "", 0, 0},
      {"Enter splits the line", "ab", 0, 1, {C(13)}, "a\r\nb", 1, 0},
      {"Backspace after an accent removes both bytes", "caf\xC3\xA9", 0, 5, {C(8)}, "caf", 0, 3},
      {"Delete before CJK removes three bytes",
       "\xE4\xB8\xAD\xE6\x96\x87"
       "ab",
       0,
       0,
       {D(VK_DELETE)},
       "\xE6\x96\x87"
       "ab",
       0,
       0},
      {"Left steps over whole characters",
       "na\xC3\xAFve",
       0,
       6,
       {D(VK_LEFT), D(VK_LEFT), D(VK_LEFT)},
       "na\xC3\xAFve",
       0,
       2},
      {"Right steps over CJK",
       "\xE4\xB8\xAD\xE6\x96\x87",
       0,
       0,
       {D(VK_RIGHT), D(VK_RIGHT)},
       "\xE4\xB8\xAD\xE6\x96\x87",
       0,
       6},
      {"Up lands on a character start",
       "\xE4\xB8\xAD\xE4\xB8\xAD\r\nabcd",
       1,
       4,
       {D(VK_UP)},
       "\xE4\xB8\xAD\xE4\xB8\xAD\r\nabcd",
       0,
       3},
      {"Down on the last line goes to its end", "ab\r\ncdef", 1, 1, {D(VK_DOWN)}, "ab\r\ncdef", 1, 4},
      {"Left at column 0 goes to the previous line's end", "ab\r\ncd", 1, 0, {D(VK_LEFT)}, "ab\r\ncd", 0, 2},
      {"typed accent, CJK and a pair",
       "",
       0,
       0,
       {C(0xE9), C(0x4E2D), C(0xD83D), C(0xDE00)},
       "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80",
       0,
       9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pad.SetText(c.text.data(), static_cast<int>(c.text.size()));
    pad.SetSelection(-1, -1, -1, -1);
    pad.SetCaret(c.line, c.column);
    Run(c.ops);
    Run({U(VK_SHIFT), U(VK_CONTROL)});
    EXPECT_EQ(Text(), c.after + "\r\n");
    EXPECT_EQ(pad.GetCaretLine(), c.caretLine);
    EXPECT_EQ(pad.GetCaretColumn(), c.caretColumn);
  }
}

// What the owner saves is what it loaded, whether or not the text ended
// with a line break; the editor's own final break is never a second one.
TEST_F(UltraPadTest, ContentRoundTripKeepsTheTextsOwnEnd) {
  Make();
  const std::string cases[] = {"", "a", "a\r\n", "a\r\nb", "a\r\n\r\n", "\r\n"};
  for (const auto& text : cases) {
    SCOPED_TRACE(testing::PrintToString(text));
    pad.SetText(text.data(), static_cast<int>(text.size()));
    EXPECT_EQ(pad.GetContent(), text);
    pad.SetText(pad.GetContent().data(), static_cast<int>(pad.GetContent().size()));
    EXPECT_EQ(pad.GetContent(), text) << "a second load and save adds nothing";
  }
  // "a" CR LF is one line, not a line and a blank one; typing at its end
  // keeps the break after the typed text.
  pad.SetText("a\r\n", 3);
  EXPECT_EQ(pad.GetLineCount(), 1);
  pad.SetCaret(0, 1);
  Run({C('b')});
  EXPECT_EQ(pad.GetContent(), "ab\r\n");
  pad.SetText("a", 1);
  pad.SetCaret(0, 1);
  Run({C(VK_RETURN)});
  EXPECT_EQ(pad.GetContent(), "a\r\n") << "a break typed at the end is the user's own";
}

TEST_F(UltraPadTest, ShiftArrowsSelectWholeCharacters) {
  Make();
  int l1, c1, l2, c2;
  pad.SetText("abcdefg", 7);
  pad.SetCaret(0, 2);
  Run({D(VK_SHIFT), D(VK_RIGHT), D(VK_RIGHT), D(VK_RIGHT), U(VK_SHIFT)});
  pad.GetSelection(l1, c1, l2, c2);
  EXPECT_EQ(std::vector<int>({l1, c1, l2, c2}), std::vector<int>({0, 2, 0, 5}));
  Run({D(VK_RIGHT)});
  EXPECT_FALSE(pad.HasSelection());

  // Over accents and CJK the ends fall between characters; Backspace
  // deletes the selection whole.
  std::string text =
      "a\xC3\xA9\xE4\xB8\xAD"
      "b";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  pad.SetCaret(0, 1);
  Run({D(VK_SHIFT), D(VK_RIGHT), D(VK_RIGHT), U(VK_SHIFT)});
  pad.GetSelection(l1, c1, l2, c2);
  EXPECT_EQ(std::vector<int>({l1, c1, l2, c2}), std::vector<int>({0, 1, 0, 6}));
  Run({D(VK_BACK), C(8)});
  EXPECT_EQ(Text(), "ab\r\n");
}

TEST_F(UltraPadTest, ClipboardCopiesBytesAndPastesWithCrLf) {
  Make();
  std::string text = "x\xE4\xB8\xAD\xE6\x96\x87y";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  pad.SetSelection(0, 1, 0, 7);
  Run({D(VK_CONTROL), C(3), U(VK_CONTROL)});
  ASSERT_TRUE(OpenClipboard(nullptr));
  HANDLE h = GetClipboardData(CF_TEXT);
  ASSERT_NE(h, nullptr);
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(h)), "\xE4\xB8\xAD\xE6\x96\x87");
  GlobalUnlock(h);

  // UTF-16 text with lone LF line ends; pasting replaces the selection and
  // leaves the caret before the pasted text.
  std::u16string pasted = u"\u00E9\n\u4E2D\r\nz";
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(char16_t));
  auto* w = static_cast<char16_t*>(GlobalLock(block));
  std::copy(pasted.begin(), pasted.end(), w);
  w[pasted.size()] = 0;
  GlobalUnlock(block);
  EmptyClipboard();
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  pad.SetCaret(0, 1);
  Run({D(VK_CONTROL), C(22), U(VK_CONTROL)});
  EXPECT_EQ(Text(), "x\xC3\xA9\r\n\xE4\xB8\xAD\r\nzy\r\n");
  EXPECT_EQ(pad.GetCaretLine(), 0);
  EXPECT_EQ(pad.GetCaretColumn(), 1);
  EXPECT_EQ(pad.GetLineCount(), 3);
}

TEST_F(UltraPadTest, WidthsAndHitTestsCountCharacters) {
  Make();
  const int w = pad.GetCharWidth();
  struct Case {
    std::string line;
    int column;
    int widths;
  } cases[] = {
      {"\tc", 1, 4},     // a first tab takes the tab size
      {"ab\tc", 3, 6},   // also after text: the first tab of its line
      {"\t\tc", 2, 8},   // a tab right after a tab
      {"\ta\tb", 3, 8},  // d = 2: 4 - 2 + 1 widths
      {"\xE4\xB8\xAD"
       "b",
       3, 1},  // CJK: one width
      {"\xC3\xA9\xC3\xA9x", 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    pad.SetText(c.line.data(), static_cast<int>(c.line.size()));
    EXPECT_EQ(pad.ColumnToX(0, c.column), c.widths * w);
  }

  // A click takes the character under the point (never the middle of
  // one); a drag selects; a double-click takes a word, one other
  // character, or nothing on white space.
  std::string text =
      "a\xE4\xB8\xAD"
      "b abc_1 ;x";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  Click(WM_LBUTTONDOWN, CPoint(w + 1, 2));
  Click(WM_LBUTTONUP, CPoint(w + 1, 2), 0);
  EXPECT_EQ(pad.GetCaretColumn(), 1);
  EXPECT_FALSE(pad.HasSelection());
  Click(WM_LBUTTONDOWN, CPoint(2 * w + 1, 2));
  EXPECT_EQ(pad.GetCaretColumn(), 4);
  int l1, c1, l2, c2;
  Click(WM_LBUTTONDOWN, At(0, 0));
  Click(WM_MOUSEMOVE, At(0, 4));
  Click(WM_LBUTTONUP, At(0, 4), 0);
  pad.GetSelection(l1, c1, l2, c2);
  EXPECT_EQ(std::vector<int>({c1, c2}), std::vector<int>({0, 4}));
  struct Dbl {
    int column;
    int from, to;  // -1: no selection
  } dbls[] = {{1, 1, 4}, {7, 6, 11}, {12, 12, 13}, {5, -1, -1}};
  for (const auto& d : dbls) {
    SCOPED_TRACE(d.column);
    CPoint p(pad.ColumnToX(0, d.column) + 1, 2);
    Click(WM_LBUTTONDBLCLK, p);
    if (d.from < 0) {
      EXPECT_FALSE(pad.HasSelection());
      continue;
    }
    pad.GetSelection(l1, c1, l2, c2);
    EXPECT_EQ(std::vector<int>({c1, c2}), std::vector<int>({d.from, d.to}));
    EXPECT_EQ(pad.GetCaretColumn(), d.to);
  }
  // The caret follows, two pixels wide and one line high.
  pad.SetCaret(0, 4);
  auto caret = win::GetCaretState();
  EXPECT_EQ(caret.owner, pad.m_hWnd);
  EXPECT_EQ(caret.width, 2);
  EXPECT_EQ(caret.pos.x, 2 * w);
}

TEST_F(UltraPadTest, CompletionListsKeywordsAndReplacesThePrefix) {
  Make(6);
  pad.SetText("in", 2);
  pad.SetCaret(0, 2);
  Run({D(VK_CONTROL), C(' '), U(VK_CONTROL)});
  CListBox* list = pad.GetCompletionList();
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->GetCount(), 2);
  CStringA first, second;
  list->GetText(0, first);
  list->GetText(1, second);
  EXPECT_EQ(first, "inputfolder");
  EXPECT_EQ(second, "interleavepages");
  EXPECT_EQ(list->GetCurSel(), 0);
  Run({C(27)});
  EXPECT_EQ(pad.GetCompletionList(), nullptr);
  EXPECT_EQ(Text(), "in\r\n");

  // Typing narrows the list; Enter puts the chosen word in the prefix's
  // place.
  Run({D(VK_CONTROL), C(' '), U(VK_CONTROL), D('t'), C('t')});
  ASSERT_NE(pad.GetCompletionList(), nullptr);
  EXPECT_EQ(pad.GetCompletionList()->GetCount(), 1);
  Run({C(13)});
  EXPECT_EQ(pad.GetCompletionList(), nullptr);
  EXPECT_EQ(Text(), "interleavepages\r\n");
  EXPECT_EQ(pad.GetCaretColumn(), 15);

  // No match: no list.
  pad.SetText("zz", 2);
  pad.SetCaret(0, 2);
  Run({D(VK_CONTROL), C(' '), U(VK_CONTROL)});
  EXPECT_EQ(pad.GetCompletionList(), nullptr);
}

TEST_F(UltraPadTest, ScrollingKeepsTheCaretInView) {
  Make();
  std::string text;
  for (int i = 0; i < 60; ++i)
    text += "line " + std::to_string(i) + std::string(static_cast<size_t>(2 * i), 'x') + "\r\n";
  text += "last";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  const int h = pad.GetLineHeight();
  RECT client;
  GetClientRect(pad.m_hWnd, &client);
  pad.SetCaret(40, 0);
  int v = GetScrollPos(pad.m_hWnd, SB_VERT);
  EXPECT_EQ(v % h, 0);
  auto caret = win::GetCaretState();
  EXPECT_GE(caret.pos.y, 0);
  EXPECT_LE(caret.pos.y + h, client.bottom);
  EXPECT_EQ(caret.pos.y, 40 * h - v);
  // The wheel moves one line each way; the line under the top row follows.
  pad.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_EQ(GetScrollPos(pad.m_hWnd, SB_VERT), v + h);
  pad.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
  EXPECT_EQ(GetScrollPos(pad.m_hWnd, SB_VERT), v);
  Click(WM_LBUTTONDOWN, CPoint(1, 1));
  Click(WM_LBUTTONUP, CPoint(1, 1), 0);
  EXPECT_EQ(pad.GetCaretLine(), v / h);
  // Back to the top.
  pad.SetCaret(0, 0);
  EXPECT_EQ(GetScrollPos(pad.m_hWnd, SB_VERT), 0);
  // A long line scrolls sideways to show its end.
  pad.SetCaret(59, 120);
  EXPECT_GT(GetScrollPos(pad.m_hWnd, SB_HORZ), 0);
  caret = win::GetCaretState();
  EXPECT_LE(caret.pos.x, client.right);
}

// The owner's line drawing replaces the built-in one and gets each visible
// line with its selected columns.
struct HookCall {
  std::string line;
  int from, to;
};
std::vector<HookCall> gHookCalls;
void RecordLine(CDC*, const char* line, int length, const RECT&, int from, int to) {
  gHookCalls.push_back({std::string(line, static_cast<size_t>(length)), from, to});
}

TEST_F(UltraPadTest, LineDrawingHookGetsLinesAndSelectedColumns) {
  Make();
  pad.m_lineDrawHook = &RecordLine;
  std::string text = "abc\r\n\xE4\xB8\xAD\r\nxyz";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  pad.SetSelection(0, 1, 2, 2);
  gHookCalls.clear();
  Snapshot shot(parent.m_hWnd);
  ASSERT_EQ(gHookCalls.size(), 3u);
  EXPECT_EQ(gHookCalls[0].line, "abc");
  EXPECT_EQ(std::vector<int>({gHookCalls[0].from, gHookCalls[0].to}), std::vector<int>({1, 3}));
  EXPECT_EQ(std::vector<int>({gHookCalls[1].from, gHookCalls[1].to}), std::vector<int>({0, 3}));
  EXPECT_EQ(std::vector<int>({gHookCalls[2].from, gHookCalls[2].to}), std::vector<int>({0, 2}));
  // Nothing of the built-in drawing: the client stays background.
  EXPECT_EQ(shot.Count(pad.m_hWnd, [](COLORREF c) { return c != RGB(255, 255, 255); }), 0);
}

// Colours read from the drawn pixels inside a token's cells.
class UltraPadColourTest : public UltraPadTest {
 protected:
  int CountIn(const Snapshot& shot, int line, int from, int to, COLORREF colour, int tolerance = 60) {
    int n = 0;
    for (int y = line * pad.GetLineHeight(); y < (line + 1) * pad.GetLineHeight(); ++y)
      for (int x = pad.ColumnToX(line, from); x < pad.ColumnToX(line, to); ++x)
        if (Near(shot.At(pad.m_hWnd, x, y), colour, tolerance)) ++n;
    return n;
  }
};

TEST_F(UltraPadColourTest, TokensTakeTheirLanguagesColours) {
  const COLORREF black = RGB(0, 0, 0), green = RGB(0, 128, 0), blue = RGB(0, 0, 255), grey = RGB(128, 128, 128);
  const COLORREF pink = RGB(200, 0, 200), constant = RGB(0, 0, 235), cString = RGB(163, 21, 21);
  struct Check {
    int line, from, to;
    COLORREF colour;
    bool present;
  };
  struct Case {
    const char* name;
    int type;
    std::string text;
    std::vector<Check> checks;
  } cases[] = {
      {"control file words",
       6,
       "inputfolder InputFolder\r\n<begindoc>\r\nyes no",
       {{0, 0, 11, pink, true},
        {0, 12, 23, pink, false},
        {0, 12, 23, black, true},
        {1, 0, 10, constant, true},
        {2, 0, 3, constant, true}}},
      {"SQL keywords either case, line comment",
       5,
       "select SELECT\r\n-- all comment here\r\nNULL x",
       {{0, 0, 6, blue, true}, {0, 7, 13, blue, true}, {1, 3, 19, green, true}, {2, 0, 4, grey, true}}},
      {"C keyword ends at a comma, not inside a word",
       1,
       "intx int, x//y",
       {{0, 0, 4, blue, false}, {0, 5, 8, blue, true}, {0, 10, 14, green, false}, {0, 10, 14, black, true}}},
      {"HTML block comment across lines",
       3,
       "<!-- one\r\nstill inside\r\n--> <b>",
       {{0, 5, 8, green, true}, {1, 0, 12, green, true}, {1, 0, 12, black, false}, {2, 4, 7, blue, true}}},
      {"a string over three tokens",
       1,
       "\"hello big world\" x",
       {{0, 0, 6, cString, true}, {0, 7, 10, cString, true}, {0, 11, 17, cString, true}, {0, 18, 19, cString, false}}},
      {"a control-file block comment ends at */",
       6,
       "/* one\r\ntwo */\r\npage",
       {{1, 0, 3, green, true}, {2, 0, 4, pink, true}, {2, 0, 4, green, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CTestParent host(600, 400);
    CUltraPadWnd editor;
    editor.m_fontSize = 200;  // strokes wide enough for whole-colour pixels
    ASSERT_TRUE(editor.Create(0, WS_CHILD | WS_VISIBLE, RECT{0, 0, 580, 380}, &host, 4100));
    editor.SetSyntaxType(c.type);
    editor.SetText(c.text.data(), static_cast<int>(c.text.size()));
    Snapshot shot(host.m_hWnd);
    for (const auto& k : c.checks) {
      SCOPED_TRACE(testing::Message() << "line " << k.line << " columns " << k.from << "-" << k.to);
      int n = 0;
      for (int y = k.line * editor.GetLineHeight(); y < (k.line + 1) * editor.GetLineHeight(); ++y)
        for (int x = editor.ColumnToX(k.line, k.from); x < editor.ColumnToX(k.line, k.to); ++x)
          if (Near(shot.At(editor.m_hWnd, x, y), k.colour, 50)) ++n;
      if (k.present) EXPECT_GT(n, 5);
      else EXPECT_EQ(n, 0);
    }
  }
}

TEST_F(UltraPadColourTest, NoteBandSeparatorRuleAndSelection) {
  Make(6, 200);
  std::string text =
      "/// a note\r\n<begindoc>\r\ndocument a.pdf\r\npage 1\r\ntitle caf\xC3\xA9 \xE4\xB8\xAD\xE6\x96\x87 x";
  pad.SetText(text.data(), static_cast<int>(text.size()));
  pad.SetSelection(2, 4, 4, 3);
  Snapshot shot(parent.m_hWnd);
  shot.WritePng(controltest::PngPath(dir, "ultrapad-type6.png"));
  const int h = pad.GetLineHeight();
  RECT client;
  GetClientRect(pad.m_hWnd, &client);
  // The note band runs to the right edge.
  EXPECT_EQ(shot.At(pad.m_hWnd, client.right - 3, h / 2), RGB(0xF5, 0xF5, 0xF5));
  // A dashed rule right of "<begindoc>", at the line's middle + 1.
  int rule = 0, y = h + h / 2 + 1;
  for (int x = pad.ColumnToX(1, 10) + pad.GetCharWidth() / 3; x < client.right; ++x)
    if (shot.At(pad.m_hWnd, x, y) == RGB(0x50, 0x50, 0x50)) ++rule;
  EXPECT_GT(rule, 20);
  EXPECT_LT(rule, client.right - pad.ColumnToX(1, 10) - 20);  // dashed, not solid
  // Selected cells are black from their top row down: the middle line of
  // a three-line selection across its text, the first from its start
  // column, the last up to its end column.
  auto selectedCells = [&](int line, int from, int to) {
    int n = 0;
    for (int c = from; c < to; ++c) {
      int x = pad.ColumnToX(line, c) + pad.GetCharWidth() / 2;
      if (shot.At(pad.m_hWnd, x, line * h + 1) == RGB(0, 0, 0)) ++n;
    }
    return n;
  };
  EXPECT_EQ(selectedCells(3, 0, 6), 6);
  EXPECT_GT(CountIn(shot, 3, 0, 6, RGB(255, 255, 255), 30), 5);  // white letters
  EXPECT_EQ(selectedCells(2, 0, 4), 0);
  EXPECT_EQ(selectedCells(2, 4, 14), 10);
  EXPECT_EQ(selectedCells(4, 0, 3), 3);
  EXPECT_EQ(selectedCells(4, 3, 7), 0);
}

}  // namespace
