// The compare-two-pages dialog on reportlab pages of known texts, alone
// and opened from the similarity settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "pageops/DlgCompareTwoPages.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "win/Responder.h"

using namespace splitdialogs;
using win::responder::AnswerDialog;

namespace {

// One page per text, the text drawn as one line.
std::string MakeTextPages(const std::string& path, const std::vector<std::string>& texts) {
  // The texts go in as arguments after the path, so no text has to be quoted inside the script.
  // Each one ends its own page, so texts[0] is page 1.
  std::string script =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for t in sys.argv[2:]:\n    c.drawString(72, 720, t)\n    c.showPage()\nc.save()\n";
  std::vector<std::string> argv = {testsupport::Python(), "-c", script, path};
  argv.insert(argv.end(), texts.begin(), texts.end());
  // An EXPECT, because a gtest ASSERT cannot be used in a function that returns a value; the path
  // comes back even when the script fails.
  EXPECT_EQ(testsupport::Run(argv).status, 0);
  return path;
}

class DlgCompareTwoPagesTest : public SplitDialogTest {
 protected:
  // Writes the pages, opens them and registers the document with the host, which the dialogs need
  // before they run. A failed ASSERT here leaves only this helper, not the test that called it.
  void Open(const std::vector<std::string>& texts) {
    PDDoc doc = OpenPdf(MakeTextPages(dir / "pages.pdf", texts));
    ASSERT_TRUE(doc);
    host::AddOpenDocument(doc);
  }
  CDuplicatePagesSettings settings_;
};

TEST_F(DlgCompareTwoPagesTest, MeasuresAsTheSearchDoes) {
  Open({"alpha beta gamma", "alpha beta gamma", "a a b", "a b b"});
  // Pages are counted from 1. In the last row the texts have 16 and 5 characters, a difference of
  // 11, and the words alpha, beta, gamma, a and b make 5 different out of 5.
  struct Case {
    unsigned preset;
    unsigned metric;
    int first, second;
    std::string similarity, details;
    double last;
  } cases[] = {
      {5, 3, 1, 2, "Similarity: 100%",
       "Text length difference: 0 (chars)\nCommon words: 0 out of 0\nDifferent words: 0 out of 0", 1.0},
      // 4 / (sqrt 5 * sqrt 5) lies just below 0.8 in doubles: truncated, 79.
      {5, 2, 3, 4, "Similarity: 79%",
       "Text length difference: 0 (chars)\nCommon words: 2 out of 2\nDifferent words: 0 out of 2", 0.8},
      {5, 4, 3, 4, "Similarity: 39%",
       "Text length difference: 0 (chars)\nCommon words: 2 out of 2\nDifferent words: 0 out of 2", 0.4},
      {5, 1, 1, 3, "Similarity: 0%",
       "Text length difference: 11 (chars)\nCommon words: 0 out of 5\nDifferent words: 5 out of 5", 0.0},
  };
  for (const Case& c : cases) {
    settings_.SetPreset(c.preset);
    // Set after the preset, so the row's metric holds whatever the preset chose.
    settings_.Metric = c.metric;
    CDlgCompareTwoPages dialog;
    dialog.m_settings = &settings_;
    dialog.m_firstPage = c.first;
    dialog.m_secondPage = c.second;
    AnswerDialog(IDD_COMPARE_TWO_PAGES)
        .Call([&](HWND h) {
          EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), c.similarity) << c.metric;
          EXPECT_EQ(Text(h, IDC_CTP_DETAILS), c.details) << c.metric;
          if (c.metric == 2) WritePng(h, dir, "compare-two-pages.png");
        })
        .Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    // The label cuts to whole percent but the dialog keeps the full value: 79% is shown while
    // about 0.8 is stored.
    EXPECT_NEAR(dialog.m_lastSimilarity, c.last, 1e-9) << c.metric;
  }
}

TEST_F(DlgCompareTwoPagesTest, PageNumbersOutOfRangeAndManualCalculation) {
  Open({"alpha beta gamma", "alpha beta gamma", "delta"});
  settings_.SetPreset(5);
  CDlgCompareTwoPages dialog;
  dialog.m_settings = &settings_;
  // No page numbers are given. 100% can only come from pages 1 and 2, since a page against itself
  // reads "Same Page" and page 3 shares no word with the others.
  AnswerDialog(IDD_COMPARE_TWO_PAGES)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), "Similarity: 100%"); })
      .SetText(IDC_CTP_SECOND, "0")  // below 1: back to 1, the same page as the first
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_CTP_SECOND), "1");
        EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), "Same Page");
      })
      .SetText(IDC_CTP_FIRST, "9")  // above the count: 1
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_CTP_FIRST), "1"); })
      .Check(IDC_CTP_AUTO, false)
      .SetText(IDC_CTP_SECOND, "3")
      .Call([&](HWND h) {
        // With the automatic calculation off, a changed page number empties both results until
        // Calculate is clicked, so no old figure stands beside new pages.
        EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), "");
        EXPECT_EQ(Text(h, IDC_CTP_DETAILS), "");
      })
      .Click(IDC_CTP_CALCULATE)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), "Similarity: 0%"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_lastSimilarity, 0.0);
}

TEST_F(DlgCompareTwoPagesTest, OnePageDocumentShowsSamePageAndKeepsTheLastSimilarity) {
  Open({"alone"});
  CDlgCompareTwoPages dialog;
  dialog.m_settings = &settings_;
  AnswerDialog(IDD_COMPARE_TWO_PAGES)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, IDC_CTP_FIRST), "1");
        EXPECT_EQ(Text(h, IDC_CTP_SECOND), "1");
        EXPECT_EQ(Text(h, IDC_CTP_SIMILARITY), "Same Page");
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // "Same Page" is no measurement: the value stays 0.0 and does not become 1.0.
  EXPECT_EQ(dialog.m_lastSimilarity, 0.0);
}

TEST_F(DlgCompareTwoPagesTest, SampleSetsTheMinimumSimilarity) {
  Open({"a a b", "a b b"});
  CDlgFindDuplicatePages dialog;
  dialog.m_settings.SetPreset(5);
  // The sample must be measured with this metric to give 79; metric 4 gives 39 for the same two
  // texts.
  dialog.m_settings.Metric = 2;
  AnswerDialog(IDD_FIND_DUPLICATE_PAGES).Click(IDC_FDP_EDIT).Click(IDOK);
  // The three dialogs nest: Edit opens this one, and its sample button opens the page comparison.
  // All the answers must be queued before DoModal, which returns only when the outermost dialog
  // closes.
  AnswerDialog(IDD_CUSTOM_TEXT_COMPARE)
      .Click(IDC_CTC_FROM_SAMPLE)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, IDC_CTC_MIN_SIMILARITY), "79"); })
      .Click(IDOK);
  AnswerDialog(IDD_COMPARE_TWO_PAGES).Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  // The limit comes from the whole percent shown, 79 / 100, and not from the unrounded 0.8 of the
  // comparison.
  EXPECT_DOUBLE_EQ(dialog.m_settings.MinSimilarity, 0.79);
}

}  // namespace
