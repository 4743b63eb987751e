// Form fields flattened into page content and renamed with a prefix, on
// the hand-written fixture: a text field, a check box, a radio group whose
// kids inherit their type, and a hidden field.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "../PluginTestSupport.h"
#include "MergeTestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "merge/FormFlattening.h"

using namespace mergetest;

namespace {

// Gray pixels of a page rendered by pdftoppm at 36 dpi.
std::vector<unsigned char> Render(const std::string& pdf, const std::string& base) {
  auto r = testsupport::Run({"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-gray", "-singlefile", pdf, base});
  EXPECT_EQ(r.status, 0) << r.err;
  std::string bytes = testsupport::ReadFile(base + ".pgm");
  // "P5\n<w> <h>\n255\n" then the pixels.
  size_t at = 0;
  for (int lines = 0; lines < 3 && at < bytes.size(); ++at)
    if (bytes[at] == '\n') ++lines;
  return std::vector<unsigned char>(bytes.begin() + static_cast<long>(at), bytes.end());
}

// Pixels that differ by more than anti-aliasing between two gray renderings
// of the same size; a widget drawn nowhere or in the wrong place shows up
// as hundreds of them.
size_t DifferentPixels(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after) {
  EXPECT_EQ(before.size(), after.size());
  EXPECT_FALSE(before.empty());
  size_t different = 0;
  for (size_t i = 0; i < std::min(before.size(), after.size()); ++i)
    if (std::abs(before[i] - after[i]) > 64) ++different;
  return different;
}

class FormFlatteningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    input = MakeRich(dir / "form.pdf", "F", 2, 1);
    ASSERT_TRUE(doc.OpenPath(CStringA(input.c_str())));
  }
  std::string Save() {
    std::string out = dir / "out.pdf";
    EXPECT_TRUE(doc.SaveAsPath(CStringA(out.c_str())));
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
  std::string facts = Describe(out, "describe_merge.py");
  EXPECT_NE(facts.find("acroform no\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("widgets 0\n"), std::string::npos) << facts;

  // The original as a viewer shows it (hidden field not drawn) against the
  // flattened page: the same pixels, give or take anti-aliasing.
  auto before = Render(input, dir / "before");
  auto after = Render(out, dir / "after");
  EXPECT_LT(DifferentPixels(before, after), before.size() / 5000);
  // The hidden field stays unseen: its red box would be dark in gray.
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
  EXPECT_TRUE(CosObjEqual(off, CosDictGetKeyString(CosDictGetKeyString(CosDictGetKeyString(second, "AP"), "N"), "Off")));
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
  ASSERT_TRUE(PrefixFormFieldNames(doc, "doc1_", ""));
  std::string facts = Describe(Save(), "describe_merge.py");
  for (const char* line : {"field doc1_Name=F-name\n", "field doc1_Agree=/Yes\n", "field doc1_Choice=/One\n"})
    EXPECT_NE(facts.find(line), std::string::npos) << line << facts;
  EXPECT_NE(facts.find("acroform yes\n"), std::string::npos);
}

TEST_F(FormFlatteningTest, DocumentsWithoutFormOrPermission) {
  std::string plain = MakeLabelled(dir / "plain.pdf", 1, "P");
  CAcrobatDoc none;
  ASSERT_TRUE(none.OpenPath(CStringA(plain.c_str())));
  EXPECT_FALSE(PrefixFormFieldNames(none, "doc0_", ""));
  EXPECT_TRUE(FlattenPagesByScript(none, 0, 0));
  EXPECT_FALSE(RemoveAcroForm(none));

  // Form changes forbidden: nothing is flattened.
  std::string locked = dir / "locked.pdf";
  auto r = testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--annotate=n", "--",
                             input, locked});
  ASSERT_EQ(r.status, 0) << r.err;
  CAcrobatDoc protectedDoc;
  ASSERT_TRUE(protectedDoc.OpenPath(CStringA(locked.c_str())));
  EXPECT_FALSE(FlattenFormFields(protectedDoc));
  CosObj catalog = protectedDoc.GetCatalog();
  EXPECT_TRUE(CosDictKnownKeyString(catalog, "AcroForm"));
}

}  // namespace

namespace {

// A form made by reportlab: a text field whose value has accents, a check
// box and a two-button radio group.
std::string MakeReportlabForm(const std::string& path) {
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
      "c.drawString(72, 720, 'Form page')\n"
      "f = c.acroForm\n"
      "f.textfield(name='city', value='Z\\u00fcrich Gen\\u00e8ve', x=72, y=600, width=300, height=24,\n"
      "            fontName='Helvetica', fontSize=12)\n"
      "f.checkbox(name='agree', x=72, y=540, size=20, checked=True, buttonStyle='check')\n"
      "f.radio(name='choice', value='one', selected=True, x=72, y=480, size=20)\n"
      "f.radio(name='choice', value='two', selected=False, x=120, y=480, size=20)\n"
      "c.showPage()\n"
      "c.save()\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", script, path});
  EXPECT_EQ(r.status, 0) << r.err;
  return path;
}

TEST(FormFlatteningReportlab, FlattenedFieldKeepsItsWordsAndLooks) {
  ASSERT_TRUE(LoadPluginInProcess());
  testsupport::TempDir dir;
  std::string input = MakeReportlabForm(dir / "form.pdf");
  std::string original = testsupport::ReadFile(input);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.OpenPath(CStringA(input.c_str())));
  ASSERT_TRUE(FlattenFormFields(doc));
  std::string out = dir / "flat.pdf";
  ASSERT_TRUE(doc.SaveAsPath(CStringA(out.c_str())));
  doc.Close();
  EXPECT_EQ(testsupport::ReadFile(input), original);
  QpdfChecks(out);

  auto text = testsupport::Run({"pdftotext", out, "-"});
  EXPECT_NE(text.out.find("Z\xC3\xBCrich Gen\xC3\xA8ve"), std::string::npos) << text.out;
  std::string facts = Describe(out, "describe_merge.py");
  EXPECT_NE(facts.find("acroform no\n"), std::string::npos) << facts;
  EXPECT_NE(facts.find("widgets 0\n"), std::string::npos) << facts;

  auto before = Render(input, dir / "before");
  auto after = Render(out, dir / "after");
  EXPECT_LT(DifferentPixels(before, after), before.size() / 5000);
}

}  // namespace
