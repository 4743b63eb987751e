// The host's own batch commands run on documents: scripts, file-size
// reduction, text recognition without its program, watermark parameters,
// and the inputs every command is given. Outputs read with pdfinfo, qpdf
// and pdftotext.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "document/AcrobatDoc.h"
#include "document/HostBatchCommands.h"
#include "document/TextConversion.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

// Returns only what pdfinfo printed and drops its exit status, so a run that fails shows up as a
// text the caller's search does not find.
std::string Info(const std::string& pdf) { return testsupport::Run({"pdfinfo", pdf}).out; }

// A one-page reportlab form with a text field "Client".
std::string MakeForm(const std::string& path) {
  // The path reaches the script as sys.argv[1] and is not pasted into its text, so no character in
  // it needs quoting.
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys\n"
                             "from reportlab.pdfgen import canvas\n"
                             "c = canvas.Canvas(sys.argv[1])\n"
                             "c.drawString(72, 720, 'Form page')\n"
                             "c.acroForm.textfield(name='Client', x=72, y=600, width=200, height=20)\n"
                             "c.showPage()\n"
                             "c.save()\n",
                             path});
  // Throws because the ASSERT macros return without a value and so only work in void functions;
  // gtest turns the exception into a failed test.
  if (r.status != 0) throw std::runtime_error(r.err);
  return path;
}

// A reportlab file with uncompressed page content, a lot of it.
std::string MakeUncompressed(const std::string& path) {
  // Three pages with 60 near-identical lines each, at heights 60 to 60 + 59 * 12 = 768. The
  // repetition is what lets the size reduction test ask for less than half the bytes.
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys\n"
                             "from reportlab.pdfgen import canvas\n"
                             "c = canvas.Canvas(sys.argv[1], pageCompression=0)\n"
                             "for p in range(3):\n"
                             "    for i in range(60):\n"
                             "        c.drawString(72, 60 + i * 12, 'Repeated line of text number %d' % i)\n"
                             "    c.showPage()\n"
                             "c.save()\n",
                             path});
  if (r.status != 0) throw std::runtime_error(r.err);
  return path;
}

class HostBatchCommandsTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps gtest from running the test body, so no test calls the host before
  // the plug-in is loaded.
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }
  // As a fixture member it outlives the documents, which are locals of the test bodies.
  TempDir dir;
};

TEST_F(HostBatchCommandsTest, ScriptsChangeInformationFieldsAndPages) {
  std::string form = MakeForm(dir / "form.pdf");
  testsupport::MakePdf(dir / "three.pdf", 3);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(form)));
  // The shape of the metadata script the portfolio extractor builds.
  const char16_t* script =
      u"var Metadata = new Object();\n"
      u"Metadata['Client']='O\\'Brien';\n"
      u"this.info.Title = 'Matter ' + this.numPages;\n"
      u"this.author = 'Clerk';\n"
      u"this.info.Client = Metadata['Client'];\n"
      u"var f = this.getField('Client');\n"
      u"f.value = Metadata['Client'];\n"
      u"if (this.getField('Nobody') !== null) throw 'found a field that is not there';\n"
      u"if (this.numFields != 1 || this.getNthFieldName(0) != 'Client') throw 'fields';\n"
      u"this.pageNum = 0; this.zoomType = zoomtype.fitP;\n"
      u"if (this.zoomType != 'FitPage' || this.info.title != 'Matter 1') throw 'read back';\n"
      u"app.alert('done'); console.println(this.documentFileName);\n";
  // The script throws when one of its own checks fails, so this status also vouches for the field
  // lookups and the values it read back.
  EXPECT_EQ(RunJavaScript(doc, script), kAVCommandDone);
  std::string out = dir / "form-out.pdf";
  // pdfinfo and qpdf read files, so the changes must be saved before they can be seen.
  ASSERT_TRUE(doc.SaveAs(FromUtf8(out)));
  std::string info = Info(out);
  EXPECT_NE(info.find("Title:           Matter 1"), std::string::npos) << info;
  EXPECT_NE(info.find("Author:          Clerk"), std::string::npos) << info;
  std::string json = testsupport::Run({"qpdf", "--json", out}).out;
  // The same value is looked for under two keys: "/Client" is the information entry the script
  // set, "/V" the value of the form field.
  EXPECT_NE(json.find("\"/Client\": \"u:O'Brien\""), std::string::npos);
  EXPECT_NE(json.find("\"/V\": \"u:O'Brien\""), std::string::npos);

  CAcrobatDoc pages;
  ASSERT_TRUE(pages.Open(FromUtf8(dir / "three.pdf")));
  // Page numbers count from 0 and nEnd is included: 0 to 1 removes two of the three pages and
  // leaves one.
  EXPECT_EQ(RunJavaScript(pages, u"this.deletePages({nStart: 0, nEnd: 1});"), kAVCommandDone);
  EXPECT_EQ(pages.GetPageCount(), 1);
}

TEST_F(HostBatchCommandsTest, ScriptFailuresAreAStatusNotACrash) {
  std::string pdf = testsupport::MakePdf(dir / "two.pdf", 2);
  // Two pages are the measure for the deletePages cases: (0, 1) would leave no page, and 5 lies
  // outside 0 to 1.
  const char16_t* failing[] = {
      u"this.info.Title = 'half'; var = ;",                               // syntax error: nothing runs
      u"this.info.Title = 'half'; throw new Error('stop');",              // thrown
      u"this.info.Title = 'half'; undefinedThing.call();",                // reference error
      u"this.info.Title = 'half'; this.deletePages(0, 1);",               // every page
      u"this.info.Title = 'half'; this.deletePages(5);",                  // outside the document
      u"this.info.Title = 'half'; var s = 'x'; while (true) s = s + s;",  // memory
      u"this.info.Title = 'half'; (function f() { f(); })();",            // runaway recursion
  };
  for (const char16_t* script : failing) {
    SCOPED_TRACE(ToNarrow(CStringW(script)).GetString());
    CAcrobatDoc doc;
    // Opened anew for each script, so nothing a failed script did can reach the next one.
    ASSERT_TRUE(doc.Open(FromUtf8(pdf)));
    EXPECT_EQ(RunJavaScript(doc, script), kAVCommandInError);
    EXPECT_EQ(doc.GetPageCount(), 2);
  }
  // Without a document there is nothing to run on.
  CAcrobatDoc none;
  // The script itself is valid, so the error can only come from the missing document.
  EXPECT_EQ(RunJavaScript(none, u"1;"), kAVCommandInError);
}

TEST_F(HostBatchCommandsTest, ScriptsWithATimeLimit) {
  std::string pdf = MakeUncompressed(dir / "three.pdf");
  std::string before = ReadFile(pdf);
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(pdf)));
  // A loop that never allocates is ended by the limit and leaves no change.
  EXPECT_EQ(RunJavaScript(doc, u"this.info.Title = 'half'; for (;;) {}", 1), kAVCommandInError);
  // One that ends runs once, on the document itself.
  EXPECT_EQ(RunJavaScript(doc, u"this.info.Title = (this.info.Title || '') + 'once'; this.deletePages(0);", 1),
            kAVCommandDone);
  // The document is still read correctly after the trial copies read it.
  EXPECT_EQ(doc.GetPageCount(), 2);
  std::string out = dir / "out.pdf";
  ASSERT_TRUE(doc.SaveAs(FromUtf8(out)));
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", out}).status, 0);
  // The file starts with the title "untitled". One run gives "untitledonce"; a second run on the
  // same document would give "untitledonceonce", which the newline in the search rules out, and a
  // title left by the endless script would give "halfonce".
  EXPECT_NE(Info(out).find("Title:           untitledonce\n"), std::string::npos) << Info(out);
  EXPECT_NE(testsupport::Run({"pdftotext", out, "-"}).out.find("Repeated line of text number 59"), std::string::npos);
  // SaveAs went to another path, so the file that was opened must still have its old bytes.
  EXPECT_EQ(ReadFile(pdf), before);
}

TEST_F(HostBatchCommandsTest, ReduceFileSizeCompressesAndRewritesOnTheNextSave) {
  std::string source = MakeUncompressed(dir / "plain.pdf");
  std::string work = dir / "work.pdf";
  // The command is tried on a copy because the save below has no path and writes to the document's
  // own file.
  testsupport::WriteFile(work, ReadFile(source));
  size_t before = ReadFile(work).size();
  std::string textBefore = testsupport::Run({"pdftotext", work, "-"}).out;

  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(work)));
  EXPECT_EQ(RunReduceFileSizeCommand(doc), kAVCommandDone);
  // Even a save that would only append goes out whole and compressed.
  PDDocSave(doc.GetPDDoc(), PDSaveIncremental, nullptr, ASGetDefaultFileSys(), nullptr, nullptr);
  doc.Close();
  size_t after = ReadFile(work).size();
  // The new size must be under half the old one: 40,000 bytes would have to become fewer than
  // 20,000.
  EXPECT_LT(after * 2, before) << before << " -> " << after;
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", work}).status, 0);
  EXPECT_EQ(testsupport::Run({"pdftotext", work, "-"}).out, textBefore);
  EXPECT_EQ(ReadFile(source).size(), before);

  CAcrobatDoc none;
  EXPECT_EQ(RunReduceFileSizeCommand(none), kAVCommandInError);
}

TEST_F(HostBatchCommandsTest, TextRecognitionWithoutItsProgramFailsAndChangesNothing) {
  std::string pdf = testsupport::MakePdf(dir / "scan.pdf", 1);
  std::string empty = dir / "nobin";
  // Made before PATH is narrowed, since mkdir is itself found through PATH.
  testsupport::Run({"mkdir", empty});
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(FromUtf8(pdf)));
  // Declared outside the block so that the checks run once the old PATH is back.
  AVCommandStatus status;
  {
    testsupport::ScopedEnv path("PATH", empty);
    status = RunPaperCaptureCommand(doc);
  }
  EXPECT_EQ(status, kAVCommandInError);
  // A failed command must not leave the document marked as needing a save.
  EXPECT_FALSE(PDDocGetFlags(doc.GetPDDoc()) & PDDocNeedsSave);
}

TEST_F(HostBatchCommandsTest, WatermarkParameters) {
  WatermarkParams params;
  CStringA path("/tmp/x.pdf");
  // The parameters hold no cabinet yet, and setting a text on them does not create one.
  EXPECT_EQ(RunWatermarkCommand(params, nullptr, ToWide(path)), kAVCommandInError);
  SetWatermarkText(params, u"ignored without a cabinet");
  EXPECT_EQ(params.m_cab, nullptr);

  SetDefaultWatermarkParams(params);
  ASSERT_NE(params.m_cab, nullptr);
  EXPECT_EQ(ASCabNumEntries(params.m_cab), 33u);
  // The defaults carry no text; the key appears only once SetWatermarkText is called.
  EXPECT_FALSE(ASCabKnown(params.m_cab, "SRCTEXT"));
  // The last argument is the fallback for a missing key. It is 0, so 45 must really be stored.
  EXPECT_EQ(ASCabGetInt(params.m_cab, "ROTATION", 0), 45);
  EXPECT_EQ(ASCabGetDouble(params.m_cab, "FONT_SIZE", 0), 35.0);
  // Empty strings select the defaults, TrueType and WinAnsiEncoding; a type that is given, such as
  // Type0 below, is kept.
  SetWatermarkFontTypeAndEncoding(params, "", "");
  EXPECT_STREQ(ASAtomGetString(ASCabGetAtom(params.m_cab, "FONT_TYPE", ASAtomNull)), "TrueType");
  EXPECT_STREQ(ASAtomGetString(ASCabGetAtom(params.m_cab, "FONT_ENCODING", ASAtomNull)), "WinAnsiEncoding");
  SetWatermarkFontTypeAndEncoding(params, "Type0", "");
  EXPECT_STREQ(ASAtomGetString(ASCabGetAtom(params.m_cab, "FONT_TYPE", ASAtomNull)), "Type0");
  SetWatermarkText(params, u"Deleted page");
  EXPECT_EQ(ASTextToCString(ASCabGetText(params.m_cab, "SRCTEXT")), CStringW(u"Deleted page"));
  FreeWatermarkParams(params);
  EXPECT_EQ(params.m_cab, nullptr);
}

// What the host hands a command as its inputs.
struct SeenInputs {
  std::string base, ext, baseText;
  void* doc = nullptr;
  bool hasView = false;
};
// Filled by RecordInputs and read by the test; its address also serves as the document pointer
// there.
SeenInputs g_seen;

void RecordInputs(ASCab inputs) {
  // Cleared first, so a key missing from this cabinet reads as empty and not as the previous
  // case's value.
  g_seen = SeenInputs();
  // Copied into a std::string because the caller destroys the cabinet before it compares.
  if (const char* s = ASCabGetString(inputs, "BaseFileName")) g_seen.base = s;
  if (const char* s = ASCabGetString(inputs, "OrigExtension")) g_seen.ext = s;
  g_seen.baseText = ToNarrow(ASTextToCString(ASCabGetText(inputs, "BaseFileNameASText"))).GetString();
  g_seen.doc = ASCabGetPointer(inputs, "PDDoc", "PDDoc");
  g_seen.hasView = ASCabKnown(inputs, "AVDoc");
}

TEST_F(HostBatchCommandsTest, InputsNameTheDocumentFile) {
  AVCommandHandlerRec handler{};
  // The record was zeroed, so callbacks not set here are null; size tells the host which layout it
  // was given.
  handler.size = sizeof handler;
  handler.Work = [](AVCommand) -> AVCommandStatus { return kAVCommandDone; };
  // Must come before AVCommandNew, which returns null for a name without a handler, as the check
  // below shows.
  AVAppRegisterCommandHandler(ASAtomFromString("FolinarTestInputs"), &handler);
  AVCommand cmd = AVCommandNew(ASAtomFromString("FolinarTestInputs"));
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(AVCommandNew(ASAtomFromString("NoSuchHostCommand")), nullptr);

  struct Case {
    const char* path;
    const char* base;
    const char* ext;
  } cases[] = {{"C:\\Work\\Report.final.pdf", "Report.final", "pdf"},
               {"/data/scans/README", "README", ""},
               {"plain.PDF", "plain", "PDF"}};
  // Used for its address alone: the handler does not touch it and the checks only compare the
  // pointer.
  PDDoc fake = reinterpret_cast<PDDoc>(&g_seen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The expected status is kAVCommandReady even though Work returns kAVCommandDone. One command
    // serves all cases, so each run must replace the inputs of the one before.
    EXPECT_EQ(RunHostBatchCommand(cmd, fake, ToWide(CStringA(c.path))), kAVCommandReady);
    ASCab inputs = ASCabNew();
    AVCommandGetInputs(cmd, inputs);
    RecordInputs(inputs);
    ASCabDestroy(inputs);
    EXPECT_EQ(g_seen.base, c.base);
    EXPECT_EQ(g_seen.ext, c.ext);
    EXPECT_EQ(g_seen.baseText, c.base);
    EXPECT_EQ(g_seen.doc, fake);
    EXPECT_FALSE(g_seen.hasView);
    EXPECT_EQ(AVCommandGetPDDoc(cmd), fake);
  }
  AVCommandDestroy(cmd);
}

}  // namespace
