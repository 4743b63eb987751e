// Deleting and extracting pages by text search with the settings in a
// parameter cabinet, as the batch commands run them: the order and
// repetition of the extracted pages, the log lines, the defaults of
// missing keys and the names of repeated extracts.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "pageops/TextSearchExtractSettings.h"
#include "pageops/TextSearchPageOps.h"

using testsupport::TempDir;

namespace {

// Six pages "Page N"; page 2 holds "beta", page 5 "alpha" and "beta"
// (the second on its own line, so "alpha beta" spans a line end).
const char kFixture[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for n in range(1, 7):\n"
    "    c.drawString(72, 700, 'Page %d' % n)\n"
    "    if n == 2: c.drawString(72, 680, 'beta')\n"
    "    if n == 5: c.drawString(72, 680, 'alpha'); c.drawString(72, 660, 'beta')\n"
    "    c.showPage()\n"
    "c.save()\n";

std::string Heads(const std::string& file) {
  auto r = testsupport::Run({"pdftotext", file, "-"});
  std::istringstream in(r.out);
  std::string word, heads, last;
  while (in >> word) {
    if (last == "Page") heads += (heads.empty() ? "" : ",") + word;
    last = word;
  }
  return heads;
}

class TextSearchPageOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    source = dir / "report.pdf";
    ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kFixture, source}).status, 0);
    original = testsupport::ReadFile(source);
    params = ASCabNew();
  }
  void TearDown() override {
    ASCabDestroy(params);
    EXPECT_TRUE(testsupport::ReadFile(source) == original) << "the source file is never written";
  }
  // Runs the operation on a fresh copy of the source opened in memory.
  bool RunOn(bool extract, CStringArrayW& log, int* pagesLeft = nullptr) {
    CAcrobatDoc doc;
    EXPECT_TRUE(doc.Open(ToWide(CStringA(source.c_str()))));
    CRun run;
    bool ok = extract ? ExtractPagesBySearch(run, doc.GetPDDoc(), params, log)
                      : DeletePagesBySearch(doc.GetPDDoc(), params, log);
    if (pagesLeft) *pagesLeft = doc.GetPageCount();
    return ok;
  }
  TempDir dir;
  std::string source, original;
  ASCab params = nullptr;
};

TEST_F(TextSearchPageOpsTest, HitOrderAndRepetitionFollowTheTwoKeys) {
  // "alpha" hits page 5, "beta" pages 2 and 5: the hits are 5, 2, 5.
  struct Case {
    bool allowDuplicates, extractDuplicates;
    const char* pages;
  } cases[] = {
      {true, true, "5,2,5"},
      {true, false, "5,2"},
      {false, true, "2,5,5"},
      {false, false, "2,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pages);
    CTextSearchExtractSettings settings;
    settings.SearchList = u"alpha\r\nbeta";
    settings.AllowDuplicates = c.allowDuplicates;
    settings.ExtractDuplicates = c.extractDuplicates;
    settings.OverwriteExistingFiles = true;
    settings.SaveToCab(params);
    CStringArrayW log;
    ASSERT_TRUE(RunOn(true, log));
    ASSERT_EQ(log.GetSize(), 1);
    EXPECT_EQ(std::string(ToNarrow(log[0]).GetString()), "Number of pages extracted: 2");
    const std::string extract = dir / "Extracted from report.pdf";
    ASSERT_EQ(testsupport::Run({"qpdf", "--check", extract}).status, 0);
    EXPECT_EQ(Heads(extract), c.pages);
  }
}

TEST_F(TextSearchPageOpsTest, RepeatedExtractsAreNumberedAndDeletionLogsItsCount) {
  CTextSearchExtractSettings settings;
  settings.SearchList = u"beta";
  settings.SaveToCab(params);
  for (int run = 0; run < 2; ++run) {
    CStringArrayW log;
    ASSERT_TRUE(RunOn(true, log));
  }
  EXPECT_EQ(Heads(dir / "Extracted from report.pdf"), "2,5");
  EXPECT_EQ(Heads(dir / "Extracted from report (1).pdf"), "2,5");

  CStringArrayW log;
  int left = 0;
  ASSERT_TRUE(RunOn(false, log, &left));
  EXPECT_EQ(left, 4);
  ASSERT_EQ(log.GetSize(), 1);
  EXPECT_EQ(std::string(ToNarrow(log[0]).GetString()), "Number of pages deleted: 2");
}

TEST_F(TextSearchPageOpsTest, MissingKeysTakeTheirDefaultsAndEmptyTermsFail) {
  // Only the search list: line ends are ignored by default, so "alpha
  // beta" is found across the line end on page 5.
  CabPutText("SearchList", params, u"alpha beta");
  CStringArrayW log;
  int left = 0;
  ASSERT_TRUE(RunOn(false, log, &left));
  EXPECT_EQ(left, 5);
  ASCabPutBool(params, "IgnoreLineBreaks", false);
  log.RemoveAll();
  ASSERT_TRUE(RunOn(false, log, &left));
  EXPECT_EQ(left, 6);
  EXPECT_EQ(std::string(ToNarrow(log[0]).GetString()), "Number of pages deleted: 0");

  // Lines that are all empty give no term: both operations fail and log
  // nothing.
  CabPutText("SearchList", params, u"\r\n\r\n");
  for (bool extract : {false, true}) {
    log.RemoveAll();
    EXPECT_FALSE(RunOn(extract, log, &left));
    EXPECT_EQ(left, 6);
    EXPECT_EQ(log.GetSize(), 0);
  }
}

}  // namespace
