// Document scripts through the Forms table's script call: the script's
// value, failures as the call's answer (logged, nothing raised, nothing
// crashed), and the page number carried to the document's page view.
#include <gtest/gtest.h>

#include <string>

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
      "var = ;",                                   // syntax error
      "throw new Error('stop here');",             // thrown
      "undefinedThing.call();",                    // reference error
      "this.deletePages(0, 4);",                   // every page
      "(function f() { f(); })();",                // runaway recursion
      "var s = 'x'; while (true) s = s + s;",      // memory
      "this.getField('none').value = 1;",          // no such field: null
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

}  // namespace
