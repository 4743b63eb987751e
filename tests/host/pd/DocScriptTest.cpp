// Document scripts through the Forms table's script call: the script's
// value, failures as the call's answer (logged, nothing raised, nothing
// crashed), and the page number carried to the document's page view.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "../RaisedCode.h"
#include "TestSupport.h"
#include "av/HostApp.h"
#include "core/FileSys.h"
#include "core/HostImpl.h"

using namespace hostimpl;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

class DocScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::CloseAllDocuments();
    testsupport::MakePdf(dir / "five.pdf", 5);
    testsupport::MakePdf(dir / "three.pdf", 3);
    host::SetHostLogPath(dir / "host.log");
  }
  void TearDown() override {
    host::CloseAllDocuments();
    host::SetHostLogPath("");
  }
  static PDDoc Open(const std::string& path) {
    ASPathName p = host::MakePath(path);
    PDDoc d = PDDocOpen(p, nullptr, nullptr, true);
    ASFileSysReleasePath(nullptr, p);
    return d;
  }
  static void SaveAs(PDDoc doc, const std::string& path) {
    ASPathName p = host::MakePath(path);
    PDDocSave(doc, PDSaveFull | PDSaveCopy, p, nullptr, nullptr, nullptr);
    ASFileSysReleasePath(nullptr, p);
  }
  // Opened as the host program opens files: the last one is active.
  static PDDoc OpenActive(const std::string& path) {
    PDDoc d = Open(path);
    host::AddOpenDocument(d);
    return d;
  }
  // The script's value, "<undefined>" when it has none, "<failed>" when
  // the call answered false.
  static std::string Eval(PDDoc doc, const char* script) {
    char* value = nullptr;
    if (!AFExecuteThisScript(doc, script, &value)) return value ? "<value on failure>" : "<failed>";
    std::string text = value ? value : "<undefined>";
    ASfree(value);
    return text;
  }

  TempDir dir;
};

TEST_F(DocScriptTest, AnswersTheScriptsValue) {
  PDDoc doc = Open(dir / "five.pdf");
  EXPECT_EQ(Eval(doc, "this.numPages * 2"), "10");
  EXPECT_EQ(Eval(doc, "this.title = 'Report'; this.info.Title"), "Report");
  EXPECT_EQ(Eval(doc, "var x = 1;"), "<undefined>");
  EXPECT_TRUE(AFExecuteThisScript(doc, "1", nullptr));  // value not wanted
  PDDocClose(doc);

  EXPECT_EQ(RaisedCode([] { AFExecuteThisScript(nullptr, "1", nullptr); }), genErrBadParm);
}

TEST_F(DocScriptTest, FailingScriptsAnswerFalseAndLeaveTheDocument) {
  const char* failing[] = {
      "var = ;",                               // syntax error
      "throw new Error('stop here');",         // thrown
      "undefinedThing.call();",                // reference error
      "this.deletePages(0, 4);",               // every page
      "(function f() { f(); })();",            // runaway recursion
      "var s = 'x'; while (true) s = s + s;",  // memory
      "this.getField('none').value = 1;",      // no such field: null
  };
  PDDoc doc = Open(dir / "five.pdf");
  for (const char* script : failing) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Eval(doc, script), "<failed>");
    EXPECT_EQ(PDDocGetNumPages(doc), 5);
  }
  PDDocClose(doc);
  std::string log = ReadFile(dir / "host.log");
  EXPECT_NE(log.find("script error: "), std::string::npos) << log;
  EXPECT_NE(log.find("stop here"), std::string::npos) << log;
}

TEST_F(DocScriptTest, PageNumberIsThePageViewsWhenTheDocumentHasOne) {
  PDDoc active = OpenActive(dir / "five.pdf");
  AVPageView view = AVDocGetPageView(AVAppGetActiveDoc());
  ASSERT_EQ(AVPageViewGetPageNum(view), 0);

  AVPageViewGoTo(view, 1);
  EXPECT_EQ(Eval(active, "this.pageNum"), "1");
  EXPECT_EQ(Eval(active, "this.pageNum = 4; this.pageNum"), "4");
  EXPECT_EQ(AVPageViewGetPageNum(view), 4);
  // Pages outside the document are ignored, also in the view.
  for (const char* outside : {"this.pageNum = 5", "this.pageNum = -1"}) {
    EXPECT_TRUE(AFExecuteThisScript(active, outside, nullptr)) << outside;
    EXPECT_EQ(AVPageViewGetPageNum(view), 4) << outside;
  }
  // Deleting the page shown goes back to the first page.
  EXPECT_EQ(Eval(active, "this.deletePages(3, 4); this.pageNum"), "0");
  EXPECT_EQ(AVPageViewGetPageNum(view), 0);

  // A document without a view keeps its page to the script; the active
  // view stays where it is.
  AVPageViewGoTo(view, 2);
  PDDoc other = Open(dir / "three.pdf");
  EXPECT_EQ(Eval(other, "this.pageNum = 1; this.pageNum"), "1");
  EXPECT_EQ(AVPageViewGetPageNum(view), 2);
  PDDocClose(other);

  // A document opened after the active one closed starts on its first
  // page, whatever the old view showed.
  host::CloseAllDocuments();
  OpenActive(dir / "three.pdf");
  EXPECT_EQ(AVPageViewGetPageNum(AVDocGetPageView(AVAppGetActiveDoc())), 0);
}

// flattenPages on the hand-written link-and-form file: page by page the
// widgets and a note with an appearance become content, with the note's
// popup; links and a note without appearance stay; fields leave the form
// as their last widget goes, and the form goes with the last field.
TEST_F(DocScriptTest, FlattenPagesTurnsAnnotationsIntoContent) {
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/link_form_fixtures.py", dir.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  PDDoc doc = Open(dir / "linked.pdf");
  ASSERT_NE(doc, nullptr);
  // Page 1: three links, the field "name" (no appearance), the first
  // widget of "shared", a second note drawn with that widget's look, and a
  // note without appearance with its popup.
  PDPage first = PDDocAcquirePage(doc, 0);
  CosObj widgetLook = CosDictGetKeyString(CosDictGetKeyString(PDAnnotGetCosObj(PDPageGetAnnot(first, 4)), "AP"), "N");
  CosObj note = PDAnnotGetCosObj(PDPageGetAnnot(first, 5));
  CosObj look = CosNewDict(PDDocGetCosDoc(doc), false, 1);
  CosDictPutKeyString(look, "N", widgetLook);
  CosDictPutKeyString(note, "AP", look);
  auto subtypes = [&](int page) {
    PDPage p = PDDocAcquirePage(doc, page);
    std::string out;
    for (int i = 0; i < PDPageGetNumAnnots(p); ++i)
      out += std::string(ASAtomGetString(PDAnnotGetSubtype(PDPageGetAnnot(p, i)))) + " ";
    PDPageRelease(p);
    return out;
  };
  PDPageRelease(first);

  EXPECT_EQ(Eval(doc, "this.flattenPages(0)"), "<undefined>");
  EXPECT_EQ(subtypes(0), "Link Link Link ");
  EXPECT_EQ(subtypes(1), "Widget Link ");
  EXPECT_EQ(Eval(doc, "this.numFields + ' ' + this.getNthFieldName(0)"), "2 shared");
  std::string half = dir / "half.pdf";
  SaveAs(doc, half);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", half}).status, 0);
  auto facts =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/describe_merge.py", half});
  EXPECT_EQ(facts.out, "dest third@3\nacroform yes\nfield shared=S\nfield button=\nwidgets 2\n");

  EXPECT_EQ(Eval(doc, "this.flattenPages({nStart: 1, nEnd: 2})"), "<undefined>");
  EXPECT_EQ(Eval(doc, "this.flattenPages(3)"), "<failed>");  // no page 4
  std::string flat = dir / "flat.pdf";
  SaveAs(doc, flat);
  PDDocClose(doc);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", flat}).status, 0);
  facts =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/describe_merge.py", flat});
  EXPECT_EQ(facts.out, "dest third@3\nacroform no\nwidgets 0\n");
  // The words of each page, sorted: the field values a viewer showed, made
  // from the form's values ("Alice", "S" on pages 1 and 2), now are page
  // text, and the note shows the widget's "S" once more.
  auto words = [](const std::string& pdf) {
    std::string text = testsupport::Run({"pdftotext", pdf, "-"}).out, out;
    std::istringstream pages(text);
    for (std::string page; std::getline(pages, page, '\f');) {
      std::istringstream in(page);
      std::vector<std::string> list{std::istream_iterator<std::string>(in), {}};
      std::sort(list.begin(), list.end());
      for (const std::string& w : list) out += w + " ";
      out += "| ";
    }
    return out;
  };
  EXPECT_EQ(words(dir / "linked.pdf"), "1 Alice Page S | 2 Page S | 3 Page | ");
  EXPECT_EQ(words(flat), "1 Alice Page S S | 2 Page S | 3 Page | ");
}

}  // namespace
