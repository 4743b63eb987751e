// Page labels found by text search, through the host program: the dialog
// loads a hand-written profile, the labels are saved and read back by
// qpdf, the report is read by python's html.parser; refusals and cancels
// leave the file alone. A page without a found label keeps the label it
// had.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::HtmlText;
using testsupport::TempDir;

namespace {

// "index:label" for each page, from the page labels qpdf reads.
std::string Labels(const std::string& path) {
  const char* script =
      "import json, subprocess, sys\n"
      "j = json.loads(subprocess.run(['qpdf', '--json', '--json-key=pagelabels', sys.argv[1]],\n"
      "               capture_output=True, check=True).stdout)\n"
      "def text(v): return v[2:] if v.startswith('u:') else v\n"
      "print(' '.join('%d:%s%s' % (e['index'], text(e['label'].get('/P', '')), e['label'].get('/S', ''))\n"
      "               for e in j['pagelabels']))\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
}

// The label of each page as a reader shows it, blank-separated.
std::string PageLabels(const std::string& path) {
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_labels.py", path});
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out.substr(0, r.out.find_last_not_of('\n') + 1);
}

// A profile with the styles given and one area, by default along the
// bottom of the pages (points from the top left corner of the crop box as
// shown, y downwards).
std::string Profile(const std::string& styles, const std::string& extra = "",
                    const std::string& area = "0, 650, 620, 860") {
  double edges[4] = {};
  std::sscanf(area.c_str(), "%lf, %lf, %lf, %lf", &edges[0], &edges[1], &edges[2], &edges[3]);
  char rect[200];
  std::snprintf(
      rect, sizeof rect,
      R"("Left": { "double": %g }, "Top": { "double": %g }, "Right": { "double": %g }, "Bottom": { "double": %g })",
      edges[0], edges[1], edges[2], edges[3]);
  return R"({ "FolinarCabinet": 1, "entries": {)" + styles + extra + R"(
      "NumAreas": { "int": 1 },
      "Area1": { "cab": { )" +
         rect + R"( } } } })";
}

class PageLabelsRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    input = dir / "in.pdf";
    auto made = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_label_fixtures.py", input});
    ASSERT_EQ(made.status, 0) << made.err;
    original = testsupport::ReadFile(input);
  }

  testsupport::CommandResult Run(const std::vector<std::string>& commands, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> args = {"--open", input};
    args.insert(args.end(), commands.begin(), commands.end());
    args.insert(args.end(), {"--answers", file, "--quit"});
    return testsupport::RunHost(args, home.path());
  }

  // The dialog loads the profile and is confirmed; the report is asked for.
  std::string LoadAndRun(const std::string& profile) {
    const std::string path = dir / ("profile" + std::to_string(runs) + ".plabels");
    testsupport::WriteFile(path, profile);
    return R"({ "dialogs": [ { "dialog": "IDD_CREATE_PAGE_LABELS", "actions": [ { "click": "IDC_CPL_LOAD" }, { "click": "IDOK" } ] } ],
                "files": [ ")" +
           path + R"(" ],
                "messages": [ { "answer": "IDYES", "contains": "display a processing report" } ] })";
  }

  std::string HostLog() { return testsupport::HostLog(home.path()); }

  TempDir dir;
  TempDir home;
  std::string input;
  std::string original;
  int runs = 0;
};

TEST_F(PageLabelsRoad, FoundTextsBecomeLabels) {
  const char* allStyles = R"("FindRegularNumbers": { "bool": true }, "FindRoman": { "bool": true },
      "FindAlpha1": { "bool": true }, "FindCustom": { "bool": true }, "CustomPattern": { "text": "XY-\\d+" },)";
  struct Case {
    const char* what;
    std::string profile;
    std::string labels;  // each page's, as shown
    std::string ranges;  // the label ranges saved
    int notFound;
    std::vector<std::string> report;
  } cases[] = {
      // The file's own labels are i, ii, 1, 2...: the pages without a
      // found label keep theirs, the page after a labelled one through a
      // range of its own (page 2 "ii", page 5 "3").
      {"numbers only",
       Profile(R"("FindRegularNumbers": { "bool": true },)"),
       "12 ii 1 2 3 4",
       "0:12 1:/r 2:/D",
       5,
       {"Search for regular numbers such as 1,2,3,4...", "Page : 2", "Page : 5 (search area is blank)", "Page : 6"}},
      {"every style and a custom pattern",
       Profile(allStyles),
       "12 (ii) A-5 XY-77 3 4",
       "0:12 1:(ii) 2:A-5 3:XY-77 4:/D",
       2,
       {"Search for roman numerals such as (ii) or (vii)", "Custom search pattern : XY-\\d+",
        "Page : 5 (search area is blank)", "Page : 6"}},
      {"prefix, suffix and no spaces",
       Profile(R"j("FindRegularNumbers": { "bool": true }, "RemoveSpaces": { "bool": true },
                  "Prefix": { "text": "A-" }, "Suffix": { "text": " (rev)" },)j"),
       "A-12(rev) ii 1 2 3 4",
       "0:A-12(rev) 1:/r 2:/D",
       5,
       {"Insert this text before each page label : A-", "Append this text after each page label :  (rev)",
        "Remove all spaces from page label text"}},
      // A found label goes after the page's own label.
      {"appended to the existing labels",
       Profile(R"("FindRegularNumbers": { "bool": true }, "AppendToExisting": { "bool": true },)"),
       "i12 ii 1 2 3 4",
       "0:i12 1:/r 2:/D",
       5,
       {"Append a found page label to the existing page label"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testsupport::WriteFile(input, original);
    auto run = Run({"--menu", "CRVT:AutoMergeCreateLabels", "--menu", "Save"}, LoadAndRun(c.profile));
    ASSERT_EQ(run.status, 0) << run.err << HostLog();
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", input}).status, 0);
    EXPECT_EQ(PageLabels(input), c.labels);
    EXPECT_EQ(Labels(input), c.ranges);
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "%d page(s) have been assigned new page label(s).\nPages label(s) were not detected in %d page(s).",
                  6 - c.notFound, c.notFound);
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
    // Each run writes a report of its own beside the earlier ones.
    const std::string name = runs == 1 ? "Creating Pages Labels Report.htm"
                                       : "Creating Pages Labels Report_" + std::to_string(runs - 1) + ".htm";
    const std::string report = HtmlText(home / name);
    EXPECT_NE(report.find("Folinar Page Label Creating Report"), std::string::npos) << report;
    EXPECT_NE(report.find("Processing Document: " + input), std::string::npos) << report;
    for (const std::string& line : c.report) EXPECT_NE(report.find(line), std::string::npos) << line << report;
    // The panel closed for the search, the thumbnails shown with the report.
    const std::string log = HostLog();
    EXPECT_LT(log.rfind("panel mode 1"), log.rfind("panel mode 2")) << log;
    // The outline and the page count stay.
    auto info = testsupport::Run({"pdfinfo", input});
    EXPECT_NE(info.out.find("Pages:           6"), std::string::npos) << info.out;
    EXPECT_NE(testsupport::Run({"qpdf", "--json", "--json-key=outlines", input}).out.find("Page 6"), std::string::npos);
  }
}

TEST_F(PageLabelsRoad, ValuesInTheReportAreEscaped) {
  // A prefix that is mark-up, and a page whose footer is found by a custom
  // pattern holding "&": the report reads them back as typed.
  auto run = Run({"--menu", "CRVT:AutoMergeCreateLabels", "--menu", "Save"},
                 LoadAndRun(Profile(R"("FindCustom": { "bool": true }, "CustomPattern": { "text": "XY-7[7&]" },
                                       "Prefix": { "text": "<b>&amp;</b>" },)")));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(Labels(input), "0:/r 2:/D 3:<b>&amp;</b>XY-77 4:/D");
  const std::string report = HtmlText(home / "Creating Pages Labels Report.htm");
  EXPECT_NE(report.find("Insert this text before each page label : <b>&amp;</b>\n"), std::string::npos) << report;
  EXPECT_NE(report.find("Custom search pattern : XY-7[7&]\n"), std::string::npos) << report;
  EXPECT_EQ(report.find("Search for regular numbers"), std::string::npos) << report;
}

TEST_F(PageLabelsRoad, EveryPageFoundOffersNoReport) {
  // A custom pattern that matches the body line of every page.
  auto run = Run({"--menu", "CRVT:AutoMergeCreateLabels", "--menu", "Save"},
                 R"({ "dialogs": [ { "dialog": "IDD_CREATE_PAGE_LABELS", "actions": [
                        { "check": "IDC_CPL_REGULAR", "state": false }, { "check": "IDC_CPL_CUSTOM" }, { "set": "IDC_CPL_PATTERN", "text": "page \\d" },
                        { "click": "IDC_CPL_ADD_AREA" }, { "click": "IDOK" } ] },
                      { "dialog": "IDD_TEXT_FROM_PAGE", "actions": [ { "select": "IDC_TFP_UNITS", "index": 3 },
                        { "set": "IDC_TFP_LEFT", "text": "0" }, { "set": "IDC_TFP_TOP", "text": "0" },
                        { "set": "IDC_TFP_RIGHT", "text": "900" }, { "set": "IDC_TFP_BOTTOM", "text": "860" }, { "click": "IDOK" } ] } ] })");
  ASSERT_EQ(run.status, 0) << run.err << HostLog();
  EXPECT_NE(run.err.find("6 page(s) have been assigned new page label(s).\nPages label(s) were not detected in 0 "
                         "page(s)."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("display a processing report"), std::string::npos);
  EXPECT_NE(HostLog().find("panel mode 1"), std::string::npos);
  EXPECT_EQ(HostLog().find("panel mode 2"), std::string::npos);
  EXPECT_EQ(Labels(input), "0:page 1 1:page 2 2:page 3 3:page 4 4:page 5 5:page 6");
}

// A small area around the page number printed alone (points from the top
// left corner of the crop box, y downwards, on a page whose crop box is off
// the origin too): the number is found though no blank stands before it;
// the counts are the pages labelled and the pages that kept their labels,
// and an area without numbers saves no label at all. Saved as another file:
// the input keeps its bytes.
TEST_F(PageLabelsRoad, SmallAreaAroundTheNumberAndTrueCounts) {
  const std::string numbered = dir / "numbered.pdf";
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/page_number_words.py", numbered, "24"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string before = testsupport::ReadFile(numbered);
  const std::string labelsBefore = PageLabels(numbered), rangesBefore = Labels(numbered);
  ASSERT_EQ(labelsBefore,
            "i ii iii iv A-1 A-2 A-3 A-4 A-5 A-6 A-7 A-8 A-9 A-10 A-11 A-12 A-13 A-14 A-15 A-16 A-17 A-18 A-19 A-20");
  input = numbered;
  struct Case {
    const char* what;
    std::string area;
    int labelled;
    std::string labels;
  } cases[] = {
      {"around the number", "100, 55, 170, 80", 21,
       "1001 1002 iii 1004 1005 1006 1007 1008 1009 A-6 A-7 1012 1013 1014 1015 1016 1017 1018 1019 1020 1021 "
       "1022 1023 1024"},
      {"over the page's right half, without a digit", "306, 0, 612, 792", 0, labelsBefore},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = dir / ("labelled" + std::to_string(runs + 1) + ".pdf");
    const std::string profile = dir / ("small" + std::to_string(runs + 1) + ".plabels");
    testsupport::WriteFile(profile, Profile(R"("FindRegularNumbers": { "bool": true },)", "", c.area));
    // The profile is the first file asked for, the Save As name the second.
    const std::string answers =
        R"({ "dialogs": [ { "dialog": "IDD_CREATE_PAGE_LABELS", "actions": [ { "click": "IDC_CPL_LOAD" }, { "click": "IDOK" } ] } ],
             "files": [ ")" +
        profile + R"(", ")" + out + R"(" ],
             "messages": [ { "answer": "IDNO", "contains": "display a processing report" } ] })";
    auto run = Run({"--menu", "CRVT:AutoMergeCreateLabels", "--menu", "SaveAs"}, answers);
    ASSERT_EQ(run.status, 0) << run.err << HostLog();
    char summary[200];
    std::snprintf(summary, sizeof summary,
                  "%d page(s) have been assigned new page label(s).\nPages label(s) were not detected in %d page(s).",
                  c.labelled, 24 - c.labelled);
    EXPECT_NE(run.err.find(summary), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
    EXPECT_EQ(PageLabels(out), c.labels);
    // No label saved for a page without a found one: the ranges are the
    // file's own where nothing was found.
    if (c.labelled == 0) {
      EXPECT_EQ(Labels(out), rangesBefore);
    }
    EXPECT_TRUE(testsupport::ReadFile(numbered) == before) << "the input keeps its bytes";
  }
}

TEST_F(PageLabelsRoad, RefusalsAndCancelsChangeNothing) {
  struct Case {
    const char* what;
    std::string answers;
    std::vector<std::string> commands;
  } cases[] = {
      {"dialog cancelled",
       R"({ "dialogs": [ { "dialog": "IDD_CREATE_PAGE_LABELS", "actions": [ { "click": "IDCANCEL" } ] } ] })",
       {"--menu", "CRVT:AutoMergeCreateLabels"}},
      {"labelled but not saved",
       LoadAndRun(Profile(R"("FindRegularNumbers": { "bool": true },)")),
       {"--menu", "CRVT:AutoMergeCreateLabels"}},
  };
  for (const Case& c : cases) {
    auto run = Run(c.commands, c.answers);
    EXPECT_EQ(run.status, 0) << c.what << run.err;
    EXPECT_TRUE(testsupport::ReadFile(input) == original) << c.what;
  }
  const std::string locked = dir / "locked.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", input, locked}).status,
            0);
  const std::string before = testsupport::ReadFile(locked);
  input = locked;
  auto run = Run({"--menu", "CRVT:AutoMergeCreateLabels"}, "{}");
  EXPECT_NE(run.err.find("The security settings of this document do not permit this operation."), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("IDD_CREATE_PAGE_LABELS"), std::string::npos);
  EXPECT_TRUE(testsupport::ReadFile(locked) == before);
}

}  // namespace
