// The duplicate-pages report: which files a run writes, and the body's
// lines as python's html.parser reads them back.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "automation/FindDuplicatePagesCommand.h"
#include "document/AcrobatDoc.h"
#include "pageops/DuplicatePagesReport.h"
#include "pageops/DuplicatePagesSettings.h"
#include "reports/HtmlReportFile.h"

using testsupport::TempDir;

namespace {

// One line per element of interest, in document order: "H1 text" for
// headings, "SECTION text" for sections, "LI text" for list items; and at the
// end "HTML n" with the number of <html> elements (one for a single page).
std::vector<std::string> ReportOutline(const std::string& path) {
  // The parser gathers text from the start of a list item or section div to its matching end tag;
  // a new start drops what was gathered before. Runs of white space become one space, so expected
  // lines must be written that way. Reading as utf-8-sig accepts the file with or without a byte
  // order mark.
  const char* script =
      "import sys\n"
      "from html.parser import HTMLParser\n"
      "class P(HTMLParser):\n"
      "    def __init__(self):\n"
      "        super().__init__(convert_charrefs=True); self.cur=None; self.buf=''; self.html=0; self.out=[]\n"
      "    def handle_starttag(self, t, a):\n"
      "        if t == 'html': self.html += 1\n"
      "        if t == 'li' or (t == 'div' and ('class','section') in a): self.cur=t; self.buf=''\n"
      "    def handle_endtag(self, t):\n"
      "        if t == self.cur: self.out.append(('SECTION ' if t == 'div' else 'LI ')+' '.join(self.buf.split())); "
      "self.cur=None\n"
      "    def handle_data(self, d):\n"
      "        if self.cur: self.buf += d\n"
      "p = P(); p.feed(open(sys.argv[1], encoding='utf-8-sig').read()); p.close()\n"
      "for l in p.out: print(l)\n"
      "print('HTML', p.html)\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, path});
  // The fatal ASSERT macros need a function that returns void, so a failed script is reported by
  // an exception, which gtest turns into a test failure.
  if (r.status != 0) throw std::runtime_error(r.err);
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < r.out.size()) {
    // Without a final newline, find gives npos; substr then takes the rest and the next line ends
    // the loop. "A\nB" and "A\nB\n" both give the two lines A and B.
    size_t end = r.out.find('\n', at);
    lines.push_back(r.out.substr(at, end - at));
    at = end == std::string::npos ? r.out.size() : end + 1;
  }
  return lines;
}

// Counts whole lines that are equal, not lines that contain the text.
size_t CountOf(const std::vector<std::string>& lines, const std::string& line) {
  size_t n = 0;
  for (const auto& l : lines) n += l == line;
  return n;
}

// Gives one entry of each kind the report words differently: an exact duplicate, a similar page
// with missing words, and a blank page with a note. Page numbers count from 0, so the highest, 4,
// fits the five-page document of the fixture.
DuplicatePageEntries SampleEntries() {
  DuplicatePageEntries entries;
  DuplicatePageEntry exact;
  exact.page = 0;
  exact.duplicatePage = 2;
  exact.pageLabel = "i";
  // The labels differ from the page numbers on purpose: page index 2 has the label 1. The report
  // is expected to print labels, so a mix-up would show.
  exact.duplicateLabel = "1";
  exact.similarity = 1.0;
  entries.Add(exact);
  DuplicatePageEntry near;
  near.page = 0;
  near.duplicatePage = 3;
  near.pageLabel = "i";
  near.duplicateLabel = "2";
  // Expected in the report as 98%: the percentage is cut off, not rounded up to 99.
  near.similarity = 0.987;
  near.mismatchingWords = 4;
  near.totalWords = 40;
  near.commonWords = 36;
  // The Cyrillic word checks that the text reaches the file as UTF-8; the expected line spells out
  // its bytes.
  near.wordDifferences = u"|alpha|beta|gamma|   |\u0434\u043e\u043c";
  entries.Add(near);
  DuplicatePageEntry blank;
  blank.page = 1;
  blank.duplicatePage = 4;
  blank.pageLabel = "ii";
  blank.duplicateLabel = "3";
  blank.similarity = 1.0;
  blank.note = " Blank Page";
  entries.Add(blank);
  return entries;
}

// Gives each test a fresh five-page PDF opened as a document. The plug-in is loaded first, before
// the document is opened, and a failed ASSERT in SetUp keeps the test body from running.
class DuplicatePagesReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    pdf_ = testsupport::MakePdf(dir_ / "a.pdf", 5);
    ASSERT_TRUE(doc_.Open(ToWide(CStringA(pdf_.c_str()))));
  }
  // The reports the settings ask for; true when every one was written.
  bool Write(const CDuplicatePagesSettings& settings, const DuplicatePageEntries& entries) {
    // Emptied for every run, so that the reasons found afterwards belong to the last call alone.
    failures_.RemoveAll();
    return CBatchCommandFindDuplicatePages().WriteDuplicatePagesReport(doc_, settings, entries, failures_);
  }
  // Declared first and so destroyed last: the document opened from this folder goes before the
  // folder object does.
  TempDir dir_;
  std::string pdf_;
  CAcrobatDoc doc_;
  CStringArrayW failures_;
};

// Checks the whole body of a report, line by line, with the settings at their defaults apart from
// the switch for a file per document.
TEST_F(DuplicatePagesReportTest, LinesNameLabelsSimilarityAndMissingWords) {
  CDuplicatePagesSettings settings;
  settings.SeparateReportFiles = true;
  EXPECT_TRUE(Write(settings, SampleEntries()));
  // The report lies beside the PDF, under the PDF's full name with this ending added.
  const auto outline = ReportOutline(pdf_ + ".duplicatepages.htm");
  const std::vector<std::string> expected = {
      "SECTION Input Document",
      "LI Document: " + pdf_,
      "LI Number of pages: 5",
      "SECTION Processing Settings",
      "LI Compare pages as text",
      "LI Allow pages to differ by 10 characters",
      "LI Allow pages to differ by 8 words",
      "LI Min. allowed similarity 98%",
      "LI Similarity Metric: Cosine Similarity on Min. Term Frequency (minTF)",
      "LI Ignore text case",
      "LI Ignore non-alphanumeric",
      "LI Ignore punctuation",
      "SECTION List of Duplicate Pages",
      "LI Page 1 (Duplicate of page i), Similarity = 1.000000",
      "LI Page 2, similar (98%) to page i, 4 word(s) difference out of 40. Missing words: "
      "|alpha|beta|gamma| |\xd0\xb4\xd0\xbe\xd0\xbc",
      "LI Page 3 (Duplicate of page ii), Similarity = 1.000000 Blank Page",
  };
  // The header block of the report writer comes first; the body follows it.
  auto at = std::find(outline.begin(), outline.end(), "SECTION Input Document");
  // Has to stop the test here, because the range built next is only valid if the section was
  // found.
  ASSERT_NE(at, outline.end());
  // The last line is the script's count of html elements, not part of the body, so it is left out
  // and checked by itself.
  std::vector<std::string> body(at, outline.end() - 1);
  EXPECT_EQ(body, expected);
  EXPECT_EQ(outline.back(), "HTML 1");
}

// Mode 0 lists the text limits, mode 1 a single line, and mode 2 nothing. The metric matters in
// text mode only, and metric 1 is expected without a line naming it.
TEST_F(DuplicatePagesReportTest, SettingsLinesFollowModeAndMetric) {
  struct Case {
    unsigned mode, metric;
    std::vector<std::string> lines;
  } cases[] = {
      {1, 4, {"LI Compare pages as images"}},
      {2, 4, {}},
      {0,
       1,
       {"LI Compare pages as text", "LI Allow pages to differ by 0 characters", "LI Allow pages to differ by 0 words",
        "LI Min. allowed similarity 100%"}},
      {0,
       2,
       {"LI Compare pages as text", "LI Allow pages to differ by 0 characters", "LI Allow pages to differ by 0 words",
        "LI Min. allowed similarity 100%", "LI Similarity Metric: Cosine Similarity (TF)"}},
      {0,
       3,
       {"LI Compare pages as text", "LI Allow pages to differ by 0 characters", "LI Allow pages to differ by 0 words",
        "LI Min. allowed similarity 100%", "LI Similarity Metric: Exact Match (with text order)"}},
  };
  for (const auto& c : cases) {
    CDuplicatePagesSettings settings;
    // Comes before the two assignments below, so that the case's mode and metric stand whatever
    // the preset sets. It also gives the zero differences and 100% expected above.
    settings.SetPreset(5);  // no ignore switches
    settings.Mode = c.mode;
    settings.Metric = c.metric;
    settings.SeparateReportFiles = true;
    // Every round writes to the same path. The separate file is replaced each time, so the outline
    // read next holds this case only.
    EXPECT_TRUE(Write(settings, DuplicatePageEntries()));
    const auto outline = ReportOutline(pdf_ + ".duplicatepages.htm");
    auto from = std::find(outline.begin(), outline.end(), "SECTION Processing Settings");
    auto to = std::find(outline.begin(), outline.end(), "SECTION List of Duplicate Pages");
    ASSERT_TRUE(from != outline.end() && to != outline.end());
    // Starting at from + 1 skips the section heading, and the range stops before the next heading,
    // leaving just the settings lines.
    EXPECT_EQ(std::vector<std::string>(from + 1, to), c.lines) << "mode " << c.mode << " metric " << c.metric;
    // Only the html count may follow the list heading, so the heading and that one line bring to +
    // 2 to the end.
    EXPECT_EQ(to + 2, outline.end()) << "no entries, so an empty list";
  }
}

// The two kinds of report file behave differently on a second run: the file per document starts
// afresh, the common file grows. Each is switched on alone to show that it leaves the other
// untouched.
TEST_F(DuplicatePagesReportTest, SeparateFileIsReplacedAndCommonFileAppendedAsOnePage) {
  const std::string separate = pdf_ + ".duplicatepages.htm";
  testsupport::WriteFile(separate, "old report");
  const std::string common = dir_ / "common.htm";
  CDuplicatePagesSettings settings;
  settings.SaveReport = true;
  settings.ReportFile = ToWide(CStringA(common.c_str()));

  // The common report alone: the per-document file stays as it was.
  for (int run = 0; run < 3; ++run) EXPECT_TRUE(Write(settings, SampleEntries()));
  EXPECT_EQ(testsupport::ReadFile(separate), "old report");
  auto outline = ReportOutline(common);
  // Three runs still make one page: each body is added inside the existing page instead of a
  // complete new page being put after it.
  EXPECT_EQ(outline.back(), "HTML 1");
  EXPECT_EQ(CountOf(outline, "SECTION List of Duplicate Pages"), 3u);
  EXPECT_EQ(CountOf(outline, "LI Page 3 (Duplicate of page ii), Similarity = 1.000000 Blank Page"), 3u);

  // The per-document file replaces the old one, with one run in it.
  settings.SaveReport = false;
  settings.SeparateReportFiles = true;
  EXPECT_TRUE(Write(settings, SampleEntries()));
  outline = ReportOutline(separate);
  EXPECT_EQ(CountOf(outline, "SECTION List of Duplicate Pages"), 1u);
  EXPECT_EQ(outline.back(), "HTML 1");
  // Still three, because the last run had SaveReport off, although ReportFile was still set.
  EXPECT_EQ(CountOf(ReportOutline(common), "SECTION List of Duplicate Pages"), 3u);
}

// Points the common report at a folder that does not exist. The failure must come back as a false
// result and one message, not as an exception or a created folder.
TEST_F(DuplicatePagesReportTest, UnwritableTargetsFailWithTheirReason) {
  CDuplicatePagesSettings settings;
  settings.SaveReport = true;
  settings.ReportFile = ToWide(CStringA((dir_ / "no/such/folder/r.htm").c_str()));
  // No crash and no file: the run is told, with the file and the reason.
  EXPECT_FALSE(Write(settings, SampleEntries()));
  // Checks the topmost missing folder, so that creating any part of the path would be noticed.
  EXPECT_FALSE(testsupport::FileExists(dir_ / "no"));
  ASSERT_EQ(failures_.GetSize(), 1);
  // The message joins a fixed opening, the full path and the system's text for the error.
  EXPECT_EQ(ToNarrow(failures_[0]), CStringA("The report could not be written: ") +
                                        (dir_ / "no/such/folder/r.htm").c_str() + ": No such file or directory");

  // A report file left closed gets no body and no crash.
  CHtmlReportFile closed;
  // There is nothing to compare afterwards: this part passes if the call returns.
  WriteDuplicatePagesReportBody(closed, doc_, settings, SampleEntries());
}

}  // namespace
