// Listing and extracting the files documents carry, on fixtures written
// object by object and by qpdf; checked against pdfdetach and md5sum. The
// hostile ones (PDFs 40 deep, one stream named 500 times on four levels, a
// stream expanding to 2 GB) must stop at the run's limits.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Filename.h"
#include "document/AcrobatDoc.h"
#include "frame/AnsiEntryPoints.h"
#include "portfolio/EmbeddedFiles.h"

using namespace portfoliotest;
using testsupport::TempDir;

namespace {

class EmbeddedFilesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fixtures = new TempDir;
    MakeFixtures(fixtures->path(), {"portfolio.pdf", "annots.pdf", "names.pdf", "deep-3.pdf", "deep-40.pdf"});
  }
  static void TearDownTestSuite() {
    delete fixtures;
    fixtures = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    for (const char* name : {"portfolio.pdf", "annots.pdf", "names.pdf", "deep-3.pdf", "deep-40.pdf"})
      inputs.Add(Fixture(name));
  }
  void TearDown() override { EXPECT_TRUE(inputs.Changed().empty()) << "an input changed"; }
  static std::string Fixture(const std::string& name) { return *fixtures / name; }

  static TempDir* fixtures;
  Unchanged inputs;
  TempDir out;
};

TempDir* EmbeddedFilesTest::fixtures = nullptr;

TEST_F(EmbeddedFilesTest, PortfolioEntriesWithSchemaNamesAndValues) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("portfolio.pdf"))));
  CEmbeddedFileList list;
  ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
  ASSERT_EQ(list.GetSize(), 4);

  const CEmbeddedFileInfo& first = list[0];
  EXPECT_EQ(S(first.Path), "Bericht über.txt");  // "UF" before "F"
  EXPECT_EQ(S(first.Description), "First file");
  EXPECT_EQ(S(first.MD5), Python("import hashlib;print(hashlib.md5(b'hello portfolio\\n').hexdigest(),end='')"));
  EXPECT_NE(first.ObjectNumber, 0);
  struct {
    const char16_t* key;
    const char* value;
  } fields[] = {{u"Client", "O'Brien & Co"},
                {u"File Size", "7"},
                {u"", "12"},  // a field without "N"
                {u"Rate", "2.500000"},
                {u"Urgent", "yes"},
                {u"Reference", "Ref-12"},
                {u"Other", "kept"},
                {u"Original Filename", "Bericht über"}};
  for (auto& f : fields) {
    CStringW value;
    EXPECT_TRUE(first.Fields.Lookup(f.key, value)) << S(CStringW(f.key));
    EXPECT_EQ(S(value), f.value) << S(CStringW(f.key));
    // The narrow form answers the same, as UTF-8, for a narrow key.
    EXPECT_EQ(S(GetFieldValueA(first, ToNarrow(CStringW(f.key)))), f.value) << S(CStringW(f.key));
  }
  CStringW raw;
  EXPECT_FALSE(first.Fields.Lookup(u"Size", raw));  // re-keyed, not kept twice
  CStringW signedOn = first.GetFieldValue(u"Signed");
  EXPECT_FALSE(signedOn.IsEmpty());
  EXPECT_NE(signedOn.Left(2), u"D:");  // a date shown as a date
  EXPECT_NE(S(signedOn).find("2023"), std::string::npos);

  // A reference to an outside file: listed, empty.
  EXPECT_TRUE(list[1].Path.IsEmpty());
  EXPECT_EQ(list[1].ObjectNumber, 0);
  // An empty stream has the digest of no bytes, as an empty file has.
  EXPECT_EQ(S(list[2].Path), "empty.txt");
  EXPECT_EQ(S(list[2].MD5), "d41d8cd98f00b204e9800998ecf8427e");
  // Compressed: the digest is of the data; size and dates from "Params".
  EXPECT_EQ(S(list[3].MD5),
            Python("import hashlib;print(hashlib.md5(b'compressed contents\\n'*50).hexdigest(),end='')"));
  EXPECT_EQ(list[3].Size, 4242u);
  EXPECT_EQ(S(list[3].CreationDate), "D:20200101000000");
  EXPECT_EQ(S(list[3].ModDate), "D:20210101000000");

  // A wrapper lent the host's front document reads no schema: raw keys.
  CAcrobatDoc lent(doc.GetPDDoc(), true);
  CEmbeddedFileList rawList;
  ASSERT_TRUE(CollectEmbeddedFiles(lent, rawList));
  EXPECT_TRUE(rawList[0].Fields.Lookup(u"Size", raw));
  EXPECT_EQ(S(raw), "7");
}

// The Unicode name is the one readers show: annotations take /UF before
// /F, as file specifications of the name tree do.
TEST_F(EmbeddedFilesTest, AnnotationsTakeUFBeforeFAndNoOriginalName) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("annots.pdf"))));
  CEmbeddedFileList list;
  ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
  ASSERT_EQ(list.GetSize(), 2);
  EXPECT_EQ(S(list[0].Path), "from-uf.txt");
  EXPECT_EQ(S(list[0].Description), "Scanned note");
  EXPECT_TRUE(list[0].GetFieldValue(u"Original Filename").IsEmpty());
  EXPECT_TRUE(list[1].Path.IsEmpty());  // no stream: listed, empty

  CDWordArray none;
  CEmbeddedFileList extracted;
  ASSERT_TRUE(ExtractAttachments(doc, W(out.path() + "/"), false, none, extracted));
  ASSERT_EQ(extracted.GetSize(), 1);
  EXPECT_EQ(testsupport::ReadFile(out / "from-uf.txt"), "annotation file\n");
  EXPECT_FALSE(std::filesystem::exists(out / "from-f.txt"));
}

TEST_F(EmbeddedFilesTest, ExtractedFilesMatchPdfdetach) {
  // A file attached by qpdf, with a description and a Unicode name, beside
  // the written portfolio.
  std::string data = out / "src";
  std::filesystem::create_directories(data);
  testsupport::WriteFile(data + "/Überblick.txt", "qpdf attached\n");
  std::string attached = out / "attached.pdf";
  auto q = testsupport::Run({"qpdf", Fixture("deep-3.pdf"), "--add-attachment", data + "/Überblick.txt",
                             "--description=Notes, \"quoted\"", "--creationdate=D:20240203040506Z",
                             "--moddate=D:20240304050607Z", "--", attached});
  ASSERT_EQ(q.status, 0) << q.err;

  for (const std::string& input : {Fixture("portfolio.pdf"), attached}) {
    SCOPED_TRACE(input);
    auto listed = testsupport::Run({"pdfdetach", "-list", input});
    ASSERT_EQ(listed.status, 0);
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(W(input)));
    CEmbeddedFileList list;
    ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
    // Every name pdfdetach lists, in its order.
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
      std::string line = std::to_string(i + 1) + ": " + S(list[i].Path) + "\n";
      if (!list[i].Path.IsEmpty()) {
        EXPECT_NE(listed.out.find(line), std::string::npos) << line << listed.out;
      }
    }
    std::string folder = out / ("x-" + std::filesystem::path(input).stem().string());
    CDWordArray all;
    CEmbeddedFileList extracted;
    ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), false, all, extracted));
    for (INT_PTR i = 0; i < extracted.GetSize(); ++i) {
      const CEmbeddedFileInfo& record = extracted[i];
      // Find pdfdetach's number of the entry by its name.
      INT_PTR n = 0;
      for (INT_PTR j = 0; j < list.GetSize(); ++j)
        if (list[j].ObjectNumber == record.ObjectNumber) n = j + 1;
      ASSERT_GT(n, 0);
      std::string theirs = out / ("theirs-" + std::to_string(n));
      ASSERT_EQ(testsupport::Run({"pdfdetach", "-save", std::to_string(n), "-o", theirs, input}).status, 0);
      std::string bytes = testsupport::ReadFile(theirs);
      EXPECT_EQ(testsupport::ReadFile(S(record.Path)), bytes);
      EXPECT_EQ(record.Size, bytes.size());
      EXPECT_EQ(S(record.MD5), Md5OfFile(theirs));
      EXPECT_EQ(S(record.MD5), S(list[n - 1].MD5));
    }
  }
  // The qpdf entry's description and dates.
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(attached)));
  CEmbeddedFileList list;
  ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
  ASSERT_EQ(list.GetSize(), 2);
  EXPECT_EQ(S(list[1].Path), "Überblick.txt");
  EXPECT_EQ(S(list[1].Description), "Notes, \"quoted\"");
  EXPECT_EQ(S(list[1].CreationDate).substr(0, 16), "D:20240203040506");
  EXPECT_EQ(list[1].Size, 14u);
}

TEST_F(EmbeddedFilesTest, HostileNamesStayInTheFolder) {
  std::string folder = out / "names";
  auto before = ListFiles(out.path());
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("names.pdf"))));
  CDWordArray all;
  CEmbeddedFileList extracted;
  ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), false, all, extracted));
  ASSERT_EQ(extracted.GetSize(), 9);
  auto files = ListFiles(folder);
  ASSERT_EQ(files.size(), 9u);
  for (const std::string& name : files) {
    EXPECT_EQ(name.find('/'), std::string::npos) << name;  // nothing in a sub-folder
    EXPECT_LE(name.size(), 255u) << name;
  }
  for (const char* expected : {"report.pdf", "report_1.pdf", "Unnamed.txt", "Doc", "__", "_abs_x", "a_.._b"})
    EXPECT_TRUE(std::find(files.begin(), files.end(), expected) != files.end()) << expected;
  // Both report.pdf entries keep "report" as their original name.
  int reports = 0;
  for (INT_PTR i = 0; i < extracted.GetSize(); ++i)
    if (S(extracted[i].GetFieldValue(u"Original Filename")) == "report") ++reports;
  EXPECT_EQ(reports, 2);
  // Nothing appeared above the folder.
  auto after = ListFiles(out.path());
  after.erase(
      std::remove_if(after.begin(), after.end(), [](const std::string& p) { return p.rfind("names/", 0) == 0; }),
      after.end());
  EXPECT_EQ(after, before);
}

TEST_F(EmbeddedFilesTest, ExplicitObjectNumbersInTheirOrder) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("portfolio.pdf"))));
  CEmbeddedFileList list;
  ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
  CDWordArray numbers;
  numbers.Add(static_cast<DWORD>(list[3].ObjectNumber));
  numbers.Add(0);  // the outside file: nothing to extract
  numbers.Add(static_cast<DWORD>(list[0].ObjectNumber));
  CEmbeddedFileList extracted;
  ASSERT_TRUE(ExtractAttachments(doc, W(out.path() + "/"), false, numbers, extracted));
  ASSERT_EQ(extracted.GetSize(), 2);
  EXPECT_EQ(S(extracted[0].FileName), "packed.txt");
  EXPECT_EQ(extracted[0].Size, 1000u);  // bytes written, not what "Params" claims
  EXPECT_EQ(S(extracted[1].FileName), "Bericht über.txt");
  // Display names apply to extracted records as well.
  EXPECT_EQ(S(extracted[1].GetFieldValue(u"File Size")), "7");
}

TEST_F(EmbeddedFilesTest, NestedPdfsAreFollowedToTheDepthLimit) {
  struct Case {
    const char* fixture;
    int levels;     // records on the chain below the input
    bool depthHit;  // the deepest file held more
  } cases[] = {{"deep-3.pdf", 3, false}, {"deep-40.pdf", CExtractionLimits::kMaxDepth, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    std::string folder = out / c.fixture;
    CAcrobatDoc doc;
    ASSERT_TRUE(doc.Open(W(Fixture(c.fixture))));
    CExtractionLimits limits;
    CDWordArray all;
    CEmbeddedFileList extracted;
    ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), true, all, extracted, &limits));
    int levels = 0;
    const CEmbeddedFileInfo* at = extracted.GetSize() ? &extracted[0] : nullptr;
    while (at) {
      ++levels;
      if (GetFileExtension(at->Path) == u"pdf") {
        EXPECT_EQ(S(at->GetFieldValue(u"Number of Pages")), "1");
        EXPECT_EQ(at->GetFieldValue(u"Document ID"), ToWide(at->DocumentID));
      } else {
        EXPECT_TRUE(at->GetFieldValue(u"Number of Pages").IsEmpty());  // not a PDF
      }
      at = at->Attachments.GetSize() ? &at->Attachments[0] : nullptr;
    }
    EXPECT_EQ(levels, c.levels);
    EXPECT_EQ(static_cast<int>(ListFiles(folder).size()), c.levels);  // all in the one folder
    ASSERT_EQ(limits.Hits.GetSize(), c.depthHit ? 1 : 0);
    if (c.depthHit) {
      EXPECT_EQ(limits.Hits[0].Which, CExtractionLimits::DepthLimit);
      EXPECT_EQ(S(GetFileName(limits.Hits[0].Path)), "level-17.pdf");
    }
    EXPECT_EQ(limits.Depth, 0);
  }
}

TEST_F(EmbeddedFilesTest, OneStreamNamedFromEverywhereStopsAtTheFileCount) {
  MakeFixtures(out.path(), {"fanout.pdf"});
  inputs.Add(out / "fanout.pdf");
  std::string folder = out / "fan";
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(out / "fanout.pdf")));
  CExtractionLimits limits;
  CDWordArray all;
  CEmbeddedFileList extracted;
  auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), true, all, extracted, &limits));
  auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(limits.FilesStarted, CExtractionLimits::kMaxFiles);
  EXPECT_EQ(static_cast<int>(ListFiles(folder).size()), CExtractionLimits::kMaxFiles);
  ASSERT_GT(limits.Hits.GetSize(), 0);
  EXPECT_EQ(limits.Hits[0].Which, CExtractionLimits::FileCountLimit);
  RecordProperty("seconds", std::to_string(seconds));
}

TEST_F(EmbeddedFilesTest, ByteBudgetStopsTheFileThatCrossesIt) {
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(Fixture("deep-3.pdf"))));
  CDWordArray all;
  // The sizes of the chain first, without a narrow budget.
  CEmbeddedFileList whole;
  ASSERT_TRUE(ExtractAttachments(doc, W(out.path() + "/whole/"), true, all, whole));
  ASSERT_EQ(whole.GetSize(), 1);
  uint64_t outer = whole[0].Size, inner = whole[0].Attachments[0].Size;

  CExtractionLimits limits;
  limits.MaxBytes = outer + inner / 2;  // the outer PDF fits, the one inside it not
  CEmbeddedFileList extracted;
  std::string folder = out / "budget";
  ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), true, all, extracted, &limits));
  ASSERT_EQ(limits.Hits.GetSize(), 1);
  EXPECT_EQ(limits.Hits[0].Which, CExtractionLimits::ByteBudgetLimit);
  EXPECT_EQ(S(GetFileName(limits.Hits[0].Path)), "level-3.pdf");
  EXPECT_LE(limits.BytesWritten, limits.MaxBytes);
  // The file that crossed it is gone; the outer one is whole.
  EXPECT_EQ(ListFiles(folder), std::vector<std::string>{"level-2.pdf"});
  ASSERT_EQ(extracted.GetSize(), 1);
  EXPECT_EQ(extracted[0].Attachments.GetSize(), 0);
}

TEST_F(EmbeddedFilesTest, ExpandingStreamStopsAtTheRatioAndLeavesNothing) {
  MakeFixtures(out.path(), {"bomb.pdf"});
  inputs.Add(out / "bomb.pdf");
  std::string folder = out / "bomb";
  CAcrobatDoc doc;
  ASSERT_TRUE(doc.Open(W(out / "bomb.pdf")));
  CEmbeddedFileList list;
  ASSERT_TRUE(CollectEmbeddedFiles(doc, list));
  ASSERT_EQ(list.GetSize(), 1);
  EXPECT_TRUE(list[0].MD5.IsEmpty());  // no digest of a stream cut short
  CExtractionLimits limits;
  CDWordArray all;
  CEmbeddedFileList extracted;
  ASSERT_TRUE(ExtractAttachments(doc, W(folder + "/"), true, all, extracted, &limits));
  EXPECT_EQ(extracted.GetSize(), 0);
  ASSERT_EQ(limits.Hits.GetSize(), 1);
  EXPECT_EQ(limits.Hits[0].Which, CExtractionLimits::BombLimit);
  EXPECT_TRUE(ListFiles(folder).empty());
  // Stopped near 200 times the stored size, far below 2 GB.
  EXPECT_LT(limits.BytesWritten, 600ull << 20);
}

}  // namespace
