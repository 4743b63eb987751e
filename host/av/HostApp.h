// The host application as its own program and its tests drive it:
// plug-in loading with the handshake, notifications, idle procedures,
// menus, alerts and the documents it has open.
#pragma once
#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "AVTypes.h"
#include "PIHandshake.h"
#include "core/HostCore.h"
#include "core/HostLog.h"

namespace host {

// ---- plug-ins --------------------------------------------------------------

struct LoadedPlugin {
  std::string path;
  void* module = nullptr;  // dlopen handle (null for a plug-in linked in)
  ASExtension extension = nullptr;
  std::string name;  // the extension name the plug-in gave at its handshake
  PIExportHFTsProcType exportHFTs = nullptr;
  PIImportReplaceAndRegisterProcType importReplaceAndRegister = nullptr;
  PIInitProcType init = nullptr;
  PIUnloadProcType unload = nullptr;
};

// The handshake version the host offers plug-ins (tests change it).
void SetHostHandshakeVersion(ASUns32 version);

// Runs the handshake with a plug-in's entry. On success the plug-in is
// registered (its import-and-register callback has run) and true is
// returned; otherwise why names the step that refused.
bool HandshakeWithPlugin(PlugInMainProcType main, const std::string& path, void* module, std::string* why);

// Loads one module with dlopen and performs the handshake.
bool LoadPluginModule(const std::string& path, std::string* why);

// Loads every "*.api" module of a folder, in name order. Answers the
// number loaded; refusals are logged.
int LoadPluginsFrom(const std::string& folder);

// Calls the init callback of every loaded plug-in.
void InitPlugins();

// Calls the unload callbacks (once) and releases the modules.
void UnloadPlugins();

const std::vector<LoadedPlugin>& Plugins();

// ---- notifications and idle procedures ---------------------------------------

void SendNotification(NSelector nsel);

// Runs every idle procedure whose period has passed since it last ran.
// Answers how long until the next one is due (or a long time when none).
std::chrono::milliseconds RunIdleProcs();
size_t IdleProcCount();

// Ticks are sixtieths of a second, as the host counts them.
constexpr int kTicksPerSecond = 60;

// ---- menus ------------------------------------------------------------------

// The host program's exit statuses of its own (the command mode adds 3 to 5).
constexpr int kStatusSuccess = 0;
constexpr int kStatusCannotOpen = 1;  // a document cannot be opened, no such item
constexpr int kStatusBadCommandLine = 2;
constexpr int kStatusCommandFailed = 6;  // a menu item or button ran and failed
// Nothing failed, but a damaged document's repair could not read all the
// pages it claims (pd/LostPages.h): done, with pages missing.
constexpr int kStatusPagesLost = 7;

// How a menu item or button went: `ran` is false when there is none of that
// name or it is disabled. A run that failed has a non-zero status (the worst
// noted) and the reasons, one line each.
struct CommandResult {
  bool ran = false;
  int status = kStatusSuccess;
  std::vector<std::string> failures;
};
CommandResult RunMenuItem(const std::string& name);
// Runs one menu item's or button's procedure as a command: host errors out
// of it, answers not carried out and failures noted make it failed.
CommandResult RunCommand(const std::string& what, const std::function<void()>& body);
CommandResult RunToolButton(const std::string& name);
// Marks the menu item or button running now as failed, with the status the
// program should end with and why (said on stderr and in the host log).
// Outside a running item it sets the program's exit status, as a plug-in's
// AVAppSetExitStatus does.
void NoteCommandFailure(int status, const std::string& reason);
// Whether a menu item or button is running now.
bool CommandRunning();

// Executes the menu item of that name; false when there is none or it is
// disabled.
bool ExecuteMenuItem(const std::string& name);
std::vector<std::string> MenuItemNames();
bool QuitRequested();
void RequestQuit();
// The status the host program exits with when it ran without faults of its
// own; a plug-in sets it (0 at start).
int ExitStatus();
void SetExitStatus(int status);
// Back to a fresh menu bar (for tests).
void ResetMenus();

// The menu bar as a tree: one line per item, two spaces of indent per
// level, the title, the name in brackets and " (disabled)" for an item that
// cannot be executed now. Separators read "-".
std::vector<std::string> MenuTreeListing();

// ---- toolbars -----------------------------------------------------------------

struct ToolButtonListing {
  std::string name, label, tooltip;
  bool enabled = false;
  int iconWidth = 0, iconHeight = 0;  // 0 x 0 for a button without an icon
};
struct ToolBarListing {
  std::string name, title;
  std::vector<ToolButtonListing> buttons;
};
std::vector<ToolBarListing> ToolBarsListing();
// Executes the toolbar button of that name; false when there is none or it
// is disabled.
bool ExecuteToolButton(const std::string& name);
// Whether a plug-in has the wait cursor on.
bool WaitCursorShown();
// The number of the standard cursor showing now (0, the arrow, at start).
ASInt32 CurrentCursorNumber();
// Back to the arrow (tests).
void ResetCursor();
void ResetToolBars();

// The version AVAppGetVersion reports (tests).
void SetAppVersion(ASUns16 major, ASUns16 minor);

// ---- alerts and log ---------------------------------------------------------

// The host's own log: core/HostLog.h.
// Lines of alert notes shown so far (for tests).
const std::vector<std::string>& AlertsShown();
void ClearAlertsShown();

// ---- documents ----------------------------------------------------------------

// Writes the active document over its file, or (asked, or for a document
// without a file) to a path chosen in a save dialog. False when there is
// no document, the dialog is cancelled or the save fails (said in an
// alert; the old file is left whole).
bool SaveActiveDocument(bool askForPath);

// Documents the program opened; the last one is the active document.
void AddOpenDocument(PDDoc doc);
PDDoc ActiveDocument();
// The document's view: always one for the active document, otherwise the
// one it had while it was active, or none.
AVDoc ViewOfDocument(PDDoc doc);
// The zoom of a page view as the document script names it ("NoVary",
// "FitPage", ...): the host's "FitPage" item and scripts set it.
std::string PageViewZoom(AVPageView view);
void SetPageViewZoom(AVPageView view, const std::string& zoomType);
void CloseAllDocuments();
// At the program's end: as CloseAllDocuments, but the memory is left to the
// exit to take back, except in builds that check for leaks.
void EndAllDocumentsAtExit();
// The temporary title a window was opened with (empty for none).
std::string DocumentWindowTitle(PDDoc doc);
void ForgetDocumentWindowTitle(PDDoc doc);
// What the host's cancel check answers from now on (tests).
void SetUserCancel(bool cancelled);
// A stop asked by SIGINT or SIGTERM: from then on every cancel check, the
// application's and the commands', answers true, so the operation running
// ends as a cancel by the user would. Safe to call from a signal handler.
void NoteStopSignal(int signal);
// The signal noted, or 0.
int StopSignal();
// For the cancel checks: true once a stop signal arrived, and from then on
// an operation counts as stopped by it.
bool CancelForStopSignal();
bool OperationStoppedBySignal();
// True once a plug-in cancelled every operation (AVAppCancelOperations):
// every cancel check answers true from then on.
bool OperationsCancelled();
// Whether the converter to PDF with the unique id offers to convert
// synchronously; false when the host has no such converter (tests: a
// converter that only works asynchronously).
bool SetToPdfConverterCanDoSync(const char* uniqueId, bool canDoSync);

}  // namespace host

namespace host {
// The PDF engine's own message for the last failure, for log lines.
std::string LastEngineMessageForLog();
}  // namespace host
