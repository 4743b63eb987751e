// The settings dialogs of the duplicate-page search, driven through the
// scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "TestSupport.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

using DlgFindDuplicatePagesTest = SplitDialogTest;

int SliderPos(HWND dialog, int id) { return int(::SendMessageA(::GetDlgItem(dialog, id), TBM_GETPOS, 0, 0)); }

TEST_F(DlgFindDuplicatePagesTest, OpensWithTheRecordAndSwitchesModes) {
  CDlgFindDuplicatePages dialog;
  dialog.m_settings.ImageSimilarity = 0.905;
  dialog.m_settings.MaxChars = 40;  // refused in text mode only
  AnswerDialog(228)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, 1402),
                  (std::vector<std::string>{"Custom Settings", "Scanned Paper Document: High Quality",
                                            "Scanned Paper Document: Medium Quality", "Fax Document: Low Quality",
                                            "Non-scanned PDF: exact match", "Non-scanned PDF: fuzzy match",
                                            "Exact match (with text order)"}));
        EXPECT_EQ(ComboSelection(h, 1402), "Scanned Paper Document: Medium Quality");
        EXPECT_EQ(Text(h, 1403), "Allowed page length difference: 40 character(s)\nAllowed page text difference: "
                                 "8 word(s)\nMinimal similarity: 98%\nIgnore: text case, non-alphanumeric, punctuation");
        EXPECT_EQ(SliderPos(h, 1405), 90);
        EXPECT_TRUE(Checked(h, 2090));
        EXPECT_TRUE(Enabled(h, 1402) && Enabled(h, 1311) && !Enabled(h, 1405));
        // Report options hidden unless the opener asks for them.
        EXPECT_FALSE(Visible(h, 1392) || Visible(h, 1388) || Visible(h, 1009) || Visible(h, 1488));
        WritePng(h, dir, "find-duplicate-pages.png");
      })
      .Click(IDOK)  // 40 characters in text mode: refused
      .Click(2091)
      .Call([&](HWND h) { EXPECT_TRUE(!Enabled(h, 1402) && !Enabled(h, 1311) && Enabled(h, 1405)); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Character difference cannot be greater than 30. Please enter a valid number between 0 and 30."));
  EXPECT_EQ(dialog.m_settings.Mode, 1u);
  EXPECT_DOUBLE_EQ(dialog.m_settings.ImageSimilarity, 0.9);
}

TEST_F(DlgFindDuplicatePagesTest, PresetThenCustomValuesKeepTheMetric) {
  CDlgFindDuplicatePages dialog;
  AnswerDialog(228).Select(1402, "Exact match (with text order)").Click(1311).Click(IDOK);
  AnswerDialog(235)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 2092), "0");
        EXPECT_EQ(Text(h, 2093), "0");
        EXPECT_EQ(Text(h, 2094), "100");
        EXPECT_FALSE(Checked(h, 2095) || Checked(h, 2037) || Checked(h, 2096));
        WritePng(h, dir, "page-similarity-settings.png");
      })
      .SetText(2092, "60")  // above 50: the range message, the dialog stays
      .Click(IDOK)
      .SetText(2092, "12")
      .SetText(2093, "3")
      .Check(2095)
      .Check(1465)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CDuplicatePagesSettings& s = dialog.m_settings;
  EXPECT_EQ(s.Metric, 3u);
  EXPECT_EQ(s.ConfigMode, 6u);
  EXPECT_EQ(s.MaxChars, 12);
  EXPECT_EQ(s.MaxWords, 3);
  EXPECT_TRUE(s.IgnoreCase);
  EXPECT_TRUE(s.IgnorePagesWithoutText);
  EXPECT_FALSE(s.IgnorePunct);
  EXPECT_DOUBLE_EQ(s.MinSimilarity, 1.0);
}

TEST_F(DlgFindDuplicatePagesTest, ReportFileIsRequiredWhenTheReportIsAsked) {
  CDlgFindDuplicatePages dialog;
  dialog.m_showReportOptions = true;
  const std::string report = dir / "dups.htm";
  AnswerFileDialog({report});
  AnswerDialog(228)
      .Call([&](HWND h) { EXPECT_TRUE(Visible(h, 1392) && !Enabled(h, 1009)); })
      .Check(1392)
      .Click(IDOK)  // no report file yet
      .Click(1009)
      .Call([&](HWND h) { WritePng(h, dir, "find-duplicate-pages-report.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Please select output report file."));
  EXPECT_TRUE(dialog.m_settings.SaveReport);
  EXPECT_EQ(ToNarrow(dialog.m_settings.ReportFile), CStringA(report.c_str()));
}

TEST_F(DlgFindDuplicatePagesTest, ProfilesRoundTripAndForeignFilesAreRefused) {
  const std::string profile = dir / "mine.duppages";
  const std::string foreign = dir / "notes.duppages";
  testsupport::WriteFile(foreign, "not settings");
  {
    CDlgFindDuplicatePages dialog;
    AnswerFileDialog({profile});
    AnswerDialog(228).Select(1402, "Fax Document: Low Quality").Click(2091).Click(1148).Click(IDCANCEL);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  CDlgFindDuplicatePages dialog;
  AnswerFileDialog({foreign});
  AnswerFileDialog({profile});
  AnswerDialog(228)
      .Click(1149)
      .Call([&](HWND h) { EXPECT_EQ(ComboSelection(h, 1402), "Scanned Paper Document: Medium Quality"); })
      .Click(1149)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboSelection(h, 1402), "Fax Document: Low Quality");
        EXPECT_TRUE(Checked(h, 2091));
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Can't load settings from a file."));
  EXPECT_EQ(dialog.m_settings.ConfigMode, 2u);
  EXPECT_EQ(dialog.m_settings.MaxChars, 20);
  EXPECT_EQ(dialog.m_settings.Mode, 1u);
}

}  // namespace
