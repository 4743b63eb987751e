// Window classes: the built-in ones and those a program registers, and
// registered window messages.
#include "base/CString.h"
#include "win/Unicode.h"
#include "win/WindowManager.h"

namespace win::detail {

// Holds window classes in a table keyed by lower-cased name, so lookups ignore case while each
// record keeps the spelling it was registered with. The A and W entry points turn their text into
// UTF-16 and share the same helpers. Windows point straight at the records in this table, which
// ties a record's lifetime to the windows using it. Registered message names have a similar table
// of their own.
const WindowClass* FindClass(const std::u16string& name) {
  EnsureBuiltinClasses();
  auto it = S().classes.find(Lower(name));
  return it == S().classes.end() ? nullptr : it->second.get();
}

void RegisterBuiltinClass(const char16_t* name, WNDPROC proc, UINT style, LPCSTR cursor, int background) {
  auto cls = std::make_unique<WindowClass>();
  cls->name = name;
  cls->proc = proc;
  cls->style = style | CS_GLOBALCLASS;
  cls->cursor = LoadCursorA(nullptr, cursor ? cursor : IDC_ARROW);
  // The platform stores a system colour as its index plus one, so that index 0 differs from no
  // brush: 5 is stored as 6, and a negative value gives null.
  cls->background = background >= 0 ? reinterpret_cast<HBRUSH>(intptr_t(background + 1)) : nullptr;
  cls->builtin = true;
  S().classes[Lower(cls->name)] = std::move(cls);
}

}  // namespace win::detail

using namespace win::detail;

namespace {

ATOM AddClass(const std::u16string& name, UINT style, WNDPROC proc, HCURSOR cursor, HBRUSH background, HICON icon,
              int wndExtra) {
  if (name.empty() || !proc) return 0;
  // Built-in classes must be in the table first; added later, they would overwrite a program's
  // class of the same name.
  EnsureBuiltinClasses();
  auto key = Lower(name);
  auto& classes = S().classes;
  auto it = classes.find(key);
  // Only a program's own class blocks the name; a built-in one is replaced by the new record.
  if (it != classes.end() && !it->second->builtin) return 0;  // already registered
  auto cls = std::make_unique<WindowClass>();
  cls->name = name;
  cls->style = style;
  cls->proc = proc;
  cls->cursor = cursor;
  cls->background = background;
  cls->icon = icon;
  cls->wndExtra = wndExtra;
  classes[key] = std::move(cls);
  static ATOM next = 0xC100;
  return next++;
}

// Serves both the A and W structures. The class name is left to the callers because its character
// type differs.
template <typename WC>
void FillClassInfo(const WindowClass& c, WC* wc) {
  wc->style = c.style;
  wc->lpfnWndProc = c.proc;
  wc->hCursor = c.cursor;
  wc->hbrBackground = c.background;
  wc->hIcon = c.icon;
  wc->cbWndExtra = c.wndExtra;
}

}  // namespace

ATOM RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  return AddClass(FromUtf8(wc->lpszClassName), wc->style, wc->lpfnWndProc, wc->hCursor, wc->hbrBackground, wc->hIcon,
                  wc->cbWndExtra);
}

ATOM RegisterClassW(const WNDCLASSW* wc) {
  if (!wc || !wc->lpszClassName) return 0;
  return AddClass(wc->lpszClassName, wc->style, wc->lpfnWndProc, wc->hCursor, wc->hbrBackground, wc->hIcon,
                  wc->cbWndExtra);
}

BOOL UnregisterClassA(LPCSTR name, HINSTANCE) {
  if (!name) return FALSE;
  auto key = Lower(FromUtf8(name));
  auto& classes = S().classes;
  auto it = classes.find(key);
  if (it == classes.end() || it->second->builtin) return FALSE;
  // Windows hold a raw pointer to the class record, so erasing one in use would leave them
  // dangling.
  for (auto& [h, w] : S().windows)
    if (w->cls == it->second.get()) return FALSE;  // still in use
  classes.erase(it);
  return TRUE;
}

BOOL GetClassInfoA(HINSTANCE, LPCSTR name, WNDCLASSA* wc) {
  if (!name || !wc) return FALSE;
  const WindowClass* c = FindClass(FromUtf8(name));
  if (!c) return FALSE;
  FillClassInfo(*c, wc);
  // Hands back the caller's own pointer, so the result is valid only as long as that string and
  // shows its spelling, not the registered one.
  wc->lpszClassName = name;
  return TRUE;
}

BOOL GetClassInfoW(HINSTANCE, LPCWSTR name, WNDCLASSW* wc) {
  if (!name || !wc) return FALSE;
  const WindowClass* c = FindClass(name);
  if (!c) return FALSE;
  FillClassInfo(*c, wc);
  wc->lpszClassName = name;
  return TRUE;
}

int GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  return CopyOut(w->cls->name, buffer, size);
}

int GetClassNameW(HWND hwnd, LPWSTR buffer, int size) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  return CopyOut(w->cls->name, buffer, size);
}

// Answers for the cursor and background brush; other indexes give 0.
ULONG_PTR GetClassLongPtrA(HWND hwnd, int index) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  if (index == GCLP_HCURSOR) return reinterpret_cast<ULONG_PTR>(w->cls->cursor);
  if (index == GCLP_HBRBACKGROUND) return reinterpret_cast<ULONG_PTR>(w->cls->background);
  return 0;
}

ULONG_PTR SetClassLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  Window* w = Find(hwnd);
  if (!w || !w->cls) return 0;
  // The record is shared, so a change made through one window shows in every window of the class.
  auto* cls = const_cast<WindowClass*>(w->cls);
  ULONG_PTR old = GetClassLongPtrA(hwnd, index);
  if (index == GCLP_HCURSOR) cls->cursor = reinterpret_cast<HCURSOR>(value);
  if (index == GCLP_HBRBACKGROUND) cls->background = reinterpret_cast<HBRUSH>(value);
  return old;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) return 0;
  auto key = Lower(name);
  auto& map = S().registeredMessages;
  auto it = map.find(key);
  if (it != map.end()) return it->second;
  // Ids follow the table's size before insertion: the first name gets 0xC000, the second 0xC001.
  // Asking again for a name, in any case, returns its first id.
  UINT id = UINT(0xC000 + map.size());
  map[key] = id;
  return id;
}

UINT RegisterWindowMessageA(LPCSTR name) {
  if (!name) return 0;
  return RegisterWindowMessageW(FromUtf8(name).c_str());
}
