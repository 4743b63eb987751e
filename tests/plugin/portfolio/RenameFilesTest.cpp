// Renaming extracted files by field values and by numbers that show the
// nesting of attachments; records follow the files.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Run.h"
#include "portfolio/PortfolioExtractor.h"
#include "portfolio/RenameFiles.h"

using namespace portfoliotest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

// The extractor is built from the run, so run has to be declared before it. The folder is new for
// each test, which lets a test compare its whole listing.
class RenameFilesTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(LoadPluginInProcess()); }

  // Creates a real file whose content is its own name and a record that points to it. FileName is
  // left empty, so a test can tell whether a rename filled it in.
  CEmbeddedFileInfo Record(const std::string& name, const std::map<std::string, std::string>& fields = {}) {
    std::string path = dir / name;
    std::ofstream(path) << name;
    CEmbeddedFileInfo record;
    record.Path = W(path);
    for (auto& [key, value] : fields) record.SetFieldValue(W(key), W(value));
    return record;
  }

  TempDir dir;
  CRun run;
  CPortfolioExtractor x{run};
};

TEST_F(RenameFilesTest, ByFieldsWithDatesDuplicatesAndEmptyValues) {
  CEmbeddedFileList records;
  records.Add(Record("one.pdf", {{"Subject", "Invoice"}, {"Date", "12/31/2023 10:00:00"}}));
  records.Add(Record("two.pdf", {{"Subject", "Invoice"}, {"Date", "12/31/2023 10:00:00"}}));
  records.Add(Record("three.txt", {{"Other", "x"}}));
  // The attachment has no fields of its own, so whatever its new name shows must come from the
  // parent record.
  CEmbeddedFileInfo attachment = Record("att.txt");
  records[0].Attachments.Add(attachment);
  CAttachmentRenameOptions options;
  options.RenameByFields = true;
  options.RenameAttachmentsByFields = true;
  // With this format "12/31/2023 10:00:00" becomes 20231231; the time is dropped.
  options.DateFormat = 2;
  options.NameFields.Add(u"<Subject>");
  options.NameFields.Add(u"_");
  options.NameFields.Add(u"<Date>");
  ASSERT_TRUE(RenameExtractedFiles(x, records, options, true, nullptr, nullptr));

  std::vector<std::string> files = ListFiles(dir.path());
  // Literal parts stay: a file without the fields becomes "_".
  std::vector<std::string> expected = {"Invoice_20231231 (1).pdf", "Invoice_20231231.pdf", "Invoice_20231231.txt",
                                       "_.txt"};
  // The second record would get the first one's name and so takes " (1)". The attachment needs no
  // suffix because its extension differs. In the sorted list the suffixed name comes first, as a
  // space sorts before a dot.
  EXPECT_EQ(files, expected);
  EXPECT_EQ(S(records[0].Path), dir / "Invoice_20231231.pdf");
  EXPECT_EQ(S(records[1].Path), dir / "Invoice_20231231 (1).pdf");
  // The old name stays known at every level.
  EXPECT_EQ(S(records[0].FileName), dir / "one.pdf");
  // An attachment inherits the values its parent has and it lacks.
  EXPECT_EQ(S(records[0].Attachments[0].Path), dir / "Invoice_20231231.txt");
  EXPECT_EQ(S(records[0].Attachments[0].FileName), dir / "att.txt");
  EXPECT_EQ(S(records[2].Path), dir / "_.txt");

  // Parts that all give empty (or blank) texts leave the name alone.
  options.NameFields.RemoveAll();
  options.NameFields.Add(u"<Missing>");
  options.NameFields.Add(u" ");
  CEmbeddedFileList unnamed;
  unnamed.Add(Record("four.txt"));
  RenameExtractedFiles(x, unnamed, options, true, nullptr, nullptr);
  EXPECT_EQ(S(unnamed[0].Path), dir / "four.txt");
  // An empty FileName shows that no rename was recorded, not merely that the new name equals the
  // old one.
  EXPECT_TRUE(unnamed[0].FileName.IsEmpty());
  EXPECT_TRUE(fs::exists(dir / "four.txt"));
}

// An attachment's number is its parent's number, "_" and its own position, and "__" parts the
// number from the old name: the second attachment of the second record becomes "2_2__c.txt".
TEST_F(RenameFilesTest, NumbersShowNesting) {
  CEmbeddedFileList records;
  records.Add(Record("a.pdf"));
  records.Add(Record("b.pdf"));
  records[1].Attachments.Add(Record("first.txt"));
  records[1].Attachments.Add(Record("c.txt"));
  CAttachmentRenameOptions options;
  options.NumberFiles = true;
  options.NumberAttachments = true;
  ASSERT_TRUE(RenameExtractedFiles(x, records, options, true, nullptr, nullptr));
  // "2_1__" sorts before "2__b" because the digit 1 comes before the underscore.
  std::vector<std::string> expected = {"1__a.pdf", "2_1__first.txt", "2_2__c.txt", "2__b.pdf"};
  EXPECT_EQ(ListFiles(dir.path()), expected);
  EXPECT_EQ(S(records[1].Attachments[1].Path), dir / "2_2__c.txt");
}

// Both cases pass 255 bytes unless the name is cut. By field, 248 bytes plus ".pdf" make 252, and
// the second file's " (1)" makes 256. By number, 250 letters plus ".pdf" make 254, and "1__" makes
// 257.
TEST_F(RenameFilesTest, GrownNamesStayWithin255Bytes) {
  // 62 four-byte characters: within the characters a name may keep, but
  // 248 bytes before the extension and a duplicate's " (1)".
  x.Settings.MaxNameLength = 200;
  std::string emoji;
  for (int i = 0; i < 62; ++i) emoji += "\xF0\x9F\x98\x80";
  std::string longName(250, 'n');
  struct Case {
    const char* what;
    bool byFields;
  } cases[] = {{"field value", true}, {"number prefix", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir local;
    CEmbeddedFileList records;
    for (int i = 0; i < 2; ++i) {
      // Dropping i letters from the long name keeps the two files apart: 250 letters for the first
      // and 249 for the second.
      std::string path = local / (c.byFields ? "f" + std::to_string(i) + ".pdf" : longName.substr(i) + ".pdf");
      std::ofstream(path) << i;
      CEmbeddedFileInfo record;
      record.Path = W(path);
      record.SetFieldValue(u"Subject", W(emoji));
      records.Add(record);
    }
    CAttachmentRenameOptions options;
    options.RenameByFields = c.byFields;
    options.NumberFiles = !c.byFields;
    options.NameFields.Add(u"<Subject>");
    RenameExtractedFiles(x, records, options, true, nullptr, nullptr);
    std::vector<std::string> files = ListFiles(local.path());
    ASSERT_EQ(files.size(), 2u);
    for (INT_PTR i = 0; i < records.GetSize(); ++i) {
      std::string name = fs::path(S(records[i].Path)).filename().string();
      EXPECT_LE(name.size(), 255u) << name;
      EXPECT_TRUE(fs::exists(S(records[i].Path))) << name;
      // The cut has to come out of the middle: the extension must survive at the end, and a whole
      // four-byte character or the number prefix at the start.
      EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
      if (c.byFields) EXPECT_EQ(name.substr(0, 4), "\xF0\x9F\x98\x80");
      else EXPECT_EQ(name.substr(0, 3), std::to_string(i + 1) + "__");
    }
  }
}

}  // namespace
