// The command mode as a script meets it: the host program started with the
// environment variables alone, under a timeout so that a hang fails the
// test instead of blocking it. Each run must end with its log file (where
// it can be written), its lines on stderr, and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

// GoogleTest builds a new fixture for each test, so both folders start empty. `dir` holds the
// inputs, settings and log, while `home` is kept apart for what the host puts into its user
// folders, such as outputs in Documents. Runs that name the same log add to it, so a test that
// wants the lines of one run removes the file first.
class CommandMode : public ::testing::Test {
 protected:
  // The host program armed for the command mode with the variables given
  // (and no others of ours), its user folders in a fresh home, ended at the
  // tests' wait limit.
  testsupport::CommandResult Run(const std::vector<std::string>& variables) {
    // Starts the host with the base environment of RunFolinar plus these variables; a run that
    // hits the time limit is already marked as failed there.
    return RunFolinar(home.path(), variables);
  }
  std::string log() const { return dir / "run.log"; }

  TempDir dir;
  TempDir home;
};

TEST_F(CommandMode, EachFailureEndsWithItsLinesAndStatus) {
  const std::string settings = dir / "settings.cfs";
  testsupport::WriteFile(settings, Settings(R"("SearchList": { "text": "Beta" })"));
  const std::string good = MakeWordsPdf(dir / "good.pdf", {"Alpha", "Beta"});
  const std::string damaged = dir / "damaged.pdf";
  // Has the PDF header but no objects behind it, so a check of the first bytes alone would not
  // refuse it.
  testsupport::WriteFile(damaged, "%PDF-1.4\nthis is no PDF at all\n");
  const std::string notCab = dir / "not-a-cabinet.cfs";
  // Valid JSON without the "FolinarCabinet" key that Settings() writes, so the refusal is about
  // the form and not the syntax.
  testsupport::WriteFile(notCab, "{ \"something\": 1 }");
  const std::string missing = dir / "missing.pdf";
  // Must exist, or the cases with a bad input would stop earlier at the output folder check and
  // end with kNothingRan instead of kFailed.
  std::filesystem::create_directory(dir / "out");

  // One run: its variables, the exit status it must end with, and log lines that must match in
  // full.
  struct Case {
    const char* what;
    std::vector<std::string> variables;
    int status;
    std::vector<std::string> lines;  // lines the log must hold, besides the mode line
  };
  // What is wrong with the setup (mode, settings, folders, sequence, time limit) ends with
  // kNothingRan; an input that is missing or does not open ends with kFailed. Several expected
  // lines end in a blank, and Has compares whole lines, so that blank counts. The quoted sequence
  // path keeps its quotes and is therefore not found, unlike the quoted log path that each case is
  // given below.
  const std::vector<Case> cases = {
      {"armed with nothing to do",
       {},
       kNothingRan,
       {"Nothing to do: neither a sequence file nor a settings file is given "}},
      {"a mode without a settings file", {"FOLINAR_MODE=Merge"}, kNothingRan, {"Settings file is not specified "}},
      {"missing settings file",
       {"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "none.cfs"},
       kNothingRan,
       {"Settings file does not exist: " + dir / "none.cfs"}},
      {"unknown mode",
       {"FOLINAR_MODE=Frobnicate", "FOLINAR_CONFIG_FILE=" + settings},
       kNothingRan,
       {"Unknown batch processing mode: Frobnicate"}},
      {"no output folder",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + good},
       kNothingRan,
       {"Output folder is not specified "}},
      {"a mode named in another case",
       {"FOLINAR_MODE=dELETEpAGES", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + good},
       kNothingRan,
       {"Output folder is not specified "}},
      {"missing output folder",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + good,
        "FOLINAR_OUTPUT_FOLDER=" + dir / "nowhere"},
       kNothingRan,
       {"Output folder does not exist: " + dir / "nowhere"}},
      {"missing input file",
       {"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + missing,
        "FOLINAR_OUTPUT_FOLDER=" + dir / "out"},
       kFailed,
       {"Input file does not exist: " + missing, "Using settings file: " + settings}},
      {"a PDF that does not open",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FILE=" + damaged,
        "FOLINAR_OUTPUT_FOLDER=" + dir / "out"},
       kFailed,
       {"Failed to open input file: " + damaged}},
      {"a settings file that is no cabinet",
       {"FOLINAR_MODE=SeparateByPageSize", "FOLINAR_CONFIG_FILE=" + notCab, "FOLINAR_INPUT_FILE=" + good},
       kNothingRan,
       {"Failed to load a settings file: " + notCab}},
      {"a mode that needs an input",
       {"FOLINAR_MODE=RenameFile", "FOLINAR_CONFIG_FILE=" + settings},
       kNothingRan,
       {"Input file or folder is not specified "}},
      {"missing sequence file",
       {"FOLINAR=" + dir / "none.sequ"},
       kNothingRan,
       {"Sequence file does not exist: " + dir / "none.sequ"}},
      {"a file in neither sequence form",
       {"FOLINAR=" + damaged},
       kNothingRan,
       {"Sequence file failed to load: " + damaged}},
      {"a quoted sequence path is used unchanged",
       {"FOLINAR=\"" + settings + "\""},
       kNothingRan,
       {"Sequence file does not exist: \"" + settings + "\""}},
      {"a time limit that is no number",
       {"FOLINAR_TIME_LIMIT=soon"},
       kNothingRan,
       {"Time limit is not a number of seconds: soon"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Runs append to an existing log, so without this a line left by an earlier case could satisfy
    // a later one.
    std::filesystem::remove(log());
    auto vars = c.variables;
    // The quotes are part of the value. The host has to take them off, as the second log line is
    // expected to name the bare path.
    vars.push_back("FOLINAR_LOG_FILE=\"" + log() + "\"");
    auto run = Run(vars);
    EXPECT_EQ(run.status, c.status) << run.err;
    auto lines = LogLines(log());
    ASSERT_GE(lines.size(), 2u) << run.err;
    EXPECT_EQ(lines[0].rfind("Batch processing mode: ", 0), 0u);
    EXPECT_EQ(lines[1], "Using log file: " + log());
    for (const auto& want : c.lines) {
      EXPECT_TRUE(Has(lines, want)) << want << "\n" << Joined(lines);
      // The same text must reach stderr, so a caller who reads no log still learns the reason.
      EXPECT_NE(run.err.find(want), std::string::npos) << "stderr holds the line too: " << want;
    }
  }
  EXPECT_EQ(testsupport::ReadFile(good).size(), std::filesystem::file_size(good));
}

// The same missing settings file ends with kNothingRan when the log can be written. Here the
// status is kFailed, so the log failure decides it, and stderr carries both messages because there
// is no log to hold either.
TEST_F(CommandMode, UnwritableLogFileFailsOnStderr) {
  auto run = Run({"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "none.cfs",
                  "FOLINAR_LOG_FILE=" + dir / "no/such/folder/run.log"});
  EXPECT_EQ(run.status, kFailed);
  EXPECT_NE(run.err.find("Settings file does not exist: " + dir / "none.cfs"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Failed to write the log file: " + dir / "no/such/folder/run.log"), std::string::npos)
      << run.err;
}

// The second run finds a log that already starts with the mark and must append without writing
// another. Two mode lines show that it did not start the file afresh, and a single mark shows that
// it noticed the first.
TEST_F(CommandMode, TwoRunsShareOneLogWithOneByteOrderMark) {
  for (int i = 0; i < 2; ++i)
    Run({"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "none.cfs", "FOLINAR_LOG_FILE=" + log()});
  int boms = 0;
  auto lines = LogLines(log(), &boms);
  EXPECT_EQ(boms, 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "Batch processing mode: Merge"), 2) << Joined(lines);
}

// Covers the lenient reading of variables as well: the mode has blanks around it and is in lower
// case, and the input path is quoted. The settings say nothing of overwriting, so the name already
// taken in the output folder has to be kept and a numbered one used.
TEST_F(CommandMode, DeletePagesSavesBesideAnExistingNameAndKeepsTheInput) {
  const std::string input = MakeWordsPdf(dir / "report.pdf", {"Alpha", "Beta", "Gamma"});
  const std::string before = testsupport::ReadFile(input);
  const std::string out = dir / "out";
  std::filesystem::create_directory(out);
  // Not a PDF on purpose: its exact text is compared afterwards, so any write to it would show.
  testsupport::WriteFile(out + "/report.pdf", "taken");
  testsupport::WriteFile(dir / "settings.cfs", Settings(R"("SearchList": { "text": "Beta" })"));
  auto run = Run({"FOLINAR_MODE= deletepages ", "FOLINAR_CONFIG_FILE=" + dir / "settings.cfs",
                  "FOLINAR_INPUT_FILE=\"" + input + "\"", "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + log()});
  ASSERT_EQ(run.status, kDone) << run.err;
  const std::string saved = out + "/report (1).pdf";
  // Stops here if the file is missing, as the checks below would otherwise run qpdf and pdftotext
  // on nothing.
  ASSERT_TRUE(testsupport::FileExists(saved)) << run.err;
  EXPECT_TRUE(QpdfCheck(saved));
  const std::string text = Text(saved);
  EXPECT_NE(text.find("Alpha"), std::string::npos);
  // Both neighbours of the deleted page must still be there, so deleting too much fails as well as
  // deleting nothing.
  EXPECT_EQ(text.find("Beta"), std::string::npos);
  EXPECT_NE(text.find("Gamma"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(out + "/report.pdf"), "taken");
  EXPECT_EQ(testsupport::ReadFile(input), before);
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Using input file: " + input)) << Joined(lines);
  // The path is one of this system, joined with "/".
  EXPECT_TRUE(Has(lines, "Saved as: " + out + "/report (1).pdf")) << Joined(lines);
}

// Input and output folder are the same, and the settings make the extract's plain name equal the
// input's. The input must win over the overwrite setting, and the extract must appear under some
// other name.
TEST_F(CommandMode, ExtractPagesIntoTheInputsFolderNeverReplacesTheInput) {
  const std::string folder = dir / "in";
  std::filesystem::create_directory(folder);
  const std::string input = MakeWordsPdf(folder + "/Beta.pdf", {"Alpha", "Beta"});
  const std::string before = testsupport::ReadFile(input);
  // Empty prefix and suffix with overwriting: the plain name of the extract
  // of "Beta" is the input itself.
  testsupport::WriteFile(dir / "settings.cfs", Settings(R"("SearchList": { "text": "Beta" }, "Prefix": { "text": "" },
                                     "Suffix": { "text": "" }, "OverwriteExistingFiles": { "bool": true })"));
  auto run = Run({"FOLINAR_MODE=ExtractPages", "FOLINAR_CONFIG_FILE=" + dir / "settings.cfs",
                  "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_OUTPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  EXPECT_EQ(testsupport::ReadFile(input), before);
  auto files = Files(folder);
  // The input and one extract. The extract's name is left open, so the loop below finds it as the
  // file that is not "Beta.pdf".
  ASSERT_EQ(files.size(), 2u) << Joined(files);
  for (const auto& f : files) {
    if (f == "Beta.pdf") continue;
    EXPECT_TRUE(QpdfCheck(folder + "/" + f));
    EXPECT_NE(Text(folder + "/" + f).find("Beta"), std::string::npos);
    EXPECT_EQ(Text(folder + "/" + f).find("Alpha"), std::string::npos);
  }
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Input folder:  " + folder)) << Joined(lines);
  // The count is of the inputs: the extract written into the same folder during the run must not
  // raise it to 2.
  EXPECT_TRUE(Has(lines, "Number of PDF files:  1")) << Joined(lines);
}

TEST_F(CommandMode, SeparateByPageSizeAndFindDuplicatesOverAFolder) {
  const std::string folder = dir / "in";
  std::filesystem::create_directory(folder);
  // Three pages in two sizes: portrait, landscape, portrait. Separating by size therefore has to
  // give two files, with pages 1 and 3 together. Those two also carry the same words, which gives
  // the duplicate search something to compare.
  const char sizes[] =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for i, s in enumerate(((612, 792), (792, 612), (612, 792)), 1):\n"
      "    c.setPageSize(s); c.drawString(20, 20, 'Same words'); c.showPage()\n"
      "c.save()\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", sizes, folder + "/mixed.pdf"}).status, 0);
  const std::string before = testsupport::ReadFile(folder + "/mixed.pdf");
  // A cabinet without entries, so both modes run on their defaults.
  testsupport::WriteFile(dir / "empty.cfs", Settings(""));
  // No output folder is given: the results are expected in the user's Documents folder, which
  // RunFolinar places under `home`.
  auto run = Run({"FOLINAR_MODE=SeparateByPageSize", "FOLINAR_CONFIG_FILE=" + dir / "empty.cfs",
                  "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + log()});
  ASSERT_EQ(run.status, kDone) << run.err;
  auto outputs = Files(home / "Documents");
  ASSERT_EQ(outputs.size(), 2u) << Joined(outputs);
  for (const auto& f : outputs) EXPECT_TRUE(QpdfCheck(home / "Documents/" + f)) << f;
  EXPECT_EQ(testsupport::ReadFile(folder + "/mixed.pdf"), before);

  // The log is not removed in between, so it now holds the lines of both runs.
  run = Run({"FOLINAR_MODE=FindDuplicatePages", "FOLINAR_CONFIG_FILE=" + dir / "empty.cfs",
             "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto lines = LogLines(log());
  // Just the label is matched, not the number after it, so the test does not depend on how
  // duplicates are counted by default.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.rfind("Number of duplicate pages found:", 0) == 0;
  })) << Joined(lines);
  EXPECT_EQ(testsupport::ReadFile(folder + "/mixed.pdf"), before);
}

// The split profile of the manual: pages 1-3 and 4-6 into "-part-NNN" files.
std::string SplitProfile(const std::string& folder) {
  // Takes the profile from the manual itself, so the documented example is what gets tested. If
  // the page had no JSON block, at(0) would throw and fail the test. The sample folder must stay
  // spelled as here, since Replaced changes nothing when it finds no match and the parts would
  // then go to the sample path.
  return Replaced(Blocks("split-settings.md", "json").at(0), "/home/zoe/Split", folder);
}

// " split " over a folder splits each of its PDF files; the inputs stay.
TEST_F(CommandMode, SplitOverAFolder) {
  const std::string folder = dir / "in", out = dir / "split";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(out);
  testsupport::MakePdf(folder + "/a.pdf", 6);
  testsupport::MakePdf(folder + "/b.pdf", 6);
  const std::string before = testsupport::ReadFile(folder + "/a.pdf");
  testsupport::WriteFile(dir / "split.cfs", SplitProfile(out));
  auto run = Run({"FOLINAR_MODE= split ", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs", "FOLINAR_INPUT_FOLDER=" + folder,
                  "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto files = Files(out);
  // Two inputs of 6 pages, cut into parts of 3, make 4 files.
  ASSERT_EQ(files.size(), 4u) << Joined(files);
  for (const auto& f : files) {
    EXPECT_TRUE(QpdfCheck(out + "/" + f)) << f;
    EXPECT_EQ(Pages(out + "/" + f), 3) << f;
  }
  // The list is sorted by name, so index 1 is the second part of a.pdf. Its three pages each begin
  // with the word "Page".
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/" + files[1]), "Page Page Page");
  EXPECT_EQ(testsupport::ReadFile(folder + "/a.pdf"), before);
  auto lines = LogLines(log());
  // Either separator before the file name is accepted.
  EXPECT_TRUE(Has(lines, "Using input file: " + folder + "\\a.pdf") ||
              Has(lines, "Using input file: " + folder + "/a.pdf"))
      << Joined(lines);
  EXPECT_TRUE(Has(lines, "Using settings file: " + dir / "split.cfs")) << Joined(lines);
}

// A file whose name is not UTF-8 cannot be named by the run's paths
// without losing bytes: it is refused by its name (its bytes written \xNN)
// with that reason, and the folder's other files are processed.
TEST_F(CommandMode, AFileNamedNotInUtf8IsRefusedByItsName) {
  const std::string folder = dir / "in", out = dir / "split";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(out);
  testsupport::MakePdf(folder + "/a.pdf", 6);
  // The byte E9 is "é" in Latin-1. In UTF-8 it opens a sequence of three bytes, and the "." after
  // it cannot continue one, so the name is invalid.
  const std::string latin1 = folder + "/caf\xE9.pdf";
  testsupport::MakePdf(latin1, 6);
  const std::string before = testsupport::ReadFile(latin1);
  testsupport::WriteFile(dir / "split.cfs", SplitProfile(out));
  auto run = Run({"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs", "FOLINAR_INPUT_FOLDER=" + folder,
                  "FOLINAR_LOG_FILE=" + log()});
  // One refused file makes the whole run fail, even though a.pdf is split.
  EXPECT_EQ(run.status, kFailed) << run.err;
  const auto lines = LogLines(log());
  const std::string refused = "Input file name is not UTF-8: ";
  auto named = std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(refused, 0) == 0; });
  ASSERT_NE(named, lines.end()) << Joined(lines);
  // The doubled backslash stands for a literal one: the log has to spell the byte as the four
  // characters \xE9.
  EXPECT_NE(named->find("caf\\xE9.pdf"), std::string::npos) << *named;
  EXPECT_NE(run.err.find(*named), std::string::npos) << run.err;
  // Nothing is said of it that is not so, nor with its name replaced.
  const std::string all = Joined(lines);
  // The file is there, so a line saying that it does not exist would mislead the user. The next
  // check looks for the bytes of U+FFFD, the sign that a bad byte was replaced while decoding.
  EXPECT_EQ(all.find("does not exist"), std::string::npos) << all;
  EXPECT_EQ(all.find("\xEF\xBF\xBD"), std::string::npos) << all;
  // The other file is split, and the refused one is left as it was.
  EXPECT_EQ(Files(out).size(), 2u) << Joined(Files(out));
  EXPECT_EQ(testsupport::ReadFile(latin1), before);
}

// Every mode reaches its files by one road: a quoted folder with accents
// and CJK in its name, given through a symbolic link, holds one PDF and a
// folder named like a PDF; the split and the page delete both find the one
// PDF, name the paths as given, and leave the inputs as they were.
TEST_F(CommandMode, EveryModeFindsTheSameFilesThroughALinkedFolder) {
  // The literals are split because a hex escape runs on as long as hex digits follow: in "\xA9el"
  // the "e" would be read as part of the number. The same holds for "\xAF" before "en".
  const std::string real = dir /
                           "r\xC3\xA9"
                           "el \xE6\x97\xA5",
                    folder = dir /
                             "l\xC3\xAF"
                             "en";
  // Creates the real folder and, inside it, the folder with a PDF's name in one call.
  std::filesystem::create_directories(real + "/sub.pdf");
  std::filesystem::create_directory_symlink(real, folder);
  // Six pages, which is what the manual's split profile needs to give two parts of 3.
  const std::string input =
      MakeWordsPdf(real + "/\xC3\xA9t\xC3\xA9.pdf", {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"});
  const std::string before = testsupport::ReadFile(input);
  const std::string parts = dir / "parts", out = dir / "out \xC3\xA9";
  std::filesystem::create_directories(parts);
  std::filesystem::create_directories(out);
  testsupport::WriteFile(dir / "split.cfs", SplitProfile(parts));
  testsupport::WriteFile(dir / "delete.cfs", Settings(R"("SearchList": { "text": "Beta" })"));
  // `folderLine` is the folder line a mode must log; it is empty for the split, where neither that
  // line nor the file count is checked.
  struct Case {
    const char* what;
    std::vector<std::string> variables;
    std::string folderLine;
  } cases[] = {
      {"split", {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=\"" + dir / "split.cfs" + "\""}, ""},
      {"page delete",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + dir / "delete.cfs",
        "FOLINAR_OUTPUT_FOLDER=\"" + out + "\""},
       "Input folder:  " + folder},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(log());
    auto vars = c.variables;
    vars.push_back("FOLINAR_INPUT_FOLDER=\"" + folder + "\"");
    vars.push_back("FOLINAR_LOG_FILE=" + log());
    auto run = Run(vars);
    auto lines = LogLines(log());
    EXPECT_EQ(run.status, kDone) << run.err << Joined(lines);
    if (!c.folderLine.empty()) {
      EXPECT_TRUE(Has(lines, c.folderLine)) << Joined(lines);
      EXPECT_TRUE(Has(lines, "Number of PDF files:  1")) << Joined(lines);
    }
    // The path is expected through the link, as the user gave it, and not resolved to the real
    // folder.
    EXPECT_TRUE(Has(lines, "Using input file: " + folder + "/\xC3\xA9t\xC3\xA9.pdf")) << Joined(lines);
    // The folder is no input.
    for (const auto& line : lines) EXPECT_EQ(line.find("sub.pdf"), std::string::npos) << line;
    EXPECT_EQ(testsupport::ReadFile(input), before);
  }
  auto split = Files(parts);
  ASSERT_EQ(split.size(), 2u) << Joined(split);
  for (const auto& f : split) {
    EXPECT_TRUE(QpdfCheck(parts + "/" + f)) << f;
    EXPECT_EQ(Pages(parts + "/" + f), 3) << f;
  }
  // The output folder was empty, so the result keeps the input's name without a number. Of its 6
  // pages, the one with "Beta" is gone, which leaves 5.
  const std::string kept = out + "/\xC3\xA9t\xC3\xA9.pdf";
  ASSERT_TRUE(QpdfCheck(kept));
  EXPECT_EQ(Pages(kept), 5);
  EXPECT_EQ(Text(kept).find("Beta"), std::string::npos);
  // Nothing was added to the input folder. "sub.pdf" sorts first because the accented name starts
  // with the byte C3, above all ASCII letters.
  EXPECT_EQ(Files(real), (std::vector<std::string>{"sub.pdf", "\xC3\xA9t\xC3\xA9.pdf"}));
}

// What became of each input is in the log: a damaged file that was
// repaired, one that does not open with its reason, a folder that is not
// there (not an empty one), and a split that found nothing to split by.
TEST_F(CommandMode, EachInputIsLoggedWithWhatBecameOfIt) {
  const std::string settings = dir / "settings.cfs";
  testsupport::WriteFile(settings, Settings(R"("SearchList": { "text": "Beta" })"));
  std::filesystem::create_directories(dir / "out");
  std::filesystem::create_directories(dir / "empty");
  const std::string whole = MakeWordsPdf(dir / "whole.pdf", {"Alpha", "Beta", "Gamma"});
  // Cut before its cross-reference table: the objects are all there.
  std::string bytes = testsupport::ReadFile(whole);
  const std::string truncated = dir / "truncated.pdf";
  testsupport::WriteFile(truncated, bytes.substr(0, bytes.rfind("xref")));
  const std::string encrypted = dir / "encrypted.pdf";
  // The user password is not empty, so the file cannot be opened without one and the run has to
  // name that as its reason.
  ASSERT_EQ(testsupport::Run({"qpdf", "--encrypt", "user", "owner", "256", "--", whole, encrypted}).status, 0);
  const std::string text = dir / "notes.pdf";
  testsupport::WriteFile(text, "These are notes, not a PDF.\n");
  const std::string split = dir / "split.cfs";
  // The manual's profile with another split mode, the one that goes by bookmarks, as the expected
  // reason in the last case shows. MakeWordsPdf writes no bookmarks, so there is nothing to split
  // by.
  testsupport::WriteFile(
      split, Replaced(SplitProfile(dir / "parts"), R"("SplitMode": { "int": 2 })", R"("SplitMode": { "int": 1 })"));
  // The page-delete cases share settings and output folder and differ in the input alone, so their
  // differing results come from the file itself.
  auto deletes = [&](const std::string& input) {
    return std::vector<std::string>{"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings,
                                    "FOLINAR_INPUT_FILE=" + input, "FOLINAR_OUTPUT_FOLDER=" + dir / "out"};
  };
  struct Case {
    const char* what;
    std::vector<std::string> variables;
    int status;
    std::vector<std::string> lines;
  } cases[] = {
      {"a truncated file is repaired",
       deletes(truncated),
       kDone,
       {"Input file was damaged and has been repaired: " + truncated, "Number of pages deleted: 1"}},
      {"an encrypted file",
       deletes(encrypted),
       kFailed,
       {"Failed to open input file: " + encrypted, "Reason: The document is protected by a password."}},
      {"not a PDF",
       deletes(text),
       kFailed,
       {"Failed to open input file: " + text, "Reason: The file is not a PDF document."}},
      {"a missing folder",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + split, "FOLINAR_INPUT_FOLDER=" + dir / "nowhere"},
       kNothingRan,
       {"Input folder does not exist: " + dir / "nowhere"}},
      {"an empty folder",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + split, "FOLINAR_INPUT_FOLDER=" + dir / "empty"},
       kFailed,
       {"No PDF files in folder: " + dir / "empty"}},
      {"a missing folder of a wide mode",
       {"FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_INPUT_FOLDER=" + dir / "nowhere",
        "FOLINAR_OUTPUT_FOLDER=" + dir / "out"},
       kNothingRan,
       {"Input folder does not exist: " + dir / "nowhere"}},
      {"nothing to split by",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + split, "FOLINAR_INPUT_FILE=" + whole},
       kFailed,
       {"Using settings file: " + split, "Using input file: " + whole, "Operation failed to split " + whole,
        "Reason: Nothing to split by: the document has no bookmarks at the chosen levels."}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts each case with a new log, so the lines found below come from its own run.
    std::filesystem::remove(log());
    auto vars = c.variables;
    vars.push_back("FOLINAR_LOG_FILE=" + log());
    auto run = Run(vars);
    EXPECT_EQ(run.status, c.status) << run.err;
    auto lines = LogLines(log());
    for (const auto& want : c.lines) EXPECT_TRUE(Has(lines, want)) << want << "\n" << Joined(lines);
  }
  // None of the split cases had anything to write, so the profile's output folder must not have
  // been created either.
  EXPECT_FALSE(std::filesystem::exists(dir / "parts"));
  EXPECT_TRUE(QpdfCheck(dir / "out/truncated.pdf"));
  // Three pages less the one with "Beta": the repaired file kept its other pages.
  EXPECT_EQ(Pages(dir / "out/truncated.pdf"), 2);
}

// Two files of a folder renamed to the same text, overwriting allowed: the
// second never replaces the first.
TEST_F(CommandMode, RenameFilesInAFolderKeepsEveryFile) {
  const std::string folder = dir / "in";
  std::filesystem::create_directories(folder);
  MakeWordsPdf(folder + "/one.pdf", {"First"});
  MakeWordsPdf(folder + "/two.pdf", {"Second"});
  // One name part of fixed text, so both files are given the same target name, "Invoice.pdf".
  // Overwriting is allowed, which is what puts the first result at risk.
  testsupport::WriteFile(dir / "rename.cfs", Settings(R"(
      "NamePart0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "Invoice" } } },
      "OverwriteExisting": { "bool": true })"));
  auto run = Run({"FOLINAR_MODE=renamefile", "FOLINAR_CONFIG_FILE=" + dir / "rename.cfs",
                  "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto files = Files(folder);
  // The numbered name sorts first, as a blank comes before "." in byte order.
  EXPECT_EQ(files, (std::vector<std::string>{"Invoice (1).pdf", "Invoice.pdf"})) << Joined(files) << run.err;
  // The texts are joined before searching because the test does not fix which file gets the plain
  // name, just that neither content is lost.
  std::string words;
  for (const auto& f : files) words += Text(folder + "/" + f);
  EXPECT_NE(words.find("First"), std::string::npos);
  EXPECT_NE(words.find("Second"), std::string::npos);
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Number of PDF files:  2")) << Joined(lines);
}

// The small file of docs/auto-rename-settings.md, run as written (its
// output folder moved here): the text of the area at the top of the first
// page, "-", the old name, blanks made underscores, moved to the folder.
TEST_F(CommandMode, TheAutoRenameDocumentExampleDoesWhatItSays) {
  const std::string folder = dir / "Scans", renamed = dir / "Renamed";
  std::filesystem::create_directories(folder);
  std::filesystem::create_directories(renamed);
  // The area is 40 to 70 points below the top of the page, from 72 to 400.
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c",
                              "import sys\nfrom reportlab.pdfgen import canvas\n"
                              "c = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
                              "c.drawString(80, 792 - 60, 'Acme Invoice 17')\n"
                              "c.drawString(80, 400, 'Body text')\nc.showPage(); c.save()\n",
                              folder + "/scan 01.pdf"})
                .status,
            0);
  const auto examples = Blocks("auto-rename-settings.md", "json");
  // Exactly one example is expected; if the page gains another, this stops the test so that
  // someone decides which one it is about.
  ASSERT_EQ(examples.size(), 1u);
  testsupport::WriteFile(dir / "rename.cfs", Replaced(examples[0], "/home/zoe/Renamed", renamed));
  auto run = Run({"FOLINAR_MODE=renamefile", "FOLINAR_CONFIG_FILE=" + dir / "rename.cfs",
                  "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  // "Acme Invoice 17", then "-", then the old name "scan 01" without its extension, with the
  // blanks turned into underscores. The log is printed on a mismatch.
  EXPECT_EQ(Files(renamed), std::vector<std::string>{"Acme_Invoice_17-scan_01.pdf"}) << Joined(LogLines(log()));
  // The file was moved and not copied, so its old folder is left empty.
  EXPECT_TRUE(Files(folder).empty());
}

// A merge control file: two inputs into one output; the inputs stay. A file
// with an error runs nothing and says so.
TEST_F(CommandMode, MergeControlFileMergesAndRefusesABadFile) {
  const std::string in = dir / "in", out = dir / "merged";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  MakeWordsPdf(in + "/first.pdf", {"Alpha", "Beta"});
  MakeWordsPdf(in + "/second.pdf", {"Gamma"});
  const std::string before = testsupport::ReadFile(in + "/first.pdf");
  // One job between the markers. The line starting with ">" names the output, and the names after
  // it are inputs, looked up in the input folder.
  testsupport::WriteFile(dir / "jobs.txt", "<begindoc>\ninputfolder=" + in + "\noutputfolder=" + out +
                                               "\n>both.pdf\nfirst.pdf\nsecond.pdf\n<enddoc>\n");
  auto run =
      Run({"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "jobs.txt", "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  const std::string merged = out + "/both.pdf";
  ASSERT_TRUE(testsupport::FileExists(merged)) << Joined(Files(out)) << run.err;
  EXPECT_TRUE(QpdfCheck(merged));
  // The words also prove the order: the pages of first.pdf, then that of second.pdf, as listed in
  // the job.
  EXPECT_EQ(testsupport::FirstWordsOfPages(merged), "Alpha Beta Gamma");
  EXPECT_EQ(testsupport::ReadFile(in + "/first.pdf"), before);

  // The value 99 is one the loader must refuse. It has to reject the whole file and not skip the
  // line, so the status is kNothingRan and no merge is tried.
  testsupport::WriteFile(dir / "bad.txt", "pagemode=99\nfirst.pdf\n");
  run = Run({"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "bad.txt", "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kNothingRan) << run.err;
  EXPECT_TRUE(Has(LogLines(log()), "Failed to load control file: " + dir / "bad.txt")) << run.err;
}

// Mode "Merge" needs no input variables: its settings list the inputs and
// name the output.
TEST_F(CommandMode, MergeWritesTheNamedOutput) {
  MakeWordsPdf(dir / "first.pdf", {"Alpha"});
  MakeWordsPdf(dir / "second.pdf", {"Beta", "Gamma"});
  const std::string output = dir / "merged.pdf";
  // Inputs are numbered from Doc0 and their count is stated separately, so the two have to agree:
  // 2 goes with Doc0 and Doc1. No input or output variable is given to the run.
  testsupport::WriteFile(dir / "merge.cfs", Settings(R"("SaveToFile": { "bool": true },
      "OutputFilePath": { "text": ")" + output + R"(" },
      "NumInputFiles": { "int": 2 },
      "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                                     dir / "first.pdf" + R"(" } } },
      "Doc1": { "cab": { "InputDocument": { "text": ")" +
                                                     dir / "second.pdf" + R"(" } } })"));
  auto run = Run({"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "merge.cfs", "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  ASSERT_TRUE(testsupport::FileExists(output)) << run.err;
  EXPECT_TRUE(QpdfCheck(output));
  // Doc0 before Doc1, with both pages of the second file: the numbering sets the order of the
  // merge.
  EXPECT_EQ(testsupport::FirstWordsOfPages(output), "Alpha Beta Gamma");
  EXPECT_TRUE(Has(LogLines(log()), "Using settings file: " + dir / "merge.cfs"));
}

// A merge that leaves an input out names it with its reason and fails, in
// the Merge mode and in a control file; a job reported failed leaves no
// output, while the jobs that went well keep theirs.
TEST_F(CommandMode, MergesNameWhatTheyDroppedAndLeaveNoFailedOutput) {
  const std::string in = dir / "in", out = dir / "merged";
  std::filesystem::create_directories(in);
  std::filesystem::create_directories(out);
  MakeWordsPdf(in + "/first.pdf", {"Alpha"});
  MakeWordsPdf(in + "/second.pdf", {"Beta"});
  // Plain text under a PDF's name, so it is found in the folder but cannot be merged.
  testsupport::WriteFile(in + "/notes.pdf", "These are notes, not a PDF.\n");
  const std::string missing = in + "/missing.pdf", notes = in + "/notes.pdf";

  const std::string output = out + "/single.pdf";
  // One good input, one missing and one that is no PDF. The good one alone would be enough to
  // write an output, which is what must not happen.
  testsupport::WriteFile(dir / "merge.cfs", Settings(R"("SaveToFile": { "bool": true },
      "OutputFilePath": { "text": ")" + output + R"(" },
      "NumInputFiles": { "int": 3 },
      "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                                     in + R"(/first.pdf" } } },
      "Doc1": { "cab": { "InputDocument": { "text": ")" +
                                                     missing + R"(" } } },
      "Doc2": { "cab": { "InputDocument": { "text": ")" +
                                                     notes + R"(" } } })"));
  auto run = Run({"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "merge.cfs", "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kFailed) << run.err;
  auto lines = LogLines(log());
  // Both bad inputs must be named, so the merge may not stop reporting at the first.
  EXPECT_TRUE(Has(lines, "Input file was not merged: " + missing + ": the file does not exist")) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Input file was not merged: " + notes + ": the file is not a PDF document")) << Joined(lines);
  // A partial result would look like a finished merge to whoever finds it, so none may remain.
  EXPECT_FALSE(testsupport::FileExists(output)) << Joined(lines);

  // Two jobs: the second meets a file that is not a PDF half-way.
  testsupport::WriteFile(dir / "jobs.txt",
                         "<begindoc>\ninputfolder=" + in + "\noutputfolder=" + out +
                             "\n>good.pdf\nfirst.pdf\nsecond.pdf\n<enddoc>\n<begindoc>\ninputfolder=" + in +
                             "\noutputfolder=" + out + "\n>bad.pdf\nfirst.pdf\nnotes.pdf\nsecond.pdf\n<enddoc>\n");
  run = Run({"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "jobs.txt", "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kFailed) << run.err;
  EXPECT_TRUE(
      Has(LogLines(log()), "Input file was not merged: " + in + "\\notes.pdf: the file is not a PDF document") ||
      Has(LogLines(log()), "Input file was not merged: " + notes + ": the file is not a PDF document"))
      << Joined(LogLines(log()));
  // The run as a whole failed, but the finished job's output stays, with both of its inputs in it.
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/good.pdf"), "Alpha Beta");
  EXPECT_FALSE(testsupport::FileExists(out + "/bad.pdf")) << Joined(Files(out));
  EXPECT_EQ(testsupport::ReadFile(notes), "These are notes, not a PDF.\n");
}

// Every shell example of the command mode's section of the manual runs as
// written, in a folder holding the files it names.
TEST_F(CommandMode, ManualExamplesRun) {
  const std::vector<std::string> examples = Blocks("command-line.md", "sh");
  // Three examples are expected. An added one may need other files prepared below, and this makes
  // the test say so.
  ASSERT_EQ(examples.size(), 3u);

  // The names prepared here and below are those the examples use. "DRAFT" is in the middle, so its
  // removal leaves a page on either side.
  MakeWordsPdf(dir / "report.pdf", {"Intro", "DRAFT", "End"});
  const std::string before = testsupport::ReadFile(dir / "report.pdf");
  std::filesystem::create_directory(dir / "scans");
  // Two pages of different size, one portrait and one landscape, so separating by size yields two
  // files.
  const char sizes[] =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for s in ((612, 792), (792, 612)):\n"
      "    c.setPageSize(s); c.drawString(20, 20, 'Scan'); c.showPage()\n"
      "c.save()\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", sizes, dir / "scans/mixed.pdf"}).status, 0);

  for (const auto& example : examples) {
    SCOPED_TRACE(example);
    // Removed before each example, so that the line count below proves that this one wrote its
    // log.
    std::filesystem::remove(dir / "folinar-run.log");
    // The examples use relative paths, so they run from the prepared folder. With "&&", a failed
    // cd stops the script before it could work somewhere else.
    const std::string script = "cd '" + dir.path() + "' && " + example;
    // Not started through RunFolinar: the examples have to set their own variables,
    // FOLINAR_BAT_ENABLE included, so none are supplied here. The program's folder is put first in
    // PATH, so that the plain command name finds this build.
    auto run = testsupport::Run(
        testsupport::UnderLimit({"/bin/sh", "-c", script}),
        {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=" + testsupport::BinDir() + ":/usr/bin:/bin",
         "XDG_DOCUMENTS_DIR=" + home / "Documents"});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    // At least the two opening lines, mode and log file, must be there; LogLines also checks the
    // stamps and line ends.
    EXPECT_GE(LogLines(dir / "folinar-run.log").size(), 2u);
  }
  // The first example: the page with "DRAFT" gone, the input as it was.
  const std::string out = dir / "out/report.pdf";
  // The examples ran in the same folder one after the other, so their results can be checked
  // together once the loop is done.
  ASSERT_TRUE(testsupport::FileExists(out));
  EXPECT_TRUE(QpdfCheck(out));
  EXPECT_EQ(Text(out).find("DRAFT"), std::string::npos);
  EXPECT_NE(Text(out).find("End"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(dir / "report.pdf"), before);
  // The second: two files of one size each in the Documents folder.
  EXPECT_EQ(Files(home / "Documents").size(), 2u);
}

}  // namespace

namespace {

// A sequence in cabinet form that deletes the first page of every PDF of a
// folder and saves each result with a prefix and a suffix.
std::string DeleteFirstPageSequence(const std::string& in, const std::string& out) {
  // Builds one command, keyed "0", whose page range "1" is the first page. Prefix and suffix go
  // around the base name, so "a.pdf" comes out as "cut-a-v2.pdf". Both folders are pasted into the
  // JSON unescaped and must hold no quote or backslash.
  return Settings(R"(
    "Commands": { "cab": { "0": { "cab": {
      "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
      "Params": { "cab": { "Ranges": { "text": "1" } } },
      "Config": { "cab": {} } } } } },
    "Input": { "cab": { "FileVariation": { "int": 1 },
      "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                  in + R"(" } } } } },
    "Output": { "cab": { "FileVariation": { "int": 0 },
      "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                  out + R"(" } } },
      "AddToBaseName": { "bool": true }, "InsertBeforeBaseName": { "string": "cut-" },
      "InsertAfterBaseName": { "string": "-v2" }, "DontOverwrite": { "bool": true } } })");
}

}  // namespace

// A sequence named by FOLINAR is played: each input file gets its line with
// its outcome, the outputs are written, the inputs stay as they were.
TEST_F(CommandMode, ASequenceIsPlayedFileByFile) {
  // Separate folders for input and output, so the results can be listed on their own and are not
  // picked up as inputs by the second run below.
  std::filesystem::create_directory(dir / "in");
  std::filesystem::create_directory(dir / "out");
  const std::string a = MakeWordsPdf(dir / "in/a.pdf", {"Alpha", "Beta"});
  const std::string b = MakeWordsPdf(dir / "in/b.pdf", {"Gamma", "Delta", "Epsilon"});
  const std::string beforeA = testsupport::ReadFile(a), beforeB = testsupport::ReadFile(b);
  const std::string sequence = dir / "cut.sequ";
  testsupport::WriteFile(sequence, DeleteFirstPageSequence(dir / "in", dir / "out"));

  // No mode, settings file or folders are given: the sequence file itself carries the folders and
  // the command.
  auto run = Run({"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Sequence file is loaded from Cab format: " + sequence)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Sequence processed file: " + a)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Sequence processed file: " + b)) << Joined(lines);
  // One output for each input, and nothing else in the folder.
  EXPECT_EQ(Files(dir / "out"), (std::vector<std::string>{"cut-a-v2.pdf", "cut-b-v2.pdf"}));
  EXPECT_TRUE(QpdfCheck(dir / "out/cut-a-v2.pdf"));
  // "Alpha" was on the first page of a.pdf and must be gone, while "Epsilon", on the last page of
  // b.pdf, must still be there: one page was cut, not more.
  EXPECT_EQ(Text(dir / "out/cut-a-v2.pdf").find("Alpha"), std::string::npos);
  EXPECT_NE(Text(dir / "out/cut-b-v2.pdf").find("Epsilon"), std::string::npos);
  EXPECT_EQ(testsupport::ReadFile(a), beforeA);
  EXPECT_EQ(testsupport::ReadFile(b), beforeB);

  // A folder without input files: nothing was played, and the script is told.
  std::filesystem::remove(a);
  std::filesystem::remove(b);
  // Without this the log would still hold the lines of the first, successful run.
  std::filesystem::remove(log());
  run = Run({"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log()});
  // Playing a sequence over nothing counts as a failure, not as success with no work, so a script
  // can notice a wrong or empty folder.
  EXPECT_EQ(run.status, kFailed) << run.err;
  EXPECT_TRUE(Has(LogLines(log()), "Sequence found no input file: " + sequence)) << run.err;
}
