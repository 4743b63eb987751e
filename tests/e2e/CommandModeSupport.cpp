/*
 * Builds what the command mode is fed (PDFs, settings text, environments), runs the host program,
 * and turns what a run leaves into strings and lists a test can compare. RunFolinar and RunAtOnce
 * both start the host through RunGatedFolinar; a test then reads the log with LogLines and picks
 * from it with Has or Values. The checks made here are EXPECTs: they mark the test as failed but
 * do not stop it, so the caller goes on with whatever came back. WholeSecondMount instead keeps
 * its reason in failure() and leaves the verdict to the test.
 */
#include "CommandModeSupport.h"
#include "TextMatch.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace commandmode {

namespace {

// Python run with -c: argv[1] is the output path and each later argument becomes a page, its word
// drawn at (72, 700).
const char kWords[] =
    "import sys\nfrom reportlab.pdfgen import canvas\nc = canvas.Canvas(sys.argv[1])\n"
    "for w in sys.argv[2:]:\n"
    "    c.drawString(72, 700, w); c.showPage()\n"
    "c.save()\n";

}  // namespace

// The words travel as separate process arguments with no shell between, so blanks and quotes in
// them need no escaping. The path comes back even when reportlab failed.
std::string MakeWordsPdf(const std::string& path, const std::vector<std::string>& words) {
  std::vector<std::string> argv = {testsupport::Python(), "-c", kWords, path};
  argv.insert(argv.end(), words.begin(), words.end());
  EXPECT_EQ(testsupport::Run(argv).status, 0);
  return path;
}

// The entries are pasted in as JSON text, without escaping; an empty string gives a valid cabinet
// with no entries.
std::string Settings(const std::string& entries) {
  return R"({ "FolinarCabinet": 1, "entries": { )" + entries + " } }";
}

// The overwrite entry is spliced in with its own leading comma, so leaving it out still yields
// valid JSON. The folder goes in unescaped and must hold no quote or backslash.
std::string SplitEveryPageSettings(const std::string& folder, std::optional<bool> overwrite) {
  const std::string overwriting =
      overwrite ? std::string(R"(, "OverwriteExistingFiles": { "bool": )") + (*overwrite ? "true" : "false") + " }"
                : "";
  return Settings(R"("SplitMode": { "int": 0 }, "Settings": { "cab": {
      "SecuritySettings": { "cab": {} },
      "FilenameSettings": { "cab": { "OutPutFolderW": { "text": ")" +
                  folder + R"(" })" + overwriting + R"( } },
      "OutputSettings": { "cab": { "EqualPagesNumber": { "int": 1 } } } } })");
}

// The output folder is written with a "/" appended, the other paths as given; "/tmp/out" becomes
// "/tmp/out/".
std::string WatchFolderSettings(const std::string& in, const std::string& out, const std::string& ok,
                                const std::string& bad, const std::string& report) {
  return Settings(R"("WatchFolderAutoRename": { "cab": { "Run": { "bool": true }, "TimeInterval": { "int": 0 },
      "SettleTime": { "int": 1 }, "InputFolder": { "text": ")" +
                  in + R"(" }, "OutputFolder": { "text": ")" + out + R"(/" },
      "SuccessFolder": { "text": ")" +
                  ok + R"(" }, "FailedFolder": { "text": ")" + bad + R"(" },
      "ReportFile": { "text": ")" +
                  report + R"(" } } })");
}

// Subfolders are listed too, and a missing folder throws. The sort is by bytes, so "a (1).pdf"
// comes before "a.pdf".
std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Text(const std::string& pdf) { return testsupport::Run({"pdftotext", pdf, "-"}).out; }

bool QpdfCheck(const std::string& pdf) { return testsupport::Run({"qpdf", "--check", pdf}).status == 0; }

// The 6 skips the length of "Pages:", and atoi passes over the blanks that follow: "Pages:   3"
// gives 3.
int Pages(const std::string& pdf) {
  auto info = testsupport::Run({"pdfinfo", pdf}).out;
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + 6);
}

std::vector<std::string> LogLines(const std::string& path, int* boms) {
  std::string text = testsupport::ReadFile(path);
  int count = 0;
  // Searches the whole file, because a second run that wrote its own mark would leave it in the
  // middle, not at the start.
  for (size_t at = text.find("\xEF\xBB\xBF"); at != std::string::npos; at = text.find("\xEF\xBB\xBF", at + 1)) ++count;
  if (boms) *boms = count;
  EXPECT_EQ(text.rfind("\xEF\xBB\xBF", 0), 0u) << "the file starts with the byte-order mark";
  text.erase(0, 3);
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // Text after the last CR LF fails the test and is left out of the result; without the break,
    // the npos would spoil the arithmetic below.
    EXPECT_NE(end, std::string::npos) << "every line ends in CR LF";
    if (end == std::string::npos) break;
    std::string line = text.substr(start, end - start);
    std::vector<std::string> m;
    EXPECT_TRUE(testsupport::RegexSearch(line, R"(^\d\d/\d\d/\d{4} , \d\d:\d\d:\d\d: )", &m)) << line;
    // The stamp is a fixed 23 characters, the blank after its last colon included. A line without
    // one is kept whole so that the failure output shows it.
    lines.push_back(m.empty() ? line : line.substr(m[0].size()));
    start = end + 2;
  }
  return lines;
}

// Walks the page line by line with one flag for being inside a fence. The text after the opening
// backticks is the kind, and a block is kept once its closing fence is met, so an unclosed one is
// dropped.
std::vector<std::string> Blocks(const std::string& page, const std::string& kind) {
  const std::string manual = testsupport::ReadFile(testsupport::SourceDir() + "/docs/" + page);
  std::vector<std::string> blocks;
  std::string block, open;
  bool inside = false;
  for (size_t start = 0; start < manual.size();) {
    size_t end = manual.find('\n', start);
    if (end == std::string::npos) end = manual.size();
    const std::string line = manual.substr(start, end - start);
    start = end + 1;
    if (!inside && line.rfind("```", 0) == 0) {
      inside = true;
      open = line.substr(3);
      block.clear();
    } else if (inside && line == "```") {
      inside = false;
      if (open == kind) blocks.push_back(block);
    } else if (inside) {
      block += line + "\n";
    }
  }
  return blocks;
}

// Steps past each replacement, so a `to` that contains `from` is not replaced again: "a" to "aa"
// ends. `from` must not be empty, as an empty string is found at each position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
    text.replace(at, from.size(), to);
  return text;
}

bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

// The environment is given whole, without FOLINAR_BAT_ENABLE, so this run is driven by its
// arguments and the answers file.
testsupport::CommandResult RunHostAnswered(const std::string& home, std::vector<std::string> args,
                                           const std::string& answersFile, const std::string& answers) {
  testsupport::WriteFile(answersFile, answers);
  std::vector<std::string> argv = {testsupport::BinDir() + "/folinar"};
  argv.insert(argv.end(), args.begin(), args.end());
  argv.insert(argv.end(), {"--answers", answersFile, "--quit"});
  auto r = testsupport::Run(
      testsupport::UnderLimit(argv),
      {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin", "XDG_DOCUMENTS_DIR=" + home + "/Documents"});
  EXPECT_NE(r.status, testsupport::kTimedOut) << "the host did not end by itself";
  return r;
}

namespace {

// The host in command mode, its process made at once but held at a gate
// (a FIFO it reads to its end) until `gate` is empty of writers; without a
// gate, run at once.
testsupport::CommandResult RunGatedFolinar(const std::string& home, const std::vector<std::string>& variables,
                                           const std::string& gate) {
  std::vector<std::string> command = {testsupport::BinDir() + "/folinar"};
  // The shell becomes the host (exec keeps the process, and so its start).
  if (!gate.empty())
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "exec 3<\"$0\" && cat <&3 >/dev/null && exec 3<&- && exec \"$@\"", gate});
  const std::vector<std::string> argv = testsupport::UnderLimit(command);
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin",
                                  "XDG_DOCUMENTS_DIR=" + home + "/Documents", "FOLINAR_BAT_ENABLE=1"};
  env.insert(env.end(), variables.begin(), variables.end());
  auto result = testsupport::Run(argv, env);
  EXPECT_NE(result.status, testsupport::kTimedOut) << "the host did not end by itself";
  return result;
}

}  // namespace

testsupport::CommandResult RunFolinar(const std::string& home, const std::vector<std::string>& variables) {
  return RunGatedFolinar(home, variables, "");
}

// A run counts what it may overwrite from its process's start: runs "at
// once" are runs whose processes all stand before any of them works, which
// a loaded machine does not give by starting them together. Each is held at
// a gate until every one's process has opened its own.
std::vector<testsupport::CommandResult> RunAtOnce(const testsupport::TempDir& dir,
                                                  const std::vector<std::vector<std::string>>& runs) {
  std::vector<testsupport::CommandResult> results(runs.size());
  std::vector<std::string> gates;
  // Tells the opening loop below that a run is over, so it does not wait for a reader that will
  // not come.
  std::vector<std::atomic<bool>> ended(runs.size());
  std::vector<std::thread> threads;
  for (size_t i = 0; i < runs.size(); ++i) {
    const std::string home = dir / ("home" + std::to_string(i));
    std::filesystem::create_directories(home + "/Documents");
    gates.push_back(dir / ("gate" + std::to_string(i)));
    EXPECT_EQ(::mkfifo(gates.back().c_str(), 0600), 0) << gates.back();
  }
  // Starts after the loop above has filled `gates`: the threads read it by reference, and a
  // push_back could move its strings.
  for (size_t i = 0; i < runs.size(); ++i)
    threads.emplace_back([&, i] {
      results[i] = RunGatedFolinar(dir / ("home" + std::to_string(i)), runs[i], gates[i]);
      ended[i] = true;
    });
  // A gate's write end opens once its run holds the read end: its process
  // stands. A run that ended first (it failed) holds none.
  std::vector<int> held;
  for (size_t i = 0; i < runs.size(); ++i) {
    int fd = -1;
    // ENXIO means the FIFO has no reader yet, so the open is tried again. O_CLOEXEC keeps the
    // write end out of the other children, where a copy would hold the gate shut.
    while ((fd = ::open(gates[i].c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0 && errno == ENXIO && !ended[i])
      std::this_thread::yield();
    if (fd >= 0) held.push_back(fd);
  }
  // Reached when every gate was opened or its run had ended, so no host starts its work before the
  // others stand.
  for (int fd : held) ::close(fd);
  for (auto& thread : threads) thread.join();
  return results;
}

std::vector<std::string> Values(const std::vector<std::string>& lines, const std::string& label) {
  std::vector<std::string> values;
  for (const auto& line : lines)
    if (line.rfind(label, 0) == 0) values.push_back(line.substr(label.size()));
  return values;
}

namespace {

// The first of the paths that exists ("" none).
std::string FirstOf(const std::vector<std::string>& paths) {
  // Asks for execute permission, not mere existence, since the result is run as a program.
  for (const std::string& path : paths)
    if (::access(path.c_str(), X_OK) == 0) return path;
  return std::string();
}

}  // namespace

// Each step that fails records its reason and returns, leaving m_mounted empty. Inodes of 128
// bytes have no room for the extra time fields in which ext4 keeps fractions of a second.
WholeSecondMount::WholeSecondMount() {
  const std::string image = m_dir / "ext4.img", folder = m_dir / "mnt";
  std::filesystem::create_directories(folder);
  const std::string mkfs = FirstOf({"/sbin/mkfs.ext4", "/usr/sbin/mkfs.ext4"});
  const std::string mount = FirstOf({"/bin/mount", "/usr/bin/mount", "/sbin/mount"});
  if (mkfs.empty() || mount.empty()) {
    m_failure = "no mkfs.ext4 or mount program to make a file system of whole seconds";
    return;
  }
  testsupport::WriteFile(image, "");
  // Sets the size to 64 MiB without writing the blocks, so the image starts as a sparse file.
  if (::truncate(image.c_str(), 64 << 20) != 0) {
    m_failure = "the image cannot be made";
    return;
  }
  auto made = testsupport::Run({mkfs, "-q", "-F", "-I", "128", image});
  if (made.status != 0) {
    m_failure = "mkfs.ext4 -I 128 failed: " + made.err;
    return;
  }
  auto mounted = testsupport::Run({mount, "-o", "loop", image, folder});
  if (mounted.status != 0) {
    m_failure = "the ext4 image of whole seconds cannot be loop-mounted here (run as root): " + mounted.err;
    return;
  }
  // Set last, since the destructor takes a non-empty path as the sign that there is something to
  // unmount.
  m_mounted = folder;
}

// This body runs before m_dir is destroyed, so the file system is off the folder when the members
// go. An error other than EBUSY ends the retries at once.
WholeSecondMount::~WholeSecondMount() {
  if (m_mounted.empty()) return;
  // A program of the test that still has a file open there lets go as it
  // ends: tried again for a while, then detached so nothing is left mounted.
  if (!testsupport::WaitUntil([&] { return ::umount2(m_mounted.c_str(), 0) == 0 || errno != EBUSY; }))
    ::umount2(m_mounted.c_str(), MNT_DETACH);
}

}  // namespace commandmode
