// The progress monitor dialog, the About box and the capture hand-over
// around modal dialogs, on the headless window layer; both dialogs are also
// written to PNG files to be looked at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "common/AcrobatDialog.h"
#include "common/ProgressMonitor.h"
#include "win/CommCtrl.h"
#include "win/Dialogs.h"
#include "win/RenderWindow.h"
#include "win/Responder.h"
#include "win/WinUser.h"

namespace {

std::string Text(HWND dialog, int id) { return win::GetWindowTextUtf8(GetDlgItem(dialog, id)); }

// Where the PNG files go: $FOLINAR_PNG_DIR when set (to keep them), else a
// temporary folder.
std::string PngPath(const testsupport::TempDir& dir, const char* name) {
  const char* keep = std::getenv("FOLINAR_PNG_DIR");
  return keep ? std::string(keep) + "/" + name : dir / name;
}

// Colour a PIL-read pixel has, as "(r, g, b)".
std::string PixelSeenByPil(const std::string& png, int x, int y) {
  // print ends with a line break, so a successful run never gives an empty string. convert('RGB')
  // yields three values whatever colour mode the PNG has.
  auto r =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys; from PIL import Image; "
                        "print(Image.open(sys.argv[1]).convert('RGB').getpixel((int(sys.argv[2]), int(sys.argv[3]))))",
                        png, std::to_string(x), std::to_string(y)});
  return r.out;
}

class FrameDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // Keeps answers registered by one test from reaching the dialogs of the next.
    win::responder::Clear();
  }
};

TEST_F(FrameDialogs, ProgressMonitorStates) {
  // With no dialog created the monitor is not cancelled. Once there is one, it counts as cancelled
  // whenever it is not on show, whether never shown, hidden, dismissed or destroyed.
  struct Case {
    const char* name;
    void (*act)(CCustomMonitor&);
    bool cancelled;
  } cases[] = {
      {"never created", [](CCustomMonitor&) {}, false},
      {"created, not shown", [](CCustomMonitor& m) { m.Create(nullptr); }, true},
      {"shown",
       [](CCustomMonitor& m) {
         m.Create(nullptr);
         m.Show();
       },
       false},
      {"shown then hidden",
       [](CCustomMonitor& m) {
         m.Create(nullptr);
         m.Show();
         m.Hide();
       },
       true},
      {"cancel pressed",
       [](CCustomMonitor& m) {
         m.Create(nullptr);
         m.Show();
         win::UserClick(GetDlgItem(m.GetDialog()->m_hWnd, IDCANCEL));
       },
       true},
      {"shown again after cancel",
       [](CCustomMonitor& m) {
         m.Create(nullptr);
         m.Show();
         win::UserClick(GetDlgItem(m.GetDialog()->m_hWnd, IDCANCEL));
         // Cancelling is not final: showing the dialog again takes it back.
         m.Show();
       },
       false},
      {"destroyed from outside",
       [](CCustomMonitor& m) {
         m.Create(nullptr);
         m.Show();
         // Only the window goes; the monitor still has its dialog object, so IsCancelled and the
         // clean-up have to cope with a handle that is no longer valid.
         DestroyWindow(m.GetDialog()->m_hWnd);
       },
       true},
  };
  for (const Case& c : cases) {
    // A new monitor for each case, so no state passes between them.
    CCustomMonitor monitor;
    c.act(monitor);
    EXPECT_EQ(monitor.IsCancelled(), c.cancelled) << c.name;
  }
}

TEST_F(FrameDialogs, ProgressMonitorLinesAndBar) {
  // Before Create the calls that return a result answer false, and SetText has to do nothing
  // without harm.
  CCustomMonitor idle;
  EXPECT_FALSE(idle.Show());
  EXPECT_FALSE(idle.SetRange(5));
  EXPECT_FALSE(idle.SetPosition(1));
  idle.SetText(u"ignored");

  CCustomMonitor monitor;
  ASSERT_TRUE(monitor.Create(nullptr));
  // Kept to show further down that this very window is gone after the second Create.
  HWND dialog = monitor.GetDialog()->m_hWnd;
  EXPECT_EQ(win::GetWindowTextUtf8(dialog), "Progress Status");
  EXPECT_FALSE(IsWindowVisible(dialog));
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_LINE1), "Processing...");
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_LINE2), "");
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_COUNTER), "Number of documents processed: 0 out of 100.");
  HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
  // PBM_GETRANGE with FALSE returns the upper limit; TRUE would return the lower one.
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 100);

  ASSERT_TRUE(monitor.SetRange(10));
  ASSERT_TRUE(monitor.SetPosition(0));
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_COUNTER), "Number of documents processed: 0 out of 10.");
  // The counter text takes the position as given while the bar runs one step ahead: position 0
  // reads "0 out of 10" and fills one step.
  EXPECT_EQ(SendMessageW(bar, PBM_GETPOS, 0, 0), 1);  // value + 1
  EXPECT_EQ(SendMessageW(bar, PBM_GETRANGE, FALSE, 0), 10);
  monitor.SetTitle(u"Splitting documents");
  monitor.SetText(u"Quarterly report.pdf");
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_LINE1), "Splitting documents");
  EXPECT_EQ(Text(dialog, IDC_PROGRESS_LINE2), "Quarterly report.pdf");

  // A second Create replaces the dialog.
  ASSERT_TRUE(monitor.Create(nullptr));
  EXPECT_FALSE(IsWindow(dialog));
  // The new dialog starts from the default text and does not take over "Splitting documents".
  EXPECT_EQ(Text(monitor.GetDialog()->m_hWnd, IDC_PROGRESS_LINE1), "Processing...");
}

TEST_F(FrameDialogs, ProgressDialogImage) {
  CCustomMonitor monitor;
  ASSERT_TRUE(monitor.Create(nullptr));
  monitor.Show();
  monitor.SetTitle(u"Splitting documents");
  monitor.SetRange(10);
  monitor.SetPosition(4);
  monitor.SetText(u"Quarterly report.pdf");
  testsupport::TempDir dir;
  std::string png = PngPath(dir, "progress-dialog.png");
  ASSERT_TRUE(win::RenderWindowToPng(monitor.GetDialog()->m_hWnd, png.c_str()));
  // The bar is filled half way (5 of 10): its left part has the fill colour.
  HWND dialog = monitor.GetDialog()->m_hWnd;
  HWND bar = GetDlgItem(dialog, IDC_PROGRESS_BAR);
  RECT outer, barRect;
  GetWindowRect(dialog, &outer);
  GetWindowRect(bar, &barRect);
  // Window rectangles are in screen coordinates; taking off the dialog's corner turns them into
  // positions in the picture.
  int y = (barRect.top + barRect.bottom) / 2 - outer.top;
  // Ten pixels in from either end keeps clear of the bar's border, and at half way the two probes
  // lie on different sides of the fill's edge.
  std::string filled = PixelSeenByPil(png, barRect.left - outer.left + 10, y);
  std::string empty = PixelSeenByPil(png, barRect.right - outer.left - 10, y);
  EXPECT_NE(filled, empty);
  // If only the first probe failed, its empty string would still differ from the second, so it is
  // checked by itself.
  EXPECT_FALSE(filled.empty());
}

TEST_F(FrameDialogs, AboutBoxShowsTheVersionAndCloses) {
  testsupport::TempDir dir;
  std::string png = PngPath(dir, "about-box.png");
  // Filled through references while DoModal runs and checked afterwards, when the dialog window is
  // no longer there to ask.
  std::string version, caption;
  bool rendered = false;
  // Has to be registered before DoModal. The order of the steps matters: the text and picture are
  // taken while the box is open, then the click closes it.
  win::responder::AnswerDialog(IDD_ABOUTBOX)
      .Call([&](HWND dialog) {
        version = Text(dialog, IDC_ABOUT_VERSION);
        caption = win::GetWindowTextUtf8(dialog);
        rendered = win::RenderWindowToPng(dialog, png.c_str());
      })
      .Click(IDOK);
  CDlgAbout about;
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_EQ(caption, "About Folinar Plug-in");
  EXPECT_EQ(version, "Version 6.7, Build date: Jun  4 2025, 64-bit");
  EXPECT_TRUE(rendered);
  EXPECT_TRUE(testsupport::FileExists(png));
  EXPECT_EQ(about.m_version, "Version 6.7, Build date: Jun  4 2025, 64-bit");
  // Without an answer the box is cancelled, never waited on.
  CDlgAbout unanswered;
  // The one registered answer was used up by the first box.
  EXPECT_EQ(unanswered.DoModal(), IDCANCEL);
}

TEST_F(FrameDialogs, MouseCaptureHandOver) {
  RestoreMouseCapture();  // nothing remembered: nothing happens
  EXPECT_EQ(GetCapture(), nullptr);
  // "Static" is a class the system provides, so the test need not register one of its own.
  HWND window = CreateWindowExA(0, "Static", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  SetCapture(window);
  // Called for its side effect: it remembers the window that has the capture and takes the capture
  // away, so that a modal dialog can get the mouse.
  GetHostModalParent();  // no host window: the desktop
  EXPECT_EQ(GetCapture(), nullptr);
  RestoreMouseCapture();
  EXPECT_EQ(GetCapture(), window);
  RestoreMouseCapture();  // forgotten after the first
  ReleaseCapture();
  // A capture window that is gone by then is not given the capture.
  SetCapture(window);
  GetHostModalParent();
  // Destroyed between remembering and restoring, so the remembered handle has to be checked before
  // it is used.
  DestroyWindow(window);
  RestoreMouseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
  // Without a capture nothing is remembered.
  GetHostModalParent();
  // Nor may an older window come back here: the capture stays empty.
  RestoreMouseCapture();
  EXPECT_EQ(GetCapture(), nullptr);
}

}  // namespace
