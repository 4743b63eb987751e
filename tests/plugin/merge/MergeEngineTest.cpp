// Page selection, filters, padding, repetition and interleaving of merge
// jobs, page by page as pdftotext reads the output.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <set>
#include <vector>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "common/Run.h"

using namespace mergetest;

namespace {

struct InputSpec {
  const char* prefix;
  int pages;  // 0: a file that does not exist
  std::function<void(CCombineEntry&)> tweak;
};

struct Case {
  const char* name;
  std::vector<InputSpec> inputs;
  std::function<void(MergeCommand&)> tweak;
  const char* order;
};

void None(CCombineEntry&) {}
void NoJob(MergeCommand&) {}

class MergeEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  std::string Labelled(const char* prefix, int pages) {
    std::string path = dir / (std::string(prefix) + std::to_string(pages) + ".pdf");
    if (!testsupport::FileExists(path)) MakeLabelled(path, pages, prefix);
    return path;
  }
  testsupport::TempDir dir;
};

TEST_F(MergeEngineTest, PagesComeOutInTheOrderTheJobAsks) {
  auto interleave = [](MergeCommand& job) {
    job.Pages.Mode = MergeMode::Interleave;
    job.Pages.DuplicatePages = false;
  };
  auto interleaveRepeating = [](MergeCommand& job) { job.Pages.Mode = MergeMode::Interleave; };
  const std::vector<Case> cases = {
      {"append", {{"A", 3, None}, {"B", 3, None}}, NoJob, "A1 A2 A3 B1 B2 B3"},
      {"interleave one by one", {{"A", 4, None}, {"B", 4, None}}, interleave, "A1 B1 A2 B2 A3 B3 A4 B4"},
      {"interleave two and one",
       {{"A", 4, [](CCombineEntry& e) { e.NumPagesPerInsert = 2; }}, {"B", 4, None}},
       interleave,
       "A1 A2 B1 A3 A4 B2 B3 B4"},
      {"interleave repeats the shorter",
       {{"A", 4, None}, {"B", 2, None}},
       interleaveRepeating,
       "A1 B1 A2 B2 A3 B1 A4 B2"},
      {"interleave past a missing input", {{"A", 2, None}, {"X", 0, None}, {"C", 2, None}}, interleave, "A1 C1 A2 C2"},
      {"interleave past an input filtered away",
       {{"A", 2, None}, {"B", 1, [](CCombineEntry& e) { e.PageSubset = 2; }}, {"C", 2, None}},
       interleave,
       "A1 C1 A2 C2"},
      {"huge group size is the block",
       {{"A", 4, None}, {"B", 2, [](CCombineEntry& e) { e.NumPagesPerInsert = 2000000000; }}},
       interleaveRepeating,
       "A1 B1 B2 A2 B1 B2 A3 B1 B2 A4 B1 B2"},
      {"odd page numbers from page 2",
       {{"A", 6,
         [](CCombineEntry& e) {
           e.StartPage = 1;
           e.PageSubset = 1;
         }}},
       NoJob,
       "A3 A5"},
      {"even page numbers", {{"A", 5, [](CCombineEntry& e) { e.PageSubset = 2; }}}, NoJob, "A2 A4"},
      {"every third page", {{"A", 7, [](CCombineEntry& e) { e.NthPageFilter = 3; }}}, NoJob, "A1 A4 A7"},
      {"filtered away in the middle",
       {{"A", 2, None}, {"B", 1, [](CCombineEntry& e) { e.PageSubset = 2; }}, {"C", 2, None}},
       NoJob,
       "A1 A2 C1 C2"},
      {"reversed", {{"A", 3, [](CCombineEntry& e) { e.ReversePageOrder = true; }}}, NoJob, "A3 A2 A1"},
      {"padded to even counts",
       {{"A", 3, None}, {"B", 2, None}, {"C", 1, None}},
       [](MergeCommand& job) { job.Pages.PadToEvenPages = true; },
       "A1 A2 A3 - B1 B2 C1 -"},
      {"range by page numbers",
       {{"A", 5,
         [](CCombineEntry& e) {
           e.StartPage = 1;
           e.LastPage = 3;
         }}},
       NoJob,
       "A2 A3 A4"},
      {"range past the end is cut",
       {{"A", 3,
         [](CCombineEntry& e) {
           e.StartPage = 1;
           e.LastPage = 40;
         }}},
       NoJob,
       "A2 A3"},
      {"start from an anchor", {{"A", 3, [](CCombineEntry& e) { e.StartPageExpression = u"last"; }}}, NoJob, "A3"},
      {"carbon copies",
       {{"A", 2, None}},
       [](MergeCommand& job) {
         job.Output.RepeatPages = 2;
         job.Output.CarbonCopy = true;
       },
       "A1 A1 A1 A2 A2 A2"},
      {"repeated run", {{"A", 2, None}}, [](MergeCommand& job) { job.Output.RepeatPages = 2; }, "A1 A2 A1 A2 A1 A2"},
      {"page anchor that names no page, in the middle",
       {{"A", 2, None}, {"B", 3, [](CCombineEntry& e) { e.StartPageExpression = u"nowhere"; }}, {"C", 2, None}},
       NoJob,
       "A1 A2 C1 C2"},
      {"padded past a missing input",
       {{"A", 3, None}, {"X", 0, None}, {"C", 1, None}},
       [](MergeCommand& job) { job.Pages.PadToEvenPages = true; },
       "A1 A2 A3 - C1 -"},
      {"reversed every other page past a missing input",
       {{"A", 5,
         [](CCombineEntry& e) {
           e.NthPageFilter = 2;
           e.ReversePageOrder = true;
         }},
        {"X", 0, None},
        {"B", 2, None}},
       NoJob,
       "A5 A3 A1 B1 B2"},
      {"cover page first",
       {{"A", 2,
         [](CCombineEntry& e) {
           e.InsertCoverPage = true;
           e.CoverPageText = u"Cover";
         }}},
       NoJob,
       "Cover A1 A2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MergeCommand job;
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    std::string out = dir / "out.pdf";
    job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
    for (const InputSpec& spec : c.inputs) {
      CCombineEntry entry = Input(spec.pages ? Labelled(spec.prefix, spec.pages) : dir / "missing.pdf");
      spec.tweak(entry);
      job.AddInput(entry);
    }
    c.tweak(job);
    CRun run;
    ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
    EXPECT_EQ(Order(out), c.order);
    EXPECT_TRUE(QpdfChecks(out));
  }
}

// An input's bookmark leads to the first page its filters keep, and an
// input of which none is kept has none (qpdf reads every target).
TEST_F(MergeEngineTest, InputBookmarksLeadToTheirFirstKeptPage) {
  struct BookmarkCase {
    const char* name;
    std::function<void(CCombineEntry&)> tweak;  // on the second input, "B"
    const char* order;
    const char* outline;
  } cases[] = {
      {"even pages", [](CCombineEntry& e) { e.PageSubset = 2; }, "A1 A2 B2 B4", "A@1\nB@3\n"},
      {"odd pages from page 2",
       [](CCombineEntry& e) {
         e.StartPage = 1;
         e.PageSubset = 1;
       },
       "A1 A2 B3", "A@1\nB@3\n"},
      {"every third page reversed",
       [](CCombineEntry& e) {
         e.StartPage = 1;
         e.NthPageFilter = 3;
         e.ReversePageOrder = true;
       },
       "A1 A2 B2", "A@1\nB@3\n"},
      {"even pages of a one-page range",
       [](CCombineEntry& e) {
         e.LastPage = 0;
         e.PageSubset = 2;
       },
       "A1 A2", "A@1\n"},
  };
  for (const BookmarkCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergeCommand job;
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    std::string out = dir / "marked.pdf";
    job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
    job.AddInput(Input(Labelled("A", 2), "A"));
    CCombineEntry b = Input(Labelled("B", 4), "B");
    c.tweak(b);
    job.AddInput(b);
    CRun run;
    ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
    EXPECT_EQ(Order(out), c.order);
    EXPECT_EQ(Outline(out), c.outline);
    EXPECT_TRUE(QpdfChecks(out));
  }
}

// Bookmarks transferred from inside an input follow its page filters: one
// whose page is left out leads to the next page kept; with none kept after
// it, it stays without a destination while it has children and goes when
// it has none. Every destination qpdf reads is a page of the output.
TEST_F(MergeEngineTest, TransferredBookmarksLeadToKeptPages) {
  auto made = [&](const char* kind, const char* levels) {
    std::string path = dir / (std::string(kind) + ".pdf");
    auto r = testsupport::Run({testsupport::Python(), Fixtures() + "bookmark_fixtures.py", kind, path, levels});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  };
  // Ten pages: Intro@1 (Überblick@2 (Détail α@3), Zweiter@4), Part Two@6
  // (日本語@8), End@10.
  const std::string deep = made("deep", "");
  // Four pages, L0..L5 each the child of the one before, on pages 1 2 3 4 1 2.
  const std::string tower = made("tower", "6");
  struct FilterCase {
    const char* name;
    const std::string* input;
    std::function<void(CCombineEntry&)> filter;
    const char* outline;  // after "A2"'s two pages
  } cases[] = {
      {"even pages", &deep, [](CCombineEntry& e) { e.PageSubset = 2; },
       "Intro@3\n  Überblick@3\n    Détail α@4\n  Zweiter@4\nPart Two@5\n  日本語@6\nEnd@7\n"},
      {"odd pages: the last item has no page after it", &deep, [](CCombineEntry& e) { e.PageSubset = 1; },
       "Intro@3\n  Überblick@4\n    Détail α@4\n  Zweiter@5\nPart Two@6\n  日本語@7\n"},
      {"every third page", &deep, [](CCombineEntry& e) { e.NthPageFilter = 3; },
       "Intro@3\n  Überblick@4\n    Détail α@4\n  Zweiter@4\nPart Two@5\n  日本語@6\nEnd@6\n"},
      {"every third page from page 2", &deep,
       [](CCombineEntry& e) {
         e.StartPage = 1;
         e.NthPageFilter = 3;
       },
       "Intro@0\n  Überblick@3\n    Détail α@4\n  Zweiter@4\nPart Two@5\n  日本語@5\n"},
      {"odd pages: a parent with no page after it keeps its children", &tower,
       [](CCombineEntry& e) { e.PageSubset = 1; },
       "L0@3\n  L1@4\n    L2@4\n      L3@0\n        L4@3\n          L5@4\n"},
  };
  for (const FilterCase& c : cases) {
    SCOPED_TRACE(c.name);
    MergeCommand job;
    job.Output.OpenInViewer = false;
    job.Output.SaveToFile = true;
    std::string out = dir / "filtered.pdf";
    job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
    job.AddInput(Input(Labelled("A", 2)));
    CCombineEntry input = Input(*c.input);
    c.filter(input);
    job.AddInput(input);
    CRun run;
    ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
    EXPECT_EQ(Outline(out), c.outline);
    EXPECT_TRUE(QpdfChecks(out));
    // An item with a destination leads to a page of the output.
    auto json = testsupport::Run({"qpdf", "--json", "--json-key=outlines", out});
    std::vector<const nlohmann::json*> todo;
    nlohmann::json parsed = nlohmann::json::parse(json.out);
    for (const auto& item : parsed["outlines"]) todo.push_back(&item);
    while (!todo.empty()) {
      const nlohmann::json& item = *todo.back();
      todo.pop_back();
      EXPECT_TRUE(item["dest"].is_null() || item["destpageposfrom1"].is_number()) << item.dump();
      for (const auto& kid : item["kids"]) todo.push_back(&kid);
    }
  }
}

// Pages repeated to fill an interleave carry the form's widgets, and each
// copy is a widget of the same field, reachable from the form: qpdf does
// not warn (on its standard error) and lists every widget of every copy
// among the form's fields. The form has a text field and a check box that
// are field and widget in one, and a radio group with two widget kids.
TEST_F(MergeEngineTest, RepeatedPagesKeepTheirWidgetsInTheForm) {
  auto made = testsupport::Run({testsupport::Python(), Fixtures() + "form_fixtures.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  MergeCommand job;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = true;
  job.Pages.Mode = MergeMode::Interleave;
  job.Pages.DuplicatePages = true;
  std::string out = dir / "repeated.pdf";
  job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
  job.AddInput(Input(dir / "form.pdf"));
  job.AddInput(Input(Labelled("B", 3)));
  CRun run;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  EXPECT_EQ(Order(out), "Form B1 Form B2 Form B3");
  auto check = testsupport::Run({"qpdf", "--check", out});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  EXPECT_EQ((check.out + check.err).find("not reachable from /AcroForm"), std::string::npos) << check.err;
  // The widgets the form reaches, by page: the four of each copy.
  auto json = testsupport::Run({"qpdf", "--json", "--json-key=acroform", out});
  ASSERT_EQ(json.status, 0) << json.err;
  std::map<int, std::set<std::string>> widgets;
  const nlohmann::json form = nlohmann::json::parse(json.out)["acroform"];
  for (const auto& field : form["fields"])
    widgets[field["pageposfrom1"].get<int>()].insert(field["fullname"].get<std::string>() + " " +
                                                     field["annotation"]["object"].get<std::string>());
  ASSERT_EQ(widgets.size(), 3u) << json.out;
  for (int page : {1, 3, 5}) {
    SCOPED_TRACE(page);
    ASSERT_EQ(widgets[page].size(), 4u) << json.out;
    std::string names;
    for (const std::string& w : widgets[page]) names += w.substr(0, w.find(' ')) + " ";
    // Each input's fields are renamed apart.
    EXPECT_EQ(names, "doc0_agree doc0_choice doc0_choice doc0_city ");
  }
}

}  // namespace

namespace {

// A cover page with its text and the barcode the entry asks for, read back
// by a decoder we did not write.
TEST_F(MergeEngineTest, CoverPageCarriesItsTextAndBarcode) {
  MergeCommand job;
  job.Output.OpenInViewer = false;
  job.Output.SaveToFile = true;
  std::string out = dir / "covered.pdf";
  job.Output.OutputFilePath = ToWide(CStringA(out.c_str()));
  CCombineEntry entry = Input(Labelled("A", 1));
  entry.InsertCoverPage = true;
  entry.CoverPageText = u"Exhibit";
  entry.AddBarcode = true;
  entry.Barcode.Type = CBarcode::Code128;
  entry.Barcode.BarcodeText = "EXHIBIT-7";
  entry.Barcode.Location = ASFixedRect{Int32ToFixed(72), Int32ToFixed(200), Int32ToFixed(400), Int32ToFixed(100)};
  job.AddInput(entry);
  CRun run;
  ASSERT_TRUE(job.Run(run, false)) << Join(job.Report.Messages);
  EXPECT_EQ(Order(out), "Exhibit A1");
  ASSERT_EQ(testsupport::Run(
                {"pdftoppm", "-r", "216", "-gray", "-png", "-f", "1", "-l", "1", "-singlefile", out, dir / "cover"})
                .status,
            0);
  auto r = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/plugin/merge/BarcodeDecode.py", dir / "cover.png"});
  EXPECT_NE(r.out.find("\"format\": \"Code128\""), std::string::npos) << r.out << r.err;
  // "EXHIBIT-7" as code points.
  EXPECT_NE(r.out.find("[69, 88, 72, 73, 66, 73, 84, 45, 55]"), std::string::npos) << r.out;
}

}  // namespace
