// The host program loads the plug-in through dlopen and the real
// handshake, and opens real documents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include <unicode/uvernum.h>

#include "TestSupport.h"
#include "TextMatch.h"

using testsupport::TempDir;

namespace {

class HostProgramTest : public ::testing::Test {
 protected:
  testsupport::CommandResult Folinar(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BinDir() + "/folinar");
    return testsupport::Run(args, {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()});
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  std::string Sample() { return testsupport::SourceDir() + "/examples/sample.pdf"; }
  TempDir home;
};

int QpdfPages(const std::string& file) {
  auto r = testsupport::Run({"qpdf", "--show-npages", file});
  return r.status == 0 || r.status == 3 ? std::stoi(r.out) : -1;
}

TEST_F(HostProgramTest, OpensTheBundledSampleWithThePluginLoaded) {
  auto r = Folinar({"--open", Sample(), "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("sample.pdf: 6 pages"), std::string::npos) << r.out;
  EXPECT_EQ(QpdfPages(Sample()), 6);
  std::string log = HostLog();
  EXPECT_NE(log.find("plug-in CRVT:Folinar loaded from"), std::string::npos) << log;
  EXPECT_NE(log.find("Folinar.api"), std::string::npos) << log;
}

TEST_F(HostProgramTest, CommandLineErrorsAreClear) {
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {{"--frobnicate"}, 2, "unknown argument '--frobnicate'"},
      {{"--open"}, 2, "option --open needs a file"},
      {{"--open", "/nonexistent/file.pdf", "--quit"}, 1, "cannot open /nonexistent/file.pdf: no such file"},
      {{"--menu", "NoSuchItem", "--quit"}, 1, "no enabled menu item named 'NoSuchItem' (--list-menus lists"},
      // A near miss names what was meant; an item there is no document for
      // says it is disabled.
      {{"--menu", "CRVT:automerge", "--quit"}, 1, "did you mean 'CRVT:AutoMerge'"},
      {{"--button", "CRVT:FolinarMergeSimlar", "--quit"}, 1, "did you mean 'CRVT:FolinarMergeSimilar', "},
      {{"--menu", "CRVT:Folinar", "--quit"}, 1, "no enabled menu item named 'CRVT:Folinar': it is disabled now"},
      {{"--plugins", "/nonexistent-folder", "--quit"}, 2, "does not exist"},
      {{"--page", "2", "--quit"}, 2, "option --page needs a document (--open)"},
      {{"--open", Sample(), "--page", "0", "--quit"}, 2, "needs a page number from 1, not '0'"},
      {{"--open", Sample(), "--page", "3x", "--quit"}, 2, "needs a page number from 1, not '3x'"},
      {{"--open", Sample(), "--page", "99999999999", "--quit"}, 2, "not '99999999999'"},
      {{"--open", Sample(), "--page", "7", "--quit"}, 2, "there is no page 7 in " + Sample() + " (6 pages)"},
  };
  for (const auto& c : cases) {
    auto r = Folinar(c.args);
    EXPECT_EQ(r.status, c.status) << c.args[0];
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(HostProgramTest, PageOptionShowsThatPageOfTheLastDocumentOpened) {
  auto r = Folinar({"--open", Sample(), "--open", Sample(), "--page", "6", "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(HostLog().find("showing page 6 of " + Sample()), std::string::npos) << HostLog();
  // The host's own Fit Page item works on the shown document's view, and
  // only with a document.
  r = Folinar({"--open", Sample(), "--menu", "FitPage", "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(HostLog().find("view: fit page"), std::string::npos) << HostLog();
  EXPECT_EQ(Folinar({"--menu", "FitPage", "--quit"}).status, 1);
}

// Opening a document loads none of the libraries only some work needs; a
// run that needs one it cannot load ends naming it, as a missing linked
// library would end it.
TEST_F(HostProgramTest, StartsWithoutTheLibrariesOpenedOnFirstUse) {
  const std::string late = "libicuuc.so." U_ICU_VERSION_SHORT
                           ":libpangocairo-1.0.so.0:libfontconfig.so.1:libharfbuzz-subset.so.0:libpcre.so.3"
                           ":libcurl.so.4:libzip.so.4:libgsf-1.so.114:libtiff.so.6";
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(),
                                  "FOLINAR_MISSING_LIBRARY=" + late};
  std::string program = testsupport::BinDir() + "/folinar";
  auto opened = testsupport::Run({program, "--open", Sample(), "--quit"}, env);
  EXPECT_EQ(opened.status, 0) << opened.err;
  EXPECT_NE(opened.out.find("sample.pdf: 6 pages"), std::string::npos) << opened.out;
  // A menu run readies the dialog font from its file, and its dialogs
  // measure their text without pango or fontconfig: a split answered from
  // a file says and makes what it does with them.
  auto menu = testsupport::Run({program, "--open", Sample(), "--menu", "FitPage", "--quit"}, env);
  EXPECT_EQ(menu.status, 0) << menu.err;
  for (const char* out : {"with", "without"}) {
    std::filesystem::create_directories(home / out);
    testsupport::WriteFile(home / (std::string(out) + ".json"), R"({ "dialogs": [
        { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" },
            { "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDOK" } ] },
        { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
        { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" + home / out + R"(" ] })");
  }
  std::vector<std::string> withEnv = {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path()};
  std::vector<std::string> withoutEnv = withEnv;
  withoutEnv.push_back("FOLINAR_MISSING_LIBRARY=libpangocairo-1.0.so.0:libfontconfig.so.1");
  auto with = testsupport::Run(
      {program, "--open", Sample(), "--menu", "CRVT:Folinar", "--answers", home / "with.json", "--quit"}, withEnv);
  auto without = testsupport::Run(
      {program, "--open", Sample(), "--menu", "CRVT:Folinar", "--answers", home / "without.json", "--quit"},
      withoutEnv);
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(without.status, 0) << without.err;
  EXPECT_NE(without.err.find("Number of documents created: 3"), std::string::npos) << without.err;
  EXPECT_EQ(testsupport::ReplaceAll(without.err, home / "without", "OUT"),
            testsupport::ReplaceAll(with.err, home / "with", "OUT"));
  for (const char* out : {"with", "without"})
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(home / out), std::filesystem::directory_iterator()), 3)
        << out;
}

// A dialog answered from a file is never seen: its paints, clips and icons
// need nothing of the drawing library, and such a run neither loads nor
// maps cairo, yet says and makes what it does with it. A run that draws
// pages (the blank test) still needs it: without it that run ends naming it.
TEST_F(HostProgramTest, DialogRunsFromAnAnswersFileDoWithoutTheDrawingLibrary) {
  const std::string program = testsupport::BinDir() + "/folinar";
  struct Job {
    std::string name;
    std::string menu;
    bool document;  // opens its own copy of the sample (and saves it)
    std::string dialogs;
    std::string made;  // the file whose pages are counted, in the job's folder; empty: the folder's files
    int count;
  } jobs[] = {
      {"split", "CRVT:Folinar", false,
       R"([ { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" },
              { "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "2" }, { "click": "IDOK" } ] },
            { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
            { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ], "folders": [ "@OUT@" ])",
       "", 3},
      {"deltext", "CRVT:FolinarDeletePagesByTextSearch", true,
       R"([ { "dialog": "IDD_FIND_PAGES_WITH_TEXT", "actions": [
              { "set": "IDC_FPT_SEARCH_LIST", "text": "INV-100[12]" }, { "check": "IDC_FPT_USE_REGEX" },
              { "click": "IDOK" } ] },
            { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ])",
       "doc.pdf", 4},
      {"merge", "CRVT:AutoMerge", false,
       R"([ { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [ { "click": "IDC_MD_ADD_FILES" },
              { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": "@OUT@/merged.pdf" },
              { "click": "IDOK" } ] } ], "files": [ [ "@SAMPLE@", "@SAMPLE@" ] ])",
       "merged.pdf", 12},
  };
  for (const Job& job : jobs) {
    std::map<std::string, testsupport::CommandResult> runs;
    for (const std::string side : {"with", "without"}) {
      const std::string out = home / (job.name + "-" + side);
      std::filesystem::create_directories(out);
      std::string dialogs = testsupport::ReplaceAll(job.dialogs, "@OUT@", out);
      testsupport::WriteFile(out + ".json",
                             "{ \"dialogs\": " + testsupport::ReplaceAll(dialogs, "@SAMPLE@", Sample()) + " }");
      std::vector<std::string> args = {program};
      if (job.document) {
        std::filesystem::copy_file(Sample(), out + "/doc.pdf");
        args.insert(args.end(), {"--open", out + "/doc.pdf", "--menu", job.menu, "--menu", "Save"});
      } else if (job.name == "merge") {
        args.insert(args.end(), {"--menu", job.menu});
      } else {
        args.insert(args.end(), {"--open", Sample(), "--menu", job.menu});
      }
      args.insert(args.end(), {"--answers", out + ".json", "--quit"});
      std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home / side, "HOME=" + home / side};
      if (side == "without")
        env.insert(env.end(), {"FOLINAR_MISSING_LIBRARY=libcairo.so.2", "LD_DEBUG=files",
                               "LD_DEBUG_OUTPUT=" + home / (job.name + "-loaded")});
      runs[side] = testsupport::Run(args, env);
      ASSERT_EQ(runs[side].status, 0) << job.name << " " << side << ": " << runs[side].err;
      if (job.made.empty())
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()),
                  job.count)
            << job.name << " " << side;
      else EXPECT_EQ(QpdfPages(out + "/" + job.made), job.count) << job.name << " " << side;
    }
    EXPECT_EQ(testsupport::ReplaceAll(runs["without"].err, home / (job.name + "-without"), "OUT"),
              testsupport::ReplaceAll(runs["with"].err, home / (job.name + "-with"), "OUT"))
        << job.name;
    // What the dynamic loader opened for the run (a file per process).
    std::string loaded;
    for (const auto& e : std::filesystem::directory_iterator(home.path()))
      if (e.path().filename().string().rfind(job.name + "-loaded.", 0) == 0)
        loaded += testsupport::ReadFile(e.path().string());
    EXPECT_NE(loaded.find("libfolinar_platform"), std::string::npos) << job.name << ": the loader said nothing";
    EXPECT_EQ(loaded.find("libcairo"), std::string::npos) << job.name;
  }

  testsupport::WriteFile(home / "blank.json", R"({ "dialogs": [
      { "dialog": "IDD_DELETE_BLANK_PAGES", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_PAGES", "actions": [ { "click": "IDOK" } ] } ] })");
  auto blank = testsupport::Run(
      {program, "--open", Sample(), "--menu", "CRVT:FolinarDeleteBlankPages", "--answers", home / "blank.json",
       "--quit"},
      {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "FOLINAR_MISSING_LIBRARY=libcairo.so.2"});
  EXPECT_EQ(blank.status, 127) << blank.err;
  EXPECT_NE(blank.err.find("cannot load libcairo.so.2"), std::string::npos) << blank.err;
}

TEST_F(HostProgramTest, HelpVersionAndTheQuitMenuItem) {
  auto help = Folinar({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--open FILE"), std::string::npos);
  auto version = Folinar({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(testsupport::RegexSearch(version.out, "^folinar [0-9]+\\.[0-9]+\\.[0-9]+"));
  // Without --quit the host runs until its Quit item is executed.
  auto quit = Folinar({"--menu", "Quit"});
  EXPECT_EQ(quit.status, 0) << quit.err;
}

TEST_F(HostProgramTest, DamagedFilesAreRepairedOrRefusedAsQpdfSees) {
  TempDir dir;
  std::string sample = testsupport::ReadFile(Sample());

  // Wrong cross-reference offsets: repaired, all pages read.
  std::string badXref = sample;
  size_t pos = badXref.rfind("startxref");
  ASSERT_NE(pos, std::string::npos);
  badXref.replace(pos, std::string::npos, "startxref\n99999\n%%EOF\n");
  // Also shift every object by inserting bytes after the header.
  badXref.insert(badXref.find('\n') + 1, "% padding that moves every object\n");
  std::string repairable = dir / "bad-xref.pdf";
  testsupport::WriteFile(repairable, badXref);
  auto r = Folinar({"--open", repairable, "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("6 pages (the file was damaged and has been repaired)"), std::string::npos) << r.out;
  EXPECT_EQ(QpdfPages(repairable), 6);
  EXPECT_EQ(testsupport::ReadFile(repairable), badXref) << "opening must not change the input";

  struct Refused {
    const char* name;
    std::string bytes;
    const char* message;
  } refused[] = {
      {"garbage.pdf", "%PDF-1.7\n" + std::string(2000, '#') + "\n%%EOF\n", "damaged"},
      {"text.pdf", "This is not a PDF document at all.\n", "not a PDF"},
      {"empty.pdf", "", "not a PDF"},
  };
  for (const auto& c : refused) {
    std::string path = dir / c.name;
    testsupport::WriteFile(path, c.bytes);
    auto result = Folinar({"--open", path, "--quit"});
    EXPECT_EQ(result.status, 1) << c.name;
    EXPECT_NE(result.err.find("cannot open " + path), std::string::npos) << result.err;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(testsupport::Run({"qpdf", "--check", path}).status, 0) << "qpdf reads " << c.name;
  }
}

// A protected document asks for its password as a real host does, answered
// from the answers file; the password never reaches a log or the terminal.
// Each is then split through the menu as any open document.
TEST_F(HostProgramTest, ProtectedDocumentsOpenWithTheAnsweredPassword) {
  struct Case {
    const char* name;
    std::vector<std::string> qpdf;  // how qpdf protects it (its passwords follow --encrypt)
  };
  const Case cases[] = {{"rc4", {"--allow-weak-crypto", "--encrypt", "128", "--use-aes=n"}},
                        {"aes256", {"--encrypt", "256"}}};
  const std::string user = "Us3r-secret", owner = "0wner-secret";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = home / (std::string(c.name) + ".pdf");
    std::vector<std::string> qpdf = {"qpdf"};
    for (const std::string& a : c.qpdf) {
      qpdf.push_back(a);
      if (a == "--encrypt") qpdf.insert(qpdf.end(), {user, owner});
    }
    qpdf.insert(qpdf.end(), {"--", Sample(), file});
    ASSERT_EQ(testsupport::Run(qpdf).status, 0);
    std::string out = home / (std::string(c.name) + "-out");
    std::string answers = home / (std::string(c.name) + ".json");
    std::string split = testsupport::ReadFile(testsupport::SourceDir() + "/examples/split-every-2-pages.json");
    split.replace(split.find("\"split-output\""), std::string("\"split-output\"").size(), "\"" + out + "\"");
    split.insert(split.rfind('}'), ", \"passwords\": [\"" + user + "\"]");
    testsupport::WriteFile(answers, split);
    auto r = Folinar({"--open", file, "--answers", answers, "--menu", "CRVT:Folinar", "--quit"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(": 6 pages"), std::string::npos) << r.out;
    for (int part = 1; part <= 3; ++part) {
      std::string name = out + "/" + c.name + "-part-" + std::to_string(part) + ".pdf";
      EXPECT_EQ(QpdfPages(name), 2) << name << "\n" << r.err;
    }
    std::string logs = r.out + r.err + HostLog() + testsupport::ReadFile(home / "Corvantis/Folinar/Folinar.log");
    EXPECT_NE(logs.find("password asked for " + file + ": answered"), std::string::npos) << logs;
    EXPECT_EQ(logs.find(user), std::string::npos) << logs;

    // A wrong password, and none at all: refused with the reason, status 1.
    struct Refusal {
      const char* answers;
      const char* reason;
    };
    for (const Refusal& bad : {Refusal{R"({"passwords": ["not-it"]})", "The password given for it is not right."},
                               Refusal{R"({})", "No password was given for it."}}) {
      testsupport::WriteFile(answers, bad.answers);
      auto refused = Folinar({"--open", file, "--answers", answers, "--quit"});
      EXPECT_EQ(refused.status, 1);
      EXPECT_NE(refused.err.find("cannot open " + file + ": The document is protected by a password. " + bad.reason),
                std::string::npos)
          << refused.err;
      EXPECT_EQ((refused.err + HostLog()).find("not-it"), std::string::npos);
    }
  }
}

// A catalog without a page tree opens (the engine finds the catalog) and
// then fails on its page count: refused with status 1 and its reason, not
// a crash from releasing the path twice.
TEST_F(HostProgramTest, ACatalogWithoutPagesIsRefused) {
  TempDir dir;
  auto made = testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/hostile_fixtures.py",
                                dir.path(), "no-pages"});
  ASSERT_EQ(made.status, 0) << made.err;
  std::string path = dir / "no-pages.pdf";
  auto r = Folinar({"--open", path, "--quit"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("cannot open " + path + ": "), std::string::npos) << r.err;
}

// Runs that fail end with their own status and a message naming the cause;
// the same runs with what they need end 0. The items after a failed one do
// not run (a SaveAs there would take the answer meant for another step).
TEST_F(HostProgramTest, FailedRunsEndWithTheirStatusAndCause) {
  TempDir dir;
  std::string plain = dir / "plain.pdf";
  testsupport::MakePdf(plain, 4);
  std::string blocker = dir / "blocker";
  testsupport::WriteFile(blocker, "a file where a folder should be");
  auto split = [&](const std::string& folder, const std::string& extra) {
    return R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ )" +
           extra + R"(
          { "click": "IDC_SS_BROWSE" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
      "folders": [ ")" +
           folder + R"(" ], "files": [ ")" + std::string(dir / "saved.pdf") + R"(" ] })";
  };
  const std::string equal = R"({ "click": "IDC_SS_MODE_EQUAL" }, { "set": "IDC_SS_PAGES_EACH", "text": "2" },)";
  struct Case {
    const char* what;
    std::string document, answers;
    int status;
    std::vector<std::string> messages;
  } cases[] = {
      {"the split of the README", Sample(), split(dir / "out", equal), 0, {}},
      {"the output folder is a file",
       Sample(),
       split(blocker, equal),
       6,
       {"Operation did not complete successfully.", "Output that could not be written: " + blocker + "/",
        "menu item 'CRVT:Folinar' failed (status 6)"}},
      {"no control of that name",
       Sample(),
       split(dir / "out2", R"({ "click": "IDC_NO_SUCH_CONTROL" },)"),
       6,
       {"IDD_SPLIT_SETTINGS", "no control is named \"IDC_NO_SUCH_CONTROL\""}},
      {"no such item in a list",
       Sample(),
       split(dir / "out3",
             R"({ "click": "IDC_SS_MODE_SEPARATORS" }, { "select": "IDC_SS_SEPARATOR", "text": "Nothing like it" },)"),
       6,
       {"IDD_SPLIT_SETTINGS", "IDC_SS_SEPARATOR", "no item \"Nothing like it\"; its items are \""}},
      {"a disabled control",
       Sample(),
       split(dir / "out4", R"({ "click": "IDC_SS_MODE_EQUAL" }, { "select": "IDC_SS_SEPARATOR", "index": 0 },)"),
       6,
       {"IDC_SS_SEPARATOR", "the control is disabled"}},
      // The dialog refuses bookmark levels for a document without bookmarks:
      // its OK is disabled, and the answer that clicks it cannot be done.
      {"nothing to split by",
       plain,
       split(dir / "out5", R"({ "click": "IDC_SS_MODE_BOOKMARKS" },)"),
       6,
       {"cannot be split by bookmark levels", "control IDOK does not take \"click\": the control is disabled",
        "failed (status 6)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string answers = dir / "answers.json";
    testsupport::WriteFile(answers, c.answers);
    std::filesystem::remove(dir / "saved.pdf");
    auto r =
        Folinar({"--open", c.document, "--menu", "CRVT:Folinar", "--menu", "SaveAs", "--answers", answers, "--quit"});
    EXPECT_EQ(r.status, c.status) << r.err;
    for (const auto& m : c.messages) EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
    // SaveAs runs only after a split that went well.
    EXPECT_EQ(testsupport::FileExists(dir / "saved.pdf"), c.status == 0) << r.err;
  }
  // A folder that refuses files, and a missing one that cannot be made in
  // it: the split fails and names the output it could not write.
  const std::string locked = dir / "locked";
  std::filesystem::create_directories(locked);
  const bool root = geteuid() == 0;
  // Root is refused only by an immutable folder, where chattr works.
  const bool lockable = root ? testsupport::Run({"chattr", "+i", locked}).status == 0 : true;
  if (!root)
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  for (const std::string& folder : {locked, locked + "/missing"}) {
    if (!lockable) break;
    SCOPED_TRACE(folder);
    testsupport::WriteFile(dir / "answers.json", split(folder, equal));
    auto r = Folinar({"--open", Sample(), "--menu", "CRVT:Folinar", "--answers", dir / "answers.json", "--quit"});
    EXPECT_EQ(r.status, 6) << r.err;
    for (const std::string& m :
         {std::string("Operation did not complete successfully."), "Output that could not be written: " + folder + "/"})
      EXPECT_NE(r.err.find(m), std::string::npos) << m << "\n" << r.err;
  }
  if (root && lockable) testsupport::Run({"chattr", "-i", locked});
  else std::filesystem::permissions(locked, std::filesystem::perms::owner_all);
  // A host item that fails: a save into a folder that is not there.
  testsupport::WriteFile(dir / "answers.json",
                         R"({ "files": [ ")" + std::string(dir / "no/such/folder/x.pdf") + R"(" ] })");
  auto saved = Folinar({"--open", plain, "--menu", "SaveAs", "--answers", dir / "answers.json", "--quit"});
  EXPECT_EQ(saved.status, 6) << saved.err;
  EXPECT_NE(saved.err.find("The document could not be saved to " + dir / "no/such/folder/x.pdf"), std::string::npos)
      << saved.err;
  int parts = 0, pages = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "out")) parts += 1, pages += QpdfPages(e.path());
  EXPECT_EQ(parts, 3);
  EXPECT_EQ(pages, 6);
}

}  // namespace
