// Toolbars and tool buttons: each button is a command with a name, an
// icon, a label and a tooltip, executable like a menu item (with its own
// enabling), and the host's wait cursor.
#include <memory>
#include <string>
#include <vector>

#include "av/HostApp.h"
#include "core/ASTextImpl.h"
#include "core/HostImpl.h"
#include "win/Gdi.h"

// Keeps toolbars and their buttons in one process-wide store and hands out raw pointers to its
// records as handles. A button starts with only a name, an icon and the separator flag; setters
// then give it its procedures and texts. The host can list or run it only once it has been added
// to a bar, because both walk the bars and not the store's list of buttons. The wait cursor is a
// separate counter that shares nothing with the bars except the reset.
struct _t_AVToolButtonRec {
  std::string name;
  HBITMAP icon = nullptr;
  bool separator = false;
  AVExecuteProc execute = nullptr;
  void* executeData = nullptr;
  AVComputeEnabledProc enabled = nullptr;
  void* enabledData = nullptr;
  std::string tooltip, label;
  // Null until the button is added to a bar; a non-null value makes a second add fail.
  AVToolBar bar = nullptr;
};

struct _t_AVToolBarRec {
  std::string name, title;
  // In display order and not owned: the records belong to the store's own button list.
  std::vector<AVToolButton> buttons;
};

namespace {

struct ToolStore {
  std::vector<std::unique_ptr<_t_AVToolBarRec>> bars;
  std::vector<std::unique_ptr<_t_AVToolButtonRec>> buttons;
  std::vector<std::pair<std::string, AVToolBarPositionRec>> positions;
};

ToolStore& Store() {
  // Allocated once and never deleted, so no destructor frees the records at program exit.
  static ToolStore* store = new ToolStore;
  return *store;
}

int gWaitCursor = 0;

// A button without an execute procedure counts as disabled; one with it but no enabling procedure
// counts as enabled.
bool ButtonEnabled(AVToolButton button) {
  if (!button->execute) return false;
  return !button->enabled || button->enabled(button->enabledData);
}

}  // namespace

namespace host {

std::vector<ToolBarListing> ToolBarsListing() {
  std::vector<ToolBarListing> out;
  for (const auto& bar : Store().bars) {
    ToolBarListing listing{bar->name, bar->title, {}};
    for (AVToolButton b : bar->buttons) {
      if (b->separator) continue;
      ToolButtonListing button{b->name, b->label, b->tooltip, ButtonEnabled(b), 0, 0};
      // The icon arrives as an untyped pointer, so its type is checked before its size is read;
      // otherwise the size stays 0 by 0.
      if (b->icon && GetObjectType(b->icon) == OBJ_BITMAP) {
        button.iconWidth = b->icon->width;
        button.iconHeight = b->icon->height;
      }
      listing.buttons.push_back(button);
    }
    out.push_back(listing);
  }
  return out;
}

CommandResult RunToolButton(const std::string& name) {
  for (const auto& bar : Store().bars)
    for (AVToolButton b : bar->buttons) {
      // A disabled match is passed over, so a later enabled button of the same name can still run.
      if (b->name != name || !ButtonEnabled(b)) continue;
      return RunCommand("button " + name, [b] { b->execute(b->executeData); });
    }
  return {};
}

bool ExecuteToolButton(const std::string& name) { return RunToolButton(name).ran; }

bool WaitCursorShown() { return gWaitCursor > 0; }

void ResetToolBars() {
  // Old records stay allocated so stale handles held by a test stay safe.
  Store().bars.clear();
  Store().positions.clear();
  gWaitCursor = 0;
}

}  // namespace host

namespace hostimpl {

// Calls nest: after on, on, off the count is 1 and the cursor still shows.
void AVSysSetWaitCursor(ASBool turnOn, ASUns32) {
  // Turned on and off in pairs; off is never below zero.
  if (turnOn) ++gWaitCursor;
  else if (gWaitCursor > 0) --gWaitCursor;
}

AVToolBar AVToolBarNew(const char* name, const char* title) {
  auto bar = std::make_unique<_t_AVToolBarRec>();
  bar->name = name ? name : "";
  bar->title = title ? title : "";
  AVToolBar result = bar.get();
  Store().bars.push_back(std::move(bar));
  return result;
}

void AVAppRegisterToolBarPosition(const char* toolBarName, ASBool, AVToolBarPosition position) {
  if (!toolBarName || !position) host::Raise(genErrBadParm);
  Store().positions.emplace_back(toolBarName, *position);
}

AVToolButton AVToolButtonNew(ASAtom name, void* icon, ASBool, ASBool isSeparator) {
  auto button = std::make_unique<_t_AVToolButtonRec>();
  button->name = name != ASAtomNull ? ASAtomGetString(name) : "";
  button->icon = static_cast<HBITMAP>(icon);
  button->separator = isSeparator;
  AVToolButton result = button.get();
  Store().buttons.push_back(std::move(button));
  return result;
}

void AVToolButtonSetExecuteProc(AVToolButton button, AVExecuteProc proc, void* data) {
  if (!button) host::Raise(genErrBadParm);
  button->execute = proc;
  button->executeData = data;
}

void AVToolButtonSetComputeEnabledProc(AVToolButton button, AVComputeEnabledProc proc, void* data) {
  if (!button) host::Raise(genErrBadParm);
  button->enabled = proc;
  button->enabledData = data;
}

void AVToolButtonSetHelpText(AVToolButton button, const char* text) {
  if (!button) host::Raise(genErrBadParm);
  button->tooltip = text ? text : "";
}

void AVToolButtonSetLabelText(AVToolButton button, ASText text, AVToolButtonLabelPriority) {
  if (!button) host::Raise(genErrBadParm);
  button->label = host::TextToUtf8(text);
}

// With A, B, C on the bar, adding after B inserts at index 2, between B and C. Without another
// button, the new one goes first or last according to the flag; if the other button is not on this
// bar, it goes last.
void AVToolBarAddButton(AVToolBar toolBar, AVToolButton button, ASBool before, AVToolButton otherButton) {
  if (!toolBar || !button) host::Raise(genErrBadParm);
  if (button->bar) host::Raise(genErrBadParm);
  auto& v = toolBar->buttons;
  auto at = v.end();
  if (otherButton)
    for (auto it = v.begin(); it != v.end(); ++it)
      if (*it == otherButton) at = before ? it : it + 1;
  if (!otherButton && before) at = v.begin();
  v.insert(at, button);
  button->bar = toolBar;
}

}  // namespace hostimpl
