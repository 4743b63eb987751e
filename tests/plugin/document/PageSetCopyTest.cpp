// Page selections copied as one set: what the pages share is copied once
// per output, and links between copied pages lead to their copies, for
// extraction, copies of selections and odd/even/reverse range copies. The
// outputs are read with qpdf.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"

using nlohmann::json;
using testsupport::TempDir;

namespace {

// A written file as qpdf sees it.
struct Written {
  json objects;
  std::vector<std::string> pages;  // "N 0 R" in page order

  explicit Written(const std::string& path) {
    auto check = testsupport::Run({"qpdf", "--check", path});
    EXPECT_EQ(check.status, 0) << check.out << check.err;
    auto r = testsupport::Run({"qpdf", "--json", "--json-key=qpdf", "--json-key=pages", path});
    EXPECT_EQ(r.status, 0) << r.err;
    json j = json::parse(r.out);
    objects = j["qpdf"][1];
    for (auto& p : j["pages"]) pages.push_back(p["object"]);
  }
  const json& Obj(const json& ref) const {
    static const json none;
    if (!ref.is_string()) return ref;
    std::string key = "obj:" + ref.get<std::string>();
    if (!objects.contains(key)) return none;
    const json& o = objects[key];
    return o.contains("value") ? o["value"] : o["stream"]["dict"];
  }
  // A dictionary's entry, null when it has none (a const json's [] may not
  // be asked for a key it lacks).
  static const json& Field(const json& dict, const std::string& key) {
    static const json none;
    return dict.is_object() && dict.contains(key) ? dict[key] : none;
  }
  // How many objects of each /Subtype ("/Type1", "/Image", ...).
  std::map<std::string, int> Subtypes() const {
    std::map<std::string, int> out;
    for (auto& [key, o] : objects.items()) {
      const json& d = o.contains("value") ? o["value"] : o["stream"]["dict"];
      if (d.is_object() && d.contains("/Subtype") && d["/Subtype"].is_string()) ++out[d["/Subtype"]];
    }
    return out;
  }
  // The page each page's first link leads to (-1 when it has none).
  std::vector<int> LinkTargets() const {
    std::map<std::string, int> index;
    for (size_t i = 0; i < pages.size(); ++i) index[pages[i]] = static_cast<int>(i);
    std::vector<int> out;
    for (const std::string& p : pages) {
      int target = -1;
      const json& annots = Obj(Field(Obj(p), "/Annots"));
      if (annots.is_array() && !annots.empty()) {
        const json& dest = Field(Obj(annots[0]), "/Dest");
        if (dest.is_array() && dest[0].is_string() && index.count(dest[0])) target = index[dest[0]];
      }
      out.push_back(target);
    }
    return out;
  }
};

long FileSize(const std::string& path) { return static_cast<long>(testsupport::ReadFile(path).size()); }

class PageSetCopyTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // A document of `pages` pages sharing one font and one image, each
  // linking to the page `step` on.
  std::string Make(int pages, int step) {
    std::string path = dir / ("shared" + std::to_string(pages) + ".pdf");
    auto r = testsupport::Run({"python3", testsupport::SourceDir() + "/tests/fixtures/scale_fixtures.py", "shared",
                               path, std::to_string(pages), std::to_string(step)});
    EXPECT_EQ(r.status, 0) << r.err;
    return path;
  }
  std::string Save(CAcrobatDoc& d, const std::string& name) {
    std::string path = dir / name;
    EXPECT_TRUE(d.SaveAs(ToWide(CStringA(path.c_str()))));
    return path;
  }
  TempDir dir;
};

// Every other page of 2,000 pages: one font, one image, as small as qpdf's
// own extraction give or take a tenth, links between extracted pages lead
// to their copies.
TEST_F(PageSetCopyTest, ExtractedOddPagesShareOneCopyOfEachResource) {
  std::string in = Make(2000, 2);
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(ToWide(CStringA(in.c_str()))));
  CPageSet odd;
  for (int i = 0; i < 2000; i += 2) odd[i] = i;
  CAcrobatDoc target;
  ASSERT_TRUE(source.ExtractPageSet(target, odd, false));
  std::string out = Save(target, "odd.pdf");
  source.Close();

  Written w(out);
  ASSERT_EQ(w.pages.size(), 1000u);
  auto subtypes = w.Subtypes();
  EXPECT_EQ(subtypes["/Type1"], 1);
  EXPECT_EQ(subtypes["/Image"], 1);
  EXPECT_EQ(subtypes["/Link"], 1000);
  std::vector<int> targets = w.LinkTargets();
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(targets[i], (i + 1) % 1000) << "link of page " << i;

  std::string reference = dir / "qpdf-odd.pdf";
  auto q = testsupport::Run({"qpdf", "--empty", "--pages", in, "1-z:odd", "--", reference});
  ASSERT_EQ(q.status, 0) << q.err;
  EXPECT_LE(FileSize(out), FileSize(reference) * 11 / 10) << "qpdf wrote " << FileSize(reference);
}

// Copies of selections and of odd, even and reversed ranges take their
// pages in one set too.
TEST_F(PageSetCopyTest, SelectionAndRangeCopiesShareResourcesAndKeepLinks) {
  std::string in = Make(40, 1);
  CAcrobatDoc source;
  ASSERT_TRUE(source.Open(ToWide(CStringA(in.c_str()))));
  struct Case {
    const char* name;
    unsigned flags;  // range copy flags: 1 odd, 2 even, 4 backwards
  } cases[] = {{"all", 0}, {"odd", 1}, {"even backwards", 2 | 4}};
  for (const Case& c : cases) {
    CAcrobatDoc target;
    ASSERT_TRUE(target.CreateNew());
    ASSERT_TRUE(source.CopyRangeToDocument(target, 0, 10, c.flags, nullptr)) << c.name;
    // The placeholder the copy makes for an empty target goes.
    ASSERT_TRUE(target.DeletePages(0, 0)) << c.name;
    Written w(Save(target, std::string("range-") + c.name + ".pdf"));
    auto subtypes = w.Subtypes();
    EXPECT_EQ(subtypes["/Type1"], 1) << c.name;
    EXPECT_EQ(subtypes["/Image"], 1) << c.name;
  }
  // Ten pages in a row, each linking to the next: links among them stay.
  CAcrobatDoc target;
  ASSERT_TRUE(target.CreateNew());
  ASSERT_TRUE(source.CopyRangeToDocument(target, 0, 10, 0, nullptr));
  ASSERT_TRUE(target.DeletePages(0, 0));
  Written w(Save(target, "range-links.pdf"));
  std::vector<int> targets = w.LinkTargets();
  ASSERT_EQ(targets.size(), 10u);
  for (int i = 0; i < 9; ++i) EXPECT_EQ(targets[i], i + 1) << "link of page " << i;

  CPageSet chosen;
  for (int i : {3, 4, 5, 30}) chosen[i] = i;
  CAcrobatDoc selection;
  ASSERT_TRUE(selection.CreateNew());
  ASSERT_TRUE(source.CopySelectedPagesTo(selection, chosen, nullptr));
  Written s(Save(selection, "selection.pdf"));
  ASSERT_EQ(s.pages.size(), 4u);
  EXPECT_EQ(s.Subtypes()["/Image"], 1);
  std::vector<int> selected = s.LinkTargets();
  EXPECT_EQ(selected[0], 1);
  EXPECT_EQ(selected[1], 2);
  source.Close();
}

}  // namespace
