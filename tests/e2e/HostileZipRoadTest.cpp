// Hostile archives attached to a PDF, extracted by a user through the host
// program (`folinar --menu CRVT:AutoExtractPackage` with an answers file):
// the archive the zip fuzz target found (a folder named by two blanks made
// the listing of the extracted files enter the same folder without end),
// and one made here with names the file system would show as other names.
// The program ends with a status of its own, writes only into the folder it
// was given, names what it refused in its report, and leaves its input as
// it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace fs = std::filesystem;

namespace {

using testsupport::Contains;

// Every path below the folder, folders included, relative to it.
std::set<std::string> Tree(const std::string& folder) {
  std::set<std::string> out;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
    out.insert(fs::relative(it->path(), folder).string());
  return out;
}

class HostileZipRoad : public ::testing::Test {
 protected:
  // A one-page document made by reportlab with the archive attached by qpdf
  // under the name attachedAs.
  std::string Portfolio(const std::string& zip, const std::string& attachedAs) {
    const std::string src = dir / "src";
    fs::create_directories(src);
    testsupport::MakePdf(src + "/cover.pdf", 1);
    const std::string attached = src + "/" + attachedAs;
    fs::copy_file(zip, attached, fs::copy_options::overwrite_existing);
    const std::string pdf = dir / "in/folio.pdf";
    fs::create_directories(dir / "in");
    auto r = testsupport::Run({"qpdf", src + "/cover.pdf", "--add-attachment", attached, "--", pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    return pdf;
  }

  // The extraction from the menu; the program started through `wrapper`
  // (a command that runs the rest of its arguments) when one is given.
  testsupport::CommandResult Extract(const std::string& pdf, const std::string& out,
                                     std::vector<std::string> wrapper = {}) {
    const std::string answers = dir / "answers.json";
    testsupport::WriteFile(answers,
                           R"({"files": [[")" + pdf + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
    wrapper.insert(wrapper.end(), {testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage", "--answers",
                                   answers, "--quit"});
    return testsupport::Run(testsupport::UnderLimit(wrapper),
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_CACHE_HOME=" + (home / "cache"), "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }

  testsupport::TempDir dir, home;
};

TEST_F(HostileZipRoad, TheFuzzFindingIsExtractedWithoutACrash) {
  const std::string pdf =
      Portfolio(testsupport::SourceDir() + "/tests/fuzz/regressions/zip/folder-named-by-blanks.zip", "evil.zip");
  const std::string input = testsupport::ReadFile(pdf);
  const std::string out = dir / "out";
  fs::create_directories(out);
  auto outside = [&] {
    std::set<std::string> paths;
    for (const std::string& p : Tree(dir.path()))
      if (p != "out" && p.rfind("out/", 0) != 0 && p != "answers.json") paths.insert(p);
    return paths;
  };
  const std::set<std::string> before = outside();

  auto r = Extract(pdf, out);
  // Entries whose data cannot be read leave the extraction incomplete: the
  // menu item fails (6), as docs/command-line.md lists; never a signal.
  EXPECT_EQ(r.status, 6) << r.err;
  EXPECT_TRUE(Contains(r.err, "menu item 'CRVT:AutoExtractPackage' failed (status 6)")) << r.err;
  EXPECT_EQ(testsupport::ReadFile(pdf), input) << "the input is unchanged";
  EXPECT_EQ(outside(), before) << "nothing is written outside the output folder";

  // The entry whose name reads as two blanks, a backslash and "e" is
  // refused, as are the other hostile names; the report is whole, and the
  // failed run takes away what it unpacked.
  const std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  EXPECT_TRUE(Contains(report, "evil.zip:   &#92;e (a name ending in a blank or a dot)")) << report;
  for (const char* refused :
       {"&#47;abs (absolute name)", "C:&#47;drive.txt (drive letter)", "lnk (symbolic link)", "secret.txt (encrypted)"})
    EXPECT_TRUE(Contains(report, refused)) << refused;
  EXPECT_TRUE(Contains(report, "Extraction incomplete")) << report;
  EXPECT_TRUE(Contains(report, "</body>\n</html>\n"));
  const std::set<std::string> tree = Tree(out);
  EXPECT_FALSE(tree.count("evil.zip.fld")) << testing::PrintToString(tree);
  for (const std::string& p : tree)
    for (const fs::path& part : fs::path(p)) EXPECT_NE(part.string().find_first_not_of(' '), std::string::npos) << p;
}

TEST_F(HostileZipRoad, NamesShownAsOtherNamesAreRefusedAndTheRestExtracted) {
  // Folders of blanks and names ending in a blank or a dot, nested below
  // ordinary folders, as python's zipfile writes them.
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", dir.path(), "blanks"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string zip = dir / "blanks.zip";
  const std::string pdf = Portfolio(zip, "names.zip");
  const std::string input = testsupport::ReadFile(pdf);
  const std::string out = dir / "out";
  fs::create_directories(out);

  auto r = Extract(pdf, out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(pdf), input);
  const std::set<std::string> tree = Tree(out);
  const std::set<std::string> expanded = {"names.zip.fld/kept", "names.zip.fld/kept/inner",
                                          "names.zip.fld/kept/inner/fine.txt", "names.zip.fld/kept/ leading.txt"};
  std::set<std::string> got;
  for (const std::string& p : tree)
    if (p.rfind("names.zip.fld/", 0) == 0) got.insert(p);
  EXPECT_EQ(got, expanded);
  const std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  // Names in the report are HTML, "/" written as "&#47;".
  for (const char* refused : {"  &#47;below-blanks.txt", "kept&#47;  &#47;", "kept&#47;  &#47;  &#47;deep.txt",
                              "kept&#47;trailing &#47;x.txt", "kept&#47;dotted.&#47;x.txt", "kept&#47;name."})
    EXPECT_TRUE(Contains(report, std::string(refused) + " (a name ending in a blank or a dot)")) << refused;
  EXPECT_EQ(testsupport::ReadFile(out + "/names.zip.fld/kept/inner/fine.txt"), "fine\n");
  EXPECT_EQ(testsupport::ReadFile(out + "/names.zip.fld/kept/ leading.txt"), "leading blanks are kept\n");
}

// An attached archive that does not open as one (its head says zip, the
// rest is not) is kept as the file it is; the folder made for what would
// have come out of it is not left behind empty.
TEST_F(HostileZipRoad, AnArchiveThatDoesNotOpenLeavesNoEmptyFolder) {
  const std::string zip = dir / "broken.zip";
  testsupport::WriteFile(zip, std::string("PK\x03\x04", 4) + "this is not the rest of a zip archive\n");
  const std::string pdf = Portfolio(zip, "broken.zip");
  const std::string input = testsupport::ReadFile(pdf);
  const std::string out = dir / "out";
  fs::create_directories(out);

  auto r = Extract(pdf, out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(pdf), input);
  const std::set<std::string> tree = Tree(out);
  EXPECT_EQ(testsupport::ReadFile(out + "/broken.zip"), testsupport::ReadFile(zip));
  for (const std::string& p : tree) {
    EXPECT_EQ(p.find(".fld"), std::string::npos) << testing::PrintToString(tree);
    if (fs::is_directory(out + "/" + p)) {
      EXPECT_FALSE(fs::is_empty(out + "/" + p)) << p << " left empty";
    }
  }
  EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm"), "Unpacking failed"));
}

// An archive of a few hundred small files with names that clash: what the
// user finds is what unpacking entry by entry gives. The first of two
// entries of one name keeps the name and the second takes the next free
// one, as does a file after a folder of its name, and a folder after a file
// of its name; the report names the refused entries in the archive's order,
// and no half-written part file is left.
TEST_F(HostileZipRoad, ClashingNamesInALargeArchiveAreSettledInTheArchivesOrder) {
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", dir.path(), "clashes"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string pdf = Portfolio(dir / "clashes.zip", "clashes.zip");
  const std::string input = testsupport::ReadFile(pdf);
  const std::string out = dir / "out";
  fs::create_directories(out);

  auto r = Extract(pdf, out);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(testsupport::ReadFile(pdf), input);
  // What came out of the PDF is the archive as attached (pdfdetach's copy).
  const std::string detached = dir / "detached.zip";
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-save", "1", "-o", detached, pdf}).status, 0);
  EXPECT_EQ(testsupport::ReadFile(out + "/clashes.zip"), testsupport::ReadFile(detached));

  const std::string fld = out + "/clashes.zip.fld";
  EXPECT_EQ(testsupport::ReadFile(fld + "/dup.txt"), "first\n");
  EXPECT_EQ(testsupport::ReadFile(fld + "/dup_1.txt"), "second\n");
  EXPECT_EQ(testsupport::ReadFile(fld + "/x"), "a file named x\n");
  EXPECT_TRUE(fs::is_directory(fld + "/d"));
  EXPECT_EQ(testsupport::ReadFile(fld + "/d_1"), "a file where a folder is\n");
  EXPECT_FALSE(fs::exists(fld + "/e")) << "nothing lands outside the archive's folder";
  EXPECT_FALSE(fs::exists(dir / "e"));
  EXPECT_EQ(fs::file_size(fld + "/big.bin"), 204800u);
  // Every file python's zipfile reads is there with its bytes, the second
  // dup.txt, the file d and the folder x under their free names, save the
  // unsafe name.
  auto digests = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", "--digests", detached});
  ASSERT_EQ(digests.status, 0) << digests.err;
  std::set<std::string> expected, got;
  std::set<std::string> names;
  for (size_t at = 0; at < digests.out.size();) {
    size_t end = digests.out.find('\n', at);
    std::string line = digests.out.substr(at, end - at);
    at = end == std::string::npos ? digests.out.size() : end + 1;
    std::string name = line.substr(33);
    if (!names.insert(name).second) name = "dup_1.txt";
    if (name == "d") name = "d_1";
    if (name == "x/y.txt") name = "x_1/y.txt";
    if (name != "../e") expected.insert(line.substr(0, 33) + name);
  }
  for (const std::string& p : Tree(fld)) {
    EXPECT_EQ(p.find("folinar-part"), std::string::npos) << p;
    if (!fs::is_regular_file(fld + "/" + p)) continue;
    got.insert(testsupport::Run({"md5sum", fld + "/" + p}).out.substr(0, 32) + " " + p);
  }
  EXPECT_EQ(got, expected);
  EXPECT_EQ(got.size(), 208u);

  // The refused entries, in the archive's order, and those given free names.
  const std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
  // The report writes "_" as "&#95;".
  for (const char* renamed : {"dup.txt as dup&#95;1.txt (a file of that name exists)", ": d as d&#95;1 (a file of that",
                              "x&#47;y.txt as x&#95;1&#47;y.txt (a file of its folder"})
    EXPECT_TRUE(Contains(report, renamed)) << renamed;
  EXPECT_FALSE(Contains(report, "dup.txt (a file of that name exists)"));
  size_t last = 0;
  for (const char* refused : {"..&#47;e (&#34;..&#34; in the name)"}) {
    size_t at = report.find(refused);
    ASSERT_NE(at, std::string::npos) << refused << "\n" << report.substr(0, 4000);
    EXPECT_GT(at, last) << refused << " comes after the refusal before it";
    last = at;
  }
  EXPECT_FALSE(Contains(report, "Extraction incomplete"));
}

// Entries that used to be left out of a run said to have succeeded: those
// beyond the count an archive may hold fail the run, in the HTML and the
// CSV report alike; an entry whose name is taken (a second entry of that
// name, a file beside the folder of its name) gets the next free "_N" name,
// and a name longer than a file name may be is cut to one, its extension
// kept. Every file written is listed, and the reports say which entry it
// holds.
TEST_F(HostileZipRoad, EntriesAreUnpackedUnderFreeNamesOrTheRunFails) {
  const std::string cut = [] {
    std::string name;
    for (int i = 0; i < 125; ++i) name += "\xC3\xA9";
    return name + ".txt";
  }();
  struct Case {
    const char* fixture;
    int status;
    std::vector<std::pair<std::string, std::string>> files;  // below the ".fld" folder, with their bytes
    std::vector<std::string> inCsv;                          // the CSV report's lines hold these
    std::vector<std::string> inHtml;                         // and the HTML report these
  } cases[] = {
      {"many",
       6,
       {},
       {"many.zip: entry count limit (10000 entries per archive) (1 entries not unpacked)",
        "Extraction incomplete: 1 file(s)"},
       {"many.zip: entry count limit (10000 entries per archive) (1 entries not unpacked)",
        "Extraction incomplete: 1 file(s)"}},
      {"twins",
       0,
       {{"dup.txt", "first\n"},
        {"dup_1.txt", "second\n"},
        {"d/in.txt", "inside\n"},
        {"d_1", "a file where a folder is\n"}},
       {",dup_1.txt,", ",d_1,"},
       {"dup.txt as dup&#95;1.txt (a file of that name exists)", ": d as d&#95;1 (a file of that name exists)"}},
      {"longname",
       0,
       {{"ok.txt", "fine\n"}, {"docs/" + cut, "a long name\n"}},
       {"," + cut + ","},
       {"as docs&#47;" + cut + " (a name longer than 255 bytes)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    fs::remove_all(dir / "in");
    fs::remove_all(dir / "out");
    auto made = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", dir.path(), c.fixture});
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string name = std::string(c.fixture) + ".zip";
    const std::string pdf = Portfolio(dir / name, name);
    const std::string input = testsupport::ReadFile(pdf);
    const std::string out = dir / "out";
    fs::create_directories(out);

    auto r = Extract(pdf, out);
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(testsupport::ReadFile(pdf), input) << "the input is unchanged";
    const std::string html = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
    const std::string csv = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.csv");
    for (const std::string& text : c.inCsv) EXPECT_TRUE(Contains(csv, text)) << text << "\n" << csv.substr(0, 3000);
    for (const std::string& text : c.inHtml) EXPECT_TRUE(Contains(html, text)) << text << "\n" << html.substr(0, 3000);
    EXPECT_EQ(Contains(html, "Extraction incomplete"), c.status != 0);
    const std::string fld = out + "/" + name + ".fld";
    std::set<std::string> expected, got;
    for (const auto& [file, bytes] : c.files) {
      expected.insert(file);
      EXPECT_EQ(testsupport::ReadFile(fld + "/" + file), bytes) << file;
    }
    if (fs::exists(fld))
      for (const std::string& p : Tree(fld))
        if (fs::is_regular_file(fld + "/" + p)) got.insert(p);
    EXPECT_EQ(got, expected);
  }
}

// An archive of more folders than a low limit of open files (64) lets the
// program hold open at once, its entries spread over them in turns: the
// folders it keeps open while unpacking fit the limit, and every file is
// unpacked.
TEST_F(HostileZipRoad, ManyFoldersUnpackUnderALowLimitOfOpenFiles) {
  const std::string zip = dir / "folders.zip";
  auto made = testsupport::Run({testsupport::Python(), "-c",
                                "import sys, zipfile\n"
                                "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                "  for turn in 'ab':\n"
                                "    for n in range(150): z.writestr('f%03d/%s.txt' % (n, turn), turn + str(n))\n",
                                zip});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string pdf = Portfolio(zip, "folders.zip");
  const std::string out = dir / "out";
  fs::create_directories(out);

  auto r = Extract(pdf, out, {"prlimit", "--nofile=64:64", "--"});
  EXPECT_EQ(r.status, 0) << r.err;
  const std::string fld = out + "/folders.zip.fld";
  size_t files = 0;
  for (const std::string& p : Tree(fld))
    if (fs::is_regular_file(fld + "/" + p)) ++files;
  EXPECT_EQ(files, 300u);
  EXPECT_EQ(testsupport::ReadFile(fld + "/f149/b.txt"), "b149");
  EXPECT_FALSE(Contains(testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm"), "Extraction incomplete"));
}

// A run stopped at the entry-count limit removes what it unpacked, and
// every form of its record says what stands: the HTML and CSV reports name
// the files removed, each listing of the input keeps its rows (what the
// input held) and ends saying that those files are gone, still a sheet a
// spreadsheet reads, and the closing message counts nothing as extracted
// and says what was removed.
TEST_F(HostileZipRoad, AFailedRunSaysInEveryReportThatItsFilesAreGone) {
  auto made = testsupport::Run(
      {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", dir.path(), "many"});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string pdf = Portfolio(dir / "many.zip", "many.zip");
  const std::string out = dir / "out";
  fs::create_directories(out);

  auto r = Extract(pdf, out);
  EXPECT_EQ(r.status, 6) << r.err;
  EXPECT_EQ(Tree(out),
            (std::set<std::string>{"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv",
                                   "folio.pdf.report.csv", "folio.pdf.report.xml", "CoverPage.htm", "CoverPage.pdf"}));
  const std::string removed = "The extraction failed: the files it wrote have been removed (the reports stay):";
  EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm"), removed));
  // The CSV report as python's csv module reads it: the line that says so,
  // then one line a file removed.
  auto csv = testsupport::Run({testsupport::Python(), "-c",
                               "import csv, sys\n"
                               "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))\n"
                               "at = rows.index([sys.argv[2]])\n"
                               "print('\\n'.join(r[0] for r in rows[at + 1:]))\n",
                               out + "/PDF Portfolio Extraction Report.csv", removed});
  ASSERT_EQ(csv.status, 0) << csv.err;
  for (const char* gone : {"/many.zip\n", "/many.zip.fld/f00000.txt\n", "/many.zip.fld/f09999.txt\n"})
    EXPECT_TRUE(Contains("\n" + csv.out, "\n" + out + gone)) << gone << "\n" << csv.out.substr(0, 2000);
  // Both listings keep their rows and end with the removal, as python's
  // csv module and XML parser read them.
  auto listings = testsupport::Run({testsupport::Python(), "-c",
                                    "import csv, sys, xml.etree.ElementTree as ET\n"
                                    "rows = list(csv.reader(open(sys.argv[1], encoding='utf-8-sig')))\n"
                                    "print(len(rows), rows[-1])\n"
                                    "ns = {'ss': 'urn:schemas-microsoft-com:office:spreadsheet'}\n"
                                    "xrows = ET.parse(sys.argv[2]).getroot().findall('.//ss:Row', ns)\n"
                                    "print(len(xrows), [d.text for d in xrows[-1].findall('.//ss:Data', ns)])\n",
                                    out + "/folio.pdf.report.csv", out + "/folio.pdf.report.xml"});
  ASSERT_EQ(listings.status, 0) << listings.err;
  const std::string note = "['The extraction failed: the files listed here have been removed (the reports stay).']";
  // The header, the archive and its 10,000 entries unpacked, the note.
  EXPECT_EQ(listings.out, "10003 " + note + "\n10003 " + note + "\n");
  // The closing message: nothing stands of what was extracted.
  const std::string log = testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log");
  EXPECT_TRUE(Contains(log,
                       "An error occured while extracting files.\\x0A0 file(s) have been extracted from 1 PDF "
                       "portfolio(s).\\x0A10001 extracted file(s) have been removed because the extraction failed."))
      << log;
}

}  // namespace
