// Damaged and odd files (tests/fixtures/damaged_files_fixtures.py) through
// the roads that open them: the host program's --open, the command mode's
// Split, DeletePages and ExtractPages, a merge control file and the watch
// folder. A file without a page tree is refused with its reason on every
// road, whatever its open had to do; a page that cannot be read is said
// ("N of M pages could be read", status 7), in a sound file as in one that
// needs a repair; a cross-reference that claims millions of objects, in any
// spelling, or whose field widths would take the engine seconds, opens from
// the objects the file holds; a sound file with a sparse table is no damage.
// Outputs are read with qpdf, pdfinfo and pdftotext; inputs keep their
// bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

#include "CommandModeSupport.h"
#include "TestSupport.h"

using testsupport::TempDir;
using namespace commandmode;

namespace {

namespace fs = std::filesystem;

// The host program's statuses of its own.
constexpr int kCannotOpen = 1, kPagesLost = 7;
// What each file may cost to open, with room for a loaded machine and the
// sanitizers' own memory.
constexpr double kMostSeconds = 2.0;
constexpr long kMostKilobytes = 200 * 1024;

using testsupport::Contains;

// Runs argv[2:] and writes its wall time in seconds and its peak memory in
// kilobytes to argv[1]; ends with its status.
const char kTimed[] = R"(import resource, subprocess, sys, time
start = time.monotonic()
status = subprocess.run(sys.argv[2:]).returncode
with open(sys.argv[1], "w") as f:
    f.write("%.3f %d" % (time.monotonic() - start, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
sys.exit(status if status >= 0 else 128 - status)
)";

const char kNoPageTree[] = "The file is damaged: it has no document catalog with a page tree.";

bool UnderSanitizer() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_UNDEFINED__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
  return true;
#endif
#endif
  return false;
}

class DamagedFilesRoad : public ::testing::Test {
 protected:
  void TearDown() override {
    for (const auto& [file, bytes] : inputs) EXPECT_EQ(testsupport::ReadFile(file), bytes) << file << " is unchanged";
  }
  // The fixture of that name, in a folder of its own, kept as an input.
  std::string Fixture(const std::string& name) {
    const std::string folder = Folder("in-" + name);
    auto made = testsupport::Run(
        {testsupport::Python(), testsupport::SourceDir() + "/tests/fixtures/damaged_files_fixtures.py", folder, name});
    EXPECT_EQ(made.status, 0) << made.err;
    inputs[folder + "/" + name] = testsupport::ReadFile(folder + "/" + name);
    return folder + "/" + name;
  }
  std::string Folder(const std::string& name) {
    fs::create_directories(dir / name);
    return dir / name;
  }
  // The host program opening the file, with --quit, timed:
  // `seconds` and `kilobytes` receive what the run cost (wall time, peak
  // memory).
  testsupport::CommandResult Open(const std::string& file, double* seconds = nullptr, long* kilobytes = nullptr) {
    const std::string times = dir / ("time" + std::to_string(++runs));
    auto r = testsupport::Run(testsupport::UnderLimit({testsupport::Python(), "-c", kTimed, times,
                                                       testsupport::BinDir() + "/folinar", "--open", file, "--quit"}),
                              {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
    EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
    std::istringstream cost(testsupport::ReadFile(times));
    double s = 0;
    long kb = 0;
    cost >> s >> kb;
    if (seconds) *seconds = s;
    if (kilobytes) *kilobytes = kb;
    return r;
  }
  // A command-mode run of the mode over the input, with its settings, its
  // log in `runLog`.
  testsupport::CommandResult Mode(const std::string& mode, const std::string& input, const std::string& settings,
                                  const std::string& out, const std::string& runLog) {
    fs::remove(runLog);
    return RunFolinar(home.path(),
                      {"FOLINAR_MODE=" + mode, "FOLINAR_INPUT_FILE=" + input, "FOLINAR_CONFIG_FILE=" + settings,
                       "FOLINAR_OUTPUT_FOLDER=" + out, "FOLINAR_LOG_FILE=" + runLog});
  }
  std::string SettingsFile(const std::string& name, const std::string& entries) {
    testsupport::WriteFile(dir / name, entries);
    return dir / name;
  }

  TempDir dir, home;
  std::map<std::string, std::string> inputs;
  int runs = 0;
};

// The text of each page as pdftotext reads it.
std::vector<std::string> PageTexts(const std::string& pdf) {
  const std::string text = Text(pdf);
  std::vector<std::string> pages;
  for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
    std::string page = text.substr(start, end - start);
    while (!page.empty() && (page.back() == '\n' || page.back() == ' ')) page.pop_back();
    pages.push_back(page);
  }
  return pages;
}

// "Page 1" ... "Page N" but the pages lost.
std::vector<std::string> PagesBut(int count, const std::vector<int>& lost) {
  std::vector<std::string> pages;
  for (int p = 1; p <= count; ++p)
    if (std::find(lost.begin(), lost.end(), p) == lost.end()) pages.push_back("Page " + std::to_string(p));
  return pages;
}

// ---- no page tree -------------------------------------------------------------------

// A catalog without /Pages, a /Pages that is a string, a trailer whose
// /Root leads nowhere: none needs a repair, and none is a document. Each
// road refuses it with the reason and writes nothing; the watch folder
// moves it to its failed folder unconverted.
TEST_F(DamagedFilesRoad, AFileWithoutAPageTreeIsRefusedOnEveryRoad) {
  const std::string search = SettingsFile("search.cfs", Settings(R"("SearchList": { "text": "Page" })"));
  const std::vector<std::string> names = {"no-pages-key.pdf", "pages-string.pdf", "no-root.pdf"};
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string input = Fixture(name), out = Folder("out-" + name), runLog = dir / ("run-" + name + ".log");
    auto opened = Open(input);
    EXPECT_EQ(opened.status, kCannotOpen) << opened.out << opened.err;
    EXPECT_TRUE(Contains(opened.err, "folinar: cannot open " + input + ": " + kNoPageTree)) << opened.err;

    for (const char* mode : {"DeletePages", "ExtractPages"}) {
      SCOPED_TRACE(mode);
      auto run = Mode(mode, input, search, out, runLog);
      EXPECT_EQ(run.status, kFailed) << run.err;
      const auto lines = LogLines(runLog);
      EXPECT_TRUE(Has(lines, "Failed to open input file: " + input)) << Joined(lines);
      EXPECT_TRUE(Has(lines, std::string("Reason: ") + kNoPageTree)) << Joined(lines);
    }
    auto split = Mode("Split", input, SettingsFile("split.cfs", SplitEveryPageSettings(out)), out, runLog);
    EXPECT_EQ(split.status, kFailed) << split.err;
    const auto lines = LogLines(runLog);
    EXPECT_TRUE(Has(lines, "Failed to open input PDF file: " + input)) << Joined(lines);
    EXPECT_TRUE(Has(lines, std::string("Reason: ") + kNoPageTree)) << Joined(lines);
    EXPECT_EQ(Files(out), std::vector<std::string>{}) << "nothing is written";
  }

  // The watch folder: each file goes to the failed folder as it was, with
  // its reason; nothing is converted or said to have gone well.
  const std::string in = Folder("watch-in"), out = Folder("watch-out"), ok = Folder("watch-ok"),
                    bad = Folder("watch-bad"), report = dir / "watch-report.txt";
  const std::string data = home / "Corvantis/Folinar";
  fs::create_directories(data);
  testsupport::WriteFile(data + "/Folinar.cfs", WatchFolderSettings(in, out, ok, bad, report));
  for (const std::string& name : names) fs::copy_file(dir / ("in-" + name + "/" + name), in + "/" + name);
  // Ended once every file has left the input folder and no lock is left.
  auto run = testsupport::Run(
      testsupport::UnderLimit({"/bin/sh", "-c",
                               "\"$0\" & pid=$!; until [ -z \"$(ls -A \"$1\" | grep -v '\\.lock$')\" ] && "
                               "! ls \"$1\" | grep -q '\\.lock$'; do sleep 0.05; done; kill -TERM $pid; wait $pid",
                               testsupport::BinDir() + "/folinar", in}),
      {"XDG_CONFIG_HOME=" + home.path(), "HOME=" + home.path(), "PATH=/usr/bin:/bin"});
  EXPECT_NE(run.status, testsupport::kTimedOut);
  EXPECT_EQ(Files(out), std::vector<std::string>{});
  EXPECT_EQ(Files(ok), std::vector<std::string>{});
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    EXPECT_EQ(testsupport::ReadFile(bad + "/" + name), inputs[dir / ("in-" + name + "/" + name)]);
    EXPECT_TRUE(Contains(testsupport::ReadFile(bad + "/" + name + ".reason.txt"),
                         "Error: File " + in + "/" + name + " could not be opened: " + kNoPageTree))
        << testsupport::ReadFile(bad + "/" + name + ".reason.txt");
  }
}

// ---- pages that cannot be read ------------------------------------------------------

// A page whose dictionary ends in a string never closed: in a sound file
// of 40 pages (page 30), and in files of 3,000 pages that need a repair
// (page 1,500 or 2,990), where the string runs on to the file's end. Every
// other page is read, as other readers read them, and the loss is said on
// each road with the status of lost pages.
TEST_F(DamagedFilesRoad, APageThatCannotBeReadIsSaidOnEveryFile) {
  struct Case {
    const char* file;
    int pages, lost;
    bool repaired;
  } cases[] = {{"lost-40.pdf", 40, 30, false},
               {"lost-3000-1500.pdf", 3000, 1500, true},
               {"lost-3000-2990.pdf", 3000, 2990, true}};
  const std::string search = SettingsFile("search.cfs", Settings(R"("SearchList": { "text": "Page" })"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string input = Fixture(c.file), out = Folder(std::string("out-") + c.file),
                      runLog = dir / (std::string("run-") + c.file + ".log");
    const std::string read = std::to_string(c.pages - 1) + " of " + std::to_string(c.pages) + " pages could be read";
    double seconds = 0;
    long kilobytes = 0;
    auto opened = Open(input, &seconds, &kilobytes);
    std::printf("open %s: %.2f s, %ld KB\n", c.file, seconds, kilobytes);
    EXPECT_EQ(opened.status, kPagesLost) << opened.err;
    EXPECT_TRUE(Contains(opened.err, "folinar: " + input + ": " + read)) << opened.err;
    EXPECT_TRUE(Contains(opened.out, "Opened " + input + ": " + std::to_string(c.pages - 1) + " pages (" +
                                         (c.repaired ? "the file was damaged and has been repaired; " : "") + read +
                                         ")"))
        << opened.out;

    // Extracting every page with text: one output of the pages read.
    auto extracted = Mode("ExtractPages", input, search, out, runLog);
    EXPECT_EQ(extracted.status, kPagesLost) << extracted.err;
    EXPECT_TRUE(Has(LogLines(runLog), "Pages lost in the repair: " + read)) << Joined(LogLines(runLog));
    const auto written = Files(out);
    ASSERT_EQ(written.size(), 1u) << Joined(written);
    const std::string output = out + "/" + written[0];
    EXPECT_TRUE(QpdfCheck(output)) << testsupport::Run({"qpdf", "--check", output}).out;
    EXPECT_EQ(Pages(output), c.pages - 1);
    EXPECT_EQ(PageTexts(output), PagesBut(c.pages, {c.lost}));
  }

  // The sound file split into single pages: 39 parts, page 30 said lost.
  const std::string input = dir / "in-lost-40.pdf/lost-40.pdf", out = Folder("split-40"), runLog = dir / "split.log";
  auto split = Mode("Split", input, SettingsFile("split.cfs", SplitEveryPageSettings(out)), out, runLog);
  EXPECT_EQ(split.status, kPagesLost) << split.err;
  EXPECT_TRUE(Has(LogLines(runLog), "Pages lost in the repair: 39 of 40 pages could be read"))
      << Joined(LogLines(runLog));
  const auto parts = Files(out);
  ASSERT_EQ(parts.size(), 39u) << Joined(parts);
  std::vector<std::string> texts;
  for (const std::string& part : parts) {
    EXPECT_EQ(Pages(out + "/" + part), 1) << part;
    for (const std::string& page : PageTexts(out + "/" + part)) texts.push_back(page);
  }
  std::sort(texts.begin(), texts.end());
  auto expected = PagesBut(40, {30});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(texts, expected);
}

// ---- what the cross-reference claims -----------------------------------------------

// A claim of 6,500,000 objects in a file of some 20 KB, in every spelling
// the engine reads, and field widths it would read a byte at a time: each
// opens from the objects the file holds, its one page whole, within the
// bounds (the figures are printed). A sound file whose cross-reference
// stream lists 5,000 entries, five in use, is opened as it stands, and no
// road calls it damaged.
TEST_F(DamagedFilesRoad, ClaimsInEveryFormOpenFromTheFileAtTheirCost) {
  for (const char* name : {"size-real.pdf", "index-real.pdf", "size-escaped.pdf", "prev-70.pdf", "subsections.pdf",
                           "index-tight.pdf", "wide-w.pdf", "wide-w-6.pdf", "sparse.pdf"}) {
    SCOPED_TRACE(name);
    const std::string input = Fixture(name), out = Folder(std::string("out-") + name),
                      runLog = dir / (std::string("run-") + name + ".log");
    const bool sound = std::string(name) == "sparse.pdf";
    const bool text = std::string(name).rfind("wide-w", 0) != 0;
    double seconds = 0;
    long kilobytes = 0;
    auto opened = Open(input, &seconds, &kilobytes);
    std::printf("open %s: %.2f s, %ld KB\n", name, seconds, kilobytes);
    EXPECT_EQ(opened.status, 0) << opened.err;
    EXPECT_TRUE(Contains(
        opened.out, "Opened " + input + ": 1 page" + (sound ? "\n" : " (the file was damaged and has been repaired)")))
        << opened.out;
    if (!UnderSanitizer()) {
      EXPECT_LT(seconds, kMostSeconds);
      EXPECT_LT(kilobytes, kMostKilobytes);
    }
    auto split = Mode("Split", input, SettingsFile("split.cfs", SplitEveryPageSettings(out)), out, runLog);
    EXPECT_EQ(split.status, kDone) << split.err;
    EXPECT_EQ(Has(LogLines(runLog), "Input file was damaged and has been repaired: " + input), !sound)
        << Joined(LogLines(runLog));
    const auto parts = Files(out);
    ASSERT_EQ(parts.size(), 1u) << Joined(parts);
    EXPECT_TRUE(QpdfCheck(out + "/" + parts[0]));
    EXPECT_EQ(PageTexts(out + "/" + parts[0]), std::vector<std::string>{text ? "Page 1" : ""});
  }
}

// ---- a node listed twice, a folder that gives nothing ---------------------------------

// An update lists a node of two pages twice: other readers show four pages.
// The node is read once (a node met again may be a loop, or double a tree
// at every level), and the two pages left out are said.
TEST_F(DamagedFilesRoad, ANodeListedTwiceIsSaid) {
  const std::string input = Fixture("node-twice.pdf");
  ASSERT_EQ(Pages(input), 4) << "other readers read the node twice";
  auto opened = Open(input);
  EXPECT_EQ(opened.status, kPagesLost) << opened.err;
  EXPECT_TRUE(Contains(opened.err, "folinar: " + input + ": 2 of 4 pages could be read")) << opened.err;
  const std::string out = Folder("out"), runLog = dir / "run.log";
  auto run = Mode("ExtractPages", input, SettingsFile("search.cfs", Settings(R"("SearchList": { "text": "Page" })")),
                  out, runLog);
  EXPECT_EQ(run.status, kPagesLost) << run.err;
  EXPECT_TRUE(Has(LogLines(runLog), "Pages lost in the repair: 2 of 4 pages could be read"))
      << Joined(LogLines(runLog));
  const auto written = Files(out);
  ASSERT_EQ(written.size(), 1u) << Joined(written);
  EXPECT_TRUE(QpdfCheck(out + "/" + written[0]));
  EXPECT_EQ(PageTexts(out + "/" + written[0]), (std::vector<std::string>{"Page 1", "Page 2"}));
}

// A control file's job whose inputs are a document and an empty folder:
// the folder gives no page, so the job has left an input out and fails,
// leaving no output, as a missing file does.
TEST_F(DamagedFilesRoad, AControlFileInputThatGivesNoPageFailsItsJob) {
  const std::string in = Folder("in"), empty = Folder("in/empty"), out = Folder("merged");
  MakeWordsPdf(in + "/first.pdf", {"Alpha"});
  inputs[in + "/first.pdf"] = testsupport::ReadFile(in + "/first.pdf");
  const std::string jobs = SettingsFile("jobs.txt", "<begindoc>\ninputfolder=" + in + "\noutputfolder=" + out +
                                                        "\n>both.pdf\nfirst.pdf\nfilepath=" + empty + "\n<enddoc>\n");
  const std::string runLog = dir / "run.log";
  auto run = RunFolinar(home.path(),
                        {"FOLINAR_MODE=MergeControlFile", "FOLINAR_CONFIG_FILE=" + jobs, "FOLINAR_LOG_FILE=" + runLog});
  EXPECT_EQ(run.status, kFailed) << run.err;
  const auto lines = LogLines(runLog);
  EXPECT_TRUE(Has(lines, "Failed to execute control file: " + jobs)) << Joined(lines);
  EXPECT_TRUE(Contains(Joined(lines), "Folder holds no file to merge: " + empty)) << Joined(lines);
  EXPECT_FALSE(testsupport::FileExists(out + "/both.pdf")) << Joined(Files(out));
}

}  // namespace
