// What a run says where its user looks first (the run log and stderr of
// the command mode, the alert of a menu item): a report asked for and not
// written fails the run and names the file and the reason; a refusal and a
// failure name their cause; every file written is named, with the count.
// Inputs keep their bytes throughout.
#include <sys/mount.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::TempDir;
using namespace commandmode;

namespace {

using testsupport::Contains;

class FailuresSaidRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }
  std::string Remember(const std::string& file) {
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }
  testsupport::CommandResult Menu(const std::vector<std::string>& args, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++runs) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    return testsupport::Run(argv, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + home / "Documents", "LC_ALL=C"});
  }
  std::string log() const { return dir / "run.log"; }
  // A command-mode run with these variables, its run log written afresh.
  testsupport::CommandResult RunLogged(std::vector<std::string> variables) {
    fs::remove(log());
    variables.push_back("FOLINAR_LOG_FILE=" + log());
    return RunFolinar(home.path(), variables);
  }

  TempDir dir;
  TempDir home;
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

// Reports that cannot be written, and a control file's job refused: the
// run fails (4) and its log, which goes to stderr too, names the file and
// the reason. A folder path under a regular file refuses even root.
TEST_F(FailuresSaidRoad, ReportsNotWrittenAndRefusalsFailWithTheirReason) {
  const std::string in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  fs::create_directories(out);
  const std::string first = Remember(MakeWordsPdf(in + "/first.pdf", {"Alpha", "Beta", "Alpha"}));
  Remember(MakeWordsPdf(in + "/second.pdf", {"Gamma"}));
  const std::string plain = dir / "plain.txt";
  testsupport::WriteFile(plain, "a file, not a folder\n");
  Remember(plain);
  const std::string unwritable = plain + "/report.htm";
  const std::string folders = "inputfolder=" + in + "\noutputfolder=" + out + "\n";
  testsupport::WriteFile(dir / "report.txt",
                         folders + "report=yes\nreportfile=" + unwritable + "\n>both.pdf\nfirst.pdf\nsecond.pdf\n");
  testsupport::WriteFile(dir / "onto-input.txt", "overwrite=yes\ninputfolder=" + in + "\noutputfolder=" + in +
                                                     "\n>first.pdf, first.pdf, second.pdf\n");
  testsupport::WriteFile(dir / "duplicates.cfs", Settings(R"("SaveReport": { "bool": true },
      "ReportFile": { "text": ")" + unwritable + R"(" })"));

  struct Case {
    const char* what;
    std::vector<std::string> variables;
    std::vector<std::string> lines;  // lines the log and stderr must hold
  };
  const std::vector<Case> cases = {
      {"a control file's report",
       {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "report.txt"},
       {"Failed to execute control file: " + dir / "report.txt",
        "Reason: The report could not be written: " + unwritable + ": Not a directory"}},
      {"a control file's job refused",
       {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "onto-input.txt"},
       {"Failed to execute control file: " + dir / "onto-input.txt",
        "Reason: " + first + ": The output file is one of the inputs: " + first,
        "Processing report: " + in + "/ReportFile.htm"}},
      {"the duplicate pages' report",
       {"FOLINAR_MODE=FindDuplicatePages", "FOLINAR_CONFIG_FILE=" + dir / "duplicates.cfs",
        "FOLINAR_INPUT_FILE=" + first},
       {"Number of duplicate pages found: 1", "The report could not be written: " + unwritable + ": Not a directory",
        "Failed to process: " + first}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = RunLogged(c.variables);
    EXPECT_EQ(run.status, kFailed) << run.err;
    const auto lines = LogLines(log());
    for (const std::string& want : c.lines) {
      EXPECT_TRUE(Has(lines, want)) << want << "\n" << Joined(lines);
      EXPECT_TRUE(Contains(run.err, want)) << "stderr holds it too: " << want;
    }
    EXPECT_FALSE(fs::exists(unwritable));
  }
}

// An input that does not open is named with its reason in every mode
// that opens one (SeparateByPageSize, FindDuplicatePages and RenameFile
// said only "Failed to process"), and a Merge input whose page reference
// names no page is left out naming it (it said only "it could not be
// merged"). Each run fails (4).
TEST_F(FailuresSaidRoad, InputsRefusedAreNamedWithTheirReason) {
  const std::string notPdf = dir / "notes.pdf", hollow = dir / "hollow.pdf";
  testsupport::WriteFile(notPdf, "These are notes, not a PDF.\n");
  Remember(notPdf);
  // A header and nothing else: nothing to repair it from.
  testsupport::WriteFile(hollow, "%PDF-1.4 nothing\n");
  Remember(hollow);
  const std::string good = Remember(MakeWordsPdf(dir / "good.pdf", {"Alpha", "Beta"}));
  testsupport::WriteFile(dir / "empty.cfs", Settings(""));
  const std::string merged = dir / "merged.pdf";
  testsupport::WriteFile(dir / "merge.cfs", Settings(R"("SaveToFile": { "bool": true },
      "OutputFilePath": { "text": ")" + merged + R"(" }, "NumInputFiles": { "int": 1 },
      "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                                     good + R"(" },
                         "LastPageExpression": { "text": "lastfoo" } } })"));
  struct Case {
    std::string what;
    std::vector<std::string> variables;
    std::vector<std::string> lines;  // lines the log and stderr must hold
  };
  std::vector<Case> cases;
  for (const char* mode : {"SeparateByPageSize", "FindDuplicatePages", "RenameFile"}) {
    for (const auto& [input, reason] :
         {std::pair<std::string, std::string>{notPdf, "The file is not a PDF document."},
          std::pair<std::string, std::string>{hollow, "The file is damaged and could not be repaired."}}) {
      cases.push_back({std::string(mode) + " of " + input,
                       {std::string("FOLINAR_MODE=") + mode, "FOLINAR_CONFIG_FILE=" + dir / "empty.cfs",
                        "FOLINAR_INPUT_FILE=" + input},
                       {"Failed to open input file: " + input, "Reason: " + reason}});
    }
  }
  cases.push_back({"a Merge page reference",
                   {"FOLINAR_MODE=Merge", "FOLINAR_CONFIG_FILE=" + dir / "merge.cfs"},
                   {"Input file was not merged: " + good + ": its page reference \"lastfoo\" names no page of it"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = RunLogged(c.variables);
    EXPECT_EQ(run.status, kFailed) << run.err;
    const auto lines = LogLines(log());
    for (const std::string& want : c.lines) {
      EXPECT_TRUE(Has(lines, want)) << want << "\n" << Joined(lines);
      EXPECT_TRUE(Contains(run.err, want)) << "stderr holds it too: " << want;
    }
  }
  EXPECT_FALSE(fs::exists(merged));
}

// Index files and reports written beside the outputs, in the output
// folder: one that cannot be put in place (a folder stands under its
// name, which refuses even root) fails the run (4), and the log, which
// goes to stderr too, names it and the reason. The outputs are whole and
// stay; the folder is left as it was.
TEST_F(FailuresSaidRoad, ReportsBesideTheOutputsNotWrittenFailTheRun) {
  const std::string in = dir / "in", out = dir / "out";
  fs::create_directories(in);
  const std::string input = Remember(MakeWordsPdf(in + "/Report-north.pdf", {"North", "Hills"}));
  Remember(MakeWordsPdf(in + "/Report-south.pdf", {"South"}));
  testsupport::WriteFile(dir / "index.cfs", Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                     out + R"(" } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 1 },
                                   "CreateHTMLIndex": { "bool": true } } } } })"));
  auto byName = [&](const std::string& name, int length) {
    testsupport::WriteFile(dir / name, Settings(R"("SecuritySettings": { "cab": {} },
        "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                out + R"(" },
                                       "OverwriteExistingFiles": { "bool": true } } },
        "InputFolders": { "cab": { "NumItems": { "int": 1 }, "0": { "text": ")" +
                                                in + R"(" } } },
        "MinMaxLength": { "int": )" + std::to_string(length) +
                                                R"( }, "CreateReportFile": { "bool": true },
        "CreateCoverPage": { "bool": false })"));
    return dir / name;
  };
  struct Case {
    const char* what;
    std::vector<std::string> variables;
    std::string blocked;  // the file a folder stands in place of
    std::string failed;   // the run's failure line
    size_t outputs;       // PDF files written all the same
  };
  const std::vector<Case> cases = {
      {"the split's index file",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "index.cfs", "FOLINAR_INPUT_FILE=" + input},
       out + "/Report-north.pdf_index.txt",
       "Operation failed to split " + input,
       2},
      {"the report of a merge by similar names",
       {"FOLINAR_MODE=MergeSimilar", "FOLINAR_CONFIG_FILE=" + byName("similar.mfmf", 6)},
       out + "/ReportFile.htm",
       "Failed to execute a merge operation: " + dir / "similar.mfmf",
       1},
      {"the report of a merge from folders",
       {"FOLINAR_MODE=MergeFolders", "FOLINAR_CONFIG_FILE=" + byName("folders.mfmf", 1)},
       out + "/ReportFile.htm",
       "Failed to execute a merge operation: " + dir / "folders.mfmf",
       2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(out);
    fs::create_directories(c.blocked + "/kept");
    auto run = RunLogged(c.variables);
    EXPECT_EQ(run.status, kFailed) << run.err;
    const auto lines = LogLines(log());
    for (const std::string& want :
         {c.failed, "Reason: The " +
                        std::string(c.blocked.find("_index") != std::string::npos ? "index file" : "report") +
                        " could not be written: " + c.blocked + ": Is a directory"}) {
      EXPECT_TRUE(Has(lines, want)) << want << "\n" << Joined(lines);
      EXPECT_TRUE(Contains(run.err, want)) << "stderr holds it too: " << want;
    }
    EXPECT_TRUE(fs::is_directory(c.blocked + "/kept"));
    size_t pdfs = 0;
    for (const std::string& name : testsupport::FolderNames(out)) {
      if (name.size() < 4 || name.substr(name.size() - 4) != ".pdf") continue;
      ++pdfs;
      EXPECT_TRUE(QpdfCheck(out + "/" + name)) << name;
    }
    EXPECT_EQ(pdfs, c.outputs);
  }
}

// The menu's refusals and reports not written say why in their alert and
// fail the item (6): Export Content Metadata onto one of its inputs, the
// duplicate pages' report into a folder that cannot be, the extraction's
// spreadsheet report where a folder stands under its name (the files
// extracted stay).
TEST_F(FailuresSaidRoad, MenuRefusalsSayWhyInTheAlert) {
  const std::string input = Remember(MakeWordsPdf(dir / "pages.pdf", {"Alpha", "Beta", "Alpha"}));
  const std::string plain = dir / "plain.txt";
  testsupport::WriteFile(plain, "a file, not a folder\n");
  Remember(plain);
  const std::string note = dir / "note.txt", attached = dir / "attached.pdf", extracted = dir / "extracted";
  testsupport::WriteFile(note, "a note\n");
  ASSERT_EQ(testsupport::Run({"qpdf", input, "--add-attachment", note, "--", attached}).status, 0);
  Remember(attached);
  const std::string twin = extracted + "/PDF Portfolio Extraction Report.csv";
  fs::create_directories(twin + "/kept");
  struct Case {
    const char* what;
    std::vector<std::string> args;
    std::string answers;
    std::string reason;
    std::string kept = "";  // a file the run made all the same
  };
  const std::vector<Case> cases = {
      {"the metadata listing onto its input",
       {"--menu", "CRVT:AutoExportMetadataPackage"},
       R"({"files": [[")" + input + R"("], ")" + input + R"("],
           "messages": [{"answer": "IDYES", "contains": "already exists"}]})",
       "The listing would replace one of its inputs: " + input},
      {"the metadata listing into no folder",
       {"--menu", "CRVT:AutoExportMetadataPackage"},
       R"({"files": [[")" + input + R"("], ")" + plain + R"(/list.csv"]})",
       "The listing could not be written: " + plain + "/list.csv: Not a directory"},
      {"the duplicate pages' report into no folder",
       {"--open", input, "--menu", "CRVT:FolinarDeleteDuplicatePages"},
       R"({ "dialogs": [
          { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "check": "IDC_FDP_SAVE_REPORT" },
            { "click": "IDC_FDP_BROWSE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ],
          "files": [ ")" +
           plain + R"(/duplicates.htm" ] })",
       "The report could not be written: " + plain + "/duplicates.htm: Not a directory"},
      {"the extraction's spreadsheet report",
       {"--menu", "CRVT:AutoExtractPackage"},
       R"({"files": [[")" + attached + R"("]], "folders": [")" + extracted + R"("],
           "messages": [{"answer": "IDNO", "contains": "processing report"}]})",
       "The report could not be written: " + twin + ": Is a directory",
       extracted + "/note.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = Menu(c.args, c.answers);
    EXPECT_EQ(run.status, 6) << run.err;
    EXPECT_TRUE(Contains(run.err, "Operation did not complete successfully.\n" + c.reason)) << run.err;
    if (!c.kept.empty()) {
      EXPECT_EQ(testsupport::ReadFile(c.kept), "a note\n");
    }
  }
  EXPECT_TRUE(fs::is_directory(twin + "/kept"));
}

// A full disk is told as such: a split and a control file whose outputs go
// to a small file system that fills up fail (4) with "No space left on
// device" in the log, not only "Operation failed to split".
TEST_F(FailuresSaidRoad, AFullDiskIsNamedInTheLog) {
  const std::string full = dir / "full";
  fs::create_directories(full);
  if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=24k") != 0)
    GTEST_SKIP() << "no small file system can be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { ::umount(path.c_str()); }
  } unmount{full};
  std::vector<std::string> words;
  for (int i = 0; i < 40; ++i) words.push_back("Page" + std::to_string(i));
  const std::string input = Remember(MakeWordsPdf(dir / "big.pdf", words));
  testsupport::WriteFile(dir / "split.cfs", SplitEveryPageSettings(full));
  testsupport::WriteFile(dir / "merge.txt", "report=no\ninputfolder=" + dir.path() + "\noutputfolder=" + full +
                                                "\n>all.pdf, big.pdf, big.pdf, big.pdf, big.pdf\n");
  struct Case {
    const char* what;
    std::vector<std::string> variables;
    std::string failed;
  };
  const std::vector<Case> cases = {
      {"split",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + dir / "split.cfs", "FOLINAR_INPUT_FILE=" + input},
       "Operation failed to split " + input},
      {"control file",
       {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + dir / "merge.txt"},
       "Failed to execute control file: " + dir / "merge.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = RunLogged(c.variables);
    EXPECT_EQ(run.status, kFailed) << run.err;
    const auto lines = LogLines(log());
    EXPECT_TRUE(Has(lines, c.failed)) << Joined(lines);
    bool named = false;
    for (const std::string& line : lines)
      named = named || (line.rfind("Reason: ", 0) == 0 && Contains(line, "No space left on device"));
    EXPECT_TRUE(named) << Joined(lines);
    // A failed job leaves no output behind.
    for (const std::string& name : testsupport::FolderNames(full))
      EXPECT_NE(name.substr(name.size() >= 4 ? name.size() - 4 : 0), ".pdf") << name << "\n" << Joined(lines);
  }
}

// Every file written is named where the user looks, with their number:
// separating pages by size in the command mode (the run log and stderr),
// extracting pages by text search from the menu (its note on stderr).
TEST_F(FailuresSaidRoad, OutputsAreNamedWithTheirCount) {
  const std::string out = dir / "out";
  fs::create_directories(out);
  const std::string mixed = dir / "mixed.pdf";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c",
                              "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
                              "for size, word in (((612, 792), 'Alpha'), ((792, 612), 'Beta'), ((612, 792), "
                              "'Gamma')):\n    c.setPageSize(size); c.drawString(72, 500, word); c.showPage()\n"
                              "c.save()\n",
                              mixed})
                .status,
            0);
  Remember(mixed);
  // No settings: the outputs go to the documents folder, named after the
  // input and their page size.
  testsupport::WriteFile(dir / "separate.cfs", Settings(""));
  const std::string documents = home / "Documents";
  struct Case {
    const char* what;
    bool menu;
    std::vector<std::string> args;  // the variables, or the menu's arguments
    std::string answers;
    std::vector<std::string> said;  // what stderr must hold
  };
  const std::vector<Case> cases = {
      {"separate by page size",
       false,
       {"FOLINAR_MODE=SeparateByPageSize", "FOLINAR_CONFIG_FILE=" + dir / "separate.cfs",
        "FOLINAR_INPUT_FILE=" + mixed},
       "",
       {"Saved as: " + documents + "/mixed - Letter (8.5 x 11 in).pdf",
        "Saved as: " + documents + "/mixed - Letter (8.5 x 11 in) Landscape.pdf", "Number of output files: 2"}},
      {"extract pages by text search",
       true,
       {"--open", mixed, "--menu", "CRVT:FolinarExtractPagesByTextSearch"},
       R"({ "dialogs": [
          { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "Alpha\nGamma" },
            { "click": "IDC_FPT_FILE_NAMING" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_FILE_NAMING_OPTIONS", "actions": [ { "click": "IDC_NAMING_BROWSE" }, { "click": "IDOK" } ] } ],
          "folders": [ ")" +
           out + R"(" ] })",
       {"2 page(s) have been extracted.\nSaved as: " + out + "/Extracted from mixed.pdf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : testsupport::FolderNames(out)) fs::remove(out + "/" + name);
    auto run = c.menu ? Menu(c.args, c.answers) : RunFolinar(home.path(), c.args);
    EXPECT_EQ(run.status, 0) << run.err;
    for (const std::string& want : c.said) EXPECT_TRUE(Contains(run.err, want)) << want << "\n" << run.err;
    // What is named is there.
    for (const std::string& want : c.said) {
      const size_t at = want.find("Saved as: ");
      if (at != std::string::npos) {
        EXPECT_TRUE(QpdfCheck(want.substr(at + 10))) << want;
      }
    }
  }
}

}  // namespace
