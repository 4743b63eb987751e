// The class library's window classes over the headless window layer:
// CCmdTarget and CWnd with message maps, reflection of control
// notifications, Attach/Detach/FromHandle and subclassing.
//
// Message maps are written as in the class library, with handlers given as
// member pointers:
//
//   BEGIN_MESSAGE_MAP(CDlgThing, CDialog)
//     ON_BN_CLICKED(IDC_BROWSE, &CDlgThing::OnBrowse)
//     ON_NOTIFY(LVN_ITEMCHANGED, IDC_LIST, &CDlgThing::OnItemChanged)
//     ON_WM_TIMER()
//   END_MESSAGE_MAP()
//
// Where this differs from the class library:
// - Handlers must be named with '&Class::Member' (the form the class
//   library's wizards write).
// - Temporary objects from FromHandle live until DeleteTempMap is called or
//   their window is destroyed and the handle looked up again.
#pragma once

#include <functional>

#include "base/CString.h"
#include "mfc/Collections.h"
#include "mfc/GdiObjects.h"
#include "mfc/Geometry.h"
#include "mfc/Object.h"
#include "win/CommCtrl.h"
#include "win/WinUser.h"

#ifndef afx_msg
#define afx_msg
#endif
#ifndef PASCAL
#define PASCAL
#endif

// Turns raw window messages into calls on C++ member functions of objects that wrap window
// handles. The map macros build one static entry table per class, linked to the table of its base
// class, and FindEntry searches that chain by entry kind, message, code and id. An entry's thunk
// casts the target back to its class, unpacks wParam and lParam and calls the handler. A thunk
// gives two answers: its BOOL says whether the message was handled, while the message's own result
// goes through a pointer. CWnd's inline wrappers hand m_hWnd unchecked to the global window
// functions, so a window must be attached before they are used.
class CCmdTarget;
class CWnd;
class CScrollBar;
class CDataExchange;

// Reflected messages arrive at the child with this offset.
#define WM_REFLECT_BASE 0xBC00

// The return value says whether the message was handled; the value for the sender goes to *result.
// Keeping the two apart lets a handler answer 0 and still count as having handled the message.
// Thunks for plain commands leave *result untouched.
typedef BOOL (*AFX_MSG_THUNK)(CCmdTarget* target, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);

// Tells a lookup which fields of an entry count. The message number alone can't decide: an
// ordinary command entry in a parent and a reflected one in the control both carry WM_COMMAND and
// may carry the same code. The fixed UINT base lets the values go into nKind without a cast.
enum AfxEntryKind : UINT {
  AfxKindMessage,         // nMessage
  AfxKindRegistered,      // *pRegistered
  AfxKindCommand,         // WM_COMMAND with nCode, id in [nID, nLastID]
  AfxKindNotify,          // WM_NOTIFY with nCode, id in [nID, nLastID]
  AfxKindReflectCommand,  // WM_COMMAND reflected to the control, nCode
  AfxKindReflectNotify,   // WM_NOTIFY reflected to the control, nCode
  AfxKindReflectMessage,  // other reflected messages (nMessage without the base)
};

// The macros fill this by position, so a field that is added or moved means changing each macro
// that writes out an entry, and the terminator in END_MESSAGE_MAP.
struct AFX_MSGMAP_ENTRY {
  UINT nMessage;
  // Codes are stored unsigned although many notification codes are negative: LVN_ITEMCHANGED,
  // which is -101, is held as 0xFFFFFF9B. The UINT cast in the macros keeps the braced initialiser
  // free of a narrowing conversion.
  UINT nCode;
  // With nLastID this forms an inclusive range. Entries for a single control store the same id in
  // both, and entries that don't depend on an id store 0 in both.
  UINT nID;
  UINT nLastID;
  UINT nKind;
  AFX_MSG_THUNK pfn;
  // Holds the address of the variable and not its value, because a registered message number is
  // known only at run time. The variable must therefore outlive the map, and it may be set after
  // the map has been built. Null for the other kinds.
  const UINT* pRegistered;
};

// One link of the chain. The base is reached through a function pointer and not a pointer to its
// map, so a derived class's table doesn't depend on the base's table having been initialised
// first.
struct AFX_MSGMAP {
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Leaves the access level at protected, so members declared after it need their own access label.
// The override requires a base class that already has GetMessageMap, which is why CCmdTarget
// declares the pair by hand.
#define DECLARE_MESSAGE_MAP()                          \
 protected:                                            \
  static const AFX_MSGMAP* PASCAL GetThisMessageMap(); \
  const AFX_MSGMAP* GetMessageMap() const override;

// Opens a static function and, inside it, the entry array that END_MESSAGE_MAP closes, so the two
// must be used as a pair with nothing but entry macros between them. The aliases let the thunks
// and the base link name the classes without repeating them; ThisClass stays unused in a map with
// no entries, hence maybe_unused.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                      \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
  const AFX_MSGMAP* PASCAL theClass::GetThisMessageMap() {                          \
    using ThisClass [[maybe_unused]] = theClass;                                    \
    using TheBaseClass [[maybe_unused]] = baseClass;                                \
    static const AFX_MSGMAP_ENTRY _messageEntries[] = {
// Adds the all-zero entry that ends the table. Its null pfn is what sets it apart: AfxKindMessage
// is also 0, and a registered entry also has nMessage 0, but both of those carry a thunk. The
// entry macros end in a comma, so this entry can follow them directly.
#define END_MESSAGE_MAP()                                                                       \
  { 0, 0, 0, 0, 0, nullptr, nullptr }                                                           \
  }                                                                                             \
  ;                                                                                             \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &_messageEntries[0]}; \
  return &messageMap;                                                                           \
  }

// The lambda captures nothing, so it converts to the plain function pointer AFX_MSG_THUNK. Being
// written inside a member function of the class, it may call protected handlers. The static_cast
// is unchecked and relies on the target being of the class whose map holds the entry, or derived
// from it. A body must not contain a comma outside parentheses, or the preprocessor would split it
// into two arguments.
#define AFX_THUNK(body)                                                                          \
  [](CCmdTarget* afxTarget, UINT afxMsg, WPARAM afxW, LPARAM afxL, LRESULT* afxResult) -> BOOL { \
    [[maybe_unused]] auto* afxThis = static_cast<ThisClass*>(afxTarget);                         \
    (void)afxMsg;                                                                                \
    (void)afxW;                                                                                  \
    (void)afxL;                                                                                  \
    (void)afxResult;                                                                             \
    body                                                                                         \
  }
// The outer parentheses are needed because a call binds tighter than ->*; without them the member
// pointer itself would be called.
#define AFX_CALL(fn) (afxThis->*(fn))

// Commands and control notifications.
#define ON_COMMAND(id, fn)                                                                                \
  { WM_COMMAND, 0, UINT(id), UINT(id), AfxKindCommand, AFX_THUNK(AFX_CALL(fn)(); return TRUE;), nullptr } \
  ,
// The handler receives the command id and its BOOL becomes the thunk's answer, so a handler that
// returns FALSE reports the command as not handled.
#define ON_COMMAND_EX(id, fn)                                                                                   \
  { WM_COMMAND, 0, UINT(id), UINT(id), AfxKindCommand, AFX_THUNK(return AFX_CALL(fn)(LOWORD(afxW));), nullptr } \
  ,
// One handler serves the whole inclusive range and learns from its argument which id was meant:
// with the range 100 to 104, a command from 102 calls fn(102). The id is the low word of wParam,
// since the high word carries the code.
#define ON_COMMAND_RANGE(id, idLast, fn)                                                                        \
  {                                                                                                             \
    WM_COMMAND, 0, UINT(id), UINT(idLast), AfxKindCommand, AFX_THUNK(AFX_CALL(fn)(LOWORD(afxW)); return TRUE;), \
        nullptr                                                                                                 \
  }                                                                                                             \
  ,
// The notification code must match as well as the id. The handler gets no arguments, so one that
// needs to know which control sent the message should use ON_CONTROL_RANGE.
#define ON_CONTROL(code, id, fn)                                                                                   \
  { WM_COMMAND, UINT(code), UINT(id), UINT(id), AfxKindCommand, AFX_THUNK(AFX_CALL(fn)(); return TRUE;), nullptr } \
  ,
// Like ON_COMMAND_RANGE, but for one given notification code from any control in the range.
#define ON_CONTROL_RANGE(code, id, idLast, fn)                       \
  {                                                                  \
    WM_COMMAND, UINT(code), UINT(id), UINT(idLast), AfxKindCommand,  \
        AFX_THUNK(AFX_CALL(fn)(LOWORD(afxW)); return TRUE;), nullptr \
  }                                                                  \
  ,
// BN_CLICKED is 0, the code ON_COMMAND stores too, so both macros produce equivalent entries for
// the same id. If a map holds both, the first one wins and the other handler isn't reached.
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_BN_DOUBLECLICKED(id, fn) ON_CONTROL(BN_DOUBLECLICKED, id, fn)
#define ON_BN_SETFOCUS(id, fn) ON_CONTROL(BN_SETFOCUS, id, fn)
#define ON_BN_KILLFOCUS(id, fn) ON_CONTROL(BN_KILLFOCUS, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_UPDATE(id, fn) ON_CONTROL(EN_UPDATE, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_MAXTEXT(id, fn) ON_CONTROL(EN_MAXTEXT, id, fn)
#define ON_EN_VSCROLL(id, fn) ON_CONTROL(EN_VSCROLL, id, fn)
#define ON_EN_HSCROLL(id, fn) ON_CONTROL(EN_HSCROLL, id, fn)
// Notification codes are unique only within one kind of control. CBN_SELCHANGE and LBN_SELCHANGE
// are both 1, so the id is what ties an entry to a combo box or a list box.
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_EDITCHANGE(id, fn) ON_CONTROL(CBN_EDITCHANGE, id, fn)
#define ON_CBN_EDITUPDATE(id, fn) ON_CONTROL(CBN_EDITUPDATE, id, fn)
#define ON_CBN_DROPDOWN(id, fn) ON_CONTROL(CBN_DROPDOWN, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
// Reports that the user accepted a choice, where ON_CBN_SELENDCANCEL reports that the choice was
// dropped. ON_CBN_SELCHANGE makes no such distinction.
#define ON_CBN_SELENDOK(id, fn) ON_CONTROL(CBN_SELENDOK, id, fn)
#define ON_CBN_SELENDCANCEL(id, fn) ON_CONTROL(CBN_SELENDCANCEL, id, fn)
#define ON_CBN_KILLFOCUS(id, fn) ON_CONTROL(CBN_KILLFOCUS, id, fn)
#define ON_CBN_SETFOCUS(id, fn) ON_CONTROL(CBN_SETFOCUS, id, fn)
#define ON_CBN_DBLCLK(id, fn) ON_CONTROL(CBN_DBLCLK, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
#define ON_LBN_DBLCLK(id, fn) ON_CONTROL(LBN_DBLCLK, id, fn)
#define ON_LBN_SETFOCUS(id, fn) ON_CONTROL(LBN_SETFOCUS, id, fn)
#define ON_LBN_KILLFOCUS(id, fn) ON_CONTROL(LBN_KILLFOCUS, id, fn)
#define ON_LBN_SELCANCEL(id, fn) ON_CONTROL(LBN_SELCANCEL, id, fn)
// STN_CLICKED is 0 like BN_CLICKED. A static control sends it only when it has the SS_NOTIFY
// style.
#define ON_STN_CLICKED(id, fn) ON_CONTROL(STN_CLICKED, id, fn)
#define ON_STN_DBLCLK(id, fn) ON_CONTROL(STN_DBLCLK, id, fn)
// The handler itself writes the message's result through its second argument, as the thunk doesn't
// set it. The NMHDR pointer is the start of a larger structure for many codes, which the handler
// casts to; it belongs to the sender and is valid only during the call.
#define ON_NOTIFY(code, id, fn)                                                                   \
  {                                                                                               \
    WM_NOTIFY, UINT(code), UINT(id), UINT(id), AfxKindNotify,                                     \
        AFX_THUNK(AFX_CALL(fn)(reinterpret_cast<NMHDR*>(afxL), afxResult); return TRUE;), nullptr \
  }                                                                                               \
  ,
// The id comes from the whole of wParam and not its low word, because WM_NOTIFY carries its code
// in the NMHDR and not in wParam.
#define ON_NOTIFY_RANGE(code, id, idLast, fn)                                                                 \
  {                                                                                                           \
    WM_NOTIFY, UINT(code), UINT(id), UINT(idLast), AfxKindNotify,                                             \
        AFX_THUNK(AFX_CALL(fn)(UINT(afxW), reinterpret_cast<NMHDR*>(afxL), afxResult); return TRUE;), nullptr \
  }                                                                                                           \
  ,
// Passes the id even though the entry matches just one, so the same handler can also serve
// ON_NOTIFY_EX_RANGE. The handler's BOOL says whether the notification was handled; the LRESULT is
// separate.
#define ON_NOTIFY_EX(code, id, fn)                                                                      \
  {                                                                                                     \
    WM_NOTIFY, UINT(code), UINT(id), UINT(id), AfxKindNotify,                                           \
        AFX_THUNK(return AFX_CALL(fn)(UINT(afxW), reinterpret_cast<NMHDR*>(afxL), afxResult);), nullptr \
  }                                                                                                     \
  ,
// Combines the inclusive id range with a handler that can decline by returning FALSE.
#define ON_NOTIFY_EX_RANGE(code, id, idLast, fn)                                                        \
  {                                                                                                     \
    WM_NOTIFY, UINT(code), UINT(id), UINT(idLast), AfxKindNotify,                                       \
        AFX_THUNK(return AFX_CALL(fn)(UINT(afxW), reinterpret_cast<NMHDR*>(afxL), afxResult);), nullptr \
  }                                                                                                     \
  ,

// Reflection: handled by the control itself.
#define ON_CONTROL_REFLECT(code, fn)                                                                        \
  { WM_COMMAND, UINT(code), 0, 0, AfxKindReflectCommand, AFX_THUNK(AFX_CALL(fn)(); return TRUE;), nullptr } \
  ,
// The handler's BOOL is the thunk's answer, so the control can look at its own notification and
// still report it as not handled by returning FALSE. ON_CONTROL_REFLECT claims it in any case.
#define ON_CONTROL_REFLECT_EX(code, fn)                                                               \
  { WM_COMMAND, UINT(code), 0, 0, AfxKindReflectCommand, AFX_THUNK(return AFX_CALL(fn)();), nullptr } \
  ,
// No id is stored or passed, because the control receiving the message is the one it is about.
#define ON_NOTIFY_REFLECT(code, fn)                                                               \
  {                                                                                               \
    WM_NOTIFY, UINT(code), 0, 0, AfxKindReflectNotify,                                            \
        AFX_THUNK(AFX_CALL(fn)(reinterpret_cast<NMHDR*>(afxL), afxResult); return TRUE;), nullptr \
  }                                                                                               \
  ,
// Gives the control a choice the plain form lacks: FALSE from the handler reports the notification
// as not handled, whatever was written to the result.
#define ON_NOTIFY_REFLECT_EX(code, fn)                                                      \
  {                                                                                         \
    WM_NOTIFY, UINT(code), 0, 0, AfxKindReflectNotify,                                      \
        AFX_THUNK(return AFX_CALL(fn)(reinterpret_cast<NMHDR*>(afxL), afxResult);), nullptr \
  }                                                                                         \
  ,
// A null brush from CtlColor means not handled, although *afxResult has by then been set to 0. The
// kind is worked out from the message number, so the thunk must be given the number without
// WM_REFLECT_BASE: WM_CTLCOLORSTATIC, 0x0138, minus WM_CTLCOLORMSGBOX, 0x0132, gives 6, which is
// CTLCOLOR_STATIC. CWnd declares no CtlColor, so the class using this has to provide one.
#define ON_WM_CTLCOLOR_REFLECT()                                                             \
  {                                                                                          \
    WM_CTLCOLOR, 0, 0, 0, AfxKindReflectMessage,                                             \
        AFX_THUNK(HBRUSH b = afxThis->CtlColor(CDC::FromHandle(reinterpret_cast<HDC>(afxW)), \
                                               UINT(afxMsg - WM_CTLCOLORMSGBOX));            \
                  *afxResult = reinterpret_cast<LRESULT>(b); return b != nullptr;),          \
        nullptr                                                                              \
  }                                                                                          \
  ,
// Calls HScroll(code, position) on the control, without the scroll bar pointer that OnHScroll
// gets, since the control is the scroll bar. The class using this has to provide HScroll; CWnd has
// none.
#define ON_WM_HSCROLL_REFLECT()                                                                                        \
  {                                                                                                                    \
    WM_HSCROLL, 0, 0, 0, AfxKindReflectMessage, AFX_THUNK(afxThis->HScroll(LOWORD(afxW), HIWORD(afxW)); return TRUE;), \
        nullptr                                                                                                        \
  }                                                                                                                    \
  ,
#define ON_WM_VSCROLL_REFLECT()                                                                                        \
  {                                                                                                                    \
    WM_VSCROLL, 0, 0, 0, AfxKindReflectMessage, AFX_THUNK(afxThis->VScroll(LOWORD(afxW), HIWORD(afxW)); return TRUE;), \
        nullptr                                                                                                        \
  }                                                                                                                    \
  ,

// Any message.
#define ON_MESSAGE(msg, fn)                                                                                       \
  { UINT(msg), 0, 0, 0, AfxKindMessage, AFX_THUNK(*afxResult = AFX_CALL(fn)(afxW, afxL); return TRUE;), nullptr } \
  ,
// Stores the variable's address, so var must be an lvalue with static lifetime, such as a global
// that receives the value of RegisterWindowMessage. nMessage stays 0 and plays no part in the
// match.
#define ON_REGISTERED_MESSAGE(var, fn)                                                                      \
  { 0, 0, 0, 0, AfxKindRegistered, AFX_THUNK(*afxResult = AFX_CALL(fn)(afxW, afxL); return TRUE;), &(var) } \
  ,

// Shared form of the fixed-message entries; the trailing comma is part of it. The ON_WM_ macros
// name the handler through afxThis, so ordinary name lookup picks the version declared in the
// class owning the map, or the inherited one if it declares none.
#define AFX_WM(msg, call) {UINT(msg), 0, 0, 0, AfxKindMessage, AFX_THUNK(call), nullptr},
// Usable only inside a thunk, since it reads afxL. The GET_ macros sign-extend each half, which
// screens left of or above the primary one need: a low word of 0xFFF6 becomes x = -10, where
// LOWORD would give 65526.
#define AFX_PT CPoint(GET_X_LPARAM(afxL), GET_Y_LPARAM(afxL))

// Window messages.
#define ON_WM_CREATE() \
  AFX_WM(WM_CREATE, *afxResult = afxThis->OnCreate(reinterpret_cast<LPCREATESTRUCT>(afxL)); return TRUE;)
#define ON_WM_DESTROY() AFX_WM(WM_DESTROY, afxThis->OnDestroy(); return TRUE;)
#define ON_WM_NCDESTROY() AFX_WM(WM_NCDESTROY, afxThis->OnNcDestroy(); return TRUE;)
#define ON_WM_CLOSE() AFX_WM(WM_CLOSE, afxThis->OnClose(); return TRUE;)
#define ON_WM_PAINT() AFX_WM(WM_PAINT, afxThis->OnPaint(); return TRUE;)
// Two different answers meet here: OnEraseBkgnd's BOOL becomes the message's result and tells the
// sender whether the background was erased, while the thunk's TRUE only says that a handler ran.
#define ON_WM_ERASEBKGND() \
  AFX_WM(WM_ERASEBKGND, *afxResult = afxThis->OnEraseBkgnd(CDC::FromHandle(reinterpret_cast<HDC>(afxW))); return TRUE;)
#define ON_WM_TIMER() AFX_WM(WM_TIMER, afxThis->OnTimer(UINT_PTR(afxW)); return TRUE;)
#define ON_WM_SIZE() \
  AFX_WM(WM_SIZE, afxThis->OnSize(UINT(afxW), short(LOWORD(afxL)), short(HIWORD(afxL))); return TRUE;)
// Both halves go through short so that positions left of or above the origin stay negative: 0xFFF8
// arrives as -8 and not as 65528.
#define ON_WM_MOVE() AFX_WM(WM_MOVE, afxThis->OnMove(short(LOWORD(afxL)), short(HIWORD(afxL))); return TRUE;)
#define ON_WM_SHOWWINDOW() AFX_WM(WM_SHOWWINDOW, afxThis->OnShowWindow(BOOL(afxW), UINT(afxL)); return TRUE;)
#define ON_WM_ENABLE() AFX_WM(WM_ENABLE, afxThis->OnEnable(BOOL(afxW)); return TRUE;)
// wParam is split: the low word is the activation state, the high word is nonzero when the window
// is minimized.
#define ON_WM_ACTIVATE()                                                                                        \
  AFX_WM(WM_ACTIVATE,                                                                                           \
         afxThis->OnActivate(LOWORD(afxW), CWnd::FromHandle(reinterpret_cast<HWND>(afxL)), BOOL(HIWORD(afxW))); \
         return TRUE;)
#define ON_WM_SETFOCUS() \
  AFX_WM(WM_SETFOCUS, afxThis->OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(afxW))); return TRUE;)
#define ON_WM_KILLFOCUS() \
  AFX_WM(WM_KILLFOCUS, afxThis->OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(afxW))); return TRUE;)
// lParam isn't a point here: its low word is the hit-test code and its high word the mouse message
// that caused the request.
#define ON_WM_SETCURSOR()                                                                                              \
  AFX_WM(WM_SETCURSOR, *afxResult = afxThis->OnSetCursor(CWnd::FromHandle(reinterpret_cast<HWND>(afxW)), LOWORD(afxL), \
                                                         HIWORD(afxL));                                                \
         return TRUE;)
// The point is in screen coordinates, unlike the one given to OnMouseMove and the button handlers,
// so convert it with ScreenToClient before comparing it with client rectangles.
#define ON_WM_NCHITTEST() AFX_WM(WM_NCHITTEST, *afxResult = afxThis->OnNcHitTest(AFX_PT); return TRUE;)
#define ON_WM_GETDLGCODE() AFX_WM(WM_GETDLGCODE, *afxResult = afxThis->OnGetDlgCode(); return TRUE;)
#define ON_WM_MOUSEMOVE() AFX_WM(WM_MOUSEMOVE, afxThis->OnMouseMove(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_LBUTTONDOWN() AFX_WM(WM_LBUTTONDOWN, afxThis->OnLButtonDown(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_LBUTTONUP() AFX_WM(WM_LBUTTONUP, afxThis->OnLButtonUp(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_LBUTTONDBLCLK() AFX_WM(WM_LBUTTONDBLCLK, afxThis->OnLButtonDblClk(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_RBUTTONDOWN() AFX_WM(WM_RBUTTONDOWN, afxThis->OnRButtonDown(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_RBUTTONUP() AFX_WM(WM_RBUTTONUP, afxThis->OnRButtonUp(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_RBUTTONDBLCLK() AFX_WM(WM_RBUTTONDBLCLK, afxThis->OnRButtonDblClk(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_MBUTTONDOWN() AFX_WM(WM_MBUTTONDOWN, afxThis->OnMButtonDown(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_MBUTTONUP() AFX_WM(WM_MBUTTONUP, afxThis->OnMButtonUp(UINT(afxW), AFX_PT); return TRUE;)
// The delta is the signed high word of wParam: 0xFF88 becomes -120, one notch towards the user.
// Without the cast to short it would read as 65416. The point is in screen coordinates.
#define ON_WM_MOUSEWHEEL() \
  AFX_WM(WM_MOUSEWHEEL, *afxResult = afxThis->OnMouseWheel(LOWORD(afxW), short(HIWORD(afxW)), AFX_PT); return TRUE;)
#define ON_WM_MOUSEHWHEEL() \
  AFX_WM(WM_MOUSEHWHEEL, afxThis->OnMouseHWheel(LOWORD(afxW), short(HIWORD(afxW)), AFX_PT); return TRUE;)
#define ON_WM_MOUSELEAVE() AFX_WM(WM_MOUSELEAVE, afxThis->OnMouseLeave(); return TRUE;)
// For the non-client mouse messages wParam is a hit-test code and not a set of key flags, and the
// point is in screen coordinates.
#define ON_WM_NCMOUSEMOVE() AFX_WM(WM_NCMOUSEMOVE, afxThis->OnNcMouseMove(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_NCLBUTTONDOWN() AFX_WM(WM_NCLBUTTONDOWN, afxThis->OnNcLButtonDown(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_NCRBUTTONDOWN() AFX_WM(WM_NCRBUTTONDOWN, afxThis->OnNcRButtonDown(UINT(afxW), AFX_PT); return TRUE;)
#define ON_WM_NCMBUTTONDOWN() AFX_WM(WM_NCMBUTTONDOWN, afxThis->OnNcMButtonDown(UINT(afxW), AFX_PT); return TRUE;)
// The flags argument is the high word of lParam, so bit numbers drop by 16: the previous key
// state, bit 30 of lParam, is tested as 0x4000 in flags.
#define ON_WM_KEYDOWN() AFX_WM(WM_KEYDOWN, afxThis->OnKeyDown(UINT(afxW), LOWORD(afxL), HIWORD(afxL)); return TRUE;)
#define ON_WM_KEYUP() AFX_WM(WM_KEYUP, afxThis->OnKeyUp(UINT(afxW), LOWORD(afxL), HIWORD(afxL)); return TRUE;)
#define ON_WM_CHAR() AFX_WM(WM_CHAR, afxThis->OnChar(UINT(afxW), LOWORD(afxL), HIWORD(afxL)); return TRUE;)
#define ON_WM_SYSKEYDOWN() \
  AFX_WM(WM_SYSKEYDOWN, afxThis->OnSysKeyDown(UINT(afxW), LOWORD(afxL), HIWORD(afxL)); return TRUE;)
// The position is just 16 bits wide, so 70000 would arrive as 4464. Handlers for larger ranges
// should read the position with GetScrollInfo.
#define ON_WM_HSCROLL()                                                                                     \
  AFX_WM(WM_HSCROLL,                                                                                        \
         afxThis->OnHScroll(LOWORD(afxW), HIWORD(afxW),                                                     \
                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(afxL)))); \
         return TRUE;)
#define ON_WM_VSCROLL()                                                                                     \
  AFX_WM(WM_VSCROLL,                                                                                        \
         afxThis->OnVScroll(LOWORD(afxW), HIWORD(afxW),                                                     \
                            reinterpret_cast<CScrollBar*>(CWnd::FromHandle(reinterpret_cast<HWND>(afxL)))); \
         return TRUE;)
// The window passed is the one gaining the capture, not the one losing it.
#define ON_WM_CAPTURECHANGED() \
  AFX_WM(WM_CAPTURECHANGED, afxThis->OnCaptureChanged(CWnd::FromHandle(reinterpret_cast<HWND>(afxL))); return TRUE;)
// A menu asked for from the keyboard comes with lParam -1, which AFX_PT turns into the point (-1,
// -1). Handlers have to pick a place of their own in that case.
#define ON_WM_CONTEXTMENU() \
  AFX_WM(WM_CONTEXTMENU, afxThis->OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(afxW)), AFX_PT); return TRUE;)
// The id is passed on unmasked. The system uses its low four bits, so compare id & 0xFFF0 with the
// SC_ constants: 0xF012, sent when a caption is dragged, then matches SC_MOVE, 0xF010.
#define ON_WM_SYSCOMMAND() AFX_WM(WM_SYSCOMMAND, afxThis->OnSysCommand(UINT(afxW), afxL); return TRUE;)
// The handler changes the sender's structure in place; that is how its answer gets back, as no
// result is written here.
#define ON_WM_GETMINMAXINFO() \
  AFX_WM(WM_GETMINMAXINFO, afxThis->OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(afxL)); return TRUE;)
#define ON_WM_WINDOWPOSCHANGED() \
  AFX_WM(WM_WINDOWPOSCHANGED, afxThis->OnWindowPosChanged(reinterpret_cast<WINDOWPOS*>(afxL)); return TRUE;)
#define ON_WM_CANCELMODE() AFX_WM(WM_CANCELMODE, afxThis->OnCancelMode(); return TRUE;)
// OnDrawItem returns nothing, so the thunk itself sets the result to TRUE, which tells the sender
// that the item was drawn.
#define ON_WM_DRAWITEM()                                                                                           \
  AFX_WM(WM_DRAWITEM, afxThis->OnDrawItem(int(afxW), reinterpret_cast<LPDRAWITEMSTRUCT>(afxL)); *afxResult = TRUE; \
         return TRUE;)
// The handler answers by filling in the size fields of the structure; the thunk then reports TRUE.
#define ON_WM_MEASUREITEM()                                                                              \
  AFX_WM(WM_MEASUREITEM, afxThis->OnMeasureItem(int(afxW), reinterpret_cast<LPMEASUREITEMSTRUCT>(afxL)); \
         *afxResult = TRUE; return TRUE;)
// All WM_CTLCOLOR* messages come to OnCtlColor with the kind (CTLCOLOR_*).
#define ON_WM_CTLCOLOR()                                                                                            \
  {                                                                                                                 \
    WM_CTLCOLOR, 0, 0, 0, AfxKindMessage,                                                                           \
        AFX_THUNK(*afxResult = reinterpret_cast<LRESULT>(afxThis->OnCtlColor(                                       \
                      CDC::FromHandle(reinterpret_cast<HDC>(afxW)), CWnd::FromHandle(reinterpret_cast<HWND>(afxL)), \
                      UINT(afxMsg - WM_CTLCOLORMSGBOX)));                                                           \
                  return TRUE;),                                                                                    \
        nullptr                                                                                                     \
  }                                                                                                                 \
  ,

// Root of the message-map chain. It can dispatch commands and has no window of its own, so a class
// without an HWND can have command entries too.
class CCmdTarget : public CObject {
  DECLARE_DYNAMIC(CCmdTarget)
 public:
  CCmdTarget() = default;
  virtual ~CCmdTarget() = default;
  // Copying is ruled out for the whole hierarchy. For CWnd a copy would mean two objects claiming
  // the same window handle.
  CCmdTarget(const CCmdTarget&) = delete;
  CCmdTarget& operator=(const CCmdTarget&) = delete;

  // Runs the first command entry for (id, code) in the map chain.
  virtual BOOL OnCmdMsg(UINT id, int code, WPARAM wParam, LPARAM lParam);

 protected:
  // The end of the chain: the maps of directly derived classes take this function's address as
  // their base link.
  static const AFX_MSGMAP* PASCAL GetThisMessageMap();
  // Virtual so that a lookup started in a base class method still begins with the map of the
  // object's real class.
  virtual const AFX_MSGMAP* GetMessageMap() const;
  // The first entry in the map chain that matches; null when none does.
  const AFX_MSGMAP_ENTRY* FindEntry(UINT kind, UINT msg, UINT code, UINT id) const;
};

class CWnd : public CCmdTarget {
  DECLARE_DYNCREATE(CWnd)
 public:
  CWnd();
  explicit CWnd(HWND hwnd);
  ~CWnd() override;

  // Null while no window is attached. It is public and can be read directly, but assigning to it
  // bypasses Attach and Detach and so the handle map behind FromHandle.
  HWND m_hWnd = nullptr;
  WNDPROC m_pfnSuper = nullptr;

  // Lets a CWnd be passed straight to the global window functions.
  operator HWND() const { return GetSafeHwnd(); }
  // Callable on a null object, as in the class library (a common idiom:
  // pWnd->GetSafeHwnd() where pWnd may be null). The empty asm statement
  // keeps the compiler from assuming `this` is not null.
  HWND GetSafeHwnd() const {
    // A named copy is needed because the asm operand has to be a variable that can be written to,
    // which `this` is not.
    const CWnd* self = this;
    // The "+r" constraint declares self as both read and changed, so the compiler can no longer
    // link its value to `this` and has to keep the null test below. No instruction is emitted.
    asm("" : "+r"(self));
    // Null covers two cases the caller can't tell apart: no object, and an object without a
    // window.
    return self ? self->m_hWnd : nullptr;
  }
  // Compares windows, not objects: two wrappers for one handle are equal, and so are two wrappers
  // that both have no window.
  bool operator==(const CWnd& other) const { return m_hWnd == other.m_hWnd; }

  // Handle map.
  static CWnd* FromHandle(HWND hwnd);
  static CWnd* FromHandlePermanent(HWND hwnd);
  // Don't keep a pointer from FromHandle in a member across this call; store the HWND and look it
  // up again.
  static void DeleteTempMap();
  BOOL Attach(HWND hwnd);
  HWND Detach();
  BOOL SubclassWindow(HWND hwnd);
  BOOL SubclassDlgItem(UINT id, CWnd* parent);
  HWND UnsubclassWindow();

  // Creation.
  virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
  virtual BOOL Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id,
                      void* context = nullptr);
  // Overriding just one of the two CreateEx overloads in a derived class hides the other there
  // unless it is brought back with a using declaration. Default arguments of virtual functions
  // follow the static type of the caller, so overrides should repeat the same ones.
  virtual BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent,
                        UINT id, LPVOID param = nullptr);
  // Takes a position and size where the other overload takes edges. idOrMenu is the child id cast
  // to HMENU for a child window and a menu handle otherwise.
  BOOL CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
  virtual BOOL DestroyWindow();
  virtual void PreSubclassWindow() {}
  // This default frees nothing, so an object made with new that should go away with its window
  // needs an override that deletes it.
  virtual void PostNcDestroy() {}

  // Message processing.
  virtual LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  // TRUE means handled, with the answer in *result; this keeps a handled message whose answer is 0
  // distinct from one nobody took.
  virtual BOOL OnWndMsg(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
  // Has a result pointer where OnCommand has none, because senders of WM_NOTIFY read the returned
  // value for many codes.
  virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  BOOL ReflectChildNotify(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL PreTranslateMessage(MSG* msg);
  // Offers a message to PreTranslateMessage of the window and its parents up
  // to (and including) `top`.
  static BOOL WalkPreTranslateTree(HWND top, MSG* msg);
  LRESULT Default();
  static const MSG* GetCurrentMessage();

  // Data exchange.
  virtual void DoDataExchange(CDataExchange* /*dx*/) {}
  // TRUE moves values from the controls into the members and validates them; FALSE goes the other
  // way and overwrites what the user typed. Both directions run through DoDataExchange.
  BOOL UpdateData(BOOL saveAndValidate = TRUE);

  // Messages.
  LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    // Uses the ANSI entry point, so text pointers in wParam or lParam are taken as narrow strings.
    // Call ::SendMessageW directly for wide text.
    return ::SendMessageA(m_hWnd, msg, wParam, lParam);
  }
  // Returns before the message is handled, so a pointer passed in lParam must stay valid after the
  // caller has returned. Posting the address of a local variable breaks this.
  BOOL PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::PostMessageA(m_hWnd, msg, wParam, lParam);
  }
  void SendMessageToDescendants(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0, BOOL deep = TRUE);

  // Text.
  void SetWindowText(LPCSTR text) { ::SetWindowTextA(m_hWnd, text); }
  // Together with the narrow overload this makes a bare nullptr ambiguous; cast it to the wanted
  // string type.
  void SetWindowText(LPCWSTR text) { ::SetWindowTextW(m_hWnd, text); }
  // size counts the terminating null, so a buffer of 8 receives at most 7 characters.
  int GetWindowText(LPSTR buffer, int size) const { return ::GetWindowTextA(m_hWnd, buffer, size); }
  void GetWindowText(CStringA& text) const;
  void GetWindowText(CStringW& text) const;
  // The terminating null isn't counted, so a buffer for GetWindowText needs this length plus one.
  int GetWindowTextLength() const { return ::GetWindowTextLengthA(m_hWnd); }
  void SetFont(CFont* font, BOOL redraw = TRUE);
  CFont* GetFont() const;

  // Dialog items.
  CWnd* GetDlgItem(int id) const;
  // Gives the raw handle without creating a wrapper object. out is written without a check and
  // must not be null.
  void GetDlgItem(int id, HWND* out) const { *out = ::GetDlgItem(m_hWnd, id); }
  int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
  // Returns the previous id, not a success flag.
  int SetDlgCtrlID(int id) { return int(::SetWindowLongPtrW(m_hWnd, GWLP_ID, id)); }
  void SetDlgItemText(int id, LPCSTR text) { ::SetDlgItemTextA(m_hWnd, id, text); }
  void SetDlgItemText(int id, LPCWSTR text) { ::SetDlgItemTextW(m_hWnd, id, text); }
  int GetDlgItemText(int id, LPSTR buffer, int size) const { return int(::GetDlgItemTextA(m_hWnd, id, buffer, size)); }
  int GetDlgItemText(int id, CStringA& text) const;
  int GetDlgItemText(int id, CStringW& text) const;
  // isSigned decides how the bits are shown: 0xFFFFFFFB appears as -5 with TRUE and as 4294967291
  // with FALSE.
  void SetDlgItemInt(int id, UINT value, BOOL isSigned = TRUE) { ::SetDlgItemInt(m_hWnd, id, value, isSigned); }
  // A return of 0 may be the number zero or text that isn't a number; pass translated to tell them
  // apart.
  UINT GetDlgItemInt(int id, BOOL* translated = nullptr, BOOL isSigned = TRUE) const {
    return ::GetDlgItemInt(m_hWnd, id, translated, isSigned);
  }
  void CheckDlgButton(int id, UINT check) { ::CheckDlgButton(m_hWnd, id, check); }
  UINT IsDlgButtonChecked(int id) const { return ::IsDlgButtonChecked(m_hWnd, id); }
  // The range is inclusive and relies on the ids being consecutive: (10, 12, 11) checks 11 and
  // clears 10 and 12.
  void CheckRadioButton(int first, int last, int check) { ::CheckRadioButton(m_hWnd, first, last, check); }
  int GetCheckedRadioButton(int first, int last) const;
  LRESULT SendDlgItemMessage(int id, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0) const {
    return ::SendDlgItemMessageA(m_hWnd, id, msg, wParam, lParam);
  }
  CWnd* GetNextDlgTabItem(CWnd* control, BOOL previous = FALSE) const;
  CWnd* GetNextDlgGroupItem(CWnd* control, BOOL previous = FALSE) const;

  // State and geometry.
  BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
  BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
  // The result describes the earlier state, nonzero if the window was disabled before, and says
  // nothing about success.
  BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
  BOOL IsWindowEnabled() const { return ::IsWindowEnabled(m_hWnd); }
  BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
  BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
  // A null wnd gives FALSE instead of being dereferenced. Indirect descendants count as children
  // too.
  BOOL IsChild(const CWnd* wnd) const { return wnd && ::IsChild(m_hWnd, wnd->m_hWnd); }
  // The value is read as a pointer-sized integer, but a style is 32 bits wide, so the cast loses
  // nothing.
  DWORD GetStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_STYLE)); }
  DWORD GetExStyle() const { return DWORD(::GetWindowLongPtrW(m_hWnd, GWL_EXSTYLE)); }
  BOOL ModifyStyle(DWORD remove, DWORD add, UINT flags = 0);
  BOOL ModifyStyleEx(DWORD remove, DWORD add, UINT flags = 0);
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, x, y, width, height, repaint);
  }
  // Turns edges into a size: {10, 20, 110, 70} places the window at (10, 20) with a width of 100
  // and a height of 50.
  void MoveWindow(LPCRECT rect, BOOL repaint = TRUE) {
    ::MoveWindow(m_hWnd, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, repaint);
  }
  // A null after becomes a null handle, which equals HWND_TOP, so the window moves to the top of
  // the z-order unless flags contains SWP_NOZORDER.
  BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags) {
    return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
  }
  void GetWindowRect(LPRECT rect) const { ::GetWindowRect(m_hWnd, rect); }
  // The caller must set placement->length to the structure's size first.
  BOOL GetWindowPlacement(WINDOWPLACEMENT* placement) const { return ::GetWindowPlacement(m_hWnd, placement); }
  BOOL SetWindowPlacement(const WINDOWPLACEMENT* placement) { return ::SetWindowPlacement(m_hWnd, placement); }
  void GetClientRect(LPRECT rect) const { ::GetClientRect(m_hWnd, rect); }
  void ClientToScreen(LPPOINT point) const { ::ClientToScreen(m_hWnd, point); }
  void ClientToScreen(LPRECT rect) const;
  void ScreenToClient(LPPOINT point) const { ::ScreenToClient(m_hWnd, point); }
  void ScreenToClient(LPRECT rect) const;
  // A null destination means screen coordinates.
  void MapWindowPoints(CWnd* to, LPPOINT points, UINT count) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, points, count);
  }
  // Treats the RECT as two consecutive POINTs, left/top and right/bottom, hence the count of 2.
  void MapWindowPoints(CWnd* to, LPRECT rect) const {
    ::MapWindowPoints(m_hWnd, to ? to->m_hWnd : nullptr, reinterpret_cast<POINT*>(rect), 2);
  }
  void CenterWindow(CWnd* alternateOwner = nullptr);
  void BringWindowToTop() { ::BringWindowToTop(m_hWnd); }

  // Painting.
  void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
  // A null rect stands for the whole client area, which is what Invalidate passes.
  void InvalidateRect(LPCRECT rect, BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, rect, erase); }
  void ValidateRect(LPCRECT rect) { ::ValidateRect(m_hWnd, rect); }
  void UpdateWindow() { ::UpdateWindow(m_hWnd); }
  BOOL RedrawWindow(LPCRECT rect = nullptr, CRgn* region = nullptr,
                    UINT flags = RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
  BOOL GetUpdateRect(LPRECT rect, BOOL erase = FALSE) { return ::GetUpdateRect(m_hWnd, rect, erase); }
  // Switching redraw back on doesn't repaint what changed in the meantime, so follow
  // SetRedraw(TRUE) with Invalidate.
  void SetRedraw(BOOL redraw = TRUE) { SendMessage(WM_SETREDRAW, redraw, 0); }
  CDC* GetDC();
  CDC* GetWindowDC();
  // Counterpart of GetDC and GetWindowDC: call it on the same window once the drawing is done.
  int ReleaseDC(CDC* dc);
  CDC* BeginPaint(LPPAINTSTRUCT paint);
  // Must be given the structure that BeginPaint filled in, once for each BeginPaint.
  void EndPaint(LPPAINTSTRUCT paint);

  // Scrolling.
  BOOL SetScrollInfo(int bar, LPSCROLLINFO info, BOOL redraw = TRUE) {
    // The global function returns the thumb position, for which 0 is a normal value. The || TRUE
    // keeps position 0 from looking like a failure, and so the result carries no information.
    return ::SetScrollInfo(m_hWnd, bar, info, redraw) != 0 || TRUE;
  }
  BOOL GetScrollInfo(int bar, LPSCROLLINFO info, UINT mask = SIF_ALL) const;
  // Returns the previous position, so 0 doesn't necessarily mean failure.
  int SetScrollPos(int bar, int pos, BOOL redraw = TRUE) { return ::SetScrollPos(m_hWnd, bar, pos, redraw); }
  int GetScrollPos(int bar) const { return ::GetScrollPos(m_hWnd, bar); }
  void SetScrollRange(int bar, int minPos, int maxPos, BOOL redraw = TRUE) {
    ::SetScrollRange(m_hWnd, bar, minPos, maxPos, redraw);
  }
  void GetScrollRange(int bar, int* minPos, int* maxPos) const { ::GetScrollRange(m_hWnd, bar, minPos, maxPos); }
  int GetScrollLimit(int bar);
  void ShowScrollBar(UINT bar, BOOL show = TRUE) { ::ShowScrollBar(m_hWnd, int(bar), show); }
  BOOL EnableScrollBarCtrl(int bar, BOOL enable = TRUE) {
    // The BOOL acts on both arrows at once; a single arrow can't be disabled through this method.
    return ::EnableScrollBar(m_hWnd, UINT(bar), enable ? ESB_ENABLE_BOTH : ESB_DISABLE_BOTH);
  }
  void ScrollWindow(int dx, int dy, LPCRECT rect = nullptr, LPCRECT clip = nullptr) {
    ::ScrollWindow(m_hWnd, dx, dy, rect, clip);
  }

  // Focus, capture, timers.
  CWnd* SetFocus();
  static CWnd* GetFocus();
  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetActiveWindow();
  static CWnd* GetActiveWindow();
  BOOL SetForegroundWindow() { return ::SetForegroundWindow(m_hWnd); }
  static CWnd* GetForegroundWindow();
  // Without a proc the timer arrives as WM_TIMER and reaches OnTimer through an ON_WM_TIMER entry;
  // with one, the callback is run instead. A return of 0 means that no timer was set.
  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, elapse, proc); }
  BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }

  // Relations.
  CWnd* GetParent() const;
  CWnd* SetParent(CWnd* parent);
  CWnd* GetOwner() const;
  CWnd* GetTopLevelParent() const;
  CWnd* GetWindow(UINT cmd) const;
  static CWnd* GetDesktopWindow();
  static CWnd* FindWindow(LPCSTR className, LPCSTR windowName);
  static CWnd* GetSafeOwner(CWnd* parent = nullptr, HWND* topLevel = nullptr);

  int MessageBox(LPCSTR text, LPCSTR caption = nullptr, UINT type = MB_OK);
  // big goes straight into wParam, which works because ICON_BIG is 1 and ICON_SMALL is 0; pass
  // exactly TRUE or FALSE. The previous icon is returned and isn't destroyed here.
  HICON SetIcon(HICON icon, BOOL big) {
    return reinterpret_cast<HICON>(SendMessage(WM_SETICON, big, reinterpret_cast<LPARAM>(icon)));
  }

  // Message handlers (defaults pass the message on to the window's own
  // processing; control colours, drawing and scrolling go to the control
  // first, which may handle them itself).
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  // These handlers aren't virtual. A derived class that declares its own version only hides this
  // one, and the version is called for messages only if the class's map has the matching ON_WM_
  // entry.
  afx_msg void OnDestroy();
  afx_msg void OnNcDestroy();
  afx_msg void OnClose();
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnTimer(UINT_PTR id);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnShowWindow(BOOL show, UINT status);
  afx_msg void OnEnable(BOOL enable);
  afx_msg void OnActivate(UINT state, CWnd* other, BOOL minimized);
  afx_msg void OnSetFocus(CWnd* old);
  afx_msg void OnKillFocus(CWnd* next);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnRButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnMButtonDown(UINT flags, CPoint point);
  afx_msg void OnMButtonUp(UINT flags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg void OnMouseHWheel(UINT flags, short delta, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnNcMouseMove(UINT hitTest, CPoint point);
  afx_msg void OnNcLButtonDown(UINT hitTest, CPoint point);
  afx_msg void OnNcRButtonDown(UINT hitTest, CPoint point);
  afx_msg void OnNcMButtonDown(UINT hitTest, CPoint point);
  afx_msg void OnKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnKeyUp(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnChar(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnSysKeyDown(UINT ch, UINT repeat, UINT flags);
  afx_msg void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnCaptureChanged(CWnd* wnd);
  afx_msg void OnContextMenu(CWnd* wnd, CPoint point);
  afx_msg void OnSysCommand(UINT id, LPARAM lParam);
  afx_msg void OnGetMinMaxInfo(MINMAXINFO* info);
  afx_msg void OnWindowPosChanged(WINDOWPOS* pos);
  afx_msg void OnCancelMode();
  // The returned brush is used by the sender after the handler has ended, so it must outlive the
  // call; a brush owned by a local object would already be gone.
  afx_msg HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
  afx_msg void OnDrawItem(int id, LPDRAWITEMSTRUCT item);
  afx_msg void OnMeasureItem(int id, LPMEASUREITEMSTRUCT item);

 protected:
  DECLARE_MESSAGE_MAP()

  friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// A free function and not a member, because a WNDPROC has no place for an object pointer; the
// object has to be found from hwnd.
LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// The window procedure of windows the class library owns.
inline WNDPROC AfxGetAfxWndProc() { return &AfxWndProc; }

// The class library's exception for a failed data exchange.
class CUserException {
 public:
  virtual ~CUserException() = default;
  // Frees nothing, so handlers that end with Delete() compile and run, and ownership of the
  // exception object stays where it was.
  void Delete() {}
};

// The main window that modal dialogs and message boxes are shown over when
// no parent is given (the host's window in the plug-in).
CWnd* AfxGetMainWnd();
void AfxSetMainWnd(CWnd* wnd);

// A message box with the application's caption, answered by the responder.
int AfxMessageBox(LPCSTR text, UINT type = MB_OK, UINT helpId = 0);
int AfxMessageBox(LPCWSTR text, UINT type = MB_OK, UINT helpId = 0);
// The caption of AfxMessageBox ("Folinar" unless set).
void AfxSetAppName(LPCSTR name);
LPCSTR AfxGetAppName();
