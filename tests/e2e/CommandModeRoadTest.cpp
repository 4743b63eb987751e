// The command mode on a user's road: sequences in both forms played by the
// host program with the variables alone, and settings files saved from the
// operations' own dialogs (answered as a new user would) run as
// FOLINAR_CONFIG_FILE, compared with the same setup run through the menu.
// Inputs come from reportlab, qpdf and mutool; outputs are read by qpdf,
// pdfinfo, pdftotext and pdfdetach; inputs must keep their bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

// Pages saying "TopN" near the top and "BottomN" near the bottom, by reportlab.
const char kTopAndBottom[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1], pagesize=(612, 792))\n"
    "for i in range(1, int(sys.argv[2]) + 1):\n"
    "    c.drawString(72, 700, 'Top%d' % i); c.drawString(72, 100, 'Bottom%d' % i); c.showPage()\n"
    "c.save()\n";

// The words of each page inside its crop box, as pdftotext reads them.
std::vector<std::string> PageTexts(const std::string& pdf) { return testsupport::CropBoxWordsOfPages(pdf); }

std::string Info(const std::string& pdf, const std::string& key) {
  std::string info = "\n" + testsupport::Run({"pdfinfo", pdf}).out;
  size_t at = info.find("\n" + key + ":");
  if (at == std::string::npos) return "";
  at = info.find_first_not_of(' ', at + key.size() + 2);
  return info.substr(at, info.find('\n', at) - at);
}

class CommandModeRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }
  std::string Remember(const std::string& file) {
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }
  std::string TopAndBottom(const std::string& file, int pages) {
    fs::create_directories(fs::path(file).parent_path());
    auto r = testsupport::Run({testsupport::Python(), "-c", kTopAndBottom, file, std::to_string(pages)});
    EXPECT_EQ(r.status, 0) << r.err;
    return file;
  }
  // The same pages written by mutool from raw content streams.
  std::string MutoolTopAndBottom(const std::string& file, int pages) {
    std::vector<std::string> argv = {"mutool", "create", "-o", file};
    for (int i = 1; i <= pages; ++i) {
      std::string content = dir / ("page" + std::to_string(i) + ".txt");
      testsupport::WriteFile(content, "%%MediaBox 0 0 612 792\n%%Font F1 Helvetica\nBT /F1 12 Tf 72 700 Td (Top" +
                                          std::to_string(i) + ") Tj ET\nBT /F1 12 Tf 72 100 Td (Bottom" +
                                          std::to_string(i) + ") Tj ET\n");
      argv.push_back(content);
    }
    auto r = testsupport::Run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    return file;
  }
  // The file with one attachment added by qpdf.
  std::string Attach(const std::string& file, const std::string& attachment) {
    auto r = testsupport::Run({"qpdf", file, "--add-attachment", attachment, "--", file + ".tmp"});
    EXPECT_EQ(r.status, 0) << r.err;
    fs::rename(file + ".tmp", file);
    return file;
  }
  testsupport::CommandResult Run(const std::vector<std::string>& variables) {
    return RunFolinar(home.path(), variables);
  }
  std::string log() const { return dir / "run.log"; }

  // The host program run with these arguments and answers, as the user of
  // `menuHome`, under a timeout.
  testsupport::CommandResult Menu(const std::vector<std::string>& args, const std::string& answers) {
    const std::string file = dir / ("answers" + std::to_string(++menus) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.insert(argv.end(), {"--answers", file, "--quit"});
    argv = testsupport::UnderLimit(argv);
    auto r = testsupport::Run(argv, {"XDG_CONFIG_HOME=" + menuHome.path(), "HOME=" + menuHome.path(),
                                     "PATH=/usr/bin:/bin", "XDG_DOCUMENTS_DIR=" + menuHome / "Documents"});
    EXPECT_EQ(r.status, 0) << r.err;
    return r;
  }
  std::string MenuLog() { return testsupport::HostLog(menuHome.path()); }

  TempDir dir;
  TempDir menuHome;  // the user who works through the menus
  int menus = 0;
  TempDir home;
  std::map<std::string, std::string> inputs;
};

// The three commands of a sequence: the attachments out into a folder, the
// first page deleted, every page cut into its top and bottom half.
std::string CabinetCommands(const std::string& attachments) {
  return R"(
    "Commands": { "cab": {
      "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_ExtractPackageCommand" },
        "Params": { "cab": { "OutputFolder": { "text": ")" +
         attachments + R"(" } } }, "Config": { "cab": {} } } },
      "1": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
        "Params": { "cab": { "Ranges": { "text": "1" } } }, "Config": { "cab": {} } } },
      "2": { "cab": { "HandlerName": { "atom": "CRVT_FolinarDividePagesCommand" },
        "Params": { "cab": { "PageDivisionMode": { "int": 1 }, "NumOutputPages": { "int": 2 },
          "InputPageSize0": { "cab": { "Left": { "int": 0 }, "Right": { "int": 612 },
                                       "Top": { "int": 792 }, "Bottom": { "int": 396 } } },
          "InputPageSize1": { "cab": { "Left": { "int": 0 }, "Right": { "int": 612 },
                                       "Top": { "int": 396 }, "Bottom": { "int": 0 } } } } },
        "Config": { "cab": {} } } } } })";
}

// A sequence in cabinet form over a list of files, saved with a prefix and
// a suffix into a folder (output variation 0) and beside each input
// (variation 2): the attachments come out as pdfdetach sees them, each
// output holds the halves of the pages after the first, and the inputs
// keep their bytes.
TEST_F(CommandModeRoad, CabinetSequenceIntoAFolderAndBesideTheInputs) {
  const std::string note = dir / "note.txt";
  testsupport::WriteFile(note, "attached notes\n");
  const std::string in = dir / "in";
  const std::string carrier = Remember(Attach(TopAndBottom(in + "/carrier.pdf", 3), note));
  const std::string plain = Remember(MutoolTopAndBottom(in + "/plain.pdf", 2));
  const std::string theirs = dir / "theirs";
  fs::create_directories(theirs);
  ASSERT_EQ(testsupport::Run({"pdfdetach", "-saveall", "-o", theirs, carrier}).status, 0);
  ASSERT_EQ(Files(theirs), (std::vector<std::string>{"note.txt"}));

  struct Case {
    int variation;
    std::string folder;  // where the outputs go
  };
  const Case cases[] = {{0, dir / "out"}, {2, in}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variation);
    const std::string attachments = dir / ("attachments" + std::to_string(c.variation));
    fs::create_directories(attachments);
    fs::create_directories(c.folder);
    const std::string sequence = dir / ("cut" + std::to_string(c.variation) + ".sequ");
    testsupport::WriteFile(sequence, Settings(CabinetCommands(attachments) + R"(,
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "string": ")" +
                                              carrier + R"(" } } },
        "1": { "cab": { "DI": { "text": ")" + plain +
                                              R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": )" +
                                              std::to_string(c.variation) + R"( },
        "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                                              c.folder + R"(" } } },
        "AddToBaseName": { "bool": true }, "InsertBeforeBaseName": { "string": "pre-" },
        "InsertAfterBaseName": { "text": "-post" } } })"));
    fs::remove(log());
    auto run = Run({"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log()});
    EXPECT_EQ(run.status, kDone) << run.err;
    auto lines = LogLines(log());
    EXPECT_EQ(lines.at(0), "Batch processing mode: ") << Joined(lines);
    EXPECT_EQ(lines.at(1), "Using log file: " + log());
    EXPECT_TRUE(Has(lines, "Sequence file is loaded from Cab format: " + sequence)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Sequence processed file: " + carrier)) << Joined(lines);
    EXPECT_TRUE(Has(lines, "Sequence processed file: " + plain)) << Joined(lines);

    const std::string a = c.folder + "/pre-carrier-post.pdf", b = c.folder + "/pre-plain-post.pdf";
    ASSERT_TRUE(testsupport::FileExists(a)) << Joined(Files(c.folder)) << run.err;
    ASSERT_TRUE(testsupport::FileExists(b)) << Joined(Files(c.folder)) << run.err;
    for (const auto& out : {a, b}) EXPECT_TRUE(QpdfCheck(out)) << out;
    EXPECT_EQ(Pages(a), 4);
    EXPECT_EQ(PageTexts(a), (std::vector<std::string>{"Top2", "Bottom2", "Top3", "Bottom3"}));
    EXPECT_EQ(PageTexts(b), (std::vector<std::string>{"Top2", "Bottom2"}));
    // The attachment is extracted as it was (beside what the extraction's
    // default settings add), and kept in the output.
    EXPECT_EQ(testsupport::ReadFile(attachments + "/note.txt"), testsupport::ReadFile(theirs + "/note.txt"));
    EXPECT_NE(testsupport::Run({"pdfdetach", "-list", a}).out.find("note.txt"), std::string::npos);
  }
  EXPECT_EQ(Files(in),
            (std::vector<std::string>{"carrier.pdf", "plain.pdf", "pre-carrier-post.pdf", "pre-plain-post.pdf"}));
}

// A sequence in XML form over a folder: a script sets the title, our
// commands take the attachments out, delete the last page and cut the
// pages in halves, and the host's save command writes each file into a
// folder under its own name.
TEST_F(CommandModeRoad, XmlSequenceOverAFolder) {
  const std::string note = dir / "note.txt";
  testsupport::WriteFile(note, "attached notes\n");
  const std::string in = dir / "in", done = dir / "done", attachments = dir / "attachments";
  const std::string carrier = Remember(Attach(TopAndBottom(in + "/carrier.pdf", 3), note));
  const std::string plain = TopAndBottom(dir / "plain.pdf", 2);
  auto q = testsupport::Run({"qpdf", "--linearize", "--object-streams=generate", plain, in + "/plain.pdf"});
  ASSERT_EQ(q.status, 0) << q.err;
  Remember(in + "/plain.pdf");
  // A sub-folder named like a PDF file is searched, never opened as one.
  fs::create_directories(in + "/archive.pdf");
  const std::string inner = Remember(MakeWordsPdf(in + "/archive.pdf/inner.pdf", {"Old", "Older"}));
  fs::create_directories(done);
  fs::create_directories(attachments);
  auto area = [](const char* name, int top, int bottom) {
    return std::string(R"(<Items name=")") + name +
           R"("><Item name="Left" type="integer" value="0"/><Item name="Right" type="integer" value="612"/>)" +
           R"(<Item name="Top" type="integer" value=")" + std::to_string(top) +
           R"("/><Item name="Bottom" type="integer" value=")" + std::to_string(bottom) + R"("/></Items>)";
  };
  const std::string sequence = dir / "tidy.xml";
  testsupport::WriteFile(sequence, R"(<?xml version="1.0" encoding="UTF-8"?>
<Workflow title="Tidy" description="Title, attachments, pages">
  <Sources><Folder path=")" + in + R"("/></Sources>
  <Group label="Prepare">
    <Command name="JavaScript"><Items>
      <Item name="ScriptName" type="text" value="Title"/>
      <Item name="ScriptCode" type="text" value="this.info.Title = 'Tidied';"/>
    </Items></Command>
    <Command name="CRVT_Folinar_ExtractPackageCommand"><Items>
      <Item name="OutputFolder" type="text" value=")" +
                                       attachments + R"("/>
    </Items></Command>
  </Group>
  <Group label="Pages">
    <Command name="CRVT_Folinar_DeletePageRanges"><Items>
      <Item name="Ranges" type="text" value="last"/>
    </Items></Command>
    <Command name="CRVT_FolinarDividePagesCommand"><Items>
      <Item name="PageDivisionMode" type="integer" value="1"/>
      <Item name="NumOutputPages" type="integer" value="2"/>
      )" + area("InputPageSize0", 792, 396) +
                                       area("InputPageSize1", 396, 0) + R"(
    </Items></Command>
    <Command name="WorkflowPlaybackSaveFiles"><Items>
      <Item name="DocSaveDestType" type="string" value="WorkflowPlaybackSaveInAFolder"/>
      <Item name="PreselectedFolderPath" type="text" value=")" +
                                       done + R"("/>
    </Items></Command>
  </Group>
</Workflow>
)");
  auto run = Run({"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Sequence file is loaded from XML format: " + sequence)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Sequence processed file: " + carrier)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Sequence processed file: " + inner)) << Joined(lines);
  for (const auto& line : lines) EXPECT_EQ(line.find("Sequence failed on file:"), std::string::npos) << line;
  EXPECT_EQ(Files(done), (std::vector<std::string>{"carrier.pdf", "inner.pdf", "plain.pdf"})) << run.err;
  for (const auto& name : {"carrier.pdf", "inner.pdf", "plain.pdf"}) {
    const std::string out = done + "/" + name;
    EXPECT_TRUE(QpdfCheck(out)) << name;
    EXPECT_EQ(Info(out, "Title"), "Tidied") << name;
  }
  EXPECT_EQ(PageTexts(done + "/carrier.pdf"), (std::vector<std::string>{"Top1", "Bottom1", "Top2", "Bottom2"}));
  EXPECT_EQ(PageTexts(done + "/plain.pdf"), (std::vector<std::string>{"Top1", "Bottom1"}));
  EXPECT_EQ(testsupport::ReadFile(attachments + "/note.txt"), testsupport::ReadFile(note));
  EXPECT_EQ(PageTexts(done + "/inner.pdf"), (std::vector<std::string>{"Old", ""}));
  EXPECT_EQ(Files(in), (std::vector<std::string>{"archive.pdf", "carrier.pdf", "plain.pdf"}));
}

// What a run left in a folder: each file's name with, for a PDF, the
// first words of its pages (qpdf's check passed, as many pages as pdfinfo
// counts), for any other file "file".
std::map<std::string, std::string> Outputs(const std::string& folder) {
  std::map<std::string, std::string> made;
  for (const auto& name : Files(folder)) {
    const std::string path = folder + "/" + name;
    if (fs::path(name).extension() != ".pdf") {
      made[name] = "file";
      continue;
    }
    EXPECT_TRUE(QpdfCheck(path)) << path;
    made[name] = testsupport::FirstWordsOfPages(path);
    EXPECT_EQ(Pages(path), static_cast<int>(std::count(made[name].begin(), made[name].end(), ' ') + 1)) << path;
  }
  return made;
}

std::string Listed(const std::map<std::string, std::string>& outputs) {
  std::string text;
  for (const auto& [name, words] : outputs) text += name + ": " + words + "\n";
  return text;
}

// Empties a folder for the next run, keeping the folder.
void Clear(const std::string& folder) {
  for (const auto& e : fs::directory_iterator(folder)) fs::remove_all(e.path());
}

// The two merges by name: their settings saved from the dialog by a new
// user, then the same dialog's OK; the saved file run as the command
// mode's settings file makes the same outputs.
TEST_F(CommandModeRoad, MergeByNameSettingsSavedFromTheDialogRunAsTheMenuDoes) {
  // Two folders of files of nearly equal names, by three producers.
  const std::string one = dir / "one", two = dir / "two", similar = dir / "similar";
  Remember(TopAndBottom(one + "/Invoice 2024.pdf", 2));
  Remember(MutoolTopAndBottom(one + "/Letter.pdf", 1));
  const std::string rewritten = TopAndBottom(dir / "invoice.pdf", 3);
  fs::create_directories(two);
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", rewritten, two + "/Invoice 2025.pdf"}).status, 0);
  Remember(two + "/Invoice 2025.pdf");
  Remember(MakeWordsPdf(two + "/Letters.pdf", {"Signed"}));
  fs::create_directories(similar);
  Remember(MakeWordsPdf(similar + "/Report-north.pdf", {"North", "Hills"}));
  Remember(MakeWordsPdf(similar + "/Report-south.pdf", {"South"}));
  Remember(MutoolTopAndBottom(similar + "/Summary.pdf", 1));

  struct Case {
    const char* mode;
    const char* item;
    const char* dialog;
    std::string actions;  // before Save Settings
    std::string folders;
    std::vector<std::string> lines;             // besides the first two, with the settings file's path after each
    std::map<std::string, std::string> merged;  // output: first words of its pages
  };
  const std::string out = dir / "out";
  fs::create_directories(out);
  const Case cases[] = {
      {"MergeFolders",
       "CRVT:AutoMergeFromFolders",
       "IDD_MERGE_FROM_FOLDERS",
       R"({ "click": "IDC_MFF_ADD_FOLDER" }, { "click": "IDC_MFF_ADD_FOLDER" },
          { "set": "IDC_MFF_LENGTH", "text": "1" },
          { "set": "IDC_MFF_OUTPUT", "text": ")" +
           out + R"(" }, { "click": "IDC_MFF_SAVE" })",
       R"(")" + one + R"(", ")" + two + R"(")",
       {"Using settings file "},
       {{"Invoice 2024.pdf", "Top1 Top2 Top1 Top2 Top3"}, {"Letter.pdf", "Top1 Signed"}}},
      // Named after the group's first file cut to the six characters compared.
      {"MergeSimilar",
       "CRVT:AutoMergeSimilar",
       "IDD_MERGE_SIMILAR",
       R"({ "click": "IDC_MSM_ADD_FOLDER" }, { "set": "IDC_MSM_LENGTH", "text": "6" },
          { "set": "IDC_MSM_OUTPUT", "text": ")" +
           out + R"(" }, { "click": "IDC_MSM_SAVE" })",
       R"(")" + similar + R"(")",
       {"Using settings file: "},
       {{"Report.pdf", "North Hills South"}, {"Summar.pdf", "Top1"}}},
      // Compared by the part a text pattern matches, named after it.
      {"MergeSimilar",
       "CRVT:AutoMergeSimilar",
       "IDD_MERGE_SIMILAR",
       R"({ "click": "IDC_MSM_ADD_FOLDER" }, { "check": "IDC_MSM_BY_PATTERN" },
          { "set": "IDC_MSM_PATTERN", "text": "^[a-z]+" },
          { "set": "IDC_MSM_OUTPUT", "text": ")" +
           out + R"(" }, { "click": "IDC_MSM_SAVE" })",
       R"(")" + similar + R"(")",
       {"Using settings file: "},
       {{"Report.pdf", "North Hills South"}, {"Summary.pdf", "Top1"}}},
  };
  int saved = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string settings = dir / (std::string(c.mode) + std::to_string(++saved) + ".mfmf");
    Clear(menuHome.path());  // a new user: the dialog remembers no folders
    Menu({"--menu", c.item}, R"({ "dialogs": [ { "dialog": ")" + std::string(c.dialog) + R"(", "actions": [ )" +
                                 c.actions + R"(, { "click": "IDOK" } ] } ], "files": [ ")" + settings +
                                 R"(" ], "folders": [ )" + c.folders + " ] }");
    ASSERT_TRUE(testsupport::FileExists(settings)) << MenuLog();
    const auto byMenu = Outputs(out);
    Clear(out);

    fs::remove(log());
    auto run =
        Run({"FOLINAR_MODE=" + std::string(c.mode), "FOLINAR_CONFIG_FILE=" + settings, "FOLINAR_LOG_FILE=" + log()});
    EXPECT_EQ(run.status, kDone) << run.err;
    const auto byMode = Outputs(out);
    EXPECT_EQ(Listed(byMode), Listed(byMenu));
    Clear(out);
    auto lines = LogLines(log());
    std::vector<std::string> expected = {"Batch processing mode: " + std::string(c.mode), "Using log file: " + log()};
    for (const auto& l : c.lines) expected.push_back(l + settings);
    // Then each output written, and their number.
    for (const auto& [name, words] : c.merged) expected.push_back("Saved as: " + out + "/" + name);
    expected.push_back("Number of output files: " + std::to_string(c.merged.size()));
    EXPECT_EQ(Joined(lines), Joined(expected));
    for (const auto& [name, words] : c.merged) {
      ASSERT_EQ(byMode.count(name), 1u) << name << "\n" << Listed(byMode);
      EXPECT_EQ(byMode.at(name), words) << name;
    }
  }
}

// A merge that merged nothing, or whose output was refused, is a failed
// run: the engines answer true for it, the script must not.
TEST_F(CommandModeRoad, MergeRunsThatMergeNothingFail) {
  const std::string one = dir / "one", two = dir / "two", empty = dir / "empty";
  for (const auto& folder : {one, two, empty}) fs::create_directories(folder);
  Remember(MakeWordsPdf(one + "/Inv.pdf", {"A"}));
  Remember(MakeWordsPdf(two + "/Inv.pdf", {"B"}));
  auto settings = [&](const std::string& name, const std::string& output, const std::vector<std::string>& folders) {
    std::string list = R"("NumItems": { "int": )" + std::to_string(folders.size()) + " }";
    for (size_t i = 0; i < folders.size(); ++i)
      list += R"(, ")" + std::to_string(i) + R"(": { "text": ")" + folders[i] + R"(" })";
    testsupport::WriteFile(dir / name, Settings(R"("SecuritySettings": { "cab": {} },
        "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                                output + R"(" },
                                       "OverwriteExistingFiles": { "bool": true } } },
        "InputFolders": { "cab": { )" + list + R"( } }, "MinMaxLength": { "int": 1 })"));
    return dir / name;
  };
  const std::string control = dir / "over.txt";
  testsupport::WriteFile(control,
                         "inputfolder=" + one + "\noutputfolder=" + one + "\noverwrite=yes\n>Inv.pdf, Inv.pdf\n");
  const std::string merge = dir / "over.cfs";
  testsupport::WriteFile(merge, Settings(R"("SaveToFile": { "bool": true }, "OutputFilePath": { "text": ")" + one +
                                         R"(/Inv.pdf" }, "OverwriteExistingFiles": { "bool": true },
      "NumInputFiles": { "int": 1 }, "Doc0": { "cab": { "InputDocument": { "text": ")" +
                                         one + R"(/Inv.pdf" } } })"));
  struct Case {
    const char* what;
    std::string mode, settings, usingLine, failedLine;
    std::vector<std::string> reasons = {};  // the lines that say why
  };
  const Case cases[] = {
      // Its one output would be written over the first folder's file.
      {"output over an input", "MergeFolders", settings("over.mfmf", one, {one, two}), "Using settings file ",
       "Failed to execute a merge operation: "},
      {"nothing to merge", "MergeSimilar", settings("empty.mfmf", dir / "out", {empty}),
       "Using settings file: ", "Failed to execute a merge operation: "},
      {"a control file's job over its input",
       "MergeControlFile",
       control,
       "Using settings file: ",
       "Failed to execute control file: ",
       {"Reason: " + one + "/Inv.pdf: The output file is one of the inputs: " + one + "/Inv.pdf",
        // The first case left a report of its own in the folder.
        "Processing report: " + one + "/ReportFile_1.htm"}},
      {"a merge over its input", "Merge", merge, "Using settings file: ", "Failed to execute a merge operation: "},
  };
  fs::create_directories(dir / "out");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log());
    auto run = Run({"FOLINAR_MODE=" + c.mode, "FOLINAR_CONFIG_FILE=" + c.settings, "FOLINAR_LOG_FILE=" + log()});
    EXPECT_EQ(run.status, kFailed) << run.err;
    std::vector<std::string> expected = {"Batch processing mode: " + c.mode, "Using log file: " + log(),
                                         c.usingLine + c.settings, c.failedLine + c.settings};
    expected.insert(expected.end(), c.reasons.begin(), c.reasons.end());
    EXPECT_EQ(Joined(LogLines(log())), Joined(expected));
  }
  // The inputs keep their bytes (checked at the end), and no merged copy
  // stands beside them.
  for (const auto& name : Files(one)) EXPECT_EQ(name.find("Inv "), std::string::npos) << name;
}

// Pages of two sizes, one of them twice, with a number to rename by.
const char kMixed[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for size, words in (((612, 792), 'Alpha INV-1001'), ((612, 792), 'Beta'), ((792, 612), 'Gamma'),\n"
    "                    ((612, 792), 'Alpha INV-1001'), ((792, 612), 'Delta')):\n"
    "    c.setPageSize(size); c.drawString(72, 500, words); c.showPage()\n"
    "c.save()\n";

// A report's text without the lines that carry the time it was written.
std::string ReportText(const std::string& path) {
  std::string text = testsupport::HtmlText(path), kept;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    if (line.find(':') == std::string::npos || line.find("20") == std::string::npos) kept += line + "\n";
    start = end + 1;
  }
  return kept;
}

// Each operation's settings saved from its own dialog by a new user (the
// dialog's save button, answered from the answers file), then the dialog's
// OK: the saved file given as FOLINAR_CONFIG_FILE makes what the menu made,
// and the run log holds the lines of its mode.
TEST_F(CommandModeRoad, SettingsSavedFromEachDialogRunAsTheMenuDoes) {
  const std::string in = dir / "in", out = dir / "out", renames = dir / "renames";
  fs::create_directories(in);
  fs::create_directories(out);
  fs::create_directories(renames);
  const std::string mixed = in + "/mixed.pdf";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", kMixed, mixed}).status, 0);
  Remember(mixed);
  const std::string second = Remember(MutoolTopAndBottom(in + "/second.pdf", 2));
  const std::string invoice = renames + "/scan.pdf";
  ASSERT_EQ(testsupport::Run({"qpdf", "--object-streams=generate", mixed, invoice}).status, 0);
  Remember(invoice);
  const std::string control =
      "inputfolder=" + in + "\r\noutputfolder=" + out + "\r\n>Both.pdf, mixed.pdf, second.pdf\r\n";
  std::string typed = control;
  for (size_t at = 0; (at = typed.find("\r\n", at)) != std::string::npos;) typed.replace(at, 2, "\\r\\n");

  struct Case {
    std::string mode;
    std::vector<std::string> menu;  // the host program's arguments before --answers
    std::string answers;            // the profile's path is "@PROFILE@"
    std::vector<std::string> variables;
    std::string results;             // the folder both runs write into
    std::vector<std::string> made;   // what it holds then: "name: first words of the pages"
    std::vector<std::string> lines;  // the log after its first two lines; "@PROFILE@" for the settings file
  };
  const std::vector<Case> cases = {
      {"Split",
       {"--open", mixed, "--menu", "CRVT:Folinar"},
       R"({ "dialogs": [
          { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
            { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDC_SS_SAVE_PROFILE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
          { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@" ], "folders": [ ")" +
           out + R"(" ] })",
       {"FOLINAR_INPUT_FILE=" + mixed},
       out,
       {"mixedDoc (1).pdf: Gamma Alpha", "mixedDoc (2).pdf: Delta", "mixedDoc.pdf: Alpha Beta"},
       {"Using settings file: @PROFILE@", "Using input file: " + mixed, "Saved as: " + out + "/mixedDoc.pdf",
        "Saved as: " + out + "/mixedDoc (1).pdf", "Saved as: " + out + "/mixedDoc (2).pdf",
        "Number of output files: 3"}},
      {"SeparateByPageSize",
       {"--open", mixed, "--menu", "CRVT:FolinarSeparatePagesByPageSize"},
       R"({ "dialogs": [
          { "dialog": "IDD_SEPARATE_PAGES", "actions": [ { "set": "IDC_SPS_OUTPUT_FOLDER", "text": ")" +
           out + R"(" },
            { "click": "IDC_SPS_SAVE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@" ] })",
       {"FOLINAR_INPUT_FILE=" + mixed},
       out,
       {"mixed - Letter (8.5 x 11 in) Landscape.pdf: Gamma Delta",
        "mixed - Letter (8.5 x 11 in).pdf: Alpha Beta Alpha"},
       {"Using settings file: @PROFILE@", "Using input file: " + mixed,
        "Saved as: " + out + "/mixed - Letter (8.5 x 11 in).pdf",
        "Saved as: " + out + "/mixed - Letter (8.5 x 11 in) Landscape.pdf", "Number of output files: 2"}},
      {"DeletePages",
       {"--open", mixed, "--menu", "CRVT:FolinarDeletePagesByTextSearch", "--menu", "SaveAs"},
       R"({ "dialogs": [
          { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "Beta" },
            { "click": "IDC_FPT_SAVE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@", ")" +
           out + R"(/mixed.pdf" ] })",
       {"FOLINAR_INPUT_FILE=" + mixed, "FOLINAR_OUTPUT_FOLDER=" + out},
       out,
       {"mixed.pdf: Alpha Gamma Alpha Delta"},
       {"Using settings file: @PROFILE@", "Using input file: " + mixed, "Number of pages deleted: 1",
        "Saved as: " + out + "/mixed.pdf"}},
      {"ExtractPages",
       {"--open", mixed, "--menu", "CRVT:FolinarExtractPagesByTextSearch"},
       R"({ "dialogs": [
          { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [ { "set": "IDC_FPT_SEARCH_LIST", "text": "Gamma" },
            { "click": "IDC_FPT_FILE_NAMING" }, { "click": "IDC_FPT_SAVE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_FILE_NAMING_OPTIONS", "actions": [ { "click": "IDC_NAMING_BROWSE" }, { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@" ], "folders": [ ")" +
           out + R"(" ] })",
       {"FOLINAR_INPUT_FILE=" + mixed, "FOLINAR_OUTPUT_FOLDER=" + out},
       out,
       {"Extracted from mixed.pdf: Gamma"},
       {"Using settings file: @PROFILE@", "Using input file: " + mixed, "Number of pages extracted: 1",
        "Saved as: " + out + "/Extracted from mixed.pdf"}},
      {"Merge",
       {"--menu", "CRVT:AutoMerge"},
       R"({ "dialogs": [
          { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [ { "click": "IDC_MD_ADD_FILES" },
            { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
           out + R"(/merged.pdf" },
            { "click": "IDC_MD_SAVE_PROFILE" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] },
          { "dialog": "IDD_INPUT_DOCUMENT_SETTINGS", "actions": [ { "click": "IDOK" } ] } ],
        "files": [ [")" +
           second + R"(", ")" + mixed + R"("], "@PROFILE@" ] })",
       {},
       out,
       {"merged.pdf: Top1 Top2 Alpha Beta Gamma Alpha Delta"},
       {"Using settings file: @PROFILE@", "Saved as: " + out + "/merged.pdf", "Number of output files: 1"}},
      {"MergeControlFile",
       {"--menu", "CRVT:AutoMergeControl"},
       R"({ "dialogs": [
          { "dialog": "IDD_MERGE_CONTROL_FILE", "actions": [ { "click": "IDC_MCF_NEW" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_EDIT_CONTROL_FILE", "actions": [ { "set": "IDC_ECF_EDITOR", "text": ")" +
           typed + R"(" },
            { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@" ] })",
       {},
       out,
       {".folinar-merged: file", "Both.pdf: Alpha Beta Gamma Alpha Delta Top1 Top2", "ReportFile.htm: file"},
       {"Using settings file: @PROFILE@", "Saved as: " + out + "/Both.pdf", "Number of output files: 1"}},
      {"FindDuplicatePages",
       {"--open", mixed, "--menu", "CRVT:FolinarDeleteDuplicatePages"},
       R"({ "dialogs": [
          { "dialog": "IDD_FIND_DUPLICATE_PAGES", "actions": [ { "check": "IDC_FDP_SAVE_REPORT" },
            { "click": "IDC_FDP_BROWSE" }, { "click": "IDC_FDP_SAVE_SETTINGS" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_DELETE_DUPLICATE_PAGES", "actions": [ { "click": "IDCANCEL" } ] } ],
        "files": [ ")" +
           out + R"(/duplicates.htm", "@PROFILE@" ],
        "messages": [ { "answer": "IDNO", "contains": "processing report" } ] })",
       {"FOLINAR_INPUT_FILE=" + mixed},
       out,
       {"duplicates.htm: file"},
       {"Using settings file: @PROFILE@", "Using input file: " + mixed, "Number of duplicate pages found: 1"}},
      {"RenameFile",
       {"--menu", "CRVT:FolinarAutoRename"},
       R"({ "dialogs": [
          { "dialog": "IDD_AUTO_RENAME", "actions": [ { "click": "IDC_AR_ADD" }, { "click": "IDC_AR_SAVE_SETTINGS" },
            { "click": "IDOK" } ] },
          { "dialog": "IDD_SELECT_NAME_PART_RENAME", "actions": [ { "check": "IDC_ADD_KIND_1258" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_TEXT_SEARCH_FORMAT",
            "actions": [ { "set": "IDC_TS_PATTERN_1531", "text": "INV-[0-9]+" }, { "check": "IDC_TS_REGEX" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_ADD_FILES", "actions": [ { "click": "IDC_ADD_FILES_FILES" }, { "click": "IDOK" } ] },
          { "dialog": "IDD_SPREADSHEET", "actions": [ { "click": "IDOK" } ] } ],
        "files": [ "@PROFILE@", [")" +
           invoice + R"("] ],
        "messages": [ { "answer": "IDNO", "contains": "have been renamed" } ] })",
       {"FOLINAR_INPUT_FILE=" + invoice},
       renames,
       {"INV-1001.pdf: Alpha Beta Gamma Alpha Delta"},
       // The rename's own prefix ends in a blank: two blanks follow its colon.
       {"Using settings file: @PROFILE@", "Input PDF file: " + invoice,
        "File renamed to:  " + renames + "/INV-1001.pdf"}},
  };
  // Puts every input back as it was and empties the results folders.
  auto reset = [&] {
    Clear(out);
    Clear(renames);
    for (const auto& [file, bytes] : inputs) testsupport::WriteFile(file, bytes);
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    reset();
    const std::string profile = dir / (c.mode + ".settings");
    Clear(menuHome.path());
    Menu(c.menu, Replaced(c.answers, "@PROFILE@", profile));
    ASSERT_TRUE(testsupport::FileExists(profile)) << MenuLog();
    const auto byMenu = Outputs(c.results);
    std::string menuReport;
    if (c.mode == "FindDuplicatePages") menuReport = ReportText(out + "/duplicates.htm");
    EXPECT_FALSE(byMenu.empty()) << MenuLog();

    reset();
    fs::remove(log());
    std::vector<std::string> variables = c.variables;
    variables.insert(variables.end(),
                     {"FOLINAR_MODE=" + c.mode, "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_LOG_FILE=" + log()});
    auto run = Run(variables);
    EXPECT_EQ(run.status, kDone) << run.err;
    const auto byMode = Outputs(c.results);
    EXPECT_EQ(Listed(byMode), Listed(byMenu));
    EXPECT_EQ(Listed(byMode), Joined(c.made));
    // The inputs keep their bytes; the renamed one is moved, whole.
    for (const auto& [file, bytes] : inputs) {
      if (c.mode == "RenameFile" && file == invoice) {
        EXPECT_FALSE(testsupport::FileExists(invoice));
        EXPECT_EQ(testsupport::ReadFile(renames + "/INV-1001.pdf"), bytes);
      } else {
        EXPECT_EQ(testsupport::ReadFile(file), bytes) << file;
      }
    }
    if (c.mode == "FindDuplicatePages") {
      EXPECT_EQ(ReportText(out + "/duplicates.htm"), menuReport);
      EXPECT_NE(menuReport.find("Page 4 (Duplicate of page 1)"), std::string::npos) << menuReport;
    }
    std::vector<std::string> expected = {"Batch processing mode: " + c.mode, "Using log file: " + log()};
    for (const auto& line : c.lines) expected.push_back(Replaced(line, "@PROFILE@", profile));
    EXPECT_EQ(Joined(LogLines(log())), Joined(expected));
  }
  reset();
}

// The folder runners, one log file for every run: each run starts with
// its mode and log lines, the folder and its count of PDF files, then each
// file's lines in the order of the folder; a sequence named beside a mode
// is played first. The byte-order mark stays the file's first bytes only.
TEST_F(CommandModeRoad, FolderRunsShareOneLogWithTheirLinesInOrder) {
  const std::string in = dir / "in", out = dir / "out", renames = dir / "renames";
  fs::create_directories(in);
  const std::string a = Remember(MakeWordsPdf(in + "/a.pdf", {"Alpha", "Beta", "Alpha"}));
  const std::string b = Remember(MutoolTopAndBottom(in + "/b.pdf", 2));
  // A sub-folder named like a PDF file is no input: not counted, not opened.
  fs::create_directories(in + "/archive.pdf");
  Remember(MakeWordsPdf(in + "/archive.pdf/inner.pdf", {"Beta"}));
  fs::create_directories(out);
  fs::create_directories(renames);
  const std::string r1 = renames + "/one.pdf", r2 = renames + "/two.pdf";
  fs::copy_file(a, r1);
  fs::copy_file(b, r2);
  const std::string r1Bytes = testsupport::ReadFile(r1), r2Bytes = testsupport::ReadFile(r2);
  auto settings = [&](const std::string& name, const std::string& entries) {
    testsupport::WriteFile(dir / name, Settings(entries));
    return dir / name;
  };
  const std::string search = settings("search.cfs", R"("SearchList": { "text": "Beta" })");
  const std::string none = settings("none.cfs", "");
  // The manual's split profile: pages 1-3 and 4-6 into files of their own.
  const std::string split = dir / "split.cfs";
  testsupport::WriteFile(split, Replaced(Blocks("split-settings.md", "json").at(0), "/home/zoe/Split", out));
  const std::string rename = settings("rename.cfs", R"(
      "NamePart0": { "cab": { "FileConstructionMode": { "int": 6 }, "CustomTextW": { "text": "Invoice" } } })");
  const std::string sequence = dir / "first.sequ";
  testsupport::WriteFile(sequence, Settings(R"(
    "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
      "Params": { "cab": { "Ranges": { "text": "1" } } }, "Config": { "cab": {} } } } } },
    "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
      "0": { "cab": { "DI": { "string": ")" +
                                            b + R"(" } } } } } } },
    "Output": { "cab": { "FileVariation": { "int": 0 },
      "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                                            out + R"(" } } },
      "AddToBaseName": { "bool": true }, "InsertBeforeBaseName": { "string": "seq-" } } })"));

  struct Case {
    std::string mode, settings, folder;
    std::vector<std::string> more;   // other variables
    std::vector<std::string> lines;  // after the mode and log-file lines
    int status = kDone;
  };
  const std::string folderLines = "Input folder:  " + in;
  const std::string kNotPermitted = "Reason: This operation is not permitted by the document's security.";
  // The paths the plug-in builds from a folder's listing join with "/".
  const std::string aListed = in + "/a.pdf", bListed = in + "/b.pdf";
  const std::vector<Case> cases = {
      {"DeletePages",
       search,
       in,
       {"FOLINAR_OUTPUT_FOLDER=" + out},
       {folderLines, "Number of PDF files:  2", "Using settings file: " + search, "Using input file: " + aListed,
        "Number of pages deleted: 1", "Saved as: " + out + "/a.pdf", "Using settings file: " + search,
        "Using input file: " + bListed, "Number of pages deleted: 0", "Saved as: " + out + "/b.pdf"}},
      {"ExtractPages",
       search,
       in,
       {"FOLINAR_OUTPUT_FOLDER=" + out},
       {folderLines, "Number of PDF files:  2", "Using settings file: " + search, "Using input file: " + aListed,
        "Number of pages extracted: 1", "Saved as: " + out + "/Extracted from a.pdf", "Using settings file: " + search,
        "Using input file: " + bListed, "Number of pages extracted: 0"}},
      {"SeparateByPageSize",
       none,
       in,
       {},
       {folderLines, "Number of PDF files:  2", "Using settings file: " + none, "Using input file: " + aListed,
        "Saved as: " + home / "Documents/a - A4 (210 x 297 mm).pdf", "Number of output files: 1",
        "Using settings file: " + none, "Using input file: " + bListed,
        "Saved as: " + home / "Documents/b - Letter (8.5 x 11 in).pdf", "Number of output files: 1"}},
      {"FindDuplicatePages",
       none,
       in,
       {},
       {folderLines, "Number of PDF files:  2", "Using settings file: " + none, "Using input file: " + aListed,
        "Number of duplicate pages found: 1", "Using settings file: " + none, "Using input file: " + bListed,
        "Number of duplicate pages found: 0"}},
      {"RenameFile",
       rename,
       renames,
       {},
       {"Input folder:  " + renames, "Number of PDF files:  2", "Using settings file: " + rename,
        "Input PDF file: " + renames + "/one.pdf", "File renamed to:  " + renames + "/Invoice.pdf",
        "Using settings file: " + rename, "Input PDF file: " + renames + "/two.pdf",
        "File renamed to:  " + renames + "/Invoice (1).pdf"}},
      // The split's folder runner adds no lines of its own; the profile's
      // pages 4 to 6 are more than these files have. The reasons are the
      // split's error log, each on one line.
      {"Split",
       split,
       in,
       {},
       // Each part is named once written; the split that then fails names
       // it again among its reasons, as removed.
       {"Using settings file: " + split, "Using input file: " + aListed, "Saved as: " + out + "/a-part-001.pdf",
        "Operation failed to split " + aListed, kNotPermitted,
        "Reason: An error occured while splitting a document. " + kNotPermitted.substr(8),
        "Reason: Output removed because the split failed: " + out + "/a-part-001.pdf",
        "Reason: Output that could not be written: " + out + "/a-part-002.pdf", "Using settings file: " + split,
        "Using input file: " + bListed, "Saved as: " + out + "/b-part-001.pdf", "Operation failed to split " + bListed,
        kNotPermitted, "Reason: An error occured while splitting a document. " + kNotPermitted.substr(8),
        "Reason: Output removed because the split failed: " + out + "/b-part-001.pdf",
        "Reason: Output that could not be written: " + out + "/b-part-002.pdf"},
       kFailed},
      {"DeletePages",
       search,
       in,
       {"FOLINAR=" + sequence, "FOLINAR_INPUT_FILE=" + a, "FOLINAR_OUTPUT_FOLDER=" + out},
       {"Sequence file is loaded from Cab format: " + sequence, "Sequence processed file: " + b,
        "Using settings file: " + search, "Using input file: " + a, "Number of pages deleted: 1",
        "Saved as: " + out + "/a (1).pdf"}},
  };
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    std::vector<std::string> variables = c.more;
    if (std::find(c.more.begin(), c.more.end(), "FOLINAR_INPUT_FILE=" + a) == c.more.end())
      variables.push_back("FOLINAR_INPUT_FOLDER=" + c.folder);
    variables.insert(variables.end(),
                     {"FOLINAR_MODE=" + c.mode, "FOLINAR_CONFIG_FILE=" + c.settings, "FOLINAR_LOG_FILE=" + log()});
    auto run = Run(variables);
    EXPECT_EQ(run.status, c.status) << run.err;
    expected += Joined({"Batch processing mode: " + c.mode, "Using log file: " + log()}) + Joined(c.lines);
  }
  int boms = 0;
  EXPECT_EQ(Joined(LogLines(log(), &boms)), expected);
  EXPECT_EQ(boms, 1);
  EXPECT_EQ(Files(renames), (std::vector<std::string>{"Invoice (1).pdf", "Invoice.pdf"}));
  EXPECT_EQ(testsupport::ReadFile(renames + "/Invoice.pdf"), r1Bytes);
  EXPECT_EQ(testsupport::ReadFile(renames + "/Invoice (1).pdf"), r2Bytes);
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/seq-b.pdf"), "Top2");
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/a (1).pdf"), "Alpha Alpha");
}

// The plain examples of the command-line manual, run as written in a folder
// holding the files they name: the listing is what the host prints, the
// split command line splits, and the log shown is the log the first shell
// example writes (its paths are the user's folder).
TEST_F(CommandModeRoad, CommandLineManualExamplesRunAsWritten) {
  const auto blocks = Blocks("command-line.md", "");
  ASSERT_EQ(blocks.size(), 4u) << "synopsis, listing, split command line, log";
  const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(),
                                        "PATH=" + testsupport::BinDir() + ":/usr/bin:/bin",
                                        "XDG_DOCUMENTS_DIR=" + home / "Documents"};
  auto shell = [&](const std::string& script) {
    const std::string line = "cd '" + dir.path() + "' && " + script;
    return testsupport::Run(testsupport::UnderLimit({"/bin/sh", "-c", line}), env);
  };

  // The listing: its lines stand in the program's, in the same order.
  auto listed = shell("folinar --list-menus");
  ASSERT_EQ(listed.status, 0) << listed.err;
  size_t at = 0, start = 0;
  const std::string& listing = blocks[1];
  while (start < listing.size()) {
    const size_t end = listing.find('\n', start);
    const std::string line = listing.substr(start, end - start);
    start = end + 1;
    if (line == "...") continue;
    at = listed.out.find(line + "\n", at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << listed.out;
  }

  // The split command line, with answers that split into files of two pages.
  ASSERT_EQ(testsupport::MakePdf(dir / "in.pdf", 4), dir / "in.pdf");
  Remember(dir / "in.pdf");
  fs::create_directories(dir / "parts");
  testsupport::WriteFile(dir / "split.json", R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + dir / "parts" + R"(" ] })");
  auto split = shell(blocks[2]);
  EXPECT_EQ(split.status, 0) << split.err;
  const auto parts = Outputs(dir / "parts");
  ASSERT_EQ(parts.size(), 2u) << Listed(parts);
  for (const auto& [name, words] : parts) EXPECT_EQ(words, "Page Page") << name;

  // The log: the first shell example on a report with two draft pages.
  const auto examples = Blocks("command-line.md", "sh");
  ASSERT_FALSE(examples.empty());
  Remember(MakeWordsPdf(dir / "report.pdf", {"Intro", "DRAFT", "Middle", "DRAFT", "End"}));
  auto deleted = shell(examples[0]);
  EXPECT_EQ(deleted.status, kDone) << deleted.err;
  // The manual's lines without their stamps.
  std::vector<std::string> shown;
  const std::string log = Replaced(blocks[3], "/home/zoe/", "");
  const size_t stamp = std::string("14/12/2026 , 22:05:31: ").size();
  for (start = 0; start < log.size();) {
    const size_t end = log.find('\n', start);
    shown.push_back(log.substr(start + stamp, end - start - stamp));
    start = end + 1;
  }
  EXPECT_EQ(Joined(LogLines(dir / "folinar-run.log")), Joined(shown));
  EXPECT_EQ(testsupport::FirstWordsOfPages(dir / "out/report.pdf"), "Intro Middle End");
}

// The two examples of the sequence-file manual, their folders moved into a
// test folder, played by the host program with the variables alone.
TEST_F(CommandModeRoad, SequenceManualExamplesPlayThroughTheHost) {
  const std::string zoe = dir / "zoe";
  for (const char* folder : {"in", "out", "scans", "done"}) fs::create_directories(zoe + "/" + folder);
  for (const char* name : {"in/x.pdf", "in/y.pdf", "scans/a.pdf", "scans/b.pdf"})
    Remember(testsupport::MakePdf(zoe + "/" + name, 3));
  const auto cabinet = Blocks("sequence-files.md", "json"), xml = Blocks("sequence-files.md", "xml");
  ASSERT_EQ(cabinet.size(), 1u);
  ASSERT_EQ(xml.size(), 1u);
  for (const auto& [name, text] : {std::pair<std::string, std::string>{"cut.sequ", cabinet[0]}, {"tidy.xml", xml[0]}}) {
    SCOPED_TRACE(name);
    testsupport::WriteFile(dir / name, Replaced(text, "/home/zoe", zoe));
    fs::remove(log());
    auto run = Run({"FOLINAR=" + dir / name, "FOLINAR_LOG_FILE=" + log()});
    EXPECT_EQ(run.status, kDone) << run.err;
    const std::string first = zoe + (name == "cut.sequ" ? "/in/x.pdf" : "/scans/a.pdf");
    EXPECT_TRUE(Has(LogLines(log()), "Sequence processed file: " + first)) << Joined(LogLines(log()));
  }
  // The cabinet example drops the first page and names with prefix and
  // suffix; the XML one drops the last, stamps the title and saves under
  // the input's name.
  EXPECT_EQ(Listed(Outputs(zoe + "/out")), "cut-x-v2.pdf: Page Page\ncut-y-v2.pdf: Page Page\n");
  EXPECT_EQ(Listed(Outputs(zoe + "/done")), "a.pdf: Page Page\nb.pdf: Page Page\n");
  EXPECT_EQ(Text(zoe + "/out/cut-x-v2.pdf").find("Page 1"), std::string::npos);
  EXPECT_EQ(Text(zoe + "/done/a.pdf").find("Page 3"), std::string::npos);
  EXPECT_EQ(Info(zoe + "/done/b.pdf", "Title"), "Scan");
}

}  // namespace
