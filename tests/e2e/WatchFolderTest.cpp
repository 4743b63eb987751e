// The watch folder as users meet it: the host program running with the job
// in its settings file, files dropped into the input folder, the program
// ended by SIGTERM (or killed and started again). Every run has a deadline:
// a host that does not end is killed and the test fails.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "TextMatch.h"

extern char** environ;

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

size_t CountFiles(const std::string& folder) { return testsupport::FolderNames(folder).size(); }

std::string Pdfinfo(const std::string& pdf, const std::string& field) {
  auto r = testsupport::Run({"pdfinfo", "-enc", "UTF-8", pdf});
  std::vector<std::string> m;
  return testsupport::RegexSearch(r.out, "(^|\n)" + field + ":[ \\t]*([^\n]*)", &m) ? m[2] : std::string("?");
}

bool QpdfCheck(const std::string& pdf) { return testsupport::Run({"qpdf", "--check", pdf}).status == 0; }

std::string Text(const std::string& pdf) { return testsupport::Run({"pdftotext", pdf, "-"}).out; }

// Pages with the given texts, one a page, by reportlab; "" gives an empty page.
std::string MakeTextPdf(const std::string& path, const std::vector<std::string>& texts) {
  static const char kScript[] =
      "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
      "for w in sys.argv[2:]:\n"
      "    if w: c.drawString(72, 700, w)\n"
      "    c.showPage()\n"
      "c.save()\n";
  std::vector<std::string> argv = {testsupport::Python(), "-c", kScript, path};
  argv.insert(argv.end(), texts.begin(), texts.end());
  EXPECT_EQ(testsupport::Run(argv).status, 0);
  return path;
}

// One running host program with its own home.
class HostProcess {
 public:
  HostProcess(const std::string& home, const std::string& logBase) : home_(home), log_(logBase) {}
  ~HostProcess() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  void Start() {
    std::string program = testsupport::BinDir() + "/folinar";
    std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home_, "HOME=" + home_, "PATH=/usr/bin:/bin",
                                    "XDG_DOCUMENTS_DIR=" + home_ + "/Documents", "LC_ALL=C"};
    // A sanitized build's options reach the program too (its leak check
    // and suppressions, as for every other run of it).
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {program.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    std::string out = log_ + ".out", err = log_ + ".err";
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    ASSERT_EQ(posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);
  }
  // Ends the program as a user would; its exit status, or -1 when it had to
  // be killed after the deadline.
  int Stop(int signal = SIGTERM) {
    if (pid_ <= 0) return -1;
    ::kill(pid_, signal);
    int status = 0;
    bool ended = testsupport::WaitUntil([&] { return ::waitpid(pid_, &status, WNOHANG) == pid_; });
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      pid_ = -1;
      return -1;
    }
    pid_ = -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

 private:
  std::string home_, log_;
  pid_t pid_ = -1;
};

// A job's folders under one temporary folder, and the settings file that
// holds the job.
class WatchFolderRun : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* folder : {"in", "out", "ok", "bad"}) fs::create_directories(dir / folder);
  }
  std::string in() const { return dir / "in"; }
  std::string out() const { return dir / "out"; }
  std::string ok() const { return dir / "ok"; }
  std::string bad() const { return dir / "bad"; }
  std::string report() const { return dir / "report.txt"; }
  std::string dataFolder(const TempDir& h) const { return h / "Corvantis/Folinar"; }

  // The job's record with the given entries added to (or replacing) the
  // usual ones: running, no interval, settle time 1 s.
  std::string JobEntries(const std::map<std::string, std::string>& extra = {}) const {
    std::map<std::string, std::string> entries = {
        {"Run", R"({ "bool": true })"},
        {"TimeInterval", R"({ "int": 0 })"},
        {"SettleTime", R"({ "int": 1 })"},
        {"InputFolder", R"({ "text": ")" + in() + R"(" })"},
        {"OutputFolder", R"({ "text": ")" + out() + R"(/" })"},
        {"SuccessFolder", R"({ "text": ")" + ok() + R"(" })"},
        {"FailedFolder", R"({ "text": ")" + bad() + R"(" })"},
        {"ReportFile", R"({ "text": ")" + report() + R"(" })"},
    };
    for (const auto& [k, v] : extra) entries[k] = v;
    std::string text;
    for (const auto& [k, v] : entries) text += (text.empty() ? "" : ", ") + ("\"" + k + "\": " + v);
    return text;
  }
  void WriteJob(const TempDir& h, const std::map<std::string, std::string>& extra = {}) {
    fs::create_directories(dataFolder(h));
    WriteFile(
        dataFolder(h) + "/Folinar.cfs",
        R"({ "FolinarCabinet": 1, "entries": { "WatchFolderAutoRename": { "cab": { )" + JobEntries(extra) + " } } } }");
  }
  bool NoLocksLeft() const {
    for (const auto& name : testsupport::FolderNames(in()))
      if (name.size() > 5 && name.substr(name.size() - 5) == ".lock") return false;
    return true;
  }

  TempDir dir;
  TempDir home;
};

TEST_F(WatchFolderRun, DroppedFilesEndConvertedMovedOrUntouched) {
  WriteJob(home, {{"SetProperties", R"({ "bool": true })"},
                  {"DocProperties", R"({ "cab": { "Title": { "text": "Watched title" },
                                                   "Author": { "text": "Watcher" } } })"},
                  {"RunScript", R"({ "bool": true })"},
                  {"Script", R"({ "text": "this.creator = 'Scripted by the job';" })"}});
  // Made outside and moved in, as a program dropping files should.
  TempDir stage;
  MakeTextPdf(stage / "report.pdf", {"Alpha", "Beta"});
  ASSERT_EQ(
      testsupport::Run({"qpdf", "--empty", "--pages", stage / "report.pdf", "2", "--", stage / "qpdf.pdf"}).status, 0);
  const char* images =
      "import sys\nfrom PIL import Image\nd = sys.argv[1]\n"
      "Image.new('RGB', (200, 100), (200, 30, 30)).save(d + '/photo.jpg')\n"
      "Image.new('RGB', (120, 80), (30, 200, 30)).save(d + '/picture.png')\n"
      "pages = [Image.new('L', (100, 140), v) for v in (0, 120, 240)]\n"
      "pages[0].save(d + '/scan.tif', save_all=True, append_images=pages[1:])\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", images, stage.path()}).status, 0);
  WriteFile(stage / "notes.txt", "Watched notes\n");
  WriteFile(stage / "broken.pdf", "%PDF-1.4\nthis is no PDF at all\n");
  WriteFile(stage / "data.xyz", "not for the job\n");
  WriteFile(stage / ".hidden.pdf", ReadFile(stage / "qpdf.pdf"));
  std::map<std::string, std::string> dropped;
  for (const auto& name : testsupport::FolderNames(stage.path())) dropped[name] = ReadFile(stage / name);

  HostProcess host(home.path(), dir / "host");
  host.Start();
  for (const auto& [name, bytes] : dropped) fs::rename(stage / name, in() + "/" + name);
  const size_t taken = 7;  // all but the extension nobody allowed and the hidden file
  bool done =
      testsupport::WaitUntil([&] { return CountFiles(ok()) + CountFiles(bad()) >= taken + 1 && NoLocksLeft(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done) << "ok: " << CountFiles(ok()) << " bad: " << CountFiles(bad());

  // One output per PDF or convertible file, whole, with properties and the script's mark.
  struct Output {
    const char* name;
    int pages;
    const char* text;
  };
  for (const Output& o : std::vector<Output>{{"report.pdf", 2, "Beta"},
                                             {"qpdf.pdf", 1, "Beta"},
                                             {"photo.pdf", 1, ""},
                                             {"picture.pdf", 1, ""},
                                             {"scan.pdf", 3, ""},
                                             {"notes.pdf", 1, "Watched notes"}}) {
    std::string path = out() + "/" + o.name;
    SCOPED_TRACE(o.name);
    ASSERT_TRUE(fs::exists(path));
    EXPECT_TRUE(QpdfCheck(path));
    EXPECT_EQ(Pdfinfo(path, "Pages"), std::to_string(o.pages));
    EXPECT_EQ(Pdfinfo(path, "Title"), "Watched title");
    EXPECT_EQ(Pdfinfo(path, "Author"), "Watcher");
    EXPECT_EQ(Pdfinfo(path, "Creator"), "Scripted by the job");
    EXPECT_NE(Text(path).find(o.text), std::string::npos);
  }
  EXPECT_EQ(CountFiles(out()), 6u) << "no temporary file is left";
  // Inputs byte for byte in their folders; the failure with its reason.
  for (const char* name : {"report.pdf", "qpdf.pdf", "photo.jpg", "picture.png", "scan.tif", "notes.txt"})
    EXPECT_EQ(ReadFile(ok() + "/" + name), dropped[name]) << name;
  EXPECT_EQ(ReadFile(bad() + "/broken.pdf"), dropped["broken.pdf"]);
  EXPECT_NE(ReadFile(bad() + "/broken.pdf.reason.txt").find("is not a PDF document"), std::string::npos);
  EXPECT_EQ(testsupport::FolderNames(in()), (std::vector<std::string>{".hidden.pdf", "data.xyz"}));
  EXPECT_EQ(ReadFile(in() + "/data.xyz"), dropped["data.xyz"]);

  // The job was written back at the end, as loaded.
  const char* record =
      "import sys, json\nj = json.load(open(sys.argv[1]))['entries']['WatchFolderAutoRename']['cab']\n"
      "print(j['Run']['bool'], j['InputFolder']['text'], j['DocProperties']['cab']['Title']['text'], "
      "j['SettleTime']['int'])\n";
  EXPECT_EQ(testsupport::Run({testsupport::Python(), "-c", record, dataFolder(home) + "/Folinar.cfs"}).out,
            "True " + in() + " Watched title 1\n");

  auto lines = testsupport::ReportMessages(report());
  ASSERT_FALSE(lines.empty());
  EXPECT_TRUE(
      testsupport::RegexMatch(lines.front(), R"(WatchFolder Job \(Auto-Rename PDF Files\) started\. Build date: .+)"));
  EXPECT_TRUE(
      testsupport::RegexMatch(lines.back(), R"(WatchFolder Job \(Auto-Rename PDF Files\) stopped\. Build date: .+)"));
  EXPECT_EQ(testsupport::CountMatching(lines,
                                       R"(^File .*report\.pdf converted to .*report\.pdf\. \(Number of pages: 2\)\.$)"),
            1u);
  EXPECT_EQ(testsupport::CountMatching(lines, R"(^File .* has been moved to .*)"), taken);
  EXPECT_EQ(testsupport::CountMatching(lines, R"(^Error: File .*broken\.pdf is not a PDF document\.$)"), 1u);
}

// A dropped file that the job cannot take says why, in the report and
// beside the file in the failed folder: a file named as a PDF that is none
// (a PDF header and nothing of a PDF after it, or text alone) is not a PDF
// document; a PDF locked by a password is a PDF that could not be opened;
// a damaged PDF whose repair leaves no catalog or no page could not be
// opened, and says which; only a file to convert that did not convert says
// so (here one whose extension the job takes but tells the conversion never
// to handle).
TEST_F(WatchFolderRun, FilesThatCannotBeTakenSayWhy) {
  WriteJob(home, {{"DoNotConvertExtensions", R"({ "cab": { "NumItems": { "int": 1 }, "0": { "text": "jpg" } } })"}});
  TempDir stage;
  WriteFile(stage / "broken.pdf", "%PDF-1.4\nthis is no PDF at all\n");
  WriteFile(stage / "letter.pdf", "Dear reader,\nthis is a letter.\n");
  MakeTextPdf(stage / "open.pdf", {"Secret"});
  auto locked = testsupport::Run(
      {"qpdf", "--encrypt", "user-pw", "owner-pw", "256", "--", stage / "open.pdf", stage / "locked.pdf"});
  ASSERT_EQ(locked.status, 0) << locked.err;
  fs::remove(stage / "open.pdf");
  WriteFile(stage / "photo.jpg", "no picture in here\n");
  auto damaged =
      testsupport::Run({testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/damaged_open_fixtures.py",
                        stage.path(), "no-catalog.pdf", "no-pages.pdf"});
  ASSERT_EQ(damaged.status, 0) << damaged.err;
  struct Case {
    const char* name;
    const char* reason;  // after "Error: File PATH "
  } cases[] = {
      {"broken.pdf", "is not a PDF document."},
      {"letter.pdf", "is not a PDF document."},
      {"locked.pdf", "could not be opened: The document is protected by a password."},
      {"photo.jpg", "did not convert to PDF."},
      {"no-catalog.pdf", "could not be opened: The file is damaged: it has no document catalog with a page tree."},
      {"no-pages.pdf", "could not be opened: The file is damaged: its repair found not one page that could be read."},
  };
  std::map<std::string, std::string> dropped;
  for (const auto& name : testsupport::FolderNames(stage.path())) dropped[name] = ReadFile(stage / name);
  ASSERT_EQ(dropped.size(), std::size(cases));

  HostProcess host(home.path(), dir / "host");
  host.Start();
  for (const auto& [name, bytes] : dropped) fs::rename(stage / name, in() + "/" + name);
  bool done = testsupport::WaitUntil([&] { return CountFiles(bad()) >= 2 * std::size(cases) && NoLocksLeft(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done) << "bad: " << CountFiles(bad());

  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(CountFiles(out()), 0u);
  EXPECT_EQ(CountFiles(ok()), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string line = "Error: File " + in() + "/" + c.name + " " + c.reason;
    EXPECT_EQ(ReadFile(bad() + "/" + c.name), dropped[c.name]);
    EXPECT_EQ(ReadFile(bad() + "/" + c.name + ".reason.txt").find(line), 0u)
        << ReadFile(bad() + "/" + c.name + ".reason.txt");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << line;
  }
  // Each says one thing: no PDF is said not to have converted.
  EXPECT_EQ(testsupport::CountMatching(lines, R"(\.pdf did not convert to PDF)"), 0u);
}

// Unicode document properties (UTF-16 in the file) come out of a job whole:
// those of a dropped file when the job sets none, and those the job sets.
TEST_F(WatchFolderRun, UnicodePropertiesComeOutWhole) {
  const std::string title = "Ελληνικά και 中文 文档", author = "Jürgen Ø Müller";
  struct Case {
    const char* name;
    std::map<std::string, std::string> job;
  } cases[] = {
      {"kept.pdf", {}},
      {"set.pdf",
       {{"SetProperties", R"({ "bool": true })"},
        {"DocProperties",
         R"({ "cab": { "Title": { "text": ")" + title + R"(" }, "Author": { "text": ")" + author + R"(" } } })"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir h, stage;
    WriteJob(h, c.job);
    if (c.job.empty()) {
      // A file written by hand with a UTF-16 Title and Author.
      auto made = testsupport::Run(
          {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/kept_pages_fixtures.py", stage.path()});
      ASSERT_EQ(made.status, 0) << made.err;
      fs::rename(stage / "labelled.pdf", stage / c.name);
    } else {
      MakeTextPdf(stage / c.name, {"Set"});
    }
    HostProcess host(h.path(), dir / "host");
    host.Start();
    fs::rename(stage / c.name, in() + "/" + c.name);
    bool done = testsupport::WaitUntil([&] { return fs::exists(ok() + "/" + c.name) && NoLocksLeft(); });
    EXPECT_EQ(host.Stop(), 0);
    ASSERT_TRUE(done);
    const std::string output = out() + "/" + c.name;
    EXPECT_TRUE(QpdfCheck(output));
    EXPECT_EQ(Pdfinfo(output, "Title"), title);
    EXPECT_EQ(Pdfinfo(output, "Author"), author);
  }
}

TEST_F(WatchFolderRun, NamesFromPageTextStayInsideTheOutputFolder) {
  WriteJob(home, {{"RenameFiles", R"({ "bool": true })"}});
  // Each file is named after the text of its first page.
  WriteFile(dataFolder(home) + "/WatchFolderAutoRename.cfg", R"({ "FolinarCabinet": 1, "entries": {
    "NamePart0": { "cab": { "FileConstructionMode": { "int": 4 }, "PageNumber": { "int": 0 },
      "PageRectLeft": { "double": 0 }, "PageRectTop": { "double": 0 },
      "PageRectRight": { "double": 612 }, "PageRectBottom": { "double": 792 } } } } })");
  TempDir stage;
  MakeTextPdf(stage / "up.pdf", {"../../x"});
  MakeTextPdf(stage / "slash.pdf", {"a/b"});
  MakeTextPdf(stage / "plain.pdf", {"Plain"});
  MakeTextPdf(stage / "blank.pdf", {""});
  // A converted file's name from its text gets ".pdf", not its own extension.
  WriteFile(stage / "memo.txt", "Memo\n");
  HostProcess host(home.path(), dir / "host");
  host.Start();
  for (const auto& name : testsupport::FolderNames(stage.path())) fs::rename(stage / name, in() + "/" + name);
  bool done = testsupport::WaitUntil([&] { return CountFiles(ok()) + CountFiles(bad()) >= 6 && NoLocksLeft(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done);

  auto names = testsupport::FolderNames(out());
  // "/" replaced, ".." no longer a step up, ".pdf" added once.
  EXPECT_EQ(names, (std::vector<std::string>{"Memo.pdf", "Plain.pdf", "_.._x.pdf", "a_b.pdf"}));
  // Nothing was written beside or above the output folder.
  EXPECT_EQ(testsupport::FolderNames(dir.path()),
            (std::vector<std::string>{"bad", "host.err", "host.out", "in", "ok", "out", "report.txt"}));
  EXPECT_EQ(testsupport::FolderNames(bad()), (std::vector<std::string>{"blank.pdf", "blank.pdf.reason.txt"}));
  EXPECT_NE(ReadFile(bad() + "/blank.pdf.reason.txt").find("naming settings are not generating a correct file name"),
            std::string::npos);
}

// The running host keeps "TimeInterval" between the end of one file and the
// next, and rolls over a report that has grown past a million bytes.
TEST_F(WatchFolderRun, PacedByTheIntervalWithTheReportRolledOver) {
  WriteJob(home, {{"TimeInterval", R"({ "int": 2 })"}});
  WriteFile(report(), std::string(1000001, 'x'));
  TempDir stage;
  MakeTextPdf(stage / "first.pdf", {"First"});
  MakeTextPdf(stage / "second.pdf", {"Second"});
  HostProcess host(home.path(), dir / "host");
  host.Start();
  for (const auto& name : testsupport::FolderNames(stage.path())) fs::rename(stage / name, in() + "/" + name);
  bool done = testsupport::WaitUntil([&] { return CountFiles(ok()) == 2 && NoLocksLeft(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done);

  std::vector<std::string> rolled;
  for (const auto& name : testsupport::FolderNames(dir.path()))
    if (testsupport::RegexMatch(name, R"(report-\d+-\d+-\d{4}-\d+-\d+-\d+\.log)")) rolled.push_back(name);
  ASSERT_EQ(rolled.size(), 1u);
  EXPECT_EQ(fs::file_size(dir / rolled[0]), 1000001u);
  // The stamps, in the C locale's short forms, of the first file's move and
  // the second file's save: whole seconds, so 2 s apart or more show as 2 or more.
  std::string text = ReadFile(report());
  std::vector<std::pair<long, std::string>> events;
  for (const auto& m : testsupport::RegexFindAll(
           text, R"((\d\d)/(\d\d)/(\d\d) (\d\d):(\d\d):(\d\d) : (File .*? (has been moved|converted) to))")) {
    long seconds = std::stol(m[4]) * 3600 + std::stol(m[5]) * 60 + std::stol(m[6]);
    events.emplace_back(seconds, m[8]);
  }
  ASSERT_EQ(events.size(), 4u) << text;
  EXPECT_EQ(events[1].second, "has been moved");
  EXPECT_EQ(events[2].second, "converted");
  long gap = events[2].first - events[1].first;
  if (gap < 0) gap += 24 * 3600;
  EXPECT_GE(gap, 2) << text;
}

TEST_F(WatchFolderRun, FileWrittenSlowlyIsTakenOnceWhenWhole) {
  // A writer pausing longer than the settle time is seen only through the
  // read lease; some file systems (overlays, network ones) grant none.
  WriteFile(in() + "/.probe", "probe");
  const char* probe =
      "import sys, fcntl\nf = open(sys.argv[1])\nfcntl.fcntl(f, fcntl.F_SETLEASE, fcntl.F_RDLCK)\n"
      "fcntl.fcntl(f, fcntl.F_SETLEASE, fcntl.F_UNLCK)\n";
  bool leases = testsupport::Run({testsupport::Python(), "-c", probe, in() + "/.probe"}).status == 0;
  fs::remove(in() + "/.probe");
  if (!leases) GTEST_SKIP() << "no read leases on this file system";
  WriteJob(home);
  TempDir stage;
  MakeTextPdf(stage / "whole.pdf", {"One", "Two", "Three"});
  HostProcess host(home.path(), dir / "host");
  host.Start();
  // A writer that keeps the file open and pauses longer than the settle time.
  const char* writer =
      "import sys, time\ndata = open(sys.argv[1], 'rb').read()\nf = open(sys.argv[2], 'wb')\n"
      "n = len(data) // 3\n"
      "for part in (data[:n], data[n:2*n], data[2*n:]):\n"
      "    f.write(part); f.flush(); time.sleep(1.6)\n"
      "f.close()\n";
  auto r = testsupport::Run({testsupport::Python(), "-c", writer, stage / "whole.pdf", in() + "/slow.pdf"});
  EXPECT_EQ(r.status, 0) << r.err;
  bool done = testsupport::WaitUntil([&] { return CountFiles(ok()) + CountFiles(bad()) >= 1 && NoLocksLeft(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done);
  EXPECT_EQ(testsupport::FolderNames(out()), std::vector<std::string>{"slow.pdf"});
  EXPECT_EQ(testsupport::FolderNames(ok()), std::vector<std::string>{"slow.pdf"});
  EXPECT_EQ(CountFiles(bad()), 0u);
  EXPECT_EQ(Pdfinfo(out() + "/slow.pdf", "Pages"), "3");
  EXPECT_EQ(ReadFile(ok() + "/slow.pdf"), ReadFile(stage / "whole.pdf"));
}

// Many files at once: every one done once, also when the program is killed
// mid-way and started again.
TEST_F(WatchFolderRun, ThousandFilesDroppedAtOnceSurviveAKill) {
  WriteJob(home);
  TempDir stage;
  MakeTextPdf(stage / "one.pdf", {"Page"});
  const std::string bytes = ReadFile(stage / "one.pdf");
  const int count = 1000;
  std::set<std::string> names;
  for (int i = 0; i < count; ++i) {
    std::string name = "file" + std::to_string(i) + ".pdf";
    WriteFile(stage / name, bytes);
    names.insert(name);
  }
  fs::remove(stage / "one.pdf");
  HostProcess first(home.path(), dir / "host");
  first.Start();
  for (const auto& name : names) fs::rename(stage / name, in() + "/" + name);
  bool some = testsupport::WaitUntil([&] { return CountFiles(ok()) >= 200; });
  EXPECT_EQ(first.Stop(SIGKILL), 128 + SIGKILL);
  ASSERT_TRUE(some);
  EXPECT_LT(CountFiles(ok()), size_t(count)) << "killed mid-way";
  size_t locksLeft = 0;
  for (const auto& name : testsupport::FolderNames(in())) locksLeft += name.find(".lock") != std::string::npos;

  HostProcess second(home.path(), dir / "host");
  second.Start();
  bool done = testsupport::WaitUntil([&] { return CountFiles(ok()) == size_t(count) && CountFiles(in()) == 0; });
  EXPECT_EQ(second.Stop(), 0);
  std::string left;
  for (const auto& name : testsupport::FolderNames(in())) left += " " + name;
  ASSERT_TRUE(done) << "ok: " << CountFiles(ok()) << " in:" << left;
  auto outputs = testsupport::FolderNames(out());
  auto moved = testsupport::FolderNames(ok());
  EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()), names) << "each output once, under its own name";
  EXPECT_EQ(std::set<std::string>(moved.begin(), moved.end()), names);
  EXPECT_EQ(CountFiles(bad()), 0u);
  // Each lock the kill left is reported once: taken over with its file, or
  // removed when the killed process had already moved its file away.
  EXPECT_EQ(testsupport::CountMatching(testsupport::ReportMessages(report()),
                                       "^Stale lock (of .* taken over|.* removed: its file has gone\\.$)"),
            locksLeft);
}

TEST_F(WatchFolderRun, TwoProgramsOnOneFolderTakeEachFileOnce) {
  TempDir otherHome;
  WriteJob(home);
  WriteJob(otherHome);
  TempDir stage;
  MakeTextPdf(stage / "one.pdf", {"Page"});
  const std::string bytes = ReadFile(stage / "one.pdf");
  std::set<std::string> names;
  for (int i = 0; i < 300; ++i) names.insert("shared" + std::to_string(i) + ".pdf");
  HostProcess a(home.path(), dir / "hostA"), b(otherHome.path(), dir / "hostB");
  a.Start();
  b.Start();
  for (const auto& name : names) {
    WriteFile(stage / name, bytes);
    fs::rename(stage / name, in() + "/" + name);
  }
  bool done = testsupport::WaitUntil([&] { return CountFiles(ok()) >= names.size() && CountFiles(in()) == 0; });
  EXPECT_EQ(a.Stop(), 0);
  EXPECT_EQ(b.Stop(), 0);
  ASSERT_TRUE(done) << "ok: " << CountFiles(ok());
  auto outputs = testsupport::FolderNames(out());
  auto moved = testsupport::FolderNames(ok());
  EXPECT_EQ(std::set<std::string>(outputs.begin(), outputs.end()), names);
  EXPECT_EQ(std::set<std::string>(moved.begin(), moved.end()), names);
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(testsupport::CountMatching(lines, "converted to"), names.size());
}

// Two programs watching their own input folders write into one output,
// success and failed folder, where links to files not yet made stand
// under the names their outputs, moved inputs and reasons would take (as
// a user or another program could put files there): every file of both
// ends under a name of its own, and no link is replaced or written
// through.
TEST_F(WatchFolderRun, TwoProgramsIntoOneFolderKeepEachOthersAndUsersFiles) {
  TempDir otherHome;
  const std::string in2 = dir / "in2", victim = dir / "victim";
  fs::create_directories(in2);
  fs::create_directories(victim);
  WriteJob(home);
  WriteJob(otherHome, {{"InputFolder", R"({ "text": ")" + in2 + R"(" })"},
                       {"ReportFile", R"({ "text": ")" + (dir / "report2.txt") + R"(" })"}});
  const std::vector<std::string> planted = {out() + "/doc.pdf", ok() + "/doc.pdf", bad() + "/broken.pdf.reason.txt"};
  for (size_t i = 0; i < planted.size(); ++i) fs::create_symlink(victim + "/target" + std::to_string(i), planted[i]);
  TempDir stage;
  std::map<std::string, std::string> docs, broken;  // bytes -> the folder they were dropped into
  for (const std::string& folder : {in(), in2}) {
    const std::string word = folder == in() ? "FirstFolder" : "SecondFolder";
    const std::string name = folder == in() ? "a" : "b";
    docs[ReadFile(MakeTextPdf(stage / (name + ".pdf"), {word}))] = word;
    WriteFile(stage / (name + "-broken.pdf"), "%PDF-1.4\nno PDF from " + word + "\n");
    broken[ReadFile(stage / (name + "-broken.pdf"))] = folder;
  }
  HostProcess a(home.path(), dir / "hostA"), b(otherHome.path(), dir / "hostB");
  a.Start();
  b.Start();
  for (const std::string name : {"a", "b"}) {
    const std::string folder = name == "a" ? in() : in2;
    fs::rename(stage / (name + ".pdf"), folder + "/doc.pdf");
    fs::rename(stage / (name + "-broken.pdf"), folder + "/broken.pdf");
  }
  bool done = testsupport::WaitUntil(
      [&] { return CountFiles(ok()) >= 3 && CountFiles(bad()) >= 5 && CountFiles(in()) == 0 && CountFiles(in2) == 0; });
  EXPECT_EQ(a.Stop(), 0);
  EXPECT_EQ(b.Stop(), 0);
  ASSERT_TRUE(done) << "ok: " << CountFiles(ok()) << " bad: " << CountFiles(bad());

  for (size_t i = 0; i < planted.size(); ++i) {
    EXPECT_TRUE(fs::is_symlink(planted[i])) << planted[i];
    EXPECT_EQ(fs::read_symlink(planted[i]).string(), victim + "/target" + std::to_string(i));
  }
  EXPECT_TRUE(testsupport::FolderNames(victim).empty()) << "written through a link";
  EXPECT_EQ(testsupport::FolderNames(out()), (std::vector<std::string>{"doc (1).pdf", "doc (2).pdf", "doc.pdf"}));
  EXPECT_EQ(testsupport::FolderNames(ok()), (std::vector<std::string>{"doc (1).pdf", "doc (2).pdf", "doc.pdf"}));
  EXPECT_EQ(testsupport::FolderNames(bad()),
            (std::vector<std::string>{"broken (1).pdf", "broken (1).pdf.reason.txt", "broken.pdf",
                                      "broken.pdf.reason (1).txt", "broken.pdf.reason.txt"}));
  std::set<std::string> outputs, moved, failed, reasons;
  for (const char* name : {"doc.pdf", "doc (1).pdf", "doc (2).pdf"}) {
    if (fs::is_symlink(out() + "/" + name)) continue;
    EXPECT_TRUE(QpdfCheck(out() + "/" + name)) << name;
    outputs.insert(Text(out() + "/" + name).substr(0, Text(out() + "/" + name).find_first_of("\n\f")));
    moved.insert(docs[ReadFile(ok() + "/" + name)]);
  }
  for (const char* name : {"broken.pdf", "broken (1).pdf"}) failed.insert(broken[ReadFile(bad() + "/" + name)]);
  for (const char* name : {"broken (1).pdf.reason.txt", "broken.pdf.reason (1).txt"})
    reasons.insert(ReadFile(bad() + "/" + name).substr(0, ReadFile(bad() + "/" + name).find(" is not a PDF")));
  EXPECT_EQ(outputs, (std::set<std::string>{"FirstFolder", "SecondFolder"}));
  EXPECT_EQ(moved, (std::set<std::string>{"FirstFolder", "SecondFolder"}));
  EXPECT_EQ(failed, (std::set<std::string>{in(), in2}));
  EXPECT_EQ(reasons,
            (std::set<std::string>{"Error: File " + in() + "/broken.pdf", "Error: File " + in2 + "/broken.pdf"}));
}

TEST_F(WatchFolderRun, InvalidJobIsRefusedAtStartWithOneLine) {
  // The output folder reached through a link to the input folder.
  fs::create_directory_symlink(in(), dir / "link");
  WriteJob(home, {{"OutputFolder", R"({ "text": ")" + (dir / "link") + R"(/" })"}});
  MakeTextPdf(in() + "/waiting.pdf", {"Waiting"});
  HostProcess host(home.path(), dir / "host");
  host.Start();
  // The refusal, then several more polls (the host logs its idle
  // procedure's 4th run), none of which takes the file or says it again.
  const std::string refused = "must not be the same folder or lie inside one another";
  EXPECT_TRUE(testsupport::WaitUntil([&] { return ReadFile(report()).find(refused) != std::string::npos; }));
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return testsupport::HostLog(home.path()).find("idle procedure 1 has run 4 times") != std::string::npos; }));
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{"waiting.pdf"});
  EXPECT_EQ(CountFiles(ok()) + CountFiles(bad()), 0u);
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(testsupport::CountMatching(lines, refused), 1u);
  std::string all;
  for (const auto& l : lines) all += l + "\n";
  EXPECT_NE(all.find(in()), std::string::npos) << all;
}

// The folders of a job are folders whether or not their paths end in "/":
// the output, the moved input and its reason go inside them, never beside
// them under a joined name.
TEST_F(WatchFolderRun, FoldersWithOrWithoutTheirSeparatorHoldTheirFiles) {
  struct Case {
    const char* what;
    const char* tail;  // after each folder's path
  } cases[] = {{"without", ""}, {"with", "/"}, {"with two", "//"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir base, h, stage;
    for (const char* folder : {"in", "out", "ok", "bad"}) fs::create_directories(base / folder);
    auto text = [&](const std::string& folder) { return R"({ "text": ")" + (base / folder) + c.tail + R"(" })"; };
    WriteJob(h, {{"InputFolder", text("in")},
                 {"OutputFolder", text("out")},
                 {"SuccessFolder", text("ok")},
                 {"FailedFolder", text("bad")},
                 {"ReportFile", R"({ "text": ")" + (base / "report.txt") + R"(" })"}});
    MakeTextPdf(stage / "doc1.pdf", {"First"});
    WriteFile(stage / "broken.pdf", "%PDF-1.4\nthis is no PDF at all\n");
    const std::string doc = ReadFile(stage / "doc1.pdf"), broken = ReadFile(stage / "broken.pdf");
    HostProcess host(h.path(), base / "host");
    host.Start();
    for (const char* name : {"doc1.pdf", "broken.pdf"}) fs::rename(stage / name, base / ("in/" + std::string(name)));
    bool done = testsupport::WaitUntil([&] {
      return CountFiles(base / "ok") + CountFiles(base / "bad") >= 3 && testsupport::FolderNames(base / "in").empty();
    });
    EXPECT_EQ(host.Stop(), 0);
    ASSERT_TRUE(done) << testsupport::FolderNames(base.path()).size();
    // Nothing beside the folders: no "outdoc1.pdf", "okdoc1.pdf", "badbroken.pdf".
    EXPECT_EQ(testsupport::FolderNames(base.path()),
              (std::vector<std::string>{"bad", "host.err", "host.out", "in", "ok", "out", "report.txt"}));
    EXPECT_EQ(testsupport::FolderNames(base / "out"), std::vector<std::string>{"doc1.pdf"});
    EXPECT_TRUE(QpdfCheck(base / "out/doc1.pdf"));
    EXPECT_NE(Text(base / "out/doc1.pdf").find("First"), std::string::npos);
    EXPECT_EQ(testsupport::FolderNames(base / "ok"), std::vector<std::string>{"doc1.pdf"});
    EXPECT_EQ(ReadFile(base / "ok/doc1.pdf"), doc);
    EXPECT_EQ(testsupport::FolderNames(base / "bad"),
              (std::vector<std::string>{"broken.pdf", "broken.pdf.reason.txt"}));
    EXPECT_EQ(ReadFile(base / "bad/broken.pdf"), broken);
    // The report names the output by its path, one "/" between folder and name.
    auto lines = testsupport::ReportMessages(base / "report.txt");
    EXPECT_EQ(testsupport::CountMatching(lines, "converted to " + base / "out" + "/doc1\\.pdf\\. "), 1u)
        << testsupport::ReadFile(base / "report.txt");
  }
}

// Images that do not decode as what their names say (half a JPEG, PNG or
// BMP, random bytes named as a JPEG, GIF or TIFF) or whose data is missing
// or damaged (a PNG of its header alone, one of 10 rows out of 300, one
// whose header's checksum is wrong) are not taken for text nor made a
// blank page: each fails with its reason and makes no PDF. A file of an
// extension that no converter reads is still laid out as text, when it is
// text.
TEST_F(WatchFolderRun, ImagesThatDoNotDecodeFailAndMakeNoPdf) {
  TempDir stage;
  const char* images =
      "import sys, random, struct, zlib\nfrom PIL import Image\nd = sys.argv[1]\nrandom.seed(7)\n"
      "im = Image.frombytes('RGB', (300, 200), bytes(random.randrange(256) for _ in range(300 * 200 * 3)))\n"
      "im.save(d + '/whole.jpg', 'JPEG', quality=90)\nim.save(d + '/whole.png')\nim.save(d + '/whole.bmp')\n"
      "for name in ('whole.jpg', 'whole.png', 'whole.bmp'):\n"
      "    b = open(d + '/' + name, 'rb').read()\n"
      "    open(d + '/half' + name[5:], 'wb').write(b[:len(b) // 2])\n"
      "for name in ('noise.jpg', 'noise.gif', 'noise.tif'):\n"
      "    open(d + '/' + name, 'wb').write(bytes(random.randrange(256) for _ in range(4000)))\n"
      "tall = Image.new('RGB', (200, 300), (200, 30, 30))\ntall.save(d + '/tall.png')\n"
      "png = open(d + '/tall.png', 'rb').read()\n"
      "head, end = png[8:33], png[-12:]\n"
      "def chunk(kind, data):\n"
      "    return struct.pack('>I', len(data)) + kind + data + struct.pack('>I', zlib.crc32(kind + data))\n"
      "rows = b''.join(b'\\0' + tall.tobytes()[y * 600:(y + 1) * 600] for y in range(10))\n"
      "open(d + '/header-only.png', 'wb').write(png[:8] + head + end)\n"
      "open(d + '/ten-rows.png', 'wb').write(png[:8] + head + chunk(b'IDAT', zlib.compress(rows)) + end)\n"
      "bad = bytearray(png)\nbad[29] ^= 0xFF\nopen(d + '/bad-crc.png', 'wb').write(bytes(bad))\n";
  auto made = testsupport::Run({testsupport::Python(), "-c", images, stage.path()});
  ASSERT_EQ(made.status, 0) << made.err;
  for (const char* whole : {"whole.jpg", "whole.png", "whole.bmp", "tall.png"}) fs::remove(stage / whole);
  WriteFile(stage / "table.csv", "name,amount\nTea,3\n");
  WriteJob(home);
  const std::vector<std::string> failing = {"bad-crc.png", "half.bmp",  "half.jpg",  "half.png",    "header-only.png",
                                            "noise.gif",   "noise.jpg", "noise.tif", "ten-rows.png"};
  std::map<std::string, std::string> dropped;
  for (const auto& name : testsupport::FolderNames(stage.path())) dropped[name] = ReadFile(stage / name);
  ASSERT_EQ(dropped.size(), failing.size() + 1);

  HostProcess host(home.path(), dir / "host");
  host.Start();
  for (const auto& [name, bytes] : dropped) fs::rename(stage / name, in() + "/" + name);
  // Every input moved, to either folder (a failed one with its reason).
  auto moved = [&] {
    size_t n = CountFiles(ok());
    for (const auto& name : testsupport::FolderNames(bad())) n += name.find(".reason.txt") == std::string::npos;
    return n;
  };
  bool done = testsupport::WaitUntil([&] { return CountFiles(in()) == 0 && moved() >= dropped.size(); });
  EXPECT_EQ(host.Stop(), 0);
  ASSERT_TRUE(done) << "ok: " << CountFiles(ok()) << " bad: " << CountFiles(bad());

  // The one text file made the one output; no image made a PDF of its bytes.
  EXPECT_EQ(testsupport::FolderNames(out()), std::vector<std::string>{"table.pdf"});
  EXPECT_TRUE(QpdfCheck(out() + "/table.pdf"));
  EXPECT_NE(Text(out() + "/table.pdf").find("Tea,3"), std::string::npos);
  EXPECT_EQ(testsupport::FolderNames(ok()), std::vector<std::string>{"table.csv"});
  auto lines = testsupport::ReportMessages(report());
  for (const auto& name : failing) {
    SCOPED_TRACE(name);
    const std::string line = "Error: File " + in() + "/" + name + " did not convert to PDF.";
    EXPECT_TRUE(ReadFile(bad() + "/" + name) == dropped[name]);
    EXPECT_EQ(ReadFile(bad() + "/" + name + ".reason.txt").find(line), 0u);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), line), 1) << ReadFile(report());
    EXPECT_EQ(testsupport::CountMatching(lines, "^File .*" + name.substr(0, name.find('.')) + "\\.pdf"), 0u);
  }
  EXPECT_EQ(ReadFile(ok() + "/table.csv"), dropped["table.csv"]);
}

TEST_F(WatchFolderRun, CommandModeLeavesTheJobRecordAsItWas) {
  WriteJob(home, {{"Script", R"({ "text": "this.title = 'Zo\u00eb';" })"}});
  const std::string cfs = dataFolder(home) + "/Folinar.cfs";
  // The file laid out as the program writes settings files, so that the
  // record's bytes can be compared, not only its values.
  const char* canonical =
      "import sys, json\np = sys.argv[1]\nj = json.load(open(p, encoding='utf-8'))\n"
      "open(p, 'w', encoding='utf-8').write(json.dumps(j, indent=2, sort_keys=True, ensure_ascii=False) + '\\n')\n";
  ASSERT_EQ(testsupport::Run({testsupport::Python(), "-c", canonical, cfs}).status, 0);
  auto record = [&] {
    std::string text = ReadFile(cfs);
    size_t from = text.find("\n    \"WatchFolderAutoRename\": {");
    size_t to = from == std::string::npos ? from : text.find("\n    }", from + 1);
    return to == std::string::npos ? std::string() : text.substr(from, to - from);
  };
  const std::string before = record();
  ASSERT_FALSE(before.empty()) << ReadFile(cfs);
  auto run = testsupport::Run(
      testsupport::UnderLimit({testsupport::BinDir() + "/folinar"}),
      {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin", "FOLINAR_BAT_ENABLE=1"});
  EXPECT_NE(run.status, testsupport::kTimedOut);
  EXPECT_NE(ReadFile(cfs).find("DeleteDuplicatePages"), std::string::npos) << "the file was written at the end";
  EXPECT_EQ(record(), before);
  EXPECT_FALSE(fs::exists(report())) << "the job was not started";
}

}  // namespace
