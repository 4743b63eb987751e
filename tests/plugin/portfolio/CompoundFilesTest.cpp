// Zip archives among extracted files: unpacked inside a folder of their
// own whatever their entry names say, with refusals and limits reported,
// the rest byte for byte what python's zipfile reads.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Run.h"
#include "portfolio/CompoundFiles.h"
#include "portfolio/PortfolioExtractor.h"

using namespace portfoliotest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

class CompoundFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    fs::create_directories(dir / "in");
    reportPath = dir / "report.htm";
    x.Reports.HtmlReport.Open(W(reportPath), CTextFileBase::UTF_8);
  }

  std::string MakeZip(const std::string& name) {
    testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", dir / "in", name});
    std::string path = dir / ("in/" + name + ".zip");
    EXPECT_TRUE(fs::exists(path));
    original.Add(path);
    return path;
  }

  // Expands a list holding the one archive; the report's text.
  std::string Expand(const std::string& zip) {
    CEmbeddedFileInfo record;
    record.Path = W(zip);
    record.Size = fs::file_size(zip);
    records.Add(record);
    ExpandCompoundFiles(x, records, x.Reports.HtmlReport, nullptr, nullptr);
    x.Reports.HtmlReport.Close();
    // Read as a browser shows it.
    return Python("import html,sys; print(html.unescape(open(sys.argv[1], encoding='utf-8-sig').read()))",
                  {reportPath});
  }

  // zipfile's digest of every entry it can read, by name with "/" joins.
  std::map<std::string, std::string> ZipfileDigests(const std::string& zip) {
    auto r = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/zip_fixtures.py", "--digests", zip});
    std::map<std::string, std::string> out;
    std::istringstream lines(r.out);
    std::string md5, name;
    while (lines >> md5 && std::getline(lines, name)) {
      name = name.substr(1);
      for (char& c : name)
        if (c == '\\') c = '/';
      out[name] = md5;
    }
    return out;
  }

  // No link anywhere below the test folder, and no file but the report
  // (or, while it is open, the file beside it that takes its name when it
  // closes), the archives and what lies in their ".fld" folders.
  void ExpectNothingStray() {
    std::string in = dir / "in/";
    std::string reportBeingWritten = dir / ".report.htm.folinar-tmp-";
    for (auto& entry : fs::recursive_directory_iterator(dir.path())) {
      EXPECT_FALSE(entry.is_symlink()) << entry.path();
      if (!entry.is_regular_file()) continue;
      std::string p = entry.path().string();
      if (p == reportPath || p.rfind(reportBeingWritten, 0) == 0) continue;
      ASSERT_EQ(p.rfind(in, 0), 0u) << "stray file " << p;
      std::string first = p.substr(in.size(), p.find('/', in.size()) - in.size());
      auto endsWith = [&](const char* tail) {
        return first.size() > strlen(tail) && first.compare(first.size() - strlen(tail), strlen(tail), tail) == 0;
      };
      bool archive = first == p.substr(in.size()) && endsWith(".zip");
      EXPECT_TRUE(archive || endsWith(".zip.fld")) << "stray file " << p;
    }
  }

  TempDir dir;
  std::string reportPath;
  CRun run;
  CPortfolioExtractor x{run};
  CEmbeddedFileList records;
  Unchanged original;
};

TEST_F(CompoundFilesTest, UnsafeNamesLinksAndEncryptedEntriesAreRefusedAndTheRestUnpacked) {
  std::string zip = MakeZip("unsafe");
  std::string report = Expand(zip);
  std::string fld = zip + ".fld";

  ExpectNothingStray();
  EXPECT_FALSE(fs::exists(dir / "e"));
  EXPECT_FALSE(fs::exists("/abs"));
  std::vector<std::string> expected = {"cp437_\xC3\xBC.txt", "dir/sub.txt", "lnk/through.txt", "ok.txt"};
  EXPECT_EQ(ListFiles(fld), expected);
  auto digests = ZipfileDigests(zip);
  for (const std::string& name : expected) EXPECT_EQ(Md5OfFile(fld + "/" + name), digests[name]) << name;

  // The archive's record stays (it keeps its rows), followed by its files,
  // a container deeper.
  ASSERT_EQ(records.GetSize(), 5);
  EXPECT_TRUE(records[0].Expanded);
  EXPECT_EQ(S(records[0].Path), zip);
  for (INT_PTR i = 1; i < records.GetSize(); ++i) {
    EXPECT_FALSE(records[i].Expanded);
    EXPECT_EQ(records[i].ContainerDepth, 1);
    EXPECT_EQ(S(records[i].MD5), Md5OfFile(Fs(records[i].Path)));
  }
  EXPECT_EQ(x.Run.CompoundFolders.GetSize(), 2);

  struct Refused {
    const char* name;
    const char* reason;
  } refused[] = {{"../e", "\"..\" in the name"},      {"/abs", "absolute name"},        {"..\\e", "\"..\" in the name"},
                 {"a/../../b", "\"..\" in the name"}, {"C:/drive.txt", "drive letter"}, {"lnk", "symbolic link"},
                 {"secret.txt", "encrypted"}};
  for (const Refused& r : refused)
    EXPECT_NE(report.find(std::string(r.name) + " (" + r.reason + ")"), std::string::npos) << r.name << "\n" << report;
  EXPECT_TRUE(original.Changed().empty());
}

TEST_F(CompoundFilesTest, EntryCountExpansionAndNestingAreBounded) {
  struct Case {
    const char* fixture;
    size_t files;            // unpacked below the first folder, at any depth
    const char* reportText;  // the limit as the report names it
    CExtractionLimits::Limit hit;
    uint64_t reserve = CExtractionLimits::kFreeSpaceReserve;
  } cases[] = {
      {"many", 10000, "entry count limit (10000 entries per archive)", CExtractionLimits::EntryCountLimit},
      {"zeros", 1, "expansion limit", CExtractionLimits::BombLimit},
      // Levels 1 to 16 are opened: their text files and the archives they
      // hold, the 17th kept as it is.
      {"nested", 32, "container depth limit", CExtractionLimits::DepthLimit},
      // A reserve no disk has: free space is asked before the first file.
      {"unsafe", 0, "free space reserve", CExtractionLimits::FreeSpaceLimit, 1ull << 62},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    TempDir local;
    x.Limits.Reset();
    x.Limits.FreeSpaceReserve = c.reserve;
    records.RemoveAll();
    std::string zip = MakeZip(c.fixture);
    std::string report = Expand(zip);
    x.Reports.HtmlReport.Open(W(reportPath), CTextFileBase::UTF_8);
    ExpectNothingStray();
    EXPECT_EQ(ListFiles(zip + ".fld").size(), c.files);
    if (c.hit != CExtractionLimits::NoLimit) {
      bool found = false;
      for (INT_PTR i = 0; i < x.Limits.Hits.GetSize(); ++i) found = found || x.Limits.Hits[i].Which == c.hit;
      EXPECT_TRUE(found);
    }
    if (c.hit != CExtractionLimits::DepthLimit) {
      EXPECT_NE(report.find(c.reportText), std::string::npos) << report;
    }
  }
  EXPECT_FALSE(fs::exists(dir / "in/zeros.zip.fld/zeros.bin"));
  EXPECT_TRUE(original.Changed().empty());
}

// Archives that would fill a disk from a few kilobytes: zips nested five
// deep with ten 10 MiB files at each leaf, and 300 entries naming one
// 10 MiB stream. The first stops at the input's budget, the second unpacks
// its stream once; what is on disk stays within the budget either way, and
// the report names the limit.
TEST_F(CompoundFilesTest, NestedBombAndSharedStreamStopWithinTheBudget) {
  struct Case {
    const char* fixture;
    CExtractionLimits::Limit hit;
    const char* reportText;
    uint64_t maxBytes;  // below the ".fld" folder
  } cases[] = {
      {"zip_bomb", CExtractionLimits::InputBudgetLimit, "input expansion budget", 25ull << 20},
      {"overlap", CExtractionLimits::OverlapLimit, "overlapping entries", 10ull << 20},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    x.Limits.InputCap = 25ull << 20;
    x.Limits.Reset();
    x.Limits.BeginInput(1);
    records.RemoveAll();
    std::string zip = MakeZip(c.fixture);
    EXPECT_LT(fs::file_size(zip), 30000u);
    std::string report = Expand(zip);
    x.Reports.HtmlReport.Open(W(reportPath), CTextFileBase::UTF_8);
    ExpectNothingStray();
    uint64_t bytes = 0;
    for (auto& e : fs::recursive_directory_iterator(zip + ".fld"))
      if (e.is_regular_file()) bytes += e.file_size();
    EXPECT_LE(bytes, c.maxBytes);
    EXPECT_GE(bytes, 10ull << 20);  // something was unpacked before the stop
    EXPECT_LE(x.Limits.InputBytesWritten, x.Limits.InputBudget);
    bool found = false;
    for (INT_PTR i = 0; i < x.Limits.Hits.GetSize(); ++i) found = found || x.Limits.Hits[i].Which == c.hit;
    EXPECT_TRUE(found);
    EXPECT_NE(report.find(c.reportText), std::string::npos) << report;
    EXPECT_TRUE(x.Limits.Stopped() || c.hit == CExtractionLimits::OverlapLimit);
  }
  // The shared stream came out once, under the first entry's name.
  EXPECT_EQ(ListFiles(dir / "in/overlap.zip.fld"), std::vector<std::string>{"copy000.bin"});
  EXPECT_TRUE(original.Changed().empty());
}

TEST_F(CompoundFilesTest, LongNamesAndTakenFoldersGetAValidFolder) {
  // A 250-byte archive name, and a folder of its ".fld" name already there.
  std::string zip = dir / ("in/" + std::string(246, 'z') + ".zip");
  Python("import sys,zipfile\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('inner.txt', 'x')\n", {zip});
  std::string taken = dir / "in/short.zip.fld";
  fs::create_directories(taken);
  std::string shortZip = dir / "in/short.zip";
  fs::copy_file(zip, shortZip);
  records.Add(CEmbeddedFileInfo());
  records[0].Path = W(shortZip);
  Expand(zip);
  // Each archive, then the file that came out of it.
  ASSERT_EQ(records.GetSize(), 4);
  for (INT_PTR i = 1; i < records.GetSize(); i += 2) {
    EXPECT_TRUE(records[i - 1].Expanded);
    std::string folder = fs::path(Fs(records[i].Path)).parent_path().filename().string();
    EXPECT_LE(folder.size(), 255u);
    EXPECT_EQ(fs::path(Fs(records[i].Path)).filename(), "inner.txt");
  }
  EXPECT_EQ(fs::path(Fs(records[1].Path)).parent_path().string(), taken + "_1");
  EXPECT_TRUE(fs::is_empty(taken));
}

TEST_F(CompoundFilesTest, ASecondEntryOfTheSameNameTakesTheNextFreeName) {
  // The name is not probed before writing: the second entry's bytes go to
  // a part file whose rename refuses the taken name, then takes the next
  // free one, and leaves nothing behind.
  std::string zip = dir / "in/twice.zip";
  Python(
      "import sys,warnings,zipfile\nwarnings.simplefilter('ignore')\n"
      "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
      "  z.writestr('d/same.txt', 'first\\n'); z.writestr('d/same.txt', 'second\\n'); z.writestr('d/next.txt', 'n')\n",
      {zip});
  std::string report = Expand(zip);
  std::string fld = zip + ".fld";
  std::vector<std::string> expected = {"d/next.txt", "d/same.txt", "d/same_1.txt"};
  EXPECT_EQ(ListFiles(fld), expected);
  EXPECT_EQ(testsupport::ReadFile(fld + "/d/same.txt"), "first\n");
  EXPECT_EQ(testsupport::ReadFile(fld + "/d/same_1.txt"), "second\n");
  for (auto& entry : fs::recursive_directory_iterator(fld))
    EXPECT_NE(entry.path().filename().string()[0], '.') << "part file left: " << entry.path();
  EXPECT_NE(report.find("under another name: d/same.txt as d/same"), std::string::npos) << report;
  EXPECT_EQ(report.find("Not unpacked"), std::string::npos) << report;
  EXPECT_EQ(x.Limits.Hits.GetSize(), 0);
  ASSERT_EQ(records.GetSize(), 4);
  EXPECT_EQ(S(records[3].MD5), Md5OfFile(fld + "/d/same_1.txt"));
}

TEST_F(CompoundFilesTest, DamagedArchivesFailAndKeepTheirRecord) {
  std::string zip = MakeZip("unsafe");
  std::string bytes = testsupport::ReadFile(zip);
  std::string truncated = dir / "in/truncated.zip";
  std::ofstream(truncated, std::ios::binary) << bytes.substr(0, bytes.size() - 30);
  std::string notZip = dir / "in/text.ZIP";
  std::ofstream(notZip) << "not an archive";
  for (const std::string& p : {truncated, notZip}) original.Add(p);
  CEmbeddedFileInfo record;
  record.Path = W(truncated);
  records.Add(record);
  record.Path = W(notZip);
  records.Add(record);
  records.Add(CEmbeddedFileInfo());
  records[2].Path = W(dir / "in/archive.zip.bak");
  std::string report = Expand(zip);
  // The two damaged archives stay as they are; the ".zip.bak" (not an
  // archive by its extension) and the good one with its files follow.
  ASSERT_EQ(records.GetSize(), 8);
  EXPECT_FALSE(records[0].Expanded);
  EXPECT_FALSE(records[1].Expanded);
  EXPECT_TRUE(records[3].Expanded);
  EXPECT_EQ(S(records[0].Path), truncated);
  EXPECT_EQ(S(records[1].Path), notZip);
  EXPECT_EQ(S(records[2].Path), dir / "in/archive.zip.bak");
  size_t failures = 0;
  for (size_t at = 0; (at = report.find("<p>Unpacking failed...</p>.", at)) != std::string::npos; ++at) ++failures;
  EXPECT_EQ(failures, 2u) << report;
  EXPECT_TRUE(original.Changed().empty());
}

}  // namespace
