// The text-from-page dialog, the three text search dialogs, the output
// options, the script dialogs and the document-specific rules, driven
// through the scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "../PluginTestSupport.h"
#include "DialogIds.h"
#include "HostAPI.h"
#include "SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "common/QuirnelApp.h"
#include "common/SystemUtils.h"
#include "split/DlgDocumentSpecificRules.h"
#include "split/DlgOutputOptions.h"
#include "split/DlgScripts.h"
#include "split/DlgTextFromPage.h"
#include "split/DlgTextSearch.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerMessageBox;

namespace {

using SearchAndOptionDialogsTest = SplitDialogTest;

// Text from page.

TEST_F(SearchAndOptionDialogsTest, EdgesAreStoredInPointsAndTheUnitOnlyAfterOk) {
  // The unit is remembered in the profile, so it is set for a known start. Three dialogs follow:
  // the first stores typed edges, the second is cancelled, and the third shows that changing the
  // unit does not convert the numbers.
  win::WriteProfileInt("TextFromPage", "Units", 0);
  CDlgTextFromPage typed;
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Extract Text From Page");
        // The order counts: the stored unit is the position in this list, from 0 for inches to 3
        // for points.
        EXPECT_EQ(ComboItems(h, IDC_TFP_UNITS),
                  (std::vector<std::string>{"Inches", "Centimeters", "Millimeters", "Points"}));
        EXPECT_EQ(ComboSelection(h, IDC_TFP_UNITS), "Inches");
      })
      .SetText(IDC_TFP_LEFT, "5")
      .SetText(IDC_TFP_RIGHT, "1")
      .SetText(IDC_TFP_TOP, "2")
      .SetText(IDC_TFP_BOTTOM, "0.5")
      .Click(IDOK);
  EXPECT_EQ(typed.DoModal(), IDOK);
  // Left 5 and right 1 were typed the wrong way round and come back sorted: 1 inch is 72 points
  // and 5 inches are 360. Top 2 and bottom 0.5 become 36 and 144, so the smaller distance is the
  // top.
  EXPECT_EQ(typed.m_rect.left, Pt(72));
  EXPECT_EQ(typed.m_rect.right, Pt(360));
  EXPECT_EQ(typed.m_rect.top, Pt(36));
  EXPECT_EQ(typed.m_rect.bottom, Pt(144));

  CDlgTextFromPage again;
  again.m_rect = typed.m_rect;
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, IDC_TFP_LEFT), "1");
        EXPECT_EQ(Text(h, IDC_TFP_RIGHT), "5");
      })
      .Select(IDC_TFP_UNITS, "Points")  // the numbers stay and mean points now
      .Call([](HWND h) { EXPECT_EQ(Text(h, IDC_TFP_LEFT), "1"); })
      .Click(IDCANCEL);
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_EQ(CDlgTextFromPage::StoredUnit(), 0) << "Cancel keeps the unit";

  CDlgTextFromPage points;
  points.m_rect = typed.m_rect;
  AnswerDialog(IDD_TEXT_FROM_PAGE).Select(IDC_TFP_UNITS, "Points").Click(IDOK);
  EXPECT_EQ(points.DoModal(), IDOK);
  // The field still read 1 from the old 72 points when the unit was changed, so OK stores 1 point.
  // The rectangle shrinks from 72-360 to 1-5.
  EXPECT_EQ(points.m_rect.left, Pt(1));
  EXPECT_EQ(points.m_rect.right, Pt(5));
  EXPECT_EQ(CDlgTextFromPage::StoredUnit(), 3);

  // A rectangle of 100 points shown in each unit.
  struct Case {
    int unit;
    // 100 / 72 is 1.389 inches, 3.528 centimetres or 35.28 millimetres. Each is shown with three
    // digits in total, not with a fixed number of decimals.
    const char* shown;
  } cases[] = {{1, "3.53"}, {2, "35.3"}, {0, "1.39"}};
  for (const Case& c : cases) {
    win::WriteProfileInt("TextFromPage", "Units", c.unit);
    CDlgTextFromPage shown;
    shown.m_rect = ASFixedRect{Pt(100), Pt(0), Pt(100), Pt(0)};
    AnswerDialog(IDD_TEXT_FROM_PAGE)
        .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_TFP_LEFT), c.shown) << c.unit; })
        .Click(IDCANCEL);
    shown.DoModal();
  }
}

// With no document open OK is still accepted. Caption and message come from the caller, the
// controls that need a sample page are off, and m_noDocument tells the caller how the dialog was
// run.
TEST_F(SearchAndOptionDialogsTest, WithoutADocumentThePreviewIsOff) {
  CDlgTextFromPage dialog;
  dialog.m_caption = "Select Page Area";
  dialog.m_message = "Where to look.";
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Select Page Area");
        EXPECT_EQ(Text(h, IDC_TFP_MESSAGE), "Where to look.");
        for (int id : {IDC_TFP_PAGE_SPIN, IDC_TFP_PREVIEW, IDC_TFP_PAGE, IDC_TFP_FROM_SELECTION})
          EXPECT_FALSE(Enabled(h, id)) << id;
        EXPECT_FALSE(Enabled(h, IDC_TFP_COMBINE)) << "combine is enabled only when asked";
        EXPECT_EQ(Text(h, IDC_TFP_INFO),
                  "No sample page preview is available in the batch mode. Open a sample document before using this "
                  "dialog.");
        EXPECT_TRUE(Checked(h, IDC_TFP_AREA_TOOL));
        WritePng(h, dir, "text-from-page-batch.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(dialog.m_noDocument);
}

TEST_F(SearchAndOptionDialogsTest, AreaComesFromTheHostsTextSelection) {
  // Three letter-size pages with text on each.
  std::string path = dir / "three.pdf";
  auto made = testsupport::Run({testsupport::Python(), "-c",
                                "import sys\nfrom reportlab.pdfgen import canvas\n"
                                "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
                                "for i in range(3):\n    c.drawString(72, 720, 'Page %d' % (i + 1)); c.showPage()\n"
                                "c.save()\n",
                                path});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = OpenPdf(path);
  ASSERT_NE(doc, nullptr);
  // The dialog works on the active document, so the file has to be registered with the host first;
  // the check of AVAppGetActiveDoc() stops the test if there is none.
  host::AddOpenDocument(doc);
  AVDoc view = AVAppGetActiveDoc();
  ASSERT_NE(view, nullptr);

  CDlgTextFromPage dialog;
  dialog.m_combineEnabled = true;
  // The first click finds no selection and gives a message. The selection is then made inside the
  // callback, with the dialog still open, so the second click meets it in the same run.
  AnswerDialog(IDD_TEXT_FROM_PAGE)
      .Click(IDC_TFP_FROM_SELECTION)  // no selection yet
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("No valid text selection is available."));
        EXPECT_TRUE(Enabled(h, IDC_TFP_COMBINE));
        EXPECT_EQ(Text(h, IDC_TFP_INFO), "The current sample page has searchable text elements.");
        // The selection: page 2, user space (72, 650)-(216, 692) on a page
        // 792 points high.
        ASFixedRect box{Pt(72), Pt(692), Pt(216), Pt(650)};
        // Page index 1 is page 2. The text selection is destroyed only after it has been handed to
        // the view.
        PDTextSelect select = PDDocCreateTextSelect(doc, 1, &box);
        EXPECT_TRUE(AVDocSetSelection(view, ASAtomFromString("Text"), select, true));
        PDTextSelectDestroy(select);
      })
      .Select(IDC_TFP_UNITS, "Points")
      .Click(IDC_TFP_FROM_SELECTION)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_TFP_LEFT), "72");
        EXPECT_EQ(Text(h, IDC_TFP_RIGHT), "216");
        // User space counts up from the bottom of the page and the dialog counts down from the
        // top: 792 - 692 = 100 for the top edge and 792 - 650 = 142 for the bottom. Left and right
        // are unchanged.
        EXPECT_EQ(Text(h, IDC_TFP_TOP), "100");
        EXPECT_EQ(Text(h, IDC_TFP_BOTTOM), "142");
        EXPECT_EQ(Text(h, IDC_TFP_PAGE), "1") << "the page number stays";
        WritePng(h, dir, "text-from-page.png");
      })
      .Click(IDOK);
  EXPECT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_rect.left, Pt(72));
  EXPECT_EQ(dialog.m_rect.top, Pt(100));
  EXPECT_EQ(dialog.m_rect.bottom, Pt(142));
}

// Text search.

TEST_F(SearchAndOptionDialogsTest, SearchDialogsReadTheirQueries) {
  // 164 with expressions forced and the split options shown.
  {
    // The caller's flags shape the dialog: m_forceRegex ticks the expression box and locks it
    // although the query came in without it, and m_showSplitOptions brings out the combine box.
    CDlgTextSearch dialog;
    dialog.m_query.Pattern = u"Invoice";
    dialog.m_query.UseRegExp = false;
    dialog.m_query.ExcludeSeparatorPages = true;
    dialog.m_forceRegex = true;
    dialog.m_showSplitOptions = true;
    dialog.m_instruction = "Enter a search expression to search for:";
    // A value that would be refused if the page field were shown, as the next block does with 0.
    dialog.m_pageNumber = 0;
    AnswerDialog(IDD_TEXT_SEARCH)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "Find Text");
          EXPECT_TRUE(Checked(h, IDC_TS_REGEX));
          EXPECT_FALSE(Enabled(h, IDC_TS_REGEX));
          EXPECT_TRUE(Visible(h, IDC_TS_COMBINE) && Enabled(h, IDC_TS_COMBINE) && Visible(h, IDC_TS_COMBINE_GROUP));
          EXPECT_FALSE(Visible(h, IDC_TS_PAGE)) << "the page number is hidden";
          EXPECT_FALSE(Enabled(h, IDC_TS_EDIT_AREA));
          EXPECT_EQ(Text(h, IDC_TS_INSTRUCTION), "Enter a search expression to search for:");
          WritePng(h, dir, "text-search.png");
        })
        .Check(IDC_TS_COMBINE)
        .Check(IDC_TS_WHOLE_WORDS)
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK) << "page 0 is not looked at while hidden";
    EXPECT_TRUE(dialog.m_query.UseRegExp);
    EXPECT_TRUE(dialog.m_query.WholeWords);
    EXPECT_TRUE(dialog.m_query.CombineIntoOneDocumentBasedOnText);
    // Set on the way in and cleared on the way out, with the combine box ticked in between.
    EXPECT_FALSE(dialog.m_query.ExcludeSeparatorPages);
    EXPECT_EQ(std::string(CStringA(dialog.m_query.Pattern)), "Invoice");
  }
  // 164 without split options, page shown: page 0 refused; the element
  // picker appends; the area editor refreshes the texts.
  {
    ClearShown();
    CDlgTextSearch dialog;
    dialog.m_showPageNumber = true;
    dialog.m_query.Pattern = u"No ";
    // The two inner dialogs are queued ahead of the one that opens them. Answers are matched by
    // dialog id, so this order is free, but they have to be there before DoModal() starts.
    AnswerDialog(IDD_ADD_REGEXP_ELEMENT)
        .Call([](HWND h) {
          // Pick "Numbers" by pressing OK on the first item.
          HWND tree = GetDlgItem(h, IDC_REGEXP_TREE);
          HTREEITEM first = reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
          SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first));
        })
        .Click(IDOK);
    AnswerDialog(IDD_TEXT_FROM_PAGE)
        .Call([](HWND h) { EXPECT_EQ(win::GetWindowTextUtf8(h), "Text Search Area"); })
        .Select(IDC_TFP_UNITS, "Points")
        .SetText(IDC_TFP_LEFT, "72")
        .SetText(IDC_TFP_RIGHT, "144")
        .Click(IDOK);
    AnswerDialog(IDD_TEXT_SEARCH)
        .Call([](HWND h) {
          EXPECT_FALSE(Visible(h, IDC_TS_COMBINE));
          EXPECT_TRUE(Visible(h, IDC_TS_PAGE));
          EXPECT_EQ(Text(h, IDC_TS_AREA_LEFT), "0 pt / 0 mm / 0.00 in");
        })
        .Click(IDC_TS_ADD_ITEM)
        .Check(IDC_TS_USE_AREA)
        .Click(IDC_TS_EDIT_AREA)
        .Call([](HWND h) {
          // The picked element is added at the end: "No " and "\d+" make "No \d+".
          EXPECT_EQ(RichText(h, IDC_TS_PATTERN_1388), "No \\d+");
          // Millimetres are cut off, not rounded: 72 points are 25.4 mm and show as 25, 144 points
          // are 50.8 mm and show as 50.
          EXPECT_EQ(Text(h, IDC_TS_AREA_LEFT), "72 pt / 25 mm / 1.00 in");
          EXPECT_EQ(Text(h, IDC_TS_AREA_RIGHT), "144 pt / 50 mm / 2.00 in");
        })
        .SetText(IDC_TS_PAGE, "0")
        .Click(IDOK)
        .Call([](HWND) { EXPECT_TRUE(Shown("Page number should be greater than zero.")); })
        .SetText(IDC_TS_PAGE, "2")
        .Click(IDOK);
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_pageNumber, 2);
    EXPECT_EQ(dialog.m_query.AreaLeft, Pt(72));
    EXPECT_TRUE(dialog.m_query.UseAreaFilter);
  }
  // 369 with the format hidden keeps UseFormat; with it shown, the checks
  // come in their order.
  {
    ClearShown();
    // UseFormat is on while Format is empty, which OK would refuse if the format fields were
    // shown.
    CDlgTextSearchWithFormat hidden;
    hidden.m_query.UseFormat = true;
    hidden.m_query.Pattern = u"x";
    AnswerDialog(IDD_TEXT_SEARCH_FORMAT)
        .Call([&](HWND h) {
          EXPECT_FALSE(Visible(h, IDC_TSF_FORMAT));
          EXPECT_FALSE(Visible(h, IDC_TSF_USE_FORMAT));
          EXPECT_EQ(RichText(h, IDC_TS_PATTERN_1531), "x");
        })
        .Click(IDOK);
    // A format nobody can see or fill in is not asked for.
    EXPECT_EQ(hidden.DoModal(), IDOK);
    EXPECT_TRUE(hidden.m_query.UseFormat) << "the incoming flag is kept";
  }
  {
    ClearShown();
    // OK checks the pattern first and the format second, so the script fills in one field at a
    // time and meets both messages.
    CDlgTextSearchWithFormat shown;
    shown.m_showFormat = true;
    AnswerDialog(IDD_TEXT_SEARCH_FORMAT)
        .Call([&](HWND h) {
          EXPECT_FALSE(Enabled(h, IDC_TSF_FORMAT));
          WritePng(h, dir, "text-search-format.png");
        })
        .Click(IDOK)
        .Call([](HWND) { EXPECT_TRUE(Shown("Please enter a search pattern.")); })
        .Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_TS_PATTERN_1531), u"(\\d+)"); })
        .Check(IDC_TSF_USE_FORMAT)
        .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_TSF_FORMAT)); })
        .Click(IDOK)
        .Call([](HWND) { EXPECT_TRUE(Shown("Please enter a format string or uncheck formatting option.")); })
        .Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_TSF_FORMAT), u"No. $1"); })
        .Click(IDOK);
    EXPECT_EQ(shown.DoModal(), IDOK);
    EXPECT_TRUE(shown.m_query.UseFormat);
    EXPECT_EQ(std::string(CStringA(shown.m_query.Format)), "No. $1");
  }
  // 371: the rule's flag, the bold groups and the links.
  {
    CDlgTextSearchRule rule;
    rule.m_query.StopRunningOtherQueries = true;
    AnswerDialog(IDD_TEXT_SEARCH_RULE)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "Renaming Rule");
          EXPECT_TRUE(Checked(h, IDC_TSR_SKIP_OTHERS));
          EXPECT_EQ(Text(h, IDC_TSR_TUTORIAL), "Read online tutorial...");
          WritePng(h, dir, "text-search-rule.png");
        })
        .Check(IDC_TSR_SKIP_OTHERS, false)
        .Click(IDOK);
    EXPECT_EQ(rule.DoModal(), IDOK);
    EXPECT_FALSE(rule.m_query.StopRunningOtherQueries);
  }
}

// Output options.

TEST_F(SearchAndOptionDialogsTest, OutputOptionsRefuseWhatCannotWork) {
  // The cover has to exist on disk, because OK refuses a path with no file behind it.
  std::string cover = dir / "cover.pdf";
  testsupport::MakePdf(cover, 1);
  struct Case {
    const char* what;
    // Each row adds its own edits to the queued answer before OK is clicked, so the rest of the
    // dialog keeps its starting values.
    std::function<void(win::DialogAnswer&)> change;
    // The limits are inclusive: lengths 1 and 200 pass, 0 and 201 are refused. A ticked insert or
    // append box without a path is refused as well.
    const char* message;  // null: accepted
  } cases[] = {
      {"length 0", [](win::DialogAnswer& a) { a.SetText(IDC_OO_MAX_LENGTH, "0"); },
       "Maximum file name length should be between 1 and 200."},
      {"length 201", [](win::DialogAnswer& a) { a.SetText(IDC_OO_MAX_LENGTH, "201"); },
       "Maximum file name length should be between 1 and 200."},
      {"length 1", [](win::DialogAnswer& a) { a.SetText(IDC_OO_MAX_LENGTH, "1"); }, nullptr},
      {"length 200", [](win::DialogAnswer& a) { a.SetText(IDC_OO_MAX_LENGTH, "200"); }, nullptr},
      {"limit 0", [](win::DialogAnswer& a) { a.Check(IDC_OO_LIMIT_PAGES).SetText(IDC_OO_PAGE_LIMIT, "0"); },
       "Number of pages per file should be between 1 and 1000000."},
      {"cover missing", [](win::DialogAnswer& a) { a.Check(IDC_OO_INSERT); }, "Please select a document to insert."},
      {"append missing", [](win::DialogAnswer& a) { a.Check(IDC_OO_APPEND); }, "Please select a document to append."},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgOutputOptions dialog;
    auto& answer = AnswerDialog(IDD_OUTPUT_OPTIONS);
    c.change(answer);
    answer.Click(IDOK);
    // After a refusal the dialog is still open and needs Cancel to end; after an accepted OK it is
    // gone and there is nothing left to click.
    if (c.message) answer.Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.message ? IDCANCEL : IDOK) << c.what;
    if (c.message) {
      EXPECT_TRUE(Shown(c.message)) << c.what;
    }
  }
  // A page limit left unchecked passes its count back unchanged.
  CDlgOutputOptions unchecked;
  // 0 pages is refused with the limit box ticked, as in the table above. Here the box stays clear,
  // so the field is not checked and 0 goes back to the caller.
  unchecked.m_maxPagesPerDocument = 0;
  AnswerDialog(IDD_OUTPUT_OPTIONS).Click(IDOK);
  ASSERT_EQ(unchecked.DoModal(), IDOK);
  EXPECT_EQ(unchecked.m_maxPagesPerDocument, 0);

  // A missing file is named; unchecking the insert box clears the path.
  ClearShown();
  CDlgOutputOptions paths;
  // This dialog opens with a path that leads to no file. OK names it and stays open; browsing then
  // replaces it with the real cover and the second OK goes through.
  paths.m_insertCoverDocument = 1;
  paths.m_coverDocumentPath = CStringA((dir / "gone.pdf").c_str());
  paths.m_maxPagesPerDocument = -5;
  AnswerFileDialog({cover});
  AnswerDialog(IDD_OUTPUT_OPTIONS)
      .Call([](HWND h) {
        EXPECT_EQ(Text(h, IDC_OO_PAGE_LIMIT), "100") << "a negative limit shows 100";
        EXPECT_TRUE(Enabled(h, IDC_OO_COVER_BROWSE));
        EXPECT_FALSE(Enabled(h, IDC_OO_APPEND_BROWSE));
      })
      .Click(IDOK)
      .Call([&](HWND) {
        EXPECT_TRUE(Shown("File path is invalid: " + dir / "gone.pdf" + ".\nPlease select a different file."));
      })
      .Click(IDC_OO_COVER_BROWSE)
      .Call([&](HWND h) { EXPECT_EQ(RichText(h, IDC_OO_COVER_PATH), cover); })
      .Check(IDC_OO_1013)
      .Click(IDOK);
  ASSERT_EQ(paths.DoModal(), IDOK);
  EXPECT_EQ(std::string(ToNarrow(paths.m_coverDocumentPath)), cover);
  EXPECT_EQ(paths.m_removePageLabels, 1) << "\"Remove all page labels\" is passed back";

  CDlgOutputOptions cleared;
  cleared.m_insertCoverDocument = 1;
  cleared.m_coverDocumentPath = CStringA(cover.c_str());
  // The file exists and the path was valid; clearing the box alone is what empties it.
  AnswerDialog(IDD_OUTPUT_OPTIONS).Check(IDC_OO_INSERT, false).Click(IDOK);
  ASSERT_EQ(cleared.DoModal(), IDOK);
  EXPECT_TRUE(cleared.m_coverDocumentPath.IsEmpty());

  // Sub-folders and parent titles exclude each other.
  ClearShown();
  CDlgOutputOptions both;
  // The caller can set both flags, so OK has to refuse the pair itself although one box is
  // disabled by the other. Unticking box 1354 enables box 1130 again, and the same dialog then
  // accepts OK.
  both.m_createFolders = 1;
  both.m_useParentBookmarkTitles = 1;
  AnswerDialog(IDD_OUTPUT_OPTIONS)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Output Options");
        EXPECT_FALSE(Enabled(h, IDC_OO_1130));
        EXPECT_EQ(ComboItems(h, IDC_OO_TEXT_CASE).size(), 3u);
        WritePng(h, dir, "output-options.png");
      })
      .Click(IDOK)
      .Call([](HWND) {
        EXPECT_TRUE(
            Shown("Please unselect either \"Create sub-folders...\" or \"Use bookmarks parent titles..\" option."));
      })
      .Check(IDC_OO_1354, false)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_OO_1130)); })
      .Click(IDOK);
  EXPECT_EQ(both.DoModal(), IDOK);
}

// Scripts.

TEST_F(SearchAndOptionDialogsTest, ScriptDialogsKeepTextsAndAskBeforeLosingChanges) {
  // The execute box controls whether the editor is enabled and what m_executeCode returns.
  // Unticking it does not throw the code away: the text comes back as it went in.
  CDlgExecuteJavaScript post;
  post.m_executeCode = 1;
  post.m_javaScriptCode = "this.info.Title = 'x';";
  AnswerDialog(IDD_POST_PROCESSING)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Document Post Processing");
        EXPECT_TRUE(Enabled(h, IDC_PP_JS_CODE));
        EXPECT_FALSE(Enabled(h, IDC_PP_SCRIPT_CODE));
        WritePng(h, dir, "post-processing.png");
      })
      .Check(IDC_PP_EXECUTE_JS, false)
      .Call([](HWND h) { EXPECT_FALSE(Enabled(h, IDC_PP_JS_CODE)); })
      .Click(IDOK);
  ASSERT_EQ(post.DoModal(), IDOK);
  EXPECT_EQ(post.m_executeCode, 0);
  EXPECT_EQ(std::string(ToNarrow(post.m_javaScriptCode)), "this.info.Title = 'x';");

  // The text is not touched, so Cancel closes without the question the next dialog gets.
  CDlgEditScript unchanged;
  unchanged.m_script = u"app.alert(1);";
  AnswerDialog(IDD_EDIT_SCRIPT)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Edit Acrobat JavaScript Code");
        EXPECT_EQ(RichText(h, IDC_ES_SCRIPT), "app.alert(1);");
        WritePng(h, dir, "edit-script.png");
      })
      .Click(IDCANCEL);
  EXPECT_EQ(unchanged.DoModal(), IDCANCEL);
  EXPECT_FALSE(Shown("All changes will be lost."));

  CDlgEditScript changed;
  changed.m_script = u"a";
  // Two answers for the same question, used in order: No for the first Cancel, which keeps the
  // dialog open with "b", and Yes for the second, which closes it.
  AnswerMessageBox(IDNO, "All changes will be lost.");
  AnswerMessageBox(IDYES, "All changes will be lost.");
  AnswerDialog(IDD_EDIT_SCRIPT)
      .Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_ES_SCRIPT), u"b"); })
      .Click(IDCANCEL)
      .Call([](HWND h) { EXPECT_EQ(RichText(h, IDC_ES_SCRIPT), "b") << "No keeps the editor open"; })
      .Click(IDCANCEL);
  EXPECT_EQ(changed.DoModal(), IDCANCEL);
  EXPECT_EQ(std::string(CStringA(changed.m_script)), "a");

  CDlgEditScript saved;
  AnswerDialog(IDD_EDIT_SCRIPT).Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_ES_SCRIPT), u"new"); }).Click(IDOK);
  EXPECT_EQ(saved.DoModal(), IDOK);
  EXPECT_EQ(std::string(CStringA(saved.m_script)), "new");
}

// Document-specific rules.

TEST_F(SearchAndOptionDialogsTest, RulesPairPatternsWithExistingProfiles) {
  // Existing files are needed here, since OK refuses a rule whose profile is missing.
  std::string first = dir / "first.apr";
  std::string second = dir / "second.apr";
  testsupport::WriteFile(first, "{}");
  testsupport::WriteFile(second, "{}");
  // The remembered path is shared by the dialogs of this class and may hold a value from earlier,
  // so it is emptied to make the final check speak for this run.
  CDlgDocumentSpecificRules::RememberedProfilePath().Empty();
  // A manual that is not there: reaching the help service says so.
  std::string manual = dir / "no-manual.html";
  // The help path belongs to the application object, which outlives the test, so the old value is
  // kept here to be put back later.
  std::string keptManual = GetQuirnelApp().GetHelpFilePath();
  GetQuirnelApp().SetHelpFilePath(manual.c_str());

  CDlgDocumentSpecificRules dialog;
  // The rule starts with whole words on and stop-on-match off, the reverse of what editing leaves
  // behind, so both resets show. Its profile path is held in Description.
  CTextSearchRule old;
  old.RegExp = u"Old \\d+";
  old.Description = CStringW(CStringA(first.c_str()));
  old.WholeWords = true;
  old.StopSearchOnMatch = false;
  dialog.m_rules.Add(old);

  // Add: the search dialog (expressions locked, no page) and the profile.
  AnswerDialog(IDD_TEXT_SEARCH)
      .Call([](HWND h) {
        EXPECT_TRUE(Checked(h, IDC_TS_REGEX));
        EXPECT_FALSE(Enabled(h, IDC_TS_REGEX));
        EXPECT_FALSE(Visible(h, IDC_TS_PAGE));
        SetRichEditText(GetDlgItem(h, IDC_TS_PATTERN_1388), u"Invoice (\\d+)");
      })
      .Check(IDC_TS_MATCH_CASE)
      .Click(IDOK);
  // Add and Edit go through the same two dialogs, so their answers are told apart by order alone:
  // the first search and file belong to Add, the second pair to Edit.
  AnswerFileDialog({second});
  // Edit the first row: the rule's own values come in; a new file is chosen.
  AnswerDialog(IDD_TEXT_SEARCH)
      .Call([](HWND h) { EXPECT_EQ(RichText(h, IDC_TS_PATTERN_1388), "Old \\d+"); })
      .Click(IDOK);
  AnswerFileDialog({second});
  AnswerDialog(IDD_DOCUMENT_RULES)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Specify Document-Specific Rules");
        EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_DSR_LIST), LVM_GETITEMCOUNT, 0, 0)), 1);
      })
      .Click(IDC_DSR_ADD)
      .Call([&](HWND h) {
        EXPECT_EQ(int(SendMessageA(GetDlgItem(h, IDC_DSR_LIST), LVM_GETITEMCOUNT, 0, 0)), 2);
        // Select the first row only.
        LVITEMA none{};
        // State 0 with index -1 clears the selection on every row. Row 0 is then selected alone,
        // which gives Edit one definite row to work on.
        none.stateMask = LVIS_SELECTED;
        SendMessageA(GetDlgItem(h, IDC_DSR_LIST), LVM_SETITEMSTATE, WPARAM(-1), reinterpret_cast<LPARAM>(&none));
        // The copy keeps stateMask, which must name LVIS_SELECTED for the state bit to take
        // effect.
        LVITEMA firstRow = none;
        firstRow.state = LVIS_SELECTED;
        SendMessageA(GetDlgItem(h, IDC_DSR_LIST), LVM_SETITEMSTATE, 0, reinterpret_cast<LPARAM>(&firstRow));
      })
      .Click(IDC_DSR_EDIT)
      .Click(IDC_DSR_LINK)  // the help link and the help button reach the help service
      .Click(IDC_DSR_HELP)
      .Call([&](HWND h) {
        EXPECT_TRUE(Shown("Cannot open the help file " + manual));
        WritePng(h, dir, "document-specific-rules.png");
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  GetQuirnelApp().SetHelpFilePath(keptManual.c_str());
  // Edit changed row 0 in place and Add put its rule behind it, so the order is still the old one.
  ASSERT_EQ(dialog.m_rules.GetSize(), 2);
  EXPECT_FALSE(dialog.m_rules[0].WholeWords) << "editing resets whole words";
  EXPECT_TRUE(dialog.m_rules[0].StopSearchOnMatch);
  EXPECT_EQ(std::string(CStringA(dialog.m_rules[0].Description)), second);
  EXPECT_EQ(std::string(CStringA(dialog.m_rules[1].RegExp)), "Invoice (\\d+)");
  EXPECT_TRUE(dialog.m_rules[1].MatchCase);
  // The expression box was locked on, so the rule carries the flag without a click on it.
  EXPECT_TRUE(dialog.m_rules[1].UseRegExp);
  EXPECT_EQ(std::string(CStringA(CDlgDocumentSpecificRules::RememberedProfilePath())), first)
      << "the profile of the rule edited last, not the file chosen";

  // A deleted profile blocks OK until the rule goes.
  std::remove(second.c_str());
  ClearShown();
  CDlgDocumentSpecificRules blocked;
  blocked.m_rules.Copy(dialog.m_rules);
  AnswerDialog(IDD_DOCUMENT_RULES)
      .Click(IDOK)
      .Call([](HWND) { EXPECT_TRUE(Shown("File does not exist: second.apr")); })
      .Click(IDC_DSR_DELETE)
      .Click(IDC_DSR_DELETE)
      .Click(IDOK);
  EXPECT_EQ(blocked.DoModal(), IDOK);
  EXPECT_EQ(blocked.m_rules.GetSize(), 0);
}

}  // namespace
