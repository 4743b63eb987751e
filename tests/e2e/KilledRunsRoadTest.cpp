// Runs killed with SIGKILL (nothing of the program runs after it) at random
// moments, through the host program as a script or a person runs it: a
// split of thousands of single pages, a control file of merges with its
// report, an extraction of a large archive, DeletePages over a folder and
// the watch folder. Whatever the moment, nothing stands under a final name
// that is not the whole output: no empty file, no file cut short, under an
// output's, a report's, a listing's or a load file's name. The next start
// of the program removes every temporary name the kill left (hidden ones
// too), and the inputs keep their bytes.
//
// A moment is "right after the K-th name appeared in the output folders"
// (K drawn at random from the names a whole run makes; 0 is the start), so
// that the moments spread over the run's life and each follows the
// progress it waits on. The draws come from one seed, printed with each
// moment; FOLINAR_KILL_SEED replays a run and FOLINAR_KILL_MOMENTS asks for
// more moments than the kMoments a road takes by default.
#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "CommandModeSupport.h"
#include "TestSupport.h"

namespace fs = std::filesystem;
using testsupport::NamesAppearing;
using testsupport::Started;

namespace {

// Moments a road is killed at. Each moment costs a start of the program and
// part of a run, so six moments a road, and inputs smaller than those the
// faults were found at (1,000 parts for 5,000, 20 merges of small
// documents, an archive of 5,000 entries for 45,000, 150 watched files),
// keep this file within about two and a half minutes on two cores under
// the sanitizers, where twenty moments at full size took six in an
// optimised build. Each moment kills right after a name appears, where a
// fault of this kind shows, so a few find it; FOLINAR_KILL_MOMENTS asks for
// more.
constexpr int kMoments = 6;

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The last bytes of a file.
std::string Tail(const std::string& path, size_t bytes) {
  const std::string all = testsupport::ReadFile(path);
  return all.size() > bytes ? all.substr(all.size() - bytes) : all;
}

// Why the file under a final name is not a whole one of its kind (empty
// when it is): a PDF ends with its end-of-file mark, a report or a cover
// page with the end of its HTML, a listing of XML with its workbook's end,
// a CSV listing, a load file or a text log with the end of a line.
std::string NotWhole(const std::string& path) {
  std::error_code error;
  const auto size = fs::file_size(path, error);
  if (error) return "cannot be read";
  if (size == 0) return "empty";
  const std::string tail = Tail(path, 1024);
  const std::string ext = fs::path(path).extension().string();
  if (ext == ".pdf") return tail.find("%%EOF") == std::string::npos ? "a PDF without its end" : "";
  std::string trimmed = tail;
  while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r')) trimmed.pop_back();
  if (ext == ".htm" || ext == ".html") return EndsWith(trimmed, "</html>") ? "" : "HTML cut short";
  if (ext == ".xml") return EndsWith(trimmed, "</ss:Workbook>") ? "" : "XML cut short";
  if (ext == ".csv" || ext == ".txt" || ext == ".log") return EndsWith(tail, "\n") ? "" : "a line cut short";
  return "";
}

// A temporary name: a hidden one (but the merges' ledger, which is the
// folder's own), or the name of a save or a part under way.
bool Temporary(const std::string& name) {
  return (name[0] == '.' && name != ".folinar-merged") || name.find(".folinar-save-") != std::string::npos ||
         name.find("folinar-part") != std::string::npos || EndsWith(name, ".part");
}

// The final names that appear in the folders; temporary ones do not count.
NamesAppearing FinalNames(const std::vector<std::string>& folders) {
  return NamesAppearing(folders, [](const std::string& name) { return !Temporary(name); });
}

// A killed run's draws: one seed for the test, a count a moment.
class Moments {
 public:
  explicit Moments(const std::string& road) : road_(road) {
    const char* seed = std::getenv("FOLINAR_KILL_SEED");
    seed_ = seed && *seed ? std::strtoull(seed, nullptr, 10) : std::random_device{}();
    const char* count = std::getenv("FOLINAR_KILL_MOMENTS");
    count_ = count && *count ? std::atoi(count) : kMoments;
    random_.seed(seed_);
    std::cout << "[ killed  ] " << road_ << ": seed " << seed_ << " (FOLINAR_KILL_SEED replays it)" << std::endl;
  }
  int Count() const { return count_; }
  // The number of names to wait for, from 0 to `names`, said with its moment.
  size_t Draw(int moment, size_t names) {
    const size_t k = std::uniform_int_distribution<size_t>(0, names)(random_);
    said_ = road_ + ", seed " + std::to_string(seed_) + ", moment " + std::to_string(moment) + ": killed after " +
            std::to_string(k) + " of " + std::to_string(names) + " names";
    std::cout << "[ killed  ] " << said_ << std::endl;
    return k;
  }
  const std::string& Said() const { return said_; }

 private:
  std::string road_, said_;
  unsigned long long seed_ = 0;
  int count_ = kMoments;
  std::mt19937_64 random_;
};

// Kills the run right after `k` names have appeared. A run that ended
// before is said, and must have ended well.
void KillAfter(Started& run, NamesAppearing& names, size_t k) {
  EXPECT_TRUE(run.Running());
  names.WaitFor(k, [&] { return run.Ended(); });
  const int status = run.Stop(SIGKILL);
  EXPECT_NE(status, -1) << "the run outlived the tests' limit";
  if (status != 128 + SIGKILL) {
    std::cout << "[ killed  ] (the run had ended, status " << status << ")" << std::endl;
    EXPECT_EQ(status, 0) << run.Err();
  }
}

class KilledRunsRoad : public ::testing::Test {
 protected:
  std::string Folder(const std::string& name) {
    const std::string path = dir / name;
    fs::create_directories(path);
    return path;
  }

  // Every file under the folder is whole: no empty file, nothing cut
  // short, and the files `expected` gives bytes for (by path relative to
  // the folder) hold those bytes. The newest PDFs, the ones a kill could
  // have cut, pass qpdf --check. Hidden names are temporary ones, looked at
  // after the next start.
  static void ExpectWholeUnder(const std::string& folder,
                               const std::function<const std::string*(const std::string&)>& expected = {}) {
    std::vector<std::pair<fs::file_time_type, std::string>> pdfs;
    for (const std::string& relative : testsupport::PathsUnder(folder)) {
      const std::string name = fs::path(relative).filename().string();
      // Hidden names, and what lies in a hidden folder, are temporary.
      if (EndsWith(relative, "/") || name.empty() || relative[0] == '.' || relative.find("/.") != std::string::npos)
        continue;
      const std::string path = folder + "/" + relative;
      const std::string reason = NotWhole(path);
      EXPECT_EQ(reason, "") << relative << " stands under its final name, not whole";
      if (const std::string* bytes = expected ? expected(relative) : nullptr) {
        EXPECT_TRUE(testsupport::ReadFile(path) == *bytes) << relative << " does not hold its bytes";
      }
      if (EndsWith(name, ".pdf") && reason.empty()) {
        std::error_code error;
        pdfs.emplace_back(fs::last_write_time(path, error), relative);
      }
    }
    std::sort(pdfs.rbegin(), pdfs.rend());
    for (size_t i = 0; i < pdfs.size() && i < 3; ++i)
      EXPECT_TRUE(commandmode::QpdfCheck(folder + "/" + pdfs[i].second)) << pdfs[i].second;
  }

  // No temporary name under the folder after the next start.
  static void ExpectNoTemporaryNames(const std::string& folder) {
    for (const std::string& relative : testsupport::PathsUnder(folder)) {
      const std::string name =
          fs::path(EndsWith(relative, "/") ? relative.substr(0, relative.size() - 1) : relative).filename().string();
      EXPECT_FALSE(Temporary(name)) << folder << "/" << relative << " is left after the next start";
    }
  }

  // The next start of the program with the same settings folders.
  void StartAgain() {
    auto again = testsupport::Run(testsupport::UnderLimit({testsupport::BinDir() + "/folinar", "--quit"}),
                                  {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin",
                                   "XDG_DOCUMENTS_DIR=" + (home / "Documents")});
    EXPECT_EQ(again.status, 0) << again.err;
  }

  // The bytes of every file under a folder, by relative path.
  static std::map<std::string, std::string> Contents(const std::string& folder) {
    std::map<std::string, std::string> contents;
    for (const std::string& relative : testsupport::PathsUnder(folder))
      if (!EndsWith(relative, "/")) contents[relative] = testsupport::ReadFile(folder + "/" + relative);
    return contents;
  }

  testsupport::TempDir dir, home;
};

// A split of thousands of single pages, overwriting off (each moment into a folder
// of its own) and on (every moment into one folder, so that later runs
// replace the parts of earlier ones).
TEST_F(KilledRunsRoad, SplitOfThousandsOfSinglePages) {
  constexpr int kPages = 1000;
  const std::string in = testsupport::MakePdf(dir / "in.pdf", kPages);
  const std::string inBefore = testsupport::ReadFile(in);
  fs::create_directories(home / "Documents");
  for (const bool overwrite : {false, true}) {
    const std::string mode = overwrite ? "on" : "off";
    SCOPED_TRACE("overwriting " + mode);
    Moments moments("split, overwriting " + mode);
    std::vector<std::string> outs;
    for (int moment = 0; moment < moments.Count(); ++moment) {
      const std::string out = Folder("split-" + mode + (overwrite ? "" : "-" + std::to_string(moment)));
      if (outs.empty() || outs.back() != out) outs.push_back(out);
      const std::string settings = dir / ("split-" + mode + ".cfs");
      testsupport::WriteFile(settings, commandmode::SplitEveryPageSettings(out, overwrite));
      const size_t k = moments.Draw(moment, kPages);
      SCOPED_TRACE(moments.Said());
      auto names = FinalNames({out});
      Started run({}, home.path(),
                  {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=Split", "FOLINAR_CONFIG_FILE=" + settings,
                   "FOLINAR_INPUT_FILE=" + in});
      KillAfter(run, names, k);
      ExpectWholeUnder(out);
    }
    StartAgain();
    for (const std::string& out : outs) ExpectNoTemporaryNames(out);
    EXPECT_EQ(testsupport::ReadFile(in), inBefore);
  }
}

// A control file of 20 merges of three documents each, with its report.
TEST_F(KilledRunsRoad, ControlFileOfMergesWithAReport) {
  constexpr int kMerges = 20;
  const std::string in = Folder("in");
  for (const char* name : {"a", "b", "c"}) testsupport::MakePdf(in + "/" + name + ".pdf", 20);
  const auto inBefore = Contents(in);
  fs::create_directories(home / "Documents");
  Moments moments("control file of merges");
  std::vector<std::string> outs;
  for (int moment = 0; moment < moments.Count(); ++moment) {
    outs.push_back(Folder("merged-" + std::to_string(moment)));
    const std::string out = outs.back();
    std::string text = "report=yes\ninputfolder=" + in + "\noutputfolder=" + out + "\n";
    for (int i = 1; i <= kMerges; ++i) text += "a.pdf,b.pdf,c.pdf,>all" + std::to_string(i) + "\n";
    const std::string control = dir / ("jobs" + std::to_string(moment) + ".txt");
    testsupport::WriteFile(control, text);
    // The outputs and the report.
    const size_t k = moments.Draw(moment, kMerges + 1);
    SCOPED_TRACE(moments.Said());
    auto names = FinalNames({out});
    Started run({}, home.path(),
                {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + control,
                 "FOLINAR_LOG_FILE=" + dir / ("run" + std::to_string(moment) + ".log")});
    KillAfter(run, names, k);
    ExpectWholeUnder(out);
    EXPECT_EQ(testsupport::ReadFile(control), text);
  }
  StartAgain();
  for (const std::string& out : outs) ExpectNoTemporaryNames(out);
  EXPECT_EQ(Contents(in), inBefore);
}

// The extraction menu item on a portfolio holding an archive of thousands
// of entries, with its report, listings, load file and cover page: each
// entry extracted holds its bytes.
TEST_F(KilledRunsRoad, ExtractionOfALargeArchive) {
  constexpr int kEntries = 5000;
  const std::string src = Folder("src");
  auto made =
      testsupport::Run({testsupport::Python(), "-c",
                        "import sys, zipfile\n"
                        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_STORED) as z:\n"
                        "    for i in range(int(sys.argv[2])): z.writestr('e%05d.txt' % i, 'entry %d\\n' % i)\n",
                        src + "/entries.zip", std::to_string(kEntries)});
  ASSERT_EQ(made.status, 0) << made.err;
  testsupport::MakePdf(src + "/cover.pdf", 1);
  const std::string folio = dir / "folio.pdf";
  made = testsupport::Run({"qpdf", src + "/cover.pdf", "--add-attachment", src + "/entries.zip", "--", folio});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string folioBefore = testsupport::ReadFile(folio);
  const std::string zipBytes = testsupport::ReadFile(src + "/entries.zip");
  std::map<std::string, std::string> entries = {{"entries.zip", zipBytes}};
  for (int i = 0; i < kEntries; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "entries.zip.fld/e%05d.txt", i);
    entries[name] = "entry " + std::to_string(i) + "\n";
  }
  const auto expected = [&](const std::string& relative) -> const std::string* {
    const auto at = entries.find(relative);
    return at == entries.end() ? nullptr : &at->second;
  };
  fs::create_directories(home / "Documents");
  Moments moments("extraction of an archive");
  std::vector<std::string> outs;
  for (int moment = 0; moment < moments.Count(); ++moment) {
    outs.push_back(Folder("extracted-" + std::to_string(moment)));
    const std::string out = outs.back();
    const std::string answers = dir / ("answers" + std::to_string(moment) + ".json");
    testsupport::WriteFile(
        answers, R"({ "files": [ [ ")" + folio + R"(" ] ], "folders": [ ")" + out + R"(" ], "messages": [ "IDNO" ] })");
    // The entries, the archive, its folder, two reports, two listings, the
    // load file and the cover page with its PDF.
    const size_t k = moments.Draw(moment, kEntries + 9);
    SCOPED_TRACE(moments.Said());
    auto names = FinalNames({out});
    Started run({"--menu", "CRVT:AutoExtractPackage", "--answers", answers, "--quit"}, home.path(), {});
    KillAfter(run, names, k);
    ExpectWholeUnder(out, expected);
  }
  StartAgain();
  for (const std::string& out : outs) ExpectNoTemporaryNames(out);
  EXPECT_EQ(testsupport::ReadFile(folio), folioBefore);
}

// DeletePages in the command mode over a folder of documents, the results
// into an output folder, the run's log beside.
TEST_F(KilledRunsRoad, DeletePagesOverAFolder) {
  constexpr int kFiles = 40;
  const std::string in = Folder("in");
  std::vector<std::string> words;
  for (int page = 0; page < 60; ++page) words.push_back(page % 3 == 0 ? "Drop" : "Keep");
  commandmode::MakeWordsPdf(in + "/doc.pdf", words);
  for (int i = 1; i < kFiles; ++i) fs::copy_file(in + "/doc.pdf", in + "/doc" + std::to_string(i) + ".pdf");
  const auto inBefore = Contents(in);
  const std::string settings = dir / "delete.cfs";
  testsupport::WriteFile(settings, commandmode::Settings(R"("SearchList": { "text": "Drop" })"));
  fs::create_directories(home / "Documents");
  Moments moments("DeletePages over a folder");
  std::vector<std::string> outs;
  for (int moment = 0; moment < moments.Count(); ++moment) {
    outs.push_back(Folder("deleted-" + std::to_string(moment)));
    const std::string out = outs.back();
    const std::string log = out + "/run.log";
    const size_t k = moments.Draw(moment, kFiles + 1);
    SCOPED_TRACE(moments.Said());
    auto names = FinalNames({out});
    Started run({}, home.path(),
                {"FOLINAR_BAT_ENABLE=1", "FOLINAR_MODE=DeletePages", "FOLINAR_CONFIG_FILE=" + settings,
                 "FOLINAR_INPUT_FOLDER=" + in, "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + log});
    KillAfter(run, names, k);
    ExpectWholeUnder(out);
  }
  StartAgain();
  for (const std::string& out : outs) ExpectNoTemporaryNames(out);
  EXPECT_EQ(Contents(in), inBefore);
}

// The watch folder: files dropped at once, the program killed at each
// moment and started again, until a start that is not killed takes the
// rest. Each file ends converted once under its own name and moved whole.
TEST_F(KilledRunsRoad, WatchFolder) {
  constexpr int kFiles = 150;
  const std::string in = Folder("in"), out = Folder("out"), ok = Folder("ok"), bad = Folder("bad");
  const std::string report = dir / "report.txt";
  fs::create_directories(home / "Corvantis/Folinar");
  fs::create_directories(home / "Documents");
  testsupport::WriteFile(home / "Corvantis/Folinar/Folinar.cfs",
                         commandmode::WatchFolderSettings(in, out, ok, bad, report));
  const std::string stage = Folder("stage");
  std::vector<std::string> words;
  for (int page = 0; page < 20; ++page) words.push_back("Watched");
  const std::string bytes = testsupport::ReadFile(commandmode::MakeWordsPdf(stage + "/one.pdf", words));
  std::set<std::string> dropped;
  for (int i = 0; i < kFiles; ++i) dropped.insert("file" + std::to_string(i) + ".pdf");
  for (const std::string& name : dropped) fs::copy_file(stage + "/one.pdf", stage + "/" + name);
  for (const std::string& name : dropped) fs::rename(stage + "/" + name, in + "/" + name);

  Moments moments("watch folder");
  for (int moment = 0; moment < moments.Count(); ++moment) {
    // A share of what is left (outputs and moved inputs), so that the
    // moments spread over the files.
    const size_t left = 2 * (kFiles - testsupport::FolderNames(ok).size());
    const size_t k = moments.Draw(moment, left / (moments.Count() - moment));
    SCOPED_TRACE(moments.Said());
    auto names = FinalNames({out, ok, bad});
    Started run({}, home.path(), {});
    KillAfter(run, names, k);
    for (const std::string& folder : {out, ok, bad}) ExpectWholeUnder(folder);
    if (testsupport::FileExists(report)) {
      EXPECT_EQ(NotWhole(report), "") << "the report";
    }
  }
  // Started again and left to take the rest.
  Started last({}, home.path(), {});
  const bool done = testsupport::WaitUntil(
      [&] { return testsupport::FolderNames(ok).size() >= dropped.size() && testsupport::FolderNames(in).empty(); });
  EXPECT_EQ(last.Stop(SIGTERM), 0) << last.Err();
  ASSERT_TRUE(done) << "moved: " << testsupport::FolderNames(ok).size()
                    << ", left: " << commandmode::Joined(testsupport::FolderNames(in));
  for (const std::string& folder : {out, ok, bad}) {
    ExpectWholeUnder(folder);
    ExpectNoTemporaryNames(folder);
  }
  EXPECT_EQ(NotWhole(report), "") << "the report";
  // Each output once, under its own name (a temporary one is said above).
  std::set<std::string> outputs, moved;
  for (const std::string& name : testsupport::FolderNames(out))
    if (!Temporary(name)) outputs.insert(name);
  for (const std::string& name : testsupport::FolderNames(ok))
    if (!Temporary(name)) moved.insert(name);
  EXPECT_EQ(outputs, dropped);
  EXPECT_EQ(moved, dropped);
  for (const std::string& name : moved) {
    EXPECT_TRUE(testsupport::ReadFile(ok + "/" + name) == bytes) << name;
  }
  EXPECT_TRUE(testsupport::FolderNames(bad).empty()) << commandmode::Joined(testsupport::FolderNames(bad));
}

}  // namespace
