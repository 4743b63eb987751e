// Window data (window longs and properties) and the relations between
// windows: parent, owner, children and siblings, and finding windows by
// class, text or point.
#include <algorithm>

#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

using namespace win::detail;

// Reads one window long. The fixed indexes map to fields of the window record, and any other index
// is a key in `extra`, which reads as 0 until it is set. An unknown handle also gives 0, so 0
// alone does not tell a failure from a stored zero.
LONG_PTR GetWindowLongPtrW(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  switch (index) {
    case GWL_STYLE: return LONG_PTR(w->style);
    case GWL_EXSTYLE: return LONG_PTR(w->exStyle);
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_ID: return LONG_PTR(w->id);
    case GWLP_USERDATA: return w->userData;
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    // The parent comes first; the owner is given only when there is no parent.
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent : w->owner);
    default: {
      auto it = w->extra.find(index);
      return it == w->extra.end() ? 0 : it->second;
    }
  }
}

LONG_PTR SetWindowLongPtrW(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w) return 0;
  // Read before the switch overwrites it, since the old value is the result.
  LONG_PTR old = GetWindowLongPtrW(hwnd, index);
  switch (index) {
    case GWL_STYLE: {
      STYLESTRUCT ss{w->style, DWORD(value)};
      bool visible = (w->style & WS_VISIBLE) != 0;
      w->style = DWORD(value);
      // The visible bit stays as it was, whatever the caller passed: a value of 0 on a visible
      // window clears the other bits but leaves WS_VISIBLE set.
      if (!visible) w->style &= ~WS_VISIBLE;
      else w->style |= WS_VISIBLE;
      // Sent after the new style is stored, so a handler that reads GWL_STYLE gets the new one.
      // `ss` lives on this stack frame and is valid only during the call.
      SendMessageW(hwnd, WM_STYLECHANGED, WPARAM(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
      break;
    }
    case GWL_EXSTYLE: w->exStyle = DWORD(value); break;
    case GWLP_WNDPROC: w->proc = reinterpret_cast<WNDPROC>(value); break;
    case GWLP_ID: w->id = UINT_PTR(value); break;
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    // Changes the owner alone; moving a window between sibling lists is the work of SetParent.
    case GWLP_HWNDPARENT: w->owner = reinterpret_cast<HWND>(value); break;
    default: w->extra[index] = value; break;
  }
  return old;
}

LONG_PTR GetWindowLongPtrA(HWND hwnd, int index) { return GetWindowLongPtrW(hwnd, index); }
LONG_PTR SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) { return SetWindowLongPtrW(hwnd, index, value); }

// A second call with the same name replaces the handle stored before.
BOOL SetPropA(HWND hwnd, LPCSTR name, HANDLE data) {
  Window* w = Find(hwnd);
  if (!w || !name) return FALSE;
  w->props[name] = data;
  return TRUE;
}

HANDLE GetPropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  // Looked up with find, not [], so that asking for a missing property does not add an empty one.
  auto it = w->props.find(name);
  return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemovePropA(HWND hwnd, LPCSTR name) {
  Window* w = Find(hwnd);
  if (!w || !name) return nullptr;
  auto it = w->props.find(name);
  if (it == w->props.end()) return nullptr;
  // Taken out before the erase, which invalidates the iterator. The handle itself is not freed but
  // goes back to the caller.
  HANDLE h = it->second;
  w->props.erase(it);
  return h;
}

HWND GetParent(HWND hwnd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  // The style decides, not whether a parent is set.
  if (w->style & WS_CHILD) return w->parent;
  return w->owner;
}

HWND SetParent(HWND child, HWND newParent) {
  Window* w = Find(child);
  if (!w) return nullptr;
  if (newParent && !IsWindow(newParent)) return nullptr;
  HWND old = w->parent;
  // Must come before the parent changes: SiblingsOf picks the list from the current parent, and
  // would otherwise search the new one and leave the handle in the old.
  RemoveFrom(SiblingsOf(w), child);
  w->parent = newParent;
  if (newParent) w->style |= WS_CHILD;
  SiblingsOf(w).push_back(child);
  // A window that was top-level reports the desktop, so null is left to mean failure.
  return old ? old : GetDesktopWindow();
}

HWND GetWindow(HWND hwnd, UINT cmd) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  if (cmd == GW_OWNER) return w->owner;
  const std::vector<HWND>& sib = SiblingsOf(w);
  auto it = std::find(sib.begin(), sib.end(), hwnd);
  // Past this check the list holds at least `hwnd`, so front() and back() below are valid. With
  // siblings A, B, C, the next of B is C and the next of C is null.
  if (it == sib.end()) return nullptr;
  switch (cmd) {
    case GW_HWNDFIRST: return sib.front();
    case GW_HWNDLAST: return sib.back();
    case GW_HWNDNEXT: return (it + 1) == sib.end() ? nullptr : *(it + 1);
    case GW_HWNDPREV: return it == sib.begin() ? nullptr : *(it - 1);
  }
  return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags) {
  Window* w = Find(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: return w->parent ? w->parent : GetDesktopWindow();
    // Climbs until a window has no parent; a top-level window is its own root.
    case GA_ROOT: {
      while (w->parent) w = Find(w->parent);
      return w->handle;
    }
    // Alternates between climbing to the root and stepping to its owner. For a button in a dialog
    // owned by a main window: button, dialog, main window.
    case GA_ROOTOWNER: {
      HWND h = GetAncestor(hwnd, GA_ROOT);
      while (Window* r = Find(h)) {
        if (!r->owner) break;
        h = GetAncestor(r->owner, GA_ROOT);
      }
      return h;
    }
  }
  return nullptr;
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) return Desktop()->children.empty() ? nullptr : Desktop()->children.front();
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetDesktopWindow() { return Desktop()->handle; }

BOOL IsChild(HWND parent, HWND hwnd) {
  Window* w = Find(hwnd);
  // Starts at the parent, so a window is not its own child.
  while (w && w->parent) {
    if (w->parent == parent) return TRUE;
    w = Find(w->parent);
  }
  return FALSE;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  // The walk runs over a list built beforehand, so the callback may create or destroy windows;
  // IsWindow skips those destroyed meanwhile.
  for (HWND c : win::ChildWindows(parent))
    if (IsWindow(c) && !proc(c, param)) return FALSE;
  return TRUE;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM param) {
  if (!proc) return FALSE;
  // Copied because the callback may change the desktop's own list during the loop.
  for (HWND h : std::vector<HWND>(Desktop()->children))
    if (IsWindow(h) && !proc(h, param)) return FALSE;
  return TRUE;
}

HWND FindWindowExW(HWND parent, HWND after, LPCWSTR className, LPCWSTR windowName) {
  const std::vector<HWND>* list = &Desktop()->children;
  if (parent) {
    Window* p = Find(parent);
    if (!p) return nullptr;
    list = &p->children;
  }
  // With `after` given, everything up to and including it is skipped: for A, B, C and after B,
  // only C is tried. An `after` that is not in the list finds nothing.
  bool started = after == nullptr;
  for (HWND h : *list) {
    if (!started) {
      started = h == after;
      continue;
    }
    Window* w = Find(h);
    if (!w) continue;
    if (className && !(w->cls && EqualsNoCase(w->cls->name, className))) continue;
    if (windowName && w->text != windowName) continue;
    return h;
  }
  return nullptr;
}

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  return FindWindowExW(nullptr, nullptr, className, windowName);
}

HWND FindWindowA(LPCSTR className, LPCSTR windowName) {
  // Null becomes an empty string here, so the calls below test the original pointers to keep null
  // meaning "any".
  std::u16string c = TextIn(className), n = TextIn(windowName);
  return FindWindowW(className ? c.c_str() : nullptr, windowName ? n.c_str() : nullptr);
}

HWND FindWindowExA(HWND parent, HWND after, LPCSTR className, LPCSTR windowName) {
  std::u16string c = TextIn(className), n = TextIn(windowName);
  return FindWindowExW(parent, after, className ? c.c_str() : nullptr, windowName ? n.c_str() : nullptr);
}

HWND ChildWindowFromPoint(HWND parent, POINT point) {
  Window* p = Find(parent);
  if (!p) return nullptr;
  for (HWND c : p->children) {
    Window* w = Find(c);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    // Right and bottom edges are outside: a child from 10 to 20 takes x from 10 to 19.
    if (point.x >= w->rect.left && point.x < w->rect.right && point.y >= w->rect.top && point.y < w->rect.bottom)
      return c;
  }
  RECT r;
  GetClientRect(parent, &r);
  if (point.x >= r.left && point.x < r.right && point.y >= r.top && point.y < r.bottom) return parent;
  return nullptr;
}

HWND WindowFromPoint(POINT point) {
  const auto& tops = Desktop()->children;
  for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
    Window* w = Find(*it);
    if (!w || !(w->style & WS_VISIBLE)) continue;
    RECT r = w->rect;
    if (point.x < r.left || point.x >= r.right || point.y < r.top || point.y >= r.bottom) continue;
    HWND h = *it;
    for (;;) {
      POINT p = point;
      ScreenToClient(h, &p);
      HWND c = ChildWindowFromPoint(h, p);
      // Null means the point is outside the client area of `h`, and `h` itself means no visible
      // child is there; either way the descent ends.
      if (!c || c == h) return h;
      h = c;
    }
  }
  return nullptr;
}

namespace win {

std::vector<HWND> TopLevelWindows() { return Desktop()->children; }

// Lists all levels, each window directly before its own descendants: A, A1, A2, B.
std::vector<HWND> ChildWindows(HWND parent) {
  std::vector<HWND> out;
  Window* p = parent ? Find(parent) : Desktop();
  if (!p) return out;
  for (HWND c : p->children) {
    out.push_back(c);
    for (HWND g : ChildWindows(c)) out.push_back(g);
  }
  return out;
}

}  // namespace win
