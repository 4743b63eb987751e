// The batch commands of the page operations and of renaming, driven through
// the host's command framework after the real handshake and init: their
// registration and defaults, their settings dialogs through the responder,
// runs on reportlab, qpdf and raw-object files with parameters read from
// settings files, the profiles their dialogs save, and parameters written
// wrong by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "../split/SplitDialogTestSupport.h"
#include "BatchRunSupport.h"
#include "BatchTestSupport.h"
#include "DialogIds.h"
#include "TestSupport.h"
#include "automation/FindDuplicatePagesCommand.h"
#include "automation/RenameFileCommand.h"
#include "av/Commands.h"
#include "av/HostApp.h"
#include "common/CabinetAccess.h"
#include "common/PIMain.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/PageAnchors.h"
#include "win/Responder.h"

using namespace splitdialogs;
using batchtest::CabPtr;
using batchtest::NewCab;
using batchtest::TextEntry;
using win::responder::AnswerDialog;
using win::responder::AnswerFileDialog;
using win::responder::AnswerFolderDialog;
namespace fs = std::filesystem;

namespace {

// The names the tests create the commands by, spelled as registered. The pattern is not regular:
// kDivide and kSeparate have no underscore after "Folinar", and kDivide alone ends in "Command",
// so a name cannot be derived from its neighbours.
constexpr char kDeleteRanges[] = "CRVT_Folinar_DeletePageRanges";
constexpr char kDivide[] = "CRVT_FolinarDividePagesCommand";
constexpr char kDeleteBySearch[] = "CRVT_Folinar_DeletePagesBySearch";
constexpr char kExtractBySearch[] = "CRVT_Folinar_ExtractPagesBySearch";
constexpr char kDuplicates[] = "CRVT_Folinar_FindDuplicatePages";
constexpr char kSeparate[] = "CRVT_FolinarSeparatePagesBySize";
constexpr char kRename[] = "CRVT_Folinar_AutoRename";

// A reportlab file: one page per entry (width, height, then lines of
// "x y text"), each text drawn where it says.
struct PageSpec {
  // In points, 72 to the inch: 612 by 792 is an upright US Letter page, 8.5 by 11 inches.
  double width = 612, height = 792;
  // The origin is the page's lower left corner, so "72 700" lies one inch from the left edge and
  // near the top of a Letter page. The text itself may hold blanks, since the script splits at the
  // first two only, but no line break.
  std::vector<std::string> lines;  // "x y text"
};
// The pages go to the Python script as one string, a size line per page followed by its texts. A
// Letter page with one text becomes "612 792" and then "  72 700 Alpha". The path is returned so
// that the call can stand where a path is needed.
std::string MakePages(const std::string& path, const std::vector<PageSpec>& pages) {
  std::ostringstream spec;
  for (const PageSpec& p : pages) {
    spec << p.width << ' ' << p.height << '\n';
    // The two leading blanks are what the script tells a text line from a page size by. Without
    // them "72 700 Alpha" would be read as a size and the script would fail.
    for (const auto& line : p.lines) spec << "  " << line << '\n';
  }
  // With -c, sys.argv[1] is the path and sys.argv[2] the page description, so neither has to be
  // quoted into the script.
  auto r =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys\n"
                        "from reportlab.pdfgen import canvas\n"
                        "c = canvas.Canvas(sys.argv[1])\n"
                        "pages = []\n"
                        "for line in sys.argv[2].splitlines():\n"
                        "    if line.startswith('  '):\n"
                        "        x, y, t = line.strip().split(' ', 2); pages[-1][2].append((float(x), float(y), t))\n"
                        "    else:\n"
                        "        w, h = line.split(); pages.append((float(w), float(h), []))\n"
                        "for w, h, texts in pages:\n"
                        "    c.setPageSize((w, h))\n"
                        "    for x, y, t in texts: c.drawString(x, y, t)\n"
                        "    c.showPage()\n"
                        "c.save()\n",
                        path, spec.str()});
  // GoogleTest's ASSERT macros work only in functions returning void. The exception stops the test
  // here, with the script's error output, before it goes on without its input file.
  if (r.status != 0) throw std::runtime_error(r.err);
  return path;
}

// A Letter page with one line of text near its top, which may hold blanks: Page("Alpha") gives the
// line "72 700 Alpha".
PageSpec Page(const std::string& text) { return PageSpec{612, 792, {"72 700 " + text}}; }

// A file of raw objects, one page per text, Helvetica, no compression.
std::string MakeRawPdf(const std::string& path, const std::vector<std::string>& texts) {
  // Objects 1 to 3 are the catalog, the page tree and the font; page i, counted from 0, is object
  // 4 + 2i and its content 5 + 2i. Four texts give pages 4, 6, 8 and 10 and a trailer /Size of 12.
  // The cross-reference offsets are measured while writing, so a changed object needs no
  // recounting. The texts enter the PDF strings unescaped and must hold no parenthesis, backslash
  // or "|".
  auto r =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys\n"
                        "texts = sys.argv[2].split('|')\n"
                        "n = len(texts)\n"
                        "objs = ['<< /Type /Catalog /Pages 2 0 R >>',\n"
                        "        '<< /Type /Pages /Kids [%s] /Count %d /MediaBox [0 0 612 792] >>' %\n"
                        "        (' '.join('%d 0 R' % (4 + 2 * i) for i in range(n)), n),\n"
                        "        '<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>']\n"
                        "for i, t in enumerate(texts):\n"
                        "    s = 'BT /F1 14 Tf 72 700 Td (%s) Tj ET' % t\n"
                        "    objs.append('<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 3 0 R >> >> "
                        "/Contents %d 0 R >>' % (5 + 2 * i))\n"
                        "    objs.append('<< /Length %d >>\\nstream\\n%s\\nendstream' % (len(s), s))\n"
                        "out = b'%PDF-1.4\\n'\n"
                        "offsets = []\n"
                        "for i, o in enumerate(objs):\n"
                        "    offsets.append(len(out)); out += ('%d 0 obj\\n%s\\nendobj\\n' % (i + 1, o)).encode()\n"
                        "x = len(out)\n"
                        "out += ('xref\\n0 %d\\n0000000000 65535 f \\n' % (len(objs) + 1)).encode()\n"
                        "for off in offsets: out += ('%010d 00000 n \\n' % off).encode()\n"
                        "out += ('trailer\\n<< /Size %d /Root 1 0 R >>\\nstartxref\\n%d\\n%%%%EOF\\n' % "
                        "(len(objs) + 1, x)).encode()\n"
                        "open(sys.argv[1], 'wb').write(out)\n",
                        path, [&] {
                          std::string joined;
                          // The separator goes in front of a text once something has been joined,
                          // so "A" and "B" become "A|B". The first text must therefore not be
                          // empty, or its page would be lost.
                          for (const auto& t : texts) joined += (joined.empty() ? "" : "|") + t;
                          return joined;
                        }()});
  if (r.status != 0) throw std::runtime_error(r.err);
  return path;
}

// The text of each page as pdftotext reads it (with -cropbox when asked),
// white space runs made one blank and trimmed.
std::vector<std::string> PageTexts(const std::string& pdf, bool cropBox = false) {
  // With cropBox the helper reads the pages and its result is returned as it comes; the splitting
  // and trimming below apply to the plain reading alone.
  if (cropBox) return testsupport::CropBoxWordsOfPages(pdf);
  // The "-" makes pdftotext write to standard output, where it ends each page with a form feed.
  std::vector<std::string> argv = {"pdftotext", pdf, "-"};
  auto r = testsupport::Run(argv);
  std::vector<std::string> pages;
  std::string page;
  // Ends the current page: leading white space is dropped, inner runs become one blank, a trailing
  // blank is removed. "  Page \n 2\n" becomes "Page 2". A page without text still adds an empty
  // entry, so entry i stays page i + 1.
  auto flush = [&] {
    std::string clean;
    for (char c : page) {
      // isspace is undefined for negative values, and the bytes of non-ASCII UTF-8 text are
      // negative where char is signed, hence the cast.
      if (isspace(static_cast<unsigned char>(c))) {
        if (!clean.empty() && clean.back() != ' ') clean += ' ';
      } else {
        clean += c;
      }
    }
    while (!clean.empty() && clean.back() == ' ') clean.pop_back();
    pages.push_back(clean);
    page.clear();
  };
  for (char c : r.out) {
    // The form feed is taken out here, before flush sees the text, because isspace counts it as
    // white space and the page border would vanish. Text after the last form feed would not be
    // returned.
    if (c == '\f') flush();
    else page += c;
  }
  return pages;
}

// qpdf exits with 0 only when it found neither errors nor warnings, so a file it merely had to
// repair fails this check as well.
void ExpectQpdfCheck(const std::string& pdf) {
  auto r = testsupport::Run({"qpdf", "--check", pdf});
  EXPECT_EQ(r.status, 0) << pdf << "\n" << r.out << r.err;
}

// Each test gets an initialised plug-in and an own folder of files. Documents taken from Open
// belong to the fixture and stay open until TearDown, so a test must not close them itself.
class PageOperationCommandsTest : public SplitDialogTest {
 protected:
  void SetUp() override {
    SplitDialogTest::SetUp();
    // The init callback registers the commands, as the host program's
    // start does.
    ASSERT_TRUE(PluginInit());
    host::ResetCursor();
  }
  void TearDown() override {
    // Two sets of documents have to go before the base fixture is torn down: those the host has
    // open, such as the front document of the dialog tests, and the PDDocs collected by Open.
    host::CloseAllDocuments();
    for (PDDoc doc : opened_) PDDocClose(doc);
    SplitDialogTest::TearDown();
  }

  // The parameters a person wrote into a settings file, read back as the
  // command mode reads them.
  CabPtr Settings(const std::string& entries) {
    // The counter gives each call its own file, since one test reads several settings, some of
    // them in a loop. The entries are the inside of the cabinet; an empty string stands for a
    // cabinet without entries.
    const std::string path = batchtest::WriteSettings(dir / ("settings" + std::to_string(++files_) + ".cfs"), entries);
    CabPtr cab(ReadCabFromFile(ToWide(path.c_str())));
    // Not an ASSERT, as the method returns a value. A failed read is reported with the entries
    // that caused it, and the null pointer goes on to the caller.
    EXPECT_NE(cab, nullptr) << entries;
    return cab;
  }
  // A document without a window, closed at the end of the test.
  PDDoc Open(const std::string& path) {
    PDDoc doc = batchtest::OpenDocument(path, false);
    // A failure is recorded but cannot end the test from here, which is why the callers repeat the
    // check with ASSERT_NE before they use the document.
    EXPECT_NE(doc, nullptr) << path;
    // Null is kept out of the list because TearDown closes each entry without looking.
    if (doc) opened_.push_back(doc);
    return doc;
  }

  // A run as a sequence makes it, the parameters accepted.
  batchtest::RunResult Run(const char* name, PDDoc doc, ASConstCab params) {
    // Null params leave the command with its defaults. Setting the parameters is expected to
    // succeed even when entries are missing or of the wrong type; such faults have to show in the
    // result's work status, which the tests check.
    batchtest::RunResult result = batchtest::RunOnDocument(name, params, doc);
    EXPECT_EQ(result.setParams, kAVCommandReady) << name;
    return result;
  }
  // The document as it is now, written to a new file.
  std::string SaveCopy(PDDoc doc, const std::string& name) {
    // The commands change the open document in memory. Writing the result elsewhere lets pdftotext
    // and qpdf read it while the input file stays comparable, byte for byte, with what it held
    // before the run.
    const std::string path = dir / name;
    CAcrobatDoc wrapper(doc, true);
    EXPECT_TRUE(wrapper.SaveToPath(ToWide(CStringA(path.c_str())), false)) << path;
    return path;
  }

  // Counts the settings files written so far in this test and makes their names differ:
  // settings1.cfs, settings2.cfs.
  int files_ = 0;
  // The documents TearDown has to close, none of them null.
  std::vector<PDDoc> opened_;
};

// Each command is created anew through the framework and asked for its properties, then for its
// parameters before any were set. The host shows and groups commands by these texts, and stored
// sequences depend on the parameter names, so a change here is a change users notice.
TEST_F(PageOperationCommandsTest, RegisteredWithTheirTitlesGroupsAndDefaults) {
  struct Case {
    const char* name;
    const char* title;
    const char* group;
    // Top-level entries in the parameters of a fresh command. Zero means that it starts with an
    // empty cabinet and gets its settings from the dialog or the sequence. Adding a default to a
    // command changes this number.
    int defaultEntries;
  } cases[] = {
      {kDeleteRanges, "Delete Page Ranges", "Document", 0},
      {kDivide, "Divide Pages", "Folinar Plug-in", 12},
      {kDeleteBySearch, "Delete Pages By Search", "Document", 0},
      {kExtractBySearch, "Extract Pages By Search", "Document", 15},
      {kDuplicates, "Find Duplicate Pages", "Document", 14},
      {kSeparate, "Separate Pages By Size", "Document", 0},
      {kRename, "Auto-Rename File", "Document", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cmd = batchtest::NewCommand(c.name);
    ASSERT_NE(cmd, nullptr);
    // The command writes its properties into a cabinet the caller provides and keeps owning.
    CabPtr props = NewCab();
    AVCommandGetProps(cmd.get(), props.get());
    EXPECT_EQ(TextEntry(props.get(), "Title"), c.title);
    EXPECT_EQ(TextEntry(props.get(), "GenericTitle"), c.title);
    EXPECT_EQ(TextEntry(props.get(), "ScreenName"), c.title);
    EXPECT_EQ(TextEntry(props.get(), "GroupTitle"), c.group);
    EXPECT_EQ(ASCabNumEntries(batchtest::ParamsOf(cmd.get()).get()), c.defaultEntries);
  }

  auto dup = batchtest::NewCommand(kDuplicates);
  CabPtr p = batchtest::ParamsOf(dup.get());
  // The last argument of each getter is what it returns for a missing entry, and it is chosen to
  // differ from the expected value. Mode is expected to be 0 and read with -1, SaveReport to be
  // false and read with true, so an absent default fails instead of passing by chance.
  EXPECT_EQ(ASCabGetInt(p.get(), "Metric", 0), 4);
  EXPECT_DOUBLE_EQ(ASCabGetDouble(p.get(), "MinSimilarity", 0), 0.98);
  EXPECT_EQ(ASCabGetInt(p.get(), "MaxChars", 0), 10);
  EXPECT_EQ(ASCabGetInt(p.get(), "MaxWords", 0), 8);
  EXPECT_FALSE(ASCabGetBool(p.get(), "SaveReport", true));
  EXPECT_EQ(ASCabGetInt(p.get(), "Mode", -1), 0);
  EXPECT_EQ(ASCabGetInt(p.get(), "ConfigMode", -1), 1);
  EXPECT_DOUBLE_EQ(ASCabGetDouble(p.get(), "ImageSimilarity", 0), 0.9);

  auto extract = batchtest::NewCommand(kExtractBySearch);
  p = batchtest::ParamsOf(extract.get());
  EXPECT_EQ(TextEntry(p.get(), "Prefix"), "Extracted from ");
  EXPECT_EQ(TextEntry(p.get(), "StubMessage"), "This page has been deleted");
  EXPECT_TRUE(ASCabGetBool(p.get(), "IgnoreLineBreaks", false));

  auto divide = batchtest::NewCommand(kDivide);
  p = batchtest::ParamsOf(divide.get());
  EXPECT_EQ(ASCabGetInt(p.get(), "NumAutoOutputPage", 0), 1);
  EXPECT_TRUE(ASCabGetBool(p.get(), "SkipPagesOfDifferentSize", false));
  // No output areas by default, although NumAutoOutputPage is 1. This is why the divide command
  // fails when it runs with untouched defaults.
  EXPECT_EQ(ASCabGetInt(p.get(), "NumOutputPages", -1), 0);
}

TEST_F(PageOperationCommandsTest, DeletePageRangesDeletesTheListedPagesOrRefusesABadList) {
  const std::string input = testsupport::MakePdf(dir / "six.pdf", 6);
  const std::string before = testsupport::ReadFile(input);
  PDDoc doc = Open(input);
  ASSERT_NE(doc, nullptr);
  // Nothing to delete, or a list that does not parse: error, the document
  // keeps its pages.
  for (const char* entries :
       {"", R"("Ranges": { "text": "" })", R"("Ranges": { "text": "  " })", R"("Ranges": { "text": "abc" })",
        R"("Ranges": { "text": "1, 5-" })", R"("Ranges": { "int": 3 })", R"("Ranges": { "cab": {} })"}) {
    // The cases in turn: no entry, an empty list, blanks, a word, a range without an end, and
    // entries of integer and cabinet type. A list is refused as a whole: in "1, 5-" the first item
    // is good, yet page 1 must still be there afterwards.
    SCOPED_TRACE(entries);
    CabPtr params = Settings(entries);
    batchtest::RunResult out = Run(kDeleteRanges, doc, params.get());
    EXPECT_EQ(out.work, kAVCommandInError);
    EXPECT_NE(out.report.find("Delete Page Ranges"), std::string::npos) << out.report;
    EXPECT_EQ(PDDocGetNumPages(doc), 6);
  }
  // Blanks around items and around the dash are allowed. Of six pages the list names 1, 3, 4 and
  // 6, which leaves 2 and 5.
  CabPtr params = Settings(R"("Ranges": { "text": " 1, 3 - 4,last " })");
  EXPECT_EQ(Run(kDeleteRanges, doc, params.get()).work, kAVCommandDone);
  const std::string out = SaveCopy(doc, "out.pdf");
  ExpectQpdfCheck(out);
  EXPECT_EQ(PageTexts(out), (std::vector<std::string>{"Page 2", "Page 5"}));
  // The deletion stays in the open document; the file on disk is not written.
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

TEST_F(PageOperationCommandsTest, DividePagesCutsEachPageOrFailsWithoutAreas) {
  std::vector<PageSpec> pages;
  // Each page carries one text at height 700 and one at 100, on either side of the cut at 396 used
  // below, so a wrong area shows up as a wrong or missing word.
  for (int i = 1; i <= 3; ++i)
    pages.push_back({612, 792, {"72 700 Top" + std::to_string(i), "72 100 Bottom" + std::to_string(i)}});
  const std::string input = MakePages(dir / "tall.pdf", pages);
  const std::string before = testsupport::ReadFile(input);
  PDDoc doc = Open(input);
  ASSERT_NE(doc, nullptr);

  // The defaults hold no output area: nothing can be divided, and the
  // command says so instead of reporting done.
  batchtest::RunResult failed = Run(kDivide, doc, nullptr);
  EXPECT_EQ(failed.work, kAVCommandInError);
  EXPECT_NE(failed.report.find("Divide Pages"), std::string::npos) << failed.report;
  EXPECT_EQ(PDDocGetNumPages(doc), 3);

  // Areas counted but not there, one that is not a rectangle: no page is
  // cut into parts that show nothing.
  CabPtr damaged = Settings(R"("PageDivisionMode": { "int": 1 }, "NumOutputPages": { "int": 2147483647 },
                               "InputPageSize0": { "bool": true })");
  // The count is the largest 32-bit signed integer while a single area entry exists, and that one
  // is a boolean. Code that reserved room or looped by the count alone would run out of memory or
  // time before it could return the error expected here.
  EXPECT_EQ(Run(kDivide, doc, damaged.get()).work, kAVCommandInError);
  EXPECT_EQ(PDDocGetNumPages(doc), 3);

  // The first area is the upper half of a Letter page, from 396 to 792, the second the lower half,
  // from 0 to 396. One is written with integers and the other with doubles, because the command
  // has to take either number type.
  CabPtr params = Settings(R"(
      "PageDivisionMode": { "int": 1 },
      "NumOutputPages": { "int": 2 },
      "InputPageSize0": { "cab": { "Left": { "int": 0 }, "Right": { "int": 612 },
                                   "Top": { "int": 792 }, "Bottom": { "int": 396 } } },
      "InputPageSize1": { "cab": { "Left": { "double": 0 }, "Right": { "double": 612 },
                                   "Top": { "double": 396 }, "Bottom": { "double": 0 } } })");
  EXPECT_EQ(Run(kDivide, doc, params.get()).work, kAVCommandDone);
  const std::string out = SaveCopy(doc, "divided.pdf");
  ExpectQpdfCheck(out);
  // Three pages and two areas give six pages, the areas of one page following each other in the
  // order of their numbers. Reading by the crop box shows what each part displays, which is what
  // the cut is about.
  EXPECT_EQ(PageTexts(out, true), (std::vector<std::string>{"Top1", "Bottom1", "Top2", "Bottom2", "Top3", "Bottom3"}));
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

TEST_F(PageOperationCommandsTest, PagesBySearchAreDeletedOrExtracted) {
  // Deleting from a file of raw objects.
  const std::string raw = MakeRawPdf(dir / "raw.pdf", {"Keep this", "Remove me", "Keep that", "remove too"});
  const std::string rawBefore = testsupport::ReadFile(raw);
  PDDoc rawDoc = Open(raw);
  ASSERT_NE(rawDoc, nullptr);
  // No entry, a list of nothing but line breaks, and an entry of the wrong type all leave no term
  // to search for. That has to be an error: an empty term taken as matching would delete the whole
  // document.
  for (const char* entries : {"", R"("SearchList": { "text": "\r\n\n" })", R"("SearchList": { "bool": true })"}) {
    SCOPED_TRACE(entries);
    CabPtr params = Settings(entries);
    EXPECT_EQ(Run(kDeleteBySearch, rawDoc, params.get()).work, kAVCommandInError);
    EXPECT_EQ(PDDocGetNumPages(rawDoc), 4);
  }
  // Without a MatchCase entry upper and lower case are the same, so "remove" finds both "Remove
  // me" and "remove too", pages 2 and 4.
  CabPtr params = Settings(R"("SearchList": { "text": "remove" })");
  EXPECT_EQ(Run(kDeleteBySearch, rawDoc, params.get()).work, kAVCommandDone);
  const std::string kept = SaveCopy(rawDoc, "kept.pdf");
  ExpectQpdfCheck(kept);
  EXPECT_EQ(PageTexts(kept), (std::vector<std::string>{"Keep this", "Keep that"}));
  EXPECT_EQ(testsupport::ReadFile(raw), rawBefore);

  // Extracting from a file qpdf rewrote with object streams, in the order
  // the terms found the pages.
  const std::string made = MakePages(dir / "made.pdf", {Page("Alpha"), Page("Beta"), Page("Gamma"), Page("Alpha")});
  const std::string packed = dir / "packed.pdf";
  // The second copy stores its objects in compressed object streams, a structure unlike that of
  // the raw file above, so the search also has to work on documents of that kind.
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", made, packed}).status, 0);
  const std::string packedBefore = testsupport::ReadFile(packed);
  PDDoc packedDoc = Open(packed);
  ASSERT_NE(packedDoc, nullptr);
  const std::string outFolder = dir / "extracts";
  fs::create_directories(outFolder);
  // Two terms separated by a line feed. The text is cut open to insert the folder, and the last
  // piece needs the delimiter x because it contains )" after "hits", which would end a plain raw
  // string.
  params = Settings(R"("SearchList": { "text": "Gamma\nAlpha" }, "AllowDuplicates": { "bool": true },
                       "OutputFolder": { "text": ")" +
                    outFolder + R"x(" }, "Suffix": { "text": " (hits)" })x");
  EXPECT_EQ(Run(kExtractBySearch, packedDoc, params.get()).work, kAVCommandDone);
  // The name is built from prefix, document name and suffix: "Extracted from ", "packed" and "
  // (hits)". The settings give no Prefix, so this also checks that a missing entry keeps its
  // default.
  const std::string extract = outFolder + "/Extracted from packed (hits).pdf";
  ASSERT_TRUE(testsupport::FileExists(extract));
  ExpectQpdfCheck(extract);
  // The order follows the search list and not the document: Gamma from page 3 comes first, then
  // Alpha from pages 1 and 4. Beta matches no term.
  EXPECT_EQ(PageTexts(extract), (std::vector<std::string>{"Gamma", "Alpha", "Alpha"}));
  // Extracting copies pages; the source keeps its four.
  EXPECT_EQ(PDDocGetNumPages(packedDoc), 4);
  EXPECT_EQ(testsupport::ReadFile(packed), packedBefore);
}

TEST_F(PageOperationCommandsTest, FindDuplicatePagesReportsThePagesItFound) {
  // Pages 1 and 3 have the same text and page 2 shares no sentence with them, so exactly one
  // duplicate is to be found.
  const std::string input =
      MakePages(dir / "dups.pdf", {Page("Quarterly report of the north office"), Page("A different page altogether"),
                                   Page("Quarterly report of the north office")});
  const std::string before = testsupport::ReadFile(input);
  PDDoc doc = Open(input);
  ASSERT_NE(doc, nullptr);
  // Wrong types read as missing: the search runs with the defaults.
  CabPtr params = Settings(R"("SeparateReportFiles": { "bool": true }, "Metric": { "text": "4" },
                              "MinSimilarity": { "text": "high" }, "MaxWords": { "double": 2.5 })");
  EXPECT_EQ(Run(kDuplicates, doc, params.get()).work, kAVCommandDone);
  std::string report = testsupport::ReadFile(input + ".duplicatepages.htm");
  // The report writes "=" as the character reference "&#61;". Each pass turns one five-character
  // reference into the single sign, and the loop ends when none is left, so the texts below can be
  // compared in readable form.
  for (size_t at; (at = report.find("&#61;")) != std::string::npos;) report.replace(at, 5, "=");
  EXPECT_NE(report.find("Page 3 (Duplicate of page 1), Similarity = 1.000000"), std::string::npos) << report;
  // The lower-case form matters: it is how a line names the original, as in "(Duplicate of page
  // 1)". Nothing may be reported as a duplicate of page 2.
  EXPECT_EQ(report.find("page 2"), std::string::npos);
  // The run log the command mode keeps gets the count.
  CStringArrayW log;
  // Called on a command object directly and not through the framework, because the log is an
  // argument of this method.
  EXPECT_TRUE(CBatchCommandFindDuplicatePages().FindDuplicatePagesInDocument(nullptr, doc, params.get(), log));
  // Fatal, since the next line reads the first entry.
  ASSERT_EQ(log.GetSize(), 1);
  // Of the equal pages 1 and 3 only the later one counts as a duplicate, so the number is 1 and
  // not 2.
  EXPECT_EQ(log[0], CStringW(u"Number of duplicate pages found: 1"));
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

TEST_F(PageOperationCommandsTest, SeparatePagesBySizeWritesOneFilePerSize) {
  // The first and third page have the same size and the second is the same sheet turned, 792 by
  // 612. Its text sits at height 500 because 700 would lie above the page.
  const std::string input = MakePages(
      dir / "mixed.pdf",
      {{612, 792, {"72 700 PortraitOne"}}, {792, 612, {"72 500 Landscape"}}, {612, 792, {"72 700 PortraitTwo"}}});
  const std::string before = testsupport::ReadFile(input);
  PDDoc doc = Open(input);
  ASSERT_NE(doc, nullptr);
  const std::string outFolder = dir / "sizes";
  fs::create_directories(outFolder);
  // A damaged split cabinet ("Settings" not a cabinet, output documents
  // that are not there) loads what it can; the groups are built anew, and
  // without a folder the outputs go to the user's Documents folder.
  CabPtr params = Settings(R"("SplitMode": { "int": 0 }, "Settings": { "bool": true },
                              "NumOutputFiles": { "int": 500 })");
  // NumOutputFiles claims 500 outputs that have no entries. The run must neither fail on them nor
  // write files for them: two sizes make two files.
  EXPECT_EQ(Run(kSeparate, doc, params.get()).work, kAVCommandDone);
  CStringW documents;
  ASSERT_TRUE(GetDocumentsFolder(documents));
  std::string documentsPath = ToUtf8(documents.GetString());
  // The folder may come back with backslashes, while the test lists it through a path with forward
  // slashes.
  for (char& c : documentsPath)
    if (c == '\\') c = '/';
  // This counts the PDF files in the folder, so the folder must hold none before the run.
  EXPECT_EQ(batchtest::PdfFiles(documentsPath).size(), 2u) << documentsPath;

  // The same split with whole cabinets and a folder of its own, given in "OutPutFolderW". That
  // spelling is the key the command reads.
  params = Settings(R"("SplitMode": { "int": 0 }, "NumOutputFiles": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                    outFolder + R"(" } } },
      "OutputSettings": { "cab": {} } } })");
  EXPECT_EQ(Run(kSeparate, doc, params.get()).work, kAVCommandDone);
  // Portrait first, then the landscape group.
  std::vector<std::string> outputs = batchtest::PdfFiles(outFolder);
  // Fixes the order for the checks below, whatever order the files were listed in. False sorts
  // before true, so the file without "Landscape" in its name comes first.
  std::sort(outputs.begin(), outputs.end(), [](const std::string& a, const std::string& b) {
    return (a.find("Landscape") != std::string::npos) < (b.find("Landscape") != std::string::npos);
  });
  // Checked before outputs[0] and outputs[1] are read.
  ASSERT_EQ(outputs.size(), 2u);
  for (const auto& out : outputs) ExpectQpdfCheck(out);
  // The file name tells the page size: 612 by 792 is recognised as Letter.
  EXPECT_NE(outputs[0].find("Letter"), std::string::npos) << outputs[0];
  EXPECT_NE(outputs[1].find("Landscape"), std::string::npos) << outputs[1];
  // Pages 1 and 3 share a file although the landscape page lies between them; within a group the
  // document's order is kept.
  EXPECT_EQ(PageTexts(outputs[0]), (std::vector<std::string>{"PortraitOne", "PortraitTwo"}));
  EXPECT_EQ(PageTexts(outputs[1]), (std::vector<std::string>{"Landscape"}));
  EXPECT_EQ(PDDocGetNumPages(doc), 3);
  EXPECT_EQ(testsupport::ReadFile(input), before);
}

TEST_F(PageOperationCommandsTest, RenameFileCopiesTheDocumentUnderItsNewName) {
  // The blank and the digits in the name must come through unchanged, as the original name is one
  // part of the new one.
  const std::string input = testsupport::MakePdf(dir / "scan 0042.pdf", 2);
  const std::string before = testsupport::ReadFile(input);
  PDDoc doc = Open(input);
  ASSERT_NE(doc, nullptr);
  // Part 0, mode 6, is the custom text and part 1, mode 7, the original name without its
  // extension: "Invoice-" and "scan 0042" make "Invoice-scan 0042.pdf". The text in MaxFilename is
  // no number and must not stop the run.
  CabPtr params = Settings(R"(
      "NamePart0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "Invoice-" } } },
      "NamePart1": { "cab": { "FileConstructionMode": { "int": 7 } } },
      "MaxFilename": { "text": "not a number" })");
  // The counter is static and lives as long as the process, so other tests may have advanced it.
  // The test compares with the value found here and not with a fixed number.
  const int counter = CBatchCommandRenameFile::RenameCounter;
  EXPECT_EQ(Run(kRename, doc, params.get()).work, kAVCommandDone);
  // The second run computes the same name and finds it taken. The earlier copy is not overwritten;
  // the new one gets " (1)" before its extension.
  EXPECT_EQ(Run(kRename, doc, params.get()).work, kAVCommandDone);
  // One counter, advanced by every name computed.
  EXPECT_EQ(CBatchCommandRenameFile::RenameCounter, counter + 2);
  // Equal byte for byte: the command copies the file and does not save the document anew, which
  // would change its contents.
  EXPECT_EQ(testsupport::ReadFile(dir / "Invoice-scan 0042.pdf"), before);
  EXPECT_EQ(testsupport::ReadFile(dir / "Invoice-scan 0042 (1).pdf"), before);
  EXPECT_EQ(testsupport::ReadFile(input), before);

  // No component to build a name from (a component that is not a
  // cabinet): the command fails and copies nothing.
  params = Settings(R"("NamePart0": { "int": 3 })");
  EXPECT_EQ(Run(kRename, doc, params.get()).work, kAVCommandInError);
  // The input and the two copies from before. The settings files lie in the same folder but end in
  // .cfs.
  EXPECT_EQ(batchtest::PdfFiles(dir.path()).size(), 3u);
}

// ---- dialogs ------------------------------------------------------------------------

class PageOperationDialogsTest : public PageOperationCommandsTest {
 protected:
  // The base comes first, since the plug-in has to be initialised before the host opens a document
  // with a window.
  void SetUp() override {
    PageOperationCommandsTest::SetUp();
    // The divide dialog samples the front document.
    front_ = batchtest::OpenDocument(testsupport::MakePdf(dir / "front.pdf", 2), true);
    // A fatal failure in SetUp keeps the test body from running, so no dialog opens without a
    // front document.
    ASSERT_NE(front_, nullptr);
  }
  // Opened with a window and therefore not entered in opened_; the base TearDown closes it with
  // the host's other documents.
  PDDoc front_ = nullptr;
};

// Cancel answers cancelled and leaves the parameters as they were, for
// every dialog, the search and duplicate dialogs included.
TEST_F(PageOperationDialogsTest, CancelKeepsTheParameters) {
  struct Case {
    const char* name;
    // The responder picks the queued answer by this dialog template. Deleting and extracting by
    // search share one template.
    int templateId;
  } cases[] = {{kDeleteRanges, IDD_DELETE_PAGES},
               {kDivide, IDD_DIVIDE_PAGES},
               {kDeleteBySearch, IDD_FIND_PAGES_WITH_TEXT},
               {kExtractBySearch, IDD_FIND_PAGES_WITH_TEXT},
               {kDuplicates, IDD_FIND_DUPLICATE_PAGES},
               {kSeparate, IDD_SEPARATE_PAGES},
               {kRename, IDD_AUTO_RENAME}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cmd = batchtest::NewCommand(c.name);
    CabPtr before = batchtest::ParamsOf(cmd.get());
    // Answers are queued before the dialog is shown, because AVCommandShowDialog returns only
    // after the dialog has closed. The Call step changes whichever of three edit fields the dialog
    // has, so one answer serves all the commands.
    AnswerDialog(c.templateId)
        .Call([](HWND h) {
          // Change something first: Cancel must drop it.
          for (int id : {IDC_DP_PAGES, IDC_FPT_SEARCH_LIST, IDC_SPS_OUTPUT_FOLDER})
            if (HWND edit = ::GetDlgItem(h, id)) ::SetWindowTextA(edit, "changed");
        })
        .Click(IDCANCEL);
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandCanceled);
    // No answer left over proves that the dialog really opened; a command that returned cancelled
    // without showing it would otherwise pass.
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
    // Compared as whole cabinets, so an entry added by the cancelled dialog fails the test just as
    // a changed one does.
    EXPECT_TRUE(ASCabEqual(before.get(), batchtest::ParamsOf(cmd.get()).get()));
  }
}

// The command's dialog checks "Ranges" by the rule its run reads them
// with: what the run would refuse is refused at OK, with the message of the
// list, and nothing is stored; the menu item's own forms ("r:") are none
// of the command's.
TEST_F(PageOperationDialogsTest, DeleteRangesDialogRefusesWhatTheRunRefuses) {
  struct Case {
    const char* text;
    // The expected message gives the item's place in the list, counted from 1, and its text. In
    // "2,r:1" the first item is good and the second, "r:1", is named.
    const char* message;  // null: accepted and stored
  } cases[] = {
      {"1,3,5-7, 2-last", nullptr},
      {"b:Intro, d:Start, l:iv", nullptr},
      {"2,r:1", "Please check item number 2 (r:1)."},
      {"r:0", "Please check item number 1 (r:0)."},
      {"-2", "Please check item number 1 (-2)."},
      {"before first", "Please check item number 1 (before first)."},
      {"lastfoo", "Please check item number 1 (lastfoo)."},
      {"1,2-lastly", "Please check item number 2 (2-lastly)."},
      {"d:", "Please check item number 1 (d:)."},
  };
  // The refused texts include near misses: "lastfoo" and "2-lastly" begin with the keyword "last"
  // but go on, and "d:" has a prefix with nothing behind it. Such items must not be accepted for
  // their good beginning.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Messages are recorded across dialogs. Without this, one shown for an earlier case could
    // satisfy the checks of this one.
    ClearShown();
    auto cmd = batchtest::NewCommand(kDeleteRanges);
    // None of the cases is "4", so the stored value tells whether OK replaced it.
    CabPtr start = Settings(R"("Ranges": { "text": "4" })");
    AVCommandSetParams(cmd.get(), start.get());
    // A refused OK leaves the dialog open; with no answer left it is cancelled.
    AnswerDialog(IDD_DELETE_PAGES).SetText(IDC_DP_PAGES, c.text).Click(IDOK);
    const AVCommandStatus status = AVCommandShowDialog(cmd.get());
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
    const std::string stored = TextEntry(batchtest::ParamsOf(cmd.get()).get(), "Ranges");
    if (!c.message) {
      EXPECT_EQ(status, kAVCommandReady);
      EXPECT_EQ(stored, c.text);
      // What the dialog stored, the run takes.
      CPageRangeAnchorsArray anchors;
      // Checked with the parser itself, so that the dialog and the parser cannot drift apart
      // unnoticed.
      EXPECT_TRUE(ParsePageRangeAnchors(0, FromUtf8(c.text), anchors));
      continue;
    }
    EXPECT_EQ(status, kAVCommandCanceled);
    // A refusal shows two texts, the general one and the one that names the item.
    EXPECT_TRUE(Shown("One of the pages (or page ranges) is not correctly specified."));
    EXPECT_TRUE(Shown(c.message));
    EXPECT_EQ(stored, "4") << "nothing refused is stored";
    CPageRangeAnchorsArray anchors;
    EXPECT_FALSE(ParsePageRangeAnchors(0, FromUtf8(c.text), anchors)) << "the run refuses it too";
  }
}

TEST_F(PageOperationDialogsTest, OkStoresTheDialogsValues) {
  {
    // Starts from a stored "4", so the block first checks that the dialog shows the parameters it
    // was given and then that OK replaces them.
    auto cmd = batchtest::NewCommand(kDeleteRanges);
    CabPtr start = Settings(R"("Ranges": { "text": "4" })");
    AVCommandSetParams(cmd.get(), start.get());
    AnswerDialog(IDD_DELETE_PAGES)
        .Call([&](HWND h) {
          EXPECT_EQ(Text(h, IDC_DP_PAGES), "4");
          WritePng(h, dir, "batch-delete-page-ranges.png");
        })
        .SetText(IDC_DP_PAGES, "2-3, last")
        .Click(IDOK);
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
    EXPECT_EQ(TextEntry(batchtest::ParamsOf(cmd.get()).get(), "Ranges"), "2-3, last");
  }
  {
    auto cmd = batchtest::NewCommand(kDivide);
    AnswerDialog(IDD_DIVIDE_PAGES)
        .Select(IDC_DP_COUNT, "4")
        .Call([&](HWND h) { WritePng(h, dir, "batch-divide-pages.png"); })
        .Click(IDOK);
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
    CabPtr p = batchtest::ParamsOf(cmd.get());
    // Choosing 4 moves two entries together: NumAutoOutputPage from its default 1 to 2, and
    // NumOutputPages from 0 to 4. After OK the parameters hold output areas, which the defaults
    // lack.
    EXPECT_EQ(ASCabGetInt(p.get(), "NumAutoOutputPage", 0), 2);
    EXPECT_EQ(ASCabGetInt(p.get(), "NumOutputPages", 0), 4);
  }
  for (const char* name : {kDeleteBySearch, kExtractBySearch}) {
    SCOPED_TRACE(name);
    // This compares addresses, not characters. It works because the loop's list holds the constant
    // itself; a name copied into another buffer would not match.
    const bool extract = name == kExtractBySearch;
    auto cmd = batchtest::NewCommand(name);
    AnswerDialog(IDD_FIND_PAGES_WITH_TEXT)
        .Call([&](HWND h) {
          EXPECT_EQ(win::GetWindowTextUtf8(h),
                    extract ? "Extract Pages by Text Search" : "Delete Pages By Text Search");
          EXPECT_EQ(Visible(h, IDC_FPT_FILE_NAMING), extract);
          WritePng(h, dir, extract ? "batch-extract-by-search.png" : "batch-delete-by-search.png");
        })
        .SetText(IDC_FPT_SEARCH_LIST, "alpha\r\nbeta")
        .Check(IDC_FPT_MATCH_CASE)
        .Click(IDOK);
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
    CabPtr p = batchtest::ParamsOf(cmd.get());
    // The rich edit ends its lines with carriage returns.
    EXPECT_EQ(TextEntry(p.get(), "SearchList"), "alpha\rbeta");
    EXPECT_TRUE(ASCabGetBool(p.get(), "MatchCase", false));
    // Holds for the delete command as well, which began with no entries at all: OK stores the
    // dialog's whole settings, even those its window does not offer.
    EXPECT_EQ(TextEntry(p.get(), "Prefix"), "Extracted from ");
  }
  {
    auto cmd = batchtest::NewCommand(kDuplicates);
    AnswerDialog(IDD_FIND_DUPLICATE_PAGES)
        .Call([&](HWND h) {
          // The batch dialog offers the report options.
          EXPECT_TRUE(Visible(h, IDC_FDP_SAVE_REPORT) && Visible(h, IDC_FDP_SEPARATE_REPORTS));
          WritePng(h, dir, "batch-find-duplicate-pages.png");
        })
        .Click(IDC_FDP_MODE_IMAGE)
        .Check(IDC_FDP_SEPARATE_REPORTS)
        .Click(IDOK);
    EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
    CabPtr p = batchtest::ParamsOf(cmd.get());
    EXPECT_EQ(ASCabGetInt(p.get(), "Mode", 0), 1);
    EXPECT_TRUE(ASCabGetBool(p.get(), "SeparateReportFiles", false));
    // The same number as the defaults: OK changes values but adds and drops no entries.
    EXPECT_EQ(ASCabNumEntries(p.get()), 14);
  }
}

// The one bookmarks box sets and clears both output options; a chosen
// folder is stored with its separator.
TEST_F(PageOperationDialogsTest, SeparationDialogStoresFolderAndBothBookmarkOptions) {
  // One command for both openings of the dialog, so the second starts from what the first has
  // stored.
  auto cmd = batchtest::NewCommand(kSeparate);
  // Reads the parameters anew on each call, so it sees what the last OK stored. The inner cabinets
  // belong to p and are used only while it lives. A missing cabinet on the way gives false, as a
  // cleared option does.
  auto options = [&](const char* key) {
    CabPtr p = batchtest::ParamsOf(cmd.get());
    ASCab settings = ASCabGetCab(p.get(), "Settings");
    ASCab output = settings ? ASCabGetCab(settings, "OutputSettings") : nullptr;
    return output ? ASCabGetBool(output, key, false) != 0 : false;
  };
  // The same walk for the output folder, with an empty string when a cabinet on the way is
  // missing.
  auto folder = [&] {
    CabPtr p = batchtest::ParamsOf(cmd.get());
    ASCab settings = ASCabGetCab(p.get(), "Settings");
    ASCab naming = settings ? ASCabGetCab(settings, "FilenameSettings") : nullptr;
    return naming ? TextEntry(naming, "OutPutFolderW") : std::string();
  };
  const std::string chosen = dir / "chosen";
  fs::create_directories(chosen);
  // Queued ahead for the folder dialog that the Browse button opens while the separation dialog is
  // still up.
  AnswerFolderDialog(chosen);
  AnswerDialog(IDD_SEPARATE_PAGES)
      .Check(IDC_SPS_BOOKMARKS)
      .Check(IDC_SPS_PAD)
      .Click(IDC_SPS_BROWSE)
      .Call([&](HWND h) { WritePng(h, dir, "batch-separate-pages.png"); })
      .Click(IDOK);
  EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
  EXPECT_TRUE(options("TransferBookmarks"));
  EXPECT_TRUE(options("UpdateLinks"));
  EXPECT_TRUE(options("PadToEvenNumberOfPages"));
  // The folder was picked without a final separator and is stored with one, so a file name can be
  // appended directly.
  EXPECT_EQ(folder(), chosen + "/");

  // The second opening has to show the box checked from the stored options. Clearing it must clear
  // both, while the folder, not touched this time, stays and gains no second separator.
  AnswerDialog(IDD_SEPARATE_PAGES)
      .Call([&](HWND h) { EXPECT_TRUE(Checked(h, IDC_SPS_BOOKMARKS)); })
      .Check(IDC_SPS_BOOKMARKS, false)
      .Click(IDOK);
  EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
  EXPECT_FALSE(options("TransferBookmarks"));
  EXPECT_FALSE(options("UpdateLinks"));
  EXPECT_EQ(folder(), chosen + "/");
}

// After OK the parameters are the dialog's settings: a component removed
// in the dialog and the older narrow folder key do not come back.
TEST_F(PageOperationDialogsTest, RenameDialogReplacesTheParameters) {
  auto cmd = batchtest::NewCommand(kRename);
  CabPtr start = Settings(R"(
      "NamePart0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "Kept" } } },
      "NamePart1": { "cab": { "FileConstructionMode": { "int": 7 } } },
      "OutputFolder": { "string": "/old/folder" },
      "OutputFolderW": { "text": "/new/folder" })");
  ASSERT_EQ(AVCommandSetParams(cmd.get(), start.get()), kAVCommandReady);
  // The selected line of the tree is the mode 7 part from NamePart1. Removing it leaves the custom
  // text as the one component.
  AnswerDialog(IDD_AUTO_RENAME)
      .Call([&](HWND h) { WritePng(h, dir, "batch-auto-rename.png"); })
      .Select(IDC_AR_TREE, "Add original filename")
      .Click(IDC_AR_REMOVE)
      .Click(IDOK);
  EXPECT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
  CabPtr p = batchtest::ParamsOf(cmd.get());
  // Fatal, because the next line reads from this cabinet.
  ASSERT_NE(ASCabGetCab(p.get(), "NamePart0"), nullptr);
  EXPECT_EQ(TextEntry(ASCabGetCab(p.get(), "NamePart0"), "CustomTextW"), "Kept");
  // Checked for absence and not for an empty value: a NamePart1 left behind would bring the
  // removed component back at the next run.
  EXPECT_FALSE(ASCabKnown(p.get(), "NamePart1"));
  EXPECT_FALSE(ASCabKnown(p.get(), "OutputFolder"));
  // When both folder keys are present the narrow one wins, and OK stores its value under the wide
  // key, so "/new/folder" is gone.
  EXPECT_EQ(TextEntry(p.get(), "OutputFolderW"), "/old/folder");
}

// A profile saved from the operation's dialog holds what the command's
// parameters hold for the same settings, and each loads as the other.
TEST_F(PageOperationDialogsTest, ProfilesAndParametersHoldTheSameEntries) {
  struct Case {
    const char* name;
    int templateId;
    int saveButton;
    int loadButton;
    const char* extension;
    // Adds a case's changes to the answer already queued for the dialog, so they run before the
    // Save and OK clicks added later.
    std::function<void(win::DialogAnswer&)> edit;
  } cases[] = {
      {kDeleteBySearch, IDD_FIND_PAGES_WITH_TEXT, IDC_FPT_SAVE, IDC_FPT_LOAD, ".textsearch",
       [](auto& a) { a.SetText(IDC_FPT_SEARCH_LIST, "one\r\ntwo").Check(IDC_FPT_WHOLE_WORDS); }},
      {kDuplicates, IDD_FIND_DUPLICATE_PAGES, IDC_FDP_SAVE_SETTINGS, IDC_FDP_LOAD_SETTINGS, ".duppages",
       [](auto& a) { a.Select(IDC_FDP_PRESET, "Fax Document: Low Quality"); }},
      {kSeparate, IDD_SEPARATE_PAGES, IDC_SPS_SAVE, IDC_SPS_LOAD, ".sps",
       [](auto& a) { a.Check(IDC_SPS_OVERWRITE).Check(IDC_SPS_BOOKMARKS); }},
      {kRename, IDD_AUTO_RENAME, IDC_AR_SAVE_SETTINGS, IDC_AR_LOAD_SETTINGS, ".docren",
       [](auto& a) {
         // Add opens two more dialogs, one to choose the kind of component and one for its text.
         // Their answers are queued here in the order in which they appear.
         a.Click(IDC_AR_ADD);
         AnswerDialog(IDD_SELECT_NAME_PART_RENAME).Check(IDC_ADD_KIND_1260).Click(IDOK);
         AnswerDialog(IDD_ENTER_CUSTOM_TEXT).SetText(IDC_CUSTOM_TEXT, "Custom").Click(IDOK);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto cmd = batchtest::NewCommand(c.name);
    const std::string profile = dir / (std::string("saved") + c.extension);
    // A reference to the answer in the responder's queue, extended in steps. The rename case
    // queues two further answers while it is in use, so the queue must not move its elements when
    // it grows.
    auto& answer = AnswerDialog(c.templateId);
    c.edit(answer);
    AnswerFileDialog({profile});
    // Save comes after the edits and before OK, so that the profile and the parameters are taken
    // from the same state of the dialog.
    answer.Click(c.saveButton).Click(IDOK);
    ASSERT_EQ(AVCommandShowDialog(cmd.get()), kAVCommandReady);
    CabPtr saved(ReadCabFromFile(ToWide(profile.c_str())));
    ASSERT_NE(saved, nullptr);
    CabPtr params = batchtest::ParamsOf(cmd.get());
    // The profile file holds the parameter cabinet itself, with no entries of its own; an extra
    // version or title entry in either would break this.
    EXPECT_TRUE(ASCabEqual(saved.get(), params.get()));

    // The profile as parameters, and the parameters loaded as a profile.
    auto other = batchtest::NewCommand(c.name);
    // First direction: the profile's cabinet is set as the parameters of a new command, without
    // any dialog.
    ASSERT_EQ(AVCommandSetParams(other.get(), saved.get()), kAVCommandReady);
    EXPECT_TRUE(ASCabEqual(batchtest::ParamsOf(other.get()).get(), params.get()));
    const std::string written = dir / (std::string("params") + c.extension);
    // Other direction: the parameters are written under the profile's extension, loaded by the
    // dialog's Load button into a command that still has its defaults, and stored by OK. Nothing
    // may be lost or added on the way.
    ASSERT_TRUE(WriteCabToFile(ToWide(written.c_str()), params.get()));
    auto fresh = batchtest::NewCommand(c.name);
    AnswerFileDialog({written});
    AnswerDialog(c.templateId).Click(c.loadButton).Click(IDOK);
    ASSERT_EQ(AVCommandShowDialog(fresh.get()), kAVCommandReady);
    EXPECT_TRUE(ASCabEqual(batchtest::ParamsOf(fresh.get()).get(), params.get()));
    // Also shows that the file dialogs for saving and loading were really opened, as their answers
    // have been used up.
    EXPECT_EQ(win::responder::PendingAnswers(), 0u);
  }
}

}  // namespace
