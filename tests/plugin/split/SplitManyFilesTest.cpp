// Splitting several files with one report: the settings described, each
// file's outcome (split, unreadable, missing, permission denied), nothing
// of one file's settings reaching the next, and no output replacing
// another output or an input of the batch, overwriting on.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "../PluginTestSupport.h"
#include "SplitTestSupport.h"
#include "TestSupport.h"
#include "common/CabinetAccess.h"
#include "split/SplitCommand.h"
#include "split/SplitManyFiles.h"

using splittest::Fixture;
using splittest::FsForm;
using splittest::N;
using splittest::W;
using testsupport::ReadFile;
using testsupport::TempDir;

namespace fs = std::filesystem;

namespace {

// The match on ".pdf" is exact and does not go into subfolders, so the reports beside the outputs
// stay out of the result. A set lets the test compare the whole folder at once, whatever order the
// directory is read in: an output too many fails it just as a missing one does.
std::set<std::string> PdfsIn(const std::string& folder) {
  std::set<std::string> found;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".pdf") found.insert(e.path().filename().string());
  return found;
}

// Cuts the "Page size:" line, up to its line end, out of what pdfinfo prints. If pdfinfo fails or
// prints no such line the result is empty, so a search for a size in it fails the expectation
// instead of passing by accident.
std::string PageSize(const std::string& pdf) {
  std::string info = testsupport::Run({"pdfinfo", pdf}).out;
  size_t at = info.find("Page size:");
  return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
}

TEST(DescribeSettings, LinesByModeAndOptions) {
  ASSERT_TRUE(LoadPluginInProcess());
  struct Case {
    int mode;
    const char* modeLine;
  } cases[] = {
      {SplitModeEqualParts, "Splitting Mode: Equal size documents of 4 page(s) each."},
      {SplitModeBookmarkLevels, "Splitting Mode: Split by Bookmarks (Levels from 1 to 1)."},
      {SplitModePageRanges, "Splitting Mode: Split by Ranges (2 output files)."},
      {SplitModeNone, "Unknown Splitting Mode."},
  };
  for (const Case& c : cases) {
    // A new command for each case keeps one mode from leaning on another's state. The page number,
    // the bookmark levels and the two output documents are filled in for every case, so the line
    // shows that the mode alone picks which of them is described.
    CSplitCommand command;
    command.SplitMode = c.mode;
    command.OutputSettings.EqualPagesNumber = 4;
    command.OutputSettings.StartBookmarkLevel = 1;
    command.OutputSettings.EndBookmarkLevel = 1;
    command.OutputDocuments.SetSize(2);
    CStringArrayW lines;
    // DescribeSettings has to empty the array it is given: if it only appended, this entry would
    // still stand at index 0 and the comparison below would fail.
    lines.Add(u"replaced");
    command.DescribeSettings(lines);
    // Asserted, not merely expected, because the next line indexes the array.
    ASSERT_GE(lines.GetSize(), 2);
    EXPECT_EQ(N(lines[0]), c.modeLine);
  }

  // The second half compares the complete text. With document-specific settings on, that line
  // comes first and the mode line moves to second place.
  CSplitCommand command;
  command.SplitMode = SplitModeSeparatorPages;
  command.OutputSettings.UseDocumentSpecificSettings = true;
  command.FilenameSettings.UseInputFolder = true;
  command.FilenameSettings.MaxLength = 80;
  command.FilenameSettings.OverwriteExistingFiles = false;
  command.FilenameSettings.FileAutoPrefix = 0;
  command.FilenameSettings.BaseFilename = u"Teil";
  // Start 5 and increment 2 differ from each other, so a text with the two swapped would not match
  // "from 5 (increment by 2)".
  CFileNamePart number;
  number.StartingNumber = 5;
  number.IncrementBy = 2;
  command.FilenameSettings.NameParts.Add(number);
  command.FilenameSettings.UseRenamingRules = true;
  CFileRenameRule rule;
  // Index 1 is the rule described as "Remove spaces" in the expected text.
  rule.SetRuleIndex(1);
  command.FilenameSettings.RenameRules.Add(rule);
  CStringArrayW lines;
  command.DescribeSettings(lines);
  std::string all;
  // Each line gets its own line end, so the comparison fixes the number and the order of the lines
  // as well as their words.
  for (INT_PTR i = 0; i < lines.GetSize(); ++i) all += N(lines[i]) + "\n";
  EXPECT_EQ(all,
            "Splitting options are configured to use document-specific settings.\n"
            "Splitting Mode: Split by Separator (" +
                N(GetSeparatorTypeName(0)) +
                ").\n"
                "Use input folder to store output files.\n"
                "Max. filename length: 80 (characters)\n"
                "Overwrite existing files: no\n"
                "Use only letters and digits in the filenames: no\n"
                "Filename prefix: None\n"
                "Base filename: Teil\n"
                "File naming part 1: Add incrementing number from 5 (increment by 2)\n"
                "Use search and replace rules on filenames: yes\n"
                "Search and replace rule 1: Remove spaces\n");
}

TEST(SplitManyFiles, ReportOutcomesAndNoOutputReplacesAnother) {
  ASSERT_TRUE(LoadPluginInProcess());
  TempDir dir;
  std::string work = dir / "work";
  fs::create_directories(work);
  // An assertion inside a lambda returns only from the lambda. A failed program is recorded with
  // its error text, but the test itself goes on.
  auto run = [](const std::vector<std::string>& argv) {
    auto r = testsupport::Run(argv);
    ASSERT_EQ(r.status, 0) << argv[0] << ": " << r.err;
  };

  // The command every file starts from: one page per output, "part1.pdf",
  // "part2.pdf", ... in the folder of the inputs, overwriting on.
  CSplitCommand command;
  command.SplitMode = SplitModeEqualParts;
  // One page for each output makes the names easy to foresee: the three pages of a.pdf must give
  // three files.
  command.OutputSettings.EqualPagesNumber = 1;
  command.OutputSettings.UseDocumentSpecificSettings = true;
  command.FilenameSettings.OutputFolder = W(work);
  command.FilenameSettings.OverwriteExistingFiles = true;
  command.FilenameSettings.FileAutoPrefix = 0;
  command.FilenameSettings.BaseFilename = u"part";
  command.FilenameSettings.NameParts.Add(CFileNamePart());

  // The first file names its own profile: base name "Teil".
  {
    CSplitCommand profile;
    ASCab cab = ASCabNew();
    // The profile is copied from the command by way of a cabinet, so the two differ in the base
    // name only. An output called "Teil" can then come from nothing but the profile.
    command.SaveToCab(cab);
    profile.LoadFromCab(cab);
    ASCabDestroy(cab);
    profile.FilenameSettings.BaseFilename = u"Teil";
    cab = ASCabNew();
    profile.SaveToCab(cab);
    ASSERT_TRUE(WriteCabToFile(ToWide((dir / "teil.apr").c_str()), cab));
    ASCabDestroy(cab);
  }
  // The script is given the folder and the profile's path. It has to run after the profile is
  // written and before the copy below, which takes names_profile.pdf from that folder.
  run({testsupport::Python(), Fixture("naming_fixtures.py"), dir.path(), dir / "teil.apr"});
  fs::copy_file(dir / "names_profile.pdf", work + "/names_profile.pdf");
  // MakePdf leaves the page size to reportlab, whose default is A4. The page size checks further
  // down use that to tell these pages from the Letter pages of part2.pdf.
  testsupport::MakePdf(work + "/a.pdf", 3);
  // Named as the first file's second output would be: not yet split when
  // that output is written.
  run({testsupport::Python(), Fixture("size_fixtures.py"), work + "/part2.pdf", "612x792", "612x792"});
  testsupport::WriteFile(work + "/broken.pdf", "this is not a PDF file\n");
  // The user password is empty, so the file opens without asking, while extraction is denied. That
  // makes it a case of missing permission and not of an unreadable file. It is made from a.pdf and
  // so has to come after it.
  run({"qpdf", "--encrypt", "", "owner", "256", "--extract=n", "--", work + "/a.pdf", work + "/locked.pdf"});
  // The bytes are kept before the split, to show afterwards that the input was left alone.
  std::string part2 = ReadFile(work + "/part2.pdf");
  // The report's usual name is already taken. The new report must move to "(1)" even though the
  // command allows overwriting.
  testsupport::WriteFile(work + "/Document Splitting Processing Report.htm", "an earlier report");

  CStringArrayW files;
  // The order matters. The file with its own profile comes first, so that a leak would show in
  // a.pdf; a.pdf comes before part2.pdf, so that its second output meets an input still waiting.
  // No step above makes missing.pdf.
  for (const char* f : {"names_profile.pdf", "a.pdf", "part2.pdf", "broken.pdf", "missing.pdf", "locked.pdf"})
    files.Add((work + "/" + f).c_str());
  CStringW reportPath;
  // The result counts the files that were split: names_profile.pdf, a.pdf and part2.pdf. The other
  // three each end in an error in the report.
  EXPECT_EQ(SplitFilesWithReport(files, command, reportPath), 3);
  EXPECT_EQ(N(reportPath), work + "/Document Splitting Processing Report (1).htm");
  EXPECT_EQ(ReadFile(work + "/Document Splitting Processing Report.htm"), "an earlier report");

  EXPECT_EQ(ReadFile(work + "/part2.pdf"), part2) << "an input not yet split was replaced";
  // Five inputs and six outputs. The first file gives Teil1. For a.pdf, part1 and part3 are free,
  // but part2 is an input, hence "part2 (1)". For part2.pdf, part1 is now an output of a.pdf,
  // hence "part1 (1)"; its second page finds both part2 and "part2 (1)" taken and becomes "part2
  // (1) (2)".
  EXPECT_EQ(PdfsIn(work),
            (std::set<std::string>{"names_profile.pdf", "a.pdf", "part2.pdf", "broken.pdf", "locked.pdf", "Teil1.pdf",
                                   "part1.pdf", "part2 (1).pdf", "part3.pdf", "part1 (1).pdf", "part2 (1) (2).pdf"}));
  // The first file's profile did not reach the second; the second file's
  // outputs stayed its own (A4), the third's are Letter.
  for (const char* f : {"part1.pdf", "part2 (1).pdf", "part3.pdf"})
    EXPECT_NE(PageSize(work + "/" + f).find("595.276 x 841.89"), std::string::npos) << f;
  for (const char* f : {"part1 (1).pdf", "part2 (1) (2).pdf"})
    EXPECT_NE(PageSize(work + "/" + f).find("612 x 792"), std::string::npos) << f;
  EXPECT_EQ(command.FilenameSettings.BaseFilename, CStringW(u"part")) << "the caller's command is not changed";

  // The script opens the report through the file system, so the path is given with forward
  // slashes.
  auto r = testsupport::Run({testsupport::Python(), Fixture("report_text.py"), FsForm(reportPath)});
  ASSERT_EQ(r.status, 0) << r.err;
  std::string text = r.out;
  // Each piece is searched for from the end of the one before, so the pieces must come in this
  // order while other text may stand between them. This ties a repeated line such as the number of
  // output files to the file it follows.
  auto expectInOrder = [&](const std::vector<std::string>& pieces) {
    size_t at = 0;
    for (const std::string& piece : pieces) {
      size_t found = text.find(piece, at);
      ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << piece << "\n" << text;
      at = found + piece.size();
    }
  };
  // The broken and the missing file are reported in the same words, and files after a failed one
  // are still handled.
  expectInOrder({"Folinar Document Splitting Report",
                 "Splitting Settings",
                 "Splitting options are configured to use document-specific settings.",
                 "Splitting Mode: Equal size documents of 1 page(s) each.",
                 "Output folder: " + work,
                 "Splitting file: names_profile.pdf",
                 "Number of output files generated: 1",
                 "List of output files:",
                 work + "/Teil1.pdf",
                 "Splitting file: a.pdf",
                 "Full path: " + work + "/a.pdf",
                 "Number of pages: 3",
                 "Number of bookmarks: 0",
                 "Number of output files generated: 3",
                 work + "/part2 (1).pdf",
                 "Splitting file: part2.pdf",
                 work + "/part1 (1).pdf",
                 work + "/part2 (1) (2).pdf",
                 "Splitting file: broken.pdf",
                 "Cannot open input file " + work + "/broken.pdf.",
                 "Splitting file: missing.pdf",
                 "Cannot open input file " + work + "/missing.pdf.",
                 "Splitting file: locked.pdf",
                 "ERROR: ERROR: Document permission do not allow splitting the file."});
}

}  // namespace
