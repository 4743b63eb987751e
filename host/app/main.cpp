// folinar: the host program. It loads the plug-ins beside it, performs the
// handshake, tells them when it has started, opens documents, executes
// menu items by name and runs idle procedures until it is asked to quit.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "app/ProcessSettings.h"
#include "av/Commands.h"
#include "av/HostApp.h"
#include "av/ProgressLine.h"
#include "core/FileSys.h"
#include "pd/LostPages.h"
#include "pd/SaveTemps.h"
#include "win/Gdi.h"
#include "win/Profile.h"
#include "win/Responder.h"
#include "win/System.h"

namespace {

const char* kUsage =
    "Usage: folinar [OPTION]...\n"
    "Runs the Folinar host: loads the plug-ins, opens documents and executes menu items.\n"
    "\n"
    "  --open FILE      open a PDF document (may be given more than once; the last\n"
    "                   one opened is the active document)\n"
    "  --page N         show page N (counted from 1) of the active document\n"
    "  --menu NAME      execute the menu item NAME once start-up is done (may be\n"
    "                   given more than once; items run in the order given)\n"
    "  --button NAME    execute the toolbar button NAME, like --menu (menu items\n"
    "                   and buttons run in the order given)\n"
    "  --quit           quit when the given menu items are done; without it the\n"
    "                   host keeps running its idle procedures until a menu item\n"
    "                   or a plug-in asks it to quit, or it is interrupted\n"
    "  --plugins DIR    load the plug-ins from DIR instead of the program's folder\n"
    "  --answers FILE   answer dialogs, questions, file choosers and the passwords\n"
    "                   of protected documents from FILE (docs/answers-file.md);\n"
    "                   without it every one of them is cancelled (questions\n"
    "                   answered No) and logged\n"
    "  --describe-dialogs\n"
    "                   print each dialog shown as one line of JSON on standard\n"
    "                   output: its template and the items of its lists and\n"
    "                   drop-downs as the running dialog holds them\n"
    "  --list-menus     print the menu tree and the toolbars after start-up\n"
    "                   (docs/command-line.md); without --open, --menu and\n"
    "                   --button the program ends after printing\n"
    "  --version        print the version and exit\n"
    "  --help           print this help and exit\n"
    "\n"
    "Exit status: 0 on success, 1 when a document cannot be opened or a menu\n"
    "item cannot be executed, 2 on a bad command line, 6 when a menu item or\n"
    "button ran and failed, 7 when nothing failed but a damaged document's\n"
    "repair could not read all its pages, 130 or 143 when stopped by SIGINT or\n"
    "SIGTERM; otherwise the status a plug-in set (the command mode: 3 nothing\n"
    "could run, 4 a file or command failed, 5 a host error or its time limit;\n"
    "docs/command-line.md).\n";

// A signal cancels the operation running through the host's cancel checks;
// a run so stopped, or stopped while its documents open and its menu items
// run, ends with 128 + the signal. One while the host only waits is an
// ordinary stop.
volatile sig_atomic_t gBusy = 0;
volatile sig_atomic_t gStoppedBusy = 0;
void OnSignal(int signal) {
  host::NoteStopSignal(signal);
  if (gBusy) gStoppedBusy = signal;
}

// A write past the file size limit (`ulimit -f`) raises SIGXFSZ, whose
// default ends the program at once: no reason, no log line, and the
// temporary file of the write left behind. Ignored, the write fails with
// EFBIG instead, and the road that made it says so and fails, as on a full
// disk. From the very start: the host log is written before anything else.
void IgnoreFileSizeSignal() { signal(SIGXFSZ, SIG_IGN); }

std::string ProgramFolder() {
  char buf[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  buf[n] = 0;
  std::string path(buf);
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

struct Command {
  bool button = false;
  std::string name;
};

struct Options {
  std::vector<std::string> open;
  std::vector<Command> commands;
  std::string plugins;
  std::string answers;
  int page = 0;  // 1-based; 0: the first page, as opened
  bool quit = false, listMenus = false, describeDialogs = false;
};

// What the program writes on its own account may name a file, or hold a
// document's text or what was typed: shown escaped, as the progress line
// and the logs show it, so that nothing in a name reaches the terminal as
// a control sequence (clear the screen, set the clipboard). Line feeds
// between lines stay.
std::string Shown(const std::string& text) { return host::EscapeLinesForTerminal(text); }

int BadArgument(const std::string& message) {
  std::fprintf(stderr, "folinar: %s\nTry 'folinar --help' for more information.\n", Shown(message).c_str());
  return 2;
}

// Host objects held here are released once, by their owner, whichever way
// the opening ends.
struct PathRelease {
  void operator()(ASPathName path) const { hostimpl::ASFileSysReleasePath(nullptr, path); }
};
struct DocClose {
  void operator()(PDDoc doc) const {
    try {
      hostimpl::PDDocClose(doc);
    } catch (const ASHostError&) {
    }
  }
};
using PathOwner = std::unique_ptr<std::remove_pointer_t<ASPathName>, PathRelease>;
using DocOwner = std::unique_ptr<std::remove_pointer_t<PDDoc>, DocClose>;

// A protected document asks for its password as any other question: from
// the answers file's "passwords", never from the command line, which other
// users of the machine can read.
struct PasswordQuestion {
  std::string file;
  bool refused = false;  // a password was given and it was not right
};
PasswordQuestion gAsking;

ASBool AskForPassword(PDDoc doc) {
  std::string password;
  if (!win::responder::TakePassword(gAsking.file, &password)) return false;
  PDPerms granted = hostimpl::PDDocAuthorize(doc, pdPermAll, password.data());
  std::fill(password.begin(), password.end(), '\0');
  gAsking.refused = granted == 0;
  return granted != 0;
}

int OpenDocument(const std::string& file) {
  gAsking = PasswordQuestion{file, false};
  try {
    PathOwner path(host::MakePath(file));
    DocOwner doc(hostimpl::PDDocOpen(path.get(), hostimpl::ASGetDefaultFileSys(), AskForPassword, true));
    int pages = hostimpl::PDDocGetNumPages(doc.get());
    bool repaired = hostimpl::PDDocGetFlags(doc.get()) & PDDocWasRepaired;
    int lost = hostimpl::PDDocGetNumPagesLost(doc.get());
    const std::string read = lost > 0 ? host::PagesReadText(pages, pages + lost) : "";
    std::string said = repaired   ? " (the file was damaged and has been repaired" + (lost > 0 ? "; " + read : "") + ")"
                       : lost > 0 ? " (" + read + ")"
                                  : "";
    std::printf("Opened %s: %d page%s%s\n", Shown(file).c_str(), pages, pages == 1 ? "" : "s", said.c_str());
    host::HostLog("opened " + file);
    host::AddOpenDocument(doc.release());
    return host::kStatusSuccess;
  } catch (const ASHostError& e) {
    std::string detail = host::LastEngineMessageForLog();
    std::string reason = host::ErrorText(e.code);
    if (e.code == pdErrNeedPassword)
      reason += gAsking.refused ? " The password given for it is not right." : " No password was given for it.";
    std::fprintf(stderr, "folinar: cannot open %s: %s\n", Shown(file).c_str(), Shown(reason).c_str());
    host::HostLog("cannot open " + file + ": " + reason + (detail.empty() ? "" : " (" + detail + ")"));
    return host::kStatusCannotOpen;
  }
}

// Turns the active document's view to a page, as a person paging to it
// before choosing a command would.
int ShowPage(int page, const std::string& file) {
  PDDoc doc = host::ActiveDocument();
  int pages = doc ? hostimpl::PDDocGetNumPages(doc) : 0;
  if (page > pages) {
    std::fprintf(stderr, "folinar: there is no page %d in %s (%d page%s)\n", page, Shown(file).c_str(), pages,
                 pages == 1 ? "" : "s");
    return 2;
  }
  hostimpl::AVPageViewGoTo(hostimpl::AVDocGetPageView(hostimpl::AVAppGetActiveDoc()), page - 1);
  host::HostLog("showing page " + std::to_string(page) + " of " + file);
  return 0;
}

// Why a menu item or button of that name could not run, with the names it
// may have meant: those that contain it or that it contains (letter case
// ignored), or that are a few letters away.
std::string NotRunnable(const std::string& name, bool button) {
  struct Known {
    std::string name;
    bool enabled;
  };
  std::vector<Known> known;
  if (button) {
    for (const auto& bar : host::ToolBarsListing())
      for (const auto& b : bar.buttons) known.push_back({b.name, b.enabled});
  } else {
    for (const auto& line : host::MenuTreeListing()) {
      size_t open = line.rfind(" ["), close = line.rfind(']');
      if (open == std::string::npos || close == std::string::npos || close < open) continue;
      if (line.compare(line.find_first_not_of(' '), 2, "- ") == 0) continue;  // a separator
      known.push_back({line.substr(open + 2, close - open - 2), line.find(" (disabled)", close) == std::string::npos});
    }
  }
  const char* kind = button ? "button" : "menu item";
  for (const auto& k : known)
    if (k.name == name && !k.enabled)
      return std::string("no enabled ") + kind + " named '" + name + "': it is disabled now";
  auto lower = [](std::string t) {
    for (auto& ch : t) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return t;
  };
  // Edit distance, counted no further than needed.
  auto distance = [](const std::string& a, const std::string& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
      size_t diagonal = row[0];
      row[0] = i;
      for (size_t j = 1; j <= b.size(); ++j) {
        size_t up = row[j];
        row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
        diagonal = up;
      }
    }
    return row[b.size()];
  };
  // The closest first: those that contain what was typed, then by the
  // number of letters to change.
  std::string wanted = lower(name);
  std::vector<std::pair<size_t, const Known*>> close;
  for (const auto& k : known) {
    std::string candidate = lower(k.name);
    size_t d = candidate.find(wanted) != std::string::npos ? 0 : distance(candidate, wanted);
    if (d <= std::max<size_t>(2, wanted.size() / 4)) close.push_back({d, &k});
  }
  std::stable_sort(close.begin(), close.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::string matches;
  std::vector<std::string> named;
  for (const auto& [d, k] : close) {
    if (named.size() == 5) break;
    if (std::find(named.begin(), named.end(), k->name) != named.end()) continue;
    named.push_back(k->name);
    matches += (matches.empty() ? "" : ", ") + ("'" + k->name + "'") + (k->enabled ? "" : " (disabled)");
  }
  std::string text = std::string("no enabled ") + kind + " named '" + name + "'";
  if (!matches.empty()) text += "; did you mean " + matches + "?";
  else text += button ? " (--list-menus lists the buttons)" : " (--list-menus lists the menu items)";
  return text;
}

void PrintListing() {
  for (const auto& line : host::MenuTreeListing()) std::printf("%s\n", Shown(line).c_str());
  for (const auto& bar : host::ToolBarsListing()) {
    std::printf("Toolbar %s [%s]\n", Shown(bar.title).c_str(), Shown(bar.name).c_str());
    for (const auto& b : bar.buttons)
      std::printf("  %s [%s] tooltip \"%s\"%s icon %dx%d\n", Shown(b.label).c_str(), Shown(b.name).c_str(),
                  Shown(b.tooltip).c_str(), b.enabled ? "" : " (disabled)", b.iconWidth, b.iconHeight);
  }
}

// What the command line asks; or the status to end with at once (help,
// version, a bad argument).
std::optional<int> ReadCommandLine(int argc, char** argv, Options& opt) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--version") {
      std::printf("folinar %s\n", FOLINAR_VERSION);
      return 0;
    } else if (a == "--open") {
      if (!value(v)) return BadArgument("option --open needs a file");
      opt.open.push_back(v);
    } else if (a == "--page") {
      if (!value(v)) return BadArgument("option --page needs a page number");
      char* end = nullptr;
      errno = 0;
      long n = std::strtol(v.c_str(), &end, 10);
      if (v.empty() || *end || errno || n < 1 || n > INT_MAX)
        return BadArgument("option --page needs a page number from 1, not '" + v + "'");
      opt.page = static_cast<int>(n);
    } else if (a == "--menu") {
      if (!value(v)) return BadArgument("option --menu needs a menu item name");
      opt.commands.push_back({false, v});
    } else if (a == "--button") {
      if (!value(v)) return BadArgument("option --button needs a button name");
      opt.commands.push_back({true, v});
    } else if (a == "--plugins") {
      if (!value(v)) return BadArgument("option --plugins needs a folder");
      opt.plugins = v;
    } else if (a == "--answers") {
      if (!value(v)) return BadArgument("option --answers needs a file");
      opt.answers = v;
    } else if (a == "--quit") {
      opt.quit = true;
    } else if (a == "--list-menus") {
      opt.listMenus = true;
    } else if (a == "--describe-dialogs") {
      opt.describeDialogs = true;
    } else {
      return BadArgument("unknown argument '" + a + "'");
    }
  }
  if (opt.page && opt.open.empty()) return BadArgument("option --page needs a document (--open)");
  return std::nullopt;
}

// A document that is not there ends the run before anything starts.
int CheckDocumentsExist(const Options& opt) {
  for (const auto& f : opt.open) {
    struct stat st;
    if (::stat(f.c_str(), &st) != 0) {
      std::fprintf(stderr, "folinar: cannot open %s: no such file\n", Shown(f).c_str());
      return 1;
    }
  }
  return 0;
}

// The per-user data folder and the host's log in it; what a crash left.
void StartHostLog() {
  std::string data = win::DataFolder();
  win::MakeFolders(data);
  host::SetHostLogPath(win::HostLogPath());
  host::HostLog("host started");
  // Saves a crash cut short left their temporary files beside their targets.
  host::RemoveLeftoverSaveTemps();
}

// Nobody sits at this host: dialogs and questions take their answers from
// the answers file, and whatever is shown is logged. A bad answers file
// ends the run (status 2).
int ConnectDialogsToTheTerminal(const Options& opt) {
  win::responder::SetLogSink([](const std::string& line) {
    host::ClearProgressLine();
    std::fprintf(stderr, "folinar: %s\n", Shown(line).c_str());
    host::HostLog("ui: " + line);
  });
  // What a dialog shows (a split's results name every output) goes out in
  // one write to each: a line at a time was two system calls per output.
  win::responder::SetLogLinesSink([](const std::vector<std::string>& lines) {
    host::ClearProgressLine();
    std::string text;
    std::vector<std::string> logged;
    logged.reserve(lines.size());
    for (const std::string& line : lines) {
      text += "folinar: " + Shown(line) + "\n";
      logged.push_back("ui: " + line);
    }
    std::fwrite(text.data(), 1, text.size(), stderr);
    host::HostLogLines(logged);
  });
  if (opt.describeDialogs)
    win::responder::SetDescribeSink([](const std::string& json) {
      std::printf("%s\n", json.c_str());
      std::fflush(stdout);
    });
  if (!opt.answers.empty()) {
    std::string error;
    if (!win::responder::LoadAnswersFile(opt.answers, &error)) return BadArgument("bad answers file: " + error);
    host::HostLog("answers read from " + opt.answers);
  }
  return 0;
}

// Every dialog, the mail and the host's preferences read the profile: one
// that is a FIFO, a link to a device or too large would leave them
// without settings (or, unchecked, waiting on it), so nothing starts.
int CheckProfileReadable() {
  std::string why;
  if (win::ProfileReadable(&why)) return 0;
  std::fprintf(stderr, "folinar: the profile cannot be read: %s\n", Shown(why).c_str());
  host::HostLog("the profile cannot be read: " + why);
  return 2;
}

// The plug-ins of the chosen folder loaded, initialised and told that the
// application has started; signals are caught from here on.
int StartPlugins(const Options& opt) {
  std::string pluginFolder = opt.plugins.empty() ? ProgramFolder() : opt.plugins;
  struct stat st;
  if (!opt.plugins.empty() && (::stat(pluginFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
    return BadArgument("plug-in folder " + pluginFolder + " does not exist");
  signal(SIGINT, OnSignal);
  signal(SIGTERM, OnSignal);
  host::LoadPluginsFrom(pluginFolder);
  host::InitPlugins();
  host::SendNotification(AVAppDidInitializeNSEL);
  return 0;
}

// The menu items and buttons in the order given, until one cannot run or
// fails, or the run is stopped.
int RunCommands(const Options& opt) {
  for (const auto& c : opt.commands) {
    if (host::QuitRequested() || host::StopSignal()) break;
    const char* kind = c.button ? "button" : "menu item";
    host::CommandResult result = c.button ? host::RunToolButton(c.name) : host::RunMenuItem(c.name);
    if (!result.ran) {
      std::fprintf(stderr, "folinar: %s\n", Shown(NotRunnable(c.name, c.button)).c_str());
      return host::kStatusCannotOpen;
    }
    // A stop is no failure of the item it cut short: the status is the
    // signal's, and nothing says the item failed.
    if (gStoppedBusy || host::OperationStoppedBySignal()) break;
    if (result.status != host::kStatusSuccess) {
      // The items after a failed one are not run: each takes its answers
      // in order from the answers file, and would get those the failed
      // one left unused.
      for (const auto& why : result.failures) std::fprintf(stderr, "folinar: %s\n", Shown(why).c_str());
      std::fprintf(stderr, "folinar: %s '%s' failed (status %d)\n", kind, Shown(c.name).c_str(), result.status);
      host::HostLog(std::string(kind) + " " + c.name + " failed (status " + std::to_string(result.status) + ")");
      return result.status;
    }
  }
  return 0;
}

// What was asked on the command line, while a signal counts as a stop of
// the work: the documents opened, the page shown, the listing printed, the
// menu items and buttons run.
int DoWhatWasAsked(Options& opt) {
  int status = 0;
  gBusy = 1;
  for (const auto& f : opt.open)
    if ((status = OpenDocument(f)) != 0) break;

  if (status == 0 && opt.page) status = ShowPage(opt.page, opt.open.back());

  if (opt.listMenus) {
    PrintListing();
    // A listing alone is all that was asked.
    if (opt.open.empty() && opt.commands.empty()) opt.quit = true;
  }

  if (status == 0) status = RunCommands(opt);
  gBusy = 0;
  return status;
}

// The plug-ins' idle procedures, until the host is asked to quit or stopped.
void RunIdleUntilQuit() {
  while (!host::QuitRequested() && !host::StopSignal()) {
    auto wait = host::RunIdleProcs();
    if (host::QuitRequested()) break;
    // Sleep in short steps so a signal is noticed promptly.
    auto step = std::min(wait, std::chrono::milliseconds(200));
    std::this_thread::sleep_for(std::max(step, std::chrono::milliseconds(1)));
  }
}

// Answers that could not be carried out outside a menu item or button
// (at start-up, in an idle procedure) fail the run as well.
int FailForAnswersNotCarriedOut(int status) {
  for (const auto& failure : win::responder::TakeAnswerFailures()) {
    std::fprintf(stderr, "folinar: answer not carried out: %s\n", Shown(failure).c_str());
    host::HostLog("answer not carried out: " + failure);
    if (status == host::kStatusSuccess) status = host::kStatusCommandFailed;
  }
  return status;
}

// The plug-ins unloaded (they save their settings) and the documents closed.
void ShutDown() {
  host::DestroyGlobalCommands();
  host::UnloadPlugins();
  host::EndAllDocumentsAtExit();
  if (size_t left = win::responder::PendingAnswers())
    host::HostLog("answers file: " + std::to_string(left) + " answer(s) were not used");
  host::HostLog("host stopped");
}

// The program's exit status from the run's own and what the plug-ins and
// the host noted meanwhile.
int ExitStatus(int status) {
  // A plug-in that ran unattended reports its outcome through the status.
  if (status == 0) status = host::ExitStatus();
  // Pages a repair could not read make a run that did all else "done, with
  // pages missing"; a failure says more and wins.
  if (status == 0 && host::PagesWereLost()) status = host::kStatusPagesLost;
  if (gStoppedBusy || host::OperationStoppedBySignal()) {
    // Said once, also when no operation was under way to hear of it.
    host::CancelForStopSignal();
    status = 128 + host::StopSignal();
  }
  return status;
}

// Whether the command line asks for more than a start (and a quit): the
// heap is tuned by it before the command line is read.
bool WorkAsked(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::strcmp(argv[i], "--quit") != 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  app::MakeProcessWideSettings(WorkAsked(argc, argv));
  IgnoreFileSizeSignal();
  Options opt;
  if (auto status = ReadCommandLine(argc, argv, opt)) return *status;
  if (int status = CheckDocumentsExist(opt)) return status;
  // Menu items and buttons show dialogs, which measure text: the font system
  // sets itself up meanwhile, while plug-ins load and documents open.
  if (!opt.commands.empty()) win::StartFontSetUp();
  StartHostLog();
  if (int status = ConnectDialogsToTheTerminal(opt)) return status;
  if (int status = CheckProfileReadable()) return status;
  if (int status = StartPlugins(opt)) return status;
  int status = DoWhatWasAsked(opt);
  if (status == 0 && !opt.quit) RunIdleUntilQuit();
  status = FailForAnswersNotCarriedOut(status);
  ShutDown();
  return ExitStatus(status);
}
