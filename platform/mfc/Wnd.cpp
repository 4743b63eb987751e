// CCmdTarget and CWnd: message maps, dispatch, reflection, the handle map,
// creation and subclassing; and the window contexts of the drawing classes,
// which need CWnd.
#include "mfc/Wnd.h"

#include <memory>
#include <unordered_map>

#include "mfc/Dialog.h"
#include "win/Responder.h"
#include "win/WindowImpl.h"

// ---------------------------------------------------------------------------
// CCmdTarget

IMPLEMENT_DYNAMIC(CCmdTarget, CObject)

const AFX_MSGMAP* PASCAL CCmdTarget::GetThisMessageMap() {
  // The row with a null pfn ends the table: FindEntry stops at the first entry without a handler,
  // so a map without this row would be read past its end.
  static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, 0, nullptr, nullptr}};
  // The null base-map pointer marks the root of the chain and ends the climb in FindEntry.
  static const AFX_MSGMAP map = {nullptr, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const { return GetThisMessageMap(); }

// Searches the object's own map first and then each base map, and returns the first match, so an
// entry in a derived class hides one for the same message further down. The kind decides which of
// msg, code and id are compared; the others are ignored, and callers pass 0 for them.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(UINT kind, UINT msg, UINT code, UINT id) const {
  for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
    for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->pfn; ++e) {
      if (e->nKind != kind) continue;
      switch (kind) {
        case AfxKindMessage:
        case AfxKindReflectMessage:
          if (e->nMessage == msg) return e;
          break;
        case AfxKindRegistered:
          // The number of a registered message is known only at run time, so the entry holds a
          // pointer to the variable that receives it, and that variable is read at each lookup.
          if (e->pRegistered && *e->pRegistered == msg) return e;
          break;
        case AfxKindCommand:
        case AfxKindNotify:
          // One entry can serve a run of ids, both ends included: with nID 100 and nLastID 105, id
          // 103 matches and 106 does not.
          if (e->nCode == code && id >= e->nID && id <= e->nLastID) return e;
          break;
        case AfxKindReflectCommand:
        case AfxKindReflectNotify:
          if (e->nCode == code) return e;
          break;
      }
    }
    if (!map->pfnGetBaseMap) break;
  }
  return nullptr;
}

// FALSE means that no entry matched or that the handler declined, and the caller may then go on to
// default processing. The handler's LRESULT is dropped, since a command reports only whether it
// was handled.
BOOL CCmdTarget::OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam) {
  const AFX_MSGMAP_ENTRY* e = FindEntry(AfxKindCommand, WM_COMMAND, UINT(code), id);
  if (!e) return FALSE;
  LRESULT result = 0;
  return e->pfn(this, WM_COMMAND, wParam, lParam, &result);
}

// ---------------------------------------------------------------------------
// Handle map and the current message

namespace {

// Windows that have a real object attached. The map does not own the objects; Attach adds an entry
// and Detach removes it. As a function-local static it is built on first use, so static objects in
// other files can reach it during start-up.
std::unordered_map<HWND, CWnd*>& Permanent() {
  static std::unordered_map<HWND, CWnd*> map;
  return map;
}

// Wrappers that FromHandle makes for windows without an object of their own. This map owns them,
// and they live until DeleteTempMap runs or a real object attaches to the same window.
std::unordered_map<HWND, std::unique_ptr<CWnd>>& Temporary() {
  static std::unordered_map<HWND, std::unique_ptr<CWnd>> map;
  return map;
}

// Messages being dispatched, innermost last. Handlers can send further messages, so one variable
// would lose the outer message once the inner one returned.
std::vector<MSG>& MessageStack() {
  static std::vector<MSG> stack;
  return stack;
}

CWnd*& MainWnd() {
  static CWnd* main = nullptr;
  return main;
}

std::string& AppName() {
  static std::string name = "Folinar";
  return name;
}

// The object CreateEx (or a dialog) wants attached to the window being made.
void AttachOnCreate(HWND hwnd, void* data) {
  // Runs from the creation hook while the window is still being made. The object is attached first
  // so that PreSubclassWindow can use m_hWnd, and the window procedure is swapped last. The
  // previous procedure is kept in m_pfnSuper, which DefWindowProc calls for whatever the object
  // does not handle.
  auto* wnd = static_cast<CWnd*>(data);
  wnd->Attach(hwnd);
  wnd->PreSubclassWindow();
  wnd->m_pfnSuper =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
}

BOOL PreTranslateHook(MSG* msg) {
  // A message without a window, such as one posted to the thread, has no chain of parents to ask.
  if (!msg || !msg->hwnd) return FALSE;
  return CWnd::WalkPreTranslateTree(GetAncestor(msg->hwnd, GA_ROOT), msg);
}

// The constructor of this static object installs the hook while the program's statics are built,
// so no start-up call is needed.
struct HookInstaller {
  HookInstaller() { win::SetPreTranslateHook(&PreTranslateHook); }
} installer;

}  // namespace

namespace afx_detail {
// Names the object that the next created window is to be attached to. Pair it with
// UnhookWindowCreate right after the creation call, or a later, unrelated window would be handed
// the same object.
void HookWindowCreate(CWnd* wnd) { win::detail::SetCreateHook(&AttachOnCreate, wnd); }
void UnhookWindowCreate() { win::detail::SetCreateHook(nullptr, nullptr); }
}  // namespace afx_detail

CWnd* AfxGetMainWnd() { return MainWnd(); }
void AfxSetMainWnd(CWnd* wnd) { MainWnd() = wnd; }
void AfxSetAppName(LPCSTR name) { AppName() = name ? name : ""; }
LPCSTR AfxGetAppName() { return AppName().c_str(); }

// Without a main window the box is shown with no owner. The application name serves as the
// caption.
int AfxMessageBox(LPCSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  return ::MessageBoxA(main ? main->m_hWnd : nullptr, text, AppName().c_str(), type);
}

int AfxMessageBox(LPCWSTR text, UINT type, UINT) {
  CWnd* main = AfxGetMainWnd();
  std::u16string caption = FromUtf8(AppName());
  return ::MessageBoxW(main ? main->m_hWnd : nullptr, text, caption.c_str(), type);
}

// The window procedure of every window attached through creation or subclassing here. It finds the
// object by handle for each message; a window whose object has already let go gets the system's
// default processing.
LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
  if (!wnd) return DefWindowProcW(hwnd, msg, wParam, lParam);
  LRESULT result = wnd->WindowProc(msg, wParam, lParam);
  // WM_NCDESTROY is the last message a window receives. The map is asked again because a handler
  // may have detached or deleted the object meanwhile; the test compares only the pointer and does
  // not touch the object. PostNcDestroy comes last since it may delete the object, and the result
  // is already held in a local.
  if (msg == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
    // The window is gone: the object lets go of it, and may delete itself.
    wnd->Detach();
    wnd->m_pfnSuper = nullptr;
    wnd->PostNcDestroy();
  }
  return result;
}

// ---------------------------------------------------------------------------
// CWnd

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

CWnd::CWnd() = default;
// Wraps a handle without entering it in the permanent map. Such an object does not own the window,
// and its destructor leaves the window alone.
CWnd::CWnd(HWND hwnd) : m_hWnd(hwnd) {}

CWnd::~CWnd() {
  // Only the object registered for the window counts as its owner, which keeps temporary wrappers
  // from destroying windows they merely refer to.
  if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
    // An object that still owns a live window destroys it, as the class
    // library does; the window must not call back into a dead object.
    HWND h = m_hWnd;
    // The old procedure goes back before the window is destroyed, so the messages sent during
    // destruction reach that procedure. Where none was saved, AfxWndProc stays in place, finds no
    // object after Detach and uses the default processing.
    if (m_pfnSuper) SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
    Detach();
    ::DestroyWindow(h);
  }
}

const AFX_MSGMAP* PASCAL CWnd::GetThisMessageMap() {
  using ThisClass [[maybe_unused]] = CWnd;
  // These are messages a parent receives on behalf of its controls. The matching handlers below
  // first offer them to the control's own object and fall back to Default.
  static const AFX_MSGMAP_ENTRY entries[] = {ON_WM_DRAWITEM() ON_WM_MEASUREITEM() ON_WM_CTLCOLOR() ON_WM_HSCROLL()
                                                 ON_WM_VSCROLL(){0, 0, 0, 0, 0, nullptr, nullptr}};
  static const AFX_MSGMAP map = {&CCmdTarget::GetThisMessageMap, &entries[0]};
  return &map;
}

const AFX_MSGMAP* CWnd::GetMessageMap() const { return GetThisMessageMap(); }

// Looks up only and creates nothing, so null tells the caller that the window has no object of its
// own. The reflection code depends on that difference from FromHandle.
CWnd* CWnd::FromHandlePermanent(HWND hwnd) {
  auto it = Permanent().find(hwnd);
  return it == Permanent().end() ? nullptr : it->second;
}

// Gives the attached object if there is one, otherwise a temporary wrapper, made on first request
// and reused after that. Null comes back only for a null handle. Don't store the result unless it
// is known to be a permanent object, as a wrapper can be freed later.
CWnd* CWnd::FromHandle(HWND hwnd) {
  if (!hwnd) return nullptr;
  if (CWnd* p = FromHandlePermanent(hwnd)) return p;
  auto& temp = Temporary();
  auto it = temp.find(hwnd);
  if (it != temp.end()) return it->second.get();
  auto wnd = std::make_unique<CWnd>(hwnd);
  CWnd* raw = wnd.get();
  temp[hwnd] = std::move(wnd);
  return raw;
}

void CWnd::DeleteTempMap() {
  // The handles are cleared first so that the wrappers' destructors have no window to consider.
  // Pointers to wrappers obtained earlier from FromHandle are invalid after this call.
  for (auto& [h, w] : Temporary()) w->m_hWnd = nullptr;
  Temporary().clear();
}

BOOL CWnd::Attach(HWND hwnd) {
  // Keeps the pairing one to one: refuses a null handle, an object that already has a window, and
  // a window that already has an object.
  if (!hwnd || m_hWnd || FromHandlePermanent(hwnd)) return FALSE;
  m_hWnd = hwnd;
  Permanent()[hwnd] = this;
  // A wrapper made earlier for this window is freed, so later FromHandle calls all lead to the
  // attached object. Pointers to that wrapper become invalid.
  auto it = Temporary().find(hwnd);
  if (it != Temporary().end()) {
    it->second->m_hWnd = nullptr;
    Temporary().erase(it);
  }
  return TRUE;
}

// Breaks the link but leaves the window and its procedure as they are; UnsubclassWindow also puts
// the old procedure back. Returns the former handle, or null if there was none.
HWND CWnd::Detach() {
  HWND h = m_hWnd;
  if (h) {
    auto it = Permanent().find(h);
    // The entry is removed only if it names this object, so detaching a mere wrapper does not
    // unregister the window's real owner.
    if (it != Permanent().end() && it->second == this) Permanent().erase(it);
  }
  m_hWnd = nullptr;
  return h;
}

// Takes over a window that already exists. PreSubclassWindow runs once the handle is set but
// before messages start to arrive here.
BOOL CWnd::SubclassWindow(HWND hwnd) {
  if (!::IsWindow(hwnd) || !Attach(hwnd)) return FALSE;
  PreSubclassWindow();
  WNDPROC old =
      reinterpret_cast<WNDPROC>(SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc)));
  // AfxWndProc must not be stored as its own predecessor: DefWindowProc would call it, it would
  // find this same object again, and an unhandled message would recurse without end.
  if (old != &AfxWndProc) m_pfnSuper = old;
  return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent) {
  if (!parent) return FALSE;
  HWND control = ::GetDlgItem(parent->m_hWnd, int(id));
  return control ? SubclassWindow(control) : FALSE;
}

// Undoes SubclassWindow and hands the live window back to the caller. The old procedure is
// restored while m_hWnd is still set, since Detach clears it.
HWND CWnd::UnsubclassWindow() {
  if (!m_hWnd) return nullptr;
  if (m_pfnSuper) SetWindowLongPtrW(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
  m_pfnSuper = nullptr;
  return Detach();
}

// An override may adjust the creation values, or return FALSE to call the creation off.
BOOL CWnd::PreCreateWindow(CREATESTRUCT&) { return TRUE; }

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, void*) {
  return CreateEx(0, className, windowName, style | WS_CHILD, rect, parent, id, nullptr);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                    UINT id, LPVOID param) {
  // Turns the rectangle's edges into position and size: left 10, top 20, right 110, bottom 70
  // becomes x 10, y 20, width 100, height 50. The id travels in the menu argument, as the window
  // system expects for child windows.
  return CreateEx(exStyle, className, windowName, style, rect.left, rect.top, rect.right - rect.left,
                  rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr, reinterpret_cast<HMENU>(UINT_PTR(id)),
                  param);
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU idOrMenu, LPVOID param) {
  CREATESTRUCT cs;
  // The wide copies are locals because the structure holds only pointers to them; they have to
  // live until the window has been created.
  std::u16string cls = FromUtf8(className ? className : "");
  std::u16string name = FromUtf8(windowName ? windowName : "");
  cs.dwExStyle = exStyle;
  cs.lpszClass = cls.c_str();
  cs.lpszName = name.c_str();
  cs.style = LONG(style);
  cs.x = x;
  cs.y = y;
  cs.cx = width;
  cs.cy = height;
  cs.hwndParent = parent;
  cs.hMenu = idOrMenu;
  cs.lpCreateParams = param;
  // A refused creation still ends in PostNcDestroy, so an object that frees itself there is not
  // leaked. The object may be gone afterwards, so nothing but the return may follow.
  if (!PreCreateWindow(cs)) {
    PostNcDestroy();
    return FALSE;
  }
  if (cls.empty() || !win::detail::FindClass(cls)) {
    // Windows made without a class of their own get a plain one.
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc;
      // Without CS_DBLCLKS the window would get no double-click messages, only a second
      // button-down.
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = &DefWindowProcW;
      wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
      wc.lpszClassName = u"AfxWnd";
      RegisterClassW(&wc);
      registered = true;
    }
    if (cls.empty()) cls = u"AfxWnd";
  }
  afx_detail::HookWindowCreate(this);
  HWND h = CreateWindowExW(cs.dwExStyle, cls.c_str(), cs.lpszName, DWORD(cs.style), cs.x, cs.y, cs.cx, cs.cy,
                           cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
  afx_detail::UnhookWindowCreate();
  // Success needs both a window and the link to this object, which AttachOnCreate makes during the
  // call above.
  return h != nullptr && m_hWnd == h;
}

BOOL CWnd::DestroyWindow() {
  // Makes a second call harmless. The object is unlinked in AfxWndProc when WM_NCDESTROY arrives,
  // not here.
  if (!m_hWnd) return FALSE;
  return ::DestroyWindow(m_hWnd);
}

// Outside a dispatch it returns a blank message instead of null, so callers can read it unchecked.
// The pointer leads into the stack's storage: read what is needed before sending anything, since a
// nested message can move that storage.
const MSG* CWnd::GetCurrentMessage() {
  static MSG empty;
  return MessageStack().empty() ? &empty : &MessageStack().back();
}

// Records the message so that Default can repeat it, then tries the message map, and turns to the
// earlier procedure only if nothing handled it.
LRESULT CWnd::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  MSG current;
  current.hwnd = m_hWnd;
  current.message = msg;
  current.wParam = wParam;
  current.lParam = lParam;
  MessageStack().push_back(current);
  // Popping in a destructor keeps the stack balanced however the function is left. It touches only
  // the shared stack, not the object, which a handler may have deleted.
  struct Pop {
    ~Pop() { MessageStack().pop_back(); }
  } pop;
  LRESULT result = 0;
  if (!OnWndMsg(msg, wParam, lParam, &result)) result = DefWindowProc(msg, wParam, lParam);
  return result;
}

// Repeats the current message with the parameters it arrived with. Changing a handler's arguments
// before calling the base handler therefore has no effect on what the window sees.
LRESULT CWnd::Default() {
  const MSG* m = GetCurrentMessage();
  return DefWindowProc(m->message, m->wParam, m->lParam);
}

LRESULT CWnd::DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // A subclassed control's own behaviour lives in the saved procedure; going straight to
  // DefWindowProcW would lose it.
  if (m_pfnSuper) return CallWindowProcW(m_pfnSuper, m_hWnd, msg, wParam, lParam);
  return DefWindowProcW(m_hWnd, msg, wParam, lParam);
}

// Sends commands and notifications down their own routes and looks up everything else in the
// message map. TRUE means handled, and the result is then the message's answer; FALSE leads
// WindowProc to the default processing.
BOOL CWnd::OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT dummy = 0;
  if (!result) result = &dummy;
  if (msg == WM_COMMAND) {
    if (OnCommand(wParam, lParam)) {
      *result = 1;
      return TRUE;
    }
    return FALSE;
  }
  if (msg == WM_NOTIFY) {
    *result = 0;
    return OnNotify(wParam, lParam, result);
  }
  // The system sends a separate message for each kind of control, while maps hold the single
  // WM_CTLCOLOR. Only the lookup uses the folded key; the handler below still gets the original
  // number and can tell the kinds apart.
  UINT key = (msg >= WM_CTLCOLORMSGBOX && msg <= WM_CTLCOLORSTATIC) ? UINT(WM_CTLCOLOR) : msg;
  const AFX_MSGMAP_ENTRY* e = FindEntry(AfxKindMessage, key, 0, 0);
  // Numbers from 0xC000 up are those given out by RegisterWindowMessage; below that the second
  // search is not needed.
  if (!e && msg >= 0xC000) e = FindEntry(AfxKindRegistered, msg, 0, 0);
  if (!e) return FALSE;
  *result = 0;
  // A matching entry is not enough: if its handler returns FALSE, the default processing still
  // runs.
  return e->pfn(this, msg, wParam, lParam, result);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
  // The low word is the id and the high word the notification code: 0x000103E9 gives id 1001 and
  // code 1. A menu or accelerator command has no control handle, so it goes straight to the map.
  UINT id = LOWORD(wParam);
  int code = HIWORD(wParam);
  HWND control = reinterpret_cast<HWND>(lParam);
  if (control) {
    // The control has the first say (ON_CONTROL_REFLECT).
    if (CWnd* child = FromHandlePermanent(control); child && child != this)
      if (child->OnChildNotify(WM_COMMAND, wParam, lParam, nullptr)) return TRUE;
  }
  return OnCmdMsg(id, code, wParam, lParam);
}

BOOL CWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result) {
  auto* nm = reinterpret_cast<NMHDR*>(lParam);
  if (!nm) return FALSE;
  // A control that handles its own notification ends the matter, and the parent's map is not
  // searched. Comparing with this keeps a window from reflecting to itself.
  if (CWnd* child = FromHandlePermanent(nm->hwndFrom); child && child != this)
    if (child->OnChildNotify(WM_NOTIFY, wParam, lParam, result)) return TRUE;
  // The sender is known by its window's own id, as the class library does:
  // a tooltip's notices carry a tool's window handle in idFrom, and are
  // routed by the tooltip's id instead.
  UINT id = nm->hwndFrom && ::IsWindow(nm->hwndFrom) ? UINT(::GetDlgCtrlID(nm->hwndFrom)) : UINT(nm->idFrom);
  const AFX_MSGMAP_ENTRY* e = FindEntry(AfxKindNotify, WM_NOTIFY, nm->code, id);
  if (!e) return FALSE;
  // The handler gets idFrom as sent, even when the entry was found by the window's id, so a
  // tooltip handler can still see which tool is meant.
  return e->pfn(this, WM_NOTIFY, nm->idFrom, lParam, result);
}

// Called on the control, not the parent. A control class can override it to see what its parent
// was sent before the reflection entries are searched.
BOOL CWnd::OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  return ReflectChildNotify(msg, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT dummy = 0;
  // Callers with no use for an answer pass null; handlers still get somewhere to write.
  if (!result) result = &dummy;
  const AFX_MSGMAP_ENTRY* e = nullptr;
  switch (msg) {
    // Only the code is compared, because the control is the sender and its id adds nothing.
    case WM_COMMAND: e = FindEntry(AfxKindReflectCommand, WM_COMMAND, HIWORD(wParam), 0); break;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm) e = FindEntry(AfxKindReflectNotify, WM_NOTIFY, nm->code, 0);
      break;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    // Reflected under the one WM_CTLCOLOR key, matching the folding in OnWndMsg.
    case WM_CTLCOLORSTATIC: e = FindEntry(AfxKindReflectMessage, WM_CTLCOLOR, 0, 0); break;
    default: e = FindEntry(AfxKindReflectMessage, msg, 0, 0); break;
  }
  if (!e) return FALSE;
  return e->pfn(this, msg, wParam, lParam, result);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

// Asks the message's target first and then its parents, up to and including top. The first TRUE
// stops the climb and the message counts as consumed. Windows without a permanent object are
// passed over.
BOOL CWnd::WalkPreTranslateTree(HWND top, MSG* msg) {
  for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
    if (CWnd* w = FromHandlePermanent(h))
      if (w->PreTranslateMessage(msg)) return TRUE;
    if (h == top) break;
    // For a popup GetParent gives the owner, which is not part of the same window tree. The test
    // comes after the popup's own turn, so the popup is asked but its owner is not.
    if (!(GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD)) break;
  }
  return FALSE;
}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM wParam, LPARAM lParam, BOOL deep) {
  for (HWND c = ::GetWindow(m_hWnd, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    ::SendMessageW(c, msg, wParam, lParam);
    // The message may have destroyed the child, hence the check before going deeper. The CWnd
    // built here is an unregistered wrapper, so its destructor does not destroy the child.
    if (deep && ::IsWindow(c)) CWnd(c).SendMessageToDescendants(msg, wParam, lParam, deep);
  }
}

void CWnd::GetWindowText(CStringA& text) const { text = CStringA(win::GetWindowTextUtf8(m_hWnd).c_str()); }
void CWnd::GetWindowText(CStringW& text) const { text = CStringW(win::GetWindowTextString(m_hWnd).c_str()); }

int CWnd::GetDlgItemText(int id, CStringA& text) const {
  text = CStringA(win::GetWindowTextUtf8(::GetDlgItem(m_hWnd, id)).c_str());
  // Counts narrow units of UTF-8 text, so an accented letter such as é counts as 2 here and 1 in
  // the wide overload.
  return text.GetLength();
}

int CWnd::GetDlgItemText(int id, CStringW& text) const {
  text = CStringW(win::GetWindowTextString(::GetDlgItem(m_hWnd, id)).c_str());
  return text.GetLength();
}

// The window keeps only the handle, so the font object must outlive its use there. A null font
// returns the control to its default font.
void CWnd::SetFont(CFont* font, BOOL redraw) {
  ::SendMessageW(m_hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(font ? static_cast<HFONT>(font->m_hObject) : nullptr),
                 redraw);
}

CFont* CWnd::GetFont() const {
  auto f = reinterpret_cast<HFONT>(::SendMessageW(m_hWnd, WM_GETFONT, 0, 0));
  return f ? CFont::FromHandle(f) : nullptr;
}

CWnd* CWnd::GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }

// Both ends of the range are included, and the lowest checked id wins; 0 means that none is
// checked.
int CWnd::GetCheckedRadioButton(int first, int last) const {
  for (int id = first; id <= last; ++id)
    if (::IsDlgButtonChecked(m_hWnd, id)) return id;
  return 0;
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgTabItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* control, BOOL previous) const {
  return FromHandle(::GetNextDlgGroupItem(m_hWnd, control ? control->m_hWnd : nullptr, previous));
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetStyle();
  // Removal comes before adding, so a bit named in both ends up set: style 5, remove 4, add 2
  // gives 3.
  DWORD next = (style & ~remove) | add;
  if (next == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, LONG_PTR(next));
  // With flags such as SWP_FRAMECHANGED the window recalculates and redraws its frame; the added
  // flags keep its size, place, order and activation as they were.
  if (flags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags) {
  DWORD style = GetExStyle();
  DWORD next = (style & ~remove) | add;
  // As in ModifyStyle, FALSE means that the bits were already as asked, not that a call failed.
  if (next == style) return FALSE;
  ::SetWindowLongPtrW(m_hWnd, GWL_EXSTYLE, LONG_PTR(next));
  if (flags)
    ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  return TRUE;
}

// Treats left/top and right/bottom as two points, which works because each pair lies in memory
// just as a POINT does.
void CWnd::ClientToScreen(LPRECT rect) const {
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ClientToScreen(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const {
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&rect->right));
}

void CWnd::CenterWindow(CWnd* alternateOwner) {
  // The area used when there is neither an alternate owner nor a parent to centre over.
  RECT me, area{0, 0, 1920, 1080};
  ::GetWindowRect(m_hWnd, &me);
  HWND over = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
  if (over) ::GetWindowRect(over, &area);
  int w = me.right - me.left, h = me.bottom - me.top;
  // Half the spare room goes on each side: a 200 by 100 window over an area from (100,100) to
  // (900,700) lands at x 100 + 600/2 = 400 and y 100 + 500/2 = 350.
  POINT p{area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2};
  // The sums are in screen coordinates, but a child is placed relative to its parent's client
  // area.
  if (GetStyle() & WS_CHILD) ::ScreenToClient(::GetParent(m_hWnd), &p);
  ::SetWindowPos(m_hWnd, nullptr, p.x, p.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

BOOL CWnd::RedrawWindow(LPCRECT rect, CRgn*, UINT flags) { return ::RedrawWindow(m_hWnd, rect, nullptr, flags); }

// Give the context back with ReleaseDC on this same window.
CDC* CWnd::GetDC() { return CDC::FromHandle(::GetDC(m_hWnd)); }
CDC* CWnd::GetWindowDC() { return CDC::FromHandle(::GetWindowDC(m_hWnd)); }
int CWnd::ReleaseDC(CDC* dc) { return dc ? ::ReleaseDC(m_hWnd, dc->m_hDC) : 0; }
CDC* CWnd::BeginPaint(LPPAINTSTRUCT paint) { return CDC::FromHandle(::BeginPaint(m_hWnd, paint)); }
void CWnd::EndPaint(LPPAINTSTRUCT paint) { ::EndPaint(m_hWnd, paint); }

BOOL CWnd::GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask) const {
  info->fMask = mask;
  return ::GetScrollInfo(m_hWnd, bar, info);
}

int CWnd::GetScrollLimit(int bar) {
  SCROLLINFO si;
  si.fMask = SIF_RANGE | SIF_PAGE;
  ::GetScrollInfo(m_hWnd, bar, &si);
  // The furthest position the thumb can reach: maximum 99 with page 10 gives 90. Converting to int
  // before subtracting keeps a page of 0 from wrapping round; it then counts as no reduction and
  // the limit stays 99.
  return si.nMax - std::max(int(si.nPage) - 1, 0);
}

// Returns the window that had the focus before, possibly as a temporary wrapper, or null if none
// had it.
CWnd* CWnd::SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
CWnd* CWnd::GetFocus() { return FromHandle(::GetFocus()); }
CWnd* CWnd::SetCapture() { return FromHandle(::SetCapture(m_hWnd)); }
CWnd* CWnd::GetCapture() { return FromHandle(::GetCapture()); }
CWnd* CWnd::SetActiveWindow() { return FromHandle(::SetActiveWindow(m_hWnd)); }
CWnd* CWnd::GetActiveWindow() { return FromHandle(::GetActiveWindow()); }
CWnd* CWnd::GetForegroundWindow() { return FromHandle(::GetForegroundWindow()); }
CWnd* CWnd::GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
CWnd* CWnd::SetParent(CWnd* parent) { return FromHandle(::SetParent(m_hWnd, parent ? parent->m_hWnd : nullptr)); }
CWnd* CWnd::GetOwner() const {
  // Falls back to the parent when the window has no owner, as is the case for child windows.
  return FromHandle(::GetWindow(m_hWnd, GW_OWNER) ? ::GetWindow(m_hWnd, GW_OWNER) : ::GetParent(m_hWnd));
}
CWnd* CWnd::GetTopLevelParent() const { return FromHandle(::GetAncestor(m_hWnd, GA_ROOT)); }
CWnd* CWnd::GetWindow(UINT cmd) const { return FromHandle(::GetWindow(m_hWnd, cmd)); }
CWnd* CWnd::GetDesktopWindow() { return FromHandle(::GetDesktopWindow()); }
CWnd* CWnd::FindWindow(LPCSTR className, LPCSTR windowName) { return FromHandle(::FindWindowA(className, windowName)); }

// Picks the owner for a modal window: the given parent, else the main window, else the active
// window. The choice is raised to its top-level window, because a modal window disables its owner
// and the whole frame should be blocked, not one child in it. Both results are null if none is
// found.
CWnd* CWnd::GetSafeOwner(CWnd* parent, HWND* topLevel) {
  HWND h = parent ? parent->m_hWnd : nullptr;
  if (!h && AfxGetMainWnd()) h = AfxGetMainWnd()->m_hWnd;
  if (!h) h = ::GetActiveWindow();
  if (h) h = ::GetAncestor(h, GA_ROOT);
  if (topLevel) *topLevel = h;
  return FromHandle(h);
}

int CWnd::MessageBox(LPCSTR text, LPCSTR caption, UINT type) {
  return ::MessageBoxA(m_hWnd, text, caption ? caption : AfxGetAppName(), type);
}

// Default handlers: the window's own processing.
int CWnd::OnCreate(LPCREATESTRUCT) { return int(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return BOOL(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return BOOL(Default()); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
UINT CWnd::OnGetDlgCode() { return UINT(Default()); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return BOOL(Default()); }
void CWnd::OnMouseHWheel(UINT, short, CPoint) { Default(); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnNcMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnNcLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnNcMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnCancelMode() { Default(); }

// A null bar means the window's own scroll bar, which has no object to ask. For a scroll bar
// control its object is offered the original message first.
void CWnd::OnHScroll(UINT, UINT, CScrollBar* bar) {
  const MSG* m = GetCurrentMessage();
  CWnd* child = bar ? FromHandlePermanent(reinterpret_cast<CWnd*>(bar)->m_hWnd) : nullptr;
  if (child && child != this && child->OnChildNotify(m->message, m->wParam, m->lParam, nullptr)) return;
  Default();
}

void CWnd::OnVScroll(UINT, UINT, CScrollBar* bar) {
  const MSG* m = GetCurrentMessage();
  CWnd* child = bar ? FromHandlePermanent(reinterpret_cast<CWnd*>(bar)->m_hWnd) : nullptr;
  if (child && child != this && child->OnChildNotify(m->message, m->wParam, m->lParam, nullptr)) return;
  Default();
}

// The control's own brush wins if its object handles the message; otherwise the default processing
// supplies one.
HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT) {
  const MSG* m = GetCurrentMessage();
  LRESULT result = 0;
  CWnd* child = wnd ? FromHandlePermanent(wnd->m_hWnd) : nullptr;
  if (child && child != this && child->OnChildNotify(m->message, m->wParam, m->lParam, &result))
    return reinterpret_cast<HBRUSH>(result);
  return reinterpret_cast<HBRUSH>(Default());
}

void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT item) {
  const MSG* m = GetCurrentMessage();
  // For an owner-drawn menu hwndItem holds a menu handle, which is not in the map, so the message
  // goes on to Default.
  CWnd* child = item ? FromHandlePermanent(item->hwndItem) : nullptr;
  if (child && child != this && child->OnChildNotify(m->message, m->wParam, m->lParam, nullptr)) return;
  Default();
}

void CWnd::OnMeasureItem(int id, LPMEASUREITEMSTRUCT) {
  const MSG* m = GetCurrentMessage();
  // The measure structure carries no window handle, unlike the draw one, so the control has to be
  // found by its id.
  CWnd* child = FromHandlePermanent(::GetDlgItem(m_hWnd, id));
  if (child && child != this && child->OnChildNotify(m->message, m->wParam, m->lParam, nullptr)) return;
  Default();
}

// ---------------------------------------------------------------------------
// Window contexts of the drawing classes.

CWnd* CDC::GetWindow() const { return CWnd::FromHandle(::WindowFromDC(m_hDC)); }

// Painting spans the object's lifetime: BeginPaint here and EndPaint in the destructor, both with
// the same m_ps. Create one only while handling WM_PAINT.
CPaintDC::CPaintDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) { Attach(::BeginPaint(m_hWnd, &m_ps)); }

CPaintDC::~CPaintDC() {
  // Detached first so that the base destructor does not delete a context that EndPaint is to give
  // back.
  Detach();
  ::EndPaint(m_hWnd, &m_ps);
}

CClientDC::CClientDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) { Attach(::GetDC(m_hWnd)); }

CClientDC::~CClientDC() {
  // A window's context must be released, not deleted, so it is taken from the base class before
  // that class is destroyed.
  HDC dc = Detach();
  ::ReleaseDC(m_hWnd, dc);
}

// Covers the whole window with its frame and caption, where CClientDC covers only the client area.
CWindowDC::CWindowDC(CWnd* window) : m_hWnd(window ? window->m_hWnd : nullptr) { Attach(::GetWindowDC(m_hWnd)); }

CWindowDC::~CWindowDC() {
  HDC dc = Detach();
  ::ReleaseDC(m_hWnd, dc);
}
