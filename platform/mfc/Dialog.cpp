// CDialog, dialog data exchange, property sheets and pages, the file dialog
// and the folder picker.
#include "mfc/Dialog.h"

#include <sys/stat.h>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "win/Dialogs.h"
#include "win/FsPath.h"
#include "win/Responder.h"
#include "win/StructuredStorage.h"
#include "win/WindowImpl.h"

namespace afx_detail {
// Each window creation in this document is bracketed by this pair. The hook is given the C++
// object before the create call, and it must be removed straight after, so that a window created
// later is not tied to the same object.
void HookWindowCreate(CWnd* wnd);
void UnhookWindowCreate();
}  // namespace afx_detail

// ---------------------------------------------------------------------------
// Data exchange

HWND CDataExchange::PrepareCtrl(int id) {
  // Records the control that later steps refer to: Fail focuses it, and the DDV_MaxChars checks
  // send it their length limit. That is why a DDV call must directly follow the DDX call for the
  // same control.
  HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
  if (!h) {
    win::responder::LogLine("data exchange: the dialog has no control " + std::to_string(id));
    Fail();
  }
  m_idLastControl = id;
  // Cleared on each lookup, so a check box or list prepared after an edit control is not sent
  // EM_SETSEL by Fail.
  m_bEditLastControl = FALSE;
  return h;
}

HWND CDataExchange::PrepareEditCtrl(int id) {
  HWND h = PrepareCtrl(id);
  // Must come after PrepareCtrl, which resets the flag to FALSE.
  m_bEditLastControl = TRUE;
  return h;
}

// Ends the exchange by throwing, so it does not return. Code after a call to Fail or Complain
// relies on this and uses the value without checking it again. UpdateData catches the exception
// and turns it into FALSE.
void CDataExchange::Fail() {
  // Focus moves only while saving, when a person has typed something to correct. While loading,
  // the failure is reported by the exception alone.
  if (m_bSaveAndValidate && m_idLastControl) {
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
    if (h) {
      ::SetFocus(h);
      // Start 0 and end -1 select the whole text, so typing replaces the rejected entry.
      if (m_bEditLastControl) ::SendMessageW(h, EM_SETSEL, 0, -1);
    }
  }
  throw CUserException();
}

namespace {

// Strips spaces and tabs at both ends, so " 42 " parses as 42. Text made only of blanks becomes
// empty, which the number parsers reject.
std::string Trimmed(HWND h) {
  std::string t = win::GetWindowTextUtf8(h);
  size_t a = t.find_first_not_of(" \t"), b = t.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : t.substr(a, b - a + 1);
}

// The message is shown first and the focus set afterwards by Fail, so the faulty control has the
// focus once the box is closed. Does not return.
void Complain(CDataExchange* dx, const char* text) {
  AfxMessageBox(text, MB_ICONEXCLAMATION);
  dx->Fail();
}

// Shared by the int and LONGLONG exchanges. Parsing is done in the widest signed type and checked
// against lo and hi before narrowing, so the final cast cannot change the value. With int limits,
// "3000000000" parses but is rejected as greater than 2147483647.
template <typename T>
void ExchangeSigned(CDataExchange* dx, int id, T& value, long long lo, long long hi) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    std::string t = std::to_string(static_cast<long long>(value));
    ::SetWindowTextA(h, t.c_str());
    return;
  }
  std::string t = Trimmed(h);
  char* end = nullptr;
  // strtoll reports overflow only through errno and leaves an older value in place on success, so
  // it has to be cleared first.
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  // A nonzero *end means text was left over after the number, as in "12abc". Complain throws, so a
  // rejected entry leaves the caller's variable as it was.
  if (t.empty() || !end || *end || errno || v < lo || v > hi) Complain(dx, "Please enter an integer.");
  value = static_cast<T>(v);
}

// Unsigned twin of ExchangeSigned. It needs no lower limit, but the minus sign must be tested by
// hand.
template <typename T>
void ExchangeUnsigned(CDataExchange* dx, int id, T& value, unsigned long long hi) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    std::string t = std::to_string(static_cast<unsigned long long>(value));
    ::SetWindowTextA(h, t.c_str());
    return;
  }
  std::string t = Trimmed(h);
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(t.c_str(), &end, 10);
  // strtoull accepts a leading minus and wraps the result: "-18446744073709551615" would come back
  // as 1 and pass the range check. Testing the first character works because Trimmed has already
  // removed leading blanks.
  if (t.empty() || t[0] == '-' || !end || *end || errno || v > hi) Complain(dx, "Please enter a positive integer.");
  value = static_cast<T>(v);
}

// Loading prints with %g and the number of decimal digits the type can hold faithfully, which
// hides binary rounding noise. The float 0.1f widened to double is about 0.100000001490116, but
// with FLT_DIG, which is 6, it shows as 0.1.
template <typename T>
void ExchangeReal(CDataExchange* dx, int id, T& value, int digits) {
  HWND h = dx->PrepareEditCtrl(id);
  if (!dx->m_bSaveAndValidate) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*g", digits, double(value));
    ::SetWindowTextA(h, buf);
    return;
  }
  std::string t = Trimmed(h);
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  // strtod also accepts "inf" and "nan" without setting errno, so isfinite is needed to refuse
  // them.
  if (t.empty() || !end || *end || errno || !std::isfinite(v)) Complain(dx, "Please enter a number.");
  value = static_cast<T>(v);
}

}  // namespace

// The narrow CString holds UTF-8, so saving reads the window text in that form. Unlike the numeric
// exchanges, text is stored as typed, with its blanks.
void DDX_Text(CDataExchange* dx, int id, CStringA& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = CStringA(win::GetWindowTextUtf8(h).c_str());
  else ::SetWindowTextA(h, value.GetString());
}

void DDX_Text(CDataExchange* dx, int id, CStringW& value) {
  HWND h = dx->PrepareEditCtrl(id);
  if (dx->m_bSaveAndValidate) value = CStringW(win::GetWindowTextString(h).c_str());
  else ::SetWindowTextW(h, value.GetString());
}

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeSigned(dx, id, value, INT32_MIN, INT32_MAX); }
void DDX_Text(CDataExchange* dx, int id, LONGLONG& value) { ExchangeSigned(dx, id, value, INT64_MIN, INT64_MAX); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeUnsigned(dx, id, value, UINT32_MAX); }
void DDX_Text(CDataExchange* dx, int id, double& value) { ExchangeReal(dx, id, value, DBL_DIG); }
void DDX_Text(CDataExchange* dx, int id, float& value) { ExchangeReal(dx, id, value, FLT_DIG); }

void DDX_Check(CDataExchange* dx, int id, int& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = int(::SendMessageW(h, BM_GETCHECK, 0, 0));
  else ::SendMessageW(h, BM_SETCHECK, WPARAM(value), 0);
}

// Maps a group of radio buttons to one zero-based index, where id names the first button of the
// group. Saving yields -1 when no button is checked; loading with -1 clears them all.
void DDX_Radio(CDataExchange* dx, int id, int& value) {
  HWND first = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) value = -1;
  int index = 0;
  for (HWND h = first; h; h = ::GetWindow(h, GW_HWNDNEXT)) {
    // The group runs up to the next control that carries WS_GROUP. The first control is exempt,
    // because it normally carries that style itself to open the group.
    if (h != first && (GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP)) break;
    // Other controls between the buttons are skipped without being counted. For radio, label,
    // radio the two buttons get indexes 0 and 1.
    if (!(::SendMessageW(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)) continue;
    if (dx->m_bSaveAndValidate) {
      if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
    } else {
      ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
    }
    ++index;
  }
}

// The index is -1 when nothing is selected, in both directions: CB_GETCURSEL returns CB_ERR, which
// is -1, and CB_SETCURSEL with -1 clears the selection.
void DDX_CBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(h, CB_GETCURSEL, 0, 0));
  else ::SendMessageW(h, CB_SETCURSEL, WPARAM(index), 0);
}

namespace {
// Loading selects the matching list entry. The caller chooses the search: CB_FINDSTRING accepts an
// entry that merely begins with the value, so "Re" can select "Red", while CB_FINDSTRINGEXACT
// needs the whole text to match.
void ExchangeCBString(CDataExchange* dx, int id, CStringA& value, UINT findMessage) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    value = CStringA(win::GetWindowTextUtf8(h).c_str());
    return;
  }
  // A start index of -1 makes the search cover the list from its first entry.
  LRESULT i = ::SendMessageA(h, findMessage, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString()));
  // With no match, the text is put into the edit part instead. The low two style bits hold the
  // combo type, and a CBS_DROPDOWNLIST has no edit part to receive it, so there the selection
  // stays unchanged.
  if (i != CB_ERR) ::SendMessageW(h, CB_SETCURSEL, WPARAM(i), 0);
  else if ((GetWindowLongPtrW(h, GWL_STYLE) & 3) != CBS_DROPDOWNLIST) ::SetWindowTextA(h, value.GetString());
}
}  // namespace

void DDX_CBString(CDataExchange* dx, int id, CStringA& value) { ExchangeCBString(dx, id, value, CB_FINDSTRING); }
void DDX_CBStringExact(CDataExchange* dx, int id, CStringA& value) {
  ExchangeCBString(dx, id, value, CB_FINDSTRINGEXACT);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) index = int(::SendMessageW(h, LB_GETCURSEL, 0, 0));
  else ::SendMessageW(h, LB_SETCURSEL, WPARAM(index), 0);
}

void DDX_LBString(CDataExchange* dx, int id, CStringA& value) {
  HWND h = dx->PrepareCtrl(id);
  if (dx->m_bSaveAndValidate) {
    LRESULT i = ::SendMessageW(h, LB_GETCURSEL, 0, 0);
    // No selection is a valid state and saves as an empty string, not as a failure.
    if (i == LB_ERR) {
      value.Empty();
      return;
    }
    LRESULT n = ::SendMessageA(h, LB_GETTEXTLEN, WPARAM(i), 0);
    // LB_GETTEXTLEN excludes the terminating NUL, hence the extra byte. The max turns an error
    // return of -1 into a length of 0, so the size cannot wrap around.
    std::string buf(size_t(std::max<LRESULT>(n, 0)) + 1, '\0');
    ::SendMessageA(h, LB_GETTEXT, WPARAM(i), reinterpret_cast<LPARAM>(buf.data()));
    value = CStringA(buf.c_str());
  } else {
    ::SendMessageA(h, LB_SELECTSTRING, WPARAM(-1), reinterpret_cast<LPARAM>(value.GetString()));
  }
}

// Attaches a CWnd object to the dialog's control. This needs to happen once, on the first
// exchange, which OnInitDialog starts; later UpdateData calls find m_hWnd set and return at once,
// in either direction.
void DDX_Control(CDataExchange* dx, int id, CWnd& control) {
  if (control.m_hWnd) return;
  HWND h = dx->PrepareCtrl(id);
  if (!control.SubclassWindow(h)) {
    win::responder::LogLine("data exchange: control " + std::to_string(id) + " cannot be subclassed");
    dx->Fail();
  }
}

// Works in both directions: loading sets the limit in the edit control so that longer text cannot
// be typed, and saving checks the stored value, since a limit does not shorten text set by a
// program. The DDX call for the control must come just before.
void DDV_MaxChars(CDataExchange* dx, const CStringA& value, int count) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_idLastControl)
      ::SendDlgItemMessageW(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl, EM_LIMITTEXT, WPARAM(count), 0);
    return;
  }
  // Characters, not bytes: the narrow text is UTF-8.
  if (int(FromUtf8(value.GetString()).size()) > count) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Please enter no more than %d characters.", count);
    Complain(dx, buf);
  }
}

void DDV_MaxChars(CDataExchange* dx, const CStringW& value, int count) {
  if (!dx->m_bSaveAndValidate) {
    if (dx->m_idLastControl)
      ::SendDlgItemMessageW(dx->m_pDlgWnd->m_hWnd, dx->m_idLastControl, EM_LIMITTEXT, WPARAM(count), 0);
    return;
  }
  if (value.GetLength() > count) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "Please enter no more than %d characters.", count);
    Complain(dx, buf);
  }
}

namespace {
// Range check shared by the DDV_MinMax functions; both limits are allowed values. Since lo and hi
// are passed through to snprintf, the conversions in format must fit T.
template <typename T>
void MinMax(CDataExchange* dx, T value, T lo, T hi, const char* format) {
  // Nothing is checked while loading, so a program may show a value outside the range; the person
  // gets the message only on saving.
  if (!dx->m_bSaveAndValidate || (value >= lo && value <= hi)) return;
  char buf[160];
  std::snprintf(buf, sizeof buf, format, lo, hi);
  Complain(dx, buf);
}
}  // namespace

void DDV_MinMaxInt(CDataExchange* dx, int value, int lo, int hi) {
  MinMax(dx, value, lo, hi, "Please enter an integer between %d and %d.");
}
void DDV_MinMaxUInt(CDataExchange* dx, UINT value, UINT lo, UINT hi) {
  MinMax(dx, value, lo, hi, "Please enter an integer between %u and %u.");
}
void DDV_MinMaxLongLong(CDataExchange* dx, LONGLONG value, LONGLONG lo, LONGLONG hi) {
  MinMax(dx, value, lo, hi, "Please enter an integer between %ld and %ld.");
}
void DDV_MinMaxDouble(CDataExchange* dx, const double& value, double lo, double hi) {
  MinMax(dx, value, lo, hi, "Please enter a number between %g and %g.");
}

// Runs DoDataExchange in one direction: FALSE fills the controls from the members, TRUE reads them
// back and validates. A failed save stops at the first bad control, so members exchanged before it
// already hold their new values. Only CUserException is turned into FALSE; other exceptions pass
// through.
BOOL CWnd::UpdateData(BOOL saveAndValidate) {
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (const CUserException&) {
    return FALSE;
  }
  return TRUE;
}

// ---------------------------------------------------------------------------
// CDialog

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog() = default;
CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}
CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_lpszTemplateName(templateName), m_pParentWnd(parent) {
  // A resource id may arrive disguised as a string pointer. It is moved into m_nIDTemplate and the
  // name is emptied, so that just one of the two identifies the template.
  if (IS_INTRESOURCE(templateName)) {
    m_nIDTemplate = UINT(reinterpret_cast<ULONG_PTR>(templateName));
    m_lpszTemplateName.Empty();
  }
}

CDialog::~CDialog() = default;

// A nonzero numeric id takes precedence and the name is used only when the id is 0. The caller
// gets its own copy of the template, which CreatePageWindow relies on to alter styles without
// touching the registered one.
bool CDialog::GetTemplate(win::DialogTemplate* out) const {
  const win::DialogTemplate* t = m_nIDTemplate ? win::FindDialogTemplate(int(m_nIDTemplate))
                                               : win::FindDialogTemplate(std::string(m_lpszTemplateName.GetString()));
  if (!t) {
    win::responder::LogLine("no dialog template " + (m_nIDTemplate ? std::to_string(m_nIDTemplate)
                                                                   : std::string(m_lpszTemplateName.GetString())));
    return false;
  }
  *out = *t;
  return true;
}

// The create call receives neither a dialog procedure nor this object, so the hook around it is
// what links the new window to the C++ object. Returns null on failure, with the hook already
// removed.
HWND CDialog::CreateFromTemplate(const win::DialogTemplate& t, HWND parent) {
  afx_detail::HookWindowCreate(this);
  HWND h = win::CreateDialogFromTemplate(t, parent, nullptr, 0);
  afx_detail::UnhookWindowCreate();
  return h;
}

// Shows the dialog and blocks until it ends. Returns the value given to EndDialog, or -1 when the
// template is not found or the window cannot be created. Without a parent of its own, the dialog
// uses the main window.
INT_PTR CDialog::DoModal() {
  win::DialogTemplate t;
  if (!GetTemplate(&t)) return -1;
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr;
  if (!parent && AfxGetMainWnd()) parent = AfxGetMainWnd()->m_hWnd;
  // The parent may itself be a child window, so its top-level ancestor is the one to disable for
  // the dialog to be modal.
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  // Only an owner that was enabled is disabled and later enabled again. When a modal dialog opens
  // a second one on an owner that is already disabled, closing the second must not free that owner
  // too early.
  bool reenable = owner && ::IsWindowEnabled(owner);
  if (reenable) ::EnableWindow(owner, FALSE);
  m_nModalResult = -1;
  HWND h = CreateFromTemplate(t, parent);
  if (h) {
    m_nModalResult = win::RunModalLoop(h);
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
  // The owner may have been destroyed while the modal loop ran, so its handle is tested again
  // before use. This step is also reached when creation failed, so the owner does not stay
  // disabled.
  if (reenable && ::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent) {
  m_nIDTemplate = templateId;
  // A null parent keeps the one given to the constructor.
  if (parent) m_pParentWnd = parent;
  win::DialogTemplate t;
  if (!GetTemplate(&t)) return FALSE;
  return CreateFromTemplate(t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) != nullptr;
}

BOOL CDialog::Create(LPCSTR templateName, CWnd* parent) {
  if (IS_INTRESOURCE(templateName)) return Create(UINT(reinterpret_cast<ULONG_PTR>(templateName)), parent);
  m_lpszTemplateName = templateName;
  // The id must be cleared, because GetTemplate would otherwise prefer an id left from the
  // constructor or an earlier Create over this name.
  m_nIDTemplate = 0;
  if (parent) m_pParentWnd = parent;
  win::DialogTemplate t;
  if (!GetTemplate(&t)) return FALSE;
  return CreateFromTemplate(t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr) != nullptr;
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // Handled before the message map. The result of OnInitDialog goes back to the dialog code, where
  // TRUE by convention asks it to set the default focus.
  if (msg == WM_INITDIALOG) return OnInitDialog();
  return CWnd::WindowProc(msg, wParam, lParam);
}

// Loads the controls from the members and makes the DDX_Control attachments. An override that uses
// attached controls must call this first.
BOOL CDialog::OnInitDialog() {
  UpdateData(FALSE);
  return TRUE;
}

// When validation fails, the dialog stays open with the focus on the faulty control. OnCancel ends
// it without an exchange, so the members keep their old values.
void CDialog::OnOK() {
  if (!UpdateData(TRUE)) return;
  EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

// With lParam 0, WM_NEXTDLGCTL reads wParam as a direction: 0 goes to the next control, 1 to the
// previous one. With a nonzero lParam, as in GotoDlgCtrl, wParam is the handle of the control to
// focus.
void CDialog::NextDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control) {
  if (control) ::SendMessageW(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), 1);
}

// ---------------------------------------------------------------------------
// Property pages and sheets

CPropertyPage::CPropertyPage() = default;
CPropertyPage::CPropertyPage(UINT templateId, UINT) : CDialog(templateId) {}
CPropertyPage::CPropertyPage(LPCSTR templateName, UINT) : CDialog(templateName) {}

// Refills the controls each time the page is shown, so changes that another page made to shared
// data appear. It loses nothing typed here, because leaving the page saved it through
// OnKillActive.
BOOL CPropertyPage::OnSetActive() {
  if (m_hWnd) UpdateData(FALSE);
  return TRUE;
}
// Leaving a page saves and validates it. FALSE keeps the person on the page: SetActivePage, the
// tab notification and Apply all stop on it.
BOOL CPropertyPage::OnKillActive() { return UpdateData(TRUE); }
// Does no data exchange itself. CPropertySheet::Apply runs OnKillActive on the active page first,
// and the other visited pages were saved when they were left.
BOOL CPropertyPage::OnApply() {
  OnOK();
  m_bModified = FALSE;
  return TRUE;
}
void CPropertyPage::OnReset() { OnCancel(); }
BOOL CPropertyPage::OnQueryCancel() { return TRUE; }
LRESULT CPropertyPage::OnWizardBack() { return 0; }
LRESULT CPropertyPage::OnWizardNext() { return 0; }
BOOL CPropertyPage::OnWizardFinish() { return TRUE; }
// A page's OK and Cancel do not end anything: the sheet does.
void CPropertyPage::OnOK() {}
void CPropertyPage::OnCancel() {}
void CPropertyPage::SetModified(BOOL changed) {
  m_bModified = changed;
  // The Apply button belongs to the sheet, so the page can change it only after it was added to a
  // sheet whose window exists.
  if (m_pSheet && m_pSheet->m_hWnd) ::EnableWindow(::GetDlgItem(m_pSheet->m_hWnd, ID_APPLY_NOW), changed || FALSE);
}
void CPropertyPage::CancelToClose() {
  if (!m_pSheet || !m_pSheet->m_hWnd) return;
  ::SetDlgItemTextA(m_pSheet->m_hWnd, IDOK, "Close");
  ::EnableWindow(::GetDlgItem(m_pSheet->m_hWnd, IDCANCEL), FALSE);
}

CPropertySheet::CPropertySheet() = default;
CPropertySheet::CPropertySheet(LPCSTR caption, CWnd* parent, UINT selectPage)
    : m_strCaption(caption), m_pParentWnd(parent), m_startPage(selectPage) {}
CPropertySheet::CPropertySheet(UINT captionId, CWnd* parent, UINT selectPage)
    : m_pParentWnd(parent), m_startPage(selectPage) {
  m_strCaption.Format("%u", captionId);
}
CPropertySheet::~CPropertySheet() = default;

// Stores the pointer without taking ownership: the sheet never deletes a page, so the page must
// outlive its time in the sheet. Before the window exists this only fills the list, and
// OnInitDialog makes the tabs later.
void CPropertySheet::AddPage(CPropertyPage* page) {
  if (!page) return;
  page->m_pSheet = this;
  m_pages.push_back(page);
  if (m_hWnd) {
    win::DialogTemplate t;
    CStringA title = page->m_strCaption;
    if (page->GetTemplate(&t) && title.IsEmpty()) title = CStringA(ToUtf8(t.caption).c_str());
    // A title set through PSP_USETITLE wins over the page's own caption, which in turn wins over
    // the caption of its template. OnInitDialog follows the same order.
    if ((page->m_psp.dwFlags & PSP_USETITLE) && page->m_psp.pszTitle) title = page->m_psp.pszTitle;
    TCITEMA item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title.GetString());
    ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_INSERTITEMA, m_pages.size() - 1,
                   reinterpret_cast<LPARAM>(&item));
  }
}

// An unknown page gives index -1, which the other overload ignores.
void CPropertySheet::RemovePage(CPropertyPage* page) { RemovePage(GetPageIndex(page)); }

void CPropertySheet::RemovePage(int index) {
  if (index < 0 || index >= int(m_pages.size())) return;
  CPropertyPage* page = m_pages[size_t(index)];
  // The window goes first, while the page is still linked to its sheet. The page object itself is
  // left to its owner.
  if (page->m_hWnd) page->DestroyWindow();
  page->m_pSheet = nullptr;
  m_pages.erase(m_pages.begin() + index);
  if (m_hWnd) ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_DELETEITEM, WPARAM(index), 0);
  if (m_active == index) {
    // Cleared before SetActivePage, which would otherwise return early for an equal index or call
    // OnKillActive on the page that moved into this slot. Removing page 2 of pages 0 to 2
    // activates min(2, 1), so page 1.
    m_active = -1;
    if (!m_pages.empty()) SetActivePage(std::min(index, int(m_pages.size()) - 1));
  } else if (m_active > index) {
    // A page before the active one has gone, so the active page moved down by one. No switch is
    // needed.
    --m_active;
  }
}

CPropertyPage* CPropertySheet::GetPage(int index) const {
  return index >= 0 && index < int(m_pages.size()) ? m_pages[size_t(index)] : nullptr;
}

int CPropertySheet::GetPageIndex(CPropertyPage* page) const {
  for (size_t i = 0; i < m_pages.size(); ++i)
    if (m_pages[i] == page) return int(i);
  return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const { return GetPage(m_active); }

CTabCtrl* CPropertySheet::GetTabControl() const {
  return reinterpret_cast<CTabCtrl*>(CWnd::FromHandle(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL)));
}

void CPropertySheet::SetTitle(LPCSTR title, UINT) {
  m_strCaption = title;
  if (m_hWnd) ::SetWindowTextA(m_hWnd, title);
}

void CPropertySheet::SetWizardButtons(DWORD flags) {
  // The buttons exist only with the window, so an earlier call has no effect.
  if (!m_hWnd) return;
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_WIZBACK), (flags & PSWIZB_BACK) != 0);
  ::EnableWindow(::GetDlgItem(m_hWnd, ID_WIZNEXT), (flags & (PSWIZB_NEXT | PSWIZB_FINISH)) != 0);
}

BOOL CPropertySheet::PressButton(int button) {
  // The position in this table is the button number the caller passes, so the order matters and
  // the upper limit in the next line must match its length.
  static const int ids[] = {ID_WIZBACK, ID_WIZNEXT, ID_WIZFINISH, IDOK, ID_APPLY_NOW, IDCANCEL};
  if (!m_hWnd || button < 0 || button > 5) return FALSE;
  HWND h = ::GetDlgItem(m_hWnd, ids[button]);
  ::PostMessageW(m_hWnd, WM_COMMAND, MAKEWPARAM(ids[button], BN_CLICKED), reinterpret_cast<LPARAM>(h));
  return TRUE;
}

void CPropertySheet::EndDialog(int result) {
  if (m_hWnd) ::EndDialog(m_hWnd, result);
}

win::DialogTemplate CPropertySheet::BuildTemplate() const {
  // The sheet's own layout: the largest page inside a tab control, buttons
  // below it. Pages keep their templates.
  int cx = 200, cy = 100;
  for (CPropertyPage* page : m_pages) {
    win::DialogTemplate t;
    if (page->GetTemplate(&t)) {
      cx = std::max(cx, t.cx);
      cy = std::max(cy, t.cy);
    }
  }
  win::DialogTemplate sheet;
  sheet.id = 0;
  sheet.name = m_strCaption.GetString();
  sheet.caption = FromUtf8(m_strCaption.GetString());
  // Leaves 7 units on each side of the tab control. In height, 16 units go to the tab row and 22
  // to the buttons. The smallest page of 200 by 100 gives a sheet of 214 by 152.
  sheet.cx = cx + 14;
  sheet.cy = cy + 14 + 16 + 22;
  // The sheet's own controls carry the class library's names, so an answer
  // can pick a page with a "select" on AFX_IDC_TAB_CONTROL.
  auto add = [&](const char* name, int id, const char16_t* cls, DWORD style, const char16_t* text, int x, int y, int w,
                 int h) {
    win::DialogItemTemplate item;
    item.id = id;
    item.name = name;
    item.className = cls;
    item.style = style | WS_CHILD | WS_VISIBLE;
    item.text = text;
    item.x = x;
    item.y = y;
    item.cx = w;
    item.cy = h;
    sheet.items.push_back(item);
  };
  add("AFX_IDC_TAB_CONTROL", AFX_IDC_TAB_CONTROL, u"SysTabControl32", WS_TABSTOP | WS_CLIPSIBLINGS, u"", 7, 7, cx,
      cy + 16);
  // Places the buttons 7 units below the tab control. For a page height of 100 the tab control
  // covers 7 to 123 and the buttons start at 130.
  int by = cy + 16 + 14;
  bool wizard = (m_psh.dwFlags & PSH_WIZARD) != 0;
  if (wizard) {
    add("ID_WIZBACK", ID_WIZBACK, u"Button", WS_TABSTOP, u"< &Back", sheet.cx - 7 - 50 * 3 - 8, by, 50, 14);
    add("ID_WIZNEXT", ID_WIZNEXT, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"&Next >", sheet.cx - 7 - 50 * 2 - 4, by,
        50, 14);
    add("IDCANCEL", IDCANCEL, u"Button", WS_TABSTOP, u"Cancel", sheet.cx - 7 - 50, by, 50, 14);
  } else {
    bool apply = !(m_psh.dwFlags & PSH_NOAPPLYNOW);
    // The row is laid out from right to left, each button 50 wide with a gap of 4. On a sheet 214
    // wide, Apply sits at 157, Cancel at 103 and OK at 49; without Apply, the other two move right
    // by 54.
    int x = sheet.cx - 7 - 50;
    if (apply) {
      // Starts disabled; SetModified enables it when a page reports a change.
      add("ID_APPLY_NOW", ID_APPLY_NOW, u"Button", WS_TABSTOP | WS_DISABLED, u"&Apply", x, by, 50, 14);
      x -= 54;
    }
    add("IDCANCEL", IDCANCEL, u"Button", WS_TABSTOP, u"Cancel", x, by, 50, 14);
    add("IDOK", IDOK, u"Button", WS_TABSTOP | BS_DEFPUSHBUTTON, u"OK", x - 54, by, 50, 14);
  }
  return sheet;
}

// Page windows are created on first use, so a page that was never shown has no m_hWnd. Apply and
// Cancel depend on this to skip pages the person never visited. An existing window is kept and
// counts as success.
bool CPropertySheet::CreatePageWindow(int index) {
  CPropertyPage* page = GetPage(index);
  if (!page) return false;
  if (page->m_hWnd) return true;
  win::DialogTemplate t;
  if (!page->GetTemplate(&t)) return false;
  // Turns a template that may describe a popup into a child of the sheet. WS_VISIBLE is removed so
  // that the page stays hidden until it has been positioned and its OnSetActive has run.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE | WS_THICKFRAME)) | WS_CHILD |
            DS_CONTROL;
  // Lets keyboard navigation in the sheet go into the page's controls instead of treating the page
  // as a single control.
  t.exStyle |= WS_EX_CONTROLPARENT;
  HWND h = page->CreateFromTemplate(t, m_hWnd);
  if (!h) return false;
  // Pages sit in the tab control's display area.
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  RECT r;
  ::GetWindowRect(tab, &r);
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.left));
  ::ScreenToClient(m_hWnd, reinterpret_cast<POINT*>(&r.right));
  ::SendMessageW(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  // Last among the sheet's children, so that the page is drawn over the tab
  // control's display area (siblings are drawn in their order).
  ::SetWindowPos(h, HWND_BOTTOM, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOACTIVATE);
  return true;
}

// Switches pages from code, and is also used at start-up and by the wizard buttons. Returns FALSE
// for a bad index, when the current page refuses to be left, or when the new page cannot be
// created.
BOOL CPropertySheet::SetActivePage(int index) {
  if (index < 0 || index >= int(m_pages.size())) return FALSE;
  if (!m_hWnd) {
    // Without a window there is nothing to switch, so the index is kept for OnInitDialog to use.
    m_startPage = UINT(index);
    return TRUE;
  }
  if (index == m_active) return TRUE;
  if (CPropertyPage* old = GetActivePage()) {
    if (!old->OnKillActive()) return FALSE;
    old->ShowWindow(SW_HIDE);
  }
  if (!CreatePageWindow(index)) return FALSE;
  CPropertyPage* page = m_pages[size_t(index)];
  // Set before OnSetActive, so code that the page runs there already sees itself as the active
  // page.
  m_active = index;
  ::SendMessageW(::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL), TCM_SETCURSEL, WPARAM(index), 0);
  page->OnSetActive();
  page->ShowWindow(SW_SHOW);
  return TRUE;
}

BOOL CPropertySheet::OnInitDialog() {
  HWND tab = ::GetDlgItem(m_hWnd, AFX_IDC_TAB_CONTROL);
  for (size_t i = 0; i < m_pages.size(); ++i) {
    CPropertyPage* page = m_pages[i];
    win::DialogTemplate t;
    CStringA title = page->m_strCaption;
    if (title.IsEmpty() && page->GetTemplate(&t)) title = CStringA(ToUtf8(t.caption).c_str());
    if ((page->m_psp.dwFlags & PSP_USETITLE) && page->m_psp.pszTitle) title = page->m_psp.pszTitle;
    TCITEMA item;
    item.mask = TCIF_TEXT;
    item.pszText = const_cast<char*>(title.GetString());
    ::SendMessageW(tab, TCM_INSERTITEMA, i, reinterpret_cast<LPARAM>(&item));
  }
  // No page is active yet; with a leftover index SetActivePage could return early without creating
  // the page.
  m_active = -1;
  // A start page past the end falls back to the last one. With no pages the index is 0, which
  // SetActivePage refuses.
  SetActivePage(int(std::min<size_t>(m_startPage, m_pages.empty() ? 0 : m_pages.size() - 1)));
  return TRUE;
}

// Validates the active page, then calls OnApply on each page that has a window. It stops at the
// first refusal, and pages before that one have already been applied.
bool CPropertySheet::Apply() {
  CPropertyPage* active = GetActivePage();
  if (active && !active->OnKillActive()) return false;
  for (CPropertyPage* page : m_pages)
    if (page->m_hWnd && !page->OnApply()) return false;
  return true;
}

LRESULT CPropertySheet::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog();
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lParam);
      if (nm && nm->idFrom == AFX_IDC_TAB_CONTROL) {
        if (nm->code == TCN_SELCHANGING) {
          CPropertyPage* old = GetActivePage();
          // TRUE forbids the tab change, so a page with invalid input stays in front.
          return old && !old->OnKillActive() ? TRUE : FALSE;
        }
        if (nm->code == TCN_SELCHANGE) {
          int index = int(::SendMessageW(nm->hwndFrom, TCM_GETCURSEL, 0, 0));
          // OnKillActive is not called again, because it already ran for TCN_SELCHANGING. The tab
          // control has moved its selection by now, so only the page windows are left to switch.
          if (CPropertyPage* old = GetActivePage()) old->ShowWindow(SW_HIDE);
          if (CreatePageWindow(index)) {
            m_active = index;
            m_pages[size_t(index)]->OnSetActive();
            m_pages[size_t(index)]->ShowWindow(SW_SHOW);
          }
          return 0;
        }
      }
      break;
    }
    case WM_COMMAND:
      if (lParam || HIWORD(wParam) == 0) {
        switch (LOWORD(wParam)) {
          case IDOK:
            if (Apply()) EndDialog(IDOK);
            return 0;
          case ID_APPLY_NOW:
            if (Apply()) ::EnableWindow(::GetDlgItem(m_hWnd, ID_APPLY_NOW), FALSE);
            return 0;
          case IDCANCEL: {
            CPropertyPage* active = GetActivePage();
            // The active page can veto the cancel. After that, only pages that have a window are
            // told to reset.
            if (active && !active->OnQueryCancel()) return 0;
            for (CPropertyPage* page : m_pages)
              if (page->m_hWnd) page->OnReset();
            EndDialog(IDCANCEL);
            return 0;
          }
          case ID_WIZNEXT:
            if (CPropertyPage* active = GetActivePage()) {
              LRESULT r = active->OnWizardNext();
              // A result of -1 keeps the current page; any other value moves on by one.
              // SetActivePage still validates the page being left and refuses an index past the
              // end.
              if (r == -1) return 0;
              SetActivePage(m_active + 1);
            }
            return 0;
          case ID_WIZBACK:
            if (CPropertyPage* active = GetActivePage()) {
              LRESULT r = active->OnWizardBack();
              if (r == -1) return 0;
              SetActivePage(m_active - 1);
            }
            return 0;
          case ID_WIZFINISH:
            if (CPropertyPage* active = GetActivePage(); active && active->OnWizardFinish()) EndDialog(IDOK);
            return 0;
        }
      }
      break;
  }
  return CWnd::WindowProc(msg, wParam, lParam);
}

// Follows the same steps as CDialog::DoModal, but with a template built from the pages. Pages must
// therefore be added before the call for the sheet to be sized for them.
INT_PTR CPropertySheet::DoModal() {
  win::DialogTemplate t = BuildTemplate();
  HWND parent = m_pParentWnd ? m_pParentWnd->m_hWnd : (AfxGetMainWnd() ? AfxGetMainWnd()->m_hWnd : nullptr);
  HWND owner = parent ? ::GetAncestor(parent, GA_ROOT) : nullptr;
  bool reenable = owner && ::IsWindowEnabled(owner);
  if (reenable) ::EnableWindow(owner, FALSE);
  afx_detail::HookWindowCreate(this);
  HWND h = win::CreateDialogFromTemplate(t, parent, nullptr, 0);
  afx_detail::UnhookWindowCreate();
  INT_PTR result = -1;
  if (h) {
    result = win::RunModalLoop(h);
    if (::IsWindow(h)) ::DestroyWindow(h);
  }
  // The page windows went with the sheet. Their handles must be cleared, or a second DoModal would
  // make CreatePageWindow believe that the pages still exist.
  for (CPropertyPage* page : m_pages) page->m_hWnd = nullptr;
  m_active = -1;
  if (reenable && ::IsWindow(owner)) {
    ::EnableWindow(owner, TRUE);
    ::SetActiveWindow(owner);
  }
  return result;
}

BOOL CPropertySheet::Create(CWnd* parent, DWORD style, DWORD exStyle) {
  if (parent) m_pParentWnd = parent;
  win::DialogTemplate t = BuildTemplate();
  // A style of -1 means the caller has no preference and the template's own style stays. The
  // extended style is added to what is there and does not replace it.
  if (style != DWORD(-1)) t.style = style;
  t.exStyle |= exStyle;
  afx_detail::HookWindowCreate(this);
  HWND h = win::CreateDialogFromTemplate(t, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr, nullptr, 0);
  afx_detail::UnhookWindowCreate();
  return h != nullptr;
}

// ---------------------------------------------------------------------------
// File dialog

CFileDialog::CFileDialog(BOOL openFileDialog, LPCSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCSTR filter,
                         CWnd* parent, DWORD, BOOL)
    : CDialog(UINT(0), parent), m_bOpenFileDialog(openFileDialog), m_defaultExt(defaultExt), m_fileName(fileName) {
  m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
  m_ofn.hwndOwner = parent ? parent->m_hWnd : nullptr;
  // The pointers placed in m_ofn refer to this object's own strings and buffer, so those members
  // must not be changed or reallocated while m_ofn is in use.
  m_ofn.lpstrDefExt = m_defaultExt.IsEmpty() ? nullptr : m_defaultExt.GetString();
  if (filter) {
    m_filter = filter;
    // Turns the readable form with bars into the platform's NUL-separated list: "Text|*.txt||"
    // ends in two NULs, which mark the end of the list.
    m_filter.Replace('|', '\0');
    m_ofn.lpstrFilter = m_filter.GetString();
  }
  m_fileBuffer.assign(MAX_PATH, '\0');
  if (fileName) {
    std::string initial = ToUtf8(fileName);
    // The buffer was filled with zeros and one byte is held back, so a longer name is cut but
    // still ends in a NUL.
    std::strncpy(m_fileBuffer.data(), initial.c_str(), m_fileBuffer.size() - 1);
  }
  m_ofn.lpstrFile = m_fileBuffer.data();
  m_ofn.nMaxFile = DWORD(m_fileBuffer.size());
}

namespace {

// The Windows-style path is converted to a local one before the test. A folder counts as existing
// too, and a failed stat for whatever reason counts as missing.
bool Exists(const CStringW& path) {
  struct stat st;
  std::string linux = FsPathFromWin(ToUtf8(path.GetString()));
  return ::stat(linux.c_str(), &st) == 0;
}

// Accepts both kinds of slash. Without one, ReverseFind gives -1 and Mid(0) returns the whole
// text.
CStringW NamePart(const CStringW& path) {
  int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return path.Mid(slash + 1);
}

}  // namespace

// Gets paths from the responder, completes and checks them, and asks again while a check fails. On
// success it fills both m_chosen, which the getters read, and the caller's buffer in m_ofn.
INT_PTR CFileDialog::DoModal() {
  m_chosen.clear();
  std::u16string title = m_ofn.lpstrTitle ? FromUtf8(m_ofn.lpstrTitle) : (m_bOpenFileDialog ? u"Open" : u"Save As");
  auto kind = m_bOpenFileDialog ? win::responder::FileDialogKind::Open : win::responder::FileDialogKind::Save;
  for (;;) {
    std::vector<std::u16string> paths;
    if (!win::responder::ChoosePaths(kind, title, &paths)) return IDCANCEL;
    std::vector<CStringW> chosen;
    bool again = false;
    for (const auto& p : paths) {
      CStringW path(p);
      // The default extension is added only when saving and only to a name without a dot. TrimLeft
      // accepts it in the forms "txt", ".txt" or "*.txt", so "report" becomes "report.txt". This
      // happens before the overwrite check, which must test the final name.
      if (!m_bOpenFileDialog && m_ofn.lpstrDefExt && *m_ofn.lpstrDefExt && NamePart(path).Find(u'.') < 0) {
        CStringW ext(FromUtf8(m_ofn.lpstrDefExt));
        ext.TrimLeft(u"*.");
        path += u"." + ext;
      }
      if (m_bOpenFileDialog && (m_ofn.Flags & OFN_FILEMUSTEXIST) && !Exists(path)) {
        AfxMessageBox(path + u"\nFile not found.\nCheck the file name and try again.", MB_OK | MB_ICONEXCLAMATION);
        again = true;
        break;
      }
      if (!m_bOpenFileDialog && (m_ofn.Flags & OFN_OVERWRITEPROMPT) && Exists(path)) {
        CStringW question = NamePart(path) + u" already exists.\nDo you want to replace it?";
        if (AfxMessageBox(question, MB_YESNO | MB_ICONEXCLAMATION) != IDYES) {
          again = true;
          break;
        }
      }
      chosen.push_back(path);
      // Without OFN_ALLOWMULTISELECT only the first path counts; the others are neither checked
      // nor kept.
      if (!(m_ofn.Flags & OFN_ALLOWMULTISELECT)) break;
    }
    if (again) continue;  // the person is asked again: the next answer
    m_chosen = chosen;
    break;
  }
  // The platform's buffer form: one full path, or the folder followed by
  // the names, each ended by a NUL, the whole by a second NUL.
  std::string out;
  if (m_chosen.size() == 1) {
    out = ToUtf8(m_chosen[0].GetString());
    out.push_back('\0');
  } else {
    const CStringW& first = m_chosen[0];
    int slash = std::max(first.ReverseFind(u'\\'), first.ReverseFind(u'/'));
    out = ToUtf8(first.Left(std::max(slash, 0)).GetString()) + '\0';
    for (const auto& p : m_chosen) out += ToUtf8(NamePart(p).GetString()) + '\0';
  }
  out.push_back('\0');
  if (m_ofn.lpstrFile && m_ofn.nMaxFile) {
    // The size includes the NULs. Names that do not fit are not cut short: the choice is dropped
    // and the call reports a cancel, so the getters and the buffer cannot disagree.
    if (out.size() > m_ofn.nMaxFile) {
      win::responder::LogLine("file dialog: the chosen names do not fit the caller's buffer");
      m_chosen.clear();
      return IDCANCEL;
    }
    std::memcpy(m_ofn.lpstrFile, out.data(), out.size());
  }
  return IDOK;
}

CStringW CFileDialog::GetPathName() const { return m_chosen.empty() ? CStringW() : m_chosen.front(); }
CStringW CFileDialog::GetFileName() const { return NamePart(GetPathName()); }
// Only the text after the last dot counts: "a.tar.gz" has the extension "gz" and, in GetFileTitle,
// the title "a.tar".
CStringW CFileDialog::GetFileExt() const {
  CStringW name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? CStringW() : name.Mid(dot + 1);
}
CStringW CFileDialog::GetFileTitle() const {
  CStringW name = GetFileName();
  int dot = name.ReverseFind(u'.');
  return dot < 0 ? name : name.Left(dot);
}
CStringW CFileDialog::GetFolderPath() const {
  CStringW path = GetPathName();
  int slash = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  return slash < 0 ? CStringW() : path.Left(slash);
}
// A position is the index plus one, carried in a pointer, so that null can mean the end of the
// list.
POSITION CFileDialog::GetStartPosition() const {
  return m_chosen.empty() ? nullptr : reinterpret_cast<POSITION>(uintptr_t(1));
}
CStringW CFileDialog::GetNextPathName(POSITION& pos) const {
  // For a null position the subtraction wraps to a huge number, which the next line catches before
  // it is used.
  size_t i = size_t(reinterpret_cast<uintptr_t>(pos)) - 1;
  if (!pos || i >= m_chosen.size()) {
    pos = nullptr;
    return CStringW();
  }
  // Moves to the next entry, or to null after the last. With two files, position 1 returns the
  // first and becomes 2, and position 2 returns the second and becomes null.
  pos = i + 1 < m_chosen.size() ? reinterpret_cast<POSITION>(uintptr_t(i + 2)) : nullptr;
  return m_chosen[i];
}

// ---------------------------------------------------------------------------
// Folder picker: an item list is the chosen path, kept as UTF-16.

struct ITEMIDLIST__ {
  std::u16string path;
};

namespace {

// Lives on the stack of Browse and is reached from the dialog through GWLP_USERDATA, so the dialog
// must be gone before Browse returns.
struct BrowserState {
  BFFCALLBACK callback = nullptr;
  LPARAM data = 0;
  std::u16string selection;
};

// Stores the choice before telling the callback, which may answer by disabling OK. The item passed
// to it is a temporary, valid only during the call.
void Select(HWND h, BrowserState* state, std::u16string path) {
  state->selection = std::move(path);
  if (!state->callback) return;
  ITEMIDLIST__ item{state->selection};
  state->callback(h, BFFM_SELCHANGED, reinterpret_cast<LPARAM>(&item), state->data);
}

INT_PTR BrowserProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // Null until WM_INITDIALOG has stored the pointer, which is why the selection messages test
  // state.
  auto* state = reinterpret_cast<BrowserState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  switch (msg) {
    case WM_INITDIALOG: SetWindowLongPtrW(h, GWLP_USERDATA, lp); return TRUE;
    case BFFM_SETSELECTIONA:
      if (state && lp)
        Select(h, state,
               wp ? win::detail::TextIn(reinterpret_cast<const char*>(lp)) : reinterpret_cast<LPCITEMIDLIST>(lp)->path);
      return TRUE;
    case BFFM_SETSELECTIONW:
      if (state && lp)
        Select(h, state,
               wp ? std::u16string(reinterpret_cast<const char16_t*>(lp)) : reinterpret_cast<LPCITEMIDLIST>(lp)->path);
      return TRUE;
    case BFFM_ENABLEOK: EnableWindow(GetDlgItem(h, IDOK), lp != 0); return TRUE;
    case BFFM_SETSTATUSTEXTA:
      SetDlgItemTextA(h, IDC_FOLDER_BROWSER_STATUS, reinterpret_cast<const char*>(lp));
      return TRUE;
    case BFFM_SETSTATUSTEXTW:
      SetDlgItemTextW(h, IDC_FOLDER_BROWSER_STATUS, reinterpret_cast<const char16_t*>(lp));
      return TRUE;
    case WM_COMMAND:
      // Tests the button itself, so an OK command sent while the callback has OK disabled does not
      // close the dialog.
      if (LOWORD(wp) == IDOK && IsWindowEnabled(GetDlgItem(h, IDOK))) EndDialog(h, IDOK);
      if (LOWORD(wp) == IDCANCEL) EndDialog(h, IDCANCEL);
      return TRUE;
  }
  return FALSE;
}

const win::DialogTemplate* BrowserTemplate() {
  // A template already registered under this id is preferred, so the program can supply its own.
  // The built-in one is registered on first use and found here after that.
  if (const win::DialogTemplate* t = win::FindDialogTemplate(IDD_FOLDER_BROWSER)) return t;
  std::string error;
  win::RegisterDialogTemplateJson(R"({
    "id": 32544, "name": "IDD_FOLDER_BROWSER", "caption": "Browse For Folder",
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU"], "rect": [0, 0, 230, 80],
    "controls": [
      { "id": 14146, "class": "Static", "text": "", "rect": [7, 7, 216, 10] },
      { "id": 14147, "class": "Static", "text": "", "rect": [7, 22, 216, 20] },
      { "id": 1, "class": "Button", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "text": "OK", "rect": [119, 59, 50, 14] },
      { "id": 2, "class": "Button", "style": ["WS_TABSTOP"], "text": "Cancel", "rect": [173, 59, 50, 14] }
    ] })",
                                  &error);
  return win::FindDialogTemplate(IDD_FOLDER_BROWSER);
}

// Runs the folder dialog for both character types. Returns a new item list that the caller must
// release with ILFree or CoTaskMemFree, or null on cancel or failure. A null info gives the
// default title, no owner and no callback.
template <typename Ch>
PIDLIST_ABSOLUTE Browse(BROWSEINFO_T<Ch>* info) {
  std::u16string title = info && info->lpszTitle ? win::detail::TextIn<Ch>(info->lpszTitle) : u"Browse For Folder";
  const win::DialogTemplate* t = BrowserTemplate();
  if (!t) return nullptr;
  BrowserState state;
  if (info) {
    state.callback = info->lpfn;
    state.data = info->lParam;
  }
  HWND owner = info ? info->hwndOwner : nullptr;
  HWND h = win::CreateDialogFromTemplate(*t, owner, &BrowserProc, reinterpret_cast<LPARAM>(&state));
  if (!h) return nullptr;
  SetDlgItemTextW(h, 14146, title.c_str());
  ShowWindow(h, SW_SHOW);
  // Sent before the first choice is requested, so the callback can set a starting selection or the
  // state of the OK button.
  if (state.callback) state.callback(h, BFFM_INITIALIZED, 0, state.data);
  INT_PTR result = IDCANCEL;
  while (IsWindow(h) && !win::DialogEnded(h, &result)) {
    std::vector<std::u16string> paths;
    if (!win::responder::ChoosePaths(win::responder::FileDialogKind::Folder, title, &paths) || paths.empty()) {
      SendMessageW(h, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(GetDlgItem(h, IDCANCEL)));
      // Makes sure the dialog is marked as ended even if the command did not do it, as otherwise
      // the loop would ask again.
      if (!win::DialogEnded(h)) EndDialog(h, IDCANCEL);
      continue;
    }
    // Goes through the dialog procedure and not straight to state, so the callback hears of the
    // choice and can accept or refuse it before OK is tried.
    SendMessageW(h, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(paths.front().c_str()));
    // A disabled OK cannot be pressed: the next answer is the next choice.
    if (IsWindowEnabled(GetDlgItem(h, IDOK)))
      SendMessageW(h, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(h, IDOK)));
  }
  win::DialogEnded(h, &result);
  PIDLIST_ABSOLUTE list = nullptr;
  if (result == IDOK) {
    list = new ITEMIDLIST__{state.selection};
    if (info && info->pszDisplayName) {
      std::u16string name = list->path;
      size_t slash = name.find_last_of(u"\\/");
      // The display name is the last path part: "C:\docs\old" gives "old". A root such as "C:\"
      // has nothing after its slash and is kept whole.
      if (slash != std::u16string::npos && slash + 1 < name.size()) name = name.substr(slash + 1);
      win::detail::CopyOut(name, info->pszDisplayName, MAX_PATH);
    }
  }
  if (IsWindow(h)) DestroyWindow(h);
  return list;
}

}  // namespace

PIDLIST_ABSOLUTE SHBrowseForFolderA(BROWSEINFOA* info) { return Browse(info); }
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info) { return Browse(info); }

BOOL SHGetPathFromIDListA(LPCITEMIDLIST list, LPSTR path) {
  if (!list || !path) return FALSE;
  // TRUE only if the count from CopyOut equals the full length, so a path cut to fit is reported
  // as a failure. The narrow version counts UTF-8 bytes, the wide ones UTF-16 units.
  return win::detail::CopyOut(list->path, path, MAX_PATH) == int(ToUtf8(list->path).size());
}

BOOL SHGetPathFromIDListW(LPCITEMIDLIST list, LPWSTR path) {
  if (!list || !path) return FALSE;
  return win::detail::CopyOut(list->path, path, MAX_PATH) == int(list->path.size());
}

BOOL SHGetPathFromIDListEx(LPCITEMIDLIST list, LPWSTR path, DWORD size, int) {
  if (!list || !path || size == 0) return FALSE;
  return win::detail::CopyOut(list->path, path, int(size)) == int(list->path.size());
}

void ILFree(LPITEMIDLIST list) { delete list; }

void CoTaskMemFree(void* memory) {
  // Structured-storage names come from CoTaskMemAlloc; everything else
  // handed out for the caller to free this way is an item list.
  if (win::detail::FreeTaskBlock(memory)) return;
  delete static_cast<ITEMIDLIST__*>(memory);
}
