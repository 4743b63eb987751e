// What a run's end says, through the host program as a user or a script
// meets it: a menu item that refused its control file, a damaged file whose
// repair lost pages, outputs whose e-mail did not go out, the Delete Page
// Ranges command's list as its manual gives it. Each ends with its own
// documented status and says why; outputs are checked with qpdf and
// pdftotext, and the inputs are unchanged.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <regex>
#include <stdexcept>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

// The host program's statuses of its own.
constexpr int kMenuItemFailed = 6, kPagesLost = 7;

using testsupport::Contains;

class StatusRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }
  std::string Input(const std::string& file) {
    inputs[file] = testsupport::ReadFile(file);
    return file;
  }
  // The host program with these arguments and answers, its user folders in
  // `home`, ended at the tests' wait limit.
  testsupport::CommandResult Folinar(std::vector<std::string> args, const std::string& answers) {
    return commandmode::RunHostAnswered(home.path(), std::move(args),
                                        dir / ("answers" + std::to_string(++runs) + ".json"), answers);
  }
  std::string HostLog() { return testsupport::ReadFile(home / "Corvantis/Folinar/folinar-host.log"); }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }

  TempDir dir, home;
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

std::vector<std::string> PdfNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& name : Files(folder))
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".pdf") == 0) names.push_back(name);
  return names;
}

// ---- a control file that fails its check ------------------------------------

TEST_F(StatusRoad, AControlFileThatFailsItsCheckFailsTheMenuItemAndWritesNothing) {
  const std::string in = Folder("in"), out = Folder("out");
  Input(testsupport::MakePdf(in + "/a.pdf", 2));
  const std::string control = Input(dir / "jobs.txt");
  testsupport::WriteFile(control,
                         "inputfolder=" + in + "\r\noutputfolder=" + out + "\r\n>Both.pdf, a.pdf, gone.pdf\r\n");
  inputs[control] = testsupport::ReadFile(control);
  const std::string missing = "File " + in + "/gone.pdf does not exist.";

  auto r = Folinar({"--menu", "CRVT:AutoMergeControl"}, R"({ "dialogs": [
      { "dialog": "IDD_MERGE_CONTROL_FILE", "actions": [ { "click": "IDC_MCF_SELECT" }, { "click": "IDOK" } ] } ],
    "files": [ [")" + control + R"("] ] })");
  EXPECT_EQ(r.status, kMenuItemFailed) << r.err;
  EXPECT_TRUE(Contains(r.err, "alert: line 3: ") && Contains(r.err, missing)) << r.err;
  EXPECT_TRUE(Contains(r.err, "menu item 'CRVT:AutoMergeControl' failed (status 6)")) << r.err;
  EXPECT_TRUE(Contains(HostLog(), missing)) << HostLog();
  EXPECT_EQ(Files(out), std::vector<std::string>{}) << "no job ran";

  // The command mode refuses the same file before any job, as nothing
  // could run.
  auto batch = RunFolinar(home.path(), {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
                                        "FOLINAR_LOG_FILE=" + dir / "run.log"});
  EXPECT_EQ(batch.status, kNothingRan) << batch.err;
  EXPECT_TRUE(Has(LogLines(dir / "run.log"), "line 3: \"gone.pdf\": " + missing)) << Joined(LogLines(dir / "run.log"));
  EXPECT_EQ(Files(out), std::vector<std::string>{});
}

// ---- pages a repair could not read --------------------------------------------

// A 10-page document cut short after page `kept`: its page tree still lists
// the 10 pages, but the later ones are gone with the file's end.
std::string CutFile(const std::string& path, int kept) {
  auto made =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/cut_file_fixtures.py", path,
                        "10", std::to_string(kept)});
  EXPECT_EQ(made.status, 0) << made.err;
  return path;
}

// The pages of each PDF file of a folder as pdftotext reads their first
// words, the files' pages sorted; each file sound for qpdf.
std::vector<std::string> PagesOf(const std::string& folder) {
  std::vector<std::string> pages;
  for (const auto& name : Files(folder)) {
    if (name.size() < 4 || name.compare(name.size() - 4, 4, ".pdf") != 0) continue;
    EXPECT_TRUE(QpdfCheck(folder + "/" + name)) << name;
    pages.push_back(testsupport::FirstWordsOfPages(folder + "/" + name));
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}
using Pages = std::vector<std::string>;

TEST_F(StatusRoad, PagesARepairCouldNotReadAreSaidAndEndTheRunWithTheirStatus) {
  const std::string cut = Input(CutFile(dir / "cut.pdf", 6));
  const std::string said = "cut.pdf: 6 of 10 pages could be read";

  // The menu's split of the open document: the six pages read are split,
  // the console and the host log say what is missing.
  const std::string menuOut = Folder("menu");
  auto r = Folinar({"--open", cut, "--menu", "CRVT:Folinar"}, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [ { "click": "IDC_SS_BROWSE" }, { "click": "IDC_SS_MODE_EQUAL" },
        { "set": "IDC_SS_PAGES_EACH", "text": "4" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "folders": [ ")" + menuOut + R"(" ] })");
  EXPECT_EQ(r.status, kPagesLost) << r.err;
  EXPECT_TRUE(Contains(r.err, "folinar: " + cut + ": 6 of 10 pages could be read")) << r.err;
  EXPECT_TRUE(Contains(
      r.out, "Opened " + cut + ": 6 pages (the file was damaged and has been repaired; 6 of 10 pages could be read)"))
      << r.out;
  EXPECT_TRUE(Contains(HostLog(), said)) << HostLog();
  EXPECT_EQ(PagesOf(menuOut), (Pages{"Page Page", "Page Page Page Page"}));
  std::string text;
  for (const auto& name : Files(menuOut)) text += Text(menuOut + "/" + name);
  for (int page = 1; page <= 6; ++page) EXPECT_TRUE(Contains(text, "Page " + std::to_string(page) + "\n")) << text;
  EXPECT_FALSE(Contains(text, "Page 7")) << text;

  // The command mode: the run log says it after the repair, the outputs
  // stay, and the status is the same.
  const std::string batchOut = Folder("batch");
  const std::string profile = dir / "split.cfs";
  testsupport::WriteFile(profile, Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                           batchOut + R"(" } } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 3 } } } } })"));
  const std::string runLog = dir / "run.log";
  auto batch = RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                        "FOLINAR_INPUT_FILE=" + cut, "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(batch.status, kPagesLost) << batch.err;
  auto lines = LogLines(runLog);
  EXPECT_TRUE(Has(lines, "Input file was damaged and has been repaired: " + cut)) << Joined(lines);
  EXPECT_TRUE(Has(lines, "Pages lost in the repair: 6 of 10 pages could be read")) << Joined(lines);
  EXPECT_TRUE(Contains(batch.err, said)) << batch.err;
  EXPECT_EQ(PagesOf(batchOut), (Pages{"Page Page Page", "Page Page Page"}));

  // A file repaired without a loss (its end is there, only its
  // cross-reference table is not) ends as usual.
  const std::string whole = Input(CutFile(dir / "whole.pdf", 10));
  const std::string wholeOut = Folder("whole");
  testsupport::WriteFile(profile, Replaced(testsupport::ReadFile(profile), batchOut, wholeOut));
  fs::remove(runLog);
  auto fine = RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                       "FOLINAR_INPUT_FILE=" + whole, "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(fine.status, kDone) << fine.err;
  EXPECT_TRUE(Has(LogLines(runLog), "Input file was damaged and has been repaired: " + whole));
  EXPECT_FALSE(Contains(fine.err, "could be read")) << fine.err;
  EXPECT_EQ(PagesOf(wholeOut), (Pages{"Page", "Page Page Page", "Page Page Page", "Page Page Page"}));

  // A failure beside the loss says more: it wins.
  const std::string folder = Folder("mixed");
  fs::copy_file(cut, folder + "/cut.pdf");
  testsupport::WriteFile(folder + "/broken.pdf", "%PDF-1.4\nnothing of a PDF\n");
  fs::remove(runLog);
  auto mixed = RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + profile,
                                        "FOLINAR_INPUT_FOLDER=" + folder, "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(mixed.status, kFailed) << mixed.err;
  EXPECT_TRUE(Has(LogLines(runLog), "Pages lost in the repair: 6 of 10 pages could be read"))
      << Joined(LogLines(runLog));
}

// ---- e-mail that does not go out ---------------------------------------------

// A plain-text SMTP server on 127.0.0.1 that takes every message up to its
// data and then refuses it, "554 Transaction failed"; it counts the
// refusals in refused.txt and stops when the file "stop" appears (or at
// the tests' wait limit).
class RefusingServer {
 public:
  explicit RefusingServer(const std::string& folder) : folder_(folder) {
    testsupport::WriteFile(folder + "/server.py",
                           "import sys, os, time, socket\n"
                           "from aiosmtpd.controller import Controller\n"
                           "out = sys.argv[1]\n"
                           "class H:\n"
                           "    async def handle_DATA(self, server, session, envelope):\n"
                           "        with open(out + '/refused.txt', 'a') as f: f.write('x')\n"
                           "        return '554 Transaction failed'\n"
                           "s = socket.socket(); s.bind(('127.0.0.1', 0)); port = s.getsockname()[1]; s.close()\n"
                           "c = Controller(H(), hostname='127.0.0.1', port=port)\n"
                           "c.start()\n"
                           "print(port, flush=True)\n"
                           "end = time.time() + float(sys.argv[2])\n"
                           "while not os.path.exists(out + '/stop') and time.time() < end: time.sleep(0.05)\n"
                           "c.stop()\n");
    const std::string command = testsupport::Python() + " " + folder + "/server.py " + folder + " " +
                                std::to_string(testsupport::WaitLimitSeconds());
    pipe_ = popen(command.c_str(), "r");
    if (!pipe_) throw std::runtime_error("no server");
    char line[32] = {};
    if (!fgets(line, sizeof line, pipe_)) throw std::runtime_error("the server did not start");
    port_ = std::atoi(line);
  }
  ~RefusingServer() {
    testsupport::WriteFile(folder_ + "/stop", "");
    if (pipe_) pclose(pipe_);
  }
  int port() const { return port_; }
  size_t refused() const { return testsupport::ReadFile(folder_ + "/refused.txt").size(); }

 private:
  std::string folder_;
  FILE* pipe_ = nullptr;
  int port_ = 0;
};

// A port of 127.0.0.1 where nothing listens: bound, read and closed.
int ClosedPort() {
  int s = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::getsockname(s, reinterpret_cast<sockaddr*>(&address), &size) != 0)
    throw std::runtime_error("no port");
  ::close(s);
  return ntohs(address.sin_port);
}

class MailRoad : public StatusRoad {
 protected:
  // The mail settings of the profile: plain text to 127.0.0.1 at the port.
  void MailTo(int port) {
    fs::create_directories(home / "Corvantis/Folinar");
    testsupport::WriteFile(home / "Corvantis/Folinar/Profile.ini",
                           "[Mail]\nFrom=Records <records@example.org>\nSmtpServer=127.0.0.1\nSmtpSecurity=none\n"
                           "SmtpPort=" +
                               std::to_string(port) + "\nSmtpTimeout=20\n");
  }
  // A split profile for the command mode: pages 1-2 into one output that is
  // sent to `to`, with a copy to `cc` when one is given (JSON texts).
  std::string MailProfile(const std::string& out, const std::string& to, const std::string& cc = "",
                          bool review = false) {
    const std::string path = dir / "mail.cfs";
    testsupport::WriteFile(path, Settings(R"("SplitMode": { "int": 2 }, "Settings": { "cab": {
        "SecuritySettings": { "cab": {} },
        "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                                          out + R"(" } } },
        "OutputSettings": { "cab": {} } } },
      "NumOutputFiles": { "int": 1 },
      "Doc0": { "cab": { "TitleW": { "text": "Mailed" }, "NumRanges": { "int": 1 },
        "Range0": { "cab": { "StartPage": { "int": 0 }, "NumPages": { "int": 2 }, "FirstPage": { "int": 0 },
          "LastPage": { "int": 1 }, "NumActualPages": { "int": 2 }, "Step": { "int": 1 },
          "Query": { "cab": { "FirstPageQuery": { "cab": {} }, "LastPageQuery": { "cab": {} } } } } },
        "Properties": { "cab": { "NumItems": { "int": )" +
                                          std::string(cc.empty() ? "6" : "8") + R"( },
          "0": { "text": "email:enable" }, "1": { "text": "yes" },
          "2": { "text": "email:gui" }, "3": { "text": ")" +
                                          std::string(review ? "yes" : "no") + R"(" },
          )" + (cc.empty() ? "" : R"("6": { "text": "email:cc" }, "7": { "text": )" + cc + " },") +
                                          R"(
          "4": { "text": "email:to" }, "5": { "text": )" +
                                          to + R"( } } } } })"));
    return path;
  }
};

TEST_F(MailRoad, AMessageThatDoesNotGoOutFailsTheSplitAndTheOutputsStay) {
  const std::string input = Input(MakeWordsPdf(dir / "in.pdf", {"Alpha", "Beta", "Gamma"}));
  RefusingServer server(Folder("server"));
  const int closed = ClosedPort();
  struct Case {
    const char* what;
    int port;
    std::string to;       // as a JSON text
    std::string reason;   // what the log says after "was not sent: "
    size_t refusals;      // messages the server saw and refused
    std::string cc = "";  // as a JSON text, none when empty
  } cases[] = {
      {"a server that refuses after DATA", server.port(), R"("boss@example.org")",
       "the mail server 127.0.0.1:" + std::to_string(server.port()) + " answered: 554 Transaction failed", 1},
      {"a server that cannot be reached", closed, R"("boss@example.org")",
       "the mail server 127.0.0.1:" + std::to_string(closed) + ": ", 0},
      {"a To with a line break", server.port(), R"("boss@example.org\r\nBcc: spy@example.org")",
       "its To, Cc or Bcc holds a line break.", 0},
      {"a To with a bare line feed", server.port(), R"("boss@example.org\nBcc: spy@example.org")",
       "its To, Cc or Bcc holds a line break.", 0},
      {"a Cc with a line break", server.port(), R"("boss@example.org")", "its To, Cc or Bcc holds a line break.", 0,
       R"("clerk@example.org\r\nBcc: spy@example.org")"},
      {"a Cc with a line break at its end", server.port(), R"("boss@example.org")",
       "its To, Cc or Bcc holds a line break.", 0, R"("clerk@example.org\r\n")"},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MailTo(c.port);
    const std::string out = Folder("out" + std::to_string(++run));
    const std::string runLog = dir / ("run" + std::to_string(run) + ".log");
    const size_t refusedBefore = server.refused();
    auto r = RunFolinar(home.path(), {"FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + MailProfile(out, c.to, c.cc),
                                      "FOLINAR_INPUT_FILE=" + input, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(r.status, kFailed) << r.err;
    // The output is whole and stays; the log and the split's error log name
    // the message and why it did not go out.
    const std::vector<std::string> pdfs = PdfNames(out);
    ASSERT_EQ(pdfs.size(), 1u) << Joined(Files(out));
    const std::string output = pdfs[0];
    EXPECT_TRUE(QpdfCheck(out + "/" + output));
    EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/" + output), "Alpha Beta");
    const std::string log = Joined(LogLines(runLog));
    EXPECT_TRUE(Contains(log, "E-mail failed: E-mail of " + output + " was not sent: " + c.reason)) << log;
    EXPECT_TRUE(Contains(testsupport::ReadFile(out + "/in_split_errors.txt"), "was not sent: " + c.reason))
        << testsupport::ReadFile(out + "/in_split_errors.txt");
    // A To with a line break went nowhere.
    EXPECT_EQ(server.refused() - refusedBefore, c.refusals);
  }

  // The menu item: the alert names the server's answer, the results do not
  // say "Operation completed successfully.", the item fails.
  MailTo(server.port());
  const std::string out = Folder("menu");
  auto r = Folinar({"--open", input, "--menu", "CRVT:Folinar"}, R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [
        { "click": "IDC_SS_MODE_MANUAL" }, { "click": "IDC_SS_BROWSE" }, { "set": "IDC_SS_BASE_NAME", "text": "Part" },
        { "click": "IDC_SS_ADD_DOCUMENT" }, { "select": "IDC_SS_TREE", "text": "Document 1" },
        { "rightClick": "IDC_SS_TREE" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_ENTER_PAGE_RANGES", "actions": [ { "set": "IDC_PAGE_RANGES", "text": "2-3" }, { "click": "IDOK" } ] },
      { "dialog": "Document Properties", "actions": [
        { "select": "AFX_IDC_TAB_CONTROL", "text": "Email Options" },
        { "click": "IDC_PE_ENABLED" }, { "set": "IDC_PE_TO", "text": "boss@example.org" },
        { "set": "IDC_PE_SUBJECT", "text": "Part two" }, { "check": "IDC_PE_CONFIRM", "state": false }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "menus": [ "Properties..." ],
    "folders": [ ")" + out + R"(" ] })");
  EXPECT_EQ(r.status, kMenuItemFailed) << r.err;
  const std::string reason =
      "was not sent: the mail server 127.0.0.1:" + std::to_string(server.port()) + " answered: 554 Transaction failed";
  EXPECT_TRUE(Contains(r.err, "alert: Operation did not complete successfully.")) << r.err;
  EXPECT_TRUE(Contains(r.err, "E-mail of inPart.pdf " + reason)) << r.err;
  EXPECT_FALSE(Contains(HostLog(), "Operation completed successfully.")) << HostLog();
  EXPECT_EQ(PdfNames(out), std::vector<std::string>{"inPart.pdf"});
  EXPECT_TRUE(QpdfCheck(out + "/inPart.pdf"));
  EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/inPart.pdf"), "Beta Gamma");
}

// Without a mail interface (a plug-in laid beside Folinar takes it away
// when the host has started, as on a machine that has none), and without a
// To address, an e-mail asked for is not sent and that is said like any
// other message not sent: the split fails, the log and its error log name
// each message and why, the outputs stay. A message for review goes out
// when the review is answered Yes, and one answered No is no failure.
// Messages go to the outbox (no server).
TEST_F(MailRoad, MailNotSentForWantOfTheInterfaceOrOfAToAddressFailsTheSplit) {
  const std::string input = Input(MakeWordsPdf(dir / "in.pdf", {"Alpha", "Beta", "Gamma"}));
  const std::string outbox = Folder("outbox");
  fs::create_directories(home / "Corvantis/Folinar");
  testsupport::WriteFile(home / "Corvantis/Folinar/Profile.ini",
                         "[Mail]\nFrom=Records <records@example.org>\nOutbox=" + outbox + "\n");
  // The program's folder as it is, with the plug-in that takes the mail
  // interface away beside Folinar's.
  const std::string noMail = Folder("no-mail");
  for (const auto& entry : fs::directory_iterator(testsupport::BinDir()))
    fs::create_symlink(entry.path(), noMail + "/" + entry.path().filename().string());
  fs::create_symlink(FOLINAR_NOMAIL_PLUGIN, noMail + "/NoMail.api");
  auto messages = [&] {
    size_t n = 0;
    for (const auto& name : Files(outbox)) n += name.size() > 4 && name.compare(name.size() - 4, 4, ".eml") == 0;
    return n;
  };

  struct Case {
    const char* what;
    bool withoutMail;
    std::string to;  // as a JSON text
    bool review;     // email:gui; nobody answers, so No
    int status;
    std::string reason;  // after "was not sent: "; empty when nothing failed
  } cases[] = {
      {"no mail interface", true, R"("boss@example.org")", false, kFailed,
       "the mail interface MAPI32.DLL is not available."},
      {"no mail interface, for review", true, R"("boss@example.org")", true, kFailed,
       "the mail interface MAPI32.DLL is not available."},
      {"no To address", false, R"("")", false, kFailed, "there is no To address."},
      {"no To address, for review", false, R"("")", true, kFailed, "there is no To address."},
      {"a review answered No", false, R"("boss@example.org")", true, kDone, ""},
      {"sent", false, R"("boss@example.org")", false, kDone, ""},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string out = Folder("out" + std::to_string(++run));
    const std::string runLog = dir / ("run" + std::to_string(run) + ".log");
    const size_t before = messages();
    std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
    if (c.withoutMail) argv = {noMail + "/folinar", "--plugins", noMail};
    auto r = testsupport::Run(testsupport::UnderLimit(argv),
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                               "XDG_DOCUMENTS_DIR=" + home / "Documents", "FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split",
                               "FOLINAR_CONFIG_FILE=" + MailProfile(out, c.to, "", c.review),
                               "FOLINAR_INPUT_FILE=" + input, "FOLINAR_LOG_FILE=" + runLog});
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::vector<std::string> pdfs = PdfNames(out);
    ASSERT_EQ(pdfs.size(), 1u) << Joined(Files(out));
    EXPECT_TRUE(QpdfCheck(out + "/" + pdfs[0]));
    EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/" + pdfs[0]), "Alpha Beta");
    const std::string log = Joined(LogLines(runLog));
    const std::string errors = out + "/in_split_errors.txt";
    if (c.reason.empty()) {
      EXPECT_FALSE(Contains(log, "E-mail failed")) << log;
      EXPECT_FALSE(fs::exists(errors));
      EXPECT_EQ(messages() - before, c.review ? 0u : 1u) << "the review's No cancels the message";
      continue;
    }
    EXPECT_TRUE(Contains(log, "E-mail failed: E-mail of " + pdfs[0] + " was not sent: " + c.reason)) << log;
    EXPECT_TRUE(Contains(r.err, "E-mail of " + pdfs[0] + " was not sent: " + c.reason)) << r.err;
    EXPECT_TRUE(Contains(testsupport::ReadFile(errors), "was not sent: " + c.reason)) << testsupport::ReadFile(errors);
    EXPECT_EQ(messages(), before) << "nothing went out";
  }

  // The menu item: the alert names the message and why, the item fails;
  // and a review answered Yes sends the message. Each run in user folders
  // of its own (the split dialog keeps the documents it was given), with
  // the same mail settings.
  struct MenuCase {
    const char* what;
    bool withoutMail, review;
    int status;
    size_t sent;
  } menuCases[] = {
      {"no mail interface", true, false, kMenuItemFailed, 0},
      {"a review answered Yes", false, true, 0, 1},
  };
  for (const MenuCase& c : menuCases) {
    SCOPED_TRACE(std::string("menu: ") + c.what);
    const std::string out = Folder("menu" + std::to_string(++run));
    const size_t before = messages();
    std::vector<std::string> args = {"--open", input, "--menu", "CRVT:Folinar"};
    if (c.withoutMail) args.insert(args.begin(), {"--plugins", noMail});
    TempDir user;
    fs::create_directories(user / "Corvantis/Folinar");
    fs::copy_file(home / "Corvantis/Folinar/Profile.ini", user / "Corvantis/Folinar/Profile.ini");
    auto r = commandmode::RunHostAnswered(user.path(), args, dir / ("answers" + std::to_string(run) + ".json"),
                                          R"({ "dialogs": [
      { "dialog": "IDD_SPLIT_SETTINGS", "actions": [
        { "click": "IDC_SS_MODE_MANUAL" }, { "click": "IDC_SS_BROWSE" }, { "set": "IDC_SS_BASE_NAME", "text": "Part" },
        { "click": "IDC_SS_ADD_DOCUMENT" }, { "select": "IDC_SS_TREE", "text": "Document 1" },
        { "rightClick": "IDC_SS_TREE" }, { "click": "IDOK" } ] },
      { "dialog": "IDD_ENTER_PAGE_RANGES", "actions": [ { "set": "IDC_PAGE_RANGES", "text": "2-3" }, { "click": "IDOK" } ] },
      { "dialog": "Document Properties", "actions": [
        { "select": "AFX_IDC_TAB_CONTROL", "text": "Email Options" },
        { "click": "IDC_PE_ENABLED" }, { "set": "IDC_PE_TO", "text": "boss@example.org" },
        { "set": "IDC_PE_SUBJECT", "text": "Part two" }, { "check": "IDC_PE_CONFIRM", "state": )" +
                                              std::string(c.review ? "true" : "false") + R"( }, { "click": "IDOK" } ] },
      { "dialog": "IDD_SELECT_INPUT_TYPE", "actions": [ { "click": "IDOK" } ] },
      { "dialog": "IDD_SPLIT_RESULTS", "actions": [ { "click": "IDOK" } ] } ],
    "menus": [ "Properties..." ],
    "messages": [ { "answer": "IDYES", "contains": "Send this message?" } ],
    "folders": [ ")" + out + R"(" ] })");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_EQ(PdfNames(out), std::vector<std::string>{"inPart.pdf"});
    EXPECT_EQ(testsupport::FirstWordsOfPages(out + "/inPart.pdf"), "Beta Gamma");
    EXPECT_EQ(messages() - before, c.sent);
    if (c.status == kMenuItemFailed) {
      EXPECT_TRUE(Contains(r.err, "alert: Operation did not complete successfully.")) << r.err;
      EXPECT_TRUE(Contains(r.err, "E-mail of inPart.pdf was not sent: the mail interface MAPI32.DLL is not available."))
          << r.err;
    } else {
      EXPECT_TRUE(Contains(r.err, "Send this message?")) << r.err;
      EXPECT_FALSE(Contains(r.err, "was not sent")) << r.err;
    }
  }
}

// ---- Delete Page Ranges' list as its manual gives it ---------------------------

// The forms the manual's row for "Delete Page Ranges" gives for its
// parameter: the texts in backquotes of its second column, accepted before
// "Not accepted:", refused after it.
void ManualRangeForms(std::vector<std::string>& accepted, std::vector<std::string>& refused) {
  const std::string manual = testsupport::ReadFile(testsupport::SourceDir() + "/docs/batch-commands.md");
  const std::string start = "\n| Delete Page Ranges | ";
  const size_t row = manual.find(start);
  ASSERT_NE(row, std::string::npos);
  const size_t from = row + start.size();
  const std::string cell = manual.substr(from, manual.find(" | ", from) - from);
  const size_t cut = std::min(cell.find("Not accepted:"), cell.size());
  const std::regex quoted("`([^`]+)`");
  for (auto [part, out] : {std::pair{cell.substr(0, cut), &accepted}, std::pair{cell.substr(cut), &refused}})
    for (std::sregex_iterator m(part.begin(), part.end(), quoted), stop; m != stop; ++m)
      if ((*m)[1] != "Ranges" && (*m)[1] != "-") out->push_back((*m)[1]);
}

TEST_F(StatusRoad, DeletePageRangesRunsEveryFormItsManualAcceptsAndRefusesTheOthers) {
  std::vector<std::string> accepted, refused;
  ManualRangeForms(accepted, refused);
  ASSERT_FALSE(accepted.empty());
  // Ten pages; page 4 is the destination "Destination" and the bookmark
  // "Bookmark", page 6 is labelled "Label".
  const std::string made = dir / "made.pdf", input = dir / "ten.pdf";
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import sys\n"
                             "from reportlab.pdfgen import canvas\n"
                             "c = canvas.Canvas(sys.argv[1])\n"
                             "c.addPageLabel(0, style='ARABIC')\n"
                             "c.addPageLabel(5, prefix='Label')\n"
                             "c.addPageLabel(6, style='ARABIC', start=7)\n"
                             "for i in range(10):\n"
                             "    c.drawString(72, 700, 'P%d' % (i + 1))\n"
                             "    if i == 3:\n"
                             "        c.bookmarkPage('Destination'); c.addOutlineEntry('Bookmark', 'Destination')\n"
                             "    c.showPage()\n"
                             "c.save()\n",
                             made});
  ASSERT_EQ(r.status, 0) << r.err;
  // The destination goes into the name tree ("Dests" of "Names").
  testsupport::WriteFile(dir / "name.js",
                         "var doc = new PDFDocument(scriptArgs[0]);\n"
                         "var dest = doc.newArray();\n"
                         "dest.push(doc.findPage(3)); dest.push(doc.newName('XYZ'));\n"
                         "dest.push(null); dest.push(null); dest.push(null);\n"
                         "var list = doc.newArray(); list.push(doc.newString('Destination')); list.push(dest);\n"
                         "var tree = doc.newDictionary(); tree.put('Names', list);\n"
                         "var names = doc.newDictionary(); names.put('Dests', tree);\n"
                         "doc.getTrailer().get('Root').put('Names', names);\n"
                         "doc.save(scriptArgs[1], 'compress');\n");
  r = testsupport::Run({"mutool", "run", dir / "name.js", made, input});
  ASSERT_EQ(r.status, 0) << r.err;
  Input(input);
  ASSERT_TRUE(Contains(testsupport::Run({"qpdf", "--json", "--json-key=pagelabels", input}).out, "Label"));
  ASSERT_TRUE(
      Contains(testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/describe_links.py",
                                 input, "--names"})
                   .out,
               "dest Destination@4"));

  const std::string out = Folder("out");
  int run = 0;
  auto play = [&](const std::string& ranges) {
    const std::string sequence = dir / ("delete" + std::to_string(++run) + ".sequ");
    std::string json = ranges;
    testsupport::WriteFile(sequence, Settings(R"(
      "Commands": { "cab": { "0": { "cab": { "HandlerName": { "atom": "CRVT_Folinar_DeletePageRanges" },
        "Params": { "cab": { "Ranges": { "text": ")" +
                                              json + R"(" } } }, "Config": { "cab": {} } } } } },
      "Input": { "cab": { "FileVariation": { "int": 0 }, "PreselectedFilesPaths": { "cab": {
        "0": { "cab": { "DI": { "string": ")" +
                                              input + R"(" } } } } } } },
      "Output": { "cab": { "FileVariation": { "int": 0 },
        "PreselectedFolderPath": { "cab": { "DI": { "string": ")" +
                                              out + R"(" } } } } })"));
    for (const auto& name : Files(out)) fs::remove(out + "/" + name);
    return RunFolinar(home.path(),
                      {"FOLINAR=" + sequence, "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(run) + ".log")});
  };
  const std::map<std::string, std::string> left = {{"1,3,5-7", "P2 P4 P8 P9 P10"},
                                                   {"2-last", "P1"},
                                                   {"last", "P1 P2 P3 P4 P5 P6 P7 P8 P9"},
                                                   {"b:Bookmark", "P1 P2 P3 P5 P6 P7 P8 P9 P10"},
                                                   {"d:Destination", "P1 P2 P3 P5 P6 P7 P8 P9 P10"},
                                                   {"l:Label", "P1 P2 P3 P4 P5 P7 P8 P9 P10"}};
  for (const std::string& form : accepted) {
    SCOPED_TRACE("accepted by the manual: " + form);
    auto played = play(form);
    EXPECT_EQ(played.status, kDone) << played.err;
    ASSERT_EQ(Files(out).size(), 1u) << played.err;
    const std::string result = out + "/" + Files(out)[0];
    EXPECT_TRUE(QpdfCheck(result));
    ASSERT_TRUE(left.count(form)) << "a form the test does not know yet";
    EXPECT_EQ(testsupport::FirstWordsOfPages(result), left.at(form));
  }
  EXPECT_FALSE(refused.empty()) << "the manual says what is not accepted";
  for (const std::string& form : refused) {
    SCOPED_TRACE("refused by the manual: " + form);
    auto played = play(form);
    EXPECT_EQ(played.status, kFailed) << played.err;
    EXPECT_TRUE(Contains(played.err, "Delete Page Ranges failed.")) << played.err;
    // The reason names the item refused.
    EXPECT_TRUE(Contains(played.err, "item number 1 (" + form + ")")) << played.err;
  }
}

}  // namespace
