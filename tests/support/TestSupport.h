// Helpers shared by the test executables: temporary folders, files,
// running commands, and PDF fixtures made by producers we did not write.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under $TMPDIR, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  // Made inside the folder (a file system a test mounted) instead of $TMPDIR.
  explicit TempDir(const std::string& under);
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

struct CommandResult {
  int status = -1;  // exit status, or -1 when it did not exit normally
  std::string out;  // standard output
  std::string err;  // standard error
};

// Runs argv[0] with the arguments (no shell), with extra "NAME=value"
// environment entries, and collects its output.
CommandResult Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {});

// As Run, with standard error on a pseudo-terminal of `columns` columns
// (standard output goes to `out` as in Run, or to the terminal as well when
// `outputToo`): `err` holds what the terminal received, its line ends as a
// terminal gives them ("\r\n").
CommandResult RunOnTerminal(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
                            int columns = 100, bool outputToo = false);

// What a terminal shows once it has received the bytes: its rows, a
// carriage return moving back to the start of the row and later text
// writing over earlier text; blanks at the ends of rows dropped.
std::vector<std::string> TerminalScreen(const std::string& bytes);

// Waiting for what the program does. A test waits for the condition it
// checks, never for a fixed time: the one limit below only ends a wait for
// something that is not coming, so it is generous (five minutes, enough for
// a two-core machine running the sanitizer build under load), and
// FOLINAR_TEST_PATIENCE (a factor, 1 when unset) stretches it for a slower
// run. Every wait and every child's deadline in the tests is this limit.
double WaitLimitSeconds();
// Asks `done` every few milliseconds until it holds (true) or the limit has
// passed (false).
bool WaitUntil(const std::function<bool()>& done);
// argv run under the limit by coreutils' timeout: a run that outlives it is
// ended (status 124) and killed five seconds later if it ignores that.
std::vector<std::string> UnderLimit(const std::vector<std::string>& argv);
constexpr int kTimedOut = 124;

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);

// Whether the text holds the part.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
void WriteFile(const std::string& path, const std::string& bytes);
// Waits until a run that begins now finds the file standing from before it
// began (RunClock): its folder's clock has passed the file's last change
// by the file system's granularity. Its status is then steady too.
void WaitUntilTheClockPasses(const std::string& path);
// The same for a run in a process started after this returns: such a run
// counts from its process's start, which the system gives only to its
// clock tick (1/100 s), and reads the folder's clock itself, so the wait
// is that tick and a granularity longer.
void WaitUntilAProcessStartedNowBeginsAfter(const std::string& path);

// The number of pages pdfinfo reads in a PDF file; -1 when it reads none.
int PageCount(const std::string& pdf);

// The Debian python, which has reportlab.
std::string Python();

// The fully opaque pixels of a PNG file as PIL reads it, row by row, with
// the picture's size; none when PIL cannot read it.
struct OpaquePixel {
  int x, y, r, g, b;
};
std::vector<OpaquePixel> OpaquePixels(const std::string& png, int* width = nullptr, int* height = nullptr);

// Writes a PDF of the given page count with reportlab; each page says
// "Page N". Answers the path.
std::string MakePdf(const std::string& path, int pages);

// The first word of each page as pdftotext reads the file, joined by
// blanks; "-" for a page without text.
std::string FirstWordsOfPages(const std::string& path, const std::string& password = "");

// The words of each page inside its crop box, as pdftotext reads them,
// space-separated, one string a page (pdftotext leaves out the words
// outside the crop box only in its -bbox form).
std::vector<std::string> CropBoxWordsOfPages(const std::string& path);

// The text of an HTML report as python's html.parser reads it, entities
// decoded, one piece of text a line; empty when the file cannot be read.
std::string HtmlText(const std::string& path);

// Sets an environment variable for a scope (removes it when value is null)
// and puts back what was there before, set or not.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_, old_;
  bool had_ = false;
};

// Puts a stand-in "xdg-open" first on PATH for a scope: it appends each
// argument it gets, a line each, to the log file.
class ScopedOpener {
 public:
  explicit ScopedOpener(const TempDir& dir);
  // The lines logged so far, after waiting (bounded) for at least count.
  std::vector<std::string> Opened(size_t count = 1) const;

 private:
  std::string log_;
  ScopedEnv path_;
};

// The gray pixels of the first page as pdftoppm draws it at 36 dpi (the
// image is written beside base as base.pgm); empty when it cannot be drawn.
std::vector<unsigned char> GrayPixels(const std::string& pdf, const std::string& base);

// How many pixels of two drawings of the same size differ by more than
// anti-aliasing does; a mark drawn nowhere or in the wrong place shows up
// as hundreds of them. Drawings that are empty or differ in size differ
// everywhere (SIZE_MAX).
size_t DifferentPixels(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after);

// The names in a folder (hidden ones too), sorted; empty for a missing folder.
std::vector<std::string> FolderNames(const std::string& folder);

// The messages of a report file whose lines are "STAMP : MESSAGE" ended by
// CR LF (a leading byte-order mark skipped), and how many match a pattern.
std::vector<std::string> ReportMessages(const std::string& path);
size_t CountMatching(const std::vector<std::string>& lines, const std::string& pattern);

std::string BinDir();

// Runs the host program (BinDir()/folinar) with the arguments, its user
// folders (configuration, home) in `home` and a plain PATH. The host's own
// log is then HostLog(home).
CommandResult RunHost(const std::vector<std::string>& args, const std::string& home);
std::string HostLog(const std::string& home);

// The host program (BinDir()/folinar) started in the background with its
// user folders in `home` (as RunHost sets them, the sanitizers' options
// passed on), standard error kept in home/started.err, so that a test can
// signal or kill it once the run has visibly begun. Killed, if still
// running, when it goes.
class Started {
 public:
  Started(const std::vector<std::string>& args, const std::string& home, const std::vector<std::string>& variables);
  ~Started();
  Started(const Started&) = delete;
  Started& operator=(const Started&) = delete;

  bool Running() const { return pid_ > 0; }
  // Whether it has ended (collected without waiting).
  bool Ended();
  // Sends the signal and waits for the end: the exit status (128 + N for a
  // signal N), or -1 when the program outlived the tests' limit (it is then
  // killed).
  int Stop(int signal);
  std::string Err() const;

 private:
  pid_t pid_ = -1;
  int status_ = -1;
  std::string err_;
};

// The names that appear in folders (made, linked or moved there), as
// inotify reports them, counted from the moment this is made, so that a
// test can act right after the N-th: evidence of progress, not a time.
// Each name counts once, however often it is made again, and only when
// `counts` takes it (a test leaves out a program's temporary names).
// Folders made inside a watched one are watched too, from when they appear.
class NamesAppearing {
 public:
  explicit NamesAppearing(const std::vector<std::string>& folders,
                          std::function<bool(const std::string& name)> counts = {});
  ~NamesAppearing();
  NamesAppearing(const NamesAppearing&) = delete;
  NamesAppearing& operator=(const NamesAppearing&) = delete;
  // Waits until `count` names have appeared in all (true), or until `stop`
  // holds or the tests' limit has passed (false).
  bool WaitFor(size_t count, const std::function<bool()>& stop);
  size_t Seen() const { return seen_; }

 private:
  void Drain();
  int fd_ = -1;
  size_t seen_ = 0;
  std::function<bool(const std::string&)> counts_;
  std::map<int, std::string> folders_;
  std::set<std::string> names_;
};

// Another run of this machine: a forked child that lives while the object
// does (or until End), so that a test can plant what a live run, and once
// it has ended a dead one, leaves in a folder under its identity.
class OtherRun {
 public:
  OtherRun();
  ~OtherRun();
  OtherRun(const OtherRun&) = delete;
  OtherRun& operator=(const OtherRun&) = delete;
  // Its identity's text (RunIdentity::Text), empty when no child was made.
  const std::string& Identity() const { return identity_; }
  pid_t Pid() const { return pid_; }
  // Ends it and waits for its end.
  void End();

 private:
  pid_t pid_ = -1;
  int hold_ = -1;  // the child lives until this end of its pipe closes
  std::string identity_;
};

// The paths under a folder, relative to it, at any depth, hidden ones too,
// sorted; folders end in "/".
std::vector<std::string> PathsUnder(const std::string& folder);
std::string SourceDir();

}  // namespace testsupport
