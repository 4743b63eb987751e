// Where runs write and what they read, against hostile files: names read
// from profiles and control files stay names in the output folder and never
// replace a file of another kind; FIFOs given as inputs, settings, control
// or sequence files are refused with their reason instead of holding the run
// (every run is under the command mode's deadline); the paths a run writes
// for people and programs are paths of this system.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;
namespace fs = std::filesystem;

namespace {

// Every file below the folder with its bytes, except those below `skip`.
std::map<std::string, std::string> Snapshot(const std::string& folder, const std::string& skip) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path().string() == skip) {
      it.disable_recursion_pending();
      continue;
    }
    files[it->path().string()] = it->is_regular_file() ? testsupport::ReadFile(it->path().string()) : "<folder>";
  }
  return files;
}

std::string JsonText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out;
}

// The split profile of the manual into `out`, its first output named `name`.
std::string ProfileNaming(const std::string& out, const std::string& name) {
  std::string profile = Replaced(Blocks("split-settings.md", "json").at(0), "/home/zoe/Split", out);
  return Replaced(profile, R"("Doc0": { "cab": {)",
                  R"("Doc0": { "cab": { "FilenameW": { "text": ")" + JsonText(name) + R"(" },)");
}

class OutputPlaces : public ::testing::Test {
 protected:
  void SetUp() override {
    // The output folder lies two levels down, with bystanders above it, at
    // the places the hostile names aim at, and beside it.
    root = dir / "a";
    out = root + "/b/out";
    fs::create_directories(out);
    fs::create_directories(dir / "bystanders");
    testsupport::WriteFile(dir / "bystanders/notes.txt", "a user's notes\n");
    testsupport::MakePdf(dir / "x.pdf", 1);
    testsupport::MakePdf(root + "/x.pdf", 1);
    // A user's file in the output folder that merely shares an output's name.
    testsupport::WriteFile(out + "/report.pdf", "not a PDF: a user's file\n");
    input = MakeWordsPdf(cfg / "in.pdf", {"Alpha", "Beta", "Gamma", "Delta", "Epsilon", "Zeta"});
  }

  testsupport::CommandResult Run(const std::vector<std::string>& variables) {
    return RunFolinar(home.path(), variables);
  }

  TempDir dir;  // the bystanders and the output folder
  TempDir cfg;  // settings, control files, logs and the input
  TempDir home;
  std::string root, out, input;
};

// A name from a profile or a control file names a file in the output folder,
// whatever it holds; nothing outside changes, no file but a PDF of ours is
// replaced, and every output ends in ".pdf".
TEST_F(OutputPlaces, HostileNamesFromFilesStayInTheOutputFolder) {
  const std::vector<std::string> names = {
      dir / "bystanders/notes.txt",  // an absolute path to a file of another kind
      dir / "x.pdf",                 // an absolute path to a PDF
      "../../x.pdf",                 // above the output folder
      "sub/../../x.pdf",
      "..\\..\\x.pdf",
      "/",
      "..",
      "notes",   // no extension
      "report",  // a user's non-PDF file of that name is in the folder
      "report.pdf",
  };
  const auto before = Snapshot(dir.path(), out);
  const std::string userFile = testsupport::ReadFile(out + "/report.pdf");
  int run = 0;
  for (const std::string& name : names) {
    struct Road {
      const char* what;
      std::vector<std::string> variables;
    };
    const std::string profile = cfg / ("profile" + std::to_string(run) + ".cfs");
    testsupport::WriteFile(profile, ProfileNaming(out, name));
    const std::string jobs = cfg / ("jobs" + std::to_string(run) + ".txt");
    testsupport::WriteFile(jobs, "overwrite=yes\n<begindoc>\ninputfolder=" + cfg.path() + "\noutputfolder=" + out +
                                     "\n\"" + ">" + name +
                                     "\"\nin.pdf\n<enddoc>\n<begindoc>\ninputfolder=" + cfg.path() +
                                     "\noutputfolder=" + out + "\n\"document=" + name + "\"\nin.pdf\n<enddoc>\n");
    ++run;
    const std::vector<Road> roads = {
        {"profile FilenameW", {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_INPUT_FILE=" + input}},
        {"control file", {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + jobs}},
    };
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(road.what) + " naming " + name);
      auto result = Run(road.variables);
      EXPECT_EQ(result.status, kDone) << result.err;
      EXPECT_EQ(Snapshot(dir.path(), out), before) << "a file outside the output folder was written or changed";
      EXPECT_EQ(testsupport::ReadFile(out + "/report.pdf"), userFile) << "a user's file of another kind was replaced";
      for (const auto& e : fs::directory_iterator(out)) {
        const std::string leaf = e.path().filename().string();
        EXPECT_TRUE(e.is_regular_file()) << leaf << " is a folder: names are not paths";
        // The user's file, and the merge's own report and ledger.
        if (leaf == "report.pdf" || leaf == ".folinar-merged" || leaf.rfind("ReportFile", 0) == 0) continue;
        EXPECT_EQ(leaf.substr(leaf.size() >= 4 ? leaf.size() - 4 : 0), ".pdf") << leaf;
        EXPECT_NE(leaf[0], '.') << leaf << " is hidden";
        EXPECT_TRUE(QpdfCheck(e.path().string())) << leaf;
      }
    }
  }
  // A hostile name still names its output: the safe form of its last part.
  EXPECT_TRUE(testsupport::FileExists(out + "/notes.pdf")) << Joined(Files(out));
}

// A FIFO where a file is read is refused at once with its reason; the run
// ends (under the deadline of RunFolinar) and says why.
TEST_F(OutputPlaces, FifosAreRefusedNotWaitedOn) {
  const std::string fifo = cfg / "fifo.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string folder = cfg / "in";
  fs::create_directories(folder);
  testsupport::MakePdf(folder + "/a.pdf", 6);
  ASSERT_EQ(mkfifo((folder + "/b.pdf").c_str(), 0600), 0);
  // A document whose own settings name a FIFO as its split profile.
  ASSERT_EQ(testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/naming_fixtures.py",
                              cfg.path(), fifo})
                .status,
            0);
  const std::string profile = cfg / "split.cfs";
  testsupport::WriteFile(profile, Replaced(ProfileNaming(out, ""), R"("TransferBookmarks": { "bool": true })",
                                           R"("TransferBookmarks": { "bool": true },
                                              "UseDocumentSpecificSettings": { "bool": true })"));
  const std::string log = cfg / "run.log";

  struct Case {
    const char* what;
    std::vector<std::string> variables;
    int fails;           // 1: a failure status, 0: success, -1: any status, as long as the run ends
    std::string reason;  // a log line holding this names why
  };
  const std::vector<Case> cases = {
      {"input file",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_INPUT_FILE=" + fifo},
       true,
       "FIFO"},
      {"input folder",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_INPUT_FOLDER=" + folder},
       true,
       "FIFO"},
      {"settings file",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + fifo, "FOLINAR_INPUT_FILE=" + input},
       true,
       "FIFO"},
      {"control file", {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + fifo}, true, "FIFO"},
      {"sequence file", {"FOLINAR=" + fifo}, true, "FIFO"},
      {"profile named by the document",
       {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile, "FOLINAR_INPUT_FILE=" + cfg / "names_profile.pdf"},
       -1,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(log);
    std::vector<std::string> variables = c.variables;
    variables.push_back("FOLINAR_LOG_FILE=" + log);
    auto result = Run(variables);
    ASSERT_NE(result.status, testsupport::kTimedOut);
    if (c.fails == 1) {
      EXPECT_NE(result.status, kDone) << result.err;
    } else if (c.fails == 0) {
      EXPECT_EQ(result.status, kDone) << result.err;
    }
    const std::string text = testsupport::ReadFile(log) + result.err;
    if (!c.reason.empty()) {
      EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    }
  }
  // The folder's regular file was split all the same.
  EXPECT_FALSE(Files(out).empty());
}

// The paths a run writes for people and programs (the run log, the reports)
// are paths of this system, joined with "/" however the inputs were named.
TEST_F(OutputPlaces, WrittenPathsUseTheSystemSeparator) {
  const std::string folder = cfg / "in";
  fs::create_directories(folder);
  testsupport::MakePdf(folder + "/a.pdf", 6);
  const std::string log = cfg / "run.log";
  testsupport::WriteFile(cfg / "split.cfs", ProfileNaming(out, ""));
  testsupport::WriteFile(cfg / "jobs.txt", "report=yes\n<begindoc>\ninputfolder=" + folder + "\noutputfolder=" + out +
                                               "\n>merged.pdf\na.pdf\n<enddoc>\n");
  testsupport::WriteFile(cfg / "empty.cfs", Settings(""));
  const std::vector<std::vector<std::string>> runs = {
      {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + cfg / "split.cfs", "FOLINAR_INPUT_FOLDER=" + folder},
      {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + cfg / "jobs.txt"},
      {"FOLINAR_MODE=SeparateByPageSize", "FOLINAR_CONFIG_FILE=" + cfg / "empty.cfs", "FOLINAR_INPUT_FOLDER=" + folder},
  };
  for (auto variables : runs) {
    variables.push_back("FOLINAR_LOG_FILE=" + log);
    auto result = Run(variables);
    EXPECT_EQ(result.status, kDone) << result.err;
  }
  std::vector<std::string> written = {log};
  for (const std::string& where : {out, home / "Documents"})
    for (const auto& e : fs::recursive_directory_iterator(where)) {
      const std::string ext = e.path().extension().string();
      if (ext == ".htm" || ext == ".csv" || ext == ".xml" || ext == ".txt" || ext == ".log")
        written.push_back(e.path().string());
    }
  EXPECT_GE(written.size(), 2u);
  for (const std::string& file : written) {
    const std::string text = testsupport::ReadFile(file);
    EXPECT_EQ(text.find('\\'), std::string::npos) << file << ":\n" << text;
  }
}

}  // namespace
