/*
 * Shows the progress of a long run in a modeless dialog that stays responsive because the working
 * code itself pumps messages. Callers go through CCustomMonitor, which owns at most one
 * CDlgProgressMonitor and forwards updates only while its window exists. Position and text updates
 * pump waiting messages, so Cancel can take effect between them, and IsCancelled reads the
 * window's visibility as the answer. Create must therefore be followed by Show before IsCancelled
 * is asked, as a dialog not yet shown counts as cancelled.
 */
#include "common/ProgressMonitor.h"

#include <unistd.h>

#include "DialogIds.h"
#include "common/SystemUtils.h"
#include "win/CommCtrl.h"
#include "win/Unicode.h"
#include "win/WinUser.h"

namespace {

const int kFirstLine = IDC_PROGRESS_LINE1;
const int kSecondLine = IDC_PROGRESS_LINE2;
const int kCounterLine = IDC_PROGRESS_COUNTER;
const int kProgressBar = IDC_PROGRESS_BAR;

// Long runs in the host program also show their progress on the terminal,
// one line per item, when standard error is one. The text names files:
// escaped as the logs show them, so that a name cannot move the cursor.
void EchoToTerminal(const CStringW& counter, const CStringW& text) {
  // Tested once, on the first call, and kept for the life of the process.
  static const bool terminal = isatty(STDERR_FILENO) != 0;
  if (!terminal) return;
  const std::u16string line = counter.GetStdString() + u" " + text.GetStdString();
  PrintToStandardError(CStringW(win::unicode::EscapeLineText(line)));
}

}  // namespace

void PumpProgressMessages() { win::PumpMessages(nullptr, 501, /*deferCommands=*/true); }

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgProgressMonitor, CDialog)
END_MESSAGE_MAP()

CDlgProgressMonitor::CDlgProgressMonitor(CWnd* parent)
    : CDialog(static_cast<UINT>(IDD), parent), m_title("Processing...") {}

// The total lives in m_total, so a SetRange made on this object before its window exists takes
// effect here.
BOOL CDlgProgressMonitor::Create(CWnd* parent) {
  if (!CDialog::Create(m_templateId, parent)) return FALSE;
  SetDlgItemText(kFirstLine, m_title);
  SetDlgItemText(kSecondLine, "");
  SetPosition(0);
  SendDlgItemMessage(kProgressBar, PBM_SETRANGE32, 0, m_total);
  SendDlgItemMessage(kProgressBar, PBM_SETSTEP, 1, 0);
  return TRUE;
}

BOOL CDlgProgressMonitor::SetRange(int total) {
  m_total = total;
  if (::IsWindow(m_hWnd)) SendDlgItemMessage(kProgressBar, PBM_SETRANGE32, 0, total);
  return TRUE;
}

BOOL CDlgProgressMonitor::SetPosition(int value) {
  if (!::IsWindow(m_hWnd)) return FALSE;
  CString counter;
  counter.Format("Number of documents processed: %d out of %d.", value, m_total);
  SetDlgItemText(kCounterLine, counter);
  // The bar runs one ahead of the counter: at value 0 of 100 the counter reads 0 and the bar is
  // sent 1.
  SendDlgItemMessage(kProgressBar, PBM_SETPOS, value + 1, 0);
  // Painted at once rather than when a paint message is next handled, since the caller may go
  // straight back to long work.
  if (HWND bar = ::GetDlgItem(m_hWnd, kProgressBar)) {
    ::InvalidateRect(bar, nullptr, TRUE);
    ::UpdateWindow(bar);
  }
  PumpProgressMessages();
  return TRUE;
}

void CDlgProgressMonitor::SetText(LPCWSTR text) {
  if (!::IsWindow(m_hWnd)) return;
  SetDlgItemText(kSecondLine, text ? text : u"");
  // A hidden dialog echoes nothing. The counter is read back from the dialog, so SetPosition has
  // to come before SetText for the terminal line to carry the right number.
  if (::IsWindowVisible(m_hWnd)) {
    CStringW counter;
    GetDlgItemText(kCounterLine, counter);
    EchoToTerminal(counter, text ? text : u"");
  }
  PumpProgressMessages();
}

void CDlgProgressMonitor::SetTitle(LPCWSTR text) {
  if (!::IsWindow(m_hWnd)) return;
  SetDlgItemText(kFirstLine, text ? text : u"");
  PumpProgressMessages();
}

// ---------------------------------------------------------------------------

CCustomMonitor::~CCustomMonitor() { DeleteDialog(); }

bool CCustomMonitor::HasWindow() const { return m_dialog && ::IsWindow(m_dialog->m_hWnd); }

// The dialog object goes with its window; one whose window was destroyed
// from outside is freed too rather than left behind.
void CCustomMonitor::DeleteDialog() {
  if (!m_dialog) return;
  if (::IsWindow(m_dialog->m_hWnd)) m_dialog->DestroyWindow();
  m_dialog.reset();
}

// If creation fails, the object stays without a window: updates are then ignored and IsCancelled
// returns true.
BOOL CCustomMonitor::Create(CWnd* parent) {
  DeleteDialog();
  m_dialog = std::make_unique<CDlgProgressMonitor>(parent);
  return m_dialog->Create(parent);
}

BOOL CCustomMonitor::Show() {
  if (!HasWindow()) return FALSE;
  m_dialog->ShowWindow(SW_SHOW);
  return TRUE;
}

void CCustomMonitor::Hide() {
  if (HasWindow()) m_dialog->ShowWindow(SW_HIDE);
}

void CCustomMonitor::SetText(LPCWSTR text) {
  if (HasWindow()) m_dialog->SetText(text);
}

void CCustomMonitor::SetTitle(LPCWSTR text) {
  if (HasWindow()) m_dialog->SetTitle(text);
}

// Without a window the total is dropped, not kept for later, so this must follow Create.
BOOL CCustomMonitor::SetRange(int total) { return HasWindow() ? m_dialog->SetRange(total) : FALSE; }

BOOL CCustomMonitor::SetPosition(int value) { return HasWindow() ? m_dialog->SetPosition(value) : FALSE; }

bool CCustomMonitor::IsCancelled() {
  if (!m_dialog) return false;
  // A click on Cancel may still be waiting in the queue; it has to be dispatched before visibility
  // is read.
  PumpProgressMessages();
  return !::IsWindowVisible(m_dialog->m_hWnd);
}
