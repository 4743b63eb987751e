// The headless window layer: message queue and pumps, timers on the virtual
// clock, subclassing, and the standard controls as state machines with the
// notifications their parents rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "base/CString.h"
#include "mfc/Controls.h"
#include "win/CommCtrl.h"
#include "win/Responder.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

// One message as ParentProc heard it. For WM_NOTIFY the `l` field points at the sender's NMHDR,
// which need not outlive the send, so the code and id are copied out while the pointer is good;
// read those and don't follow `l` later. Timer, scroll and WM_USER + 7 entries carry 0 in both, so
// a scroll code has to be taken from the low word of `w`.
struct Seen {
  UINT msg;
  WPARAM w;
  LPARAM l;
  UINT code;  // WM_COMMAND / WM_NOTIFY code
  int id;
};

// The log is a function-local static because ParentProc is a plain window procedure with no way to
// reach the fixture object. It therefore outlives a test: SetUp empties it, and so does Child()
// after making a control.
std::vector<Seen>& Log() {
  static std::vector<Seen> log;
  return log;
}

// WM_NOTIFY results the parent gives, by code (to veto changes).
std::map<UINT, LRESULT>& NotifyAnswers() {
  // Shared with ParentProc like the log. An entry stays in force until it is cleared, so a test
  // that vetoes a change and then wants one to go through has to empty the map in between; SetUp
  // empties it for the next test.
  static std::map<UINT, LRESULT> answers;
  return answers;
}

// Window procedure of the "TestParent" class. It logs six kinds of message in order of arrival and
// hands the rest to DefWindowProcW unrecorded. A notification is logged before its answer is
// looked up, so one that the test vetoes still shows in the log.
LRESULT ParentProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
  switch (msg) {
    // WM_COMMAND packs the notification code in the high word of wParam and the control id in the
    // low word: MAKEWPARAM(40001, 0) is logged with code 0 and id 40001.
    case WM_COMMAND: Log().push_back({msg, w, l, HIWORD(w), LOWORD(w)}); return 0;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(l);
      Log().push_back({msg, w, l, nm->code, int(nm->idFrom)});
      // A code without an entry answers 0, which for the "changing" notifications used here lets
      // the change go on. Using find() instead of operator[] keeps the map to what a test has put
      // there.
      auto it = NotifyAnswers().find(nm->code);
      return it == NotifyAnswers().end() ? 0 : it->second;
    }
    case WM_TIMER:
    case WM_VSCROLL:
    case WM_HSCROLL:
    // The private message the queue tests post. They number it through wParam, so the `w` fields
    // in the log show which messages arrived and in what order.
    case WM_USER + 7: Log().push_back({msg, w, l, 0, 0}); return 0;
  }
  return DefWindowProcW(h, msg, w, l);
}

// One message to a control and the answer it must give.
struct Ask {
  // Printed when the answer differs. The questions run in a loop, so without this text a failure
  // would not show which step of a table went wrong.
  const char* what;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  // The value SendMessageW must return. ExpectInputs() also takes an Ask to describe its selection
  // query, and there this field is not looked at.
  LRESULT answer;
};

// Packs a pointer into a message's LPARAM. Only the address goes into a question, so the target
// must still exist when the question is sent, and a structure is read or filled at that moment.
// That lets several steps of one table share a structure, and the test look at it afterwards.
template <typename T>
LPARAM Arg(T* p) {
  return reinterpret_cast<LPARAM>(p);
}

// Sends the questions in list order to one control, so a step sees the state its predecessors
// left; inserting or moving a step can change later answers. A wrong answer does not stop the run,
// so look at the first failure first: those after it may only follow from it. The messages go
// through SendMessageW, so text for a message without its own narrow form must be UTF-16.
void ExpectAnswers(HWND h, const std::vector<Ask>& asks) {
  for (const Ask& a : asks) EXPECT_EQ(SendMessageW(h, a.msg, a.wp, a.lp), a.answer) << a.what;
}

// A person's input to a control: the notification code the parent must
// hear of it and the item selected after it.
struct Input {
  // Goes into SCOPED_TRACE, so both checks made for an input name it when they fail.
  const char* what;
  UINT msg;
  WPARAM wp;
  LPARAM lp;
  // Must be among the codes logged for this input; others may come with it, such as a focus or
  // selection notice.
  UINT told;
  // Compared after the input has been handled. Inputs don't start from a fresh control, so this is
  // the result of the whole sequence so far, and an input that selects nothing repeats the value
  // before it.
  LRESULT selected;
};

// Gives each test a fresh visible parent window with ParentProc behind it, an empty log, no vetoes
// and a drained queue. Controls made with Child() belong to that parent and go when TearDown
// destroys it, so a test destroys a window itself only where the case needs it or where it made a
// popup directly.
class WindowLayer : public ::testing::Test {
 protected:
  void SetUp() override {
    // SetUp runs once per test, while a window class is registered for the whole process and a
    // second registration under the same name fails on the platform. The static flag keeps it to
    // one.
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc;
      wc.lpfnWndProc = ParentProc;
      wc.lpszClassName = u"TestParent";
      RegisterClassW(&wc);
      registered = true;
    }
    // Both are process-wide, so a veto left by an earlier test would otherwise make this test's
    // controls refuse changes.
    Log().clear();
    NotifyAnswers().clear();
    parent = CreateWindowExW(0, u"TestParent", u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400, nullptr, nullptr,
                             nullptr, nullptr);
    // A fatal failure in SetUp makes GoogleTest skip the test body, so tests can use `parent`
    // without checking it.
    ASSERT_NE(parent, nullptr);
    // Takes out whatever creating the parent left in the queue, so that tests counting messages,
    // such as the one expecting exactly 500 pending, start from none. The 100000 is an upper bound
    // and not an expected number.
    win::PumpMessages(nullptr, 100000);
    win::responder::Clear();
  }
  void TearDown() override {
    // Destroy first, then pump: messages still queued for the dead windows are dropped by the pump
    // and can't reach the next test. A quit request survives pumping, so the tests that post one
    // take it off the queue with PeekMessageW themselves.
    DestroyWindow(parent);
    win::PumpMessages(nullptr, 100000);
  }
  // Makes a visible 200 by 120 control on the parent. For a child window the menu parameter of
  // CreateWindowExW carries the control id, hence the cast. Clearing the log drops what creation
  // reported, but also everything logged before it: check the codes of one control before making
  // the next. Failure to create is reported, yet the test goes on with the null handle.
  HWND Child(const char16_t* cls, DWORD style, int id, const char16_t* text = u"") {
    HWND h = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 200, 120, parent,
                             reinterpret_cast<HMENU>(UINT_PTR(id)), nullptr, nullptr);
    EXPECT_NE(h, nullptr);
    Log().clear();
    return h;
  }
  // Lists the codes of one message kind in order of arrival, from whichever control sent them, so
  // a test with two controls sees both mixed. For scroll and timer messages the codes are 0 and
  // only the number of entries says something.
  std::vector<UINT> Codes(UINT msg) const {
    std::vector<UINT> out;
    for (auto& s : Log())
      if (s.msg == msg) out.push_back(s.code);
    return out;
  }
  // Sends each input; the parent hears of it by `notice` (WM_COMMAND or
  // WM_NOTIFY) and `selection` asks for the selected item.
  void ExpectInputs(HWND h, UINT notice, const Ask& selection, const std::vector<Input>& inputs) {
    // The log is emptied for each input, so the expected code must come from that input and not an
    // earlier one. The control itself is not reset, which makes the order of the inputs part of
    // the test.
    for (const Input& in : inputs) {
      SCOPED_TRACE(in.what);
      Log().clear();
      SendMessageW(h, in.msg, in.wp, in.lp);
      auto codes = Codes(notice);
      EXPECT_NE(std::find(codes.begin(), codes.end(), in.told), codes.end());
      EXPECT_EQ(SendMessageW(h, selection.msg, selection.wp, selection.lp), in.selected);
    }
  }
  HWND parent = nullptr;
};

// ---------------------------------------------------------------------------
// Queue and pumps

TEST_F(WindowLayer, PumpIsBoundedAndKeepsTheRestQueued) {
  // More messages than one call may take: with a bound of 1000 the first call handles numbers 0 to
  // 999 and leaves 1500 - 1000 = 500. The second call has the same bound but returns 500, so the
  // pump stops at an empty queue and does not wait for more.
  for (int i = 0; i < 1500; ++i) PostMessageW(parent, WM_USER + 7, WPARAM(i), 0);
  EXPECT_EQ(win::PumpMessages(nullptr, 1000), 1000);
  EXPECT_EQ(win::PendingMessageCount(), 500u);
  EXPECT_EQ(Log().size(), 1000u);
  EXPECT_EQ(Log().front().w, 0u);  // in posting order
  EXPECT_EQ(win::PumpMessages(nullptr, 1000), 500);
}

// Four things are queued and one is delivered. Message 1 loses its window after being posted,
// message 2 has no window, message 3 reaches the parent, and the quit request stays. The return
// value of 1 shows that dropped messages don't count as handled.
TEST_F(WindowLayer, PumpDropsMessagesOfDeadWindowsAndKeepsQuit) {
  HWND doomed = Child(u"Static", 0, 5);
  PostMessageW(doomed, WM_USER + 7, 1, 0);
  PostMessageW(nullptr, WM_USER + 7, 2, 0);  // a thread message: dropped too
  PostMessageW(parent, WM_USER + 7, 3, 0);
  // Destroyed after the post, so the message really is in the queue when its window dies; posting
  // to a window already gone would test something else.
  DestroyWindow(doomed);
  PostQuitMessage(4);
  EXPECT_EQ(win::PumpMessages(nullptr, 100), 1);
  ASSERT_EQ(Log().size(), 1u);
  EXPECT_EQ(Log()[0].w, 3u);
  // The quit request is still there for the caller's own loop.
  MSG m;
  // PostQuitMessage's exit code arrives as wParam, hence the 4 below. Taking the request out here
  // also keeps it from staying in the queue for the next test.
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 4u);
}

// The third argument makes the pump pass over commands. One message is dispatched and the command
// remains, pending count 1; a later pump without the argument delivers that same command, so
// passing over it did not lose it.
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
  // Two WM_COMMANDs and a WM_SYSCOMMAND stand between the numbered messages, so the pump has to
  // step over held-back entries and still find what lies behind them.
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(40001, 0), 0);
  PostMessageW(parent, WM_VSCROLL, 2, 0);
  PostMessageW(parent, WM_SYSCOMMAND, SC_CLOSE, 0);
  PostMessageW(parent, WM_USER + 7, 3, 0);
  PostMessageW(parent, WM_COMMAND, MAKEWPARAM(40002, 0), 0);
  PostQuitMessage(9);
  // Posted after the quit request, but delivered before it: a quit request is handed out once
  // nothing else is waiting.
  PostMessageW(parent, WM_HSCROLL, 4, 0);

  // The bound of 3 counts dispatched messages. Numbers 1, 2 and 3 use it up, and the commands
  // stepped over on the way don't. Number 4 therefore waits for the second call, which returns 1.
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
  // PeekMessageW removes one entry per call and returns FALSE on an empty queue, so the loop
  // collects the exact remaining order. It also clears the quit request for the tests that follow.
  MSG m;
  while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) left.push_back({m.message, m.wParam});
  EXPECT_EQ(left, (std::vector<std::pair<UINT, WPARAM>>{{WM_COMMAND, MAKEWPARAM(40001, 0)},
                                                        {WM_SYSCOMMAND, SC_CLOSE},
                                                        {WM_COMMAND, MAKEWPARAM(40002, 0)},
                                                        {WM_QUIT, 9}}));
}

// The first pump finds nothing because the clock has not moved, however often one pumps. Going
// forward by 350 passes the due times 100, 200 and 300, which merge into one message. After
// KillTimer even ten more periods add nothing, so the count stays at 1.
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

// With an empty queue GetMessageW moves the virtual clock to the next due timer instead of
// blocking, so exactly 250 have passed on return. With no timer left it returns FALSE, the value a
// message loop also gets for a quit request, so a loop built on it ends instead of hanging the
// test run.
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

// Replaces the edit box's window procedure and forwards to the old one. A lambda converted to a
// WNDPROC can't capture, so the old procedure and the counter are statics. SetWindowLongPtrW
// returns the procedure it replaced, and that must be stored before the first message is sent.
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
  // 'a' and 'b' are counted and forwarded. 'x' returns before both steps, so it is neither counted
  // nor seen by the edit box: the text is "ab" and the count 2.
  SendMessageW(edit, WM_CHAR, 'a', 0);
  SendMessageW(edit, WM_CHAR, 'x', 0);
  SendMessageW(edit, WM_CHAR, 'b', 0);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "ab");
  EXPECT_EQ(seen, 2);
}

// "Zürich" is six UTF-16 units but seven bytes of UTF-8, as the "ü" takes two. A buffer of 3 has
// room for two bytes and the terminator; "Z" plus "ü" would need three, so the copy stops after
// one byte instead of splitting the letter.
TEST_F(WindowLayer, NarrowTextIsUtf8AndCutAtCharacters) {
  HWND s = Child(u"Static", 0, 3);
  SetWindowTextA(s, "Zürich");
  EXPECT_EQ(GetWindowTextLengthW(s), 6);
  EXPECT_EQ(GetWindowTextLengthA(s), 7);
  char buf[3];
  EXPECT_EQ(GetWindowTextA(s, buf, 3), 1);  // "Z" and not half of "ü"
  EXPECT_STREQ(buf, "Z");
}

// The log is cleared after the first SetFocus, leaving just the change from `a` to `b`: the box
// losing the focus tells the parent before the one gaining it. Destroying the focused box leaves
// no window with the focus; it does not fall back to `a`.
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
  // At top 40 with height 300 the bottom edge is 340, which tells edges from sizes: a record that
  // stored the height would give 300.
  MoveWindow(parent, 30, 40, 500, 300, TRUE);
  WINDOWPLACEMENT placement{};
  // The caller states the record's size before reading as well as before setting; the wrong length
  // further down is refused by both calls.
  placement.length = sizeof placement;
  ASSERT_TRUE(GetWindowPlacement(parent, &placement));
  EXPECT_EQ(placement.showCmd, UINT(SW_SHOWNORMAL));
  EXPECT_EQ(placement.rcNormalPosition.left, 30);
  EXPECT_EQ(placement.rcNormalPosition.bottom, 340);

  HWND child = Child(u"Edit", 0, 3);
  WINDOWPLACEMENT inner{};
  inner.length = sizeof inner;
  ASSERT_TRUE(GetWindowPlacement(child, &inner));
  // Child() puts the control at 10 inside a parent that stands at 30, so screen coordinates would
  // give 40 here.
  EXPECT_EQ(inner.rcNormalPosition.left, 10) << "a child's rectangle is in its parent's coordinates";

  // Moved and resized first, so that the 30 and the 500 read afterwards can only come from the
  // placement record.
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
  // Starts again from the good record so that the rectangle is the one thing wrong: its right edge
  // lies one to the left of its left edge. A correct length alone does not get a placement
  // accepted.
  wrong = placement;
  wrong.rcNormalPosition.right = wrong.rcNormalPosition.left - 1;
  EXPECT_FALSE(SetWindowPlacement(parent, &wrong));
}

TEST_F(WindowLayer, PaintIsSynthesizedUntilValidated) {
  // Settles the painting still due from creating the window, so the first check starts from a
  // window with nothing to repaint.
  UpdateWindow(parent);
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_NOREMOVE));
  InvalidateRect(parent, nullptr, TRUE);
  // A paint message is made from the window's invalid area, not taken from the queue, so removing
  // it does not end it. Dispatching does: ParentProc passes WM_PAINT to DefWindowProcW, which
  // validates the window, and the next look finds none.
  ASSERT_TRUE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_REMOVE));
  DispatchMessageW(&m);
  EXPECT_FALSE(PeekMessageW(&m, parent, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

// ---------------------------------------------------------------------------
// Buttons

TEST_F(WindowLayer, AutoRadioGroupKeepsOneChecked) {
  // WS_GROUP opens a group that runs, in creation order, up to the next control with WS_GROUP. So
  // 11, 12 and 13 belong together and 14 starts a group of its own. Button 12 is never clicked; it
  // stands between the two that are, and must stay clear.
  HWND r1 = Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 11);
  HWND r2 = Child(u"Button", BS_AUTORADIOBUTTON, 12);
  HWND r3 = Child(u"Button", BS_AUTORADIOBUTTON, 13);
  HWND other = Child(u"Button", BS_AUTORADIOBUTTON | WS_GROUP, 14);
  // Checked by message, not by a person, and the parent hears nothing of it: the codes below hold
  // just the two clicks.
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
  // The boxes start cleared. BS_AUTO3STATE goes through checked (1) and indeterminate (2) back to
  // cleared (0). Plain BS_CHECKBOX reports the click but leaves its state alone, so it reads 0
  // three times.
  struct Case {
    DWORD style;
    std::vector<int> states;  // after each click
  } cases[] = {
      {BS_AUTOCHECKBOX, {1, 0, 1}}, {BS_AUTO3STATE, {1, 2, 0}}, {BS_CHECKBOX, {0, 0, 0}},  // the parent sets it
  };
  int id = 20;
  for (const auto& c : cases) {
    HWND b = Child(u"Button", c.style, id);
    for (int expected : c.states) {
      ASSERT_TRUE(win::UserClick(b));
      EXPECT_EQ(SendMessageW(b, BM_GETCHECK, 0, 0), expected) << "style " << c.style;
    }
    // Child() emptied the log when it made this box, so the three codes are those of its own three
    // clicks; the plain check box must report them too.
    EXPECT_EQ(Codes(WM_COMMAND).size(), 3u);
    ++id;
  }
  HWND disabled = Child(u"Button", BS_AUTOCHECKBOX | WS_DISABLED, 30);
  EXPECT_FALSE(win::UserClick(disabled));
  EXPECT_EQ(SendMessageW(disabled, BM_GETCHECK, 0, 0), 0);
}

// `quiet` lacks BS_NOTIFY, so gaining and losing the focus goes unreported for it; the single
// BN_SETFOCUS comes from `told`. The code lists below grow step by step because the log is not
// cleared after the second button has been made.
TEST_F(WindowLayer, ButtonFocusIsToldOnlyWithNotifyAndLosingItLetsGo) {
  HWND quiet = Child(u"Button", BS_PUSHBUTTON, 31);
  HWND told = Child(u"Button", BS_PUSHBUTTON | BS_NOTIFY, 32);
  SetFocus(quiet);
  SetFocus(told);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS}));
  // The space bar clicks on release, so key down only pushes the button in. Losing the focus in
  // that state lets it up again without a click, and the later key up finds nothing pressed: the
  // number of codes stays at 2.
  SendMessageW(told, WM_KEYDOWN, VK_SPACE, 0);  // held down, not yet released
  EXPECT_EQ(SendMessageW(told, BM_GETSTATE, 0, 0), BST_PUSHED | BST_FOCUS);
  SetFocus(quiet);
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS}));
  EXPECT_EQ(SendMessageW(told, BM_GETSTATE, 0, 0), 0);
  SendMessageW(told, WM_KEYUP, VK_SPACE, 0);  // no click after the focus went
  EXPECT_EQ(Codes(WM_COMMAND).size(), 2u);
  // A mouse press takes the focus and keeps the button down until released.
  ASSERT_TRUE(win::UserMouse(told, WM_LBUTTONDOWN, 5, 5, MK_LBUTTON));
  // The press has already brought BN_SETFOCUS, and the release over the button completes the
  // click. That gives the last two codes of the list in this order.
  ASSERT_TRUE(win::UserMouse(told, WM_LBUTTONUP, 5, 5, 0));
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{BN_SETFOCUS, BN_KILLFOCUS, BN_SETFOCUS, BN_CLICKED}));
}

// ---------------------------------------------------------------------------
// Edit

TEST_F(WindowLayer, EditTypingHonoursStylesAndLimit) {
  // Typing drops the characters the style forbids one by one: "12a3" leaves "123". The text as a
  // whole brings one EN_UPDATE and EN_CHANGE pair, after the EN_SETFOCUS of the person entering
  // the box. Pasting into such a box behaves differently, see the paste test.
  HWND number = Child(u"Edit", ES_NUMBER, 40);
  ASSERT_TRUE(win::UserSetText(number, u"12a3"));
  EXPECT_EQ(win::GetWindowTextUtf8(number), "123");
  EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_SETFOCUS, EN_UPDATE, EN_CHANGE}));

  HWND limited = Child(u"Edit", ES_UPPERCASE, 41);
  // Six letters against a limit of four: "ABCD" goes in, the rest is discarded, and EN_MAXTEXT
  // comes last. The call still returns true because part of the text was taken.
  SendMessageW(limited, EM_LIMITTEXT, 4, 0);
  ASSERT_TRUE(win::UserSetText(limited, u"abcdef"));
  EXPECT_EQ(win::GetWindowTextUtf8(limited), "ABCD");
  EXPECT_EQ(Codes(WM_COMMAND).back(), UINT(EN_MAXTEXT));

  HWND readOnly = Child(u"Edit", ES_READONLY, 42, u"keep");
  EXPECT_FALSE(win::UserSetText(readOnly, u"x"));
  EXPECT_EQ(win::GetWindowTextUtf8(readOnly), "keep");
}

TEST_F(WindowLayer, MultiLineEditLinesAndSelection) {
  // "one" and "two" with their CR LF take five units each, so the third line starts at 10.
  // EM_LINEINDEX takes a line number, but EM_LINELENGTH takes a character position: its 10 means
  // "the line that holds character 10", which is "three" with five characters.
  HWND e = Child(u"Edit", ES_MULTILINE | ES_WANTRETURN, 43, u"one\r\ntwo\r\nthree");
  EXPECT_EQ(SendMessageW(e, EM_GETLINECOUNT, 0, 0), 3);
  EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 2, 0), 10);
  EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, 10, 0), 5);
  // EM_GETLINE finds the size of the buffer in the buffer's own first WORD, so it must be written
  // before each request. The text comes back without a terminator, which is why the string is
  // built from the returned length.
  char line[16] = {};
  *reinterpret_cast<WORD*>(line) = sizeof line;
  EXPECT_EQ(SendMessageA(e, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line)), 3);
  EXPECT_EQ(std::string(line, 3), "two");
  // Positions 5 to 8 are exactly "two", leaving its CR LF alone. The TRUE in the replacement makes
  // it undoable, which the EM_UNDO below depends on.
  SendMessageW(e, EM_SETSEL, 5, 8);
  SendMessageA(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("2"));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "one\r\n2\r\nthree");
  EXPECT_TRUE(SendMessageW(e, EM_UNDO, 0, 0));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "one\r\ntwo\r\nthree");
}

TEST_F(WindowLayer, EditAndRichEditAnswerLineQuestionsAlike) {
  // The edit box keeps CR LF between lines, the rich edit box one CR.
  struct Case {
    // The same three lines have other positions in the two controls. In the edit box line two
    // starts at 3 + 2 = 5 and line three at 10; in the rich edit box, with one unit per line end,
    // at 4 and 8. So 6 and 5 both name the "w" of "two", and 12 and 10 both the "r" of "three".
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
    // WPARAM(-1) stands for the current position in these line messages. The selection is empty,
    // so the line length asked that way is the whole of "two", 3.
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, WPARAM(-1), 0), c.secondStart);  // the caret's line
    EXPECT_EQ(SendMessageW(e, EM_LINELENGTH, WPARAM(-1), 0), 3);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, c.inThird, 0), 2);
    EXPECT_EQ(SendMessageW(e, EM_LINEFROMCHAR, WPARAM(-1), 0), 1);
    EXPECT_EQ(SendMessageW(e, EM_LINEINDEX, 3, 0), -1);  // no such line
    // The size in the first WORD counts characters, 8 here, not bytes. It is overwritten by the
    // text that comes back; the request after it names a line that does not exist and gets 0.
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
  // ASSERT_TRUE can only stand in a function returning void, and it leaves just this helper: the
  // test goes on after a failure here.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  // Two bytes per unit plus one unit for the terminator. The clipboard takes movable global
  // memory, so the block has to be locked to get a pointer for writing and unlocked before it is
  // handed over.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * 2);
  auto* units = static_cast<char16_t*>(GlobalLock(block));
  std::copy(text.begin(), text.end(), units);
  units[text.size()] = 0;
  GlobalUnlock(block);
  // From here the block belongs to the clipboard, which is why it is not freed; it must not be
  // touched again either.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
}

// The clipboard's text as narrow (UTF-8) text, as a reader of CF_TEXT sees it.
std::string ClipboardNarrow() {
  std::string out;
  // A clipboard held open elsewhere gives a text of its own, so a comparison can tell that from an
  // empty clipboard, which gives "".
  if (!OpenClipboard(nullptr)) return "<busy>";
  // The tests put in CF_UNICODETEXT and ask for CF_TEXT, so this also goes through the clipboard's
  // conversion between the two. The block stays the clipboard's property, so its text is copied
  // out before closing.
  if (HANDLE block = GetClipboardData(CF_TEXT)) {
    out = static_cast<const char*>(GlobalLock(block));
    GlobalUnlock(block);
  }
  CloseClipboard();
  return out;
}

// Reads the text as the control holds it, one CR per paragraph. GetWindowTextString() gives CR LF
// for the same text, so it could not show a stray LF kept inside. The buffer size is given in
// bytes; texts here must stay under 128 units with the terminator.
std::u16string RichRawText(HWND re) {
  char16_t buf[128] = {};
  GETTEXTEX gt;
  gt.cb = sizeof buf;
  gt.flags = GT_RAWTEXT;
  gt.codepage = CP_UNICODE;
  SendMessageW(re, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&gt), reinterpret_cast<LPARAM>(buf));
  return buf;
}

// Runs the older chords (Ctrl+Insert copies, Shift+Delete cuts, Shift+Insert pastes) along with
// Ctrl+C, X, V, Z and A on one box. Each step builds on the text, selection and clipboard left by
// the one before.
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

  // Cuts " world", positions 5 to 11, which leaves "hello". Pasting it at position 0 then gives "
  // worldhello", and a single undo takes back the paste but not the cut before it.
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

  // Select all and cut empties the box and puts "hello" on the clipboard. The first paste leaves
  // the caret behind its text, so the second one adds to it and does not replace it.
  ASSERT_TRUE(win::UserKey(e, 'A', MK_CONTROL));
  ASSERT_TRUE(win::UserKey(e, 'X', MK_CONTROL));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "");
  EXPECT_EQ(ClipboardNarrow(), "hello");
  ASSERT_TRUE(win::UserKey(e, 'V', MK_CONTROL));
  ASSERT_TRUE(win::UserKey(e, 'V', MK_CONTROL));
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hellohello");
  // GetKeyState reports a held key in the top bit, which makes its value negative; 0 or more means
  // the simulated Ctrl did not stay down for later key presses.
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);  // released after the press

  // Posted key presses take the same way through the message loop's
  // translation: Ctrl+V pastes once and types nothing.
  SendMessageW(e, EM_SETSEL, 0, -1);
  PostMessageW(e, WM_KEYDOWN, VK_INSERT, 1);  // plain Insert: nothing
  // 0x16 is the control character that Ctrl+V produces. The whole text is selected at this point,
  // so "hellohello" turns into a single "hello"; a second paste or a typed character would show in
  // the result.
  PostMessageW(e, WM_CHAR, 0x16, 1);
  win::PumpMessages(nullptr, 10);
  EXPECT_EQ(win::GetWindowTextUtf8(e), "hello");
}

// Each case makes its own box, pastes with the caret at the end and compares both the text and the
// exact codes. A refused paste has to be silent: `none` means not even EN_UPDATE. A limit of 0 in
// the table leaves the box's own limit in place.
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
  // EN_UPDATE comes before the box shows the new text and EN_CHANGE after it. A paste that is cut
  // short still changes the text, so in that case EN_MAXTEXT follows the pair: with "ab" and a
  // limit of 4, "cdef" has room for two characters.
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
    // A position beyond the text is brought back to its end, so the one number serves for all the
    // texts in the table.
    SendMessageW(e, EM_SETSEL, 1000, 1000);  // caret at the end
    SetClipboardUnicode(c.clip);
    Log().clear();
    // Pasting judges the text as a whole for a number box: "12-34" is refused entirely, although
    // typing the same would keep its digits.
    SendMessageW(e, WM_PASTE, 0, 0);
    EXPECT_EQ(win::GetWindowTextString(e), c.after);
    EXPECT_EQ(Codes(WM_COMMAND), c.codes);
    DestroyWindow(e);
  }
}

TEST_F(WindowLayer, PasswordAndReadOnlyBoxesGuardTheirText) {
  HWND pw = Child(u"Edit", ES_PASSWORD, 45, u"secret");
  SetClipboardUnicode(u"clip");
  // Selects the whole password, so a copy would have something to take. The clipboard still reads
  // "clip" after copy, cut and Ctrl+X, and the text is whole; the paste that follows replaces this
  // same selection.
  SendMessageW(pw, EM_SETSEL, 0, -1);
  for (UINT m : {WM_COPY, WM_CUT}) SendMessageW(pw, m, 0, 0);
  win::UserKey(pw, 'X', MK_CONTROL);
  EXPECT_EQ(ClipboardNarrow(), "clip");
  EXPECT_EQ(win::GetWindowTextUtf8(pw), "secret");
  SendMessageW(pw, WM_PASTE, 0, 0);  // pasting into a password box is fine
  EXPECT_EQ(win::GetWindowTextUtf8(pw), "clip");

  HWND ro = Child(u"Edit", ES_READONLY, 46, u"fixed text");
  // Selects "fixed". The cut puts it on the clipboard but leaves it in the box; the clear and the
  // Shift+Delete after it must not remove it either.
  SendMessageW(ro, EM_SETSEL, 0, 5);
  Log().clear();
  SendMessageW(ro, WM_CUT, 0, 0);  // copies, deletes nothing
  SendMessageW(ro, WM_CLEAR, 0, 0);
  win::UserKey(ro, VK_DELETE, MK_SHIFT);
  EXPECT_EQ(ClipboardNarrow(), "fixed");
  EXPECT_EQ(win::GetWindowTextUtf8(ro), "fixed text");
  // The keyboard helper may move the focus, so focus codes are allowed. An EN_UPDATE or EN_CHANGE
  // would mean that the read-only text had been touched.
  for (UINT code : Codes(WM_COMMAND)) EXPECT_TRUE(code == EN_SETFOCUS || code == EN_KILLFOCUS) << code;
  win::UserKey(ro, 'A', MK_CONTROL);  // selecting and copying still work
  win::UserKey(ro, 'C', MK_CONTROL);
  EXPECT_EQ(ClipboardNarrow(), "fixed text");

  // The clipboard held open elsewhere: a cut keeps the text.
  HWND e = Child(u"Edit", 0, 47, u"abc");
  // The test holds the clipboard itself, so the cut can't store the text. Deleting it all the same
  // would lose it, so the box must keep "abc", and the paste must likewise change nothing.
  SendMessageW(e, EM_SETSEL, 0, -1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  SendMessageW(e, WM_CUT, 0, 0);
  SendMessageW(e, WM_PASTE, 0, 0);
  CloseClipboard();
  EXPECT_EQ(win::GetWindowTextUtf8(e), "abc");
}

TEST_F(WindowLayer, RichEditClipboardKeepsCrParagraphs) {
  HWND re = Child(u"RichEdit20W", ES_MULTILINE, 48);
  // A rich edit control sends EN_CHANGE only when ENM_CHANGE is in its event mask; without this
  // line the check after the paste would find no code.
  SendMessageW(re, EM_SETEVENTMASK, 0, ENM_CHANGE);
  CRichEditCtrl ctrl;
  // The wrapper borrows the window Child() made. Detach() further down gives it back before `ctrl`
  // goes out of scope, leaving its destruction to the parent.
  ASSERT_TRUE(ctrl.Attach(re));
  SetClipboardUnicode(u"x\r\ny\nz\u00e9");
  EXPECT_TRUE(ctrl.CanPaste());
  Log().clear();
  ctrl.Paste();
  EXPECT_EQ(RichRawText(re), u"x\ry\rz\u00e9");
  EXPECT_EQ(Codes(WM_COMMAND), std::vector<UINT>{EN_CHANGE});

  // CR LF and a lone LF both came in as one CR, so the text is x, CR, y, CR, z, é at positions 0
  // to 5. Positions 0 to 3 are "x", the CR and "y". Cutting them leaves a text that starts with
  // the second CR, and the undo brings them back.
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
  // The clipboard holds "x", CR LF and "y", four units. The paragraph end counts as one in this
  // control, so a limit of 3 still lets the "y" in.
  ctrl.LimitText(3);
  win::UserKey(re, VK_INSERT, MK_SHIFT);
  EXPECT_EQ(RichRawText(re), u"x\ry");  // cut to the limit
  ctrl.Detach();

  // The clipboard still holds the two lines from before; without ES_MULTILINE only the first of
  // them is taken.
  HWND line = Child(u"RichEdit20W", 0, 49);
  SendMessageW(line, WM_PASTE, 0, 0);
  EXPECT_EQ(RichRawText(line), u"x");  // a single-line control stops at the line end

  HWND pw = Child(u"RichEdit20W", ES_PASSWORD, 50, u"secret");
  HWND ro = Child(u"RichEdit20W", ES_READONLY, 51, u"fixed");
  // The order matters. The password box comes first, refuses the cut, and gets "x" from the old
  // clipboard text. The read-only box then puts "fixed" on the clipboard; run the other way round,
  // the password box would paste "fixed".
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
  // CBS_SORT puts the items in the order "A4", "legal", "Letter", which gives the indexes 0, 1 and
  // 2 used below. A sort that went by character codes would put "Letter" before "legal".
  HWND c = Child(u"ComboBox", CBS_DROPDOWNLIST | CBS_SORT, 50);
  for (const char* t : {"Letter", "A4", "legal"}) SendMessageA(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  char buf[16];
  SendMessageA(c, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(buf));
  EXPECT_STREQ(buf, "legal");  // sorted without regard to case
  // WPARAM(-1) starts the search at the first item. The exact search wants the whole text but
  // ignores case, so "LETTER" is 2; the other takes the first item with that beginning, so "le"
  // gives "legal" at 1.
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>("LETTER")), 2);
  EXPECT_EQ(SendMessageA(c, CB_FINDSTRING, WPARAM(-1), reinterpret_cast<LPARAM>("le")), 1);
  SendMessageW(c, CB_SETCURSEL, 0, 0);
  EXPECT_TRUE(Codes(WM_COMMAND).empty());  // programmatic selection is silent
  EXPECT_EQ(win::GetWindowTextUtf8(c), "A4");
  // An index beyond the list is answered with CB_ERR and also takes away the selection of "A4"
  // made before, as the next line checks.
  EXPECT_EQ(SendMessageW(c, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), -1);
  ASSERT_TRUE(win::UserSelectText(c, u"letter"));
  EXPECT_EQ(SendMessageW(c, CB_GETCURSEL, 0, 0), 2);
  // Searched and not compared as a list, because a person's choice can bring further codes, for
  // the focus or the list, with CBN_SELCHANGE.
  auto codes = Codes(WM_COMMAND);
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(CBN_SELCHANGE)), codes.end());
  EXPECT_FALSE(win::UserSetText(c, u"Tabloid"));  // not in a drop-down list
  HWND editable = Child(u"ComboBox", CBS_DROPDOWN, 51);
  ASSERT_TRUE(win::UserSetText(editable, u"Tabloid"));
  EXPECT_EQ(win::GetWindowTextUtf8(editable), "Tabloid");
  EXPECT_EQ(Codes(WM_COMMAND).back(), UINT(CBN_EDITCHANGE));
}

// The two kinds of list box refuse each other's messages: LB_SETCURSEL needs single selection,
// LB_GETSELCOUNT multiple. Choosing a second item replaces the first in the single box, while in
// the other each choice flips its item: 0 on, 2 on, 0 off leaves item 2.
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
  // Removes the selected item. The selection goes with it and does not pass to a neighbour.
  SendMessageW(single, LB_DELETESTRING, 2, 0);
  EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), -1);
}

TEST_F(WindowLayer, ComboAndListBoxesKeepItemDataByIndex) {
  // The messages do the same for both classes but have different numbers, so the table carries
  // them along with the error value of each class.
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
    // Item 0 was given no data and answers 0, so what was set for item 1 did not spill over. With
    // two items, 2 is the first index past the end, and -1 is refused as well.
    EXPECT_EQ(SendMessageW(box, c.get, 0, 0), 0);
    EXPECT_EQ(SendMessageW(box, c.set, 2, 7), c.error);
    EXPECT_EQ(SendMessageW(box, c.get, WPARAM(-1), 0), c.error);
  }
}

// ---------------------------------------------------------------------------
// List view and tree view

TEST_F(WindowLayer, ListViewItemsSubItemsAndSelectionNotifications) {
  HWND lv = Child(u"SysListView32", LVS_REPORT | LVS_SINGLESEL, 70);
  // A mask of 0 in wParam applies the whole of lParam. The check boxes are turned on before the
  // items go in, and the items then start cleared.
  SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  LVCOLUMNA col;
  col.mask = LVCF_TEXT | LVCF_WIDTH;
  col.cx = 100;
  col.pszText = const_cast<char*>("File");
  SendMessageW(lv, LVM_INSERTCOLUMNA, 0, reinterpret_cast<LPARAM>(&col));
  for (int i = 0; i < 3; ++i) {
    // The item holds a pointer into `name`, so the string must live until the insert message has
    // returned. Inserting at index i appends, and the answer is the index the item got.
    std::string name = "f" + std::to_string(i);
    LVITEMA it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.lParam = 100 + i;
    it.pszText = name.data();
    EXPECT_EQ(SendMessageW(lv, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&it)), i);
  }
  LVITEMW sub;
  // The text goes to sub-item 1 although only column 0 was inserted; it is kept all the same.
  // Written as UTF-16 and read back as UTF-8, "Größe" takes seven bytes and a terminator, within
  // the 16 of the buffer.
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
  // Selecting row 2 took the selection from row 1 because of LVS_SINGLESEL; without that style the
  // count would be 2.
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0), 1);  // single selection
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  auto codes = Codes(WM_NOTIFY);
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(LVN_ITEMCHANGED)), codes.end());
  EXPECT_NE(std::find(codes.begin(), codes.end(), UINT(NM_CLICK)), codes.end());

  // Answering TRUE to LVN_ITEMCHANGING vetoes the change, so row 2 stays selected. The veto has to
  // be lifted again before the check mark below, since that is a change of item state too.
  NotifyAnswers()[LVN_ITEMCHANGING] = TRUE;  // the parent refuses changes
  win::UserSelectIndex(lv, 0);
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 2);
  NotifyAnswers().clear();

  ASSERT_TRUE(win::UserCheckItem(lv, 1, true));
  EXPECT_EQ(ListView_GetCheckState(lv, 1), 1u);
  // Rows 1 and 2 move up by one. The selection mark goes from 2 to 1, and the check mark set on
  // row 1 is found on row 0.
  SendMessageW(lv, LVM_DELETEITEM, 0, 0);
  EXPECT_EQ(SendMessageW(lv, LVM_GETSELECTIONMARK, 0, 0), 1);  // follows its item
  EXPECT_EQ(ListView_GetCheckState(lv, 0), 1u);
}

TEST_F(WindowLayer, TreeViewExpandSelectAndDeleteMovesTheSelection) {
  HWND tv = Child(u"SysTreeView32", TVS_HASBUTTONS, 80);
  // Adds an item as the last child of `parentItem` and returns the handle by which the control
  // knows it. TVI_LAST keeps A ahead of B, which the sibling check relies on.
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
  // The path goes level by level, "Root" and then "B" below it. Reaching B opens the collapsed
  // root, which the expanded state checked after it confirms.
  ASSERT_TRUE(win::UserSelectText(tv, u"Root/B"));
  EXPECT_EQ(TreeView_GetSelection(tv), b);
  EXPECT_TRUE(SendMessageW(tv, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(root), TVIS_EXPANDED));
  auto codes = Codes(WM_NOTIFY);
  // Counted and not merely found: one choice by a person must be told once, also when the root had
  // to be expanded for it.
  EXPECT_EQ(std::count(codes.begin(), codes.end(), UINT(TVN_SELCHANGEDA)), 1);
  Log().clear();
  // B is selected and has no sibling after it, so the selection passes to A, the one before. Root
  // and A remain, hence the count of 2.
  SendMessageW(tv, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(b));
  EXPECT_EQ(TreeView_GetSelection(tv), a);
  EXPECT_EQ(SendMessageW(tv, TVM_GETCOUNT, 0, 0), 2);
}

// The wide item forms store what the narrow ones store for the same text
// in UTF-8: text, image and place.
TEST_F(WindowLayer, WideListAndTreeItemsMatchTheNarrowOnes) {
  // The wrappers choose the wide or narrow message by the pointer type of the text. Each round
  // stores one text both ways and reads both items in both forms. The texts cover two-byte and
  // three-byte letters and a character that needs a surrogate pair.
  CListCtrl list;
  CTreeCtrl tree;
  ASSERT_TRUE(list.Attach(Child(u"SysListView32", LVS_REPORT, 85)));
  ASSERT_TRUE(tree.Attach(Child(u"SysTreeView32", 0, 86)));
  list.InsertColumn(0, "Name", LVCFMT_LEFT, 100);
  HTREEITEM root = tree.InsertItem(u"root");
  const char16_t* texts[] = {u"caf\u00e9", u"\u65e5\u672c", u"\U0001F600 smile"};
  int image = 1;
  for (const char16_t* text : texts) {
    SCOPED_TRACE(ToUtf8(text));
    const std::string narrow = ToUtf8(text);
    int wide = list.InsertItem(0, text, image);
    int ansi = list.InsertItem(1, narrow.c_str(), image);
    ASSERT_EQ(wide, 0);
    ASSERT_EQ(ansi, 1);
    for (int row : {wide, ansi}) {
      EXPECT_EQ(std::u16string(list.GetItemTextW(row, 0).GetString()), text) << row;
      EXPECT_EQ(std::string(list.GetItemText(row, 0).GetString()), narrow) << row;
      LVITEMA it;
      it.mask = LVIF_IMAGE;
      it.iItem = row;
      ASSERT_TRUE(list.GetItem(&it));
      EXPECT_EQ(it.iImage, image) << row;
    }
    // Empties the list so that the next round's rows are 0 and 1 again. The tree keeps its items;
    // the checks there go by handle, and TVI_LAST still puts the two items of a round side by
    // side.
    list.DeleteAllItems();

    // The normal and the selected image get different numbers, so an insert that mixed up the two
    // would be noticed.
    HTREEITEM wideItem = tree.InsertItem(text, image, image + 1, root, TVI_LAST);
    HTREEITEM ansiItem = tree.InsertItem(narrow.c_str(), image, image + 1, root, TVI_LAST);
    ASSERT_TRUE(wideItem);
    ASSERT_TRUE(ansiItem);
    EXPECT_EQ(tree.GetParentItem(wideItem), root);
    EXPECT_EQ(tree.GetNextSiblingItem(wideItem), ansiItem);
    for (HTREEITEM item : {wideItem, ansiItem}) {
      EXPECT_EQ(std::u16string(tree.GetItemTextW(item).GetString()), text);
      EXPECT_EQ(std::string(tree.GetItemText(item).GetString()), narrow);
      int shown = -1, selected = -1;
      ASSERT_TRUE(tree.GetItemImage(item, shown, selected));
      EXPECT_EQ(shown, image);
      EXPECT_EQ(selected, image + 1);
    }
    ++image;
  }
  // Both wrappers let go of their windows before they go out of scope; the parent destroys the
  // controls in TearDown.
  list.Detach();
  tree.Detach();
}

// ---------------------------------------------------------------------------
// Spin, progress, slider, tab, rich edit, tooltip

TEST_F(WindowLayer, SpinMovesItsBuddyWithinTheRange) {
  HWND edit = Child(u"Edit", 0, 90);
  HWND spin = Child(u"msctls_updown32", UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 91);
  // With UDS_SETBUDDYINT the spin control writes its position into this edit box, so each position
  // set below shows as text there.
  SendMessageW(spin, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
  SendMessageW(spin, UDM_SETRANGE32, 998, 1001);
  SendMessageW(spin, UDM_SETPOS32, 0, 999);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "999");
  Log().clear();
  // From 999, two of the five presses move, to 1000 and 1001, and the other three meet the top of
  // the range. The parent is still asked five times, since UDN_DELTAPOS goes out before the range
  // is applied.
  ASSERT_TRUE(win::UserSpin(spin, 5));
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "1,001");  // stops at the top, thousands separated
  EXPECT_EQ(Codes(WM_NOTIFY).size(), 5u);            // UDN_DELTAPOS for each press
  // Changes the text behind the spin control's back. Asking for the position reads the number back
  // from the buddy, separator included. `error` starts as TRUE, so the control has to clear it
  // itself.
  SetWindowTextA(edit, "1,000");
  BOOL error = TRUE;
  EXPECT_EQ(SendMessageW(spin, UDM_GETPOS32, 0, reinterpret_cast<LPARAM>(&error)), 1000);
  EXPECT_FALSE(error);
  // Answering TRUE to UDN_DELTAPOS refuses the step, which would otherwise have shown "999".
  NotifyAnswers()[UDN_DELTAPOS] = TRUE;
  win::UserSpin(spin, -1);
  EXPECT_EQ(win::GetWindowTextUtf8(edit), "1,000");
}

TEST_F(WindowLayer, ProgressBarClampsAndWrapsWhenStepping) {
  HWND pb = Child(u"msctls_progress32", 0, 95);
  SendMessageW(pb, PBM_SETRANGE32, 0, 10);
  // PBM_SETPOS answers with the position before it, here 0, and brings the 15 down to the top of
  // the range. PBM_STEPIT does not stop there: 10 plus 4 passes the top, and the bar is at 4
  // afterwards.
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
  // A mark every 10 from 0 to 100 makes 11 with both ends. The range has to be set before the
  // marks are counted, and the line size of 5 before the slider is moved.
  SendMessageW(slider, TBM_SETTICFREQ, 10, 0);
  SendMessageW(slider, TBM_SETLINESIZE, 0, 5);
  SendMessageW(slider, TBM_SETPOS, TRUE, 90);
  EXPECT_EQ(SendMessageW(slider, TBM_GETNUMTICS, 0, 0), 11);
  // Of four steps two have an effect, 90 to 95 and to 100. The parent gets a WM_HSCROLL for those
  // two and one more for letting go, so the two steps without effect stay unreported, unlike those
  // of the spin control.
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
    // Index 9 is past the end in both rounds, so the tabs are appended in order. The first tab
    // becomes the current one without being selected.
    SendMessageW(tab, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&it));
  }
  EXPECT_EQ(SendMessageW(tab, TCM_GETCURSEL, 0, 0), 0);
  // TCN_SELCHANGING comes before the change, and TRUE refuses it. After the answer is taken back
  // the same choice goes through, and TCN_SELCHANGE is the last thing told.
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
  // The mask says which fields to fill, and cchTextMax counts characters of the structure's own
  // kind: UTF-16 units here, bytes in the narrow form below, where "Sécurité" takes ten and a
  // terminator.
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
  // CP_UNICODE tells the control that lParam points to UTF-16 text. ST_DEFAULT replaces
  // everything, with both CR LF and LF turning into paragraph ends.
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

  // The text is a, CR, b, CR and a surrogate pair, so 2 to 3 is the "b". Only that letter is made
  // bold.
  CHARRANGE r{2, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMAT2W cf;
  cf.dwMask = CFM_BOLD;
  cf.dwEffects = CFE_BOLD;
  SendMessageW(re, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  // Takes in the plain "a" and CR with the bold "b". In the answer the mask tells which attributes
  // are the same over the whole selection, so the bold bit must be missing; the effect alone would
  // say nothing here.
  r = CHARRANGE{0, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  CHARFORMAT2W got;
  DWORD mask = DWORD(SendMessageW(re, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  EXPECT_FALSE(mask & CFM_BOLD);  // mixed over the selection
  r = CHARRANGE{2, 3};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  // Replacing keeps the replaced text's format.
  SETTEXTEX sel{ST_SELECTION | ST_KEEPUNDO, CP_UNICODE};
  // ST_SELECTION confines the new text to the selected "b", and ST_KEEPUNDO keeps the change
  // undoable, which the last check needs. "XY" takes the positions 2 to 4.
  SendMessageW(re, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&sel), reinterpret_cast<LPARAM>(u"XY"));
  r = CHARRANGE{2, 4};
  SendMessageW(re, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&r));
  mask = DWORD(SendMessageW(re, EM_GETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&got)));
  // Both bits are needed: the mask bit without the effect would mean that the two letters are
  // uniformly not bold.
  EXPECT_TRUE((mask & CFM_BOLD) && (got.dwEffects & CFE_BOLD));
  EXPECT_TRUE(SendMessageW(re, EM_CANUNDO, 0, 0));
}

TEST_F(WindowLayer, TooltipShowsAfterTheInitialDelay) {
  // With TTF_IDISHWND the tool is named by its own window handle in uId and not by a number, so
  // the relayed mouse message can be matched by its window.
  HWND target = Child(u"Static", SS_NOTIFY, 98);
  HWND tip = CreateWindowExW(WS_EX_TOPMOST, u"tooltips_class32", nullptr, WS_POPUP, 0, 0, 0, 0, parent, nullptr,
                             nullptr, nullptr);
  TOOLINFOA ti;
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(target);
  ti.lpszText = const_cast<char*>("Browse for a folder");
  SendMessageW(tip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&ti));
  // The tooltip sees the mouse only through messages relayed to it. This one starts the delay;
  // pumping alone does not show the tip because the virtual clock stands still until it is
  // advanced by 600.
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

// A tool is known by its window and id together, whichever form of the message names it. So the
// narrow update changes the text the wide message had set, and the wide read gives "Maße" back.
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
  // Until now the pointer led to a string literal. TTM_GETTEXTW writes where it points, so it
  // needs a buffer of its own; wParam gives the room in characters.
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

// ---------------------------------------------------------------------------
// Answers to the controls' messages, asked in order on one control: a
// message the control forgets falls to the default procedure, whose 0 (or
// missing effect, seen by the question after it) fails the step.

TEST_F(WindowLayer, EditAndRichEditAnswerUndoScrollAndInputMessagesAlike) {
  // Starts with a typed "x" so that the new text has a change to wipe out. "one", CR LF and "two"
  // are eight units; clearing 1 to 3 leaves six, and the rich edit box also answers six because
  // WM_GETTEXTLENGTH counts CR LF. The later steps replace, undo and scroll, and read-only comes
  // near the end because no replacement could follow it.
  const std::vector<Ask> asks = {
      {"typed", EM_REPLACESEL, TRUE, Arg(u"x"), 0},
      {"text", WM_SETTEXT, 0, Arg(u"one\r\ntwo"), TRUE},
      {"a new text is no change", EM_GETMODIFY, 0, 0, FALSE},
      {"a new text is not undone", EM_CANUNDO, 0, 0, FALSE},
      {"select", EM_SETSEL, 1, 3, 0},
      {"selection", EM_GETSEL, 0, 0, MAKELRESULT(1, 3)},
      {"cleared", WM_CLEAR, 0, 0, 0},
      {"length after clearing", WM_GETTEXTLENGTH, 0, 0, 6},
      {"limit", EM_LIMITTEXT, 50, 0, 0},
      {"limit read back", EM_GETLIMITTEXT, 0, 0, 50},
      {"replace", EM_REPLACESEL, TRUE, Arg(u"N"), 0},
      {"modified by the replace", EM_GETMODIFY, 0, 0, TRUE},
      {"modified flag cleared", EM_SETMODIFY, FALSE, 0, 0},
      {"modified no more", EM_GETMODIFY, 0, 0, FALSE},
      {"undo offered", EM_CANUNDO, 0, 0, TRUE},
      {"undo", WM_UNDO, 0, 0, TRUE},
      {"replace again", EM_REPLACESEL, TRUE, Arg(u"M"), 0},
      {"undo forgotten", EM_EMPTYUNDOBUFFER, 0, 0, 0},
      {"nothing to undo", EM_CANUNDO, 0, 0, FALSE},
      {"scroll a line", EM_LINESCROLL, 0, 1, TRUE},
      {"first visible line", EM_GETFIRSTVISIBLELINE, 0, 0, 1},
      {"read-only", EM_SETREADONLY, TRUE, 0, TRUE},
      {"dialog code", WM_GETDLGCODE, 0, 0, DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS | DLGC_WANTALLKEYS},
      {"click", WM_LBUTTONDOWN, 0, 0, 0},
  };
  int id = 100;
  for (const char16_t* cls : {u"Edit", u"RichEdit20W"}) {
    SCOPED_TRACE(ToUtf8(cls));
    HWND e = Child(cls, ES_MULTILINE, id++);
    ExpectAnswers(e, asks);
    EXPECT_EQ(GetFocus(), e) << "a click takes the focus";
    EXPECT_TRUE(GetWindowLongPtrW(e, GWL_STYLE) & ES_READONLY);
    // Takes the focus away so that the click by a person has to bring it back; the box is still
    // read-only here, which does not keep it from being clicked.
    SetFocus(parent);
    EXPECT_TRUE(win::UserClick(e));
    EXPECT_EQ(GetFocus(), e);
    Log().clear();
    SendMessageW(e, WM_SETFOCUS, 0, 0);
    SendMessageW(e, WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(Codes(WM_COMMAND), (std::vector<UINT>{EN_SETFOCUS, EN_KILLFOCUS}));
    // Undoes the read-only step of the table. Without it a person's text would be refused.
    SendMessageW(e, EM_SETREADONLY, FALSE, 0);
    EXPECT_TRUE(win::UserSetText(e, u"typed"));
    EXPECT_EQ(win::GetWindowTextString(e), u"typed");
  }

  HWND e = Child(u"Edit", 0, id++, u"secret");
  // Starts at -1 so that the answer must have been written by the control. EM_SETRECT without a
  // rectangle goes back to the default one, which is why the result is compared with the client
  // area.
  RECT rect{-1, -1, -1, -1}, client;
  GetClientRect(e, &client);
  ExpectAnswers(e, {
                       {"single-line limit", EM_GETLIMITTEXT, 0, 0, 0x7FFE},
                       {"scroll to the caret", EM_SCROLLCARET, 0, 0, TRUE},
                       {"margins", EM_SETMARGINS, 0, 0, TRUE},
                       {"tab stops", EM_SETTABSTOPS, 0, 0, TRUE},
                       {"formatting rectangle", EM_SETRECT, 0, 0, TRUE},
                       {"formatting rectangle read back", EM_GETRECT, 0, Arg(&rect), 0},
                       {"password character", EM_SETPASSWORDCHAR, '*', 0, 0},
                       {"password character read back", EM_GETPASSWORDCHAR, 0, 0, '*'},
                   });
  EXPECT_EQ(rect.right, client.right);
  EXPECT_EQ(rect.bottom, client.bottom);
}

TEST_F(WindowLayer, RichEditAnswersSearchFormatUndoAndPositionMessages) {
  HWND re = Child(u"RichEdit20W", ES_MULTILINE, 110, u"Alpha beta\r\ngamma");  // "gamma" starts at 11
  char16_t selected[16] = {}, ranged[16] = {};
  TEXTRANGEW range;
  // The CR at 10 counts as one, so "gamma" covers 11 to 16 and the whole text has 16 units.
  range.chrg = CHARRANGE{11, 16};
  range.lpstrText = ranged;
  FINDTEXTEXW find;
  // A cpMax of -1 searches to the end of the text. "GAMMA" is found because FR_MATCHCASE is not
  // given. The -5 in chrgText is no possible result: it is there so that the found range checked
  // below must come from the extended search.
  find.chrg = CHARRANGE{0, -1};
  find.lpstrText = u"GAMMA";
  find.chrgText = CHARRANGE{-5, -5};
  PARAFORMAT para, paraOut;
  para.dwMask = PFM_ALIGNMENT;
  para.wAlignment = PFA_CENTER;
  // Character 12 is the second one of the second line. Its place (8, 16) means one cell of 8 by 16
  // across and one down, and the same point given back as `at` must lead to character 12 again.
  POINT pos{-1, -1}, at{8, 16};
  CHARRANGE sel{-1, -1};
  ExpectAnswers(re,
                {
                    {"select", EM_SETSEL, 6, 10, 0},
                    {"selection kind", EM_SELECTIONTYPE, 0, 0, SEL_TEXT},
                    {"selection as a range", EM_EXGETSEL, 0, Arg(&sel), 0},
                    {"length", EM_GETTEXTLENGTHEX, 0, 0, 16},
                    {"limit", EM_EXLIMITTEXT, 0, 40, 0},
                    {"limit read back", EM_GETLIMITTEXT, 0, 0, 40},
                    {"selected text", EM_GETSELTEXT, 0, Arg(selected), 4},
                    {"text range", EM_GETTEXTRANGE, 0, Arg(&range), 5},
                    {"find", EM_FINDTEXT, FR_DOWN, Arg(&find), 11},
                    {"find wide", EM_FINDTEXTW, FR_DOWN, Arg(&find), 11},
                    {"find with range", EM_FINDTEXTEX, FR_DOWN, Arg(&find), 11},
                    {"find wide with range", EM_FINDTEXTEXW, FR_DOWN, Arg(&find), 11},
                    {"position of a character", EM_POSFROMCHAR, reinterpret_cast<WPARAM>(&pos), 12, MAKELRESULT(8, 16)},
                    {"character at a point", EM_CHARFROMPOS, 0, Arg(&at), 12},
                    {"event mask", EM_SETEVENTMASK, 0, ENM_CHANGE, 0},
                    {"event mask read back", EM_GETEVENTMASK, 0, 0, ENM_CHANGE},
                    {"options", EM_SETOPTIONS, ECOOP_SET, ECO_AUTOVSCROLL, ECO_AUTOVSCROLL},
                    {"read-only", EM_SETREADONLY, TRUE, 0, TRUE},
                    {"options with read-only", EM_GETOPTIONS, 0, 0, ECO_AUTOVSCROLL | ECO_READONLY},
                    {"writable again", EM_SETREADONLY, FALSE, 0, TRUE},
                    {"paragraph", EM_SETPARAFORMAT, 0, Arg(&para), TRUE},
                    {"paragraph read back", EM_GETPARAFORMAT, 0, Arg(&paraOut), PFM_ALIGNMENT},
                    {"background", EM_SETBKGNDCOLOR, 0, RGB(1, 2, 3), CLR_DEFAULT},
                    {"background again", EM_SETBKGNDCOLOR, 0, RGB(4, 5, 6), RGB(1, 2, 3)},
                    {"text mode kept while there is text", EM_SETTEXTMODE, TM_PLAINTEXT, 0, 1},
                    {"text mode", EM_GETTEXTMODE, 0, 0, TM_RICHTEXT},
                    {"replace", EM_REPLACESEL, TRUE, Arg(u"B"), 0},
                    {"undo", EM_UNDO, 0, 0, TRUE},
                    {"redo offered", EM_CANREDO, 0, 0, TRUE},
                    {"redo", EM_REDO, 0, 0, TRUE},
                    {"undo of the redo", EM_UNDO, 0, 0, TRUE},
                    {"undo forgotten", EM_EMPTYUNDOBUFFER, 0, 0, 0},
                    {"nothing to redo", EM_CANREDO, 0, 0, FALSE},
                    {"undo limit", EM_SETUNDOLIMIT, 5, 0, 5},
                });
  // The structures were filled while the table ran. "beta" was later replaced and put back, but
  // these values were taken before that, so they describe the original text.
  EXPECT_EQ(sel.cpMin, 6);
  EXPECT_EQ(sel.cpMax, 10);
  EXPECT_EQ(std::u16string(selected), u"beta");
  EXPECT_EQ(std::u16string(ranged), u"gamma");
  EXPECT_EQ(find.chrgText.cpMin, 11);
  EXPECT_EQ(find.chrgText.cpMax, 16);
  EXPECT_EQ(pos.x, 8);
  EXPECT_EQ(pos.y, 16);
  EXPECT_EQ(paraOut.wAlignment, PFA_CENTER);
}

TEST_F(WindowLayer, ListViewAnswersColumnItemViewAndInputMessages) {
  HWND lv = Child(u"SysListView32", LVS_REPORT | LVS_SINGLESEL, 111);  // rows of 17 below a 24 header
  // A point two units inside row i, x = 30 lying in the first column: row(1) is at 24 + 17 + 2 =
  // 43.
  auto row = [](int i) { return MAKELPARAM(30, 24 + 17 * i + 2); };
  for (const char16_t* heading : {u"File", u"Size", u"Extra"}) {
    LVCOLUMNW col;
    col.mask = LVCF_TEXT;
    col.pszText = const_cast<char16_t*>(heading);
    SendMessageW(lv, LVM_INSERTCOLUMNW, 9, Arg(&col));
  }
  // The parameters follow the alphabet and the insert order does not, so a sort by parameter has
  // something to move.
  const std::pair<const char16_t*, LPARAM> items[] = {{u"c", 30}, {u"a", 10}, {u"b", 20}};
  for (int i = 0; i < 3; ++i) {
    LVITEMW it;
    it.mask = LVIF_TEXT | LVIF_PARAM;
    it.iItem = i;
    it.pszText = const_cast<char16_t*>(items[i].first);
    it.lParam = items[i].second;
    SendMessageW(lv, LVM_INSERTITEMW, 0, Arg(&it));
  }
  LVCOLUMNW wide;
  wide.mask = LVCF_WIDTH;
  wide.cx = 40;
  LVCOLUMNA narrow, narrowOut;
  narrow.mask = narrowOut.mask = LVCF_WIDTH;
  narrow.cx = 70;
  LVFINDINFOW findB;
  findB.flags = LVFI_STRING;
  findB.psz = u"b";
  LVFINDINFOA findA;
  findA.flags = LVFI_STRING;
  findA.psz = "a";
  // LVM_SORTITEMS hands the callback the items' parameters, LVM_SORTITEMSEX their current indexes.
  // The first gives a, b, c with "b" at 1; the second turns that order round to c, b, a, which
  // puts "a" at 2.
  PFNLVCOMPARE byParam = [](LPARAM a, LPARAM b, LPARAM) { return int(a - b); };
  PFNLVCOMPARE backwards = [](LPARAM a, LPARAM b, LPARAM) { return int(b - a); };
  LVHITTESTINFO hit, subHit;
  // y = 43 falls in row 1. The second point has y = 60, in row 2, which starts at 24 + 34 = 58,
  // and x = 80, beyond the first column's width of 70 and so in sub-item 1.
  hit.pt = POINT{5, 24 + 17 + 2};
  subHit.pt = POINT{80, 24 + 34 + 2};
  // LVM_GETSUBITEMRECT takes its question in the rectangle itself: `top` holds the sub-item, 1,
  // and `left` the part wanted, 0 for the whole cell. A rectangle set to zeros asks
  // LVM_GETITEMRECT for the whole row.
  RECT sub{0, 1, 0, 0}, rowRect{};
  LVITEMW setW, getW;
  setW.mask = getW.mask = LVIF_PARAM;
  setW.iItem = getW.iItem = 0;
  setW.lParam = 99;
  LVITEMA setA, getA;
  setA.mask = getA.mask = LVIF_PARAM;
  setA.iItem = getA.iItem = 1;
  setA.lParam = 98;
  LVITEMW selectedState;
  // The message changes just the bits in stateMask, so the selection is set without touching the
  // other states. The mark asked for after it is still -1: selecting by message does not move it.
  selectedState.state = selectedState.stateMask = LVIS_SELECTED;
  auto images = reinterpret_cast<LPARAM>(&setW);  // only kept and given back
  ExpectAnswers(lv, {
                        {"column", LVM_SETCOLUMNW, 1, Arg(&wide), TRUE},
                        {"column narrow", LVM_SETCOLUMNA, 0, Arg(&narrow), TRUE},
                        {"column width", LVM_GETCOLUMNWIDTH, 0, 0, 70},
                        {"column read narrow", LVM_GETCOLUMNA, 1, Arg(&narrowOut), TRUE},
                        {"width", LVM_SETCOLUMNWIDTH, 1, MAKELPARAM(55, 0), TRUE},
                        {"width read back", LVM_GETCOLUMNWIDTH, 1, 0, 55},
                        {"column deleted", LVM_DELETECOLUMN, 2, 0, TRUE},
                        {"no such column", LVM_GETCOLUMNWIDTH, 2, 0, 0},
                        {"virtual count", LVM_SETITEMCOUNT, 7, 0, TRUE},
                        {"found", LVM_FINDITEMW, WPARAM(-1), Arg(&findB), 2},
                        {"found narrow", LVM_FINDITEMA, WPARAM(-1), Arg(&findA), 1},
                        {"sorted by parameter", LVM_SORTITEMS, 0, Arg(byParam), TRUE},
                        {"found after sorting", LVM_FINDITEMW, WPARAM(-1), Arg(&findB), 1},
                        {"sorted by index", LVM_SORTITEMSEX, 0, Arg(backwards), TRUE},
                        {"found after the second sort", LVM_FINDITEMA, WPARAM(-1), Arg(&findA), 2},
                        {"background", LVM_SETBKCOLOR, 0, RGB(1, 2, 3), TRUE},
                        {"background read back", LVM_GETBKCOLOR, 0, 0, RGB(1, 2, 3)},
                        {"text colour", LVM_SETTEXTCOLOR, 0, RGB(4, 5, 6), TRUE},
                        {"text colour read back", LVM_GETTEXTCOLOR, 0, 0, RGB(4, 5, 6)},
                        {"text background", LVM_SETTEXTBKCOLOR, 0, RGB(7, 8, 9), TRUE},
                        {"text background read back", LVM_GETTEXTBKCOLOR, 0, 0, RGB(7, 8, 9)},
                        {"redraw", LVM_REDRAWITEMS, 0, 2, TRUE},
                        {"update", LVM_UPDATE, 0, 0, TRUE},
                        {"rows per page", LVM_GETCOUNTPERPAGE, 0, 0, (120 - 24) / 17},
                        {"scroll a row", LVM_SCROLL, 0, 17, TRUE},
                        {"top after scrolling", LVM_GETTOPINDEX, 0, 0, 1},
                        {"scroll back", LVM_SCROLL, 0, -17, TRUE},
                        {"hit", LVM_HITTEST, 0, Arg(&hit), 1},
                        {"sub-item hit", LVM_SUBITEMHITTEST, 0, Arg(&subHit), 2},
                        {"sub-item rectangle", LVM_GETSUBITEMRECT, 1, Arg(&sub), TRUE},
                        {"row rectangle", LVM_GETITEMRECT, 1, Arg(&rowRect), TRUE},
                        {"made visible", LVM_ENSUREVISIBLE, 2, FALSE, TRUE},
                        {"extended style", LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_FULLROWSELECT, 0},
                        {"extended style read back", LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0, LVS_EX_FULLROWSELECT},
                        {"image list", LVM_SETIMAGELIST, LVSIL_SMALL, images, 0},
                        {"image list read back", LVM_GETIMAGELIST, LVSIL_SMALL, 0, images},
                        {"item", LVM_SETITEMW, 0, Arg(&setW), TRUE},
                        {"item narrow", LVM_SETITEMA, 0, Arg(&setA), TRUE},
                        {"item read", LVM_GETITEMW, 0, Arg(&getW), TRUE},
                        {"item read narrow", LVM_GETITEMA, 0, Arg(&getA), TRUE},
                        {"state", LVM_SETITEMSTATE, 1, Arg(&selectedState), TRUE},
                        {"state read back", LVM_GETITEMSTATE, 1, LVIS_SELECTED, LVIS_SELECTED},
                        {"mark", LVM_SETSELECTIONMARK, 0, 2, -1},
                        {"mark read back", LVM_GETSELECTIONMARK, 0, 0, 2},
                        {"dialog code", WM_GETDLGCODE, 0, 0, DLGC_WANTARROWS | DLGC_WANTCHARS},
                    });
  EXPECT_EQ(rowRect.top, 24 + 17);
  EXPECT_EQ(getW.lParam, 99);
  EXPECT_EQ(getA.lParam, 98);
  // Column 1 was read while it was 40 wide, before the table set it to 55. The sub-item rectangle
  // came later, so it runs from 70 to 70 + 55 = 125.
  EXPECT_EQ(narrowOut.cx, 40);
  EXPECT_EQ(subHit.iSubItem, 1);
  EXPECT_EQ(sub.left, 70);
  EXPECT_EQ(sub.right, 125);

  // The double-click message reports NM_DBLCLK but does not select, so row 2 from the right click
  // stays; the up key then goes from 2 to 1. The two focus inputs leave the selection alone.
  ExpectInputs(lv, WM_NOTIFY, {"selected row", LVM_GETNEXTITEM, WPARAM(-1), LVNI_SELECTED, 0},
               {
                   {"left click", WM_LBUTTONDOWN, 0, row(1), NM_CLICK, 1},
                   {"right click", WM_RBUTTONDOWN, 0, row(2), NM_RCLICK, 2},
                   {"double click", WM_LBUTTONDBLCLK, 0, row(0), NM_DBLCLK, 2},
                   {"key up", WM_KEYDOWN, VK_UP, 0, LVN_KEYDOWN, 1},
                   {"focus", WM_SETFOCUS, 0, 0, NM_SETFOCUS, 1},
                   {"focus lost", WM_KILLFOCUS, 0, 0, NM_KILLFOCUS, 1},
               });
  // After the two sorts the rows read c, b, a, and the text is compared without regard to case, so
  // "C" is row 0.
  EXPECT_TRUE(win::UserSelectText(lv, u"C"));
  EXPECT_EQ(ListView_GetNextItem(lv, -1, LVNI_SELECTED), 0);
  EXPECT_EQ(SendMessageW(lv, LVM_DELETEALLITEMS, 0, 0), TRUE);
  EXPECT_EQ(SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0), 0);
}

TEST_F(WindowLayer, ListBoxAnswersFindSelectionLayoutAndInputMessages) {
  HWND single = Child(u"ListBox", LBS_NOTIFY, 112);
  // Has no LBS_NOTIFY, which is enough here: this box is asked only by messages and no
  // notification is expected from it.
  HWND multi = Child(u"ListBox", LBS_MULTIPLESEL, 113);
  for (HWND l : {single, multi})
    for (const char16_t* t : {u"apple", u"banana", u"cherry"}) SendMessageW(l, LB_ADDSTRING, 0, Arg(t));
  // The table first puts "apricot" at 1, giving apple, apricot, banana, cherry. LB_FINDSTRING
  // begins after the index given, so "ap" from 0 finds "apricot" and not "apple". With item 2 on
  // top and rows of 20, y = 25 is the second row shown, item 3.
  char16_t text[16] = {};
  RECT itemRect{};
  ExpectAnswers(single, {
                            {"insert", LB_INSERTSTRING, 1, Arg(u"apricot"), 1},
                            {"count", LB_GETCOUNT, 0, 0, 4},
                            {"text", LB_GETTEXT, 1, Arg(text), 7},
                            {"text length", LB_GETTEXTLEN, 1, 0, 7},
                            {"found by prefix after the first", LB_FINDSTRING, 0, Arg(u"ap"), 1},
                            {"found whole", LB_FINDSTRINGEXACT, WPARAM(-1), Arg(u"CHERRY"), 3},
                            {"selected by prefix", LB_SELECTSTRING, WPARAM(-1), Arg(u"ban"), 2},
                            {"selection", LB_GETCURSEL, 0, 0, 2},
                            {"item selected", LB_GETSEL, 2, 0, 1},
                            {"caret", LB_SETCARETINDEX, 3, 0, 0},
                            {"caret read back", LB_GETCARETINDEX, 0, 0, 3},
                            {"anchor", LB_SETANCHORINDEX, 2, 0, 0},
                            {"anchor read back", LB_GETANCHORINDEX, 0, 0, 2},
                            {"top", LB_SETTOPINDEX, 2, 0, 0},
                            {"top read back", LB_GETTOPINDEX, 0, 0, 2},
                            {"item height", LB_SETITEMHEIGHT, 0, 20, 0},
                            {"item height read back", LB_GETITEMHEIGHT, 0, 0, 20},
                            {"item rectangle", LB_GETITEMRECT, 3, Arg(&itemRect), 0},
                            {"item at a point", LB_ITEMFROMPOINT, 0, MAKELPARAM(5, 25), MAKELRESULT(3, 0)},
                            {"extent", LB_SETHORIZONTALEXTENT, 300, 0, 0},
                            {"extent read back", LB_GETHORIZONTALEXTENT, 0, 0, 300},
                            {"tab stops", LB_SETTABSTOPS, 0, 0, TRUE},
                            {"column width", LB_SETCOLUMNWIDTH, 50, 0, TRUE},
                            {"dialog code", WM_GETDLGCODE, 0, 0, DLGC_WANTARROWS | DLGC_WANTCHARS},
                        });
  EXPECT_EQ(std::u16string(text), u"apricot");
  EXPECT_EQ(itemRect.top, 20);  // one row below the top item
  // Point 0, 0 of the double click is the top item, 2. Home selects item 0, yet the click at y =
  // 25 still means item 3, so the top item has not moved.
  ExpectInputs(single, WM_COMMAND, {"selected item", LB_GETCURSEL, 0, 0, 0},
               {
                   {"double click", WM_LBUTTONDBLCLK, 0, 0, LBN_DBLCLK, 2},
                   {"home key", WM_KEYDOWN, VK_HOME, 0, LBN_SELCHANGE, 0},
                   {"click", WM_LBUTTONDOWN, 0, MAKELPARAM(5, 25), LBN_SELCHANGE, 3},
                   {"focus", WM_SETFOCUS, 0, 0, LBN_SETFOCUS, 3},
                   {"focus lost", WM_KILLFOCUS, 0, 0, LBN_KILLFOCUS, 3},
               });
  EXPECT_TRUE(win::UserSelectText(single, u"CHERRY"));
  EXPECT_EQ(SendMessageW(single, LB_GETCURSEL, 0, 0), 3);

  // The box has items 0 to 2. The range 2 to 3 reaches past the end and adds just item 2, for a
  // count of 2 with item 1. In LB_SELITEMRANGEEX a first index above the last one clears instead
  // of selecting, so 2 down to 0 leaves none.
  ExpectAnswers(multi, {
                           {"one selected", LB_SETSEL, TRUE, 1, 0},
                           {"count of one", LB_GETSELCOUNT, 0, 0, 1},
                           {"range selected", LB_SELITEMRANGE, TRUE, MAKELPARAM(2, 3), 0},
                           {"count with the range", LB_GETSELCOUNT, 0, 0, 2},
                           {"range cleared backwards", LB_SELITEMRANGEEX, 2, 0, 0},
                           {"count after clearing", LB_GETSELCOUNT, 0, 0, 0},
                           {"no single selection here", LB_SELECTSTRING, WPARAM(-1), Arg(u"a"), LB_ERR},
                           {"emptied", LB_RESETCONTENT, 0, 0, 0},
                           {"nothing left", LB_GETCOUNT, 0, 0, 0},
                       });
}

TEST_F(WindowLayer, ScrollBarSpinProgressAndSliderAnswerTheirMessages) {
  HWND edit = Child(u"Edit", 0, 114);
  // All start at -1, which none of the expected ranges contain, so a control that leaves them
  // unwritten is noticed.
  int lo = -1, hi = -1, lower = -1, upper = -1;
  SCROLLINFO info, infoOut;
  // SIF_POS sets the position and leaves the range of 0 to 30 as it was; reading back with
  // SIF_RANGE as well shows that nMax is still 30.
  info.fMask = SIF_POS;
  info.nPos = 7;
  infoOut.fMask = SIF_POS | SIF_RANGE;
  // Steps of 3 at once and of 10 after two seconds. A single click uses the first entry, so the
  // position goes from 20 to 23.
  UDACCEL accel[2] = {{0, 3}, {2, 10}}, accelOut[2];
  // One row per control class with the questions asked of it. Several setters answer with the
  // value they replace, so their expected answers are the defaults or the value set a step
  // earlier. Shrinking a range pulls the position in: the scroll bar goes from 40 to 30 and the
  // slider up to 5, from where the arrow key with a line size of 2 reaches 7.
  const struct {
    const char16_t* cls;
    DWORD style;
    std::vector<Ask> asks;
  } controls[] = {
      {u"ScrollBar",
       SBS_VERT,
       {
           {"range", SBM_SETRANGE, 0, 100, 0},
           {"position", SBM_SETPOS, 40, TRUE, 0},
           {"position read back", SBM_GETPOS, 0, 0, 40},
           {"range redrawn, gives the old position", SBM_SETRANGEREDRAW, 0, 30, 40},
           {"position kept in the range", SBM_GETPOS, 0, 0, 30},
           {"range read back", SBM_GETRANGE, reinterpret_cast<WPARAM>(&lo), Arg(&hi), 0},
           {"scroll information", SBM_SETSCROLLINFO, 0, Arg(&info), 7},
           {"scroll information read back", SBM_GETSCROLLINFO, 0, Arg(&infoOut), TRUE},
           {"arrows", SBM_ENABLE_ARROWS, 0, 0, TRUE},
       }},
      {u"msctls_updown32",
       0,
       {
           {"range", UDM_SETRANGE, 0, MAKELPARAM(50, 5), 0},
           {"range read back", UDM_GETRANGE, 0, 0, MAKELRESULT(50, 5)},
           {"range read back as integers", UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower), Arg(&upper), 0},
           {"position", UDM_SETPOS, 0, 20, 0},
           {"position read back", UDM_GETPOS, 0, 0, MAKELRESULT(20, 0)},
           {"base", UDM_SETBASE, 16, 0, 10},
           {"base read back", UDM_GETBASE, 0, 0, 16},
           {"acceleration", UDM_SETACCEL, 2, Arg(accel), TRUE},
           {"acceleration read back", UDM_GETACCEL, 2, Arg(accelOut), 2},
           {"buddy", UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0, 0},
           {"buddy read back", UDM_GETBUDDY, 0, 0, reinterpret_cast<LRESULT>(edit)},
           {"click on the upper half", WM_LBUTTONDOWN, 0, MAKELPARAM(5, 5), 0},
           {"stepped by the acceleration", UDM_GETPOS, 0, 0, MAKELRESULT(23, 0)},
       }},
      {u"msctls_progress32",
       0,
       {
           {"range", PBM_SETRANGE, 0, MAKELPARAM(10, 20), MAKELRESULT(0, 100)},
           {"moved by a delta", PBM_DELTAPOS, 5, 0, 10},
           {"position", PBM_GETPOS, 0, 0, 15},
           {"step", PBM_SETSTEP, 3, 0, 10},
           {"step read back", PBM_GETSTEP, 0, 0, 3},
           {"bar colour", PBM_SETBARCOLOR, 0, RGB(1, 2, 3), CLR_DEFAULT},
           {"bar colour again", PBM_SETBARCOLOR, 0, 0, RGB(1, 2, 3)},
           {"background", PBM_SETBKCOLOR, 0, RGB(4, 5, 6), CLR_DEFAULT},
           {"background again", PBM_SETBKCOLOR, 0, 0, RGB(4, 5, 6)},
       }},
      {u"msctls_trackbar32",
       0,
       {
           {"range", TBM_SETRANGE, TRUE, MAKELPARAM(5, 50), 0},
           {"lowest", TBM_GETRANGEMIN, 0, 0, 5},
           {"highest", TBM_GETRANGEMAX, 0, 0, 50},
           {"lowest alone", TBM_SETRANGEMIN, FALSE, 2, 0},
           {"lowest alone read back", TBM_GETRANGEMIN, 0, 0, 2},
           {"highest alone", TBM_SETRANGEMAX, TRUE, 60, 0},
           {"highest alone read back", TBM_GETRANGEMAX, 0, 0, 60},
           {"position kept in the range", TBM_GETPOS, 0, 0, 5},
           {"page", TBM_SETPAGESIZE, 0, 7, 20},
           {"page read back", TBM_GETPAGESIZE, 0, 0, 7},
           {"line", TBM_SETLINESIZE, 0, 2, 1},
           {"line read back", TBM_GETLINESIZE, 0, 0, 2},
           {"dialog code", WM_GETDLGCODE, 0, 0, DLGC_WANTARROWS},
           {"arrow key", WM_KEYDOWN, VK_RIGHT, 0, 0},
           {"moved a line", TBM_GETPOS, 0, 0, 7},
       }},
  };
  // The controls get the ids 115 to 118 in table order and stay alive; the scroll bar is fetched
  // again by its 115 further down.
  int id = 115;
  for (const auto& c : controls) {
    SCOPED_TRACE(ToUtf8(c.cls));
    ExpectAnswers(Child(c.cls, c.style, id++), c.asks);
  }
  EXPECT_EQ(lo, 0);
  EXPECT_EQ(hi, 30);
  EXPECT_EQ(infoOut.nPos, 7);
  EXPECT_EQ(infoOut.nMax, 30);
  EXPECT_EQ(accelOut[1].nInc, 10u);
  // UDM_SETRANGE takes the upper end in the low word and the lower end in the high one, so
  // MAKELPARAM(50, 5) means 5 to 50.
  EXPECT_EQ(lower, 5);
  EXPECT_EQ(upper, 50);
  // An up-down made with UDS_AUTOBUDDY takes the window before it.
  HWND buddy = Child(u"Edit", 0, 120);
  EXPECT_EQ(SendMessageW(Child(u"msctls_updown32", UDS_AUTOBUDDY, 121), UDM_GETBUDDY, 0, 0),
            reinterpret_cast<LRESULT>(buddy));

  // A person on the scroll bar: arrow clicks, then the thumb dropped.
  HWND bar = GetDlgItem(parent, 115);
  Log().clear();
  EXPECT_TRUE(win::UserSpin(bar, 2));
  EXPECT_TRUE(win::UserSelectIndex(bar, 12));
  // Codes() would give zeros, because ParentProc logs no code for scroll messages; the scroll code
  // is in the low word of wParam. The two steps share one SB_ENDSCROLL, and dropping the thumb at
  // 12 adds SB_THUMBPOSITION.
  std::vector<WORD> codes;
  for (const Seen& s : Log())
    if (s.msg == WM_VSCROLL) codes.push_back(LOWORD(s.w));
  EXPECT_EQ(codes, (std::vector<WORD>{SB_LINEDOWN, SB_LINEDOWN, SB_ENDSCROLL, SB_THUMBPOSITION}));
}

}  // namespace
