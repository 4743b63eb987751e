// Separation of pages by size on raw-object files: the outputs, their
// pages and their paper-size names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "split/SeparateBySize.h"
#include "split/SplitCommand.h"

namespace {

struct Expected {
  const char* name;
  std::vector<int> pages;  // 0-based
};

// Flattens the whole result into one string so that a single comparison covers the names, the
// ranges and the order of the outputs. Each output gives one line: its name, a colon, then "
// first/count" for each range, with the first page counted from 0. Ranges are not merged here, so
// pages 0 and 1 held as two ranges read "0/1 1/1" and not "0/2".
std::string Describe(const CGroupOfPageRangesArray& outputs) {
  std::string text;
  for (INT_PTR i = 0; i < outputs.GetSize(); ++i) {
    text += ToNarrow(outputs[i].FilenameW).GetString();
    text += ":";
    for (INT_PTR k = 0; k < outputs[i].Ranges.GetSize(); ++k)
      text +=
          " " + std::to_string(outputs[i].Ranges[k].StartPage) + "/" + std::to_string(outputs[i].Ranges[k].NumPages);
    text += "\n";
  }
  return text;
}

// Each case has the Python fixture script write a real PDF from the page descriptions, separates
// it and compares the text from Describe. An empty result would give an empty string, so a case
// cannot pass by producing nothing.
TEST(SeparateBySize, OneOutputPerShownSize) {
  ASSERT_TRUE(LoadPluginInProcess());
  testsupport::TempDir dir;
  struct Case {
    const char* what;
    std::vector<std::string> pages;
    const char* expected;  // per output: name, then first page / count of each range
  } cases[] = {
      {"Letter, Letter, A4, Letter",
       {"612x792", "612x792", "595x842", "612x792"},
       "Letter (8.5 x 11 in): 0/1 1/1 3/1\nA4 (210 x 297 mm): 2/1\n"},
      {"3 points wider matches, 6 points wider does not",
       {"612x792", "615x792", "618x792"},
       "Letter (8.5 x 11 in): 0/1 1/1\nCustom Size (8.6 x 11.0 in): 2/1\n"},
      {"landscape turned by 90 is shown portrait",
       {"612x792", "792x612@90", "612x792@180"},
       "Letter (8.5 x 11 in): 0/1 1/1 2/1\n"},
      {"orientation alone makes another size",
       {"612x792", "792x612", "612x792"},
       "Letter (8.5 x 11 in): 0/1 2/1\nLetter (8.5 x 11 in) Landscape: 1/1\n"},
      {"crop box off the origin counts by its size", {"612x792+40,60", "612x792"}, "Letter (8.5 x 11 in): 0/1 1/1\n"},
      {"first size met wins over a closer later one",
       {"612x792", "620x792", "616x792"},
       "Letter (8.5 x 11 in): 0/1 2/1\nCustom Size (8.6 x 11.0 in): 1/1\n"},
      {"custom size", {"300x200"}, "Custom Size (4.2 x 2.8 in) Landscape: 0/1\n"},
  };
  // Numbers the files so that each case opens a PDF of its own inside the shared temporary
  // directory.
  int n = 0;
  for (const Case& c : cases) {
    std::string pdf = dir / ("sizes" + std::to_string(n++) + ".pdf");
    std::vector<std::string> argv = {testsupport::Python(),
                                     testsupport::SourceDir() + "/tests/fixtures/size_fixtures.py", pdf};
    argv.insert(argv.end(), c.pages.begin(), c.pages.end());
    auto r = testsupport::Run(argv);
    ASSERT_EQ(r.status, 0) << r.err;
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(ToWide(CStringA(pdf.c_str()))));
    CSplitCommand command;
    CGroupOfPageRangesArray outputs;
    // Three stale entries go in; if they survived, Describe would show them as extra lines.
    outputs.SetSize(3);  // emptied first
    // The 5 is the tolerance in points that the widths above are chosen around: 615 is 3 away from
    // 612 and joins it, 618 is 6 away and starts its own output. In the "first size met" case 620
    // is 8 away and gets its own output, while 616 lies 4 from both and goes to the 612 group
    // because that one came first.
    SeparatePagesBySize(command, doc, outputs, 5);
    EXPECT_EQ(Describe(outputs), c.expected) << c.what;
    // Every range is computed: page counts are right for names and padding.
    for (INT_PTR i = 0; i < outputs.GetSize(); ++i)
      EXPECT_EQ(outputs[i].GetPageCount(), static_cast<int>(outputs[i].Ranges.GetSize())) << c.what;
  }
  // A document that was never opened has no pages to separate, yet the two stale outputs must
  // still be cleared.
  CAcrobatDoc none;
  CSplitCommand command;
  CGroupOfPageRangesArray outputs;
  outputs.SetSize(2);
  SeparatePagesBySize(command, none, outputs, 5);
  EXPECT_EQ(outputs.GetSize(), 0);
}

}  // namespace
