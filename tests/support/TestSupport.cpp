/*
 * Runs programs for the tests, makes and reads the files they work on, and waits for what other
 * processes do. The helpers that look into PDF, image and HTML files start a program through Run
 * and parse what it prints, so a program that fails usually shows as an empty or negative result.
 * WaitUntil, UnderLimit and NamesAppearing::WaitFor share the limit from WaitLimitSeconds. Objects
 * that hold a folder, a process, a pipe or an environment variable give it back in their
 * destructors, so their scope decides how long it lasts.
 */
#include "TestSupport.h"
#include "TextMatch.h"
#include "win/RunIdentity.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "win/RunClock.h"

// POSIX leaves it to the program to declare this variable.
extern char** environ;

namespace testsupport {

TempDir::TempDir() : TempDir(std::string()) {}

// The folder is made under the given one if there is one, else under TMPDIR if that is set and not
// empty, else under /tmp.
TempDir::TempDir(const std::string& under) {
  const char* base = std::getenv("TMPDIR");
  std::string tmpl = (!under.empty() ? under : std::string(base && *base ? base : "/tmp")) + "/folinar-test-XXXXXX";
  // mkdtemp writes the final name over the X's, so it needs a writable buffer that ends in a null
  // byte.
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back(0);
  if (!::mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  path_ = buf.data();
}

// The error code form keeps a failed removal from throwing out of the destructor.
TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

// Runs a program to its end and returns its status and both outputs. The outputs go to files, not
// pipes, so a program that prints a lot cannot block on a full pipe while this one only waits. The
// first entry of argv names the program, so argv must not be empty.
CommandResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env) {
  TempDir io;
  std::string outPath = io / "out", errPath = io / "err";
  // The environment with the given entries in place of those of the same name.
  std::vector<std::string> entries;
  for (char** e = environ; *e; ++e) {
    std::string entry = *e;
    // The name keeps its equals sign, so a given "PATH=/bin" replaces PATH but leaves a variable
    // such as PATHEXTRA alone.
    const std::string name = entry.substr(0, entry.find('=') + 1);
    bool replaced = false;
    for (const auto& given : env) replaced |= given.compare(0, name.size(), name) == 0;
    if (!replaced) entries.push_back(entry);
  }
  entries.insert(entries.end(), env.begin(), env.end());
  std::vector<char*> envp, args;
  // These are pointers into the strings of `entries`, which must not be changed from here until
  // the program is started.
  for (auto& e : entries) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  // Spawned, not forked: a fork copies the tables of this process's memory,
  // which under the sanitizers are large, for every program a test runs.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // An empty standard input, so that a program that reads it gets the end of the file instead of
  // waiting.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  CommandResult result;
  // The error comes back as the return value, not in errno. It is turned into status 127, as a
  // shell does for a command it cannot find, with the reason in the error text.
  if (spawned != 0) {
    result.status = 127;
    result.err = std::string("cannot run ") + argv[0] + ": " + std::strerror(spawned);
    return result;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A program ended by a signal has no exit status and gives -1.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath);
  result.err = ReadFile(errPath);
  return result;
}

// Runs a program whose standard error is a terminal of the given width. What it writes there comes
// back in `err`; its standard output goes to a file and comes back in `out`, unless outputToo
// sends it to the terminal as well, which leaves `out` empty. If no terminal can be had, the
// result is returned as constructed.
CommandResult RunOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env, int columns,
                            bool outputToo) {
  CommandResult result;
  // Closed on exec, so that the program started below does not hold this end of its own terminal.
  int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) {
    if (master >= 0) ::close(master);
    return result;
  }
  // Copied at once, since ptsname returns a buffer that a later call overwrites.
  const std::string terminal = ::ptsname(master);
  TempDir io;
  const std::string outPath = io / "out";
  pid_t pid = ::fork();
  if (pid == 0) {
    // Not the program's controlling terminal: no job control stops it.
    int err = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
    // The size is set before the program starts, so the program finds the wanted width from its
    // first look.
    winsize size{};
    size.ws_row = 24;
    size.ws_col = static_cast<unsigned short>(columns);
    ::ioctl(err, TIOCSWINSZ, &size);
    int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = ::open("/dev/null", O_RDONLY);
    ::dup2(outputToo ? err : out, 1);
    ::dup2(err, 2);
    ::dup2(in, 0);
    // Only a descriptor above the three standard ones is closed; at 2 or below it would be one of
    // the streams just set up.
    if (err > 2) ::close(err);
    // putenv keeps the pointer and makes no copy. The strings live until exec replaces the
    // process.
    for (const auto& e : env) ::putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    ::execvp(args[0], args.data());
    // Reached only if exec failed. Leaving without destructors or exit handlers matters here: the
    // child holds a copy of `io`, and destroying it would remove the folder the parent still
    // reads.
    std::_Exit(127);
  }
  // Read while the program runs, so that it never waits on a full
  // terminal; the read fails (EIO) once the last holder of the terminal
  // has closed it.
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      result.err.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadFile(outPath);
  return result;
}

// Works out what a terminal would show after these bytes. A carriage return goes back to column 0
// and later bytes overwrite: "ab", a return and "c" show as "cb". A line feed goes down and keeps
// the column. Columns count bytes, and other control bytes are stored like letters.
std::vector<std::string> TerminalScreen(const std::string& bytes) {
  std::vector<std::string> rows(1);
  size_t row = 0, column = 0;
  for (char c : bytes) {
    if (c == '\r') {
      column = 0;
    } else if (c == '\n') {
      if (++row == rows.size()) rows.emplace_back();
    } else {
      // A column past the row's end is first filled up with blanks: "ab", a line feed and "c" give
      // a second row of two blanks and "c".
      std::string& r = rows[row];
      if (column < r.size()) r[column] = c;
      else r.append(column - r.size(), ' ').push_back(c);
      ++column;
    }
  }
  // For a row of blanks alone the search gives npos, and adding 1 makes it 0, so the whole row is
  // erased.
  for (auto& r : rows) r.erase(r.find_last_not_of(' ') + 1);
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  return rows;
}

// The limit is 300 seconds times the factor in the variable; "0.5" gives 150. Unset and empty both
// mean no factor. Anything else that is not wholly a finite positive number throws, so that a
// mistyped value does not pass unnoticed.
double WaitLimitSeconds() {
  constexpr double kSeconds = 300;
  const char* factor = std::getenv("FOLINAR_TEST_PATIENCE");
  if (!factor || !*factor) return kSeconds;
  char* end = nullptr;
  double f = std::strtod(factor, &end);
  if (*end != '\0' || !std::isfinite(f) || f <= 0)
    throw std::runtime_error(std::string("FOLINAR_TEST_PATIENCE is no positive number: ") + factor);
  return kSeconds * f;
}

// Tests the condition before looking at the clock, so one that already holds succeeds at once. The
// naps run 5, 10, 20, 40, 80 and then 100 milliseconds. False means that the limit passed first.
bool WaitUntil(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(WaitLimitSeconds());
  // Short naps first, so that a condition met at once costs little; then
  // longer ones, so that a long wait does not take a core from the program.
  auto nap = std::chrono::milliseconds(5);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(nap);
    nap = std::min(nap * 2, std::chrono::milliseconds(100));
  }
  return true;
}

// Puts timeout in front of the command. The limit is rounded up to whole seconds: a tiny factor
// that gives 0.3 becomes 1, where 0 would switch timeout's limit off. A program that ignores the
// first signal is killed 5 seconds later.
std::vector<std::string> UnderLimit(const std::vector<std::string>& argv) {
  std::vector<std::string> limited = {"/usr/bin/timeout", "-k", "5",
                                      std::to_string(static_cast<long>(std::ceil(WaitLimitSeconds())))};
  limited.insert(limited.end(), argv.begin(), argv.end());
  return limited;
}

// True for folders too. Links are followed, so a link to nothing counts as absent.
bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// A file that cannot be opened reads as empty, the same as an empty one; callers that must tell
// the two apart ask FileExists.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is closed on return, so a program started next sees the bytes.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

namespace {

// This clock goes on while the machine sleeps and does not jump when the time of day is set, so a
// wait measured by it cannot be stretched or cut short that way.
long long BootNow() {
  struct timespec now {};
  ::clock_gettime(CLOCK_BOOTTIME, &now);
  return now.tv_sec * 1000000000LL + now.tv_nsec;
}

// Waits until a run begun now takes the path (a link itself, not what it
// points at) for one that stood there before it, and then for the file
// system's granularity and `moreNs`: a run begun later reads the folder's
// clock again, which may come out lower by up to its granularity.
// Nothing to wait for when the path is gone.
void WaitUntilARunFindsItBefore(const std::string& path, long long moreNs) {
  FileStamp stamp;
  for (;;) {
    // A new clock on each round stands for a run that begins at that moment.
    RunClock clock;
    if (!GetFileStamp(path, stamp)) return;
    // (A folder whose clock cannot be read never tells: not waited for.)
    if (clock.StoodBeforeRun(path, stamp) != RunClock::Stood::NotBefore) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  const long long until =
      BootNow() + StampGranularityNs({static_cast<time_t>(stamp.changedSeconds), stamp.changedNanoseconds}) + moreNs;
  while (BootNow() <= until) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

}  // namespace

void WaitUntilTheClockPasses(const std::string& path) { WaitUntilARunFindsItBefore(path, 0); }

void WaitUntilAProcessStartedNowBeginsAfter(const std::string& path) {
  // Such a process counts from its start cut to the system's clock tick.
  const long perSecond = ::sysconf(_SC_CLK_TCK);
  // With 100 ticks a second the extra wait is 10,000,000 ns, or 10 ms. The same 100 is used when
  // the system gives no answer.
  WaitUntilARunFindsItBefore(path, 1000000000LL / (perSecond > 0 ? perSecond : 100));
}

// Gives -1 when pdfinfo prints no page count, as for a file it cannot read. The 6 skips the word
// "Pages:" itself, and stoi skips the blanks after it.
int PageCount(const std::string& pdf) {
  std::string info = Run({"pdfinfo", pdf}).out;
  size_t at = info.find("Pages:");
  return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::string Python() { return FileExists("/usr/bin/python3") ? "/usr/bin/python3" : "python3"; }

// Lists only the pixels whose alpha is exactly 255. The script prints the image's size first and
// then five numbers for each such pixel, row by row. If it fails there is nothing to parse: both
// sizes are 0 and the list is empty.
std::vector<OpaquePixel> OpaquePixels(const std::string& png, int* width, int* height) {
  auto r =
      Run({Python(), "-c",
           "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1]).convert('RGBA')\nw,h=im.size\nprint(w,h)\n"
           "for y in range(h):\n for x in range(w):\n  p=im.getpixel((x,y))\n"
           "  if p[3]==255: print(x,y,p[0],p[1],p[2])\n",
           png});
  std::istringstream in(r.out);
  int w = 0, h = 0;
  in >> w >> h;
  if (width) *width = w;
  if (height) *height = h;
  std::vector<OpaquePixel> pixels;
  for (OpaquePixel p; in >> p.x >> p.y >> p.r >> p.g >> p.b;) pixels.push_back(p);
  return pixels;
}

// Settings and logs are kept apart from the user's own by pointing both home variables at the
// test's folder. The fixed PATH makes the run independent of the caller's.
CommandResult RunHost(const std::vector<std::string>& args, const std::string& home) {
  std::vector<std::string> argv = {BinDir() + "/folinar"};
  argv.insert(argv.end(), args.begin(), args.end());
  return Run(argv, {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin"});
}

std::string HostLog(const std::string& home) { return ReadFile(home + "/Corvantis/Folinar/folinar-host.log"); }

// Returns each piece of text on a line of its own, with character references decoded and a byte
// order mark dropped. It is empty if the script fails.
std::string HtmlText(const std::string& path) {
  const char* script =
      "import sys\nfrom html.parser import HTMLParser\n"
      "class P(HTMLParser):\n"
      "    def handle_data(self, d):\n"
      "        if d.strip(): print(d.strip())\n"
      "P(convert_charrefs=True).feed(open(sys.argv[1], encoding='utf-8-sig').read())\n";
  auto r = Run({Python(), "-c", script, path});
  return r.status == 0 ? r.out : std::string();
}

// Gives one word for each page, joined by blanks, with "-" for a page without text: a page "Cover
// one" and then a blank page give "Cover -". pdftotext ends every page with a form feed, which is
// what the pages are cut at.
std::string FirstWordsOfPages(const std::string& path, const std::string& password) {
  std::vector<std::string> argv = {"pdftotext", path, "-"};
  // Goes in right after the program's name, since pdftotext takes its options before the file.
  if (!password.empty()) argv.insert(argv.begin() + 1, {"-upw", password});
  auto r = Run(argv);
  std::string out;
  std::istringstream pages(r.out);
  std::string page;
  while (std::getline(pages, page, '\f')) {
    std::istringstream words(page);
    std::string word;
    words >> word;
    out += (out.empty() ? "" : " ") + (word.empty() ? std::string("-") : word);
  }
  return out;
}

// Gives one entry for each page, empty when no word lies in its crop box, so the size of the list
// is the number of pages. The words are taken as the markup has them, without decoding character
// references.
std::vector<std::string> CropBoxWordsOfPages(const std::string& path) {
  auto r = Run({"pdftotext", "-cropbox", "-bbox", path, "-"});
  std::vector<std::string> pages;
  for (size_t at = r.out.find("<page "); at != std::string::npos; at = r.out.find("<page ", at + 1)) {
    const size_t end = r.out.find("</page>", at);
    const std::string page = r.out.substr(at, end == std::string::npos ? std::string::npos : end - at);
    std::string line;
    for (const auto& word : RegexFindAll(page, R"(<word [^>]*>([^<]*)</word>)"))
      line += (line.empty() ? "" : " ") + word[1];
    pages.push_back(line);
  }
  return pages;
}

std::string MakePdf(const std::string& path, int pages) {
  std::string script =
      "import sys\n"
      "from reportlab.pdfgen import canvas\n"
      "c = canvas.Canvas(sys.argv[1])\n"
      "for i in range(int(sys.argv[2])):\n"
      "    c.drawString(72, 720, 'Page %d' % (i + 1))\n"
      "    c.showPage()\n"
      "c.save()\n";
  CommandResult r = Run({Python(), "-c", script, path, std::to_string(pages)});
  // Throws rather than returning, so that no test goes on with a file that was not made.
  if (r.status != 0) throw std::runtime_error("reportlab failed: " + r.err);
  return path;
}

// Draws the first page at 36 dots an inch, half a point's resolution: a Letter page of 612 by 792
// points gives 306 by 396 bytes. The result is empty if pdftoppm fails.
std::vector<unsigned char> GrayPixels(const std::string& pdf, const std::string& base) {
  auto r = Run({"pdftoppm", "-r", "36", "-f", "1", "-l", "1", "-gray", "-singlefile", pdf, base});
  if (r.status != 0) return {};
  std::string bytes = ReadFile(base + ".pgm");
  // "P5\n<w> <h>\n255\n" then the pixels.
  size_t at = 0;
  // The header is passed by counting three line ends and no more, since a pixel may have the value
  // of a line end itself.
  for (int lines = 0; lines < 3 && at < bytes.size(); ++at)
    if (bytes[at] == '\n') ++lines;
  return std::vector<unsigned char>(bytes.begin() + static_cast<long>(at), bytes.end());
}

// Counts the pixels that differ by more than 64 levels, so slight differences in smoothing are let
// through: 100 against 164 is equal, 100 against 165 is not. Pictures that are empty or of
// different sizes give SIZE_MAX, which cannot be taken for a match.
size_t DifferentPixels(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after) {
  if (before.empty() || before.size() != after.size()) return SIZE_MAX;
  size_t different = 0;
  for (size_t i = 0; i < before.size(); ++i)
    if (std::abs(before[i] - after[i]) > 64) ++different;
  return different;
}

std::string BinDir() { return FOLINAR_BIN_DIR; }
std::string SourceDir() { return FOLINAR_SOURCE_DIR; }

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  // Whether the variable was set is kept apart from its value, because one set to the empty string
  // must come back as empty and not be removed.
  if (const char* old = std::getenv(name)) {
    old_ = old;
    had_ = true;
  }
  if (value) setenv(name, value, 1);
  else unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
}

namespace {
// Makes a folder with an xdg-open that only writes its arguments to a log, one on each line,
// adding to what is there. The folder is put in front of the present PATH, so this program is
// found before a real one while all others are still found.
std::string OpenerFolder(const TempDir& dir) {
  std::string bin = dir / "opener-bin";
  mkdir(bin.c_str(), 0755);
  WriteFile(bin + "/xdg-open",
            "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + (dir / "opened.txt") + "'; done\n");
  chmod((bin + "/xdg-open").c_str(), 0755);
  const char* path = std::getenv("PATH");
  return bin + ":" + (path ? path : "/usr/bin:/bin");
}
}  // namespace

ScopedOpener::ScopedOpener(const TempDir& dir) : log_(dir / "opened.txt"), path_("PATH", OpenerFolder(dir)) {}

// Waits until at least `count` lines are logged and returns all of them. If the limit passes first
// it returns what there is, so the caller has to check the size.
std::vector<std::string> ScopedOpener::Opened(size_t count) const {
  std::vector<std::string> lines;
  // The opener runs detached: wait for its lines.
  WaitUntil([&] {
    lines.clear();
    if (FileExists(log_)) {
      std::string text = ReadFile(log_), line;
      // A line counts only once its line end is there, so one that is half written is not taken.
      // The list is built anew from the whole file on each try.
      for (char c : text) {
        if (c == '\n') {
          lines.push_back(line);
          line.clear();
        } else {
          line += c;
        }
      }
    }
    return lines.size() >= count;
  });
  return lines;
}

// Sorted because the order of a directory is not fixed. A folder that cannot be read gives an
// empty list and does not throw.
std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Takes the text after the first " : " of each line, so "a : b : c" gives "b : c"; a line without
// one is kept whole. A byte order mark at the start is skipped, and a last line without a line end
// still counts.
std::vector<std::string> ReportMessages(const std::string& path) {
  std::string text = ReadFile(path);
  std::vector<std::string> lines;
  size_t start = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    size_t sep = line.find(" : ");
    lines.push_back(sep == std::string::npos ? line : line.substr(sep + 3));
    start = end + 2;
  }
  return lines;
}

// Starts the host and returns without waiting for it. Its environment is built from nothing, so
// only what is listed here reaches it. Its error output goes to a file in `home`, which must
// already exist.
Started::Started(const std::vector<std::string>& args, const std::string& home,
                 const std::vector<std::string>& variables) {
  std::string program = BinDir() + "/folinar";
  std::vector<std::string> env = {"XDG_CONFIG_HOME=" + home, "HOME=" + home, "PATH=/usr/bin:/bin",
                                  "XDG_DOCUMENTS_DIR=" + home + "/Documents", "LC_ALL=C"};
  // Passed on so that a host built with sanitizers runs under the same options as the tests.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  env.insert(env.end(), variables.begin(), variables.end());
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> envp, argp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) argp.push_back(a.data());
  argp.push_back(nullptr);
  err_ = home + "/started.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // From here on a pid of -1 means that there is no process to signal or to wait for.
  if (posix_spawn(&pid_, program.c_str(), &actions, nullptr, argp.data(), envp.data()) != 0) pid_ = -1;
  posix_spawn_file_actions_destroy(&actions);
}

// A host still running is killed and then waited for, so that neither it nor a zombie outlives the
// test.
Started::~Started() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

// Asks without waiting. The first call after the end collects the status, and later calls answer
// from the cleared pid. An end by signal is kept as 128 plus its number, as shells do: SIGTERM,
// 15, gives 143.
bool Started::Ended() {
  if (pid_ <= 0) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return false;
  status_ = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  // Once collected, the number may be given to another process, so it must not be signalled again.
  pid_ = -1;
  return true;
}

// Sends the signal and waits for the end, returning the status, or -1 if the limit passes. For a
// process already collected it sends nothing and returns the status kept earlier.
int Started::Stop(int signal) {
  if (pid_ > 0) ::kill(pid_, signal);
  if (!WaitUntil([&] { return Ended(); })) return -1;
  return status_;
}

std::string Started::Err() const { return ReadFile(err_); }

namespace {
constexpr uint32_t kAppearing = IN_CREATE | IN_MOVED_TO;
}  // namespace

// Watches folders for names created in them or moved into them; names already there are not
// counted. A folder that cannot be watched is left out.
NamesAppearing::NamesAppearing(const std::vector<std::string>& folders,
                               std::function<bool(const std::string& name)> counts)
    : counts_(std::move(counts)) {
  fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  for (const auto& folder : folders) {
    const int wd = ::inotify_add_watch(fd_, folder.c_str(), kAppearing);
    if (wd >= 0) folders_[wd] = folder;
  }
}

NamesAppearing::~NamesAppearing() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes in all events that are waiting; the descriptor does not block, so the read ends the loop
// when none are left. Events vary in length, each being followed by a name of `len` bytes, which
// is why the step is computed anew every time.
void NamesAppearing::Drain() {
  alignas(inotify_event) char buffer[64 * 1024];
  for (;;) {
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got <= 0) return;
    for (ssize_t at = 0; at < got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
      at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      if (!(event->mask & kAppearing) || event->len == 0) continue;
      const auto folder = folders_.find(event->wd);
      if (folder == folders_.end()) continue;
      const std::string path = folder->second + "/" + event->name;
      // Without a filter every name counts. The set makes a path that appears, goes and comes
      // again count once.
      if ((!counts_ || counts_(event->name)) && names_.insert(path).second) ++seen_;
      // A folder that appears is watched as well, whether or not its own name was counted.
      if (event->mask & IN_ISDIR) {
        const int wd = ::inotify_add_watch(fd_, path.c_str(), kAppearing);
        if (wd >= 0) folders_[wd] = path;
      }
    }
  }
}

// Succeeds as soon as enough names were seen, even if stop would already say yes. Each poll lasts
// at most 20 milliseconds, so that stop and the limit are looked at again while nothing happens.
bool NamesAppearing::WaitFor(size_t count, const std::function<bool()>& stop) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(WaitLimitSeconds());
  while (seen_ < count) {
    if (fd_ < 0 || stop() || std::chrono::steady_clock::now() > end) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, 20) > 0) Drain();
  }
  return true;
}

// Lists files and folders at every depth, relative to the folder and sorted. Folders end in a
// slash, so an empty one can be told from a file. An error ends the walk with what was found so
// far.
std::vector<std::string> PathsUnder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    std::string relative = std::filesystem::relative(it->path(), folder).string();
    if (it->is_directory(ec)) relative += "/";
    paths.push_back(relative);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

// Keeps a second process alive whose identity a test can use. One pipe carries the child's
// identity to the parent; the other carries nothing, and the child waits on it until its writing
// end is closed.
OtherRun::OtherRun() {
  int said[2], held[2];
  if (::pipe2(said, O_CLOEXEC) != 0) return;
  if (::pipe2(held, O_CLOEXEC) != 0) {
    ::close(said[0]);
    ::close(said[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    // Says who it is, then waits for the test (or its end) to let it go.
    const std::string text = ThisProcessIdentity().Text();
    ssize_t ignored = ::write(said[1], text.data(), text.size());
    (void)ignored;
    ::close(said[1]);
    ::close(held[1]);
    char byte;
    while (::read(held[0], &byte, 1) < 0 && errno == EINTR) {
    }
    ::_exit(0);
  }
  ::close(said[1]);
  ::close(held[0]);
  // Holding this end open is what keeps the child waiting, even if the test ends without a word to
  // it.
  hold_ = held[1];
  char text[128];
  size_t got = 0;
  // Reads until the end of the pipe, since the text may come in parts. That end comes only because
  // the parent has closed its own copy of the writing end.
  for (ssize_t n; got < sizeof text && (n = ::read(said[0], text + got, sizeof text - got)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    got += static_cast<size_t>(n);
  }
  ::close(said[0]);
  // After a failed fork there is no process, and the identity stays empty.
  if (pid_ > 0) identity_.assign(text, got);
}

OtherRun::~OtherRun() { End(); }

// Both members are reset to -1, so a second call, such as the destructor's after an explicit one,
// does nothing.
void OtherRun::End() {
  if (hold_ >= 0) ::close(hold_);
  hold_ = -1;
  // Killed too: a child forked later holds the pipe as well.
  if (pid_ > 0) ::kill(pid_, SIGKILL);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

}  // namespace testsupport
