// The command mode on a user's road: sequences in both forms played by the
// host program with the variables alone, and settings files saved from the
// operations' own dialogs (answered as a new user would) run as
// FOLINAR_CONFIG_FILE, compared with the same setup run through the menu.
// Inputs come from reportlab, qpdf and mutool; outputs are read by qpdf,
// pdfinfo, pdftotext and pdfdetach; inputs must keep their bytes.
#include <gtest/gtest.h>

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

// The text of each page inside its crop box, blanks folded, as pdftotext
// reads it.
std::vector<std::string> PageTexts(const std::string& pdf) {
  auto r = testsupport::Run({"pdftotext", "-cropbox", pdf, "-"});
  std::vector<std::string> pages;
  std::string page;
  for (char c : r.out) {
    if (c == '\f') {
      pages.push_back(page);
      page.clear();
    } else if (isspace(static_cast<unsigned char>(c))) {
      if (!page.empty() && page.back() != ' ') page += ' ';
    } else {
      page += c;
    }
  }
  for (auto& p : pages)
    if (!p.empty() && p.back() == ' ') p.pop_back();
  return pages;
}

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

  // A menu item run by the host program with these answers (a new user:
  // nothing stored before), under a timeout; `open` is a document opened
  // first, `then` items run after it.
  testsupport::CommandResult Menu(const std::string& item, const std::string& answers, const std::string& open = "",
                                  const std::vector<std::string>& then = {}) {
    const std::string file = dir / ("answers" + std::to_string(++menus) + ".json");
    testsupport::WriteFile(file, answers);
    std::vector<std::string> argv = {"/usr/bin/timeout", "-k", "5", "60", testsupport::BinDir() + "/folinar"};
    if (!open.empty()) argv.insert(argv.end(), {"--open", open});
    argv.insert(argv.end(), {"--menu", item});
    for (const auto& next : then) argv.insert(argv.end(), {"--menu", next});
    argv.insert(argv.end(), {"--answers", file, "--quit"});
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
        "0": { "cab": { "DI": { "string": ")" + carrier + R"(" } } },
        "1": { "cab": { "DI": { "text": ")" + plain + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": )" + std::to_string(c.variation) + R"( },
        "PreselectedFolderPath": { "cab": { "DI": { "string": ")" + c.folder + R"(" } } },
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
  EXPECT_EQ(Files(in), (std::vector<std::string>{"carrier.pdf", "plain.pdf", "pre-carrier-post.pdf",
                                                 "pre-plain-post.pdf"}));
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
      <Item name="OutputFolder" type="text" value=")" + attachments + R"("/>
    </Items></Command>
  </Group>
  <Group label="Pages">
    <Command name="CRVT_Folinar_DeletePageRanges"><Items>
      <Item name="Ranges" type="text" value="last"/>
    </Items></Command>
    <Command name="CRVT_FolinarDividePagesCommand"><Items>
      <Item name="PageDivisionMode" type="integer" value="1"/>
      <Item name="NumOutputPages" type="integer" value="2"/>
      )" + area("InputPageSize0", 792, 396) + area("InputPageSize1", 396, 0) + R"(
    </Items></Command>
    <Command name="WorkflowPlaybackSaveFiles"><Items>
      <Item name="DocSaveDestType" type="string" value="WorkflowPlaybackSaveInAFolder"/>
      <Item name="PreselectedFolderPath" type="text" value=")" + done + R"("/>
    </Items></Command>
  </Group>
</Workflow>
)");
  auto run = Run({"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + log()});
  EXPECT_EQ(run.status, kDone) << run.err;
  auto lines = LogLines(log());
  EXPECT_TRUE(Has(lines, "Sequence file is loaded from XML format: " + sequence)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Sequence processed file: " + carrier) ||
              Has(lines, "Sequence processed file: " + in + "\\carrier.pdf"))
      << Joined(lines);
  EXPECT_EQ(Files(done), (std::vector<std::string>{"carrier.pdf", "plain.pdf"})) << run.err;
  for (const auto& name : {"carrier.pdf", "plain.pdf"}) {
    const std::string out = done + "/" + name;
    EXPECT_TRUE(QpdfCheck(out)) << name;
    EXPECT_EQ(Info(out, "Title"), "Tidied") << name;
  }
  EXPECT_EQ(PageTexts(done + "/carrier.pdf"), (std::vector<std::string>{"Top1", "Bottom1", "Top2", "Bottom2"}));
  EXPECT_EQ(PageTexts(done + "/plain.pdf"), (std::vector<std::string>{"Top1", "Bottom1"}));
  EXPECT_EQ(testsupport::ReadFile(attachments + "/note.txt"), testsupport::ReadFile(note));
  EXPECT_EQ(Files(in), (std::vector<std::string>{"carrier.pdf", "plain.pdf"}));
}

// What a run left in a folder: each file's name with, for a PDF, the
// first words of its pages (qpdf's check passed), for any other file "file".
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
    std::vector<std::string> lines;  // besides the first two, with the settings file's path after each
  };
  const std::string out = dir / "out";
  fs::create_directories(out);
  const Case cases[] = {
      {"MergeFolders", "CRVT:AutoMergeFromFolders", "IDD_MERGE_FROM_FOLDERS",
       R"({ "click": "IDC_MFF_ADD_FOLDER" }, { "click": "IDC_MFF_ADD_FOLDER" }, { "set": "IDC_MFF_LENGTH", "text": "1" },
          { "set": "IDC_MFF_OUTPUT", "text": ")" + out + R"(" }, { "click": "IDC_MFF_SAVE" })",
       R"(")" + one + R"(", ")" + two + R"(")", {"Using settings file "}},
      {"MergeSimilar", "CRVT:AutoMergeSimilar", "IDD_MERGE_SIMILAR",
       R"({ "click": "IDC_MSM_ADD_FOLDER" }, { "set": "IDC_MSM_LENGTH", "text": "6" },
          { "set": "IDC_MSM_OUTPUT", "text": ")" + out + R"(" }, { "click": "IDC_MSM_SAVE" })",
       R"(")" + similar + R"(")", {"Using settings file: "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    const std::string settings = dir / (std::string(c.mode) + ".mfmf");
    Menu(c.item, R"({ "dialogs": [ { "dialog": ")" + std::string(c.dialog) + R"(", "actions": [ )" + c.actions +
                     R"(, { "click": "IDOK" } ] } ], "files": [ ")" + settings + R"(" ], "folders": [ )" + c.folders +
                     " ] }");
    ASSERT_TRUE(testsupport::FileExists(settings)) << MenuLog();
    const auto byMenu = Outputs(out);
    Clear(out);

    fs::remove(log());
    auto run = Run({"FOLINAR_MODE=" + std::string(c.mode), "FOLINAR_CONFIG_FILE=" + settings,
                    "FOLINAR_LOG_FILE=" + log()});
    EXPECT_EQ(run.status, kDone) << run.err;
    const auto byMode = Outputs(out);
    EXPECT_EQ(Listed(byMode), Listed(byMenu));
    Clear(out);
    auto lines = LogLines(log());
    std::vector<std::string> expected = {"Batch processing mode: " + std::string(c.mode), "Using log file: " + log()};
    for (const auto& l : c.lines) expected.push_back(l + settings);
    EXPECT_EQ(Joined(lines), Joined(expected));
    if (std::string(c.mode) == "MergeFolders") {
      EXPECT_EQ(byMode.count("Invoice 2024.pdf"), 1u) << Listed(byMode);
      EXPECT_EQ(byMode.count("Letter.pdf"), 1u) << Listed(byMode);
      EXPECT_EQ(byMode.at("Invoice 2024.pdf"), "Top1 Top2 Top1 Top2 Top3") << Listed(byMode);
      EXPECT_EQ(byMode.at("Letter.pdf"), "Top1 Signed") << Listed(byMode);
    } else {
      // Named after the group's first file cut to the six characters compared.
      EXPECT_EQ(byMode.count("Report.pdf"), 1u) << Listed(byMode);
      EXPECT_EQ(byMode.count("Summar.pdf"), 1u) << Listed(byMode);
      EXPECT_EQ(byMode.at("Report.pdf"), "North Hills South") << Listed(byMode);
      EXPECT_EQ(byMode.at("Summar.pdf"), "Top1") << Listed(byMode);
    }
  }
}

}  // namespace
