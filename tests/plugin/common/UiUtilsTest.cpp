// Message pumps, host progress with cancel, and the control helpers of the
// shared system utilities, on the headless window layer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "common/SystemUtils.h"
#include "win/CommCtrl.h"
#include "win/System.h"
#include "win/WinUser.h"

namespace {

// Drives the shared UI helpers against windows, controls, the clipboard and an open document, then
// reads the result back through the window or viewer API. Each test starts with a fresh m_window
// whose procedure logs selected messages in g_seen, so the queue and the log are emptied before
// that window is made. Controls are created as its children and go with it. The later tests reuse
// the same fixture for file dialogs, whose answers are set before the call, and for page
// navigation in a three-page document.
std::vector<UINT> g_seen;

LRESULT RecordingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // WM_COMMAND lies below WM_USER and so needs its own condition. Logging it makes a command the
  // pump wrongly dispatched show up in g_seen, while creation and other system messages stay out
  // and the counts remain exact.
  if (msg >= WM_USER || msg == WM_COMMAND) g_seen.push_back(msg);
  return DefWindowProcW(hwnd, msg, wp, lp);
}

class UiUtils : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // A window class stays registered for the whole process, but SetUp runs before each test, so
    // the flag must outlive the fixture object.
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc;
      wc.lpfnWndProc = RecordingProc;
      wc.lpszClassName = u"UiUtilsRecorder";
      RegisterClassW(&wc);
      registered = true;
    }
    win::PumpMessages(nullptr, 1 << 20);  // start from an empty queue
    MSG quit;
    // A quit message left by an earlier test would otherwise be found by this one; the filter
    // removes nothing else.
    while (PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
    // Cleared only after the pumping, because leftover messages dispatched there may themselves be
    // logged.
    g_seen.clear();
    m_window =
        CreateWindowExW(0, u"UiUtilsRecorder", u"", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(m_window);
  }
  void TearDown() override {
    // TearDown also runs when SetUp failed, with m_window perhaps still null. Destroying the
    // window takes its child controls along, which is why most tests don't destroy theirs.
    if (IsWindow(m_window)) DestroyWindow(m_window);
  }
  HWND m_window = nullptr;
};

TEST_F(UiUtils, PumpIsBoundedAndKeepsQuitAndCommands) {
  // One call handles at most 1000 messages and returns true while more wait: of 1500, the first
  // call takes 1000 and leaves 500, the second takes those and returns false.
  for (int i = 0; i < 1500; ++i) PostMessageW(m_window, WM_USER + 1, 0, 0);
  EXPECT_TRUE(PumpPendingMessages(nullptr));
  EXPECT_EQ(g_seen.size(), 1000u);
  EXPECT_EQ(win::PendingMessageCount(), 500u);
  EXPECT_FALSE(PumpPendingMessages(m_window));  // the rest; the queue runs dry
  EXPECT_EQ(g_seen.size(), 1500u);

  // A posted command and the quit message stay for the caller's loop; a
  // message for a window that is gone is dropped.
  g_seen.clear();
  HWND doomed =
      CreateWindowExW(0, u"UiUtilsRecorder", u"", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  PostMessageW(doomed, WM_USER + 2, 0, 0);
  // Destroyed before the pump runs, so its WM_USER + 2 must never reach RecordingProc.
  DestroyWindow(doomed);
  PostMessageW(m_window, WM_COMMAND, 1234, 0);
  PostMessageW(m_window, WM_USER + 3, 0, 0);
  PumpPendingMessages(nullptr);
  EXPECT_EQ(g_seen, std::vector<UINT>{WM_USER + 3});
  PostQuitMessage(7);
  PumpPendingMessages(nullptr);
  MSG msg;
  // The command has now survived two pumps, and the filtered peeks fetch it and the quit message
  // with their wParam intact.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_COMMAND, WM_COMMAND, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 1234u);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE));
  EXPECT_EQ(msg.wParam, 7u);
}

// Serves as the callback's data pointer; appending each value shows both the order and the number
// of calls.
struct Progress {
  std::vector<ASInt32> values;
  static void Set(ASInt32 value, void* data) { static_cast<Progress*>(data)->values.push_back(value); }
};

// Reads the flag at the moment of the call, so a test can switch the cancel on between two calls
// with the same arguments.
ASBool Cancelled(void* data) { return *static_cast<bool*>(data); }

TEST_F(UiUtils, HostProgressSetsTheValueThenRaisesTheCancel) {
  _t_ProgressMonitorRec monitor{};
  monitor.size = sizeof monitor;
  monitor.setCurrValue = &Progress::Set;
  Progress progress;
  bool cancel = false;
  SetHostProgressValueCheckCancel(&monitor, 3, &progress, Cancelled, &cancel);
  SetHostProgressValue(&monitor, 4, &progress);
  SetHostProgressValue(nullptr, 5, &progress);  // no monitor: nothing
  EXPECT_EQ(progress.values, (std::vector<ASInt32>{3, 4}));
  cancel = true;
  // Stays 0 unless something is raised into the HANDLER block, so a nonzero value proves the
  // raise.
  ASErrorCode caught = 0;
  DURING
    SetHostProgressValueCheckCancel(&monitor, 6, &progress, Cancelled, &cancel);
    HANDLER
    caught = ERRORCODE;
  END_HANDLER
  ASSERT_NE(caught, 0);
  EXPECT_EQ(progress.values.back(), 6);  // set before the cancel was asked
  char text[256] = {};
  // The error is recognised by its registered text, not by a fixed code.
  ASGetErrorString(caught, text, sizeof text);
  EXPECT_STREQ(text, kUserCancelText);
  // A monitor without a value procedure still honours the cancel.
  _t_ProgressMonitorRec bare{};
  // Reset, or the code from the first raise would satisfy the check below.
  caught = 0;
  DURING
    SetHostProgressValueCheckCancel(&bare, 1, nullptr, Cancelled, &cancel);
    HANDLER
    caught = ERRORCODE;
  END_HANDLER
  EXPECT_NE(caught, 0);
}

TEST_F(UiUtils, ComboBoxItemsByData) {
  HWND combo = CreateWindowExA(0, WC_COMBOBOXA, "", WS_CHILD | CBS_DROPDOWNLIST, 0, 0, 100, 100, m_window, nullptr,
                               nullptr, nullptr);
  ASSERT_TRUE(combo);
  EXPECT_EQ(GetComboSelItemData(combo, 99), 99u);  // nothing selected
  struct Item {
    const char* text;
    DWORD_PTR value;
  } items[] = {{"A4", 10}, {"Letter", 20}, {"Legal", 30}};
  for (const Item& item : items) AddComboBoxItem(combo, item.text, item.value);
  // The rows run in order on one combo box. The miss on 77 comes when index 2 is selected, so
  // expecting 0 shows that a failed search selects the first item instead of leaving the selection
  // alone.
  struct Case {
    DWORD_PTR value;
    bool found;
    int selected;
  } cases[] = {{20, true, 1}, {30, true, 2}, {77, false, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(SelectComboItemByData(combo, c.value), c.found) << c.value;
    EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), c.selected) << c.value;
    // The fallback 0 is no item's value, so it cannot pass for a real answer.
    EXPECT_EQ(GetComboSelItemData(combo, 0), items[c.selected].value) << c.value;
  }
}

TEST_F(UiUtils, ListItemSelectionIsExclusive) {
  HWND list =
      CreateWindowExA(0, WC_LISTVIEWA, "", WS_CHILD | LVS_REPORT, 0, 0, 200, 100, m_window, nullptr, nullptr, nullptr);
  ASSERT_TRUE(list);
  LVCOLUMNW column;
  column.mask = LVCF_TEXT | LVCF_WIDTH;
  column.cx = 80;
  column.pszText = const_cast<char16_t*>(u"Name");
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
  for (int i = 0; i < 3; ++i) {
    LVITEMW item;
    item.mask = LVIF_TEXT;
    item.iItem = i;
    item.pszText = const_cast<char16_t*>(u"x");
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  SetListItemText(list, 1, 1, u"second column");
  char16_t buffer[64] = {};
  LVITEMW get;
  get.iSubItem = 1;
  get.pszText = buffer;
  get.cchTextMax = 64;
  // The row goes in wParam, the column in iSubItem.
  SendMessageW(list, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&get));
  EXPECT_EQ(std::u16string(buffer), u"second column");
  // Row 0 is selected first so that selecting row 2 has something to clear.
  SelectListItem(list, 0);
  EXPECT_EQ(SelectListItem(list, 2), 2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(SendMessageW(list, LVM_GETITEMSTATE, i, LVIS_SELECTED) != 0, i == 2) << i;
  EXPECT_EQ(SendMessageW(list, LVM_GETSELECTIONMARK, 0, 0), 2);
  EXPECT_EQ(GetFocus(), list);
}

TEST_F(UiUtils, RichEditRangesKeepTheUsersSelection) {
  HWND edit = CreateWindowExW(0, RICHEDIT_CLASSW, u"", WS_CHILD | ES_MULTILINE, 0, 0, 200, 100, m_window, nullptr,
                              nullptr, nullptr);
  ASSERT_TRUE(edit);
  SetRichEditText(edit, u"Hello world");
  CStringW text;
  GetRichEditText(edit, text);
  EXPECT_EQ(text, CStringW(u"Hello world"));
  CHARRANGE user{1, 3};
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&user));
  // Offset 6 is the "w" of "world" and -1 means up to the end; the user's selection 1 to 3 lies
  // outside that range and must come back unchanged.
  ReplaceRichEditRange(edit, u"there", 6, -1);
  GetRichEditText(edit, text);
  EXPECT_EQ(text, CStringW(u"Hello there"));
  CHARRANGE now;
  SendMessageW(edit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&now));
  EXPECT_EQ(now.cpMin, 1);
  EXPECT_EQ(now.cpMax, 3);
  // Pasting replaces the selection with the trimmed clipboard text.
  std::u16string clip = u"  big \r\n";
  OpenClipboard(nullptr);
  EmptyClipboard();
  // Eight UTF-16 units and the terminator, two bytes each: 18 bytes.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (clip.size() + 1) * 2);
  std::copy(clip.c_str(), clip.c_str() + clip.size() + 1, static_cast<char16_t*>(GlobalLock(block)));
  GlobalUnlock(block);
  // From here the clipboard owns the block, so the test must not free it.
  SetClipboardData(CF_UNICODETEXT, block);
  CloseClipboard();
  // Covers "Hello" but not the space after it, which is why the result reads "big there".
  CHARRANGE word{0, 5};
  SendMessageW(edit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&word));
  PasteClipboardTextToRichEdit(edit);
  GetRichEditText(edit, text);
  EXPECT_EQ(text, CStringW(u"big there"));
  SetRichEditTextWithFont(edit, u"Fonted", "Courier New", 12);
  GetRichEditText(edit, text);
  EXPECT_EQ(text, CStringW(u"Fonted"));
}

TEST_F(UiUtils, BoldFontFromTheControlsFont) {
  HWND label = CreateWindowExA(0, WC_STATICA, "x", WS_CHILD, 0, 0, 50, 20, m_window, nullptr, nullptr, nullptr);
  CFont font;
  EXPECT_EQ(GetControlFontHeight(nullptr), 0);
  HFONT base = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(base), FALSE);
  EXPECT_EQ(GetControlFontHeight(label), -11);
  // The third argument is added to the control's font height: -11 + 11 gives 0, which is refused
  // and leaves font empty.
  EXPECT_FALSE(CreateBoldFont(label, font, 11, "Arial"));  // height 0
  EXPECT_EQ(font.m_hObject, nullptr);
  // -11 - 3 gives -14, a larger font, since negative heights measure the characters.
  ASSERT_TRUE(CreateBoldFont(label, font, -3, "Tahoma"));
  LOGFONT log{};
  font.GetLogFont(&log);
  EXPECT_EQ(log.lfHeight, -14);
  EXPECT_EQ(log.lfWeight, FW_BOLD);
  EXPECT_STREQ(log.lfFaceName, "Tahoma");
  // The label goes before the font it still uses.
  DestroyWindow(label);
  DeleteObject(base);
}

TEST_F(UiUtils, MinimizeHostWindowFindsItByClass) {
  MinimizeHostWindow();  // none: nothing happens
  WNDCLASSW wc;
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"AcrobatSDIWIndow";
  RegisterClassW(&wc);
  // Created visible and not minimized, so IsIconic below can only come from the helper.
  HWND host = CreateWindowExW(0, u"AcrobatSDIWIndow", u"Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              nullptr, nullptr, nullptr, nullptr);
  ASSERT_TRUE(host);
  MinimizeHostWindow();
  EXPECT_TRUE(IsIconic(host));
  DestroyWindow(host);
}

}  // namespace

#include "TestSupport.h"
#include "win/Responder.h"

namespace {

TEST_F(UiUtils, OpenFilesDialogListsChosenFiles) {
  testsupport::TempDir dir;
  std::string a = dir / "a.pdf", b = dir / "b b.pdf";
  testsupport::WriteFile(a, "%PDF");
  testsupport::WriteFile(b, "%PDF");
  win::responder::Clear();
  CStringArrayW paths;
  // An old entry shows that the list is emptied even when the call fails.
  paths.Add(u"stale");
  EXPECT_FALSE(OpenFilesDialog(paths, "*.pdf", nullptr, nullptr));  // no filter
  EXPECT_EQ(paths.GetSize(), 0);
  // Answered in reverse alphabetical order and with a space in one name: the paths must come back
  // in the order given, each in one piece.
  win::responder::AnswerFileDialog({b, a});
  ASSERT_TRUE(OpenPdfFilesDialog(paths, nullptr));
  ASSERT_EQ(paths.GetSize(), 2);
  EXPECT_EQ(ToUtf8(paths[0].GetString()), b);
  EXPECT_EQ(ToUtf8(paths[1].GetString()), a);
  // Files must exist: a missing one is refused, and then nothing is chosen.
  win::responder::AnswerFileDialog({dir / "missing.pdf"});
  EXPECT_FALSE(OpenPdfFilesDialog(paths, nullptr));
  EXPECT_EQ(paths.GetSize(), 0);
  win::responder::Clear();
}

}  // namespace

#include "av/HostApp.h"

namespace {

TEST_F(UiUtils, GoToPageAndSelectArea) {
  testsupport::TempDir dir;
  std::string pdf = dir / "three.pdf";
  testsupport::MakePdf(pdf, 3);
  GoToPageAndSelectArea(1);  // no active document: nothing
  // Leaves the document added below as the only one open, and so the active one.
  host::CloseAllDocuments();
  ASPathName path = ASFileSysCreatePathName(nullptr, ASAtomFromString("Cstring"), pdf.c_str(), nullptr);
  PDDoc doc = PDDocOpen(path, nullptr, nullptr, true);
  ASFileSysReleasePath(nullptr, path);
  host::AddOpenDocument(doc);
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_TRUE(view);
  AVPageView pageView = AVDocGetPageView(view);
  // Pages count from 0, so 2 is the last of the three.
  GoToPageAndSelectArea(2);
  EXPECT_EQ(AVPageViewGetPageNum(pageView), 2);
  GoToPageAndSelectArea(-1);  // below 0: nothing
  GoToPageAndSelectArea(7);   // beyond the end: the view stays
  EXPECT_EQ(AVPageViewGetPageNum(pageView), 2);
  EXPECT_EQ(AVDocGetSelectionType(view), ASAtomNull);
  // A rectangle 100 points from the left and 200 below the top of the page
  // is selected and scrolled to, less the margin of 40.
  PDPage page = PDDocAcquirePage(doc, 1);
  ASFixedRect media{};
  PDPageGetMediaBox(page, &media);
  PDPageRelease(page);
  // Page coordinates grow upwards, so 200 points below the top is a subtraction; fixedOne scales
  // whole points to fixed-point values.
  ASFixed top = media.top - 200 * fixedOne;
  ASFixedRect rect{100 * fixedOne, top, 300 * fixedOne, top - 90 * fixedOne};
  GoToPageAndSelectArea(1, &rect);
  EXPECT_EQ(AVPageViewGetPageNum(pageView), 1);
  EXPECT_EQ(AVDocGetSelectionType(view), ASAtomFromString("Bitmap"));
  // For this selection type the selection data is read as the selected rectangle.
  auto* selected = static_cast<ASFixedRect*>(AVDocGetSelection(view));
  ASSERT_TRUE(selected);
  EXPECT_EQ(selected->left, rect.left);
  AVDevCoord x = 0, y = 0;
  AVPageViewGetScrollPosition(pageView, &x, &y);
  // 100 - 40; the vertical position is measured downwards from the top of the page, unlike the
  // rectangle's own coordinates.
  EXPECT_EQ(x, 60);
  EXPECT_EQ(y, 160);  // 200 - 40
  host::CloseAllDocuments();
}

}  // namespace
