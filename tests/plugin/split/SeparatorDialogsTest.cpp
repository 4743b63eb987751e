// The separator settings dialogs (blank image pages, matching text,
// keywords, page-size change, rubber stamps) and the split settings
// dialog's "Options..." for them, driven through the scripted responder and
// written to PNG files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
  auto made = testsupport::Run(
      {testsupport::Python(), "-c",
       "import sys\nfrom reportlab.pdfgen import canvas\n"
       "c = canvas.Canvas(sys.argv[1], pagesize=(807, 807))\n"
       "for r in [(80, 80, 40, 8), (80, 248, 480, 400), None, (80, 80, 40, 32)]:\n"
       "    if r: c.rect(*r, stroke=0, fill=1)\n"
       "    c.showPage()\n"
       "c.save()\n",
       path});
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

template <class Dialog>
void CheckBlankWithoutDocument(int templateId, const testsupport::TempDir& dir, const char* png) {
  Dialog dialog;
  dialog.m_threshold = 900;  // clamped
  AnswerDialog(templateId)
      .Call([&](HWND h) {
        for (int id : {1163, 1164, 1157}) EXPECT_FALSE(Enabled(h, id)) << id;
        int lower = 0, upper = 0;
        SendMessageA(GetDlgItem(h, 1163), UDM_GETRANGE32, reinterpret_cast<WPARAM>(&lower),
                     reinterpret_cast<LPARAM>(&upper));
        EXPECT_EQ(lower, 1);
        EXPECT_EQ(upper, 1);
        EXPECT_EQ(dialog.m_slider.GetPos(), 400);
        WritePng(h, dir, png);
      })
      .Click(1109)
      .Call([&](HWND) { EXPECT_EQ(dialog.m_slider.GetPos(), 10); })
      .Spin(1108, 5)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_threshold, 15);
}

TEST_F(SeparatorDialogsTest, BlankImageDialogsWithoutADocument) {
  CheckBlankWithoutDocument<CDlgBlankPageSettings>(136, dir, "blank-page-settings-batch.png");
  CheckBlankWithoutDocument<CDlgBlankImageSettings>(302, dir, "blank-image-settings-batch.png");
  CDlgBlankImageSettings deletion;
  AnswerDialog(302)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Blank Page Settings");
        EXPECT_EQ(GetDlgItem(h, 1045), nullptr) << "no Help button";
      })
      .Click(IDCANCEL);
  deletion.DoModal();
}

TEST_F(SeparatorDialogsTest, ThresholdIsMeasuredOnTheSamplePage) {
  PDDoc doc = OpenPdf(MakeInkedPages(dir));
  ASSERT_NE(doc, nullptr);
  host::AddOpenDocument(doc);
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
    ClearShown();
    CDlgBlankPageSettings dialog;
    dialog.m_threshold = 30;
    AnswerDialog(136)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h), "Blank Image Page Settings");
          for (int id : {1163, 1164, 1157}) EXPECT_TRUE(Enabled(h, id)) << id;
        })
        .SetText(1164, c.page)
        .Click(1157)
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
  AnswerDialog(302).Spin(1163, 10).Call([](HWND h) { EXPECT_EQ(Text(h, 1164), "4"); }).Click(IDOK);
  ASSERT_EQ(spun.DoModal(), IDOK);
  EXPECT_EQ(spun.m_samplePage, 4);
}

TEST_F(SeparatorDialogsTest, TextSeparatorNeedsAText) {
  CDlgTextSeparatorSettings dialog;
  dialog.m_query.Pattern = u"Rechnung Nr. \\d+";
  dialog.m_query.UseRegExp = true;
  dialog.m_query.PrevBreakPage = true;
  dialog.m_query.UseAreaFilter = false;
  dialog.m_query.AreaLeft = Pt(72);
  dialog.m_query.AreaRight = Pt(144);
  AnswerDialog(138)
      .Call([](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Separator Page by Text Search");
        EXPECT_EQ(Text(h, 1066), "Rechnung Nr. \\d+");
        EXPECT_TRUE(Checked(h, 1067));
        EXPECT_TRUE(Checked(h, 1133));
        EXPECT_TRUE(Checked(h, 1420)) << "the query's default";
        EXPECT_FALSE(Enabled(h, 1126));
        EXPECT_EQ(Text(h, 1127), "72 pt / 25 mm / 1.00 in");
        EXPECT_EQ(Text(h, 1128), "144 pt / 50 mm / 2.00 in");
      })
      .Click(1125)
      .Call([](HWND h) { EXPECT_TRUE(Enabled(h, 1126)); })
      .SetText(1066, "")
      .Click(IDOK)
      .Call([](HWND h) {
        EXPECT_EQ(Alerts(), std::vector<std::string>{Lang("IDS_SEARCH_PATTERN_IS_EMPTY_OR_INVALID")});
        EXPECT_TRUE(IsWindowVisible(h));
      })
      .SetText(1066, "(unclosed")  // not compiled here
      .Click(1132)
      .Click(1221)
      .Click(1299)
      .Click(1420)
      .Call([&](HWND h) { WritePng(h, dir, "text-separator.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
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
  AnswerDialog(230)
      .Call([&](HWND h) {
        EXPECT_EQ(win::GetWindowTextUtf8(h), "Specify List of Keywords");
        EXPECT_EQ(RichText(h, 1388), "Anlage");
        SetRichEditText(GetDlgItem(h, 1388), u"Anlage\r\nÜbersicht\r\nInvoice");
      })
      .Click(1063)
      .Click(1064)
      .Click(1483)
      .Click(1484)
      .Call([&](HWND h) { WritePng(h, dir, "keyword-list.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CTextQuery& q = dialog.m_query;
  EXPECT_NE(std::string(CStringA(q.Pattern)).find("Übersicht"), std::string::npos);
  EXPECT_TRUE(q.MatchCase);
  EXPECT_TRUE(q.WholeWords);
  EXPECT_TRUE(q.IncludePagesBeforeFirstMatch);
  EXPECT_TRUE(q.AllowDuplicateSplitPages);
  EXPECT_TRUE(q.CombineIntoOneDocumentBasedOnText);

  CDlgListOfKeywordsSettings empty;
  AnswerDialog(230).Call([](HWND h) { SetRichEditText(GetDlgItem(h, 1388), u""); }).Click(IDOK);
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
    auto& answer = AnswerDialog(181).SetText(1300, c.tolerance).Check(1299);
    if (!c.refusal) answer.Call([&](HWND h) { WritePng(h, dir, "page-size-options.png"); });
    answer.Click(IDOK);
    if (c.refusal) answer.Call([&](HWND) { EXPECT_TRUE(Shown(c.refusal)) << c.tolerance; }).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), c.refusal ? IDCANCEL : IDOK) << c.tolerance;
    if (!c.refusal) {
      EXPECT_EQ(dialog.m_tolerance, 3);
      EXPECT_EQ(dialog.m_combine, 1);
    }
  }
}

TEST_F(SeparatorDialogsTest, SplitSettingsOptionsEditEachSeparatorKind) {
  win::WriteProfileInt("SplitSettings", "SplitMode", 3);
  CDlgSplitSettings dialog;
  // Kind 1: the blank threshold.
  AnswerDialog(136).Spin(1108, 2).Click(IDOK);
  // Kind 5: the same integer as a tolerance, and the combine flag.
  AnswerDialog(181)
      .Call([](HWND h) { EXPECT_EQ(Text(h, 1300), "12"); })
      .SetText(1300, "4")
      .Check(1299)
      .Click(IDOK);
  // Kind 6: the same combine flag.
  AnswerDialog(192)
      .Call([&](HWND h) {
        EXPECT_TRUE(Checked(h, 1299));
        WritePng(h, dir, "stamped-pages.png");
      })
      .Check(1299, false)
      .Click(IDOK);
  // Kinds 2 and 7: the separator query.
  AnswerDialog(138).SetText(1066, "SEPARATOR").Click(IDOK);
  AnswerDialog(230)
      .Call([](HWND h) { EXPECT_EQ(RichText(h, 1388), "SEPARATOR"); })
      .Click(1063)
      .Click(IDOK);
  AnswerDialog(104)
      .Select(1102, Lang("IDS_BLANK_IMAGE_PAGE"))
      .Click(1110)
      .Select(1102, Lang("IDS_PAGE_SIZE_CHANGE"))
      .Click(1110)
      .Select(1102, Lang("IDS_PAGE_WITH_RUBBER_STAMP"))
      .Click(1110)
      .Select(1102, Lang("IDS_PAGE_MATCHING_TEXT"))
      .Click(1110)
      .Select(1102, "Page With Keywords From List")
      .Click(1110)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_output.SeparatorType, 7);
  EXPECT_EQ(dialog.m_output.BlankImageThreshold, 4);
  EXPECT_FALSE(dialog.m_output.TextChangeQuery.CombineIntoOneDocumentBasedOnText);
  EXPECT_EQ(std::string(CStringA(dialog.m_output.SeparatorQuery.Pattern)), "SEPARATOR");
  EXPECT_TRUE(dialog.m_output.SeparatorQuery.MatchCase);
  EXPECT_EQ(win::responder::PendingAnswers(), 0u);
}

}  // namespace
