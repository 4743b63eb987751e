// Headless menus: menus built in code or read from menu resources, and
// pop-up menus whose choice comes from the scripted responder.
#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/CString.h"
#include "win/Dialogs.h"
#include "win/Responder.h"
#include "win/WinUser.h"
#include "win/WindowImpl.h"

// A menu handle is the address of one of these. An item with a popup is a submenu, which is
// destroyed along with the menu holding it, and its id stays 0.
struct HMENU__ {
  struct Item {
    UINT flags = 0;
    UINT id = 0;
    std::u16string text;
    HMENU popup = nullptr;
  };
  std::vector<Item> items;
};

namespace {

// The set is allocated once and never freed, so menu calls made while static objects are being
// destroyed still find it intact.
std::set<HMENU>& LiveMenus() {
  static std::set<HMENU>* menus = new std::set<HMENU>;
  return *menus;
}

HMENU NewMenu() {
  HMENU m = new HMENU__;
  LiveMenus().insert(m);
  return m;
}

// Checks a handle by looking it up in the set, without dereferencing it, so a handle to a
// destroyed menu can be tested.
bool Live(HMENU menu) { return menu && LiveMenus().count(menu) != 0; }

// The item named by command id (searched in submenus too) or by position.
HMENU__::Item* FindItem(HMENU menu, UINT item, UINT flags, int depth = 0) {
  // AppendMenuW refuses a menu as its own popup but not a longer cycle, such as two menus holding
  // each other, so the depth limit is what ends the search there.
  if (!Live(menu) || depth > 16) return nullptr;
  if (flags & MF_BYPOSITION) return item < menu->items.size() ? &menu->items[item] : nullptr;
  for (auto& i : menu->items) {
    // The search is depth first, so when an id occurs twice the first item in menu order wins.
    // Submenu items and separators never match by id.
    if (!i.popup && !(i.flags & MF_SEPARATOR) && i.id == item) return &i;
    if (i.popup)
      if (HMENU__::Item* found = FindItem(i.popup, item, flags, depth + 1)) return found;
  }
  return nullptr;
}

// Reads one level of a menu resource; depth-bounded so a crafted file
// cannot exhaust the stack.
bool ReadItems(const nlohmann::json& list, HMENU menu, int depth, std::string* error) {
  if (!list.is_array()) {
    *error = "\"items\" must be a list";
    return false;
  }
  // The top level has depth 0, so nine levels are accepted and a tenth is refused.
  if (depth > 8) {
    *error = "menus nest too deeply";
    return false;
  }
  for (const auto& entry : list) {
    if (!entry.is_object()) {
      *error = "a menu item must be an object";
      return false;
    }
    if (entry.value("separator", false)) {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      continue;
    }
    std::u16string text = FromUtf8(entry.value("text", std::string()));
    UINT flags = entry.value("grayed", false) ? MF_GRAYED : 0;
    if (entry.contains("items")) {
      HMENU popup = CreatePopupMenu();
      // The popup is not attached to its parent yet, so destroying the parent would not reach it;
      // it has to be destroyed here.
      if (!ReadItems(entry["items"], popup, depth + 1, error)) {
        DestroyMenu(popup);
        return false;
      }
      AppendMenuW(menu, flags | MF_POPUP, reinterpret_cast<UINT_PTR>(popup), text.c_str());
    } else {
      if (!entry.contains("id") || !entry["id"].is_number_integer()) {
        *error = "a command item needs an \"id\"";
        return false;
      }
      AppendMenuW(menu, flags, UINT_PTR(entry["id"].get<int>()), text.c_str());
    }
  }
  return true;
}

// The menus folder is a sibling of the dialogs folder: "res/dialogs" gives "res/menus", and a name
// without a slash gives "./menus".
std::string MenuFolder() {
  std::string dialogs = win::DialogTemplateFolder();
  size_t slash = dialogs.rfind('/');
  return (slash == std::string::npos ? std::string(".") : dialogs.substr(0, slash)) + "/menus";
}

// Every command item, with the texts of the submenus above it, for the
// responder.
void CollectChoices(HMENU menu, const std::u16string& path, std::vector<win::responder::MenuChoice>* out,
                    int depth = 0) {
  if (!Live(menu) || depth > 16) return;
  for (const auto& i : menu->items) {
    if (i.flags & MF_SEPARATOR) continue;
    // A grayed command is still reported, marked as not enabled, whereas a grayed submenu hides
    // everything below it. An item "Open" under "File" is reported with the path "File/Open".
    bool enabled = !(i.flags & (MF_GRAYED | MF_DISABLED));
    if (i.popup) {
      if (enabled) CollectChoices(i.popup, path + i.text + u"/", out, depth + 1);
      continue;
    }
    out->push_back({int(i.id), path + i.text, i.text, enabled});
  }
}

}  // namespace

HMENU CreateMenu() { return NewMenu(); }
HMENU CreatePopupMenu() { return NewMenu(); }

BOOL IsMenu(HMENU menu) { return Live(menu); }

BOOL DestroyMenu(HMENU menu) {
  if (!Live(menu)) return FALSE;
  // Submenus go with their menu; the walk keeps its own list, not the stack.
  std::vector<HMENU> pending{menu};
  while (!pending.empty()) {
    HMENU m = pending.back();
    pending.pop_back();
    // A submenu appended in two places, or one in a cycle, can be queued twice. By its second turn
    // it has left the live set, and skipping it prevents a double delete.
    if (!Live(m)) continue;
    for (auto& i : m->items)
      if (i.popup) pending.push_back(i.popup);
    LiveMenus().erase(m);
    delete m;
  }
  return TRUE;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text) {
  if (!Live(menu)) return FALSE;
  HMENU__::Item item;
  item.flags = flags;
  if (flags & MF_POPUP) {
    item.popup = reinterpret_cast<HMENU>(idOrPopup);
    // The handle is checked before anything is added, so a refused call leaves the menu as it was.
    if (!Live(item.popup) || item.popup == menu) return FALSE;
  } else {
    item.id = UINT(idOrPopup);
  }
  if (text && !(flags & MF_SEPARATOR)) item.text = text;
  menu->items.push_back(item);
  return TRUE;
}

BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCSTR text) {
  std::u16string wide = FromUtf8(text ? text : "");
  return AppendMenuW(menu, flags, idOrPopup, text ? wide.c_str() : nullptr);
}

HMENU LoadMenuA(HINSTANCE, LPCSTR name) {
  uintptr_t value = reinterpret_cast<uintptr_t>(name);
  // Values below 0x10000 are integer resource ids packed into the pointer, not addresses: id 101
  // reads "101.json". Treating one as a string would dereference an invalid address.
  std::string key = value < 0x10000 ? std::to_string(value) : std::string(name);
  std::string path = MenuFolder() + "/" + key + ".json";
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    win::responder::LogLine("menu resource " + key + " not found (" + path + ")");
    return nullptr;
  }
  std::stringstream text;
  text << in.rdbuf();
  // With exceptions turned off, malformed JSON comes back as a discarded value, which is tested
  // below.
  nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
  std::string error;
  HMENU menu = CreateMenu();
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("items")) error = "not a menu resource";
  else ReadItems(doc["items"], menu, 0, &error);
  if (!error.empty()) {
    win::responder::LogLine("menu resource " + path + " is not usable: " + error);
    // Also frees the submenus that were attached before the error was met.
    DestroyMenu(menu);
    return nullptr;
  }
  return menu;
}

HMENU GetSubMenu(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || size_t(position) >= menu->items.size()) return nullptr;
  return menu->items[size_t(position)].popup;
}

int GetMenuItemCount(HMENU menu) { return Live(menu) ? int(menu->items.size()) : -1; }

UINT GetMenuItemID(HMENU menu, int position) {
  if (!Live(menu) || position < 0 || size_t(position) >= menu->items.size()) return UINT(-1);
  const auto& i = menu->items[size_t(position)];
  // A submenu has no command id, so it answers the same as a bad position.
  return i.popup ? UINT(-1) : i.id;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags) {
  HMENU__::Item* i = FindItem(menu, item, flags);
  if (!i) return 0;
  int n = int(i->text.size());
  // Without a buffer the answer is the full text length, not counting the terminator.
  if (!buffer || size <= 0) return n;
  // The size includes the terminator: ten characters into a buffer of 5 copies 4 and returns 4.
  n = std::min(n, size - 1);
  std::copy(i->text.begin(), i->text.begin() + n, buffer);
  buffer[n] = 0;
  return n;
}

int GetMenuStringA(HMENU menu, UINT item, LPSTR buffer, int size, UINT flags) {
  HMENU__::Item* i = FindItem(menu, item, flags);
  if (!i) return 0;
  std::string text = ToUtf8(i->text);
  if (!buffer || size <= 0) return int(text.size());
  size_t n = std::min(text.size(), size_t(size - 1));
  std::copy(text.begin(), text.begin() + long(n), buffer);
  buffer[n] = 0;
  return int(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  HMENU__::Item* i = FindItem(menu, item, flags);
  return i ? i->flags : UINT(-1);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable) {
  // Only the position bit is passed on, since the rest of the argument is the new state, not a way
  // of searching.
  HMENU__::Item* i = FindItem(menu, item, enable & MF_BYPOSITION);
  if (!i) return UINT(-1);
  UINT old = i->flags & (MF_GRAYED | MF_DISABLED);
  // Both state bits are replaced together, so passing neither enables the item; its other flags
  // are kept.
  i->flags = (i->flags & ~UINT(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
  return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check) {
  HMENU__::Item* i = FindItem(menu, item, check & MF_BYPOSITION);
  if (!i) return DWORD(-1);
  DWORD old = i->flags & MF_CHECKED;
  i->flags = (i->flags & ~UINT(MF_CHECKED)) | (check & MF_CHECKED);
  return old;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  if (!Live(menu)) return FALSE;
  std::vector<win::responder::MenuChoice> choices;
  CollectChoices(menu, u"", &choices);
  int chosen = win::responder::ChooseMenuCommand(choices, x, y);
  // Here the BOOL result carries the command id itself, 0 meaning no choice, and the owner gets no
  // message.
  if (flags & TPM_RETURNCMD) return chosen;
  if (chosen == 0) return FALSE;
  if (owner && IsWindow(owner)) SendMessageW(owner, WM_COMMAND, WPARAM(UINT(chosen)), 0);
  return TRUE;
}
