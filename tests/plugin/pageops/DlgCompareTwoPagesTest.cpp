// The compare-two-pages dialog on reportlab pages of known texts, alone
// and opened from the similarity settings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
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
  std::string script =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for t in sys.argv[2:]:\n    c.drawString(72, 720, t)\n    c.showPage()\nc.save()\n";
  std::vector<std::string> argv = {testsupport::Python(), "-c", script, path};
  argv.insert(argv.end(), texts.begin(), texts.end());
  EXPECT_EQ(testsupport::Run(argv).status, 0);
  return path;
}

class DlgCompareTwoPagesTest : public SplitDialogTest {
 protected:
  void Open(const std::vector<std::string>& texts) {
    PDDoc doc = OpenPdf(MakeTextPages(dir / "pages.pdf", texts));
    ASSERT_TRUE(doc);
    host::AddOpenDocument(doc);
  }
  CDuplicatePagesSettings settings_;
};

TEST_F(DlgCompareTwoPagesTest, MeasuresAsTheSearchDoes) {
  Open({"alpha beta gamma", "alpha beta gamma", "a a b", "a b b"});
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
    settings_.Metric = c.metric;
    CDlgCompareTwoPages dialog;
    dialog.m_settings = &settings_;
    dialog.m_firstPage = c.first;
    dialog.m_secondPage = c.second;
    AnswerDialog(238)
        .Call([&](HWND h) {
          EXPECT_EQ(Text(h, 1346), c.similarity) << c.metric;
          EXPECT_EQ(Text(h, 1411), c.details) << c.metric;
          if (c.metric == 2) WritePng(h, dir, "compare-two-pages.png");
        })
        .Click(IDOK);
    ASSERT_EQ(dialog.DoModal(), IDOK);
    EXPECT_NEAR(dialog.m_lastSimilarity, c.last, 1e-9) << c.metric;
  }
}

TEST_F(DlgCompareTwoPagesTest, PageNumbersOutOfRangeAndManualCalculation) {
  Open({"alpha beta gamma", "alpha beta gamma", "delta"});
  settings_.SetPreset(5);
  CDlgCompareTwoPages dialog;
  dialog.m_settings = &settings_;
  AnswerDialog(238)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 1346), "Similarity: 100%"); })
      .SetText(1034, "0")  // below 1: back to 1, the same page as the first
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 1034), "1");
        EXPECT_EQ(Text(h, 1346), "Same Page");
      })
      .SetText(1033, "9")  // above the count: 1
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 1033), "1"); })
      .Check(1412, false)
      .SetText(1034, "3")
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 1346), "");
        EXPECT_EQ(Text(h, 1411), "");
      })
      .Click(1410)
      .Call([&](HWND h) { EXPECT_EQ(Text(h, 1346), "Similarity: 0%"); })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_lastSimilarity, 0.0);
}

TEST_F(DlgCompareTwoPagesTest, OnePageDocumentShowsSamePageAndKeepsTheLastSimilarity) {
  Open({"alone"});
  CDlgCompareTwoPages dialog;
  dialog.m_settings = &settings_;
  AnswerDialog(238)
      .Call([&](HWND h) {
        EXPECT_EQ(Text(h, 1033), "1");
        EXPECT_EQ(Text(h, 1034), "1");
        EXPECT_EQ(Text(h, 1346), "Same Page");
      })
      .Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_EQ(dialog.m_lastSimilarity, 0.0);
}

TEST_F(DlgCompareTwoPagesTest, SampleSetsTheMinimumSimilarity) {
  Open({"a a b", "a b b"});
  CDlgFindDuplicatePages dialog;
  dialog.m_settings.SetPreset(5);
  dialog.m_settings.Metric = 2;
  AnswerDialog(228).Click(1311).Click(IDOK);
  AnswerDialog(235).Click(1409).Call([&](HWND h) { EXPECT_EQ(Text(h, 2094), "79"); }).Click(IDOK);
  AnswerDialog(238).Click(IDOK);
  ASSERT_EQ(dialog.DoModal(), IDOK);
  EXPECT_DOUBLE_EQ(dialog.m_settings.MinSimilarity, 0.79);
}

}  // namespace
