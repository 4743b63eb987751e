// Operations on extracted files: entry titles, copies, placeholders,
// stripping links and attachments, records of files on disk, the modify
// check, merge messages in the report, and the temporary folders of runs
// (two processes at once).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "../PluginTestSupport.h"
#include "PortfolioTestSupport.h"
#include "common/Filename.h"
#include "common/Run.h"
#include "document/AcrobatDoc.h"
#include "portfolio/EmbeddedFiles.h"
#include "portfolio/ExtractedFileOps.h"
#include "portfolio/PortfolioExtractor.h"

using namespace portfoliotest;
using testsupport::TempDir;

namespace {

// The test directory and the cache variable belong together: SetUp points XDG_CACHE_HOME into dir,
// so temporary folders made by a test land below it. A failed ASSERT in SetUp is fatal, and
// googletest then skips the test body.
class ExtractedFileOpsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    // Temporary folders of this test live in a cache folder of its own.
    cache.emplace("XDG_CACHE_HOME", dir / "cache");
  }
  TempDir dir;
  // Declared after dir, so it is destroyed first, while the directory it refers to still exists.
  // It is optional because SetUp fills it only once the plugin has loaded.
  std::optional<testsupport::ScopedEnv> cache;
};

TEST(PortfolioSettingsTest, DefaultsCopiesAndHeaderNames) {
  CRun run;
  CPortfolioExtractor x{run};
  EXPECT_EQ(x.Settings.SeparatorPageText, 1);
  EXPECT_EQ(x.Settings.MaxNameLength, 64);
  EXPECT_EQ(x.Settings.RenameOptions.DateFormat, 1);
  EXPECT_EQ(S(x.Settings.RenameOptions.Separator), "_");
  EXPECT_EQ(S(x.Settings.BookmarkOptions.FilePrefix), "DOC");
  EXPECT_EQ(S(x.Settings.BookmarkOptions.AttachmentPrefix), "Attachment:");
  // The index counts from zero and is added to the start number, so index 0 with the defaults
  // gives 1, padded to six digits behind the prefix A.
  EXPECT_EQ(S(x.Settings.DocumentIdFormat.Format(0)), "A000001");
  // Nothing converted as text, deleted as a duplicate or run unless asked.
  EXPECT_FALSE(x.Settings.ConvertUnknownAsText);
  EXPECT_FALSE(x.Settings.SkipDuplicateAttachments);
  EXPECT_FALSE(x.Settings.RunMetadataScript);

  // Gives the source both kinds of state before copying. Settings and the input list with its
  // selected items must reach the copy, while the listing file, the counters and the extracted
  // files must start afresh there.
  x.ListingFile = u"list.csv";
  x.Counters.FileCount = 5;
  x.Run.ExtractedFiles.Add(u"a.pdf");
  CInputPortfolioDescription input;
  input.FilePath = u"in.pdf";
  input.SelectedItems.Add(7);
  x.Inputs.Add(input);
  x.Settings.NoConvertExtensions.Add(u"dwg");
  CPortfolioExtractor copy(x);
  EXPECT_TRUE(copy.ListingFile.IsEmpty());
  EXPECT_EQ(copy.Counters.FileCount, 0);
  EXPECT_TRUE(copy.Run.ExtractedFiles.IsEmpty());
  ASSERT_EQ(copy.Inputs.GetSize(), 1);
  EXPECT_EQ(copy.Inputs[0].SelectedItems[0], 7u);
  EXPECT_EQ(S(copy.Settings.NoConvertExtensions[0]), "dwg");

  CStringW field;
  EXPECT_TRUE(LookupHeaderFieldName(u"FOLDER Location", field));
  EXPECT_EQ(S(field), "DP_Original_Location_k");
  // The variable still holds the name found by the lookup above, so this also proves that a failed
  // lookup clears its output instead of leaving a stale field name.
  EXPECT_FALSE(LookupHeaderFieldName(u"Bcc", field));
  EXPECT_TRUE(field.IsEmpty());
  EXPECT_TRUE(IsRecipientHeader(u"BCC"));
  EXPECT_FALSE(IsRecipientHeader(u"From"));
}

// The printed number is start plus index, padded with zeros to the digit count. Start 10 and index
// 5 with three digits give 015. A number wider than the count is not cut: two digits with 1 + 150
// give 151. The last case adds 1 to 2147483647, which does not fit a signed 32-bit int.
TEST(PortfolioSettingsTest, DocumentIdFormats) {
  struct Case {
    int digits, start;
    const char *prefix, *suffix;
    int index;
    const char* expected;
  } cases[] = {{6, 1, "A", "", 0, "A000001"}, {3, 10, "", "-x", 5, "015-x"},
               {0, 1, "", "", 8, "9"},        {12, 1, "B", "", 0, "B0000000001"},
               {2, 1, "", "", 150, "151"},    {10, 2147483647, "", "", 1, "2147483648"}};
  for (const Case& c : cases) {
    CDocumentIdFormat f;
    f.NumDigits = c.digits;
    f.StartNumber = c.start;
    f.Prefix = W(c.prefix);
    f.Suffix = W(c.suffix);
    EXPECT_EQ(S(f.Format(c.index)), c.expected) << c.digits << " " << c.index;
    // Read after Format has run: the stored digit count must itself lie between 1 and 10 by now.
    // The cases with 0 and 12 exercise both ends, and 12 prints ten digits.
    EXPECT_GE(f.NumDigits, 1);
    EXPECT_LE(f.NumDigits, 10);
  }
}

// Title parts are joined by tabs: the document number, for attachments their own number, then the
// name. Documents are named without the extension, attachments with it.
TEST(PortfolioSettingsTest, EntryTitles) {
  CRun run;
  CPortfolioExtractor x{run};
  EXPECT_EQ(S(x.GetDocumentBookmarkTitle(u"/in/minutes.pdf", 3, u"Minutes")), "DOC3\tMinutes");
  EXPECT_EQ(S(x.GetDocumentBookmarkTitle(u"/in/minutes.pdf", 3, u"")), "DOC3\tminutes");
  CEmbeddedFileInfo record;
  record.Path = u"/tmp/a.xlsx";
  EXPECT_EQ(S(x.GetAttachmentBookmarkTitle(record, 3, 2)), "DOC3\tAttachment:2\ta.xlsx");
  // With this source the file name wins over the title passed in: the call below passes Minutes
  // but expects minutes. The offset is added to the document number, 100 + 1 giving DOC101, and
  // the path with backslashes must be split as well.
  x.Settings.BookmarkOptions.TitleSource = 1;
  x.Settings.BookmarkOptions.NumberOffset = 100;
  EXPECT_EQ(S(x.GetDocumentBookmarkTitle(u"C:\\in\\minutes.pdf", 1, u"Minutes")), "DOC101\tminutes");
  // With both switches off no number and no tab remains, just the attachment's file name.
  x.Settings.BookmarkOptions.NumberBookmarks = false;
  x.Settings.BookmarkOptions.NumberAttachmentBookmarks = false;
  EXPECT_EQ(S(x.GetAttachmentBookmarkTitle(record, 3, 2)), "a.xlsx");
}

TEST_F(ExtractedFileOpsTest, CopiesIntoTheCopyFolder) {
  std::string source = dir / "x.dwg";
  testsupport::WriteFile(source, "drawing");
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.CopyUnconvertedAttachments = true;
  x.Settings.CopyFolder = W(dir / "missing");
  CStringW target;
  // A copy folder that does not exist makes the copy fail; the next line checks that it was not
  // created as a side effect.
  EXPECT_FALSE(x.CopyToCopyFolder(W(source), target));
  EXPECT_FALSE(std::filesystem::exists(dir / "missing"));  // not made
  std::filesystem::create_directories(dir / "copies");
  x.Settings.CopyFolder = W(dir / "copies");
  ASSERT_TRUE(x.CopyToCopyFolder(W(source), target));
  // The same source is copied twice on purpose. The second copy finds x.dwg taken and must go to
  // x_1.dwg, which is reported through target, so callers must use that path and not build their
  // own.
  ASSERT_TRUE(x.CopyToCopyFolder(W(source), target));
  EXPECT_EQ(S(GetFileName(target)), "x_1.dwg");
  EXPECT_EQ(testsupport::ReadFile(Fs(target)), "drawing");
  // The folder is still valid here, so the refusal can come only from the switch.
  x.Settings.CopyUnconvertedAttachments = false;
  EXPECT_FALSE(x.CopyToCopyFolder(W(source), target));
}

TEST_F(ExtractedFileOpsTest, PlaceholdersReadTheirMessage) {
  CRun run;
  CPortfolioExtractor x{run};
  CEmbeddedFileInfo record;
  record.Path = u"/somewhere/x.dwg";
  // The size in the message is taken from the record, not from a file on disk, so the path above
  // need not exist.
  record.Size = 1536;
  CStringW path = W(dir / "x.pdf");
  ASSERT_TRUE(CreateUnconvertiblePlaceholder(x, record, path));
  // Deliberately the same name as the first placeholder. The path is both input and output: the
  // function changes it when the name is taken, and the later checks read the changed value.
  CStringW second = W(dir / "x.pdf");
  record.Path = u"/somewhere/Ελληνικά.doc";
  record.Size = 5000000000ull;
  ASSERT_TRUE(CreateUnusablePlaceholder(x, record, second));
  EXPECT_EQ(S(GetFileName(second)), "x_1.pdf");  // made unique
  auto info = testsupport::Run({"pdfinfo", S(path)});
  EXPECT_NE(info.out.find("612 x 792"), std::string::npos) << info.out;
  auto text = testsupport::Run({"pdftotext", S(path), "-"}).out;
  EXPECT_NE(text.find("Attachment x.dwg (1536 Bytes) cannot be converted to PDF format."), std::string::npos) << text;
  // qpdf exits with 0 only if it finds neither errors nor warnings in the file's structure.
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", S(second)}).status, 0);
}

// Names beyond Latin-1 are drawn in an installed font that covers them,
// embedded as a subset that text extraction reads back; Latin-1 names keep
// the standard font.
TEST_F(ExtractedFileOpsTest, PlaceholdersReadRightInAnyScript) {
  struct Case {
    const char* name;
    // For the embedded fonts this is the type, the encoding and pdffonts' three columns emb, sub
    // and uni, so embedding, subsetting and the map back to Unicode are checked at once. The
    // blanks are part of the match, since pdffonts pads its columns.
    const char* font;  // what pdffonts shows of the font used
  } cases[] = {
      {"Ελληνικά αρχεία.doc", "CID TrueType      Identity-H       yes yes yes"},
      {"Кириллица и ёж.xls", "CID TrueType      Identity-H       yes yes yes"},
      {"Ωμέγα – Zürich €5.txt", "CID TrueType      Identity-H       yes yes yes"},
      {"Café Müller à Noël.dwg", "Helvetica"},
  };
  for (const Case& k : cases) {
    CRun run;
    CPortfolioExtractor x{run};
    CEmbeddedFileInfo record;
    record.Path = W(std::string("/somewhere/") + k.name);
    // More than 32 bits can hold, so a size cut short on its way into the message would show in
    // the text below.
    record.Size = 5000000000ull;
    CStringW path = W(dir / "placeholder.pdf");
    ASSERT_TRUE(CreateUnconvertiblePlaceholder(x, record, path)) << k.name;
    auto check = testsupport::Run({"qpdf", "--check", S(path)});
    EXPECT_EQ(check.status, 0) << k.name << check.out << check.err;
    auto text = testsupport::Run({"pdftotext", S(path), "-"}).out;
    EXPECT_NE(text.find(std::string("Attachment ") + k.name + " (5000000000 Bytes) cannot be converted to PDF format."),
              std::string::npos)
        << k.name << ": " << text;
    auto fonts = testsupport::Run({"pdffonts", S(path)}).out;
    EXPECT_NE(fonts.find(k.font), std::string::npos) << k.name << "\n" << fonts;
    // A subset: far smaller than the font file it came from.
    EXPECT_LT(std::filesystem::file_size(S(path)), 60000u) << k.name;
    // Frees the name for the next case. Otherwise the next placeholder would be given a numbered
    // name, as in the test above.
    std::filesystem::remove(S(path));
  }
}

TEST_F(ExtractedFileOpsTest, LinksAndAttachmentsRemoved) {
  MakeFixtures(dir.path(), {"annots.pdf", "portfolio.pdf"});
  // A link and a file-attachment annotation on one page, files in the tree.
  std::string path = dir / "both.pdf";
  // This puts portfolio.pdf into the document's embedded files, next to the annotations that
  // annots.pdf already has, so both kinds of attachment stand in one file.
  auto q = testsupport::Run({"qpdf", dir / "annots.pdf", "--add-attachment", dir / "portfolio.pdf", "--", path});
  ASSERT_EQ(q.status, 0) << q.err;
  std::string before = testsupport::Run({"pdfdetach", "-list", path}).out;
  // The count beforehand keeps the test honest: without it, a fixture lacking attachments would
  // pass the check for zero below. Calling rfind with position 0 tests for a prefix.
  ASSERT_EQ(before.rfind("3 embedded files", 0), 0u) << before;
  ASSERT_TRUE(RemoveLinksAndAttachmentsFromFile(W(path)));
  EXPECT_EQ(testsupport::Run({"pdfdetach", "-list", path}).out, "0 embedded files\n");
  // The JSON form shows the file's objects with streams decoded from their containers, so plain
  // text searches find annotation types that compressed object streams would hide from a search of
  // the raw bytes.
  auto json = testsupport::Run({"qpdf", "--json", path}).out;
  EXPECT_EQ(json.find("/FileAttachment"), std::string::npos);
  EXPECT_EQ(json.find("/Link"), std::string::npos);
  EXPECT_EQ(testsupport::Run({"qpdf", "--check", path}).status, 0);
  EXPECT_FALSE(RemoveLinksAndAttachmentsFromFile(W(dir / "missing.pdf")));
}

TEST_F(ExtractedFileOpsTest, RecordsOfFilesOnDisk) {
  std::string big = dir / "sparse.bin";
  std::filesystem::path p(big);
  { std::ofstream(big).put('x'); }
  // Grows the one-byte file without writing the data. Cut to 32 bits, the size would read
  // 705032704 instead of 5000000000.
  std::filesystem::resize_file(p, 5000000000ull);
  CEmbeddedFileInfo record;
  ASSERT_TRUE(FillEmbeddedFileInfoFromFile(W(big), record));
  EXPECT_EQ(record.Size, 5000000000ull);  // all 64 bits
  EXPECT_EQ(S(record.ModDate).substr(0, 2), "D:");
  EXPECT_EQ(record.MD5.GetLength(), 32);

  CEmbeddedFileInfo folder;
  // A folder is accepted but gets its path alone: no hash, no date and size zero.
  ASSERT_TRUE(FillEmbeddedFileInfoFromFile(W(dir.path()), folder));
  EXPECT_EQ(S(folder.Path), dir.path());
  EXPECT_TRUE(folder.MD5.IsEmpty() && folder.ModDate.IsEmpty() && folder.Size == 0);
  CEmbeddedFileInfo missing;
  // A missing file also returns true with an empty record, so callers cannot take the result as
  // proof that the file exists.
  ASSERT_TRUE(FillEmbeddedFileInfoFromFile(W(dir / "none"), missing));
  EXPECT_TRUE(missing.MD5.IsEmpty() && missing.CreationDate.IsEmpty() && missing.Size == 0);

  CEmbeddedFileInfo a, b;
  a.Fields.SetAt(u"Client", u"A");
  a.Fields.SetAt(u"Kept", u"k");
  b.Fields.SetAt(u"Client", u"B");
  // For a name present in both, the merged-in value replaces the old one; names found only in the
  // receiver stay.
  a.MergeFields(b);
  EXPECT_EQ(S(a.GetFieldValue(u"Client")), "B");
  EXPECT_EQ(S(a.GetFieldValue(u"Kept")), "k");
}

TEST_F(ExtractedFileOpsTest, ModifyCheck) {
  std::string plain = testsupport::MakePdf(dir / "plain.pdf", 1);
  std::string locked = dir / "locked.pdf";
  // qpdf takes the user password, the owner password and the key length in this order. The option
  // modify=none withholds the right to change the file, so the file is a valid PDF and its
  // permissions are what must make the check say no.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "", "owner", "256", "--modify=none", "--", plain, locked}).status,
            0);
  testsupport::WriteFile(dir / "text.pdf", "not a pdf");
  EXPECT_TRUE(CanModifyPdfFile(W(plain)));
  EXPECT_FALSE(CanModifyPdfFile(W(locked)));
  // The extension alone is not enough: this file is named .pdf but holds plain text.
  EXPECT_FALSE(CanModifyPdfFile(W(dir / "text.pdf")));
  EXPECT_FALSE(CanModifyPdfFile(W(dir / "none.pdf")));
}

TEST_F(ExtractedFileOpsTest, MergeMessagesAreEscapedListItems) {
  std::string path = dir / "report.htm";
  CTextFileWrite report(W(path), CTextFileBase::UTF_8);
  CStringW message = u"File <b>&\"x\".pdf could not be read";
  WriteMergeMessageItem(&message, &report);
  WriteMergeMessageItem(&message, nullptr);  // nothing without a report
  // The report must be closed before it is read back, or text still buffered could be missing.
  report.Close();
  std::string bytes = testsupport::ReadFile(path);
  // An unescaped tag would be swallowed by the parser below, so the raw bytes are searched first.
  // The parser then turns the escapes back into the original message, which must appear once
  // although two writes were asked for.
  EXPECT_EQ(bytes.find("<b>"), std::string::npos);
  std::string text = Python(
      "import sys,html.parser\n"
      "class P(html.parser.HTMLParser):\n"
      "  def handle_data(self,d): print(d,end='')\n"
      "P().feed(open(sys.argv[1],encoding='utf-8-sig').read())\n",
      {path});
  EXPECT_EQ(text, "File <b>&\"x\".pdf could not be read\n");
}

// A run's folder survives another run's cleaning, in another process too;
// an ended run's folder does not.
TEST_F(ExtractedFileOpsTest, TemporaryFoldersOfRunsDoNotMeet) {
  CStringW parent;
  ASSERT_TRUE(GetTemporaryFolder(parent));
  EXPECT_NE(S(parent).find("Corvantis"), std::string::npos);
  // The suffix is 17 characters long, including the closing slash that lets file names be appended
  // directly.
  EXPECT_EQ(Fs(parent).substr(Fs(parent).size() - 17), "Corvantis/QNTemp/");

  // One pipe for each direction: the child reports its file's path through toParent, then waits on
  // toChild until the parent has finished cleaning.
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The child reports by exit code, not by assertions: 2 for no folder, 3 and 4 for a failed pipe,
  // 1 for a changed file, 0 for success. Leaving by _exit skips destructors, so the child does not
  // remove the fixture's directory while the parent uses it, and must release its own folder
  // explicitly.
  if (child == 0) {
    CRunTempFolder mine;
    CStringW folder;
    if (!mine.Acquire(folder)) _exit(2);
    std::string file = Fs(folder) + "kept.txt";
    testsupport::WriteFile(file, "child's file");
    std::string msg = file + "\n";
    if (write(toParent[1], msg.data(), msg.size()) < 0) _exit(3);
    char go;
    // Blocks until the parent sends its byte. Only then is the file read again, so the check
    // covers everything the parent did meanwhile.
    if (read(toChild[0], &go, 1) != 1) _exit(4);
    bool ok = testsupport::ReadFile(file) == "child's file";
    mine.Release();
    _exit(ok ? 0 : 1);
  }
  // The path is read byte by byte up to the line feed that ends the child's message. Once it has
  // arrived, the child is known to hold its folder and to have written the file.
  std::string received;
  char c;
  while (read(toParent[0], &c, 1) == 1 && c != '\n') received += c;
  ASSERT_FALSE(received.empty());
  // An ended run's folder, left behind.
  CStringW endedPath;
  {
    CRunTempFolder ended;
    ASSERT_TRUE(ended.Acquire(endedPath));
  }
  std::string leftover = Fs(endedPath);
  // Builds the folder by hand after its holder has gone out of scope, so a folder with a file in
  // it exists that no run holds. This works whether or not the holder removed it.
  std::filesystem::create_directories(leftover);
  testsupport::WriteFile(leftover + "old.txt", "old");
  // This process cleans and runs while the child holds its folder.
  CRun run;
  CPortfolioExtractor x{run};
  x.Settings.OutputFolder = W(dir / "out");
  x.ResetRun();
  CStringW mine;
  ASSERT_TRUE(x.Run.TempFolder.Acquire(mine));
  EXPECT_NE(mine, endedPath);
  EXPECT_TRUE(std::filesystem::exists(received));
  EXPECT_FALSE(std::filesystem::exists(leftover));
  EXPECT_TRUE(std::filesystem::exists(Fs(parent)));  // never the shared folder
  // A second reset before the child is woken, so the child's file must survive this one too.
  x.ResetRun();
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  close(toChild[0]);
  close(toChild[1]);
  close(toParent[0]);
  close(toParent[1]);
}

}  // namespace
