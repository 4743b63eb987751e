// The plug-in's start and stop in the host program: its data folder, its
// log and its settings file on a first run, on a stop by signal, on a
// settings file that does not read and on a save cut short.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "TestSupport.h"
#include "TextMatch.h"

using testsupport::ReadFile;
using testsupport::TempDir;

namespace {

class StartAndStopTest : public ::testing::Test {
 protected:
  std::vector<std::string> Env() { return {"XDG_CONFIG_HOME=" + (home / "config"), "HOME=" + home.path()}; }
  testsupport::CommandResult Folinar(std::vector<std::string> args) {
    args.insert(args.begin(), testsupport::BinDir() + "/folinar");
    return testsupport::Run(args, Env());
  }
  // Runs a shell line with the program's path in $FOLINAR_BIN.
  testsupport::CommandResult Shell(const std::string& line) {
    auto env = Env();
    env.push_back("FOLINAR_BIN=" + testsupport::BinDir() + "/folinar");
    return testsupport::Run({"/bin/sh", "-c", line}, env);
  }
  std::string Data() { return home / "config/Corvantis/Folinar"; }
  std::string Log() { return ReadFile(Data() + "/Folinar.log"); }
  std::string Settings() { return Data() + "/Folinar.cfs"; }
  TempDir home;
};

std::vector<std::string> TopKeys(const std::string& path) {
  auto r = testsupport::Run({testsupport::Python(), "-c",
                             "import json,sys\nd=json.load(open(sys.argv[1]))\nprint(' '.join(sorted(d['entries'])))",
                             path});
  std::vector<std::string> keys;
  std::string word;
  for (char c : r.out + " ") {
    if (c == ' ' || c == '\n') {
      if (!word.empty()) keys.push_back(word);
      word.clear();
    } else {
      word += c;
    }
  }
  return keys;
}

// Numbered lines: the start line first, then the stop line and the
// closing lines naming the plug-in.
void ExpectOpenedAndClosed(const std::string& log) {
  EXPECT_TRUE(testsupport::RegexSearch(log, R"(^1: LOG STARTED: \d+/\d+/\d{4} , TIME: )")) << log;
  EXPECT_TRUE(testsupport::RegexSearch(log, R"(\n\d+: LOG STOPPED: \d+/\d+/\d{4} , TIME: )")) << log;
  EXPECT_TRUE(testsupport::RegexSearch(log, R"(\n\d+: Plugin : Folinar\r?\n)")) << log;
}

TEST_F(StartAndStopTest, FirstRunMakesTheFolderTheLogAndTheEntries) {
  auto r = Folinar({"--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  ExpectOpenedAndClosed(Log());
  EXPECT_EQ(TopKeys(Settings()),
            (std::vector<std::string>{"DeleteDuplicatePages", "LastUsedControlFile", "MergeFromFolders",
                                      "MergeIntoSingle", "MergeSimilar", "SeparatePagesBySize"}));
  auto check = Folinar({"--quit"});
  ASSERT_EQ(check.status, 0) << check.err;
  // The second start goes on in the same log.
  EXPECT_EQ(testsupport::RegexSearch(Log(), "LOG STARTED.*[\\s\\S]*LOG STARTED"), true);
}

TEST_F(StartAndStopTest, AMissingLanguageFileIsSaidOnceAndStartGoesOn) {
  TempDir plugins;
  for (const char* name : {"Folinar.api", "LanguageTable.lan"})
    std::filesystem::copy_file(testsupport::BinDir() + "/" + name, plugins / name);
  auto r = Folinar({"--plugins", plugins.path(), "--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string message = "Folinar.lan file is missing. Please install correct version of the software.";
  size_t at = r.err.find(message);
  ASSERT_NE(at, std::string::npos) << r.err;
  EXPECT_EQ(r.err.find(message, at + 1), std::string::npos) << r.err;
  EXPECT_EQ(r.err.find("LanguageTable.lan file is missing"), std::string::npos) << r.err;
  ExpectOpenedAndClosed(Log());
}

TEST_F(StartAndStopTest, AStopBySignalClosesTheLog) {
  auto r = Shell(
      "\"$FOLINAR_BIN\" & pid=$!; i=0; "
      "while [ ! -s \"$XDG_CONFIG_HOME/Corvantis/Folinar/folinar-host.log\" ] || "
      "! grep -q 'plug-in CRVT:Folinar loaded' \"$XDG_CONFIG_HOME/Corvantis/Folinar/folinar-host.log\"; do "
      "i=$((i+1)); [ $i -gt 200 ] && break; sleep 0.05; done; sleep 0.3; kill -TERM $pid; wait $pid");
  EXPECT_EQ(r.status, 0) << r.err;
  ExpectOpenedAndClosed(Log());
  EXPECT_EQ(TopKeys(Settings()).size(), 6u);
}

// The duplicate-page settings a process finds in the file are the ones the
// next process gets: read at start, written back unchanged at stop.
TEST_F(StartAndStopTest, DuplicatePageSettingsGoFromOneProcessToTheNext) {
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  std::string text = ReadFile(Settings());
  const std::string key = "\"int\": 10";
  size_t entry = text.find("\"DeleteDuplicatePages\"");
  ASSERT_NE(entry, std::string::npos);
  size_t at = text.find(key, text.find("\"MaxChars\"", entry));
  ASSERT_NE(at, std::string::npos) << text;
  text.replace(at, key.size(), "\"int\": 30");
  testsupport::WriteFile(Settings(), text);
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  auto r =
      testsupport::Run({testsupport::Python(), "-c",
                        "import json,sys\nd=json.load(open(sys.argv[1]))['entries']['DeleteDuplicatePages']['cab']\n"
                        "print(d['MaxChars']['int'], d['MaxWords']['int'], d['Metric']['int'])",
                        Settings()});
  EXPECT_EQ(r.out, "30 8 4\n") << r.err;

  // A run that changes nothing leaves the file as it is: not replaced.
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(Settings().c_str(), &before), 0);
  const std::string bytes = ReadFile(Settings());
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  ASSERT_EQ(::stat(Settings().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(Settings()), bytes);
}

TEST_F(StartAndStopTest, ASettingsFileThatDoesNotReadIsKeptBeside) {
  std::filesystem::create_directories(Data());
  const std::string damaged = "{\"FolinarCabinet\": 1, \"entries\": {\"SplitSettings\": {\"cab\": ";
  testsupport::WriteFile(Settings(), damaged);
  auto r = Folinar({"--quit"});
  ASSERT_EQ(r.status, 0) << r.err;
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(Data()))
    if (e.path().filename().string().rfind("Folinar.cfs.unreadable-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), damaged);
  EXPECT_EQ(TopKeys(Settings()).size(), 6u);
  EXPECT_NE(Log().find("could not be read; kept as " + aside[0]), std::string::npos) << Log();
}

// A merge of many files is remembered in the settings file; each start
// reads it and leaves it as it is, and a fault deep inside one remembered
// file's record refuses the whole file at start, as any damage does.
TEST_F(StartAndStopTest, ARememberedMergeIsReadAtStartAndAFaultDeepInsideRefusesTheFile) {
  std::filesystem::create_directories(home / "in");
  std::vector<std::string> files;
  std::map<std::string, std::string> inputs;
  for (int i = 0; i < 40; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "in/in%04d.pdf", i);
    files.push_back(testsupport::MakePdf(home / name, 1));
    inputs[files.back()] = ReadFile(files.back());
  }
  std::string answers = R"({ "files": [ [)";
  for (size_t i = 0; i < files.size(); ++i) answers += (i ? ", \"" : "\"") + files[i] + "\"";
  answers += R"(] ], "dialogs": [ { "dialog": "IDD_MERGE_DOCUMENTS", "actions": [ { "click": "IDC_MD_ADD_FILES" },
      { "check": "IDC_MD_SAVE_TO_FILE" }, { "set": "IDC_MD_OUTPUT_PATH", "text": ")" +
             (home / "merged.pdf") + R"(" },
      { "click": "IDOK" } ] } ] })";
  testsupport::WriteFile(home / "merge.json", answers);
  auto merged = Folinar({"--menu", "CRVT:AutoMerge", "--answers", home / "merge.json", "--quit"});
  ASSERT_EQ(merged.status, 0) << merged.err;
  auto pages = testsupport::Run({"qpdf", "--show-npages", home / "merged.pdf"});
  ASSERT_EQ(pages.out, "40\n") << pages.err;
  const std::string remembered = ReadFile(Settings());
  for (const std::string& f : files) ASSERT_NE(remembered.find("\"" + f + "\""), std::string::npos) << f;

  // Read whole at start, used by nobody, left as it is.
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(Settings().c_str(), &before), 0);
  auto quiet = Folinar({"--quit"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  ASSERT_EQ(::stat(Settings().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(Settings()), remembered);
  EXPECT_EQ(Log().find("could not be read"), std::string::npos) << Log();

  // The last file's name, deep in the job's record, made a number: a
  // value its type cannot hold.
  std::string damaged = remembered;
  const std::string last = "\"" + files.back() + "\"";
  size_t at = damaged.rfind(last);
  ASSERT_NE(at, std::string::npos);
  damaged.replace(at, last.size(), "39");
  testsupport::WriteFile(Settings(), damaged);
  auto refused = Folinar({"--quit"});
  ASSERT_EQ(refused.status, 0) << refused.err;
  std::vector<std::string> aside;
  for (const auto& e : std::filesystem::directory_iterator(Data()))
    if (e.path().filename().string().rfind("Folinar.cfs.unreadable-", 0) == 0) aside.push_back(e.path());
  ASSERT_EQ(aside.size(), 1u);
  EXPECT_EQ(ReadFile(aside[0]), damaged);
  const std::string fresh = ReadFile(Settings());
  EXPECT_EQ(fresh.find(files.front()), std::string::npos) << "nothing of the refused file is kept";
  EXPECT_EQ(TopKeys(Settings()).size(), 6u);
  EXPECT_NE(Log().find("could not be read; kept as " + aside[0]), std::string::npos) << Log();
  for (const auto& [file, bytes] : inputs) EXPECT_EQ(ReadFile(file), bytes) << file;
}

// The peak resident KiB of one run of the program with this environment,
// and its status.
std::pair<int, long> StatusAndPeakKiB(const std::vector<std::string>& env) {
  std::vector<std::string> argv = {
      testsupport::Python(), "-c",
      "import resource,subprocess,sys\n"
      "r=subprocess.run(sys.argv[1:],stdout=subprocess.DEVNULL,stderr=subprocess.DEVNULL)\n"
      "print(r.returncode,resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)"};
  for (const std::string& a : testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--quit"}))
    argv.push_back(a);
  auto r = testsupport::Run(argv, env);
  int status = -1;
  long kib = 0;
  if (std::sscanf(r.out.c_str(), "%d %ld", &status, &kib) != 2) return {-1, 0};
  return {status, kib};
}

// A large settings file is held once while the program runs: its bytes
// are not copied into a second buffer beside the parse, so a start needs
// about the file's size more than a fresh one, not twice it.
TEST_F(StartAndStopTest, ALargeSettingsFileIsHeldOnceAndLeftAsItIs) {
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  TempDir fresh;
  std::filesystem::create_directories(fresh / "Corvantis/Folinar");
  testsupport::WriteFile(fresh / "Corvantis/Folinar/Folinar.cfs", ReadFile(Settings()));

  // A person's own record of 24 MiB, a record of many entries inside a
  // record as a remembered job is: nobody at start needs what it holds.
  constexpr long kBig = 24l << 20;
  std::string notes = "\"Notes\": {\"cab\": {";
  for (int i = 0; i < 24 * 1024; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s\"Page%05d\": ", i ? ", " : "", i);
    notes += key + ("{\"text\": \"" + std::string(1000, 'n') + "\"}");
  }
  notes += "}},";
  std::string text = ReadFile(Settings());
  size_t entries = text.find("\"entries\": {");
  ASSERT_NE(entries, std::string::npos);
  text.insert(entries + 12, notes);
  testsupport::WriteFile(Settings(), text);
  struct stat before {
  }, after{};
  ASSERT_EQ(::stat(Settings().c_str(), &before), 0);

  auto [freshStatus, freshKiB] = StatusAndPeakKiB({"XDG_CONFIG_HOME=" + fresh.path(), "HOME=" + home.path()});
  ASSERT_EQ(freshStatus, 0);
  auto [bigStatus, bigKiB] = StatusAndPeakKiB(Env());
  ASSERT_EQ(bigStatus, 0);
  EXPECT_LT(bigKiB - freshKiB, kBig / 1024 * 3 / 2) << "fresh " << freshKiB << " KiB, large " << bigKiB << " KiB";
  EXPECT_GT(bigKiB - freshKiB, kBig / 1024 / 2) << "the large file was not read at all";

  ASSERT_EQ(::stat(Settings().c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(ReadFile(Settings()), text);
  EXPECT_EQ(Log().find("could not be read"), std::string::npos) << Log();
}

// A large settings file that another program changes while the program
// runs (one byte deep inside, the size unchanged) is read again at stop:
// the settings the run saves go into the file as it is then, and the
// other program's change stays.
TEST_F(StartAndStopTest, AChangeToALargeSettingsFileWhileRunningIsKeptAtStop) {
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  std::string text = ReadFile(Settings());
  size_t entries = text.find("\"entries\": {");
  ASSERT_NE(entries, std::string::npos);
  std::string notes = "\"Notes\": {\"cab\": {";
  for (int i = 0; i < 4000; ++i) {
    char key[32];
    std::snprintf(key, sizeof key, "%s\"Page%05d\": ", i ? ", " : "", i);
    notes += key + ("{\"text\": \"" + std::string(200, 'n') + "\"}");
  }
  notes += "}},";
  text.insert(entries + 12, notes);
  // A key the run's own record no longer has: the stop has something to
  // write (settings it would store unchanged are not written at all).
  size_t record = text.find("\"cab\": {", text.find("\"DeleteDuplicatePages\""));
  ASSERT_NE(record, std::string::npos);
  text.insert(record + 8, "\"Retired\": {\"int\": 1},");
  testsupport::WriteFile(Settings(), text);
  // The byte the other program changes: inside the 3,001st note.
  const size_t changed = text.find("\"Page03000\"") + 30;
  ASSERT_EQ(text[changed], 'n');
  const std::string doc = testsupport::MakePdf(home / "one.pdf", 1);
  const std::string docBytes = ReadFile(doc);

  // Running until stopped, once the document is open (the settings were
  // read at start by then); the change is made, then the stop is asked.
  const std::string line =
      "\"$FOLINAR_BIN\" --open \"$DOC\" & pid=$!; "
      "until grep -q \"opened $DOC\" \"$XDG_CONFIG_HOME/Corvantis/Folinar/folinar-host.log\" 2>/dev/null; do "
      "kill -0 $pid 2>/dev/null || exit 9; sleep 0.02; done; "
      "printf m | dd of=\"$XDG_CONFIG_HOME/Corvantis/Folinar/Folinar.cfs\" bs=1 seek=" +
      std::to_string(changed) + " conv=notrunc status=none || exit 8; kill -TERM $pid; wait $pid";
  auto env = Env();
  env.push_back("FOLINAR_BIN=" + testsupport::BinDir() + "/folinar");
  env.push_back("DOC=" + doc);
  auto r = testsupport::Run(testsupport::UnderLimit({"/bin/sh", "-c", line}), env);
  ASSERT_EQ(r.status, 0) << r.err;

  const std::string after = ReadFile(Settings());
  EXPECT_EQ(after.find("\"Retired\""), std::string::npos) << "the run's own settings were written";
  auto notesRead =
      testsupport::Run({testsupport::Python(), "-c",
                        "import json,sys\nn=json.load(open(sys.argv[1]))['entries']['Notes']['cab']\n"
                        "print(len(n), n['Page03000']['text'].count('m'), n['Page02999']['text'].count('m'))",
                        Settings()});
  EXPECT_EQ(notesRead.out, "4000 1 0\n") << notesRead.err;
  for (const auto& e : std::filesystem::directory_iterator(Data()))
    EXPECT_NE(e.path().filename().string().rfind("Folinar.cfs.unreadable-", 0), 0u) << e.path();
  EXPECT_EQ(ReadFile(doc), docBytes);
}

// A large settings file that another program rewrites in place (emptied,
// then written anew, again and again) while the program starts and stops
// ten times: a read caught half-way is read again, so nothing is set aside
// as unreadable and every start ends well. Once the other program is done,
// a file that really does not read is still set aside, once.
TEST_F(StartAndStopTest, ASettingsFileRewrittenInPlaceWhileStartingIsNotSetAside) {
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  const std::string first = ReadFile(Settings());
  size_t entries = first.find("\"entries\": {");
  ASSERT_NE(entries, std::string::npos);
  // Two versions of about 40 MB, both sound, that differ in every note.
  auto version = [&](char fill) {
    std::string notes = "\"Notes\": {\"cab\": {";
    for (int i = 0; i < 40 * 1024; ++i) {
      char key[32];
      std::snprintf(key, sizeof key, "%s\"Page%05d\": ", i ? ", " : "", i);
      notes += key + ("{\"text\": \"" + std::string(1000, fill) + "\"}");
    }
    notes += "}},";
    std::string text = first;
    text.insert(entries + 12, notes);
    return text;
  };
  testsupport::WriteFile(home / "a.cfs", version('a'));
  testsupport::WriteFile(home / "b.cfs", version('b'));
  testsupport::WriteFile(Settings(), ReadFile(home / "a.cfs"));
  // The other program: the same file opened, emptied and written in
  // pieces, again at once or after a pause of up to 0.2 s; asked to stop,
  // it writes the first version once more, whole, and says how many times
  // it wrote.
  testsupport::WriteFile(home / "writer.py", R"(import os, random, sys, time
path, a, b, ready, stop = sys.argv[1:6]
texts = [open(a, 'rb').read(), open(b, 'rb').read()]
pace = random.Random(5)
def rewrite(text):
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
    for at in range(0, len(text), 1 << 20):
        os.write(fd, text[at:at + (1 << 20)])
    os.close(fd)
n = 0
while not os.path.exists(stop):
    rewrite(texts[n % 2])
    n += 1
    if n == 1:
        open(ready, 'w').close()
    if pace.random() < 0.5:
        time.sleep(pace.uniform(0, 0.2))
rewrite(texts[0])
print(n)
)");
  auto env = Env();
  env.push_back("FOLINAR_BIN=" + testsupport::BinDir() + "/folinar");
  env.push_back("PY=" + testsupport::Python());
  env.push_back("T=" + home.path());
  env.push_back("CFS=" + Settings());
  const std::string line =
      "\"$PY\" \"$T/writer.py\" \"$CFS\" \"$T/a.cfs\" \"$T/b.cfs\" \"$T/ready\" \"$T/stop\" > \"$T/writes\" & w=$!; "
      "until [ -e \"$T/ready\" ]; do kill -0 $w 2>/dev/null || exit 9; sleep 0.01; done; "
      "i=0; while [ $i -lt 10 ]; do \"$FOLINAR_BIN\" --quit || { : > \"$T/stop\"; wait $w; exit $((20 + i)); }; "
      "i=$((i + 1)); done; : > \"$T/stop\"; wait $w";
  auto r = testsupport::Run(testsupport::UnderLimit({"/bin/sh", "-c", line}), env);
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_GT(std::stoi(ReadFile(home / "writes")), 10) << "the file was rewritten all through the starts";

  std::vector<std::string> aside;
  auto setAside = [&] {
    aside.clear();
    for (const auto& e : std::filesystem::directory_iterator(Data()))
      if (e.path().filename().string().rfind("Folinar.cfs.unreadable-", 0) == 0) aside.push_back(e.path());
    return aside.size();
  };
  EXPECT_EQ(setAside(), 0u) << aside.front();
  EXPECT_EQ(Log().find("could not be read"), std::string::npos) << Log();
  EXPECT_TRUE(ReadFile(Settings()) == ReadFile(home / "a.cfs")) << "the other program's last version stands";

  // Now cut short for good: it stays so.
  for (const std::string& copy : aside) std::filesystem::remove(copy);
  std::string damaged = ReadFile(home / "b.cfs");
  damaged.resize(damaged.size() / 2);
  testsupport::WriteFile(Settings(), damaged);
  auto refused = Folinar({"--quit"});
  ASSERT_EQ(refused.status, 0) << refused.err;
  ASSERT_EQ(setAside(), 1u);
  EXPECT_TRUE(ReadFile(aside[0]) == damaged);
  EXPECT_EQ(TopKeys(Settings()).size(), 6u);
  EXPECT_NE(Log().find("could not be read; kept as " + aside[0]), std::string::npos);
}

TEST_F(StartAndStopTest, ASaveCutShortLeavesTheOldFileWhichTheNextStartReads) {
  // A first run writes the file; a person's own entry, large enough that
  // the next write passes the size limit, is added to it.
  ASSERT_EQ(Folinar({"--quit"}).status, 0);
  std::string text = ReadFile(Settings());
  size_t entries = text.find("\"entries\": {");
  ASSERT_NE(entries, std::string::npos);
  text.insert(entries + 12, "\"Notes\": {\"text\": \"" + std::string(300000, 'n') +
                                "\"}, \"LastUsedControlFile\": {\"text\": \"/data/jobs.txt\"},");
  // The file now names the key twice; the later one is the run's own.
  size_t later = text.find("\"LastUsedControlFile\": {\n");
  ASSERT_NE(later, std::string::npos);
  text.replace(later, std::string("\"LastUsedControlFile\": {\n      \"text\": \"\"\n    },").size(), "");
  // A key the run's own record no longer has: the run has something to
  // save (settings it would store unchanged are not written at all).
  size_t record = text.find("\"cab\": {", text.find("\"DeleteDuplicatePages\""));
  ASSERT_NE(record, std::string::npos);
  text.insert(record + 8, "\"Retired\": {\"int\": 1},");
  testsupport::WriteFile(Settings(), text);
  ASSERT_EQ(TopKeys(Settings()).size(), 7u) << "fixture: " << text.substr(0, 200);
  const std::string before = ReadFile(Settings());

  auto cut = Shell("ulimit -f 200; exec \"$FOLINAR_BIN\" --quit");
  EXPECT_NE(cut.status, 0) << "the save was meant to be cut short";
  EXPECT_EQ(ReadFile(Settings()), before);

  auto next = Folinar({"--quit"});
  ASSERT_EQ(next.status, 0) << next.err;
  std::string after = ReadFile(Settings());
  EXPECT_NE(after.find("/data/jobs.txt"), std::string::npos) << "the control file read at the next start";
  EXPECT_NE(after.find(std::string(300000, 'n')), std::string::npos) << "a person's own entry stays";
}

}  // namespace
