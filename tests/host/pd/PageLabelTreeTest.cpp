// Page labels read through a number tree with kids: a root with /Kids
// only, middle nodes and leaves with /Limits, three levels down. Every
// page's label, on both sides of each range boundary, must read as qpdf
// reads the same tree; setting a label keeps every other page's label.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "TestSupport.h"
#include "core/ASTextImpl.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;
using nlohmann::json;

namespace {

std::string Roman(int n) {
  static const std::pair<int, const char*> table[] = {{1000, "m"}, {900, "cm"}, {500, "d"}, {400, "cd"}, {100, "c"},
                                                      {90, "xc"},  {50, "l"},   {40, "xl"}, {10, "x"},   {9, "ix"},
                                                      {5, "v"},    {4, "iv"},   {1, "i"}};
  std::string out;
  for (auto [value, text] : table)
    for (; n >= value; n -= value) out += text;
  return out;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The label of every page from the ranges qpdf found in the tree.
std::vector<std::string> LabelsAsQpdfReadsThem(const std::string& path, int pages) {
  auto r = testsupport::Run({"qpdf", "--json=2", "--json-key=pagelabels", path});
  EXPECT_EQ(r.status, 0) << r.err;
  json ranges = json::parse(r.out)["pagelabels"];
  EXPECT_GT(ranges.size(), 1u);
  std::vector<std::string> labels;
  for (int page = 0; page < pages; ++page) {
    const json* range = nullptr;
    for (const json& candidate : ranges)
      if (candidate["index"].get<int>() <= page) range = &candidate;
    if (!range) {
      labels.push_back(std::to_string(page + 1));
      continue;
    }
    const json& label = (*range)["label"];
    std::string prefix = label.contains("/P") ? label["/P"].get<std::string>().substr(2) : "";
    std::string style = label.contains("/S") ? label["/S"].get<std::string>() : "";
    int number = (label.contains("/St") ? label["/St"].get<int>() : 1) + page - (*range)["index"].get<int>();
    std::string digits;
    if (style == "/D") digits = std::to_string(number);
    else if (style == "/r") digits = Roman(number);
    else if (style == "/R") digits = Upper(Roman(number));
    else if (style == "/a" || style == "/A")
      digits = std::string(static_cast<size_t>((number - 1) / 26 + 1), static_cast<char>('a' + (number - 1) % 26));
    if (style == "/A") digits = Upper(digits);
    labels.push_back(prefix + digits);
  }
  return labels;
}

std::vector<std::string> OurLabels(PDDoc doc) {
  std::vector<std::string> labels;
  ASText text = ASTextNew();
  for (int page = 0; page < PDDocGetNumPages(doc); ++page) {
    PDDocGetLabelForPageNumWithASText(doc, page, text);
    labels.push_back(host::Utf16ToUtf8(text->units));
  }
  ASTextDestroy(text);
  return labels;
}

TEST(PageLabelTreeTest, LabelsThroughKidsAgreeWithQpdf) {
  testsupport::TempDir dir;
  std::string input = dir / "labels.pdf";
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/label_tree_fixtures.py", input});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = hostfiles::OpenPdf(input);
  ASSERT_EQ(PDDocGetNumPages(doc), 40);
  std::vector<std::string> expected = LabelsAsQpdfReadsThem(input, 40);
  // A few by hand, so that the comparison itself is known to be right.
  EXPECT_EQ(expected[2], "iii");
  EXPECT_EQ(expected[7], "A-5");
  EXPECT_EQ(expected[12], "Annex");
  EXPECT_EQ(expected[13], "aa");
  EXPECT_EQ(expected[39], "viii");
  EXPECT_EQ(OurLabels(doc), expected);

  // A label set on a page inside a range keeps every other page's label.
  PDPageLabel label = PDPageLabelNew(doc, ASAtomFromString("D"), "new-", 4, 1);
  PDDocSetPageLabel(doc, 25, label);
  std::string saved = dir / "saved.pdf";
  hostfiles::SaveCopy(doc, saved);
  std::vector<std::string> after = LabelsAsQpdfReadsThem(saved, 40);
  EXPECT_EQ(after[25], "new-1");
  EXPECT_EQ(after[28], "new-4");
  EXPECT_EQ(after[24], expected[24]);
  EXPECT_EQ(after[29], expected[29]);
  EXPECT_EQ(OurLabels(doc), after);
  PDDocClose(doc);
}

// Deleting pages keeps the label every page left had, whatever the order
// and the size of the cuts, read by us before a save and by qpdf after it;
// the range a page lies in is answered in the numbers after the cuts.
TEST(PageLabelTreeTest, DeletedPagesLeaveTheOtherPagesTheirLabels) {
  testsupport::TempDir dir;
  std::string input = dir / "labels.pdf";
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/label_tree_fixtures.py", input});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::vector<std::string> original = LabelsAsQpdfReadsThem(input, 40);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cuts;  // first, last, in the numbers of their moment
  } cases[] = {
      {"single pages from the last down", {{30, 30}, {20, 20}, {5, 5}}},
      {"single pages from the first up", {{5, 5}, {19, 19}, {28, 28}}},
      {"one cut across range boundaries", {{6, 14}}},
      {"the first page, twice", {{0, 0}, {0, 0}}},
      {"the tail", {{35, 39}}},
      {"the head, then into it again", {{0, 3}, {0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PDDoc doc = hostfiles::OpenPdf(input);
    std::vector<std::string> expected = original;
    for (auto [first, last] : c.cuts) {
      PDDocDeletePages(doc, first, last, nullptr, nullptr);
      expected.erase(expected.begin() + first, expected.begin() + last + 1);
    }
    EXPECT_EQ(OurLabels(doc), expected);
    ASInt32 first = -1, last = -1;
    PDPageLabel label = PDDocGetPageLabel(doc, 0, &first, &last);
    EXPECT_EQ(first, 0);
    EXPECT_GE(last, 0);
    EXPECT_NE(CosObjGetType(label), CosNull);
    std::string saved = dir / "saved.pdf";
    hostfiles::SaveCopy(doc, saved);
    EXPECT_EQ(LabelsAsQpdfReadsThem(saved, static_cast<int>(expected.size())), expected);
    PDDocClose(doc);
  }
}

}  // namespace
