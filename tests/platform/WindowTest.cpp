// The headless window layer: message queue and pumps, timers on the virtual
// clock, subclassing, and the standard controls as state machines with the
// notifications their parents rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "mfc/CString.h"
#include "mfc/Controls.h"
#include "win/CommCtrl.h"
#include "win/Responder.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
  UINT code;  // WM_COMMAND / WM_NOTIFY code
  int id;
};

std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// WM_NOTIFY results the parent gives, by code (to veto changes).
std::map<UINT, LRESULT>& NotifyAnswers() {
  static std::map<UINT, LRESULT> answers;
  return answers;
}

LRESULT ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    case WM_COMMAND:
      Log().push_back({msg, w, l, HIWORD(w), LOWORD(w)});
      return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(l);
      Log().push_back({msg, w, l, nm->code, int(nm->idFrom)});
      auto it = NotifyAnswers().find(nm->code);
      return it == NotifyAnswers().end() ? 0 : it->second;
    }
    case WM_TIMER:
    case WM_VSCROLL:
    case WM_HSCROLL:
    case WM_USER + 7:
      Log().push_back({msg, w, l, 0, 0});
      return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

class WindowLayer : public ::testing::Test {
protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = u"TestParent";
      RegisterClassW(&wc);
      registered = true;
    }
    Log().clear();
    NotifyAnswers().clear();
    parent = CreateWindowExW(0, u"TestParent", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    win::PumpMessages(nullptr, 100000);
    win::responder::Clear();
  }
  void TearDown() override {
    DestroyWindow(parent);
    win::PumpMessages(nullptr, 100000);
  }
  HWND Child(const char16_t* cls, DWORD style, int id, const char16_t* text = u"") {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 120, parent,
                             reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    Log().clear();
    return h;
  }
  std::vector<UINT> Codes(UINT msg) const {
    std::vector<UINT> out;
    for (auto& s : Log())
      if (s.msg == msg) out.push_back(s.code);
    return out;
  }
  HWND parent = nullptr;
};

// ---------------------------------------------------------------------------
// Queue and pumps

TEST_F(WindowLayer, PumpIsBoundedAndKeepsTheRestQueued) {
  for (int i = 0; i < 1500; ++i) PostMessageW(parent, WM_USER + 7, WPARAM(i), 0);
  EXPECT_EQ(win::PumpMessages(nullptr, 1000), 1000);
  EXPECT_EQ(win::PendingMessageCount(), 500u);
  EXPECT_EQ(Log().size(), 1000u);
  EXPECT_EQ(Log().front().w, 0u);  // in posting order
  EXPECT_EQ(win::PumpMessages(nullptr, 1000), 500);
}

TEST_F(WindowLayer, PumpDropsMessagesOfDeadWindowsAndKeepsQuit) {
  HWND doomed = Child(u"Static", 0, 5);
  PostMessageW(doomed, WM_USER + 7, 1, 0);
  PostMessageW(nullptr, WM_USER + 7, 2, 0);  // a thread message: dropped too
  PostMessageW(parent, WM_USER + 7, 3, 0);
  DestroyWindow(doomed);
  PostQuitMessage(4);
  EXPECT_EQ(win::PumpMessages(nullptr, 100), 1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].w, 3u);
  // The quit request is still there for the caller's own loop.
  MSG m;
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 4u);
}

TEST_F(WindowLayer, PumpCanLeaveCommandsForLater) {
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
  PostMessageW(parent, WM_USER + 7, 0, 0);
  EXPECT_EQ(win::PumpMessages(nullptr, 100, true), 1);
  EXPECT_EQ(win::PendingMessageCount(), 1u);
  EXPECT_TRUE(Codes(WM_COMMAND).empty());
  win::PumpMessages(nullptr, 100);
  EXPECT_EQ(Codes(WM_COMMAND).size(), 1u);
}

TEST_F(WindowLayer, PumpLeavingCommandsKeepsPostingOrderAndQuitLast) {
  // Messages on both sides of the command range, a command between them and
  // a quit request after all of them: the later quit must not overtake the
  // earlier messages, and the commands stay queued in their own order.
  PostMessageW(parent, WM_USER + 7, 1, 0);
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
  PostMessageW(parent, WM_VSCROLL, 2, 0);
  PostMessageW(parent, WM_SYSCOMMAND, SC_CLOSE, 0);
  PostMessageW(parent, WM_USER + 7, 3, 0);
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  PostQuitMessage(9);
  PostMessageW(parent, WM_HSCROLL, 4, 0);

  EXPECT_EQ(win::PumpMessages(nullptr, 3, true), 3);
  std::vector<WPARAM> order;
  for (auto& s : Log()) order.push_back(s.w);
  EXPECT_EQ(order, (std::vector<WPARAM>{1, 2, 3}));

  EXPECT_EQ(win::PumpMessages(nullptr, 100, true), 1);
  ASSERT_EQ(Log().size(), 4u);
  EXPECT_EQ(Log().back().msg, UINT(WM_HSCROLL));
  EXPECT_TRUE(Codes(WM_COMMAND).empty());

  // What is left: the two commands and the system command in posting order,
  // then the quit request.
  std::vector<std::pair<UINT, WPARAM>> left;
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) left.push_back({m.message, m.wParam});
  EXPECT_EQ(left, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(40001, 0)},
                                                        {WM_SYSCOMMAND, SC_CLOSE},
                                                        {WM_COMMAND, MAKEWPARAM(40002, 0)},
                                                        {WM_QUIT, 9}}));
}

TEST_F(WindowLayer, TimersFireOnTheVirtualClockOncePerCheck) {
  SetTimer(parent, 7, 100, nullptr);
  win::PumpMessages(nullptr, 10);
  EXPECT_TRUE(Log().empty());
  win::AdvanceClock(350);  // three periods pass; one WM_TIMER, as on the platform
  win::PumpMessages(nullptr, 10);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].msg, UINT(WM_TIMER));
  EXPECT_EQ(Log()[0].w, 7u);
  KillTimer(parent, 7);
  win::AdvanceClock(1000);
  win::PumpMessages(nullptr, 10);
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(WindowLayer, GetMessageWaitsForTheNextTimerAndNeverForever) {
  SetTimer(parent, 1, 250, nullptr);
  DWORD before = win::Now();
  MSG m;
  ASSERT_TRUE(GetMessageW(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, UINT(WM_TIMER));
  EXPECT_EQ(win::Now() - before, 250u);
  KillTimer(parent, 1);
  EXPECT_FALSE(GetMessageW(&m, nullptr, 0, 0));  // nothing can ever arrive
}

TEST_F(WindowLayer, SubclassedProceduresChain) {
  HWND edit = Child(u"Edit", 0, 10);
  static WNDPROC old = nullptr;
  static int seen = 0;
  old = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
        if (m == WM_CHAR && w == 'x') return 0;  // swallowed
        if (m == WM_CHAR) ++seen;
        return CallWindowProcW(old, h, m, w, l);
      })));
  SendMessageW(edit, WM_CHAR, 'a', 0);
  SendMessageW(edit, WM_CHAR, 'x', 0);
  SendMessageW(edit, WM_CHAR, 'b', 0);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "ab");
  EXPECT_EQ(seen, 2);
}

TEST_F(WindowLayer, NarrowTextIsUtf8AndCutAtCharacters) {
  HWND s = Child(u"Static", 0, 3);
  SetWindowTextA(s, "Zürich");
  EXPECT_EQ(GetWindowTextLengthW(s), 6);
  EXPECT_EQ(GetWindowTextLengthA(s), 7);
  char buf[3];
  EXPECT_EQ(GetWindowTextA(s, buf, 3), 1);  // "Z" and not half of "ü"
  EXPECT_STREQ(buf, "Z");
}

TEST_F(WindowLayer, FocusAndCaptureNotifyTheWindowsConcerned) {
  HWND a = Child(u"Edit", 0, 1), b = Child(u"Edit", 0, 2);
  SetFocus(a);
  Log().clear();
  SetFocus(b);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_KILLFOCUS, EN_SETFOCUS}));
  EXPECT_EQ(GetFocus(), b);
  DestroyWindow(b);
  EXPECT_EQ(GetFocus(), nullptr);
  SetCapture(a);
  EXPECT_EQ(GetCapture(), a);
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

// A placement read from one window puts another in the same place; a
// record of another length (a damaged stored one) is refused.
TEST_F(WindowLayer, PlacementRoundTripsAndRefusesOtherLengths) {
  MoveWindow(parent, 30, 40, 500, 300, TRUE);
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(parent, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 30);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 340);

  HWND child = Child(u"Edit", 0, 3);
  WINDOWPLACEMENT inner{};
  inner.length = sizeof inner;
  ASSERT_TRUE(GetWindowPlacement(child, &inner));
  EXPECT_EQ(inner.rcNormalPosition.left, 10) << "a child's rectangle is in its parent's coordinates";

  MoveWindow(parent, 0, 0, 100, 100, TRUE);
  ASSERT_TRUE(SetWindowPlacement(parent, &placement));
  RECT r{};
  GetWindowRect(parent, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.right - r.left, 500);

  WINDOWPLACEMENT wrong = placement;
  wrong.length = 10;
  EXPECT_FALSE(SetWindowPlacement(parent, &wrong));
  EXPECT_FALSE(GetWindowPlacement(parent, &wrong));
  wrong = placement;
  wrong.rcNormalPosition.right = wrong.rcNormalPosition.left - 1;
  EXPECT_FALSE(SetWindowPlacement(parent, &wrong));
}

TEST_F(WindowLayer, PaintIsSynthesizedUntilValidated) {
  UpdateWindow(parent);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  InvalidateRect(parent, nullptr, TRUE);
  ASSERT_TRUE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_FALSE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// ---------------------------------------------------------------------------
// Buttons

TEST_F(WindowLayer, AutoRadioGroupKeepsOneChecked) {
  HWND r1 = Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 11);
  HWND r2 = Child(u"Button", BS_AUTORADIOBUTTON, 12);
  HWND r3 = Child(u"Button", BS_AUTORADIOBUTTON, 13);
  HWND other = Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 14);
  SendMessageW(other, BM_SETCHECK, BST_CHECKED, 0);
  ASSERT_TRUE(win::UserClick(r1));
  ASSERT_TRUE(win::UserClick(r3));
  EXPECT_EQ(IsDlgButtonChecked(parent, 11), 0u);
  EXPECT_EQ(IsDlgButtonChecked(parent, 12), 0u);
  EXPECT_EQ(IsDlgButtonChecked(parent, 13), 1u);
  EXPECT_EQ(IsDlgButtonChecked(parent, 14), 1u);  // another group
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));
  EXPECT_FALSE(win::UserSetCheck(r3, BST_UNCHECKED));  // a person cannot clear a radio button
  (void)r2;
}

TEST_F(WindowLayer, CheckBoxesFollowTheirKind) {
  struct Case {
    DWORD style;
    std::vector<int> states;  // after each click
  } cases[] = {
      {BS_AUTOCHECKBOX, {1, 0, 1}},
      {BS_AUTO3STATE, {1, 2, 0}},
      {BS_CHECKBOX, {0, 0, 0}},  // the parent sets it
  };
  int id = 20;
  for (const auto& c : cases) {
    HWND b = Child(u"Button", c.style, id);
    for (int expected : c.states) {
      ASSERT_TRUE(win::UserClick(b));
      EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), expected) << "style " << c.style;
    }
    EXPECT_EQ(Codes(WM_COMMAND).size(), 3u);
    ++id;
  }
  HWND disabled = Child(u"Button", BS_AUTOCHECKBOX | WS_DISABLED, 30);
  EXPECT_FALSE(win::UserClick(disabled));
  EXPECT_EQ(SendMessageW(disabled, BM_GETCHECK, 0, 0), 0);
}

TEST_F(WindowLayer, ButtonFocusIsToldOnlyWithNotifyAndLosingItLetsGo) {
  HWND quiet = Child(u"Button", BS_PUSHBUTTON, 31);
  HWND told = Child(u"Button", BS_PUSHBUTTON | BS_NOTIFY, 32);
  SetFocus(quiet);
  SetFocus(told);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS}));
  SendMessageW(told, WM_KEYDOWN, VK_SPACE, 0);  // held down, not yet released
  EXPECT_EQ(SendMessageW(told, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
  SetFocus(quiet);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS}));
  EXPECT_EQ(SendMessageW(told, BM_GETSTATE, 0, 0), 0);
  SendMessageW(told, WM_KEYUP, VK_SPACE, 0);  // no click after the focus went
  EXPECT_EQ(Codes(WM_COMMAND).size(), 2u);
  // A mouse press takes the focus and keeps the button down until released.
  ASSERT_TRUE(win::UserMouse(told, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON));
  ASSERT_TRUE(win::UserMouse(told, WM_LBUTTONUP, 5, 5, 0));
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS, BN_SETFOCUS, BN_CLICKED}));
}

// ---------------------------------------------------------------------------
// Edit

TEST_F(WindowLayer, EditTypingHonoursStylesAndLimit) {
  HWND number = Child(u"Edit", ES_NUMBER, 40);
  ASSERT_TRUE(win::UserSetText(number, u"12a3"));
  EXPECT_EQ(win::GetWindowTextUtf8(number), "123");
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE}));

  HWND limited = Child(u"Edit", ES_UPPERCASE, 41);
  SendMessageW(limited, EM_LIMITTEXT, 4, 0);
  ASSERT_TRUE(win::UserSetText(limited, u"abcdef"));
  EXPECT_EQ(win::GetWindowTextUtf8(limited), "ABCD");
  EXPECT_EQ(Codes(WM_COMMAND).back(), UINT(EN_MAXTEXT));

  HWND readOnly = Child(u"Edit", ES_READONLY, 42, u"keep");
  EXPECT_FALSE(win::UserSetText(readOnly, u"x"));
  EXPECT_EQ(win::GetWindowTextUtf8(readOnly), "keep");
}

TEST_F(WindowLayer, MultiLineEditLinesAndSelection) {
  HWND e = Child(u"Edit", ES_MULTILINE | ES_WANTRETURN, 43, u"one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 10, 0), 5);
  char line[16] = {};
  *reinterpret_cast<WORD*>(line) = sizeof line;
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::string(line, 3), "two");
  SendMessageW(e, EM_SETSEL, 5, 8);
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("2"));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "one\r\n2\r\nthree");
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "one\r\ntwo\r\nthree");
}

TEST_F(WindowLayer, EditAndRichEditAnswerLineQuestionsAlike) {
  // The edit box keeps CR LF between lines, the rich edit box one CR.
  struct Case {
    const char16_t* cls;
    int caret;        // a character of the second line
    int secondStart;  // where the second line starts
    int inThird;      // a character of the third line
  } cases[] = {{u"Edit", 6, 5, 12}, {u"RichEdit20W", 5, 4, 10}};
  int id = 44;
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.cls));
    HWND e = Child(c.cls, ES_MULTILINE, id++, u"one\r\ntwo\r\nthree");
    SendMessageW(e, EM_SETSEL, c.caret, c.caret);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, WPARAM(-1), 0), c.secondStart);  // the caret's line
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, WPARAM(-1), 0), 3);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, c.inThird, 0), 2);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);  // no such line
    char16_t line[8] = {};
    *reinterpret_cast<WORD*>(line) = 8;
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 2, reinterpret_cast<LPARAM>(line)), 5);
    EXPECT_EQ(std::u16string(line, 5), u"three");
    EXPECT_EQ(SendMessageW(e, EM_GETLINE, 3, reinterpret_cast<LPARAM>(line)), 0);
  }
  HWND re = GetDlgItem(parent, 45);
  EXPECT_EQ(SendMessageW(re, EM_EXLINEFROMCHAR, 0, 10), 2);
}

// ---------------------------------------------------------------------------
// Edit and rich edit controls with the clipboard

void SetClipboardUnicode(const std::u16string& text) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  auto* units = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  GlobalUnlock(block);
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// The clipboard's text as narrow (UTF-8) text, as a reader of CF_TEXT sees it.
std::string ClipboardNarrow() {
  std::string out;
  if (!OpenClipboard(nullptr)) return "<busy>";
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return out;
}

std::u16string RichRawText(HWND re) {
  char16_t buf[128] = {};
  GETTEXTEX gt;
  gt.cb = sizeof buf;
  gt.flags = GT_RAWTEXT;
  gt.codepage = CP_UNICODE;
  SendMessageW(re, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buf));
  return buf;
}

TEST_F(WindowLayer, EditKeyboardChordsGoThroughTheClipboard) {
  HWND e = Child(u"Edit", 0, 44, u"hello world");
  SetClipboardUnicode(u"before");

  // Copy with nothing selected leaves the clipboard alone.
  ASSERT_TRUE(win::UserKey(e, VK_INSERT, MK_CONTROL));
  EXPECT_EQ(ClipboardNarrow(), "before");

  SendMessageW(e, EM_SETSEL, 0, 5);
  Log().clear();
  ASSERT_TRUE(win::UserKey(e, 'C', MK_CONTROL));
  EXPECT_EQ(ClipboardNarrow(), "hello");
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hello world");  // no 'c' typed over it
  EXPECT_TRUE(Codes(WM_COMMAND).empty());

  SendMessageW(e, EM_SETSEL, 5, 11);
  Log().clear();
  ASSERT_TRUE(win::UserKey(e, VK_DELETE, MK_SHIFT));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hello");
  EXPECT_EQ(ClipboardNarrow(), " world");
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));

  SendMessageW(e, EM_SETSEL, 0, 0);
  ASSERT_TRUE(win::UserKey(e, VK_INSERT, MK_SHIFT));
  EXPECT_EQ(win::GetWindowTextUtf8(e), " worldhello");
  ASSERT_TRUE(win::UserKey(e, 'Z', MK_CONTROL));  // undoes the paste only
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hello");

  ASSERT_TRUE(win::UserKey(e, 'A', MK_CONTROL));
  ASSERT_TRUE(win::UserKey(e, 'X', MK_CONTROL));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "");
  EXPECT_EQ(ClipboardNarrow(), "hello");
  ASSERT_TRUE(win::UserKey(e, 'V', MK_CONTROL));
  ASSERT_TRUE(win::UserKey(e, 'V', MK_CONTROL));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hellohello");
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released after the press

  // Posted key presses take the same way through the message loop's
  // translation: Ctrl+V pastes once and types nothing.
  SendMessageW(e, EM_SETSEL, 0, -1);
  PostMessageW(e, WM_KEYDOWN, VK_INSERT, 1);  // plain Insert: nothing
  PostMessageW(e, WM_CHAR, 0x16, 1);
  win::PumpMessages(nullptr, 10);
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hello");
}

TEST_F(WindowLayer, EditPasteFollowsTheBoxStyleAndLimit) {
  struct Case {
    const char* name;
    DWORD style;
    const char16_t* before;
    int limit;
    const char16_t* clip;
    const char16_t* after;
    std::vector<UINT> codes;
  };
  const std::vector<UINT> changed{EN_UPDATE, EN_CHANGE};
  const std::vector<UINT> none;
  const Case cases[] = {
      {"single line stops at CR LF", 0, u"", 0, u"one\r\ntwo", u"one", changed},
      {"single line stops at LF", 0, u"x", 0, u"a\nb", u"xa", changed},
      {"starting with a line end pastes nothing", 0, u"x", 0, u"\r\nb", u"x", none},
      {"multi-line ends lines with CR LF", ES_MULTILINE, u"", 0, u"a\nb\rc\r\nd", u"a\r\nb\r\nc\r\nd", changed},
      {"cut to the limit", 0, u"ab", 4, u"cdef", u"abcd", {EN_UPDATE, EN_CHANGE, EN_MAXTEXT}},
      {"number box takes digits", ES_NUMBER, u"7", 0, u"1234", u"71234", changed},
      {"number box refuses other text whole", ES_NUMBER, u"7", 0, u"12-34", u"7", none},
      {"upper-case box", ES_UPPERCASE, u"", 0, u"abc", u"ABC", changed},
      {"read-only box", ES_READONLY, u"keep", 0, u"x", u"keep", none},
  };
  int id = 60;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HWND e = Child(u"Edit", c.style, id++, c.before);
    if (c.limit) SendMessageW(e, EM_LIMITTEXT, c.limit, 0);
    SendMessageW(e, EM_SETSEL, 1000, 1000);  // caret at the end
    SetClipboardUnicode(c.clip);
    Log().clear();
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(win::GetWindowTextString(e), c.after);
    EXPECT_EQ(Codes(WM_COMMAND), c.codes);
    DestroyWindow(e);
  }
}

TEST_F(WindowLayer, PasswordAndReadOnlyBoxesGuardTheirText) {
  HWND pw = Child(u"Edit", ES_PASSWORD, 45, u"secret");
  SetClipboardUnicode(u"clip");
  SendMessageW(pw, EM_SETSEL, 0, -1);
  for (UINT m : {WM_COPY, WM_CUT}) SendMessageW(pw, m, 0, 0);
  win::UserKey(pw, 'X', MK_CONTROL);
  EXPECT_EQ(ClipboardNarrow(), "clip");
  EXPECT_EQ(win::GetWindowTextUtf8(pw), "secret");
  SendMessageW(pw, WM_PASTE, 0, 0);  // pasting into a password box is fine
  EXPECT_EQ(win::GetWindowTextUtf8(pw), "clip");

  HWND ro = Child(u"Edit", ES_READONLY, 46, u"fixed text");
  SendMessageW(ro, EM_SETSEL, 0, 5);
  Log().clear();
  SendMessageW(ro, WM_CUT, 0, 0);  // copies, deletes nothing
  SendMessageW(ro, WM_CLEAR, 0, 0);
  win::UserKey(ro, VK_DELETE, MK_SHIFT);
  EXPECT_EQ(ClipboardNarrow(), "fixed");
  EXPECT_EQ(win::GetWindowTextUtf8(ro), "fixed text");
  for (UINT code : Codes(WM_COMMAND)) EXPECT_TRUE(code == EN_SETFOCUS || code == EN_KILLFOCUS) << code;
  win::UserKey(ro, 'A', MK_CONTROL);  // selecting and copying still work
  win::UserKey(ro, 'C', MK_CONTROL);
  EXPECT_EQ(ClipboardNarrow(), "fixed text");

  // The clipboard held open elsewhere: a cut keeps the text.
  HWND e = Child(u"Edit", 0, 47, u"abc");
  SendMessageW(e, EM_SETSEL, 0, -1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  SendMessageW(e, WM_CUT, 0, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  CloseClipboard();
  EXPECT_EQ(win::GetWindowTextUtf8(e), "abc");
}

TEST_F(WindowLayer, RichEditClipboardKeepsCrParagraphs) {
  HWND re = Child(u"RichEdit20W", ES_MULTILINE, 48);
  SendMessageW(re, EM_SETEVENTMASK, 0, ENM_CHANGE);
  CRichEditCtrl ctrl;
  ASSERT_TRUE(ctrl.Attach(re));
  SetClipboardUnicode(u"x\r\ny\nz\u00e9");
  EXPECT_TRUE(ctrl.CanPaste());
  Log().clear();
  ctrl.Paste();
  EXPECT_EQ(RichRawText(re), u"x\ry\rz\u00e9");
  EXPECT_EQ(Codes(WM_COMMAND), std::vector<UINT>{EN_CHANGE});

  ctrl.SetSel(0, 3);
  ctrl.Copy();
  EXPECT_EQ(ClipboardNarrow(), "x\r\ny");  // paragraphs leave as CR LF lines
  win::UserKey(re, 'X', MK_CONTROL);
  EXPECT_EQ(RichRawText(re), u"\rz\u00e9");
  EXPECT_TRUE(ctrl.CanUndo());
  ctrl.Undo();
  EXPECT_EQ(RichRawText(re), u"x\ry\rz\u00e9");

  ctrl.SetSel(0, -1);
  ctrl.Clear();
  ctrl.LimitText(3);
  win::UserKey(re, VK_INSERT, MK_SHIFT);
  EXPECT_EQ(RichRawText(re), u"x\ry");  // cut to the limit
  ctrl.Detach();

  HWND line = Child(u"RichEdit20W", 0, 49);
  SendMessageW(line, WM_PASTE, 0, 0);
  EXPECT_EQ(RichRawText(line), u"x");  // a single-line control stops at the line end

  HWND pw = Child(u"RichEdit20W", ES_PASSWORD, 50, u"secret");
  HWND ro = Child(u"RichEdit20W", ES_READONLY, 51, u"fixed");
  for (HWND h : {pw, ro}) {
    SendMessageW(h, EM_SETSEL, 0, -1);
    SendMessageW(h, WM_CUT, 0, 0);
    SendMessageW(h, WM_PASTE, 0, 0);
  }
  EXPECT_EQ(RichRawText(pw), u"x");  // only the paste went in
  EXPECT_EQ(RichRawText(ro), u"fixed");
  EXPECT_EQ(ClipboardNarrow(), "fixed");  // the read-only text was copied
  EXPECT_FALSE(SendMessageW(ro, EM_CANPASTE, 0, 0));
}

// ---------------------------------------------------------------------------
// Combo and list boxes

TEST_F(WindowLayer, ComboBoxSortsFindsAndNotifiesOnlyForUserChoices) {
  HWND c = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 50);
  for (const char* t : {"Letter", "A4", "legal"}) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  char buf[16];
  SendMessageA(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "legal");  // sorted without regard to case
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("LETTER")), 2);
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("le")), 1);
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  EXPECT_TRUE(Codes(WM_COMMAND).empty());  // programmatic selection is silent
  EXPECT_EQ(win::GetWindowTextUtf8(c), "A4");
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), -1);
  ASSERT_TRUE(win::UserSelectText(c, u"letter"));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  auto codes = Codes(WM_COMMAND);
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(CBN_SELCHANGE)), codes.end());
  EXPECT_FALSE(win::UserSetText(c, u"Tabloid"));  // not in a drop-down list
  HWND editable = Child(u"ComboBox", CBS_DROPDOWN, 51);
  ASSERT_TRUE(win::UserSetText(editable, u"Tabloid"));
  EXPECT_EQ(win::GetWindowTextUtf8(editable), "Tabloid");
  EXPECT_EQ(Codes(WM_COMMAND).back(), UINT(CBN_EDITCHANGE));
}

TEST_F(WindowLayer, ListBoxSelectionBySelectionKind) {
  HWND single = Child(u"ListBox", LBS_NOTIFY, 60);
  HWND multi = Child(u"ListBox", LBS_NOTIFY | LBS_MULTIPLESEL, 61);
  for (HWND l : {single, multi})
    for (const char* t : {"a", "b", "c"}) SendMessageA(l, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  EXPECT_EQ(SendMessageW(multi, LB_SETCURSEL, 1, 0), LB_ERR);
  EXPECT_EQ(SendMessageW(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
  win::UserSelectIndex(single, 1);
  win::UserSelectIndex(single, 2);
  EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), 2);
  win::UserSelectIndex(multi, 0);
  win::UserSelectIndex(multi, 2);
  win::UserSelectIndex(multi, 0);  // toggles off again
  int items[3] = {};
  ASSERT_EQ(SendMessageW(multi, LB_GETSELITEMS, 3, reinterpret_cast<LPARAM>(items)), 1);
  EXPECT_EQ(items[0], 2);
  SendMessageW(single, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), -1);
}

TEST_F(WindowLayer, ComboAndListBoxesKeepItemDataByIndex) {
  struct Case {
    const char16_t* cls;
    UINT add, set, get;
    LRESULT error;
  } cases[] = {{u"ComboBox", CB_ADDSTRING, CB_SETITEMDATA, CB_GETITEMDATA, CB_ERR},
               {u"ListBox", LB_ADDSTRING, LB_SETITEMDATA, LB_GETITEMDATA, LB_ERR}};
  int id = 62;
  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.cls));
    HWND box = Child(c.cls, 0, id++);
    for (const char16_t* t : {u"a", u"b"}) SendMessageW(box, c.add, 0, reinterpret_cast<LPARAM>(t));
    EXPECT_EQ(SendMessageW(box, c.set, 1, 0x5150), TRUE);
    EXPECT_EQ(SendMessageW(box, c.get, 1, 0), 0x5150);
    EXPECT_EQ(SendMessageW(box, c.get, 0, 0), 0);
    EXPECT_EQ(SendMessageW(box, c.set, 2, 7), c.error);
    EXPECT_EQ(SendMessageW(box, c.get, WPARAM(-1), 0), c.error);
  }
}

// ---------------------------------------------------------------------------
// List view and tree view

TEST_F(WindowLayer, ListViewItemsSubItemsAndSelectionNotifications) {
  HWND lv = Child(u"SysListView32", LVS_REPORT | LVS_SINGLESEL, 70);
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNA col;
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 100;
  col.pszText = const_cast<char*>("File");
  SendMessageW(lv, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 3; ++i) {
    std::string name = "f" + std::to_string(i);
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.lParam = 100 + i;
    it.pszText = name.data();
    EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), i);
  }
  LVITEMW sub;
  sub.iSubItem = 1;
  sub.pszText = const_cast<char16_t*>(u"Größe");
  SendMessageW(lv, LVM_SETITEMTEXTW, 2, reinterpret_cast<LPARAM>(&sub));
  char buf[16] = {};
  LVITEMA get;
  get.iSubItem = 1;
  get.pszText = buf;
  get.cchTextMax = sizeof buf;
  SendMessageW(lv, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&get));
  EXPECT_STREQ(buf, "Größe");
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 0u);  // check boxes start cleared

  Log().clear();
  ASSERT_TRUE(win::UserSelectIndex(lv, 1));
  ASSERT_TRUE(win::UserSelectIndex(lv, 2));
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);  // single selection
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  auto codes = Codes(WM_NOTIFY);
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(LVN_ITEMCHANGED)), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(NM_CLICK)), codes.end());

  NotifyAnswers()[LVN_ITEMCHANGING] = TRUE;  // the parent refuses changes
  win::UserSelectIndex(lv, 0);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  NotifyAnswers().clear();

  ASSERT_TRUE(win::UserCheckItem(lv, 1, true));
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 1u);
  SendMessageW(lv, LVM_DELETEITEM, 0, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), 1);  // follows its item
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 1u);
}

TEST_F(WindowLayer, TreeViewExpandSelectAndDeleteMovesTheSelection) {
  HWND tv = Child(u"SysTreeView32", TVS_HASBUTTONS, 80);
  auto insert = [&](HTREEITEM parentItem, const char* text) {
    TVINSERTSTRUCTA ins;
    ins.hParent = parentItem;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT;
    ins.item.pszText = const_cast<char*>(text);
    return reinterpret_cast<HTREEITEM>(SendMessageW(tv, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&ins)));
  };
  HTREEITEM root = insert(TVI_ROOT, "Root");
  HTREEITEM a = insert(root, "A");
  HTREEITEM b = insert(root, "B");
  EXPECT_EQ(TreeView_GetChild(tv, root), a);
  EXPECT_EQ(TreeView_GetNextSibling(tv, a), b);
  EXPECT_EQ(TreeView_GetNextItem(tv, root, TVGN_NEXTVISIBLE), nullptr);  // collapsed
  ASSERT_TRUE(win::UserSelectText(tv, u"Root/B"));
  EXPECT_EQ(TreeView_GetSelection(tv), b);
  EXPECT_TRUE(SendMessageW(tv, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
  auto codes = Codes(WM_NOTIFY);
  EXPECT_EQ(std::count(codes.begin(), codes.end(), UINT(TVN_SELCHANGEDA)), 1);
  Log().clear();
  SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(TreeView_GetSelection(tv), a);
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 2);
}

// ---------------------------------------------------------------------------
// Spin, progress, slider, tab, rich edit, tooltip

TEST_F(WindowLayer, SpinMovesItsBuddyWithinTheRange) {
  HWND edit = Child(u"Edit", 0, 90);
  HWND spin = Child(u"msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 91);
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(spin, UDM_SETRANGE32, 998, 1001);
  SendMessageW(spin, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "999");
  Log().clear();
  ASSERT_TRUE(win::UserSpin(spin, 5));
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "1,001");  // stops at the top, thousands separated
  EXPECT_EQ(Codes(WM_NOTIFY).size(), 5u);          // UDN_DELTAPOS for each press
  SetWindowTextA(edit, "1,000");
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 1000);
  EXPECT_FALSE(error);
  NotifyAnswers()[UDN_DELTAPOS] = TRUE;
  win::UserSpin(spin, -1);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "1,000");
}

TEST_F(WindowLayer, ProgressBarClampsAndWrapsWhenStepping) {
  HWND pb = Child(u"msctls_progress32", 0, 95);
  SendMessageW(pb, PBM_SETRANGE32, 0, 10);
  EXPECT_EQ(SendMessageW(pb, PBM_SETPOS, 15, 0), 0);
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 10);
  SendMessageW(pb, PBM_SETSTEP, 4, 0);
  SendMessageW(pb, PBM_STEPIT, 0, 0);
  EXPECT_EQ(SendMessageW(pb, PBM_GETPOS, 0, 0), 4);  // started over from the beginning
}

TEST_F(WindowLayer, SliderMovesInLineStepsAndTellsWhenItIsLetGo) {
  HWND slider = Child(u"msctls_trackbar32", TBS_AUTOTICKS, 97);
  SendMessageW(slider, TBM_SETRANGEMIN, FALSE, 0);
  SendMessageW(slider, TBM_SETRANGEMAX, TRUE, 100);
  SendMessageW(slider, TBM_SETTICFREQ, 10, 0);
  SendMessageW(slider, TBM_SETLINESIZE, 0, 5);
  SendMessageW(slider, TBM_SETPOS, TRUE, 90);
  EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 11);
  ASSERT_TRUE(win::UserSpin(slider, 4));
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 100) << "stops at the end";
  EXPECT_EQ(Codes(WM_HSCROLL).size(), 3u);  // two steps and the end of the track
  EXPECT_EQ(Codes(WM_NOTIFY), std::vector<UINT>{UINT(NM_RELEASEDCAPTURE)});
  SendMessageW(slider, TBM_SETPOS, TRUE, 250);
  EXPECT_EQ(SendMessageW(slider, TBM_GETPOS, 0, 0), 100) << "kept in the range";
  EnableWindow(slider, FALSE);
  EXPECT_FALSE(win::UserSpin(slider, -1));
}

TEST_F(WindowLayer, TabSelectionCanBeRefused) {
  HWND tab = Child(u"SysTabControl32", 0, 96);
  for (const char* t : {"General", "Security"}) {
    TCITEMA it;
    it.mask = TCIF_TEXT;
    it.pszText = const_cast<char*>(t);
    SendMessageW(tab, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  NotifyAnswers()[TCN_SELCHANGING] = TRUE;
  win::UserSelectText(tab, u"Security");
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  NotifyAnswers().clear();
  win::UserSelectText(tab, u"Security");
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 1);
  EXPECT_EQ(Codes(WM_NOTIFY).back(), UINT(TCN_SELCHANGE));
}

TEST_F(WindowLayer, TabItemsTakeNarrowAndWideTexts) {
  HWND tab = Child(u"SysTabControl32", 0, 95);
  TCITEMW wide;
  wide.mask = TCIF_TEXT | TCIF_PARAM;
  wide.pszText = const_cast<char16_t*>(u"Größe");
  wide.lParam = 7;
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&wide)), 0);
  TCITEMA narrow;
  narrow.mask = TCIF_TEXT;
  narrow.pszText = const_cast<char*>("Sécurité");
  EXPECT_EQ(SendMessageW(tab, TCM_INSERTITEMA, 5, reinterpret_cast<LPARAM>(&narrow)), 1);  // clamped to the end
  narrow.pszText = const_cast<char*>("Maße");
  EXPECT_TRUE(SendMessageW(tab, TCM_SETITEMA, 0, reinterpret_cast<LPARAM>(&narrow)));
  EXPECT_FALSE(SendMessageW(tab, TCM_SETITEMA, 2, reinterpret_cast<LPARAM>(&narrow)));
  char16_t buf[16] = {};
  TCITEMW got;
  got.mask = TCIF_TEXT | TCIF_PARAM;
  got.pszText = buf;
  got.cchTextMax = 16;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
  EXPECT_EQ(std::u16string(buf), u"Maße");
  EXPECT_EQ(got.lParam, 7);  // the text alone was set
  char narrowBuf[16] = {};
  TCITEMA gotNarrow;
  gotNarrow.mask = TCIF_TEXT;
  gotNarrow.pszText = narrowBuf;
  gotNarrow.cchTextMax = sizeof narrowBuf;
  ASSERT_TRUE(SendMessageW(tab, TCM_GETITEMA, 1, reinterpret_cast<LPARAM>(&gotNarrow)));
  EXPECT_STREQ(narrowBuf, "Sécurité");
}

TEST_F(WindowLayer, RichEditKeepsUtf16ParagraphsAndFormats) {
  HWND re = Child(u"RichEdit20W", ES_MULTILINE, 97);
  SendMessageW(re, EM_SETEVENTMASK, 0, ENM_CHANGE);
  SETTEXTEX st{ST_DEFAULT, CP_UNICODE};
  SendMessageW(re, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&st), reinterpret_cast<LPARAM>(u"a\r\nb\n𝄞"));
  EXPECT_EQ(Codes(WM_COMMAND).back(), UINT(EN_CHANGE));
  char16_t buf[32] = {};
  GETTEXTEX gt;
  gt.cb = sizeof buf;
  gt.flags = GT_RAWTEXT;
  gt.codepage = CP_UNICODE;
  SendMessageW(re, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buf));
  EXPECT_EQ(std::u16string(buf), u"a\rb\r𝄞");
  EXPECT_EQ(SendMessageW(re, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(win::GetWindowTextString(re), u"a\r\nb\r\n𝄞");

  CHARRANGE r{2, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMAT2W cf;
  cf.dwMask = CFM_BOLD;
  cf.dwEffects = CFE_BOLD;
  SendMessageW(re, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  r = CHARRANGE{0, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMAT2W got;
  DWORD mask = DWORD(SendMessageW(re, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_FALSE(mask & CFM_BOLD);  // mixed over the selection
  r = CHARRANGE{2, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  // Replacing keeps the replaced text's format.
  SETTEXTEX sel{ST_SELECTION | ST_KEEPUNDO, CP_UNICODE};
  SendMessageW(re, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&sel), reinterpret_cast<LPARAM>(u"XY"));
  r = CHARRANGE{2, 4};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  mask = DWORD(SendMessageW(re, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_TRUE((mask & CFM_BOLD) && (got.dwEffects & CFE_BOLD));
  EXPECT_TRUE(SendMessageW(re, EM_CANUNDO, 0, 0));
}

TEST_F(WindowLayer, TooltipShowsAfterTheInitialDelay) {
  HWND target = Child(u"Static", SS_NOTIFY, 98);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                             nullptr, nullptr);
  TOOLINFOA ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(target);
  ti.lpszText = const_cast<char*>("Browse for a folder");
  SendMessageW(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  MSG move;
  move.hwnd = target;
  move.message = WM_MOUSEMOVE;
  SendMessageW(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  win::PumpMessages(nullptr, 10);
  EXPECT_FALSE(IsWindowVisible(tip));
  win::AdvanceClock(600);
  win::PumpMessages(nullptr, 10);
  EXPECT_TRUE(IsWindowVisible(tip));
  EXPECT_EQ(win::GetWindowTextUtf8(tip), "Browse for a folder");
  DestroyWindow(tip);
}

TEST_F(WindowLayer, TooltipNarrowAndWideMessagesNameTheSameTool) {
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                             nullptr, nullptr);
  TOOLINFOW wide;
  wide.hwnd = parent;
  wide.uId = 5;
  wide.lpszText = const_cast<char16_t*>(u"Größe");
  ASSERT_TRUE(SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&wide)));
  TOOLINFOA narrow;
  narrow.hwnd = parent;
  narrow.uId = 5;
  narrow.lpszText = const_cast<char*>("Maße");
  SendMessageW(tip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&narrow));
  char16_t wideText[16] = {};
  wide.lpszText = wideText;
  SendMessageW(tip, TTM_GETTEXTW, 16, reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(std::u16string(wideText), u"Maße");
  char narrowText[16] = {};
  narrow.lpszText = narrowText;
  SendMessageW(tip, TTM_GETTEXTA, sizeof narrowText, reinterpret_cast<LPARAM>(&narrow));
  EXPECT_STREQ(narrowText, "Maße");
  narrow.uId = 6;  // another tool: nothing to remove
  SendMessageW(tip, TTM_DELTOOLA, 0, reinterpret_cast<LPARAM>(&narrow));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  wide.uId = 5;
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&wide));
  EXPECT_EQ(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0), 0);
  DestroyWindow(tip);
}

}  // namespace
