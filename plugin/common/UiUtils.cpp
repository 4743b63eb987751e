// The window and control parts of the shared system utilities.
#include <algorithm>
#include <cstring>
#include <vector>

#include "common/HostOwners.h"
#include "common/SystemUtils.h"
#include "mfc/Dialog.h"
#include "mfc/Wnd.h"
#include "win/WinUser.h"

// Wraps the host application's calls and the window messages behind the plug-in's dialogs: page
// view, progress, combo boxes, lists, trees, rich edits, fonts and the open dialog. The controls
// hold nearly all the state, so most functions send a few messages and return. Whole-text and
// range changes to a rich edit meet in ReplaceRange, which puts the user's selection back. Both
// progress setters for a value end in SetHostProgressValueCheckCancel, whose cancellation is
// raised with the one error code that IsUserCancel later compares against.
BOOL PumpPendingMessages(HWND window) {
  const int kLimit = 1000;
  int dispatched = win::PumpMessages(window, kLimit, /*deferCommands=*/true);
  // True means the limit stopped the pumping, so messages may still wait: 1000 dispatched answers
  // true, 999 answers false.
  return dispatched >= kLimit;
}

void MinimizeHostWindow() {
  if (HWND host = FindWindowA("AcrobatSDIWIndow", nullptr)) ShowWindow(host, SW_MINIMIZE);
}

void SetToolButtonLabel(AVToolButton button, ASText label) { AVToolButtonSetLabelText(button, label, 0); }

// A null rect only turns the page. A negative page, or no active document, leaves everything as it
// was.
void GoToPageAndSelectArea(int page, const ASFixedRect* rect) {
  if (page < 0) return;
  AVDoc doc = AVAppGetActiveDoc();
  if (!doc) return;
  AVPageView view = nullptr;
  DURING
    view = AVDocGetPageView(doc);
    AVPageViewBeginOperation(view);
    AVPageViewGoTo(view, page);
    if (rect) {
      AVDocSetSelection(doc, ASAtomFromString("Bitmap"), const_cast<ASFixedRect*>(rect), true);
      AVDevRect device;
      // The conversion must follow the page turn, because device coordinates depend on the page
      // and position the view is showing.
      AVPageViewRectToDevice(view, rect, &device);
      AVPageViewScrollToRect(view, &device, true, true, 40);
    }
    AVPageViewEndOperation(view);
    HANDLER
    // The operation is closed on every path.
    if (view) AVPageViewEndOperation(view);
  END_HANDLER
  PumpPendingMessages(nullptr);
}

const char kUserCancelText[] = "Processing has been canceled by user.";

// The first call registers the text and later calls return the same code; a fresh registration
// each time would break the comparison in IsUserCancel.
ASErrorCode UserCancelError() {
  // One registration serves every cancellation of the process.
  static const ASErrorCode cancelError = ASRegisterErrorString(1, kUserCancelText);
  return cancelError;
}

// Zero is ruled out first, so "no error" is never taken for a cancellation. The host's own cancel
// code counts as well as ours.
bool IsUserCancel(ASErrorCode error) { return error != 0 && (error == UserCancelError() || error == genErrCancelled); }

void SetHostProgressDurationAndText(ProgressMonitor monitor, ASInt32 duration, const char16_t* text,
                                    void* monitorData) {
  if (!monitor) return;
  if (monitor->setDuration) monitor->setDuration(duration, monitorData);
  if (monitor->setText) {
    // The host text belongs to this local until the block ends, so it outlasts the setText call.
    HostTextOwner hostText(ASTextFromUnicode(reinterpret_cast<const ASUTF16Val*>(text), kUTF16HostEndian));
    monitor->setText(hostText.get(), monitorData);
  }
}

// Without a cancel callback nothing is raised here, but waiting paint and mouse messages are still
// dispatched.
void SetHostProgressValue(ProgressMonitor monitor, ASInt32 value, void* monitorData) {
  SetHostProgressValueCheckCancel(monitor, value, monitorData, nullptr, nullptr);
}

void SetHostProgressValueCheckCancel(ProgressMonitor monitor, ASInt32 value, void* monitorData,
                                     HostCancelProc cancelProc, void* cancelData) {
  if (!monitor) return;
  if (monitor->setCurrValue) monitor->setCurrValue(value, monitorData);
  // ASRaise does not return: control jumps to the nearest handler, so a caller that passes
  // cancelProc needs one, and the message loops below are skipped.
  if (cancelProc && cancelProc(cancelData)) ASRaise(UserCancelError());
  MSG msg;
  // At most 11 paint and then 11 mouse messages are handled per call, so a steady stream cannot
  // hold up the work. Keyboard and command messages are not fetched here.
  for (int i = 0; i < 11 && PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) DispatchMessageW(&msg);
  for (int i = 0; i < 11 && PeekMessageW(&msg, nullptr, WM_MOUSEMOVE, WM_MOUSEHWHEEL, PM_REMOVE); ++i)
    DispatchMessageW(&msg);
}

// ---------------------------------------------------------------------------
// Combo boxes, lists and trees

void AddComboBoxItem(HWND combo, const char* text, DWORD_PTR value) {
  // The answer is the index where the item landed, which in a sorted combo need not be the last. A
  // negative one means the add failed, and then no value is attached.
  LRESULT index = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : ""));
  if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
}

void AddComboBoxItem(HWND combo, const char16_t* text, DWORD_PTR value) {
  LRESULT index = SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text ? text : u""));
  if (index >= 0) SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
}

DWORD_PTR GetComboSelItemData(HWND combo, DWORD_PTR defaultValue) {
  LRESULT index = SendMessageA(combo, CB_GETCURSEL, 0, 0);
  if (index < 0) return defaultValue;
  return static_cast<DWORD_PTR>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(index), 0));
}

// The first item with the value wins. Without a match the first item is selected and false
// returned, so the earlier selection does not linger.
bool SelectComboItemByData(HWND combo, DWORD_PTR value) {
  LRESULT count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    if (static_cast<DWORD_PTR>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)) == value) {
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(i), 0);
      return true;
    }
  }
  SendMessageA(combo, CB_SETCURSEL, 0, 0);
  return false;
}

// Subitem 0 is the item's own label and further columns count from 1. Null text empties the cell.
void SetListItemText(HWND list, int item, int subItem, const char16_t* text) {
  LVITEMW lvi;
  lvi.mask = LVIF_TEXT;
  lvi.iItem = item;
  lvi.iSubItem = subItem;
  lvi.pszText = const_cast<char16_t*>(text ? text : u"");
  SendMessageW(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&lvi));
}

int SelectListItem(HWND list, int item) {
  SendMessageW(list, LVM_ENSUREVISIBLE, static_cast<WPARAM>(item), FALSE);
  SetFocus(list);
  LVITEMW clear;
  clear.stateMask = LVIS_SELECTED;
  clear.state = 0;
  // Index -1 addresses every item, so the old selection is cleared before the one item is
  // selected.
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
  LVITEMW select;
  select.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  select.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&select));
  // The selection mark is where a Shift selection starts; moving it makes the next one extend from
  // this item.
  SendMessageW(list, LVM_SETSELECTIONMARK, 0, item);
  return item;
}

void SetTreeItemText(HWND tree, HTREEITEM item, const char16_t* text) {
  TVITEMW tvi;
  tvi.mask = TVIF_TEXT;
  tvi.hItem = item;
  tvi.pszText = const_cast<char16_t*>(text ? text : u"");
  SendMessageW(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tvi));
}

// ---------------------------------------------------------------------------
// Rich edit controls

void GetRichEditText(HWND richEdit, CStringW& text) {
  // The length is asked first to size the buffer, and both requests name the same code page so
  // that count and copy agree.
  GETTEXTLENGTHEX lengthInfo;
  lengthInfo.flags = GTL_DEFAULT;
  lengthInfo.codepage = 1200;
  LRESULT length = SendMessageW(richEdit, EM_GETTEXTLENGTHEX, reinterpret_cast<WPARAM>(&lengthInfo), 0);
  if (length < 0) length = 0;
  std::vector<char16_t> buffer(static_cast<size_t>(length) + 1, u'\0');
  GETTEXTEX get;
  // The size is in bytes and includes the terminator: 5 characters need 6 units, so 12 bytes.
  get.cb = static_cast<DWORD>(buffer.size() * sizeof(char16_t));
  get.flags = GT_RAWTEXT;
  get.codepage = 1200;
  SendMessageW(richEdit, EM_GETTEXTEX, reinterpret_cast<WPARAM>(&get), reinterpret_cast<LPARAM>(buffer.data()));
  text = CStringW(buffer.data());
}

// Only the current selection is replaced, and the change can be undone. Null text deletes the
// selection.
static void SetSelectionText(HWND richEdit, const char16_t* text) {
  SETTEXTEX set;
  set.flags = ST_KEEPUNDO | ST_SELECTION;
  set.codepage = 1200;
  SendMessageW(richEdit, EM_SETTEXTEX, reinterpret_cast<WPARAM>(&set), reinterpret_cast<LPARAM>(text ? text : u""));
}

static void ReplaceRange(HWND richEdit, const char16_t* text, LONG first, LONG last, CHARFORMAT2W* format) {
  CHARRANGE saved;
  SendMessageW(richEdit, EM_EXGETSEL, 0, reinterpret_cast<LPARAM>(&saved));
  CHARRANGE range{first, last};
  SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&range));
  // The format goes on while the old range is still selected, so the text put in its place takes
  // it over.
  if (format) SendMessageW(richEdit, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(format));
  SetSelectionText(richEdit, text);
  SendMessageW(richEdit, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&saved));
}

void ReplaceRichEditRange(HWND richEdit, const char16_t* text, LONG first, LONG last) {
  ReplaceRange(richEdit, text, first, last, nullptr);
}

void AppendVersionToCaption(HWND window) {
  // One extra place holds the terminator. A caption "Report" becomes "Report Ver. 6.7", and a
  // second call would append the version again.
  std::vector<char> caption(static_cast<size_t>(std::max(GetWindowTextLengthA(window), 0)) + 1, '\0');
  GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()));
  CStringA text(caption.data());
  text.AppendFormat(" Ver. %d.%d", 6, 7);
  SetWindowTextA(window, text);
}

void EnableDlgItem(HWND dialog, int id, bool enable) {
  if (HWND control = ::GetDlgItem(dialog, id)) ::EnableWindow(control, enable ? TRUE : FALSE);
}

// In a rich edit the range 0 to -1 means the whole text.
void SetRichEditText(HWND richEdit, const char16_t* text) { ReplaceRichEditRange(richEdit, text, 0, -1); }

void ReplaceRichEditRangeWithFormat(HWND richEdit, const char16_t* text, LONG first, LONG last, CHARFORMAT2W& format) {
  ReplaceRange(richEdit, text, first, last, &format);
}

void SetRichEditTextWithFont(HWND richEdit, const char16_t* text, const char* faceName, int pointSize) {
  CHARFORMAT2W format;
  // An effect named in the mask but absent from dwEffects is switched off, so bold, italic,
  // underline, strikeout, protection and links are all cleared.
  format.dwMask = CFM_FACE | CFM_SIZE | CFM_COLOR | CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT |
                  CFM_PROTECTED | CFM_LINK;
  format.dwEffects = CFE_AUTOCOLOR;
  // Heights are in twentieths of a point: 10 points give 200.
  format.yHeight = pointSize * 20;
  std::u16string face = FromUtf8(faceName ? faceName : "");
  if (face.size() > LF_FACESIZE - 1) face.resize(LF_FACESIZE - 1);
  std::copy(face.begin(), face.end(), format.szFaceName);
  ReplaceRichEditRangeWithFormat(richEdit, text, 0, -1, format);
}

void PasteClipboardTextToRichEdit(HWND richEdit) {
  CStringW text;
  GetClipboardText(text);
  text.Trim();
  // Text that is empty after trimming still replaces the selection, which deletes it.
  SetSelectionText(richEdit, text);
}

// ---------------------------------------------------------------------------
// Fonts

int GetControlFontHeight(HWND control) {
  if (!control) return 0;
  HFONT font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  if (!font) return 0;
  LOGFONTA log{};
  if (!GetObjectA(font, sizeof log, &log)) return 0;
  return log.lfHeight;
}

// The first id's control sets the height for all, and if its font cannot be read nothing changes.
// The controls share the caller's CFont without copying it, so it must outlive them.
void SetBoldFont(CWnd& window, CFont& font, std::initializer_list<int> ids) {
  if (ids.size() == 0 || !CreateBoldFont(::GetDlgItem(window.m_hWnd, *ids.begin()), font, 0, "Tahoma")) return;
  for (int id : ids)
    if (CWnd* w = window.GetDlgItem(id)) w->SetFont(&font);
}

bool CreateBoldFont(HWND control, CFont& font, int heightChange, const char* faceName) {
  // Font heights are often negative, and the change is added with its sign: -11 with -2 gives -13,
  // a larger font, while +2 gives -9, a smaller one. A sum of 0 is refused, as it would ask for a
  // default size.
  int height = heightChange + GetControlFontHeight(control);
  if (height == 0) return false;
  return font.CreateFont(height, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_TT_PRECIS,
                         CLIP_DEFAULT_PRECIS, PROOF_QUALITY, DEFAULT_PITCH | FF_DONTCARE, faceName) != FALSE;
}

// ---------------------------------------------------------------------------
// The class library's open dialog

const char kPlatformPdfFilterA[] = "PDF Documents (*.pdf)|*.pdf|All Files (*.*)|*.*||";

// The list is emptied first, so a cancelled dialog leaves no paths from an earlier call.
bool OpenFilesDialog(CStringArrayW& paths, const char* defaultExtension, const char* filterText, HWND owner) {
  paths.RemoveAll();
  if (!filterText) return false;
  CFileDialog dialog(TRUE, defaultExtension, nullptr,
                     OFN_EXPLORER | OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST | OFN_ENABLESIZING, filterText,
                     CWnd::FromHandle(owner));
  // A multiple selection comes back in this one buffer, hence its size. GetNextPathName reads from
  // it, so it must live until the loop ends.
  std::vector<char> names(1000000, '\0');
  dialog.m_ofn.lpstrFile = names.data();
  dialog.m_ofn.nMaxFile = static_cast<DWORD>(names.size());
  if (dialog.DoModal() != IDOK) return false;
  POSITION pos = dialog.GetStartPosition();
  while (pos) paths.Add(dialog.GetNextPathName(pos));
  return true;
}

bool OpenPdfFilesDialog(CStringArrayW& paths, HWND owner) {
  return OpenFilesDialog(paths, "*.pdf", kPlatformPdfFilterA, owner);
}
