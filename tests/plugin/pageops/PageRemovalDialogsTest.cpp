// The dialogs of deleting and extracting pages by text search, by page
// ranges and by bookmarks, driven through the scripted responder and
// written to PNG files.
#include <gtest/gtest.h>

#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "pageops/DlgDeletePages.h"
#include "pageops/DlgExtractBookmarkedPages.h"
#include "pageops/DlgFindPagesWithText.h"
#include "pageops/DlgSelectPages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

using PageRemovalDialogsTest = SplitDialogTest;

// GetString points into the temporary that ToNarrow returns, so the text is copied into a
// std::string before that temporary dies at the end of the statement.
std::string U8(const CStringW& s) { return std::string(ToNarrow(s).GetString()); }

// ---- Delete / Extract Pages By Text Search ---------------------------------

TEST_F(PageRemovalDialogsTest, SearchDialogInDeleteAndExtractModes) {
  {
    // m_mode and m_title stay at their defaults here; the title and the hidden controls checked
    // below show that the default is delete mode.
    CDlgFindPagesWithText dialog;
    // The script is armed before DoModal, because DoModal does not return until the dialog closes.
    // Its steps then run in the order they are chained, so a check placed after a click sees the
    // result of that click.
    AnswerDialog(IDD_FIND_PAGES_WITH_TEXT)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextString(h), u"Delete Pages By Text Search");
          // No naming and no order in delete mode; the pages always go.
          EXPECT_FALSE(Visible(h, IDC_FPT_FILE_NAMING) || Visible(h, IDC_FPT_NAMING_SUMMARY) ||
                       Visible(h, IDC_FPT_SEARCH_ORDER));
          EXPECT_TRUE(Checked(h, IDC_FPT_DELETE_EXTRACTED) && !Enabled(h, IDC_FPT_DELETE_EXTRACTED));
          EXPECT_TRUE(Checked(h, IDC_FPT_IGNORE_LINE_BREAKS));
          EXPECT_TRUE(Enabled(h, IDC_FPT_REPLACE_WITH_STUB) && !Enabled(h, IDC_FPT_STUB_MESSAGE));
          EXPECT_EQ(RichText(h, IDC_FPT_STUB_MESSAGE), "This page has been deleted");
          WritePng(h, dir, "delete-pages-by-text-search.png");
        })
        .Click(IDOK)  // no term: refused, the dialog stays
        .SetText(IDC_FPT_SEARCH_LIST, "alpha\r\nbeta")
        .Check(IDC_FPT_REPLACE_WITH_STUB)
        .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_FPT_STUB_MESSAGE)); })
        .Check(IDC_FPT_MATCH_CASE)
        .Click(IDOK);
    // The script clicks OK twice. The first click has no search term and must leave the dialog
    // open, otherwise the later steps would have no dialog to act on; the second one gives this
    // IDOK.
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_TRUE(Shown("Please enter text to search for."));
    EXPECT_TRUE(dialog.m_settings.ReplaceWithStub && dialog.m_settings.MatchCase);
    EXPECT_TRUE(dialog.m_settings.DeleteExtractedPages);
    // Finding the second typed line shows that the list was read past its first line, without
    // tying the test to the kind of line break that comes back.
    EXPECT_NE(U8(dialog.m_settings.SearchList).find("beta"), std::string::npos);
  }
  CDlgFindPagesWithText dialog;
  dialog.m_mode = CDlgFindPagesWithText::kExtract;
  dialog.m_title = "Extract Pages by Text Search";
  // The script below types no term, so one is set here; with an empty list OK would be refused, as
  // in the first half of the test.
  dialog.m_settings.SearchList = u"alpha";
  AnswerDialog(IDD_FIND_PAGES_WITH_TEXT)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextString(h), u"Extract Pages by Text Search");
        EXPECT_TRUE(Visible(h, IDC_FPT_FILE_NAMING) && Visible(h, IDC_FPT_SEARCH_ORDER) &&
                    Enabled(h, IDC_FPT_DELETE_EXTRACTED) && !Checked(h, IDC_FPT_DELETE_EXTRACTED));
        // The stub only matters when the extracted pages leave the source.
        EXPECT_FALSE(Enabled(h, IDC_FPT_REPLACE_WITH_STUB));
        // No folder was set, so the summary starts with the text for a missing one. The prefix is
        // the default and keeps its trailing blank, and the empty suffix leaves out the whole
        // "Insert After" part.
        EXPECT_EQ(Text(h, IDC_FPT_NAMING_SUMMARY), "Output folder is not selected / Insert Before: Extracted from ");
        WritePng(h, dir, "extract-pages-by-text-search.png");
      })
      .Check(IDC_FPT_DELETE_EXTRACTED)
      .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_FPT_REPLACE_WITH_STUB) && !Enabled(h, IDC_FPT_STUB_MESSAGE)); })
      .Check(IDC_FPT_SEARCH_ORDER)
      .Check(IDC_FPT_EXTRACT_DUPLICATES)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_settings.DeleteExtractedPages && dialog.m_settings.AllowDuplicates &&
              dialog.m_settings.ExtractDuplicates);
}

TEST_F(PageRemovalDialogsTest, NamingSummaryShortensTheFolder) {
  // The folder shows as its last path component, with a closing slash ignored and the text from
  // the dot dropped, so "Reports.2024" gives "Reports". The limit is 20 characters:
  // "exactly-twenty-chars" has exactly 20 and stays whole, while the 30 characters of
  // "a-very-long-folder-name-indeed" become "..." plus the last 17. Blanks inside a prefix or
  // suffix are kept, hence the double blank after "Pre".
  struct Case {
    const char16_t *folder, *prefix, *suffix;
    const char* text;
  } cases[] = {
      {u"", u"", u"", "Output folder is not selected"},
      {u"/home/me/out/", u"", u"", "Output folder: out"},
      {u"C:\\Data\\Reports.2024", u"Pre ", u" post",
       "Output folder: Reports / Insert Before: Pre  / Insert After:  post"},
      {u"/srv/a-very-long-folder-name-indeed", u"", u"", "Output folder: ...older-name-indeed"},
      {u"/srv/exactly-twenty-chars", u"", u"", "Output folder: exactly-twenty-chars"},
      {u"/srv/twenty-chars-only", u"", u"x", "Output folder: twenty-chars-only / Insert After: x"},
  };
  for (const Case& c : cases) EXPECT_EQ(U8(NamingSummaryText(c.folder, c.prefix, c.suffix)), c.text) << c.text;
}

// One dialog saves a profile, and a second one, starting from other settings, loads it back. The
// second dialog also meets a file that cannot be read and a Clear that is first declined and then
// accepted.
TEST_F(PageRemovalDialogsTest, SearchProfilesRoundTripClearAndDamage) {
  const std::string profile = dir / "terms.textsearch";
  const std::string damaged = dir / "damaged.textsearch";
  testsupport::WriteFile(damaged, "{ not a settings file");
  {
    CDlgFindPagesWithText dialog;
    dialog.m_mode = CDlgFindPagesWithText::kExtract;
    // This path answers the file dialog that Save opens; the profile does not exist until then.
    AnswerFileDialog({profile});
    AnswerDialog(IDD_FIND_PAGES_WITH_TEXT)
        .SetText(IDC_FPT_SEARCH_LIST, "invoice\r\n[0-9]+")
        .Check(IDC_FPT_USE_REGEX)
        .Check(IDC_FPT_WHOLE_WORDS)
        .Check(IDC_FPT_IGNORE_LINE_BREAKS, false)
        .Click(IDC_FPT_SAVE)
        .Click(IDCANCEL);
    // Save writes what the controls hold at that moment, so the profile is complete although the
    // dialog is left with Cancel.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  CDlgFindPagesWithText dialog;
  dialog.m_mode = CDlgFindPagesWithText::kExtract;
  dialog.m_settings.SearchList = u"kept";
  // Queued answers are used up in order: the first Load gets the damaged file and the second the
  // good one. The two message box answers below work the same way, No for the first Clear and Yes
  // for the second.
  AnswerFileDialog({damaged});
  AnswerFileDialog({profile});
  AnswerMessageBox(IDNO, "clear current settings");
  AnswerMessageBox(IDYES, "clear current settings");
  AnswerDialog(IDD_FIND_PAGES_WITH_TEXT)
      .Click(IDC_FPT_LOAD)  // damaged: refused, nothing changes
      .Call([&](HWND h) { EXPECT_EQ(RichText(h, IDC_FPT_SEARCH_LIST), "kept"); })
      .Click(IDC_FPT_LOAD)
      .Call([&](HWND h) {
        EXPECT_NE(RichText(h, IDC_FPT_SEARCH_LIST).find("[0-9]+"), std::string::npos);
        EXPECT_TRUE(Checked(h, IDC_FPT_USE_REGEX) && Checked(h, IDC_FPT_WHOLE_WORDS) &&
                    !Checked(h, IDC_FPT_IGNORE_LINE_BREAKS));
      })
      .Click(IDC_FPT_CLEAR)  // declined
      .Call([&](HWND h) { EXPECT_TRUE(Checked(h, IDC_FPT_USE_REGEX)); })
      .Click(IDC_FPT_CLEAR)
      .Call([&](HWND h) {
        EXPECT_EQ(RichText(h, IDC_FPT_SEARCH_LIST), "");
        // Clear goes back to the defaults rather than unticking everything: the profile had
        // switched "ignore line breaks" off, and it comes back on.
        EXPECT_TRUE(!Checked(h, IDC_FPT_USE_REGEX) && Checked(h, IDC_FPT_IGNORE_LINE_BREAKS));
      })
      .SetText(IDC_FPT_SEARCH_LIST, "x")
      .Click(IDOK);
  // OK needs a term again after Clear emptied the list, which is why the script types "x" before
  // the last click.
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Error loading settings from a file."));
  EXPECT_FALSE(dialog.m_settings.UseRegex);
  EXPECT_EQ(U8(dialog.m_settings.Prefix), "Extracted from ");
}

// ---- Select Pages -------------------------------------------------------------

TEST_F(PageRemovalDialogsTest, SelectPagesKeepsTheTickedPagesInListOrder) {
  // unticked holds row numbers of the list, kept holds zero-based page numbers. Unticking row 1
  // removes page 1, shown as "Page 2", and leaves 4 and 9. With all rows unticked OK is still
  // accepted and the result is empty.
  struct Case {
    std::vector<int> unticked;
    std::vector<DWORD> kept;
  } cases[] = {
      {{}, {4, 1, 9}},
      {{1}, {4, 9}},
      {{0, 1, 2}, {}},
  };
  bool first = true;
  for (const Case& c : cases) {
    CDlgSelectPages dialog;
    // m_pages is both input and output: it fills the list and, after OK, holds the pages that
    // stayed ticked. The pages are added out of order on purpose, so that any sorting would show.
    for (DWORD p : {4u, 1u, 9u}) dialog.m_pages.Add(p);
    // png takes a copy of first, because the lambda runs inside DoModal, when first has already
    // been set to false. Capturing it by reference would mean that no picture is ever written.
    auto& answer = AnswerDialog(IDD_SELECT_PAGES).Call([&, png = first](HWND h) {
      EXPECT_EQ(ListBoxItems(h, IDC_SP_PAGES), (std::vector<std::string>{"Page 5", "Page 2", "Page 10"}));
      EXPECT_EQ(::SendMessageW(::GetDlgItem(h, IDC_SP_PAGES), LB_GETCURSEL, 0, 0), 0);
      if (png) WritePng(h, dir, "select-pages.png");
    });
    // These steps are appended to the script after the check of the untouched list and before the
    // OK click, so each case starts from a fully ticked list.
    for (int i : c.unticked) answer.CheckItem(IDC_SP_PAGES, i, false);
    answer.Click(IDOK);
    first = false;
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(std::vector<DWORD>(dialog.m_pages.GetData(), dialog.m_pages.GetData() + dialog.m_pages.GetSize()),
              c.kept);
  }
}

TEST_F(PageRemovalDialogsTest, SelectingALineShowsItsPage) {
  const std::string path = dir / "ten.pdf";
  testsupport::MakePdf(path, 10);
  PDDoc doc = OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  // The dialog is given no document; it moves the view of the active one, so the file has to be
  // open in the host first.
  host::AddOpenDocument(doc);
  AVPageView view = AVDocGetPageView(AVAppGetActiveDoc());
  for (bool byScript : {false, true}) {
    SCOPED_TRACE(byScript);
    // The previous pass leaves the view on page 2. Without going back to page 0, the check that
    // opening the dialog does not navigate would fail on the second pass.
    AVPageViewGoTo(view, 0);
    CDlgSelectPages dialog;
    dialog.m_pages.Add(2);
    dialog.m_pages.Add(7);
    dialog.m_navigateByScript = byScript;
    AnswerDialog(IDD_SELECT_PAGES)
        .Call([&](HWND) { EXPECT_EQ(AVPageViewGetPageNum(view), 0) << "opening shows nothing yet"; })
        .Select(IDC_SP_PAGES, 1)
        .Call([&](HWND) { EXPECT_EQ(AVPageViewGetPageNum(view), 7); })
        .Call([&](HWND h) {
          // A click on the second line's box unticks it; the space bar
          // ticks it again.
          HWND list = ::GetDlgItem(h, IDC_SP_PAGES);
          RECT row{};
          ::SendMessageW(list, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&row));
          // The row rectangle is in the list's own coordinates. Six pixels from its left edge, at
          // half its height, the click lands on the check box and not on the text.
          win::UserMouse(list, WM_LBUTTONDOWN, row.left + 6, (row.top + row.bottom) / 2);
          win::UserMouse(list, WM_LBUTTONUP, row.left + 6, (row.top + row.bottom) / 2);
          auto* box = static_cast<CCheckListBox*>(CWnd::FromHandle(list));
          EXPECT_EQ(box->GetCheck(1), 0);
          EXPECT_EQ(box->GetCheck(0), 1);
          win::UserKey(list, VK_SPACE);
          EXPECT_EQ(box->GetCheck(1), 1);
        })
        .Select(IDC_SP_PAGES, 0)
        .Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
    // Cancel does not take the view back to where it was before the dialog; it stays on the page
    // of the line selected last.
    EXPECT_EQ(AVPageViewGetPageNum(view), 2);
    // The script shows the whole page; the page view keeps the zoom.
    EXPECT_EQ(host::PageViewZoom(view), byScript ? "FitPage" : "NoVary");
  }
}

// ---- Delete Pages -------------------------------------------------------------

TEST_F(PageRemovalDialogsTest, DeletePagesReadsItemsAndRefusesBadOnes) {
  // Anchors are written as "first:second", with nothing after the colon for a single page.
  // References contain a colon themselves, so "l:A-156" gives "l:A:156", meaning first "l:A" and
  // second "156". Keywords are case-sensitive, which is why "Last" is refused. An empty item as in
  // "1,,2" is skipped, but a blank one between commas is refused under its own number.
  struct Case {
    const char* text;
    const char* anchors;  // "first:second|...", null when refused
    const char* message;
  } cases[] = {
      {"1,3,5-7,14-21", "1:|3:|5:7|14:21", nullptr},
      {"last, r:1", "last:|r:1:", nullptr},
      {" 2 - 4 ", "2:4", nullptr},
      {"1,,2", "1:|2:", nullptr},
      {"l:A-156", "l:A:156", nullptr},  // no document: read as a range
      {"Last", nullptr, "Please check item number 1 (Last)."},
      // A word that only begins with a keyword, or a reference without its name.
      {"lastfoo", nullptr, "Please check item number 1 (lastfoo)."},
      {"2-lastly", nullptr, "Please check item number 1 (2-lastly)."},
      {"1,b:", nullptr, "Please check item number 2 (b:)."},
      {"5-", nullptr, "Please check item number 1 (5-)."},
      {"1,abc", nullptr, "Please check item number 2 (abc)."},
      // Page numbers that do not fit an int would wrap to other pages.
      {"4294967297", nullptr, "Please check item number 1 (4294967297)."},
      {"1,2147483648-2147483650", nullptr, "Please check item number 2 (2147483648-2147483650)."},
      {"1-2-3", nullptr, "Please check item number 1 (1-2-3)."},
      {"1, ,2", nullptr, "Please check item number 2 ( )."},
      {" , ", nullptr, "Please enter at least one valid page number or page range."},
      {"", nullptr, "Please enter at least one valid page number or page range."},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Some cases expect the same message, such as the last two. Without clearing, a message left
    // from the case before could satisfy the check.
    ClearShown();
    CDlgDeletePages dialog;
    AnswerDialog(IDD_DELETE_PAGES)
        .Call([&, png = first](HWND h) {
          if (png) WritePng(h, dir, "delete-pages.png");
        })
        .SetText(IDC_DP_PAGES, c.text)
        .Click(IDOK);
    first = false;
    const int result = static_cast<int>(dialog.DoModal());
    // A refused text keeps the dialog open after the last scripted step, so DoModal ends with
    // IDCANCEL and there are no anchors to compare.
    if (!c.anchors) {
      EXPECT_EQ(result, IDCANCEL);
      EXPECT_TRUE(Shown(c.message));
      continue;
    }
    ASSERT_EQ(result, IDOK);
    std::string got;
    // Joins the anchors in the notation of the table, so that one comparison covers their number,
    // order and both ends.
    for (INT_PTR i = 0; i < dialog.m_anchors.GetSize(); ++i)
      got += (i ? "|" : "") + std::string(ToNarrow(dialog.m_anchors[i].m_first).GetString()) + ":" +
             std::string(ToNarrow(dialog.m_anchors[i].m_second).GetString());
    EXPECT_EQ(got, c.anchors);
  }
}

// ---- Extract Bookmarked Pages ------------------------------------------------

TEST_F(PageRemovalDialogsTest, BookmarkTitlesTypedAndLoaded) {
  const std::string titles = dir / "titles.txt";
  // The file starts with a UTF-8 byte order mark, which must not reach the titles: loaded behind
  // "Gamma", it would end up in the middle of "GammaSecond".
  testsupport::WriteFile(titles,
                         "\xEF\xBB\xBF"
                         "Second\r\nThird\r\n");
  CDlgExtractBookmarkedPages dialog;
  // This title is there when the dialog opens, but the script replaces the whole text, so "First"
  // must be missing from the result.
  dialog.m_titles.Add(u"First");
  AnswerFileDialog({titles});
  AnswerDialog(IDD_EXTRACT_BOOKMARKED_PAGES)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_EBP_ALL));
        // Everything about the list waits for its radio; adding waits for a
        // document too.
        for (int id : {IDC_EBP_TITLES, IDC_EBP_CLEAR, IDC_EBP_SAVE, IDC_EBP_LOAD, IDC_EBP_ADD, IDC_EBP_ADD_ALL})
          EXPECT_FALSE(Enabled(h, id)) << id;
        WritePng(h, dir, "extract-bookmarked-pages.png");
      })
      .Click(IDC_EBP_LISTED)
      .Call([&](HWND h) {
        for (int id : {IDC_EBP_TITLES, IDC_EBP_CLEAR, IDC_EBP_SAVE, IDC_EBP_LOAD}) EXPECT_TRUE(Enabled(h, id)) << id;
        EXPECT_FALSE(Enabled(h, IDC_EBP_ADD) || Enabled(h, IDC_EBP_ADD_ALL));
      })
      .SetText(IDC_EBP_TITLES, "Alpha\r\n\r\nBeta\r\n\r\nGamma")
      .Click(IDC_EBP_LOAD)  // the file joins the last typed line, which has no line end
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_onlyListed);
  std::vector<std::string> got;
  for (INT_PTR i = 0; i < dialog.m_titles.GetSize(); ++i) got.push_back(U8(dialog.m_titles[i]));
  // The empty lines between the typed titles and the line end closing the file give no titles of
  // their own.
  EXPECT_EQ(got, (std::vector<std::string>{"Alpha", "Beta", "GammaSecond", "Third"}));
}

TEST_F(PageRemovalDialogsTest, BookmarkTitlesPickedFromTheFrontDocument) {
  // Bookmarks: "Intro" (page 1) with the children " Part A " and
  // "Part B", then "Close" (page 3).
  const std::string path = dir / "marked.pdf";
  // Each inner list of marks is one page, and the number beside a title is its outline level.
  // "Part B" stands on page 2 at level 1, so it still becomes a child of "Intro" from page 1.
  auto made =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
                        "marks = [[('Intro', 0), (' Part A ', 1)], [('Part B', 1)], [('Close', 0)]]\n"
                        "for n, ms in enumerate(marks):\n"
                        "    c.drawString(72, 720, 'Page %d' % (n + 1))\n"
                        "    for k, (t, level) in enumerate(ms):\n"
                        "        key = 'k%d%d' % (n, k); c.bookmarkPage(key); c.addOutlineEntry(t, key, level=level)\n"
                        "    c.showPage()\n"
                        "c.save()\n",
                        path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  host::AddOpenDocument(doc);
  CDlgExtractBookmarkedPages dialog;
  // Opens the dialog with the list already chosen, so the Add buttons depend on nothing but the
  // open document.
  dialog.m_onlyListed = true;
  // The bookmark picker opens from inside the other dialog when Add is clicked, so its answer must
  // be armed before the outer DoModal starts.
  AnswerDialog(IDD_SELECT_BOOKMARK).Select(IDC_SB_TREE, "Close").Click(IDOK);
  AnswerDialog(IDD_EXTRACT_BOOKMARKED_PAGES)
      .Call([&](HWND h) { EXPECT_TRUE(Enabled(h, IDC_EBP_ADD) && Enabled(h, IDC_EBP_ADD_ALL)); })
      .Click(IDC_EBP_ADD_ALL)  // parents before their children, in document order, trimmed
      .Call([&](HWND h) { EXPECT_EQ(RichText(h, IDC_EBP_TITLES), "Intro\rPart A\rPart B\rClose"); })
      .Click(IDC_EBP_ADD)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  std::vector<std::string> got;
  for (INT_PTR i = 0; i < dialog.m_titles.GetSize(); ++i) got.push_back(U8(dialog.m_titles[i]));
  // "Close" appears twice, once from Add All and once from the picker: adding a title that is
  // already listed does not drop it.
  EXPECT_EQ(got, (std::vector<std::string>{"Intro", "Part A", "Part B", "Close", "Close"}));
}

}  // namespace
