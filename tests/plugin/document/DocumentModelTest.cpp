// The document model on real files: pages and boxes against pdfinfo,
// Unicode information, catalog copies, named destinations, form fields,
// the Cos dump, saving (checked with qpdf) and damaged input.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/Geometry.h"
#include "document/NamedDestinations.h"
#include "document/TextConversion.h"
#include "frame/AnsiEntryPoints.h"
#include "selection/PageLabelsFromText.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Opens a generated three-page PDF anew for each test and checks what the document model reports,
// changes and saves. Results are compared with pdfinfo and qpdf, with known values of the fixture,
// or by opening the saved file again in a second document. Tests may alter the open document
// freely, since they save to other paths and the teardown checks that the input kept its bytes.
// The suites at the end cover geometry and text helpers, which need no document; among them only
// the UTF-16 test loads the plug-in.
class DocumentModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    fixture = dir / "fixture.pdf";
    // The script writes the fixture into this test's own folder, so the tests share no file.
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/plugin/document/make_fixture.py", fixture});
    ASSERT_EQ(r.status, 0) << r.err;
    // Taken before the document is opened, so a change made by opening alone would show up too.
    original = ReadFile(fixture);
    ASSERT_TRUE(doc.Open(ToWide(CStringA(fixture.c_str()))));
  }
  // Runs after a failed assertion as well. The document is closed before the comparison, so
  // whatever closing does to the file is covered.
  void TearDown() override {
    doc.Close();
    EXPECT_EQ(ReadFile(fixture), original) << "the input file changed";
  }
  // Members are destroyed in reverse order, so the document goes before the folder object that its
  // file lies in.
  TempDir dir;
  std::string fixture, original;
  CAcrobatDoc doc;
};

// Fixed numbers hold 65536 steps per point: 39321600 is 600.0.
double Pt(ASFixed f) { return f / 65536.0; }

TEST_F(DocumentModelTest, PagesBoxesAndRotationAgreeWithPdfinfo) {
  auto info = testsupport::Run({"pdfinfo", "-box", "-f", "1", "-l", "3", fixture});
  ASSERT_EQ(info.status, 0);
  ASSERT_EQ(doc.GetPageCount(), 3);
  std::istringstream lines(info.out);
  std::string line;
  int checked = 0;
  while (std::getline(lines, line)) {
    int page;
    char box[16];
    double l, b, r, t;
    // The width 15 leaves room for the terminator in box. Size and rotation lines of pdfinfo also
    // begin with "Page" and a number, but they yield fewer than six values and are skipped.
    if (std::sscanf(line.c_str(), "Page %d %15[A-Za-z]: %lf %lf %lf %lf", &page, box, &l, &b, &r, &t) != 6) continue;
    // pdfinfo lists further boxes for each page; these two are the ones compared.
    if (std::string(box) != "MediaBox" && std::string(box) != "CropBox") continue;
    // pdfinfo counts pages from 1 and the library from 0. An acquired page has to be released, as
    // at the end of the loop.
    PDPage p = PDDocAcquirePage(doc.GetPDDoc(), page - 1);
    ASFixedRect rect;
    if (std::string(box) == "MediaBox") PDPageGetMediaBox(p, &rect);
    else PDPageGetCropBox(p, &rect);
    EXPECT_NEAR(Pt(rect.left), l, 0.01) << line;
    EXPECT_NEAR(Pt(rect.bottom), b, 0.01) << line;
    EXPECT_NEAR(Pt(rect.right), r, 0.01) << line;
    EXPECT_NEAR(Pt(rect.top), t, 0.01) << line;
    PDPageRelease(p);
    ++checked;
  }
  // Three pages with two boxes each. Without this count the test would pass if no line of the
  // output had matched.
  EXPECT_EQ(checked, 6);
  PDPage rotated = PDDocAcquirePage(doc.GetPDDoc(), 1);
  EXPECT_EQ(PDPageGetRotate(rotated), 90);
  EXPECT_EQ(PDPageGetNumber(rotated), 1);
  PDPageRelease(rotated);
}

TEST_F(DocumentModelTest, FactsOfTheDocument) {
  CStringW id;
  ASSERT_TRUE(doc.GetDocumentID(id));
  EXPECT_EQ(id, CStringW(u"ab0ff"));
  ASInt16 major, minor;
  ASSERT_TRUE(doc.GetPDFVersion(major, minor));
  EXPECT_EQ(major, 1);
  EXPECT_EQ(minor, 6);
  EXPECT_EQ(doc.GetFileSize(), static_cast<long long>(original.size()));
  CStringW name;
  // The false leaves out the extension: fixture.pdf gives "fixture".
  EXPECT_TRUE(doc.GetFileName(name, false));
  EXPECT_EQ(name, CStringW(u"fixture"));
  EXPECT_EQ(doc.RequestDocPermission(PDPermReqOprModify), 0);
  EXPECT_TRUE(doc.IsPageCopyAllowed());
  // An object that never opened a file answers -1 to a permission request, and copying counts as
  // not allowed.
  CAcrobatDoc empty;
  EXPECT_EQ(empty.RequestPagePermission(PDPermReqOprAccessible), -1);
  EXPECT_FALSE(empty.IsPageCopyAllowed());
}

TEST_F(DocumentModelTest, UnicodeInfoSurvivesACopyIntoANewDocument) {
  CStringW title;
  ASSERT_TRUE(doc.GetInfoText("Title", title));
  EXPECT_EQ(title, CStringW(u"\u0416\u65e5\u672c"));
  CStringW absent;
  EXPECT_FALSE(doc.GetInfoText("Subject", absent));

  CAcrobatDoc out;
  ASSERT_TRUE(out.CreateNew());
  // Set before the copy, so the check for "hand" shows that the source's value replaces one
  // already there.
  ASSERT_TRUE(out.SetInfoString("Creator", "mine"));
  ASSERT_TRUE(out.CopyInfoAndCatalogFrom(doc));
  CStringW creator;
  out.GetInfoText("Creator", creator);
  EXPECT_EQ(creator, CStringW(u"hand"));
  CStringW copied;
  ASSERT_TRUE(out.GetInfoText("Title", copied));
  EXPECT_EQ(copied, title);
  // Lang and the XMP packet come along; the open action, which leads to a
  // source page, does not.
  CosObj catalog = out.GetCatalog();
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(catalog, "Lang")), CosString);
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(catalog, "Metadata")), CosStream);
  // A key that is not in the dictionary reads as a null object, so this is the test for its
  // absence.
  EXPECT_EQ(CosObjGetType(CosDictGetKeyString(catalog, "OpenAction")), CosNull);
  ASText xmp = PDDocGetXAPMetadata(out.GetPDDoc());
  ASSERT_NE(xmp, nullptr);
  EXPECT_NE(ToNarrow(ASTextToCString(xmp)).Find("xmpmeta"), -1);
  // The caller owns the text that the metadata call returned.
  ASTextDestroy(xmp);
}

TEST_F(DocumentModelTest, SavedDocumentPassesQpdfAndKeepsInfo) {
  CDocumentProperties props;
  props.m_title = u"Report \u00e9t\u00e9";
  props.m_author = u"Bo";
  doc.SetDocumentProperties(props);
  // The index is zero-based and numbering starts again at 1 where the prefix begins. Index 1
  // becomes App-1 and index 2 App-2, while index 0 keeps its plain "1".
  ASSERT_TRUE(SetPageLabelPrefix(doc, 1, u"App-"));
  // Neither folder exists yet, so saving has to create both.
  std::string target = dir / "deep/er/out.pdf";
  ASSERT_TRUE(doc.SaveAs(ToWide(CStringA(target.c_str()))));
  auto check = testsupport::Run({"qpdf", "--check", target});
  EXPECT_EQ(check.status, 0) << check.out << check.err;
  auto info = testsupport::Run({"pdfinfo", target});
  EXPECT_NE(info.out.find("Pages:           3"), std::string::npos) << info.out;
  EXPECT_NE(info.out.find("Author:          Bo"), std::string::npos) << info.out;
  // Text beyond ASCII reaches other readers as the same characters.
  EXPECT_NE(info.out.find("Title:           Report \xC3\xA9t\xC3\xA9\n"), std::string::npos) << info.out;
  // Read back through a second document, so the labels come from the file and not from the memory
  // of the first.
  CAcrobatDoc reread;
  ASSERT_TRUE(reread.Open(ToWide(CStringA(target.c_str()))));
  CStringW label;
  ASSERT_TRUE(reread.GetPageLabel(2, label));
  EXPECT_EQ(label, CStringW(u"App-2"));
  ASSERT_TRUE(reread.GetPageLabel(0, label));
  EXPECT_EQ(label, CStringW(u"1"));
  CStringW subject;
  EXPECT_FALSE(reread.GetInfoText("Subject", subject));  // written empty
}

TEST_F(DocumentModelTest, NamedDestinationsInBothKeyForms) {
  PDDoc pd = doc.GetPDDoc();
  // Starts as a null object and is filled by the lookup.
  PDViewDestination dest = CosNewNull();
  // "Chap1" is stored as PDFDocEncoding: the wide lookup falls back to it.
  EXPECT_TRUE(FindNamedDestinationW(pd, u"Chap1", dest));
  // The last argument decides whether the PDFDocEncoding form of the key is tried after the wide
  // one. With false, a key stored in the narrow form is not found.
  EXPECT_FALSE(HasNamedDestination(pd, u"Chap1", false));
  EXPECT_TRUE(HasNamedDestination(pd, u"Chap1", true));
  EXPECT_TRUE(HasNamedDestination(pd, u"\u00dcn\u00ef", false));
  EXPECT_FALSE(HasNamedDestination(pd, u"Nul", true));
  EXPECT_FALSE(HasNamedDestination(pd, u"missing", true));
  EXPECT_TRUE(IsNamedDestinationAt(pd, u"\u00dcn\u00ef",
                                   PDViewDestCreate(pd, nullptr, ASAtomFromString("Fit"), nullptr, 0, 0)));

  // XYZ with zoom 0 compares tops only.
  ASFixedRect a{Int32ToFixed(10), Int32ToFixed(700), 0, 0}, b{Int32ToFixed(99), Int32ToFixed(700), 0, 0};
  EXPECT_TRUE(CompareViewDestinations(pd, PDViewDestCreate(pd, nullptr, ASAtomFromString("XYZ"), &a, 0, 1),
                                      PDViewDestCreate(pd, nullptr, ASAtomFromString("XYZ"), &b, 0, 1)));
  // With a zoom of 2 the left edge counts too, so the same two rectangles are now different
  // places.
  EXPECT_FALSE(CompareViewDestinations(pd,
                                       PDViewDestCreate(pd, nullptr, ASAtomFromString("XYZ"), &a, Int32ToFixed(2), 1),
                                       PDViewDestCreate(pd, nullptr, ASAtomFromString("XYZ"), &b, Int32ToFixed(2), 1)));

  // An empty name is refused and makes no tree.
  CAcrobatDoc out;
  ASSERT_TRUE(out.CreateNew());
  // The destination is a usable one from the fixture, so the empty name is what the refusal rests
  // on.
  EXPECT_FALSE(AddNamedDestination(out.GetPDDoc(), u"", dest, false));
  EXPECT_FALSE(PDNameTreeIsValid(PDDocGetNameTree(out.GetPDDoc(), ASAtomFromString("Dests"))));
}

// One run of link conversion names destinations from a base: the base, or
// the base with a counter until the name is free or already leads to the
// same place (names already in the document count); a place met again gets
// the name it got before, whatever base its link offers.
TEST_F(DocumentModelTest, DestinationNamesOfOneRun) {
  PDDoc pd = doc.GetPDDoc();
  ASAtom fit = ASAtomFromString("Fit"), xyz = ASAtomFromString("XYZ");
  // "Go" leads to page 0 and "Go_1" to page 1 before the run starts. A link to page 1 based on
  // "Go" passes over "Go" and settles on "Go_1"; a link to page 2 finds both taken and gets
  // "Go_2".
  ASSERT_TRUE(AddNamedDestination(pd, u"Go", PDViewDestCreate(pd, nullptr, fit, nullptr, 0, 0), false));
  ASSERT_TRUE(AddNamedDestination(pd, u"Go_1", PDViewDestCreate(pd, nullptr, fit, nullptr, 0, 1), false));
  ASFixedRect left10{Int32ToFixed(10), Int32ToFixed(700), 0, 0}, left99{Int32ToFixed(99), Int32ToFixed(700), 0, 0};
  ASFixedRect top500{0, Int32ToFixed(500), 0, 0};
  struct Case {
    const char16_t* base;
    ASAtom fit;
    const ASFixedRect* rect;
    int page;
    const char16_t* name;
  } cases[] = {
      {u"Go", fit, nullptr, 1, u"Go_1"},     // taken, leads elsewhere, then found
      {u"Go", fit, nullptr, 2, u"Go_2"},     // free: added
      {u"Go", fit, nullptr, 0, u"Go"},       // the base itself leads there
      {u"Go", fit, nullptr, 2, u"Go_2"},     // met again
      {u"Go", xyz, &left10, 2, u"Go_3"},     // same page, another place
      {u"Go", xyz, &left99, 2, u"Go_3"},     // at zoom 0 only the top tells places apart
      {u"Other", fit, nullptr, 2, u"Go_2"},  // one place, one name, whatever the link says
      {u"Other", xyz, &top500, 2, u"Other"}, {u"Go", fit, nullptr, 1, u"Go_1"},
  };
  // One object for all cases, because it remembers the names given. The order of the table
  // matters: "Other" for page 2 yields "Go_2" since an earlier case named that place.
  CDestinationNames names;
  for (const Case& c : cases) {
    PDViewDestination here = PDViewDestCreate(pd, nullptr, c.fit, c.rect, 0, c.page);
    EXPECT_EQ(names.NameFor(pd, c.base, here), CStringW(c.name))
        << ToNarrow(CStringW(c.base)).GetString() << " " << c.page;
    // The returned name must also exist in the document and lead there; a right-looking string is
    // not enough.
    EXPECT_TRUE(IsNamedDestinationAt(pd, c.name, here)) << ToNarrow(CStringW(c.name)).GetString();
  }
  // No spare names were left behind: places met again did not push the counter on.
  EXPECT_FALSE(HasNamedDestination(pd, u"Go_4", true));
  EXPECT_FALSE(HasNamedDestination(pd, u"Other_1", true));
}

TEST_F(DocumentModelTest, AddedDestinationsAreFoundAfterSaving) {
  PDDoc pd = doc.GetPDDoc();
  // Added out of alphabetical order and with a name beyond ASCII. Name trees are searched by
  // sorted keys, so a wrong place in the tree would make a name impossible to find.
  for (const char16_t* name : {u"zeta", u"alpha", u"\u65e5\u672c", u"mid"})
    ASSERT_TRUE(
        AddNamedDestination(pd, name, PDViewDestCreate(pd, nullptr, ASAtomFromString("Fit"), nullptr, 0, 2), false));
  // The last argument stores the key in its narrow form, which is why it is looked up through the
  // narrow call after saving.
  ASSERT_TRUE(
      AddNamedDestination(pd, u"narrow", PDViewDestCreate(pd, nullptr, ASAtomFromString("Fit"), nullptr, 0, 2), true));
  std::string target = dir / "dests.pdf";
  ASSERT_TRUE(doc.SaveToPath(ToWide(CStringA(target.c_str())), false));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", target}).status, 0);
  CAcrobatDoc reread;
  ASSERT_TRUE(reread.Open(ToWide(CStringA(target.c_str()))));
  // The last name came with the fixture; adding others must not lose it.
  for (const char16_t* name : {u"zeta", u"alpha", u"\u65e5\u672c", u"mid", u"\u00dcn\u00ef"})
    EXPECT_TRUE(HasNamedDestination(reread.GetPDDoc(), name, false)) << ToNarrow(CStringW(name)).GetString();
  EXPECT_TRUE(HasNamedDestinationA(reread.GetPDDoc(), "narrow"));
  EXPECT_TRUE(HasNamedDestinationA(reread.GetPDDoc(), "Chap1"));
}

TEST_F(DocumentModelTest, FormFieldsListTheTerminalKids) {
  CArray<CFormField, const CFormField&> fields;
  ASSERT_TRUE(doc.GetFormFields(fields));
  // The parent "grp" is not an entry of its own. It shows up as the prefix of its two kids.
  ASSERT_EQ(fields.GetSize(), 2);
  EXPECT_EQ(fields[0].m_name, CStringA("grp.a"));
  EXPECT_EQ(fields[0].m_value, CStringW(u"alpha"));
  EXPECT_EQ(fields[0].m_maxLength, 8);
  EXPECT_STREQ(ASAtomGetString(fields[0].m_type), "Tx");  // inherited from the parent
  // Field names are held as UTF-8, so a Cyrillic letter takes two bytes here.
  EXPECT_EQ(fields[1].m_name, CStringA("grp.\xD0\xB1"));
  EXPECT_EQ(fields[1].m_defaultValue, CStringA("d"));
  CAcrobatDoc empty;
  ASSERT_TRUE(empty.CreateNew());
  // The array still holds two entries from the first call. A document without a form returns false
  // and also empties it.
  EXPECT_FALSE(empty.GetFormFields(fields));
  EXPECT_EQ(fields.GetSize(), 0);
}

TEST_F(DocumentModelTest, CosDumpOfASelfReferringObject) {
  // The dictionary contains a reference to itself, so a dump that followed each reference would
  // not end.
  CosObj self = CosDictGetKeyString(doc.GetCatalog(), "Self");
  CStringA xml;
  ASSERT_TRUE(CosTreeToXML(self, xml, true, nullptr));
  std::string s = xml.GetStdString();
  EXPECT_NE(s.find("<element type=\"int\" indirect=\"false\" id=\"0\" value=\"5\" key=\"Count\"></element>\r\n"),
            std::string::npos)
      << s;
  // String values are written as Base64, so bytes that XML cannot hold do no harm: "abc" becomes
  // YWJj.
  EXPECT_NE(s.find("value=\"YWJj\" key=\"S\""), std::string::npos);
  EXPECT_NE(s.find("value=\"1.500000\" key=\"F\""), std::string::npos);
  EXPECT_NE(s.find("value=\"N x\" key=\"Name\""), std::string::npos);
  // The inner reference to itself has its id and no children.
  EXPECT_NE(s.find("<element type=\"dict\" indirect=\"true\" id=\"16\" value=\"\" key=\"Me\"></element>"),
            std::string::npos)
      << s;
  // A page is written by number with its rotation and crop box.
  CStringA page;
  ASSERT_TRUE(CosTreeToXML(PDPageGetCosObj(PDDocAcquirePage(doc.GetPDDoc(), 1)), page, true, nullptr));
  // The page number in the dump is zero-based, so the second page has the value 1.
  EXPECT_NE(page.Find("value=\"1\"><rotation key=\"Rotation\" angle=\"90\" />"), -1) << page.GetString();
  EXPECT_NE(page.Find("left=\"50.000000\" right=\"400.000000\" top=\"700.000000\" bottom=\"60.000000\""), -1);
}

TEST_F(DocumentModelTest, ExtractedTextsOfCosValues) {
  CosDoc cos = doc.GetCosDoc();
  CosObj title = CosDictGetKeyString(CosDocGetInfoDict(cos), "Title");
  CStringA narrow;
  ASSERT_TRUE(CosStringToTextA(NewCosTextString(cos, u"Ab"), narrow, false, false));
  EXPECT_EQ(narrow.GetLength(), 2);  // stops at the first zero byte: after the byte-order mark
  // The third argument asks for UTF-8: the three characters of the title become 2 + 3 + 3 = 8
  // bytes.
  ASSERT_TRUE(CosStringToTextA(title, narrow, true, false));
  EXPECT_EQ(narrow, CStringA("\xD0\x96\xE6\x97\xA5\xE6\x9C\xAC"));
  CStringW wide;
  ASSERT_TRUE(CosStringOrNameToText(title, wide, false, false));
  EXPECT_EQ(wide, CStringW(u"\u0416\u65e5\u672c"));
  CosObj text = NewCosTextString(cos, u"Ab");
  ASTArraySize n = 0;
  // The length comes back separately, because UTF-16 text has zero bytes inside and cannot be
  // measured as a C string.
  const char* bytes = CosStringValue(text, &n);
  EXPECT_EQ(std::string(bytes, n), std::string("\xFE\xFF\0A\0b", 6));
  ASSERT_TRUE(CosStreamToText(CosDictGetKeyString(doc.GetCatalog(), "Metadata"), wide, false, true));
  EXPECT_NE(ToNarrow(wide).Find("xpacket"), -1);
}

TEST_F(DocumentModelTest, DamagedCopiesOpenRepairedOrFailCleanly) {
  // A wrong stream length and a broken cross-reference table.
  std::string damaged = original;
  // Both texts are ten characters long, so the offsets of all later objects stay the same and the
  // wrong length is the sole damage here.
  damaged.replace(damaged.find("/Length 35"), 10, "/Length 99");
  size_t xref = damaged.rfind("startxref\n");
  // The word and its line break take 10 characters, so the offset behind them is what gets
  // replaced. 12 does not lead to the cross-reference table.
  damaged.replace(xref + 10, damaged.find('\n', xref + 10) - (xref + 10), "12");
  std::string path = dir / "damaged.pdf";
  testsupport::WriteFile(path, damaged);
  CAcrobatDoc repaired;
  ASSERT_TRUE(repaired.Open(ToWide(CStringA(path.c_str()))));
  EXPECT_EQ(repaired.GetPageCount(), 3);
  EXPECT_TRUE(repaired.GetDocFlags() & PDDocWasRepaired);
  // The repair takes place in memory; opening must not write it back to the file.
  EXPECT_EQ(ReadFile(path), damaged);
  repaired.Close();

  std::string notPdf = dir / "text.pdf";
  testsupport::WriteFile(notPdf, "just text\n");
  CAcrobatDoc bad;
  bad.SetKeepOpen(true);
  EXPECT_FALSE(bad.Open(ToWide(CStringA(notPdf.c_str()))));
  EXPECT_EQ(bad.GetPDDoc(), nullptr);
  // Set again, so the check after the next call depends on the missing file alone and not on what
  // the failed open before it did to the flag.
  bad.SetKeepOpen(true);
  EXPECT_FALSE(bad.Open(u"/no/such/file.pdf"));
  EXPECT_TRUE(bad.KeepsOpen());  // a missing file leaves the flag alone
  EXPECT_FALSE(bad.SaveAs(u"/tmp/x.pdf"));
  // Exactly one entry: the two failed opens left nothing in the log, and saving without a document
  // left its message.
  ASSERT_EQ(bad.GetMessageLog().GetSize(), 1);
  EXPECT_EQ(bad.GetMessageLog()[0], CStringW(u"SaveAs() failed, input document is invalid."));
}

TEST(GeometryTest, PaperSizeNames) {
  // A4 has fractions of a point and needs the tolerance of 1. The inch sizes are whole points, 17
  // * 72 = 1224 and 22 * 72 = 1584, so they must match with 0.
  struct Case {
    double w, h;
    int tolerance;
    const char* name;
  } cases[] = {
      {595.3, 841.9, 1, "A4 (210 x 297 mm)"},           {841.9, 595.3, 1, "A4 (210 x 297 mm) Landscape"},
      {1224, 1584, 0, "ANSI C (17 x 22 in)"},  // stored upright, found exactly
      {1584, 1224, 0, "ANSI C (17 x 22 in) Landscape"}, {864, 648, 0, "Arch A (12 x 9 in) Landscape"},
      {500, 500, 0, "Custom Size (6.9 x 6.9 in)"},
  };
  for (const Case& c : cases) {
    // The order is left, top, right, bottom, so the height comes before the width.
    ASFixedRect r{0, static_cast<ASFixed>(c.h * 65536), static_cast<ASFixed>(c.w * 65536), 0};
    CStringW name;
    GetPaperSizeName(r, c.tolerance, name);
    EXPECT_EQ(ToNarrow(name), CStringA(c.name)) << c.w << "x" << c.h;
  }
  // The largest box a file can give rounds up to 32768 points, not past the
  // top of the range into a negative width.
  ASFixedRect largest{0, kASMAXFixed, kASMAXFixed, 0};
  CStringW name;
  GetPaperSizeName(largest, 0, name);
  // 32768 / 72 is 455.11, printed with one decimal.
  EXPECT_EQ(ToNarrow(name), CStringA("Custom Size (455.1 x 455.1 in)"));
  EXPECT_EQ(FindNearestPaperSize(0, 0, 0), 9);
  EXPECT_EQ(GetPaperSizeCount(), 22);
}

TEST(GeometryTest, UnitsAndMatrices) {
  EXPECT_DOUBLE_EQ(PointsToUnits(72, 2), 1.0);
  EXPECT_DOUBLE_EQ(PointsToUnits(72, 0), 25.4);
  EXPECT_DOUBLE_EQ(UnitsToPoints(25.4, 0), 72.0);
  // The factor for centimetres is the rounded 28.35, so the result is exact for that number and
  // not for 72 / 2.54.
  EXPECT_DOUBLE_EQ(UnitsToPoints(1, 1), 28.35);
  EXPECT_DOUBLE_EQ(MillimetersToUnits(12.34, 1), 1.234);
  // An index outside the table gives a placeholder text instead of reading past its end.
  EXPECT_STREQ(GetUnitName(7), "??");
  ASFixedRect page{0, Int32ToFixed(792), Int32ToFixed(612), 0}, view{0, 0, Int32ToFixed(306), Int32ToFixed(600)};
  ASFixedMatrix m;
  ASSERT_TRUE(GetPageToViewMatrix(view, page, 0, m));
  // The width allows 306 / 612 = 0.5 and the height 600 / 792, about 0.76. The smaller one is used
  // for both axes, so the page fits and keeps its shape.
  EXPECT_EQ(m.a, fixedOne / 2);
  // Negative because page coordinates grow upwards and view coordinates downwards.
  EXPECT_EQ(m.d, -fixedOne / 2);
  EXPECT_EQ(m.h, 0);
  EXPECT_EQ(m.v, Int32ToFixed(396));  // the page's top (792) lands on the view's top (0)
  // A rotation of 45 degrees has no matrix here and is refused.
  EXPECT_FALSE(GetPageToViewMatrix(view, page, 45, m));
  ASFixedRect word{Int32ToFixed(10), Int32ToFixed(20), Int32ToFixed(20), Int32ToFixed(10)};
  ASFixedRect area{0, Int32ToFixed(500), Int32ToFixed(500), 0};
  // The word lies wholly inside the area, which gives the full ratio.
  EXPECT_DOUBLE_EQ(GetRectOverlapRatio(word, area), 1.0);
  // This one is far above the word, but its span of 15 to 30 overlaps the word's 10 to 20. The gap
  // is horizontal only, so it is 0.
  ASFixedRect far{Int32ToFixed(15), Int32ToFixed(900), Int32ToFixed(30), Int32ToFixed(800)};
  EXPECT_DOUBLE_EQ(GetHorizontalGap(word, far), 0.0);
}

TEST(TextConversionTest, RelativePaths) {
  // Each leading ".." takes one folder off the base, so C:\x\y loses y, while a "." is kept as
  // written. A share loses its two leading backslashes. With a base that starts with "/", the
  // backslashes of the link become slashes.
  struct Case {
    const char16_t* relative;
    const char16_t* base;
    const char16_t* result;
  } cases[] = {
      {u"..\\b\\c.pdf", u"C:\\x\\y", u"C:\\x\\b\\c.pdf"},
      {u".\\c.pdf", u"C:\\x", u"C:\\x\\.\\c.pdf"},
      {u"c.pdf", u"\\\\server\\share", u"server\\share\\c.pdf"},
      {u"..\\..\\..\\..\\etc\\passwd", u"C:\\x", u"etc\\passwd"},  // never climbs above the root
      // A base from the root: the link's ".." leaves the document's folder,
      // not the whole base.
      {u"..\\b\\c.pdf", u"/home/me/docs/", u"/home/me/b/c.pdf"},
      {u"sub\\c.pdf", u"/home/me/docs", u"/home/me/docs/sub/c.pdf"},
      {u"..\\..\\..\\..\\etc\\passwd", u"/x", u"/etc/passwd"},
      {u"", u"", u""},
  };
  // The caller supplies the buffer, which has to hold kResolvePathBufferChars characters.
  std::vector<char16_t> out(kResolvePathBufferChars);
  for (const Case& c : cases)
    EXPECT_EQ(CStringW(ResolveRelativePath(c.relative, out.data(), c.base)), CStringW(c.result));
  // Longer than the buffer on purpose: the result is cut one short of its size, which leaves room
  // for the terminator.
  std::u16string huge(40000, u'a');
  ResolveRelativePath(huge.c_str(), out.data(), u"C:");
  EXPECT_EQ(std::char_traits<char16_t>::length(out.data()), static_cast<size_t>(kResolvePathBufferChars - 1));
}

TEST(TextConversionTest, Utf16WithByteOrderMark) {
  // A plain test without the fixture class has to load the plug-in itself, before the library's
  // memory functions are used.
  ASSERT_TRUE(LoadPluginInProcess());
  ASInt32 length = 0;
  char* bytes = ToUtf16BEWithBOM(u"Ab", 2, length);
  // Two bytes of mark and two for each of the two characters. The two zero bytes that end the text
  // are written but not counted, which is why the next check looks at 8.
  EXPECT_EQ(length, 6);
  EXPECT_EQ(std::string(bytes, 8), std::string("\xFE\xFF\0A\0b\0\0", 8));
  // The buffer belongs to the caller and has to go back through the library's own free function.
  ASfree(bytes);
  CByteArray data;
  for (char c : std::string("abc")) data.Add(static_cast<BYTE>(c));
  CStringA base64;
  Base64EncodeBytes(data, base64);
  EXPECT_EQ(base64, CStringA("YWJj"));
}

}  // namespace
