// The link control: colours and underline by pixel, hovering on the test
// clock, resizing to the text, clicks and the shell's failure message.
#include "controls/HyperLink.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "../PluginTestSupport.h"
#include "ControlTestSupport.h"
#include "common/SystemUtils.h"
#include "win/Responder.h"
#include "win/WinUser.h"

namespace {

using controltest::CTestParent;
using controltest::Snapshot;

constexpr COLORREF kLink = RGB(0, 0, 128);
constexpr COLORREF kHover = RGB(62, 62, 62);

// Judges links by the pixels a Snapshot of their parent shows. A test turns a static into a link
// with MakeStatic and SubclassWindow, drives it with HoverThenLeave and Leave, and reads the
// result with HasUnderline and InkIs. Cursor position and test clock are shared state, so SetUp
// parks the cursor first and Leave returns it to the same spot.
class HyperLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    win::responder::Clear();
    SetCursorPos(1500, 900);  // well away from the controls
  }

  // A static text subclassed as a link, the way a dialog's template gives it.
  HWND MakeStatic(const char* text, DWORD style, RECT r, int id = 1001) {
    // The rectangle becomes position plus size: {20, 20, 300, 40} makes a control 280 wide and 20
    // high. For a child window the menu argument carries the control id.
    return CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | style, r.left, r.top, r.right - r.left,
                           r.bottom - r.top, parent.m_hWnd, reinterpret_cast<HMENU>(INT_PTR(id)), nullptr, nullptr);
  }

  bool IsInk(COLORREF c) { return !controltest::Near(c, GetSysColor(COLOR_BTNFACE), 30); }

  // A row of ink across most of the text: the underline.
  bool HasUnderline(const Snapshot& shot, HWND link) {
    RECT ink = shot.Bounds(link, [&](COLORREF c) { return IsInk(c); });
    if (ink.right <= ink.left) return false;
    for (int y = ink.top; y < ink.bottom; ++y) {
      int run = 0;
      for (int x = ink.left; x < ink.right; ++x) run += IsInk(shot.At(link, x, y)) ? 1 : 0;
      // Nine tenths in whole numbers: an ink box 70 wide needs a row with 63 ink pixels. Gaps
      // between letters keep ordinary rows of text below that, while an underline runs through.
      if (run * 10 >= (ink.right - ink.left) * 9) return true;
    }
    return false;
  }

  // Whether the text is drawn in that colour: its strongest pixels (those
  // farthest from the background; the rest are blended edges) match it.
  bool InkIs(const Snapshot& shot, HWND link, COLORREF colour) {
    COLORREF face = GetSysColor(COLOR_BTNFACE);
    auto distance = [face](COLORREF c) {
      return std::abs(GetRValue(c) - GetRValue(face)) + std::abs(GetGValue(c) - GetGValue(face)) +
             std::abs(GetBValue(c) - GetBValue(face));
    };
    int best = 0;
    // Count serves as a loop over the pixels; its total is ignored. This pass must finish first,
    // because the next one needs the greatest distance to tell strong pixels from blended ones.
    shot.Count(link, [&](COLORREF c) {
      best = std::max(best, distance(c));
      return false;
    });
    int strong = 0, matching = 0;
    shot.Count(link, [&](COLORREF c) {
      // With a best distance of 500, pixels at 450 or more are strong. On a control with no ink
      // best stays 0, so the background pixels pass as strong and are compared themselves.
      if (distance(c) * 10 < best * 9) return false;
      ++strong;
      if (controltest::Near(c, colour, 30)) ++matching;
      return false;
    });
    // A tenth of the strong pixels may miss the colour: of 40, at least 36 must match. Without the
    // first condition, a control with no pixels visited would match any colour.
    return strong > 0 && matching * 10 >= strong * 9;
  }

  // Ends with the cursor still over the link, so the hover state can be examined; Leave does the
  // other half. The cursor is moved as well as the message sent, because the link's timer later
  // goes by where the cursor is.
  void HoverThenLeave(CHyperLink& link) {
    RECT r;
    link.GetWindowRect(&r);
    SetCursorPos(r.left + 2, r.top + 2);
    link.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(2, 2));
  }

  // Sends the link no message: the cursor moves away, the clock advances 100 ms, and Pump lets the
  // due timer run, which is when the link drops its hover state.
  void Leave() {
    SetCursorPos(1500, 900);
    win::AdvanceClock(100);
    controltest::Pump();
  }

  CTestParent parent;
  testsupport::TempDir dir;
};

TEST_F(HyperLinkTest, UnderlineModesWhileHoveringAndAfterLeaving) {
  struct Case {
    int mode;
    bool atRest, hovering;
  } cases[] = {{-1, false, true}, {1, true, true}, {0, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    CHyperLink link;
    link.SetURL("Help topic");
    link.SubclassWindow(MakeStatic("Read the help", SS_LEFT, {20, 20, 300, 40}));
    link.SetUnderline(c.mode);
    {
      Snapshot shot(parent.m_hWnd);
      EXPECT_EQ(HasUnderline(shot, link.m_hWnd), c.atRest);
      EXPECT_TRUE(InkIs(shot, link.m_hWnd, kLink));
      shot.WritePng(controltest::PngPath(dir, "hyperlink-mode" + std::to_string(c.mode) + "-rest.png"));
    }
    HoverThenLeave(link);
    EXPECT_TRUE(link.IsHovering());
    {
      Snapshot shot(parent.m_hWnd);
      EXPECT_EQ(HasUnderline(shot, link.m_hWnd), c.hovering);
      EXPECT_TRUE(InkIs(shot, link.m_hWnd, kHover)) << "hover colour";
      EXPECT_FALSE(InkIs(shot, link.m_hWnd, kLink));
      shot.WritePng(controltest::PngPath(dir, "hyperlink-mode" + std::to_string(c.mode) + "-hover.png"));
    }
    // Still over the control when the timer runs: nothing changes.
    win::AdvanceClock(100);
    controltest::Pump();
    EXPECT_TRUE(link.IsHovering());
    Leave();
    EXPECT_FALSE(link.IsHovering()) << "within 100 ms of leaving";
    Snapshot shot(parent.m_hWnd);
    EXPECT_EQ(HasUnderline(shot, link.m_hWnd), c.atRest);
    EXPECT_TRUE(InkIs(shot, link.m_hWnd, kLink));
    // The next case puts a control with the same id at the same place, so this one has to go
    // before the next Snapshot.
    link.DestroyWindow();
  }
}

TEST_F(HyperLinkTest, HoverColourMinusOneIsTheHighlightColour) {
  // A large font: light colours are reached only inside thick strokes.
  HFONT big = CreateFontA(-28, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, "Arial");
  HWND text = MakeStatic("Colours", SS_LEFT, {20, 20, 300, 60});
  // Comes before SubclassWindow because subclassing fits the window to its text; the large font
  // has to be in place by then.
  SendMessageA(text, WM_SETFONT, WPARAM(big), FALSE);
  CHyperLink link;
  link.SubclassWindow(text);
  // Just two colours are given, for the link at rest and once visited, so the hover colour is the
  // one SetColors falls back on.
  link.SetColors(RGB(200, 0, 0), RGB(0, 150, 0));
  Snapshot rest(parent.m_hWnd);
  EXPECT_TRUE(InkIs(rest, link.m_hWnd, RGB(200, 0, 0)));
  rest.WritePng(controltest::PngPath(dir, "hyperlink-own-colours.png"));
  HoverThenLeave(link);
  Snapshot shot(parent.m_hWnd);
  EXPECT_TRUE(InkIs(shot, link.m_hWnd, GetSysColor(COLOR_HIGHLIGHT)));
  Leave();
  link.SetVisited(TRUE);
  Snapshot visited(parent.m_hWnd);
  EXPECT_TRUE(InkIs(visited, link.m_hWnd, RGB(0, 150, 0)));
  link.DestroyWindow();
  // WM_SETFONT leaves the font with the caller, who deletes it once the window that draws with it
  // is gone.
  DeleteObject(big);
}

TEST_F(HyperLinkTest, ResizedToTheTextKeepingTheAlignedEdge) {
  // The static starts as 40 to 340 across and 60 to 100 down. Shrinking it to "Help" moves the
  // right edge with SS_LEFT, the left edge with SS_RIGHT, and both with SS_CENTER.
  struct Case {
    DWORD style;
    bool keepsLeft, keepsRight;
  } cases[] = {{SS_LEFT, true, false}, {SS_RIGHT, false, true}, {SS_CENTER, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    CHyperLink link;
    link.SubclassWindow(MakeStatic("Help", c.style, {40, 60, 340, 100}));
    CRect r;
    link.GetWindowRect(&r);
    parent.ScreenToClient(&r);
    EXPECT_LT(r.Width(), 100);
    EXPECT_GT(r.Width(), 10);
    EXPECT_LT(r.Height(), 40);
    EXPECT_EQ(r.left == 40, c.keepsLeft);
    EXPECT_EQ(r.right == 340, c.keepsRight);
    if (c.style == SS_CENTER) {
      // The centre of the original box: (40 + 340) / 2 = 190. One pixel is allowed for an odd
      // width being halved.
      EXPECT_NEAR((r.left + r.right) / 2, 190, 1);
    }
    EXPECT_EQ(r.top, 60) << "the bottom moves";
    Snapshot shot(parent.m_hWnd);
    shot.WritePng(controltest::PngPath(dir, "hyperlink-align-" + std::to_string(c.style) + ".png"));
    link.DestroyWindow();
  }
}

TEST_F(HyperLinkTest, TextAndUrlFillEachOther) {
  CHyperLink empty;
  empty.SetURL("https://example.org/docs");
  empty.SubclassWindow(MakeStatic("", SS_LEFT, {20, 20, 300, 40}));
  CString text;
  empty.GetWindowText(text);
  EXPECT_EQ(text, CString("https://example.org/docs")) << "an empty text shows the URL";
  Snapshot shot(parent.m_hWnd);
  EXPECT_TRUE(InkIs(shot, empty.m_hWnd, kLink));
  shot.WritePng(controltest::PngPath(dir, "hyperlink-url-as-text.png"));

  CHyperLink help;
  help.SubclassWindow(MakeStatic("Help", SS_LEFT, {20, 60, 300, 80}, 1002));
  EXPECT_EQ(help.GetURL(), CString("Help")) << "an empty URL takes the text";
  help.SetURL("SplitByBookmarks.htm");
  help.GetWindowText(text);
  EXPECT_EQ(text, CString("Help"));
  EXPECT_EQ(help.GetLinkCursor(), LoadCursor(nullptr, IDC_HAND));
  // The low word is the hit-test code, the high word the mouse message behind it. TRUE tells
  // Windows the cursor has been set, so no default processing replaces it.
  EXPECT_EQ(help.SendMessage(WM_SETCURSOR, WPARAM(help.m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE)), TRUE);
  EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
}

void Click(HWND h) {
  SendMessageA(h, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 2));
  SendMessageA(h, WM_LBUTTONUP, 0, MAKELPARAM(2, 2));
}

TEST_F(HyperLinkTest, ClicksByKindOfLink) {
  // An empty URL runs the dialog's command through the callback.
  CHyperLink command;
  command.SubclassWindow(MakeStatic("Edit options", SS_LEFT, {20, 20, 300, 40}));
  // Has to follow SubclassWindow, which copies the text "Edit options" into an empty URL; emptying
  // it earlier would be undone.
  command.SetURL("");
  struct Seen {
    HWND control = nullptr;
    int calls = 0;
  } seen;
  command.m_pfnClickCallback = [](HWND control, void* data) {
    auto* s = static_cast<Seen*>(data);
    s->control = control;
    ++s->calls;
  };
  command.m_pClickCallbackData = &seen;
  Click(command.m_hWnd);
  EXPECT_EQ(seen.calls, 1);
  EXPECT_EQ(seen.control, command.m_hWnd);
  EXPECT_FALSE(command.GetVisited());
  command.m_pfnClickCallback = nullptr;
  Click(command.m_hWnd);  // nothing to call: nothing happens
  EXPECT_EQ(seen.calls, 1);

  // A help topic without a help viewer is marked as followed.
  CHyperLink help;
  // No SetURL call: attaching copies "Help" from the text, so the URL is not empty and the click
  // follows the link instead of looking for a callback.
  help.SubclassWindow(MakeStatic("Help", SS_LEFT, {20, 60, 300, 80}, 1002));
  Click(help.m_hWnd);
  EXPECT_TRUE(help.GetVisited());
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

// The one set-up of a dialog's links: attached to the dialog's control,
// underlined, the module's hand cursor, the address of its kind, the click
// given; a control the dialog lacks leaves the link unattached.
TEST_F(HyperLinkTest, SetUpLinkAttachesAndSetsUpByKind) {
  HWND commandStatic = MakeStatic("Edit options", SS_LEFT, {20, 20, 300, 40}, 1001);
  MakeStatic("Tutorials", SS_LEFT, {20, 60, 300, 80}, 1002);
  struct Seen {
    int calls = 0;
  } seen;
  CHyperLink command, web, missing;
  ASSERT_TRUE(SetUpLink(&parent, {.link = &command,
                                  .id = 1001,
                                  .tip = "Click to edit options...",
                                  .click = [](HWND, void* d) { ++static_cast<Seen*>(d)->calls; },
                                  .data = &seen}));
  ASSERT_TRUE(SetUpLink(&parent, {.link = &web,
                                  .id = 1002,
                                  .tip = "Click to visit the tutorials",
                                  .url = "https://example.org/tutorials",
                                  .helpTopic = false}));
  EXPECT_FALSE(SetUpLink(&parent, {.link = &missing, .id = 1003, .tip = "none"}));
  EXPECT_EQ(missing.m_hWnd, nullptr);

  EXPECT_EQ(command.m_hWnd, commandStatic);
  EXPECT_EQ(command.GetUnderline(), 1);
  EXPECT_EQ(command.GetLinkCursor(), LoadCursorA(GetModuleInstance(), MAKEINTRESOURCEA(197)));
  // Two failed loads would both give null and pass the comparison above; this line rules that out.
  EXPECT_NE(command.GetLinkCursor(), nullptr);
  Click(command.m_hWnd);
  EXPECT_EQ(seen.calls, 1);

  EXPECT_EQ(web.GetURL(), CString("https://example.org/tutorials"));
  EXPECT_FALSE(web.m_bHelpTopic);
  EXPECT_EQ(web.m_pfnClickCallback, nullptr);
  EXPECT_EQ(web.GetUnderline(), 1);
  Snapshot shot(parent.m_hWnd);
  EXPECT_TRUE(InkIs(shot, web.m_hWnd, kLink));
  EXPECT_TRUE(HasUnderline(shot, web.m_hWnd));
}

TEST_F(HyperLinkTest, WebLinkWithoutAnOpenerReportsCode31AndStaysUnvisited) {
  CHyperLink web;
  web.m_bHelpTopic = FALSE;
  web.SetURL("https://example.org/; touch /tmp/injected");
  web.SubclassWindow(MakeStatic("Web site", SS_LEFT, {20, 20, 300, 40}));
  win::responder::ClearLog();
  {
    // PATH names just the temporary folder while the click is handled, so the search for an opener
    // finds none; the block ends the change before the checks.
    testsupport::ScopedEnv path("PATH", dir.path());  // no xdg-open anywhere
    Click(web.m_hWnd);
  }
  EXPECT_FALSE(web.GetVisited());
  std::string log;
  for (const auto& line : win::responder::Log()) log += line + "\n";
  EXPECT_NE(
      log.find("Unable to open hyperlink:\n\nThere is no application associated\nwith the given filename extension."),
      std::string::npos)
      << log;
  Snapshot shot(parent.m_hWnd);
  EXPECT_TRUE(InkIs(shot, web.m_hWnd, kLink)) << "still the link colour";
}

TEST_F(HyperLinkTest, ErrorTextsByCode) {
  CHyperLink link;
  // 2 and 26 have texts of their own; 77 has none and takes the general wording with the number in
  // it.
  struct Case {
    int code;
    const char* text;
  } cases[] = {{2, "The specified file was not found."},
               {26, "A sharing violation occurred. "},
               {77, "Unknown Error (77) occurred."}};
  for (const Case& c : cases) {
    win::responder::ClearLog();
    link.ReportError(c.code);
    std::string log;
    for (const auto& line : win::responder::Log()) log += line;
    EXPECT_NE(log.find(std::string("Unable to open hyperlink:\n\n") + c.text), std::string::npos) << log;
  }
}

}  // namespace
