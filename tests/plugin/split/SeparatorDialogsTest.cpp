// The separator settings dialogs (blank image pages, matching text,
// keywords, page-size change, rubber stamps) and the split settings
// dialog's "Options..." for them, driven through the scripted responder and
// written to PNG files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DialogIds.h"
#include "SplitDialogTestSupport.h"
#include "av/HostApp.h"
#include "common/SystemUtils.h"
#include "split/DlgSeparatorSettings.h"
#include "split/DlgSplitSettings.h"
#include "win/Profile.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;

namespace {

using SeparatorDialogsTest = SplitDialogTest;

// Pages of 807 points: the white ratio is measured on a bitmap of 100 x 100
// pixels, 8 points each, so these rectangles ink whole pixels: 5 (0.05 %),
// 3000 (30 %), none, and 20 (0.2 %).
std::string MakeInkedPages(const testsupport::TempDir& dir) {
  std::string path = dir / "inked.pdf";
  // Each tuple is x, y, width and height in points, and showPage closes a page even when nothing
  // was drawn, which makes page 3 blank. At 8 points per pixel, 40 x 8 inks 5 x 1 = 5 pixels, 480
  // x 400 inks 60 x 50 = 3000 and 40 x 32 inks 5 x 4 = 20.
  auto made = testsupport::Run({testsupport::Python(), "-c",
                                "import sys\nfrom reportlab.pdfgen import canvas\n"
                                "c = canvas.Canvas(sys.argv[1], pagesize=(807, 807))\n"
                                "for r in [(80, 80, 40, 8), (80, 248, 480, 400), None, (80, 80, 40, 32)]:\n"
                                "    if r: c.rect(*r, stroke=0, fill=1)\n"
                                "    c.showPage()\n"
                                "c.save()\n",
                                path});
  // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. If the
  // script fails, the path is still returned and the caller's null check on the opened document
  // stops the test.
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

// Runs the same script against either blank page dialog, since both carry the same control ids;
// templateId must be the template that Dialog shows. The answers are queued first and play while
// DoModal runs, so the callbacks may hold references to the local dialog.
template <class Dialog>
void CheckBlankWithoutDocument(int templateId, const testsupport::TempDir& dir, const char* png) {
  Dialog dialog;
  dialog.m_threshold = 900;  // clamped
  AnswerDialog(templateId)
      .Call([&](HWND h) {
        // Measuring from a sample page needs an open document, so the controls for it stay
        // disabled here.
        for (int id : {IDD_BLANK_PAGE_SETTINGS_SPIN, IDD_BLANK_PAGE_SETTINGS_PAGE, IDD_BLANK_PAGE_SETTINGS_FROM_PAGE})
          EXPECT_FALSE(Enabled(h, id)) << id;
        int lower = 0, upper = 0;
        // The message writes both limits through the pointers; they start at 0 so that an
        // unanswered message cannot look like the expected range of 1 to 1.
        SendMessageA(GetDlgItem(h, IDD_BLANK_PAGE_SETTINGS_SPIN), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                     reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, 1);
        // The starting value of 900 is cut to the slider's upper end, 400.
        EXPECT_EQ(dialog.m_slider.GetPos(), 400);
        WritePng(h, dir, png);
      })
      .Click(IDD_BLANK_PAGE_SETTINGS_DEFAULT)
      .Call([&](HWND) { EXPECT_EQ(dialog.m_slider.GetPos(), 10); })
      .Spin(IDD_BLANK_PAGE_SETTINGS_SLIDER, 5)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The default button puts the slider at 10 and the spin adds 5, so OK must store 15. The 900 set
  // before is gone.
  EXPECT_EQ(dialog.m_threshold, 15);
}

TEST_F(SeparatorDialogsTest, BlankImageDialogsWithoutADocument) {
  CheckBlankWithoutDocument<CDlgBlankPageSettings>(IDD_BLANK_PAGE_SETTINGS, dir, "blank-page-settings-batch.png");
  CheckBlankWithoutDocument<CDlgBlankImageSettings>(IDD_BLANK_IMAGE_SETTINGS, dir, "blank-image-settings-batch.png");
  // A third run looks only at the caption and the missing Help button, then cancels.
  CDlgBlankImageSettings deletion;
  AnswerDialog(IDD_BLANK_IMAGE_SETTINGS)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Blank Page Settings");
        EXPECT_EQ(GetDlgItem(h, IDD_BLANK_PAGE_SETTINGS_HELP), nullptr) << "no Help button";
      })
      .Click(IDCANCEL);
  deletion.DoModal();
}

TEST_F(SeparatorDialogsTest, ThresholdIsMeasuredOnTheSamplePage) {
  PDDoc doc = OpenPdf(MakeInkedPages(dir));
  ASSERT_NE(doc, nullptr);
  // Registers the document with the host as an open one, which is what enables the sample page
  // controls in the dialogs below.
  host::AddOpenDocument(doc);
  // An accepted threshold is one more than the number of inked pixels, so the sample page itself
  // falls below it: 5 pixels give 6, a blank page gives 1 and 20 pixels give 21. Page 2 with its
  // 3000 pixels is refused with an alert.
  struct Case {
    const char* page;
    int threshold;  // 0: refused, the threshold stays
    const char* alert;
  } cases[] = {
      {"1", 6, nullptr},
      {"2", 0, "Image parameters are outside of the valid range for a blank page. Please select a different page."},
      {"3", 1, nullptr},
      {"9", 21, nullptr},  // limited to the last page
      {"0", 6, nullptr},   // raised to the first
  };
  for (const Case& c : cases) {
    // Alerts are collected across dialogs, so those of the previous case must go before this one
    // is compared.
    ClearShown();
    CDlgBlankPageSettings dialog;
    // 30 is none of the measured results, so a threshold left alone can be told from one that was
    // set.
    dialog.m_threshold = 30;
    AnswerDialog(IDD_BLANK_PAGE_SETTINGS)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "Blank Image Page Settings");
          for (int id : {IDD_BLANK_PAGE_SETTINGS_SPIN, IDD_BLANK_PAGE_SETTINGS_PAGE, IDD_BLANK_PAGE_SETTINGS_FROM_PAGE})
            EXPECT_TRUE(Enabled(h, id)) << id;
        })
        .SetText(IDD_BLANK_PAGE_SETTINGS_PAGE, c.page)
        .Click(IDD_BLANK_PAGE_SETTINGS_FROM_PAGE)
        .Call([&](HWND h) {
          if (std::string(c.page) == "1") WritePng(h, dir, "blank-page-settings.png");
        })
        .Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(dialog.m_threshold, c.threshold ? c.threshold : 30) << c.page;
    EXPECT_EQ(Alerts(), c.alert ? std::vector<std::string>{c.alert} : std::vector<std::string>{}) << c.page;
  }

  // The spin runs over the document's pages.
  CDlgBlankImageSettings spun;
  // Ten steps up would pass the end of the four-page document; the spin stops at 4, and the stored
  // sample page counts from 1.
  AnswerDialog(IDD_BLANK_IMAGE_SETTINGS)
      .Spin(IDD_BLANK_IMAGE_SETTINGS_SPIN, 10)
      .Call([](HWND h) { EXPECT_EQ(Text(h, IDD_BLANK_IMAGE_SETTINGS_PAGE), "4"); })
      .Click(IDOK);
  ASSERT_EQ(spun.DoModal(), IDOK);
  EXPECT_EQ(spun.m_samplePage, 4);
}

TEST_F(SeparatorDialogsTest, TextSeparatorNeedsAText) {
  CDlgTextSeparatorSettings dialog;
  dialog.m_query.Pattern = u"Rechnung Nr. \\d+";
  dialog.m_query.UseRegExp = true;
  // Differs from the other radio choice, so the check on IDC_TS_LAST proves that the dialog reads
  // the query and does not just show its first option.
  dialog.m_query.PrevBreakPage = true;
  dialog.m_query.UseAreaFilter = false;
  dialog.m_query.AreaLeft = Pt(72);
  dialog.m_query.AreaRight = Pt(144);
  AnswerDialog(IDD_TEXT_SEPARATOR)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Separator Page by Text Search");
        EXPECT_EQ(Text(h, IDC_TS_PATTERN), "Rechnung Nr. \\d+");
        EXPECT_TRUE(Checked(h, IDC_TS_REGEXP));
        EXPECT_TRUE(Checked(h, IDC_TS_LAST));
        EXPECT_TRUE(Checked(h, IDC_TS_BEFORE)) << "the query's default";
        EXPECT_FALSE(Enabled(h, IDC_TS_EDIT_AREA));
        EXPECT_EQ(Text(h, IDC_TS_LEFT), "72 pt / 25 mm / 1.00 in");
        // Millimetres are cut, not rounded: 144 points are 50.8 mm and show as 50. Inches keep two
        // decimals.
        EXPECT_EQ(Text(h, IDC_TS_RIGHT), "144 pt / 50 mm / 2.00 in");
      })
      .Click(IDC_TS_AREA)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, IDC_TS_EDIT_AREA)); })
      .SetText(IDC_TS_PATTERN, "")
      .Click(IDOK)
      .Call([](HWND h) {
        // The first OK is refused because the pattern is empty. The dialog stays open, which lets
        // the rest of the script go on in the same window.
        EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_SEARCH_PATTERN_IS_EMPTY_OR_INVALID")});
        EXPECT_TRUE(IsWindowVisible(h));
      })
      .SetText(IDC_TS_PATTERN, "(unclosed")  // not compiled here
      .Click(IDC_TS_FIRST)
      .Click(IDC_TS_EXCLUDE)
      .Click(IDC_TS_COMBINE)
      .Click(IDC_TS_BEFORE)
      .Call([&](HWND h) { WritePng(h, dir, "text-separator.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // Each click flips a box once, so the area filter goes on and the pages before the first match
  // go off, while the regular expression flag was not clicked and keeps its value.
  const CTextQuery& q = dialog.m_query;
  EXPECT_EQ(std::string(CStringA(q.Pattern)), "(unclosed");
  EXPECT_TRUE(q.UseRegExp);
  EXPECT_TRUE(q.UseAreaFilter);
  EXPECT_FALSE(q.PrevBreakPage);
  EXPECT_TRUE(q.ExcludeSeparatorPages);
  EXPECT_TRUE(q.CombineIntoOneDocumentBasedOnText);
  EXPECT_FALSE(q.IncludePagesBeforeFirstMatch);
}

TEST_F(SeparatorDialogsTest, KeywordListAndItsOptions) {
  CDlgListOfKeywordsSettings dialog;
  dialog.m_query.Pattern = u"Anlage";
  AnswerDialog(IDD_KEYWORDS_LIST)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Specify List of Keywords");
        EXPECT_EQ(RichText(h, IDC_KW_LIST), "Anlage");
        // One keyword per line, with an umlaut in the middle one to check that text beyond ASCII
        // survives the edit control.
        SetRichEditText(GetDlgItem(h, IDC_KW_LIST), u"Anlage\r\nÜbersicht\r\nInvoice");
      })
      .Click(IDC_KW_CASE)
      .Click(IDC_KW_WORDS)
      .Click(IDC_KW_DUPLICATES)
      .Click(IDC_KW_COMBINE)
      .Call([&](HWND h) { WritePng(h, dir, "keyword-list.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CTextQuery& q = dialog.m_query;
  EXPECT_NE(std::string(CStringA(q.Pattern)).find("Übersicht"), std::string::npos);
  EXPECT_TRUE(q.MatchCase);
  EXPECT_TRUE(q.WholeWords);
  // Not clicked in the script: this is the query's default coming back unchanged.
  EXPECT_TRUE(q.IncludePagesBeforeFirstMatch);
  EXPECT_TRUE(q.AllowDuplicateSplitPages);
  EXPECT_TRUE(q.CombineIntoOneDocumentBasedOnText);

  CDlgListOfKeywordsSettings empty;
  AnswerDialog(IDD_KEYWORDS_LIST).Call([](HWND h) { SetRichEditText(GetDlgItem(h, IDC_KW_LIST), u""); }).Click(IDOK);
  EXPECT_EQ(empty.DoModal(), IDOK) << "an empty list is accepted";
}

TEST_F(SeparatorDialogsTest, PageSizeToleranceMustBeAboveZero) {
  struct Case {
    const char* tolerance;
    const char* refusal;
  } cases[] = {
      {"-1", "Tolerance should be greater or equal than zero. Please enter a valid value."},
      {"0", "Tolerance should be greater than zero. Please enter a valid value."},
      {"3", nullptr},
  };
  for (const Case& c : cases) {
    ClearShown();
    CDlgSplitByPageSizeOptions dialog;
    // The script is kept by reference so that steps can be added depending on the case.
    auto& answer = AnswerDialog(IDD_SPLIT_BY_PAGE_SIZE).SetText(IDC_PS_TOLERANCE, c.tolerance).Check(IDC_PS_COMBINE);
    if (!c.refusal) answer.Call([&](HWND h) { WritePng(h, dir, "page-size-options.png"); });
    answer.Click(IDOK);
    // After a refusal the dialog is still open, so the script has to cancel it or DoModal would
    // not return. An accepted value closes it with OK and needs no further step.
    if (c.refusal) answer.Call([&](HWND) { EXPECT_TRUE(Shown(c.refusal)) << c.tolerance; }).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK) << c.tolerance;
    if (!c.refusal) {
      EXPECT_EQ(dialog.m_tolerance, 3);
      EXPECT_EQ(dialog.m_combine, 1);
    }
  }
}

TEST_F(SeparatorDialogsTest, SplitSettingsOptionsEditEachSeparatorKind) {
  // Stored before the dialog is created, so that it opens in the mode whose separator list the
  // script uses.
  win::WriteProfileInt("SplitSettings", "SplitMode", 3);
  CDlgSplitSettings dialog;
  // Kind 1: the blank threshold.
  AnswerDialog(IDD_BLANK_PAGE_SETTINGS).Spin(IDD_BLANK_PAGE_SETTINGS_SLIDER, 2).Click(IDOK);
  // Kind 5: the same integer as a tolerance, and the combine flag.
  AnswerDialog(IDD_SPLIT_BY_PAGE_SIZE)
      .Call([](HWND h) { EXPECT_EQ(Text(h, IDC_PS_TOLERANCE), "12"); })
      .SetText(IDC_PS_TOLERANCE, "4")
      .Check(IDC_PS_COMBINE)
      .Click(IDOK);
  // Kind 6: the same combine flag.
  AnswerDialog(IDD_SPLIT_BY_STAMPS)
      .Call([&](HWND h) {
        // The flag was ticked in the page size dialog just before; finding it ticked here shows
        // that both kinds edit one value. It is then cleared, and the cleared state must reach the
        // output.
        EXPECT_TRUE(Checked(h, IDC_SST_COMBINE));
        WritePng(h, dir, "stamped-pages.png");
      })
      .Check(IDC_SST_COMBINE, false)
      .Click(IDOK);
  // Kinds 2 and 7: the separator query.
  AnswerDialog(IDD_TEXT_SEPARATOR).SetText(IDC_TS_PATTERN, "SEPARATOR").Click(IDOK);
  // The text typed in the text search dialog must already be in the list, as both kinds work on
  // the same separator query.
  AnswerDialog(IDD_KEYWORDS_LIST)
      .Call([](HWND h) { EXPECT_EQ(RichText(h, IDC_KW_LIST), "SEPARATOR"); })
      .Click(IDC_KW_CASE)
      .Click(IDOK);
  // Drives the outer dialog: each kind is selected first, then its Options button opens the nested
  // dialog whose answer was queued above under its own template id.
  AnswerDialog(IDD_SPLIT_SETTINGS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_BLANK_IMAGE_PAGE"))
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_PAGE_SIZE_CHANGE"))
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_PAGE_WITH_RUBBER_STAMP"))
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, Lang("IDS_PAGE_MATCHING_TEXT"))
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Select(IDC_SS_SEPARATOR, "Page With Keywords From List")
      .Click(IDC_SS_SEPARATOR_OPTIONS)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The last kind selected wins, although the settings edited for the earlier kinds are kept too.
  EXPECT_EQ(dialog.m_output.SeparatorType, 7);
  // Follows one integer through two dialogs: the default 10 plus 2 slider steps is the 12 seen as
  // the tolerance, and the 4 typed there is what remains.
  EXPECT_EQ(dialog.m_output.BlankImageThreshold, 4);
  EXPECT_FALSE(dialog.m_output.TextChangeQuery.CombineIntoOneDocumentBasedOnText);
  EXPECT_EQ(std::string(CStringA(dialog.m_output.SeparatorQuery.Pattern)), "SEPARATOR");
  EXPECT_TRUE(dialog.m_output.SeparatorQuery.MatchCase);
  // No answer left over means that each nested dialog really opened; a button that did nothing
  // would leave its script waiting.
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

}  // namespace
