// The watch-folder job in-process: its settings record, the refusal of
// entangled folders, the report log's rollover, which files it takes and
// leaves, its pacing, and what a restart does with the locks of a process
// that died (a forked child stands for the process that dies).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../PluginTestSupport.h"
#include "TestSupport.h"
#include "TextMatch.h"
#include "automation/WatchFolder.h"
#include "common/CabinetAccess.h"
#include "win/FsPath.h"

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

CStringW W(const std::string& s) { return ToWide(CStringA(s.c_str())); }

class WatchFolderJobTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadPluginInProcess());
    for (const char* folder : {"in", "out", "ok", "bad"}) fs::create_directories(dir / folder);
    testsupport::MakePdf(dir / "one.pdf", 1);
  }
  std::string in() const { return dir / "in"; }
  std::string report() const { return dir / "report.txt"; }

  // A running job on this test's folders: no interval, settle time 1 s.
  void Configure(CWatchFolderConvertAndRename& job) {
    job.InputFolder = W(in());
    job.SuccessFolder = W(dir / "ok");
    job.FailedFolder = W(dir / "bad");
    job.ReportFile = W(report());
    job.SetOutputFolder(W(dir / "out"));
    job.TimeInterval = 0;
    job.SettleTime = 1;
    job.LoadConverterExtensions();
    job.Run = true;
    job.Start();
  }
  void Drop(const std::string& name) { fs::copy_file(dir / "one.pdf", in() + "/" + name); }
  // The owner lines of a lock that a process of this machine and boot
  // wrote before it ended; `dead` is its id.
  static std::string DeadOwnerLines(pid_t& dead) {
    dead = fork();
    if (dead == 0) _exit(0);
    EXPECT_GT(dead, 0);
    EXPECT_EQ(waitpid(dead, nullptr, 0), dead);
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    std::string boot = ReadFile("/proc/sys/kernel/random/boot_id");
    boot.erase(boot.find_last_not_of("\n") + 1);
    return "Folinar lock file\r\nhost: " + std::string(host) + "\r\nboot: " + boot +
           "\r\npid: " + std::to_string(dead) + "\r\nstart: 1\r\n";
  }
  // Polls until the job rests: three polls in a row pick nothing, each
  // begun more than `idleSeconds` (past the settle time) after the end of
  // the first poll, which lists the folder, and of the last that picked a
  // file. Timed from the ends of polls, so that a slow poll on a loaded
  // machine is not taken for rest.
  static void PollUntilIdle(CWatchFolderJobItem& job, double idleSeconds = 1.6) {
    const auto idle = std::chrono::duration<double>(idleSeconds);
    std::optional<std::chrono::steady_clock::time_point> lastWork;
    int restingPolls = 0;
    bool rested = testsupport::WaitUntil([&] {
      const auto start = std::chrono::steady_clock::now();
      const bool picked = job.Poll();
      if (picked || !lastWork) {
        lastWork = std::chrono::steady_clock::now();
        restingPolls = 0;
        return false;
      }
      if (start - *lastWork > idle) ++restingPolls;
      return restingPolls >= 3;
    });
    if (!rested) ADD_FAILURE() << "the job did not come to rest";
  }

  TempDir dir;
};

TEST_F(WatchFolderJobTest, SettingsRecordRoundTripAndReaderDefaults) {
  CWatchFolderConvertAndRename job;
  job.Run = job.RenameFiles = job.ReduceFileSize = job.RunTextRecognition = job.SetProperties = job.RunScript = true;
  job.TimeInterval = 15;
  job.SettleTime = 4;
  job.DocProperties.m_title = u"Title";
  job.DocProperties.m_keywords = u"a, b";
  job.Script = u"this.title = 'Zoë';";
  job.InputFolder = u"/in";
  job.SuccessFolder = u"/ok";
  job.FailedFolder = u"/bad";
  job.ReportFile = u"/report.txt";
  job.OutputFolder = u"/out\\";
  job.AutoRenameSettings = u"/rename.cfg";
  CStringArrayW extensions;
  extensions.Add(u" DOCX ");
  extensions.Add(u"tiff");
  job.SetExtensions(extensions);
  job.AllowPDFFiles = false;
  job.ConvertNonPDFFiles = false;
  job.DoNotConvertExtensions.Add(u"htm");

  ASCab cab = ASCabNew();
  ASSERT_TRUE(SaveWatchFolderSettings(job, cab));
  CWatchFolderConvertAndRename loaded;
  ASSERT_TRUE(LoadWatchFolderSettings(loaded, cab));
  ASCabDestroy(cab);
  EXPECT_TRUE(loaded.Run && loaded.RenameFiles && loaded.ReduceFileSize && loaded.RunTextRecognition &&
              loaded.SetProperties && loaded.RunScript);
  EXPECT_EQ(loaded.TimeInterval, 15);
  EXPECT_EQ(loaded.SettleTime, 4);
  EXPECT_EQ(loaded.DocProperties.m_title, u"Title");
  EXPECT_EQ(loaded.DocProperties.m_keywords, u"a, b");
  EXPECT_EQ(loaded.Script, job.Script);
  for (auto [a, b] : {std::pair{&loaded.InputFolder, &job.InputFolder},
                      {&loaded.SuccessFolder, &job.SuccessFolder},
                      {&loaded.FailedFolder, &job.FailedFolder},
                      {&loaded.ReportFile, &job.ReportFile},
                      {&loaded.OutputFolder, &job.OutputFolder},
                      {&loaded.AutoRenameSettings, &job.AutoRenameSettings}})
    EXPECT_EQ(*a, *b);
  CStringW text;
  loaded.GetExtensionsText(text);
  EXPECT_EQ(text, CStringW(u"docx\ntiff\n"));
  EXPECT_FALSE(loaded.AllowPDFFiles);
  EXPECT_FALSE(loaded.ConvertNonPDFFiles);
  ASSERT_EQ(loaded.DoNotConvertExtensions.GetSize(), 1);
  EXPECT_EQ(loaded.DoNotConvertExtensions[0], u"htm");
  EXPECT_FALSE(loaded.Running) << "loading never starts the job";

  // An empty record: the reader's defaults, the host converters' extensions.
  CWatchFolderConvertAndRename empty;
  ASCab none = ASCabNew();
  ASSERT_TRUE(LoadWatchFolderSettings(empty, none));
  ASCabDestroy(none);
  EXPECT_EQ(empty.TimeInterval, 20);
  EXPECT_EQ(empty.SettleTime, 2);
  EXPECT_TRUE(empty.AllowPDFFiles && empty.ConvertNonPDFFiles);
  EXPECT_FALSE(empty.Run);
  empty.GetExtensionsText(text);
  for (const char16_t* extension : {u"csv\n", u"png\n", u"jpg\n", u"txt\n"})
    EXPECT_NE(text.Find(extension), -1) << ToUtf8(extension);
  EXPECT_FALSE(SaveWatchFolderSettings(job, nullptr));
  EXPECT_FALSE(LoadWatchFolderSettings(loaded, nullptr));
}

// Times beyond a 32-bit integer are stored as the nearest that fits, and a
// settle time below one second reads as one.
TEST_F(WatchFolderJobTest, SettingsRecordClampsItsTimes) {
  struct Case {
    int64_t interval, settle;  // in the job
    ASInt32 storedInterval, storedSettle;
    int64_t loadedInterval, loadedSettle;
  } cases[] = {
      {int64_t{1} << 40, 0, INT32_MAX, 0, INT32_MAX, 1},
      {-(int64_t{1} << 40), -5, INT32_MIN, -5, INT32_MIN, 1},
      {0, 1, 0, 1, 0, 1},
  };
  for (const Case& c : cases) {
    CWatchFolderConvertAndRename job;
    job.TimeInterval = c.interval;
    job.SettleTime = c.settle;
    ASCab cab = ASCabNew();
    ASSERT_TRUE(SaveWatchFolderSettings(job, cab));
    EXPECT_EQ(ASCabGetInt(cab, "TimeInterval", 7), c.storedInterval) << c.interval;
    EXPECT_EQ(ASCabGetInt(cab, "SettleTime", 7), c.storedSettle) << c.settle;
    CWatchFolderConvertAndRename loaded;
    ASSERT_TRUE(LoadWatchFolderSettings(loaded, cab));
    ASCabDestroy(cab);
    EXPECT_EQ(loaded.TimeInterval, c.loadedInterval) << c.interval;
    EXPECT_EQ(loaded.SettleTime, c.loadedSettle) << c.settle;
  }
}

// Entangled folders are refused, naming both, logged once however often
// the job polls, and nothing is taken.
TEST_F(WatchFolderJobTest, EntangledFoldersAreRefusedOnceAndNothingIsTaken) {
  fs::create_directory_symlink(in(), dir / "inLink");
  fs::create_directory_symlink(dir / "out", dir / "outLink");
  fs::create_directories(in() + "/sub");
  struct Case {
    const char* what;
    std::string output, success, failed, report;
    const char* message;  // pattern; "" for a valid job
  };
  const std::string ok = dir / "ok", bad = dir / "bad", out = dir / "out", rep = report();
  const std::vector<Case> cases = {
      {"valid", out, ok, bad, rep, ""},
      {"missing report", out, ok, bad, "", "^One of the folders or report file is not specified\\.$"},
      {"missing success folder", out, dir / "nowhere", bad, rep, "nowhere folder does not exist\\.$"},
      {"input = output", in(), ok, bad, rep, "must not be the same folder"},
      {"output through a link to input", dir / "inLink", ok, bad, rep,
       "inLink.*must not be the same folder|must not be the same folder.*inLink"},
      {"success inside input", out, in() + "/sub", bad, rep, "must not be the same folder"},
      {"success inside input through a link", out, dir / "inLink/sub", bad, rep, "must not be the same folder"},
      {"failed = output", out, ok, out, rep, "must not be the same folder"},
      {"failed = output through a link", out, ok, dir / "outLink", rep, "must not be the same folder"},
      {"report in input", out, ok, bad, in() + "/report.txt", "^Report file .* must not lie inside the input folder"},
      {"report in input through a link", out, ok, bad, dir / "inLink/report.txt",
       "must not lie inside the input folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(rep);
    fs::remove(in() + "/report.txt");
    CWatchFolderConvertAndRename job;
    job.OutputFolder = W(c.output);
    CStringW message;
    bool valid = job.SetFolders(W(in()), W(c.success), W(c.failed), W(c.report), message);
    EXPECT_EQ(valid, *c.message == 0) << ToUtf8(message.GetString());
    EXPECT_EQ(job.IsValid(), valid);
    if (!valid) {
      std::string text = ToUtf8(message.GetString());
      EXPECT_TRUE(testsupport::RegexSearch(text, c.message)) << text;
      if (strstr(c.message, "must not")) {
        // Both paths as the job holds them.
        bool withInput = c.output == in() || c.output == dir / "inLink" || c.success.find("/in") != std::string::npos ||
                         c.report.find("/in") != std::string::npos;
        std::string other = withInput ? in() : out;
        EXPECT_NE(text.find(other), std::string::npos) << text;
      }
    }
    if (c.report.empty() || valid) continue;
    // Running: one line, however many polls; nothing taken.
    Drop("waiting.pdf");
    job.SettleTime = 1;
    job.TimeInterval = 0;
    job.Run = true;
    job.Start();
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(job.Poll());
    job.Stop();
    auto lines = testsupport::ReportMessages(c.report);
    EXPECT_EQ(testsupport::CountMatching(lines, c.message), 1u);
    EXPECT_EQ(lines.size(), 3u) << "started, the refusal, stopped";
    EXPECT_TRUE(fs::exists(in() + "/waiting.pdf"));
    fs::remove(in() + "/waiting.pdf");
  }
}

TEST_F(WatchFolderJobTest, ReportRollsOverOnlyAboveAMillionBytes) {
  for (size_t size : {size_t(1000000), size_t(1000001)}) {
    SCOPED_TRACE(size);
    TempDir logs;
    std::string path = logs / "report.txt";
    WriteFile(path, std::string(size, 'x'));
    CWatchFolderConvertAndRename job;
    job.ReportFile = W(path);
    EXPECT_TRUE(job.Log(u"Next line"));
    auto files = testsupport::FolderNames(logs.path());
    if (size == 1000000) {
      EXPECT_EQ(files, std::vector<std::string>{"report.txt"});
      EXPECT_EQ(fs::file_size(path), size + std::string(" : Next line\r\n").size() + 17);
    } else {
      ASSERT_EQ(files.size(), 2u);
      // report-DAY-MONTH-YEAR-SECONDS-MINUTES-HOURS.log
      EXPECT_TRUE(testsupport::RegexMatch(files[0], R"(report-\d{1,2}-\d{1,2}-\d{4}-\d{1,2}-\d{1,2}-\d{1,2}\.log)"))
          << files[0];
      EXPECT_EQ(fs::file_size(logs / files[0]), size);
      std::string fresh = ReadFile(path);
      EXPECT_EQ(fresh.rfind("\xEF\xBB\xBF", 0), 0u) << "a new report starts with a byte-order mark";
      EXPECT_EQ(testsupport::ReportMessages(path), std::vector<std::string>{"Next line"});
    }
  }
  CWatchFolderConvertAndRename noReport;
  EXPECT_FALSE(noReport.Log(u"lost"));
}

// A file name may hold line breaks and terminal escapes: in the report they
// are escaped, so that a name cannot start a record of its own or rewrite
// what a terminal shows.
TEST_F(WatchFolderJobTest, ControlCharactersOfFileNamesAreEscapedInTheReport) {
  CWatchFolderConvertAndRename job;
  Configure(job);
  const std::string name = "two\nlines\r\x1b[2Jx\x7f.txt";
  WriteFile(in() + "/" + name, "Taken\n");
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), std::vector<std::string>{name});
  std::string text = ReadFile(report());
  for (char c : text) EXPECT_FALSE((c > 0 && c < 0x20 && c != '\r' && c != '\n') || c == 0x7f) << int(c);
  auto lines = testsupport::ReportMessages(report());
  EXPECT_GE(testsupport::CountMatching(lines, R"(two\\x0Alines\\x0D\\x1B\[2Jx\\x7F\.txt)"), 1u) << text;
  // Every line of the report is a record: a time stamp, then its text.
  std::istringstream records(text.substr(3));
  for (std::string line; std::getline(records, line);)
    EXPECT_TRUE(testsupport::RegexSearch(line, R"(^\S.* : )")) << line;
}

// What the job takes and what it leaves where it is.
TEST_F(WatchFolderJobTest, LocksExtensionsAndTypesDecideWhatIsTaken) {
  CWatchFolderConvertAndRename job;
  Configure(job);
  job.AllowPDFFiles = false;  // and "pdf" is not among the converted extensions
  WriteFile(in() + "/a.txt", "shares its lock with a.pdf\n");
  WriteFile(in() + "/a.lock", "written by some other program\n");
  WriteFile(in() + "/b.LOCK", "not a file to process\n");
  WriteFile(in() + "/notes.txt", "Taken\n");
  Drop("left.pdf");
  PollUntilIdle(job);
  for (int i = 0; i < 3; ++i) job.Poll();
  EXPECT_EQ(testsupport::FolderNames(in()), (std::vector<std::string>{"a.lock", "a.txt", "b.LOCK", "left.pdf"}));
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), std::vector<std::string>{"notes.txt"});
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"notes.pdf"});
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(testsupport::CountMatching(lines, "a\\.txt is locked by another program; it is left alone\\.$"), 1u)
      << "said once";

  // Without its lock a.txt is taken at the next look.
  fs::remove(in() + "/a.lock");
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), (std::vector<std::string>{"a.txt", "notes.txt"}));
}

// An input whose name is as long as a file name can be (its lock's name
// would be longer) is taken, converted and moved like any other; moved a
// second time beside its first copy, its name is cut to make room for the
// counter.
TEST_F(WatchFolderJobTest, InputsOfTheLongestNamesAreTakenAndMoved) {
  std::string cjk;
  for (int i = 0; i < 83; ++i) cjk += "\xE6\x97\xA5";
  const std::string longest = std::string(251, 'n') + ".pdf", wide = cjk + "ab.pdf";  // 255 bytes each
  CWatchFolderConvertAndRename job;
  Configure(job);
  Drop(longest);
  Drop(wide);
  PollUntilIdle(job);
  EXPECT_TRUE(testsupport::FolderNames(in()).empty()) << "nothing is left stuck";
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), (std::vector<std::string>{longest, wide}));
  Drop(longest);
  PollUntilIdle(job);
  std::vector<std::string> moved = testsupport::FolderNames(dir / "ok");
  ASSERT_EQ(moved.size(), 3u);
  for (const auto& name : moved) EXPECT_LE(name.size(), 255u) << name;
  EXPECT_EQ(moved[0], std::string(247, 'n') + " (1).pdf");
}

TEST_F(WatchFolderJobTest, FilesArePacedByTheIntervalFromTheEndOfEachFile) {
  CWatchFolderConvertAndRename job;
  Configure(job);
  job.TimeInterval = 2;
  for (const char* name : {"p1.pdf", "p2.pdf", "p3.pdf"}) Drop(name);
  // The job stamps a file's end just before Poll returns, the test just
  // after: a poll begun two seconds after the test's stamp is past the
  // interval, one begun earlier than 1.9 s is inside it (allowing that
  // moment, not the second a rounding would lose).
  const auto interval = std::chrono::seconds(2);
  std::vector<std::chrono::steady_clock::time_point> ends;
  bool allTaken = testsupport::WaitUntil([&] {
    const auto before = std::chrono::steady_clock::now();
    const bool picked = job.Poll();
    if (!ends.empty()) {
      const auto waited = before - ends.back();
      if (picked) EXPECT_GE(waited, std::chrono::milliseconds(1900)) << "picked too early";
      // The next file was settled and queued long ago: it is taken by the
      // first poll after the interval, however late that poll comes.
      else EXPECT_LT(waited, interval) << "not taken once the interval had passed";
    }
    if (picked) ends.push_back(std::chrono::steady_clock::now());
    return ends.size() == 3;
  });
  ASSERT_TRUE(allTaken) << ends.size() << " taken";
}

// A file saved but not yet moved when its process died is only moved by the
// next run; a move that fails keeps the lock, and a later run only moves.
TEST_F(WatchFolderJobTest, RestartFinishesWhatADeadProcessLeft) {
  Drop("saved.pdf");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CWatchFolderConvertAndRename job;
    Configure(job);
    SetWatchFolderSavedHookForTests([](const CStringW&, const CStringW&) { raise(SIGKILL); });
    // Polled until the hook ends the process; still alive at the limit is a failure.
    testsupport::WaitUntil([&] {
      job.Poll();
      return false;
    });
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "killed by the hook";
  EXPECT_EQ(testsupport::FolderNames(in()), (std::vector<std::string>{"saved.lock", "saved.pdf"}));
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"saved.pdf"});
  std::string lock = ReadFile(in() + "/saved.lock");
  EXPECT_NE(lock.find("pid: " + std::to_string(child)), std::string::npos) << lock;
  EXPECT_NE(lock.find("output: " + (dir / "out") + "/saved.pdf"), std::string::npos) << lock;

  CWatchFolderConvertAndRename job;
  Configure(job);
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"saved.pdf"}) << "not saved twice";
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), std::vector<std::string>{"saved.pdf"});
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(
      testsupport::CountMatching(lines, "^Stale lock of .*saved\\.pdf taken over \\(process " + std::to_string(child) +
                                            " on .* is gone\\): only the move is left\\.$"),
      1u);
  EXPECT_EQ(testsupport::CountMatching(lines, "converted to"), 1u) << "by the process that died, not again";
}

// The locks a run may meet, each beside its own file.
TEST_F(WatchFolderJobTest, LeftLocksAreTakenOverOrLeftByTheirOwners) {
  pid_t dead = 0;
  const std::string owner = DeadOwnerLines(dead);
  const std::string out = dir / "out";
  for (const char* name : {"a.pdf", "b.pdf", "c.pdf", "d.pdf", "e.pdf"}) Drop(name);
  // a: its writer died before naming itself, a while ago.
  WriteFile(in() + "/a.lock", "");
  fs::last_write_time(in() + "/a.lock", fs::file_time_type::clock::now() - std::chrono::seconds(30));
  // b: another machine's.
  WriteFile(in() + "/b.lock", "Folinar lock file\r\nhost: elsewhere\r\npid: 1\r\nstart: 1\r\n");
  // c: a dead process of this machine had saved the output.
  WriteFile(out + "/c.pdf", "saved before");
  WriteFile(in() + "/c.lock", owner + "output: " + out + "/c.pdf\r\n");
  // d: a dead process that had saved nothing.
  WriteFile(in() + "/d.lock", owner);
  // e: a dead process's finished work on an earlier file of the same name.
  WriteFile(out + "/e-old.pdf", "earlier output");
  WriteFile(in() + "/e.lock", owner + "input: 1:2:3:4.5\r\noutput: " + out + "/e-old.pdf\r\nresult: success\r\n");
  // f: a dead process had moved its file away but not removed the lock.
  WriteFile(in() + "/f.lock", owner + "input: 1:2:3:4.5\r\noutput: " + out + "/f.pdf\r\nresult: success\r\n");
  // g: another machine's, its file gone: not ours to judge.
  WriteFile(in() + "/g.lock", "Folinar lock file\r\nhost: elsewhere\r\npid: 1\r\nstart: 1\r\n");

  CWatchFolderConvertAndRename job;
  Configure(job);
  PollUntilIdle(job);
  for (int i = 0; i < 3; ++i) job.Poll();
  EXPECT_EQ(testsupport::FolderNames(in()), (std::vector<std::string>{"b.lock", "b.pdf", "g.lock"}));
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), (std::vector<std::string>{"a.pdf", "c.pdf", "d.pdf", "e.pdf"}));
  EXPECT_EQ(testsupport::FolderNames(out), (std::vector<std::string>{"a.pdf", "c.pdf", "d.pdf", "e-old.pdf", "e.pdf"}));
  EXPECT_EQ(ReadFile(out + "/c.pdf"), "saved before") << "only moved, not saved again";
  for (const char* name : {"a.pdf", "d.pdf", "e.pdf"})
    EXPECT_EQ(testsupport::Run({"qpdf", "--check", out + "/" + name}).status, 0) << name;
  auto lines = testsupport::ReportMessages(report());
  const std::string taken = "^Stale lock of .*[/\\\\]";
  EXPECT_EQ(testsupport::CountMatching(lines, taken + "a\\.pdf taken over .*: the file is processed again\\.$"), 1u);
  EXPECT_EQ(testsupport::CountMatching(lines, taken + "c\\.pdf taken over \\(process " + std::to_string(dead) +
                                                  " on .*\\): only the move is left\\.$"),
            1u);
  EXPECT_EQ(testsupport::CountMatching(lines, taken + "d\\.pdf taken over .*: the file is processed again\\.$"), 1u);
  EXPECT_EQ(testsupport::CountMatching(lines, taken + "e\\.pdf taken over .*: the file is processed again\\.$"), 1u);
  EXPECT_EQ(testsupport::CountMatching(lines, "^Stale lock .*f\\.lock removed: its file has gone\\.$"), 1u);
  EXPECT_EQ(testsupport::CountMatching(lines, "g\\.lock"), 0u);
  EXPECT_EQ(testsupport::CountMatching(lines, "b\\.pdf is locked by elsewhere; it is left alone\\.$"), 1u)
      << "said once";
}

// A dead process that had failed its file left only the move: the file goes
// to the failed folder with the reason its lock gave, byte for byte, and is
// not processed again.
TEST_F(WatchFolderJobTest, ADeadOwnersFailureReasonTravelsWithTheFile) {
  pid_t dead = 0;
  const std::string owner = DeadOwnerLines(dead);
  const std::string reason = "Error: caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC \xF0\x9F\x9A\x80 could not be processed.";
  Drop("h.pdf");
  WriteFile(in() + "/h.lock", owner + "result: failed\r\nreason: " + reason + "\r\n");

  CWatchFolderConvertAndRename job;
  Configure(job);
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{}) << "not processed again";
  EXPECT_EQ(testsupport::FolderNames(dir / "bad"), (std::vector<std::string>{"h.pdf", "h.pdf.reason.txt"}));
  EXPECT_EQ(ReadFile(dir / "bad/h.pdf.reason.txt"), reason + "\r\n");
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(testsupport::CountMatching(lines, "h\\.pdf taken over .*: only the move is left\\.$"), 1u);
}

TEST_F(WatchFolderJobTest, FailedMoveKeepsTheLockAndIsRetriedOnlyByALaterRun) {
  const std::string ok = dir / "ok";
  // The success folder refuses new entries.
  bool root = geteuid() == 0;
  if (root) {
    if (testsupport::Run({"chattr", "+i", ok}).status != 0) GTEST_SKIP() << "no way to make a folder refuse root";
  } else {
    fs::permissions(ok, fs::perms::owner_read | fs::perms::owner_exec);
  }
  Drop("stuck.pdf");
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    CWatchFolderConvertAndRename job;
    Configure(job);
    PollUntilIdle(job);
    // Remembered: not taken again while this process runs.
    _exit(job.GivenUpFiles.m_Map.GetCount() == 1 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (root) testsupport::Run({"chattr", "-i", ok});
  else fs::permissions(ok, fs::perms::owner_all);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(testsupport::FolderNames(in()), (std::vector<std::string>{"stuck.lock", "stuck.pdf"}));
  std::string lock = ReadFile(in() + "/stuck.lock");
  EXPECT_NE(lock.find("move failed: Error ("), std::string::npos) << lock;
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(
      testsupport::CountMatching(lines, "^Error \\(\\d+\\) while moving file .*stuck\\.pdf to .*ok.*stuck\\.pdf\\.$"),
      1u);
  EXPECT_EQ(testsupport::CountMatching(lines, "converted to"), 1u) << "processed once";

  CWatchFolderConvertAndRename job;
  Configure(job);
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FolderNames(ok), std::vector<std::string>{"stuck.pdf"});
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"stuck.pdf"});
  EXPECT_EQ(testsupport::CountMatching(testsupport::ReportMessages(report()), "converted to"), 1u) << "and not again";
}

// An input written anew in place after its lock was taken (same file, new
// bytes) is not moved as done: the output of its old content goes, and the
// next poll converts the new content and moves it.
std::string gRewriteWith;
TEST_F(WatchFolderJobTest, AFileRewrittenWhileProcessedIsLeftForTheNextPoll) {
  Drop("changing.pdf");
  gRewriteWith = dir / "two.pdf";
  testsupport::MakePdf(gRewriteWith, 2);
  SetWatchFolderSavedHookForTests([](const CStringW& input, const CStringW&) {
    if (gRewriteWith.empty()) return;
    std::ofstream(FsPathFromWin(ToNarrow(input)), std::ios::binary | std::ios::trunc) << ReadFile(gRewriteWith);
    gRewriteWith.clear();
  });
  CWatchFolderConvertAndRename job;
  Configure(job);
  PollUntilIdle(job);
  SetWatchFolderSavedHookForTests(nullptr);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FolderNames(dir / "ok"), std::vector<std::string>{"changing.pdf"});
  EXPECT_EQ(testsupport::FolderNames(dir / "out"), std::vector<std::string>{"changing.pdf"});
  auto info = testsupport::Run({"pdfinfo", dir / "out/changing.pdf"});
  EXPECT_NE(info.out.find("Pages:           2"), std::string::npos) << "converted from the new content: " << info.out;
  auto lines = testsupport::ReportMessages(report());
  EXPECT_EQ(
      testsupport::CountMatching(lines, "changing\\.pdf changed while it was processed; it is left for the next poll"),
      1u);
  EXPECT_EQ(testsupport::CountMatching(lines, "converted to"), 2u);
}

// A success folder on another file system: the input arrives whole, and
// only then leaves the input folder.
TEST_F(WatchFolderJobTest, MoveAcrossFileSystemsKeepsTheInputWhole) {
  struct stat here {
  }, there{};
  if (stat(in().c_str(), &here) != 0 || stat("/dev/shm", &there) != 0 || here.st_dev == there.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char pattern[] = "/dev/shm/watchfolder-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string ok = pattern;
  CWatchFolderConvertAndRename job;
  Configure(job);
  job.SuccessFolder = W(ok);
  Drop("far.pdf");
  PollUntilIdle(job);
  EXPECT_EQ(testsupport::FolderNames(in()), std::vector<std::string>{});
  EXPECT_EQ(testsupport::FolderNames(ok), std::vector<std::string>{"far.pdf"});
  EXPECT_EQ(ReadFile(ok + "/far.pdf"), ReadFile(dir / "one.pdf"));
  fs::remove_all(ok);
}

TEST_F(WatchFolderJobTest, StartWithoutRunWritesNothing) {
  CWatchFolderConvertAndRename job;
  job.ReportFile = W(report());
  job.Start();
  EXPECT_FALSE(job.IsRunning());
  EXPECT_FALSE(fs::exists(report()));
  EXPECT_FALSE(job.Poll());
}

TEST_F(WatchFolderJobTest, PropertiesAreSetAlsoOnADocumentWithoutInformation) {
  ASSERT_EQ(testsupport::Run({"qpdf", "--empty", "--pages", dir / "one.pdf", "1", "--", in() + "/bare.pdf"}).status, 0);
  ASSERT_EQ(testsupport::Run({"qpdf", "--show-object=trailer", in() + "/bare.pdf"}).out.find("/Info"),
            std::string::npos);
  CWatchFolderConvertAndRename job;
  Configure(job);
  job.SetProperties = true;
  job.DocProperties.m_title = u"Set title";
  job.DocProperties.m_author = u"Set author";
  PollUntilIdle(job);
  std::string info = testsupport::Run({"pdfinfo", dir / "out/bare.pdf"}).out;
  EXPECT_TRUE(testsupport::RegexSearch(info, "Title: +Set title\n")) << info;
  EXPECT_TRUE(testsupport::RegexSearch(info, "Author: +Set author\n")) << info;
}

}  // namespace
