// The menu bar: menus and items by name, each item executable.
#include <algorithm>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "av/DocProgress.h"
#include "av/HostApp.h"
#include "core/HostImpl.h"
#include "win/Responder.h"

// Keeps the host's menu bar as a tree of menus and items, finds items by name, and runs them while
// recording how each run went. One store, built on first use, owns the records; the bar, the item
// lists and the parent and submenu links are plain pointers into it. A new record is created first
// and attached afterwards, and item lookup walks down from the bar, so it finds attached items
// only. A run goes from the name through the enabled check into RunCommand; failures noted
// meanwhile collect in gRunning, and outside a run they set the exit status.
struct _t_AVMenuItemRec;

// The items are borrowed from MenuStore, which owns them, and stand in menu order. Lookups compare
// the name, not the title.
struct _t_AVMenuRec {
  std::string title, name;
  std::vector<_t_AVMenuItemRec*> items;
};

struct _t_AVMenuItemRec {
  std::string title, name;
  // Set for an item that opens a submenu; the searches and listings descend through it.
  AVMenu submenu = nullptr;
  // The menu the item was last added to, null while it is detached. AVMenuItemRemove finds the
  // list to edit through it.
  AVMenu parent = nullptr;
  AVExecuteProc execute = nullptr;
  void* executeData = nullptr;
  // When null, the item counts as enabled exactly if it has an execute procedure.
  AVComputeEnabledProc enabled = nullptr;
  void* enabledData = nullptr;
  AVComputeMarkedProc marked = nullptr;
  void* markedData = nullptr;
};

struct _t_AVMenubarRec {
  std::vector<AVMenu> menus;
};

namespace {

// Just a flag: setting it interrupts nothing, so the menu item that asked to quit still runs to
// its end and has its result recorded.
bool gQuit = false;
int gExitStatus = 0;

// The menu item or button running now and how it has gone so far.
struct RunningCommand {
  bool active = false;
  int status = 0;
  std::vector<std::string> failures;
};
RunningCommand gRunning;

// Menus and items live until the program ends: the host keeps every one it
// handed out, so a released handle never dangles.
struct MenuStore {
  std::vector<std::unique_ptr<_t_AVMenuRec>> menus;
  std::vector<std::unique_ptr<_t_AVMenuItemRec>> items;
  _t_AVMenubarRec bar;
};

void QuitProc(void*) { gQuit = true; }
void SaveProc(void*) { host::SaveActiveDocument(false); }
void SaveAsProc(void*) { host::SaveActiveDocument(true); }
ASBool HasActiveDocument(void*) { return host::ActiveDocument() != nullptr; }
// The whole page in the window: the zoom is kept in the document's view.
void FitPageProc(void*) {
  if (AVDoc doc = hostimpl::AVAppGetActiveDoc()) {
    host::SetPageViewZoom(hostimpl::AVDocGetPageView(doc), "FitPage");
    host::HostLog("view: fit page");
  }
}

MenuStore& Store();

// Takes the store as a parameter because it runs inside the initializer of Store(), where calling
// Store() again would re-enter an unfinished static. It appends to the bar, so the bar must be
// empty on entry.
void AddHostMenus(MenuStore& s) {
  auto file = std::make_unique<_t_AVMenuRec>();
  file->title = "&File";
  file->name = "File";
  for (auto [title, name, proc] :
       {std::tuple{"&Save", "Save", &SaveProc}, std::tuple{"Save &As...", "SaveAs", &SaveAsProc}}) {
    auto item = std::make_unique<_t_AVMenuItemRec>();
    item->title = title;
    item->name = name;
    item->execute = proc;
    item->enabled = HasActiveDocument;
    item->parent = file.get();
    // The plain pointer is taken before the move below empties the unique_ptr; the record itself
    // does not change address.
    file->items.push_back(item.get());
    s.items.push_back(std::move(item));
  }
  auto quit = std::make_unique<_t_AVMenuItemRec>();
  quit->title = "E&xit";
  quit->name = "Quit";
  quit->execute = QuitProc;
  quit->parent = file.get();
  file->items.push_back(quit.get());
  s.bar.menus.push_back(file.get());
  s.items.push_back(std::move(quit));
  s.menus.push_back(std::move(file));
  for (const char* name : {"Edit", "View", "Extensions", "Help"}) {
    auto m = std::make_unique<_t_AVMenuRec>();
    m->name = name;
    m->title = std::string("&") + name;
    s.bar.menus.push_back(m.get());
    s.menus.push_back(std::move(m));
  }
  // The bar now holds File, Edit, View, Extensions and Help, so index 2 is View. Changing the
  // order above means changing this index.
  AVMenu view = s.bar.menus[2];
  auto fit = std::make_unique<_t_AVMenuItemRec>();
  fit->title = "Fit &Page";
  fit->name = "FitPage";
  fit->execute = FitPageProc;
  fit->enabled = HasActiveDocument;
  fit->parent = view;
  view->items.push_back(fit.get());
  s.items.push_back(std::move(fit));
  // The help menu's two submenus where plug-ins add their manuals and
  // their about boxes.
  AVMenu help = s.bar.menus.back();
  for (auto [title, name] :
       {std::pair{"&Using Extensions", "UsingExtensions"}, std::pair{"&About Extensions", "AboutExtensions"}}) {
    auto sub = std::make_unique<_t_AVMenuRec>();
    sub->title = title;
    sub->name = name;
    auto opener = std::make_unique<_t_AVMenuItemRec>();
    opener->title = title;
    opener->name = name;
    opener->submenu = sub.get();
    opener->parent = help;
    help->items.push_back(opener.get());
    s.items.push_back(std::move(opener));
    s.menus.push_back(std::move(sub));
  }
}

// Built by the first caller and never deleted, so code that runs during program exit can still use
// its handles.
MenuStore& Store() {
  static MenuStore* store = [] {
    auto* s = new MenuStore;
    AddHostMenus(*s);
    return s;
  }();
  return *store;
}

// Depth-first search in menu order: an item is compared before its submenu is entered, and the
// first match wins when names repeat. The depth limit ends the descent if a submenu leads back to
// a menu above it.
AVMenuItem FindItemIn(AVMenu menu, const std::string& name, int depth) {
  if (!menu || depth > 32) return nullptr;
  for (AVMenuItem item : menu->items) {
    if (item->name == name) return item;
    if (AVMenuItem found = FindItemIn(item->submenu, name, depth + 1)) return found;
  }
  return nullptr;
}

AVMenuItem FindItem(const std::string& name) {
  for (AVMenu menu : Store().bar.menus)
    if (AVMenuItem found = FindItemIn(menu, name, 0)) return found;
  return nullptr;
}

void CollectTree(AVMenu menu, std::vector<std::string>& out, int depth) {
  if (!menu || depth > 32) return;
  for (AVMenuItem item : menu->items) {
    // Two spaces a level, starting at one level because the menu's own title stands at the margin:
    // depth 0 gives 2 spaces, depth 1 gives 4.
    std::string line(static_cast<size_t>(depth + 1) * 2, ' ');
    line += item->title + " [" + item->name + "]";
    // A submenu opener and a separator are never executed themselves.
    if (!item->submenu && item->title != "-" && !hostimpl::AVMenuItemIsEnabled(item)) line += " (disabled)";
    out.push_back(line);
    CollectTree(item->submenu, out, depth + 1);
  }
}

void CollectNames(AVMenu menu, std::vector<std::string>& out, int depth) {
  if (!menu || depth > 32) return;
  for (AVMenuItem item : menu->items) {
    // An item without a name cannot be asked for usefully, so it is left out, but its submenu is
    // still walked.
    if (!item->name.empty()) out.push_back(item->name);
    CollectNames(item->submenu, out, depth + 1);
  }
}

}  // namespace

namespace host {

// Runs the body as one command and turns whatever it throws into a recorded failure, so no
// exception from the body reaches the caller. Commands may nest: the outer record is set aside and
// put back, and the inner command's failures go to its own result, not to the outer one.
CommandResult RunCommand(const std::string& what, const std::function<void()>& body) {
  CommandResult result;
  result.ran = true;
  // Answers not carried out before this item are not this item's failures.
  win::responder::TakeAnswerFailures();
  RunningCommand outer = gRunning;
  gRunning = RunningCommand{true, kStatusSuccess, {}};
  try {
    body();
  } catch (const ASHostError& e) {
    NoteCommandFailure(kStatusCommandFailed, what + " raised error: " + ErrorText(e.code));
  } catch (const std::exception& e) {
    NoteCommandFailure(kStatusCommandFailed, what + " failed: " + e.what());
  } catch (...) {
    NoteCommandFailure(kStatusCommandFailed, what + " failed");
  }
  // Collected while gRunning still belongs to this command; after the outer record is restored
  // they would be charged to the wrong one.
  for (const auto& failure : win::responder::TakeAnswerFailures())
    NoteCommandFailure(kStatusCommandFailed, "answer not carried out: " + failure);
  result.status = gRunning.status;
  result.failures = std::move(gRunning.failures);
  gRunning = std::move(outer);
  // What the program says of the item next starts on a clean line.
  if (!gRunning.active) FinishProgress();
  return result;
}

// With a command active, the status and reason go into its record; otherwise the status replaces
// the program's exit status.
void NoteCommandFailure(int status, const std::string& reason) {
  if (!gRunning.active) {
    gExitStatus = status;
    return;
  }
  // The highest failing status is kept, and success never erases it: after 3, a 2 leaves 3 and a 5
  // makes it 5. The first failure is taken whatever its value, even a negative one.
  if (status != kStatusSuccess && (gRunning.status == kStatusSuccess || status > gRunning.status))
    gRunning.status = status;
  if (!reason.empty()) {
    gRunning.failures.push_back(reason);
    HostLog(reason);
  }
}

bool CommandRunning() { return gRunning.active; }

CommandResult RunMenuItem(const std::string& name) {
  AVMenuItem item = FindItem(name);
  // An unknown or disabled item yields a default result without entering RunCommand. This is the
  // place where the enabled state is enforced, as AVMenuItemExecute does not look at it.
  if (!item || !hostimpl::AVMenuItemIsEnabled(item)) return {};
  return RunCommand("menu item " + name, [item] { hostimpl::AVMenuItemExecute(item); });
}

bool ExecuteMenuItem(const std::string& name) { return RunMenuItem(name).ran; }

std::vector<std::string> MenuItemNames() {
  std::vector<std::string> names;
  for (AVMenu menu : Store().bar.menus) CollectNames(menu, names, 0);
  return names;
}

std::vector<std::string> MenuTreeListing() {
  std::vector<std::string> lines;
  for (AVMenu menu : Store().bar.menus) {
    lines.push_back(menu->title + " [" + menu->name + "]");
    CollectTree(menu, lines, 0);
  }
  return lines;
}

bool QuitRequested() { return gQuit; }
void RequestQuit() { gQuit = true; }
int ExitStatus() { return gExitStatus; }
void SetExitStatus(int status) { gExitStatus = status; }

void ResetMenus() {
  MenuStore& s = Store();
  // Emptied before the host menus are added again; otherwise index 2 in AddHostMenus would pick
  // the old View menu. The bar object stays the same, so a menubar handle remains valid.
  s.bar.menus.clear();
  // Old records stay allocated so stale handles held by a test stay safe.
  AddHostMenus(s);
  gQuit = false;
  gExitStatus = 0;
  gRunning = RunningCommand{};
}

}  // namespace host

namespace hostimpl {

AVMenubar AVAppGetMenubar(void) { return &Store().bar; }

AVMenu AVMenubarAcquireMenuByName(AVMenubar menubar, const char* name) {
  if (!menubar || !name) return nullptr;
  for (AVMenu m : menubar->menus)
    if (m->name == name) return m;
  // Submenus are menus too: look through the items.
  for (const auto& m : Store().menus)
    if (m->name == name) return m.get();
  return nullptr;
}

AVMenuItem AVMenubarAcquireMenuItemByName(AVMenubar menubar, const char* name) {
  if (!menubar || !name) return nullptr;
  return FindItem(name);
}

// A negative index, or one at or past the end, appends. With the host's five menus, index 2
// inserts before View, while -1 and 5 both add after Help.
void AVMenubarAddMenu(AVMenubar menubar, AVMenu menu, AVMenuIndex menuIndex) {
  if (!menubar || !menu) host::Raise(genErrBadParm);
  auto& v = menubar->menus;
  if (menuIndex < 0 || static_cast<size_t>(menuIndex) >= v.size()) v.push_back(menu);
  else v.insert(v.begin() + menuIndex, menu);
}

// The store owns the new menu at once, but it appears in the bar only after AVMenubarAddMenu, or
// below an item that has it as submenu.
AVMenu AVMenuNew(const char* title, const char* name, ASExtension) {
  auto m = std::make_unique<_t_AVMenuRec>();
  m->title = title ? title : "";
  m->name = name ? name : "";
  AVMenu result = m.get();
  Store().menus.push_back(std::move(m));
  return result;
}

// Nothing to do, since the store keeps the record; the handle stays usable after release.
void AVMenuRelease(AVMenu) {}

ASInt32 AVMenuGetNumMenuItems(AVMenu menu) { return menu ? static_cast<ASInt32>(menu->items.size()) : 0; }

AVMenuItem AVMenuAcquireMenuItemByIndex(AVMenu menu, AVMenuIndex index) {
  if (!menu || index < 0 || static_cast<size_t>(index) >= menu->items.size()) return nullptr;
  return menu->items[index];
}

void AVMenuAddMenuItem(AVMenu menu, AVMenuItem item, AVMenuIndex index) {
  if (!menu || !item) host::Raise(genErrBadParm);
  auto& v = menu->items;
  item->parent = menu;
  // Tested before the range check, which would append for any negative index.
  if (index == PREPEND_MENUITEM) v.insert(v.begin(), item);
  else if (index < 0 || static_cast<size_t>(index) >= v.size()) v.push_back(item);
  else v.insert(v.begin() + index, item);
}

// The unnamed parameters are ignored. The item starts detached and without procedures, so it is
// disabled until one is set.
AVMenuItem AVMenuItemNew(const char* title, const char* name, AVMenu submenu, ASBool, char, ASUns16, void*,
                         ASExtension) {
  auto item = std::make_unique<_t_AVMenuItemRec>();
  item->title = title ? title : "";
  item->name = name ? name : "";
  item->submenu = submenu;
  AVMenuItem result = item.get();
  Store().items.push_back(std::move(item));
  return result;
}

void AVMenuItemRelease(AVMenuItem) {}

// Detaches the item without destroying it, so it can be added again. A second call finds no parent
// and does nothing.
void AVMenuItemRemove(AVMenuItem item) {
  if (!item || !item->parent) return;
  auto& v = item->parent->items;
  v.erase(std::remove(v.begin(), v.end(), item), v.end());
  item->parent = nullptr;
}

ASAtom AVMenuItemGetName(AVMenuItem item) { return item ? ASAtomFromString(item->name.c_str()) : ASAtomNull; }

// Returns the full title length even when the copy is cut, so a caller can measure with a null
// buffer first. For "E&xit" and a buffer of 4, it writes "E&x" and the terminator and returns 5.
ASInt32 AVMenuItemGetTitle(AVMenuItem item, char* buffer, ASInt32 bufferSize) {
  if (!item) return 0;
  ASInt32 len = static_cast<ASInt32>(item->title.size());
  if (buffer && bufferSize > 0) {
    ASInt32 n = std::min(len, bufferSize - 1);
    std::memcpy(buffer, item->title.data(), n);
    buffer[n] = 0;
  }
  return len;
}

AVMenu AVMenuItemAcquireSubmenu(AVMenuItem item) { return item ? item->submenu : nullptr; }

void AVMenuItemSetExecuteProc(AVMenuItem item, AVExecuteProc proc, void* data) {
  if (!item) host::Raise(genErrBadParm);
  item->execute = proc;
  item->executeData = data;
}

void AVMenuItemSetComputeEnabledProc(AVMenuItem item, AVComputeEnabledProc proc, void* data) {
  if (!item) host::Raise(genErrBadParm);
  item->enabled = proc;
  item->enabledData = data;
}

void AVMenuItemSetComputeMarkedProc(AVMenuItem item, AVComputeMarkedProc proc, void* data) {
  if (!item) host::Raise(genErrBadParm);
  item->marked = proc;
  item->markedData = data;
}

// An enabling procedure decides alone when there is one, even for an item with nothing to execute.
ASBool AVMenuItemIsEnabled(AVMenuItem item) {
  if (!item) return false;
  if (!item->enabled) return item->execute != nullptr;
  return item->enabled(item->enabledData);
}

void AVMenuItemExecute(AVMenuItem item) {
  if (item && item->execute) item->execute(item->executeData);
}

void AVAppExitProgram(void) { host::RequestQuit(); }

// Inside a menu item or button a non-zero status marks that item failed (the
// plug-in has said why in an alert); outside one it is the program's status.
void AVAppSetExitStatus(ASInt32 status) {
  // The empty reason changes the running item's status without adding a failure text or a log
  // line.
  if (host::CommandRunning()) host::NoteCommandFailure(status, "");
  else host::SetExitStatus(status);
}

}  // namespace hostimpl
