// A user's portfolio commands through the host program: `folinar --menu
// CRVT:AutoExtractPackage` and `CRVT:AutoExportMetadataPackage` with an
// answers file, on a portfolio holding a PDF with attachments and a zip
// with a message; every output read back by tools we did not write.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <sstream>

#include <unistd.h>

#include "../plugin/portfolio/MessageWriter.h"
#include "CommandModeSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"

namespace fs = std::filesystem;
using testsupport::TempDir;

namespace {

std::string Py(const std::string& code, const std::vector<std::string>& args = {}) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", code};
  argv.insert(argv.end(), args.begin(), args.end());
  auto r = testsupport::Run(argv);
  EXPECT_EQ(r.status, 0) << r.err;
  return r.out;
}

using testsupport::Contains;

class PortfolioRoad : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string src = dir / "src";
    fs::create_directories(src);
    testsupport::WriteFile(src + "/a.txt", "attached to the inner document\n");
    testsupport::MakePdf(src + "/base.pdf", 2);
    Qpdf({src + "/base.pdf", "--add-attachment", src + "/a.txt", "--", src + "/inner.pdf"});

    using msgwriter::Msg;
    std::string data = "figures 1 2 3\n";
    Msg mail;
    mail.Props(32, {})
        .Text(0x0037, u"Quarterly figures")
        .Text(0x1000, u"See the figures attached.")
        .Text(0x0C1A, u"Ann")
        .Text(0x39FE, u"ann@example.com")
        .Recipient(u"Bob", u"bob@example.com", 1)
        .Attachment(u"figures.txt", u"figures.txt", &data);
    msgwriter::WriteCompound(src + "/mail.msg", mail.kids);
    Py("import sys,zipfile\n"
       "with zipfile.ZipFile(sys.argv[2],'w',zipfile.ZIP_DEFLATED) as z:\n"
       "  z.write(sys.argv[1],'mail.msg'); z.writestr('readme.txt','read me\\n')\n",
       {src + "/mail.msg", src + "/bundle.zip"});

    // A one-page document carrying both: a portfolio with its cover sheet.
    testsupport::MakePdf(src + "/cover.pdf", 1);
    folio = dir / "folio.pdf";
    Qpdf({src + "/cover.pdf", "--add-attachment", src + "/inner.pdf", "--", "--add-attachment", src + "/bundle.zip",
          "--", folio});
    inputs[folio] = testsupport::ReadFile(folio);
  }
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }

  static void Qpdf(std::vector<std::string> args) {
    args.insert(args.begin(), "qpdf");
    auto r = testsupport::Run(args);
    ASSERT_EQ(r.status, 0) << r.err;
  }

  testsupport::CommandResult Menu(const std::string& item, const std::string& answers) {
    std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    return testsupport::Run({testsupport::BinDir() + "/folinar", "--menu", item, "--answers", file, "--quit"},
                            {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                             "XDG_CACHE_HOME=" + (home / "cache"), "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }

  // pdfdetach's digests of every file it saves from the document.
  std::map<std::string, std::string> Detached(const std::string& pdf, const std::string& folder) {
    fs::create_directories(folder);
    auto r = testsupport::Run({"pdfdetach", "-saveall", "-o", folder, pdf});
    EXPECT_EQ(r.status, 0) << r.err;
    std::map<std::string, std::string> out;
    for (auto& e : fs::directory_iterator(folder))
      out[e.path().filename()] =
          Py("import hashlib,sys; print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())", {e.path().string()})
              .substr(0, 32);
    return out;
  }

  // Every regular file below the folder by its name, with its digest.
  std::multimap<std::string, std::string> Outputs(const std::string& folder) {
    std::multimap<std::string, std::string> out;
    std::string listing =
        Py("import hashlib,os,sys\n"
           "for d,_,fs in os.walk(sys.argv[1]):\n"
           "  for f in fs: print(hashlib.md5(open(os.path.join(d,f),'rb').read()).hexdigest(), f)\n",
           {folder});
    std::istringstream lines(listing);
    std::string md5, name;
    while (lines >> md5 && std::getline(lines, name)) out.emplace(name.substr(1), md5);
    return out;
  }

  TempDir dir;
  TempDir home;
  std::string folio;
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

TEST_F(PortfolioRoad, ExtractWritesReportsListingsCoverPageAndExpandedFiles) {
  std::string out = dir / "out";
  fs::create_directories(out);
  auto r = Menu("CRVT:AutoExtractPackage",
                R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(Contains(HostLog(), "file(s) have been extracted from 1 PDF portfolio(s)")) << HostLog();

  auto files = Outputs(out);
  for (const char* name : {"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv", "LoadFile.txt",
                           "folio.pdf.report.csv", "folio.pdf.report.xml", "CoverPage.htm", "CoverPage.pdf"})
    EXPECT_EQ(files.count(name), 1u) << name;

  // The extracted files are the bytes pdfdetach saves, at both levels.
  auto top = Detached(folio, dir / "detach");
  auto inner = Detached(dir / "detach/inner.pdf", dir / "detach-inner");
  for (auto& [name, md5] : top) {
    auto range = files.equal_range(name);
    ASSERT_NE(range.first, range.second) << name;
    EXPECT_EQ(range.first->second, md5) << name;
  }
  for (auto& [name, md5] : inner) EXPECT_EQ(files.find(name)->second, md5) << name;
  // The zip and the message in it are expanded next to them.
  EXPECT_EQ(files.find("readme.txt")->second,
            Py("import hashlib; print(hashlib.md5(b'read me\\n').hexdigest())").substr(0, 32));
  EXPECT_EQ(files.find("figures.txt")->second,
            Py("import hashlib; print(hashlib.md5(b'figures 1 2 3\\n').hexdigest())").substr(0, 32));
  bool body = false;
  for (auto& [name, md5] : files) body |= Contains(name, "Quarterly figures");
  EXPECT_TRUE(body);

  // Every output reads back: CSV, XML, HTML, PDF, and the load file's paths exist.
  std::string check =
      Py("import csv,html.parser,os,subprocess,sys,xml.dom.minidom\n"
         "o=sys.argv[1]\n"
         "for f in ['PDF Portfolio Extraction Report.csv','folio.pdf.report.csv']:\n"
         "  rows=list(csv.reader(open(os.path.join(o,f),encoding='utf-8-sig'))); assert len(rows)>1, f\n"
         "xml.dom.minidom.parse(os.path.join(o,'folio.pdf.report.xml'))\n"
         "for f in ['PDF Portfolio Extraction Report.htm','CoverPage.htm']:\n"
         "  html.parser.HTMLParser().feed(open(os.path.join(o,f),encoding='utf-8-sig').read())\n"
         "subprocess.run(['qpdf','--check',os.path.join(o,'CoverPage.pdf')],check=True,capture_output=True)\n"
         "rows=list(csv.reader(open(os.path.join(o,'LoadFile.txt'),encoding='utf-8-sig'),skipinitialspace=True))[1:]\n"
         "paths=[r[0] for r in rows]\n"
         "assert paths, 'empty load file'\n"
         "for p in paths: assert os.path.exists(p.replace('\\\\','/')), p\n"
         "assert any(p.endswith('inner.pdf') for p in paths), paths\n"
         "print('ok')\n",
         {out});
  EXPECT_EQ(check, "ok\n");
  // Every path the reports, listings and the load file give is a path of
  // this system.
  for (const char* name : {"PDF Portfolio Extraction Report.htm", "PDF Portfolio Extraction Report.csv", "LoadFile.txt",
                           "folio.pdf.report.csv", "folio.pdf.report.xml"}) {
    const std::string text = testsupport::ReadFile(out + "/" + name);
    EXPECT_EQ(text.find(dir.path() + "\\"), std::string::npos) << name;
    EXPECT_EQ(text.find("out\\"), std::string::npos) << name;
  }
}

// The cover page is typeset, and the typesetting draws "ff", "fi", "fl",
// "ffi" and "ffl" as one glyph each; read back, copied or searched, the
// page still says the letters, not ligature characters (U+FB00..U+FB06).
TEST_F(PortfolioRoad, CoverPageReadsBackWithTheLettersOfItsLigatures) {
  const std::string out = dir / "office affluent flows of fifty";
  fs::create_directories(out);
  auto r = Menu("CRVT:AutoExtractPackage",
                R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  ASSERT_EQ(r.status, 0) << r.err;
  auto text = testsupport::Run({"pdftotext", "-layout", out + "/CoverPage.pdf", "-"});
  ASSERT_EQ(text.status, 0) << text.err;
  EXPECT_TRUE(Contains(text.out, "office affluent flows of fifty")) << text.out;
  EXPECT_TRUE(Contains(text.out, "Tessaril Job Cover Page")) << text.out;
  for (int ligature = 0x80; ligature <= 0x86; ++ligature)  // U+FB00..U+FB06 in UTF-8
    EXPECT_FALSE(Contains(text.out, std::string("\xEF\xAC") + static_cast<char>(ligature))) << text.out;
  auto check = testsupport::Run({"qpdf", "--check", out + "/CoverPage.pdf"});
  EXPECT_EQ(check.status, 0) << check.out;
}

// An empty file has one digest on every road that lists it, the digest of
// no bytes: an attachment extracted, a file unpacked from an archive
// (the extraction's report), and an attachment listed by the metadata
// export.
TEST_F(PortfolioRoad, AnEmptyFileHasTheDigestOfNoBytesOnEveryRoad) {
  const std::string src = dir / "src";
  testsupport::WriteFile(src + "/empty.txt", "");
  Py("import sys,zipfile\n"
     "with zipfile.ZipFile(sys.argv[1],'w') as z:\n"
     "  z.writestr('hollow.txt',''); z.writestr('full.txt','full\\n')\n",
     {src + "/hollow.zip"});
  const std::string hollow = dir / "hollow.pdf";
  Qpdf({src + "/cover.pdf", "--add-attachment", src + "/empty.txt", "--", "--add-attachment", src + "/hollow.zip", "--",
        hollow});
  inputs[hollow] = testsupport::ReadFile(hollow);
  const std::string out = dir / "out", listing = dir / "list.csv";
  fs::create_directories(out);
  auto extracted = Menu("CRVT:AutoExtractPackage",
                        R"({"files": [[")" + hollow + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  ASSERT_EQ(extracted.status, 0) << extracted.err;
  auto exported = Menu("CRVT:AutoExportMetadataPackage",
                       R"({"files": [[")" + hollow + R"("], ")" + listing + R"("], "messages": ["IDYES"]})");
  ASSERT_EQ(exported.status, 0) << exported.err;
  // The file name and the column of digests of each row naming one of the
  // empty files.
  const std::string kDigests =
      "import csv,sys\n"
      "rows=list(csv.reader(open(sys.argv[1],encoding='utf-8-sig')))\n"
      "m=[i for i,h in enumerate(rows[0]) if 'MD5' in h][0]\n"
      "for r in rows[1:]:\n"
      "  if len(r)>m and r[1] in ('empty.txt','hollow.txt'): print(r[1], r[m])\n";
  const std::string none = "d41d8cd98f00b204e9800998ecf8427e";
  EXPECT_EQ(Py(kDigests, {out + "/PDF Portfolio Extraction Report.csv"}),
            "empty.txt " + none + "\nhollow.txt " + none + "\n");
  EXPECT_EQ(Py(kDigests, {listing}), "empty.txt " + none + "\n");
}

TEST_F(PortfolioRoad, CancelInTheFolderPickerEndsTheExtraction) {
  auto r = Menu("CRVT:AutoExtractPackage", R"({"files": [[")" + folio + R"("]]})");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(Contains(HostLog(), "have been extracted"));
  EXPECT_FALSE(fs::exists(dir / "CoverPage.htm"));
}

// Into a folder that refuses files the menu command tells of the failure,
// not of "0 file(s)" extracted as if all went well: it names the report it
// could not write with the system's reason, and offers no report to open.
TEST_F(PortfolioRoad, ExtractIntoAReadOnlyFolderSaysItFailed) {
  std::string out = dir / "locked";
  fs::create_directories(out);
  bool root = geteuid() == 0;
  if (root && testsupport::Run({"chattr", "+i", out}).status != 0) GTEST_SKIP() << "no folder refuses root here";
  if (!root) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
  auto r = Menu("CRVT:AutoExtractPackage", R"({"files": [[")" + folio + R"("]], "folders": [")" + out + R"("]})");
  if (root) testsupport::Run({"chattr", "-i", out});
  else fs::permissions(out, fs::perms::owner_all);
  EXPECT_EQ(r.status, 6) << "the menu item failed";
  EXPECT_TRUE(fs::is_empty(out));
  const std::string log = HostLog();
  // The alert names the report and the system's reason (root is refused by
  // the folder's immutable flag, a user by its mode); the log writes the
  // alerts' line breaks as \x0A.
  const std::string said =
      "alert: Operation did not complete successfully.\\x0AThe report could not be written: " + out +
      "/PDF Portfolio Extraction Report.htm: ";
  const std::string reason = root ? "Operation not permitted\n" : "Permission denied\n";
  EXPECT_TRUE(Contains(log, said + reason)) << log << r.err;
  // The closing message is a note: no question offers a report that does
  // not exist.
  EXPECT_TRUE(Contains(log, "alert: An error occured while extracting files.\\x0A0 file(s) have been extracted"))
      << log;
  EXPECT_FALSE(Contains(log, "processing report?")) << log;
}

TEST_F(PortfolioRoad, MetadataExportInBothFormsAgainAndCancelled) {
  std::string out = dir / "meta";
  fs::create_directories(out);
  auto top = Detached(folio, dir / "detach");
  std::string listed = testsupport::Run({"pdfdetach", "-list", folio}).out;
  for (const char* name : {"list.xml", "list.csv", "list.xml"}) {
    SCOPED_TRACE(name);
    std::string target = out + "/" + name;
    auto r = Menu("CRVT:AutoExportMetadataPackage",
                  R"({"files": [[")" + folio + R"("], ")" + target + R"("], "messages": ["IDYES"]})");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Contains(HostLog(),
                         "1 PDF file(s) have been processed. Metadata for 2 embedded files have been "
                         "exported."))
        << HostLog();
    std::string rows =
        Py("import csv,sys,xml.dom.minidom as m\n"
           "p=sys.argv[1]\n"
           "if p.endswith('.csv'):\n"
           "  rows=list(csv.reader(open(p,encoding='utf-8-sig')))\n"
           "else:\n"
           "  rows=[[(c.getElementsByTagName('ss:Data')[0].firstChild or type('',(),{'data':''})).data"
           " for c in r.getElementsByTagName('ss:Cell')] for r in m.parse(p).getElementsByTagName('ss:Row')]\n"
           "for r in rows[1:]: print(r[1], r[6])\n",
           {target});
    EXPECT_TRUE(Contains(listed, "2 embedded files")) << listed;
    for (auto& [file, md5] : top) EXPECT_TRUE(Contains(rows, file + " " + md5)) << rows;
  }
  // Cancelled at the save dialog: nothing written, nothing said.
  auto before = Outputs(out);
  auto r = Menu("CRVT:AutoExportMetadataPackage", R"({"files": [[")" + folio + R"("]]})");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(Outputs(out), before);
}

// Extractions that cannot be whole fail where a script sees them: a nested
// zip bomb and a zip whose entries share one stream stop at the budget the
// settings file sets, with no more than that on disk, and an output folder
// that refuses files stops the run; each fails its command, and so the
// sequence run (status 4), with a report that names the limit and is
// complete, and only the reports left in the output folder.
TEST_F(PortfolioRoad, StoppedExtractionsFailTheCommandModeRun) {
  using namespace commandmode;
  std::string zips = dir / "zips";
  fs::create_directories(zips);
  auto r = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", zips,
                             "zip_bomb", "overlap"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* name : {"zip_bomb", "overlap"}) {
    std::string pdf = dir / (std::string(name) + ".pdf");
    Qpdf({dir / "src/base.pdf", "--add-attachment", zips + "/" + name + ".zip", "--", pdf});
    inputs[pdf] = testsupport::ReadFile(pdf);
  }
  fs::create_directories(home / "Corvantis/Folinar");
  testsupport::WriteFile(home / "Corvantis/Folinar/Folinar.cfs",
                         Settings(R"("ExtractionLimits": { "cab": { "InputBudgetMB": { "int": 30 } } })"));
  const uint64_t kReports = 2 << 20;  // reports, listings, the input's copy and the merged document
  struct Case {
    const char* name;
    std::string input;
    bool readOnly;
    const char* limit;  // as the report names it
    uint64_t maxBytes;  // extracted bytes the folder may hold
  } cases[] = {
      {"bomb", dir / "zip_bomb.pdf", false, "input expansion budget", 30 << 20},
      {"overlap", dir / "overlap.pdf", false, "overlapping entries", 10 << 20},
      {"read-only", folio, true, nullptr, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string out = dir / (std::string("out-") + c.name), saved = dir / (std::string("saved-") + c.name);
    fs::create_directories(out);
    fs::create_directories(saved);
    bool root = geteuid() == 0;
    if (c.readOnly) {
      if (root && testsupport::Run({"chattr", "+i", out}).status != 0) GTEST_SKIP() << "no folder refuses root here";
      if (!root) fs::permissions(out, fs::perms::owner_read | fs::perms::owner_exec);
    }
    std::string sequence = dir / (std::string(c.name) + ".sequ"), log = dir / (std::string(c.name) + ".log");
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_ExtractPackageCommand" },
        "Params": { "cab": { "OutputFolder": { "text": ")" +
                                              out + R"(" } } }, "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "text": ")" + c.input +
                                              R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 },
        "PreselectedFolderPath": { "cab": { "DI": { "text": ")" +
                                              saved + R"(" } } } } })"));
    auto run = RunFolinar(home.path(), {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log});
    if (c.readOnly) {
      if (root) testsupport::Run({"chattr", "-i", out});
      else fs::permissions(out, fs::perms::owner_all);
    }
    EXPECT_EQ(run.status, kFailed) << run.err;
    auto lines = LogLines(log);
    // The file is still saved with what the other commands did; the failed
    // command is named after it.
    EXPECT_TRUE(Has(lines, "Sequence processed file: " + c.input)) << Joined(lines);
    EXPECT_TRUE(
        Has(lines, "Sequence command failed: CRVT_Folinar_ExtractPackageCommand: Extract Embedded Files failed."))
        << Joined(lines);
    if (c.readOnly) {
      EXPECT_TRUE(fs::is_empty(out));
      continue;
    }
    std::string report = testsupport::ReadFile(out + "/PDF Portfolio Extraction Report.htm");
    EXPECT_TRUE(Contains(report, "<ul><li>Stopped: ")) << report;
    EXPECT_TRUE(Contains(report, c.limit)) << report;
    EXPECT_TRUE(Contains(report, "Extraction incomplete: ")) << report;
    EXPECT_TRUE(Contains(report, "</body>\n</html>\n"));
    // The rows of what was written: the archive's own among them.
    std::string rows =
        Py("import csv,sys\n"
           "for p in sys.argv[1:]: print(len(list(csv.reader(open(p,encoding='utf-8-sig')))))",
           {out + "/PDF Portfolio Extraction Report.csv",
            out + "/" + fs::path(c.input).filename().string() + ".report.csv"});
    std::istringstream counts(rows);
    for (int n = 0; counts >> n;) EXPECT_GE(n, 4) << rows;
    uint64_t bytes = 0;
    for (auto& e : fs::recursive_directory_iterator(out))
      if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, c.maxBytes + kReports);
    // A failed extraction leaves its reports and nothing that could pass
    // for its output: what it wrote is removed, and the report says so.
    EXPECT_TRUE(Contains(report, "The extraction failed: the files it wrote have been removed")) << report;
    for (auto& e : fs::recursive_directory_iterator(out)) {
      if (!e.is_regular_file()) continue;
      std::string name = e.path().filename();
      EXPECT_TRUE(testsupport::RegexSearch(name, "Report\\.(htm|csv)$|\\.report\\.(csv|xml)$|^CoverPage\\.(htm|pdf)$"))
          << e.path();
    }
  }
}

}  // namespace

namespace {

// Starts the host program without waiting for it; its process id.
pid_t Start(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  std::vector<char*> args, envp;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), envp.data()) != 0) return -1;
  return pid;
}

}  // namespace

// An extraction killed while it writes leaves no truncated file under the
// attachment's name (only a hidden part file), and the next run writes the
// attachment under its own name, with no "_1" copy and no part file left.
TEST_F(PortfolioRoad, AKilledExtractionLeavesNoPartialFileUnderItsName) {
  const std::string big = dir / "src/big.txt";
  // Hex text: it deflates to about half, so no expansion limit takes it
  // for a bomb, and it takes long enough to write to be caught half-way.
  Py("import os,sys\nwith open(sys.argv[1],'w') as f:\n  for _ in range(64): f.write(os.urandom(1<<19).hex())\n",
     {big});
  const auto size = fs::file_size(big);
  const std::string holder = dir / "holder.pdf";
  Qpdf({dir / "src/cover.pdf", "--add-attachment", big, "--", holder});
  inputs[holder] = testsupport::ReadFile(holder);
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string answers = dir / "answers-kill.json";
  testsupport::WriteFile(answers,
                         R"({"files": [[")" + holder + R"("]], "folders": [")" + out + R"("], "messages": ["IDNO"]})");
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                        "XDG_CACHE_HOME=" + (home / "cache"),
                                        "XDG_DOCUMENTS_DIR=" + (home / "Documents")};
  const std::vector<std::string> argv = {
      testsupport::BinDir() + "/folinar", "--menu", "CRVT:AutoExtractPackage", "--answers", answers, "--quit"};

  // Killed as soon as its part file shows; tried again should the whole
  // file have been written before a look caught it.
  bool caught = false;
  for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
    for (const auto& e : fs::directory_iterator(out)) fs::remove_all(e.path());
    pid_t pid = Start(argv, env);
    ASSERT_GT(pid, 0);
    int status = 0;
    // Looked at often, so that the short life of the part file is seen;
    // the run ends by itself long before the limit.
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::WaitLimitSeconds());
    while (!caught && std::chrono::steady_clock::now() < end) {
      for (const auto& e : fs::directory_iterator(out))
        caught |= e.path().filename().string().find("big.txt.folinar-part-") != std::string::npos;
      if (caught || waitpid(pid, &status, WNOHANG) == pid) break;
      usleep(500);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  ASSERT_TRUE(caught) << "the extraction was never caught writing";
  for (const auto& e : fs::directory_iterator(out)) {
    const std::string leaf = e.path().filename().string();
    if (leaf == "big.txt") {
      EXPECT_EQ(fs::file_size(e.path()), size) << "a truncated file under the final name";
    }
  }

  auto r = testsupport::Run(argv, env);
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(out)) names.push_back(e.path().filename().string());
  EXPECT_TRUE(fs::exists(out + "/big.txt"));
  EXPECT_EQ(fs::file_size(out + "/big.txt"), size);
  for (const auto& leaf : names) {
    EXPECT_EQ(leaf.find("big_1"), std::string::npos) << leaf;
    EXPECT_EQ(leaf.find("folinar-part"), std::string::npos) << leaf << " was left by the killed run";
  }
}
