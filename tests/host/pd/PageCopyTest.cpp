// Pages inserted, replaced, moved, deleted and created, checked on the
// written files with qpdf: annotations come along, links lead to pages of the
// output, named destinations and form fields follow, the source's page tree
// stays behind, inputs never change.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "../HostFiles.h"
#include "../RaisedCode.h"
#include "TestSupport.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;
using nlohmann::json;
using testsupport::ReadFile;

namespace {

// A written file as qpdf sees it: its objects and pages.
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
  const json& Page(int i) const { return Obj(pages[i]); }
  std::vector<json> Annots(int i) const {
    std::vector<json> out;
    const json& p = Page(i);
    if (p.contains("/Annots"))
      for (auto& a : Obj(p["/Annots"])) out.push_back(Obj(a));
    return out;
  }
  int PageIndexOf(const json& ref) const {
    for (size_t i = 0; i < pages.size(); ++i)
      if (ref == pages[i]) return static_cast<int>(i);
    return -1;
  }
  // The page an annotation leads to: -1 for a page not in the file, -2 when
  // it has no explicit destination.
  int LinkTarget(const json& annot) const {
    json dest = annot.contains("/Dest") ? annot["/Dest"] : json();
    if (dest.is_null() && annot.contains("/A") && Obj(annot["/A"]).contains("/D")) dest = Obj(annot["/A"])["/D"];
    dest = Obj(dest);
    if (!dest.is_array()) return -2;
    return PageIndexOf(dest[0]);
  }
  // The named destinations of the name tree (one level, as written here).
  std::map<std::string, json> Dests() const {
    std::map<std::string, json> out;
    const json& root = Obj(objects["trailer"]["value"]["/Root"]);
    if (!root.contains("/Names")) return out;
    const json& tree = Obj(Obj(root["/Names"])["/Dests"]);
    std::vector<json> nodes{tree};
    while (!nodes.empty()) {
      json node = nodes.back();
      nodes.pop_back();
      if (node.contains("/Kids"))
        for (auto& k : Obj(node["/Kids"])) nodes.push_back(Obj(k));
      if (node.contains("/Names")) {
        const json& names = Obj(node["/Names"]);
        for (size_t i = 0; i + 1 < names.size(); i += 2) out[names[i].get<std::string>()] = Obj(names[i + 1]);
      }
    }
    return out;
  }
  // Top-level field names.
  std::vector<std::string> FieldNames() const {
    std::vector<std::string> out;
    const json& root = Obj(objects["trailer"]["value"]["/Root"]);
    if (!root.contains("/AcroForm")) return out;
    for (auto& f : Obj(Obj(root["/AcroForm"])["/Fields"])) out.push_back(Obj(f)["/T"].get<std::string>());
    return out;
  }
  int CountType(const std::string& type) const {
    int n = 0;
    for (auto& [key, o] : objects.items())
      if (o.contains("value") && o["value"].is_object() && o["value"].value("/Type", "") == type) ++n;
    return n;
  }
};

std::string Subtype(const json& annot) { return annot.value("/Subtype", ""); }

class PageCopyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/link_form_fixtures.py", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    linkedBytes = ReadFile(dir / "linked.pdf");
    targetBytes = ReadFile(dir / "target.pdf");
    linked = hostfiles::OpenPdf(dir / "linked.pdf");
    target = hostfiles::OpenPdf(dir / "target.pdf");
  }
  void TearDown() override {
    PDDocClose(linked);
    PDDocClose(target);
    EXPECT_EQ(ReadFile(dir / "linked.pdf"), linkedBytes) << "an input changed";
    EXPECT_EQ(ReadFile(dir / "target.pdf"), targetBytes) << "an input changed";
  }
  Written Save(PDDoc doc) {
    std::string out = dir / ("out" + std::to_string(++saved) + ".pdf");
    hostfiles::SaveCopy(doc, out);
    return Written(out);
  }
  testsupport::TempDir dir;
  std::string linkedBytes, targetBytes;
  PDDoc linked = nullptr, target = nullptr;
  int saved = 0;
};

TEST_F(PageCopyTest, AllPagesKeepAnnotationsWorkingLinksNamesAndFields) {
  PDDocInsertPages(target, PDLastPage, linked, 0, 3, PDInsertAll, nullptr, nullptr, nullptr, nullptr);
  ASSERT_EQ(PDDocGetNumPages(target), 5);
  Written w = Save(target);
  ASSERT_EQ(w.pages.size(), 5u);
  EXPECT_EQ(w.CountType("/Page"), 5) << "the source's pages came along";
  EXPECT_EQ(w.CountType("/Pages"), 1) << "the source's page tree came along";

  // Page 2 of the output is the source's page 1, boxes and resources inherited there.
  EXPECT_EQ(w.Page(2)["/MediaBox"], json::parse("[0,0,612,792]"));
  EXPECT_TRUE(w.Page(2).contains("/Resources"));
  std::vector<json> a = w.Annots(2);
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(w.LinkTarget(a[0]), 4);  // to the source's page 3
  EXPECT_EQ(w.LinkTarget(a[1]), 3);  // GoTo action to the source's page 2
  // The name (third) means the target's own page 1 there: the copy's name moved.
  EXPECT_EQ(a[2]["/Dest"], "u:third_1");
  auto dests = w.Dests();
  ASSERT_TRUE(dests.count("u:third") && dests.count("u:third_1"));
  EXPECT_EQ(w.PageIndexOf(dests["u:third"][0]), 0);
  EXPECT_EQ(w.PageIndexOf(dests["u:third_1"][0]), 4);
  EXPECT_EQ(Subtype(a[5]), "/Text");
  EXPECT_EQ(Subtype(a[6]), "/Popup");
  EXPECT_EQ(w.Obj(a[5]["/Popup"]), a[6]);
  for (int p = 2; p < 5; ++p)
    for (const json& annot : w.Annots(p)) {
      if (annot.contains("/P")) {
        EXPECT_EQ(w.PageIndexOf(annot["/P"]), p);
      }
      if (Subtype(annot) == "/Link" && !annot["/Dest"].is_string()) {
        EXPECT_GE(w.LinkTarget(annot), 0);
      }
    }
  EXPECT_EQ(w.LinkTarget(w.Annots(3)[1]), 2);
  EXPECT_EQ(w.LinkTarget(w.Annots(4)[0]), 2);  // the button's action

  // Fields: the clashing "name" gets a name of its own, both values stay.
  std::vector<std::string> names = w.FieldNames();
  EXPECT_EQ(names, (std::vector<std::string>{"u:name", "u:name_1", "u:shared", "u:button"}));
  EXPECT_EQ(a[3]["/V"], "u:Alice");
  const json& shared = w.Obj(a[4]["/Parent"]);
  EXPECT_EQ(shared["/Kids"].size(), 2u);
  const json& form = w.Obj(w.Obj(w.objects["trailer"]["value"]["/Root"])["/AcroForm"]);
  EXPECT_TRUE(w.Obj(w.Obj(form["/DR"])["/Font"]).contains("/Helv"));
  EXPECT_EQ(form["/NeedAppearances"], true);
}

TEST_F(PageCopyTest, PartsOfADocumentLeaveTheRestBehind) {
  struct Case {
    int start, count;
    int annotsOnFirst;  // annotations the first copied page keeps
    std::vector<std::string> fields;
  };
  const Case cases[] = {
      // Page 2 alone: its link to page 1 leads nowhere and goes; the shared
      // field comes with one widget only.
      {1, 1, 1, {"u:name", "u:shared"}},
      // Page 3 alone: the button stays, without its action to page 1.
      {2, 1, 1, {"u:name", "u:button"}},
      // Page 1 alone: the links to pages 2 and 3 go; the named link stays,
      // its destination page not being there.
      {0, 1, 5, {"u:name", "u:name_1", "u:shared"}},
  };
  for (const Case& c : cases) {
    PDDoc t = hostfiles::OpenPdf(dir / "target.pdf");
    PDDocInsertPages(t, PDBeforeFirstPage, linked, c.start, c.count, 0, nullptr, nullptr, nullptr, nullptr);
    Written w = Save(t);
    PDDocClose(t);
    SCOPED_TRACE(c.start);
    ASSERT_EQ(w.pages.size(), 3u);
    EXPECT_EQ(w.CountType("/Page"), 3);
    std::vector<json> a = w.Annots(0);
    EXPECT_EQ(static_cast<int>(a.size()), c.annotsOnFirst);
    for (const json& annot : a) {
      EXPECT_NE(w.LinkTarget(annot), -1) << annot.dump();
      if (Subtype(annot) == "/Widget" && annot.contains("/Parent")) {
        EXPECT_EQ(w.Obj(annot["/Parent"])["/Kids"].size(), 1u);
      }
      if (annot.contains("/Dest") && annot["/Dest"].is_string()) {
        EXPECT_EQ(annot["/Dest"], "u:third");
      }
    }
    EXPECT_EQ(w.FieldNames(), c.fields);
    EXPECT_EQ(w.Dests().size(), 1u);
  }
}

TEST_F(PageCopyTest, WithinOneDocumentOtherPagesStayReachable) {
  PDDocInsertPages(linked, PDLastPage, linked, 0, 1, 0, nullptr, nullptr, nullptr, nullptr);
  Written w = Save(linked);
  ASSERT_EQ(w.pages.size(), 4u);
  std::vector<json> a = w.Annots(3);
  ASSERT_EQ(a.size(), 7u);
  EXPECT_EQ(w.LinkTarget(a[0]), 2);
  EXPECT_EQ(w.LinkTarget(a[1]), 1);
  EXPECT_EQ(w.FieldNames(), (std::vector<std::string>{"u:name", "u:shared", "u:button", "u:name_1", "u:shared_1"}));
}

TEST_F(PageCopyTest, ReplaceKeepsThePageObjectAndItsAnnotations) {
  // The target's page 1 shows the source's page 3; links to it still work.
  PDDocReplacePages(target, 0, linked, 2, 1, false, nullptr, nullptr, nullptr, nullptr);
  PDDocReplacePages(target, 1, linked, 0, 1, true, nullptr, nullptr, nullptr, nullptr);
  Written w = Save(target);
  ASSERT_EQ(w.pages.size(), 2u);
  EXPECT_EQ(w.Page(0)["/MediaBox"], json::parse("[0,0,612,792]"));
  std::vector<json> a0 = w.Annots(0), a1 = w.Annots(1);
  ASSERT_EQ(a0.size(), 1u);
  EXPECT_EQ(a0[0]["/T"], "u:name");  // the target's own field stays
  ASSERT_EQ(a1.size(), 2u);          // the text note and its popup
  EXPECT_EQ(Subtype(a1[0]), "/Text");
  EXPECT_EQ(w.PageIndexOf(w.Dests()["u:third"][0]), 0);
  auto text = testsupport::Run({"pdftotext", dir / "out1.pdf", "-"});
  EXPECT_NE(text.out.find("Page 3"), std::string::npos);
  EXPECT_NE(text.out.find("Page 1"), std::string::npos);
  EXPECT_EQ(text.out.find("Page 101"), std::string::npos);
}

TEST_F(PageCopyTest, MoveDeleteAndCreate) {
  // Pages 1 2 3 + created pages: numbers as before the move.
  PDDocMovePage(linked, PDBeforeFirstPage, 2);  // 3 1 2
  PDDocMovePage(linked, 2, 0);                  // 1 2 3
  PDDocMovePage(linked, 0, 2);                  // 1 3 2
  ASFixedRect box{0, 828 << 16, 612 << 16, 0};
  PDPage made = PDDocCreatePage(linked, PDLastPage, box);
  EXPECT_EQ(PDPageGetNumber(made), 3);
  PDPageRelease(made);
  // Deleting page 2 (now the source's page 1, with widget "name" and the
  // first widget of "shared") takes its widgets out of the form.
  PDDocDeletePages(linked, 0, 0, nullptr, nullptr);
  Written w = Save(linked);
  ASSERT_EQ(w.pages.size(), 3u);
  auto text = testsupport::Run({"pdftotext", dir / "out1.pdf", "-"});
  EXPECT_LT(text.out.find("Page 3"), text.out.find("Page 2"));
  EXPECT_EQ(text.out.find("Page 1"), std::string::npos);
  EXPECT_EQ(w.Page(2)["/MediaBox"], json::parse("[0,0,612,828]"));
  EXPECT_EQ(w.FieldNames(), (std::vector<std::string>{"u:shared", "u:button"}));
}

TEST_F(PageCopyTest, BadPageNumbersRaiseAndChangeNothing) {
  ASFixedRect box{0, 792 << 16, 612 << 16, 0};
  struct Case {
    const char* what;
    std::function<void()> call;
  };
  const Case cases[] = {
      {"insert after page 2 of 2",
       [&] { PDDocInsertPages(target, 2, linked, 0, 1, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"insert from page 3 of 3",
       [&] { PDDocInsertPages(target, -2, linked, 3, 1, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"insert 4 of 3", [&] { PDDocInsertPages(target, -2, linked, 0, 4, 0, nullptr, nullptr, nullptr, nullptr); }},
      {"replace past the end",
       [&] { PDDocReplacePages(target, 1, linked, 0, 2, false, nullptr, nullptr, nullptr, nullptr); }},
      {"move page 2 of 2", [&] { PDDocMovePage(target, 0, 2); }},
      {"move after -3", [&] { PDDocMovePage(target, -3, 0); }},
      {"delete 1..0", [&] { PDDocDeletePages(target, 1, 0, nullptr, nullptr); }},
      {"create after 5", [&] { PDPageRelease(PDDocCreatePage(target, 5, box)); }},
  };
  for (const Case& c : cases) EXPECT_EQ(RaisedCode(c.call), pdErrBadPageNumber) << c.what;
  EXPECT_EQ(RaisedCode([&] { PDDocDeletePages(target, 0, 1, nullptr, nullptr); }), pdErrOpNotPermitted);
  EXPECT_EQ(PDDocGetNumPages(target), 2);
  EXPECT_EQ(PDDocGetFlags(target) & PDDocNeedsSave, 0);
}

TEST_F(PageCopyTest, CancelKeepsThePagesCopiedBeforeIt) {
  int calls = 0;
  auto cancel = [](void* data) -> ASBool { return ++*static_cast<int*>(data) > 2; };
  PDDocInsertPages(target, PDLastPage, linked, 0, 3, 0, nullptr, nullptr, cancel, &calls);
  EXPECT_EQ(PDDocGetNumPages(target), 4);
  Written w = Save(target);
  EXPECT_EQ(w.CountType("/Page"), 4);
}

TEST_F(PageCopyTest, DamagedSourceGivesAnErrorNotACrash) {
  std::string bytes = linkedBytes;
  // Break the objects the first page's annotations live in.
  for (const char* what : {"/Subtype /Link", "/Kids [16 0 R"}) {
    size_t at = bytes.find(what);
    ASSERT_NE(at, std::string::npos);
    bytes.replace(at, 6, "<<<<<<");
  }
  testsupport::WriteFile(dir / "broken.pdf", bytes);
  PDDoc broken = hostfiles::OpenPdf(dir / "broken.pdf");
  ASErrorCode code = RaisedCode([&] {
    PDDocInsertPages(target, PDLastPage, broken, 0, PDDocGetNumPages(broken), 0, nullptr, nullptr, nullptr, nullptr);
  });
  PDDocClose(broken);
  if (code == 0) {
    Written w = Save(target);
    EXPECT_EQ(w.CountType("/Page"), static_cast<int>(w.pages.size()));
  }
}

}  // namespace
