// The settings dialogs of the duplicate-page search, driven through the
// scripted responder and written to PNG files.
#include <gtest/gtest.h>

#include <string>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;

namespace {

using DlgFindDuplicatePagesTest = SplitDialogTest;

// Reads a trackbar's position straight from the control. The result is a whole number, which is
// why a similarity shown on the slider has no fraction of a percent.
int SliderPos(HWND dialog, int id) { return int(::SendMessageA(::GetDlgItem(dialog, id), TBM_GETPOS, 0, 0)); }

// Fills the record before DoModal with values a user could not easily reach, then presses OK once
// in text mode and once in image mode. The same 40 characters are refused in the first and pass in
// the second.
TEST_F(DlgFindDuplicatePagesTest, OpensWithTheRecordAndSwitchesModes) {
  CDlgFindDuplicatePages dialog;
  dialog.m_settings.ImageSimilarity = 0.905;
  dialog.m_settings.MaxChars = 40;  // refused in text mode only
  AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboItems(h, IDC_FDP_PRESET),
                  (std::vector<std::string>{"Custom Settings", "Scanned Paper Document: High Quality",
                                            "Scanned Paper Document: Medium Quality", "Fax Document: Low Quality",
                                            "Non-scanned PDF: exact match", "Non-scanned PDF: fuzzy match",
                                            "Exact match (with text order)"}));
        EXPECT_EQ(ComboSelection(h, IDC_FDP_PRESET), "Scanned Paper Document: Medium Quality");
        // The text is built from the record's own values: it shows the 40 set above, although the
        // preset box names the medium quality preset.
        EXPECT_EQ(Text(h, IDC_FDP_DESCRIPTION),
                  "Allowed page length difference: 40 character(s)\nAllowed page text difference: "
                  "8 word(s)\nMinimal similarity: 98%\nIgnore: text case, non-alphanumeric, punctuation");
        // 0.905 is 90.5 percent, and the half is dropped for the slider. OK then stores the
        // slider's value, which is why the record ends at 0.9.
        EXPECT_EQ(SliderPos(h, IDC_FDP_IMAGE_SIMILARITY), 90);
        EXPECT_TRUE(Checked(h, IDC_FDP_MODE_TEXT));
        EXPECT_TRUE(Enabled(h, IDC_FDP_PRESET) && Enabled(h, IDC_FDP_EDIT) && !Enabled(h, IDC_FDP_IMAGE_SIMILARITY));
        // Report options hidden unless the opener asks for them.
        EXPECT_FALSE(Visible(h, IDC_FDP_SAVE_REPORT) || Visible(h, IDC_FDP_REPORT_FILE) || Visible(h, IDC_FDP_BROWSE) ||
                     Visible(h, IDC_FDP_SEPARATE_REPORTS));
        WritePng(h, dir, "find-duplicate-pages.png");
      })
      .Click(IDOK)  // 40 characters in text mode: refused
      .Click(IDC_FDP_MODE_IMAGE)
      .Call([&](HWND h) {
        EXPECT_TRUE(!Enabled(h, IDC_FDP_PRESET) && !Enabled(h, IDC_FDP_EDIT) && Enabled(h, IDC_FDP_IMAGE_SIMILARITY));
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Character difference cannot be greater than 30. Please enter a valid number between 0 and 30."));
  // 1 is image mode. That the dialog closed at all shows the character limit is not applied there.
  EXPECT_EQ(dialog.m_settings.Mode, 1u);
  EXPECT_DOUBLE_EQ(dialog.m_settings.ImageSimilarity, 0.9);
}

// Picks a preset, then changes some of its values in the nested comparison dialog. The metric has
// no control in that script, so it has to survive from the preset while the record turns into
// custom settings.
TEST_F(DlgFindDuplicatePagesTest, PresetThenCustomValuesKeepTheMetric) {
  CDlgFindDuplicatePages dialog;
  AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
      .Select(IDC_FDP_PRESET, "Exact match (with text order)")
      .Click(IDC_FDP_EDIT)
      .Click(IDOK);
  AnswerDialog(IDD_CUSTOM_TEXT_COMPARE)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_CTC_MAX_CHARS), "0");
        EXPECT_EQ(Text(h, IDC_CTC_MAX_WORDS), "0");
        EXPECT_EQ(Text(h, IDC_CTC_MIN_SIMILARITY), "100");
        EXPECT_FALSE(Checked(h, IDC_CTC_IGNORE_CASE) || Checked(h, IDC_CTC_IGNORE_NONALNUM) ||
                     Checked(h, IDC_CTC_IGNORE_PUNCT));
        WritePng(h, dir, "page-similarity-settings.png");
      })
      .SetText(IDC_CTC_MAX_CHARS, "60")  // above 50: the range message, the dialog stays
      .Click(IDOK)
      .SetText(IDC_CTC_MAX_CHARS, "12")
      .SetText(IDC_CTC_MAX_WORDS, "3")
      .Check(IDC_CTC_IGNORE_CASE)
      .Check(IDC_CTC_IGNORE_NO_TEXT)
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  const CDuplicatePagesSettings& s = dialog.m_settings;
  // 3 is the metric of the exact match with text order. ConfigMode 6 marks custom settings,
  // although that entry comes first in the preset box.
  EXPECT_EQ(s.Metric, 3u);
  EXPECT_EQ(s.ConfigMode, 6u);
  EXPECT_EQ(s.MaxChars, 12);
  EXPECT_EQ(s.MaxWords, 3);
  EXPECT_TRUE(s.IgnoreCase);
  EXPECT_TRUE(s.IgnorePagesWithoutText);
  EXPECT_FALSE(s.IgnorePunct);
  EXPECT_DOUBLE_EQ(s.MinSimilarity, 1.0);
}

// The report options are hidden by default, so the test turns them on first. Asking for a report
// without naming a file keeps the dialog open; after Browse has supplied one, the same OK goes
// through.
TEST_F(DlgFindDuplicatePagesTest, ReportFileIsRequiredWhenTheReportIsAsked) {
  CDlgFindDuplicatePages dialog;
  dialog.m_showReportOptions = true;
  const std::string report = dir / "dups.htm";
  // Queued ahead of DoModal and used by the Browse click, which comes after the first, refused OK.
  AnswerFileDialog({report});
  AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
      .Call([&](HWND h) { EXPECT_TRUE(Visible(h, IDC_FDP_SAVE_REPORT) && !Enabled(h, IDC_FDP_BROWSE)); })
      .Check(IDC_FDP_SAVE_REPORT)
      .Click(IDOK)  // no report file yet
      .Click(IDC_FDP_BROWSE)
      .Call([&](HWND h) { WritePng(h, dir, "find-duplicate-pages-report.png"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Please select output report file."));
  EXPECT_TRUE(dialog.m_settings.SaveReport);
  EXPECT_EQ(ToNarrow(dialog.m_settings.ReportFile), CStringA(report.c_str()));
}

// One dialog saves a profile and is gone before the second is created, so what the second shows
// after loading can only have come from the file.
TEST_F(DlgFindDuplicatePagesTest, ProfilesRoundTripAndForeignFilesAreRefused) {
  const std::string profile = dir / "mine.duppages";
  const std::string foreign = dir / "notes.duppages";
  testsupport::WriteFile(foreign, "not settings");
  {
    CDlgFindDuplicatePages dialog;
    AnswerFileDialog({profile});
    AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
        .Select(IDC_FDP_PRESET, "Fax Document: Low Quality")
        .Click(IDC_FDP_MODE_IMAGE)
        .Click(IDC_FDP_SAVE_SETTINGS)
        .Click(IDCANCEL);
    // Cancelling does not undo the save: the file written by the save button is read further down.
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  CDlgFindDuplicatePages dialog;
  // The foreign file answers the first load and must leave the default preset on show. The good
  // profile answers the second, which shows that a refusal does not block a later load.
  AnswerFileDialog({foreign});
  AnswerFileDialog({profile});
  AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
      .Click(IDC_FDP_LOAD_SETTINGS)
      .Call([&](HWND h) { EXPECT_EQ(ComboSelection(h, IDC_FDP_PRESET), "Scanned Paper Document: Medium Quality"); })
      .Click(IDC_FDP_LOAD_SETTINGS)
      .Call([&](HWND h) {
        EXPECT_EQ(ComboSelection(h, IDC_FDP_PRESET), "Fax Document: Low Quality");
        EXPECT_TRUE(Checked(h, IDC_FDP_MODE_IMAGE));
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_TRUE(Shown("Can't load settings from a file."));
  // 2 is the code of the fax preset, and 20 characters is the difference it brings along. Mode 1
  // shows that the profile carries the mode as well as the preset.
  EXPECT_EQ(dialog.m_settings.ConfigMode, 2u);
  EXPECT_EQ(dialog.m_settings.MaxChars, 20);
  EXPECT_EQ(dialog.m_settings.Mode, 1u);
}

}  // namespace
