// Form fields flattened into page content and renamed with a prefix, on
// the hand-written fixture: a text field, a check box, a radio group whose
// kids inherit their type, and a hidden field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "av/HostApp.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "merge/FormFlattening.h"

using namespace mergetest;

namespace {

using testsupport::DifferentPixels;
using testsupport::GrayPixels;

// A flattened output keeps no form and no widget (as qpdf reads it) and
// draws like its input did, give or take anti-aliasing (pdftoppm).
void ExpectFlatAndAlike(const std::string& input, const std::string& out, const testsupport::TempDir& dir) {
  std::string facts = Describe(out, "describe_merge.py");
  EXPECT_NE(facts.find("acroform no\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("widgets 0\n"), std::string::npos) << facts;
  auto before = GrayPixels(input, dir / "before");
  EXPECT_LT(DifferentPixels(before, GrayPixels(out, dir / "after")), before.size() / 5000);
}

class FormFlatteningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    input = MakeRich(dir / "form.pdf", "F", 2, 1);
    ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
  }
  std::string Save() {
    std::string out = dir / "out.pdf";
    EXPECT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    QpdfChecks(out);
    return out;
  }
  testsupport::TempDir dir;
  std::string input;
  CAcrobatDoc doc;
};

TEST_F(FormFlatteningTest, FlattenedPageLooksLikeTheFormAndKeepsNoWidget) {
  ASSERT_TRUE(FlattenFormFields(doc));
  std::string out = Save();
  // The original as a viewer shows it (hidden field not drawn) against the
  // flattened page.
  ExpectFlatAndAlike(input, out, dir);
  // The hidden field stays unseen: its red box would be dark in gray.
  auto before = GrayPixels(input, dir / "before");
  auto after = GrayPixels(out, dir / "after");
  size_t dark = 0;
  for (unsigned char p : after) dark += p < 128;
  size_t darkBefore = 0;
  for (unsigned char p : before) darkBefore += p < 128;
  EXPECT_LE(dark, darkBefore + before.size() / 500);
}

TEST_F(FormFlatteningTest, AppearanceLookups) {
  CosObj catalog = doc.GetCatalog();
  CosObj fields = CosDictGetKeyString(CosDictGetKeyString(catalog, "AcroForm"), "Fields");
  CosObj name = CosArrayGet(fields, 0), agree = CosArrayGet(fields, 1), choice = CosArrayGet(fields, 2);
  EXPECT_EQ(CosObjGetType(GetWidgetNormalAppearance(name)), CosStream);
  // The check box shows its Yes state; the radio kid that is off its Off one.
  CosObj yes = GetWidgetNormalAppearance(agree);
  ASSERT_EQ(CosObjGetType(yes), CosStream);
  CosObj states = CosDictGetKeyString(CosDictGetKeyString(agree, "AP"), "N");
  EXPECT_TRUE(CosObjEqual(yes, CosDictGetKeyString(states, "Yes")));
  CosObj second = CosArrayGet(CosDictGetKeyString(choice, "Kids"), 1);
  CosObj off = GetWidgetNormalAppearance(second);
  EXPECT_TRUE(
      CosObjEqual(off, CosDictGetKeyString(CosDictGetKeyString(CosDictGetKeyString(second, "AP"), "N"), "Off")));
  EXPECT_EQ(CosObjGetType(GetWidgetNormalAppearance(choice)), CosNull);
  // Resources: the appearance's own, else the page's.
  CAcrobatPage page;
  ASSERT_TRUE(doc.GetPage(page, 0));
  CosObj own = GetAppearanceResources(GetWidgetNormalAppearance(name), page.GetPage());
  EXPECT_EQ(CosObjGetType(own), CosDict);
  CosObj inherited = GetAppearanceResources(yes, page.GetPage());
  EXPECT_TRUE(CosObjEqual(inherited, CosDictGetKeyString(PDPageGetCosObj(page.GetPage()), "Resources")));
}

TEST_F(FormFlatteningTest, PrefixReachesEveryFullNameOnce) {
  ASSERT_TRUE(PrefixFormFieldNames(doc, u"doc1_", u""));
  std::string facts = Describe(Save(), "describe_merge.py");
  for (const char* line : {"field doc1_Name=F-name\n", "field doc1_Agree=/Yes\n", "field doc1_Choice=/One\n"})
    EXPECT_NE(facts.find(line), std::string::npos) << line << facts;
  EXPECT_NE(facts.find("acroform yes\n"), std::string::npos);
}

TEST_F(FormFlatteningTest, DocumentsWithoutFormOrPermission) {
  std::string plain = MakeLabelled(dir / "plain.pdf", 1, "P");
  CAcrobatDoc none;
  ASSERT_TRUE(none.Open(ToWide(CStringA(plain.c_str()))));
  EXPECT_FALSE(PrefixFormFieldNames(none, u"doc0_", u""));
  EXPECT_TRUE(FlattenPagesByScript(none, 0, 0));
  EXPECT_FALSE(RemoveAcroForm(none));

  // Form changes forbidden: nothing is flattened.
  std::string locked = dir / "locked.pdf";
  auto r =
      testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--annotate=n", "--", input, locked});
  ASSERT_EQ(r.status, 0) << r.err;
  CAcrobatDoc protectedDoc;
  ASSERT_TRUE(protectedDoc.Open(ToWide(CStringA(locked.c_str()))));
  EXPECT_FALSE(FlattenFormFields(protectedDoc));
  CosObj catalog = protectedDoc.GetCatalog();
  EXPECT_TRUE(CosDictKnownKeyString(catalog, "AcroForm"));
}

}  // namespace

namespace {

// Forms made by reportlab (tests/fixtures/form_fixtures.py): a text field
// whose value has accents, a check box and a radio group; once plain and
// once with an XFA description beside its fields, which is flattened
// through the host's document script. Either way the flattened page reads
// and looks like the form did and no form is left.
TEST(FormFlatteningReportlab, FlattenedFieldsKeepTheirWordsAndLooks) {
  ASSERT_TRUE(LoadPluginInProcess());
  testsupport::TempDir dir;
  auto made = testsupport::Run({testsupport::Python(), Fixtures() + "form_fixtures.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* name : {"form.pdf", "form_xfa.pdf"}) {
    SCOPED_TRACE(name);
    std::string input = dir / name;
    std::string original = testsupport::ReadFile(input);
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(ToWide(CStringA(input.c_str()))));
    EXPECT_EQ(HasXFAForm(doc), std::string(name) == "form_xfa.pdf");
    ASSERT_TRUE(FlattenFormFields(doc));
    std::string out = dir / (std::string("flat_") + name);
    ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(out.c_str()))));
    doc.Close();
    EXPECT_EQ(testsupport::ReadFile(input), original);
    QpdfChecks(out);

    auto text = testsupport::Run({"pdftotext", out, "-"});
    EXPECT_NE(text.out.find("Z\xC3\xBCrich Gen\xC3\xA8ve"), std::string::npos) << text.out;
    ExpectFlatAndAlike(input, out, dir);
  }
}

// A form that exists only as an XFA description has no widgets to draw:
// flattening fails with the reason in the host's log and changes nothing.
TEST(FormFlatteningReportlab, XfaOnlyFormIsNotFlattened) {
  ASSERT_TRUE(LoadPluginInProcess());
  testsupport::TempDir dir;
  auto made = testsupport::Run({testsupport::Python(), Fixtures() + "form_fixtures.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  host::SetHostLogPath(dir / "host.log");
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(ToWide(CStringA((dir / "xfa_only.pdf").c_str()))));
  EXPECT_TRUE(HasXFAForm(doc));
  EXPECT_FALSE(FlattenFormFields(doc));
  EXPECT_TRUE(CosDictKnownKeyString(doc.GetCatalog(), "AcroForm"));
  host::SetHostLogPath("");
  std::string log = testsupport::ReadFile(dir / "host.log");
  EXPECT_NE(log.find("script error: "), std::string::npos) << log;
  EXPECT_NE(log.find("XFA"), std::string::npos) << log;
}

}  // namespace
