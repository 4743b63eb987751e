/*
 * Supplies the base class of the plug-in's dialogs, hands the mouse capture over around modal
 * ones, and fills the About box. GetHostModalParent and RestoreMouseCapture share one remembered
 * window, so they are called as a pair, before and after a dialog.
 */
#include "common/AcrobatDialog.h"

#include "DialogIds.h"
#include "HostAPI.h"
#include "win/WinUser.h"

BEGIN_MESSAGE_MAP(CAcrobatDialog, CDialog)
END_MESSAGE_MAP()

CAcrobatDialog::CAcrobatDialog(UINT templateId, CWnd* parent) : CDialog(templateId, parent) {}

CAcrobatDialog::~CAcrobatDialog() = default;

namespace {
// Holds a single window, so the pairs must not nest: a second GetHostModalParent overwrites it.
HWND g_captureWindow = nullptr;
}

HWND GetHostModalParent() {
  g_captureWindow = ::GetCapture();
  if (g_captureWindow) ::ReleaseCapture();
  return WinAppGetModalParent(AVAppGetActiveDoc());
}

void RestoreMouseCapture() {
  if (g_captureWindow && ::IsWindow(g_captureWindow)) ::SetCapture(g_captureWindow);
  g_captureWindow = nullptr;
}

// ---------------------------------------------------------------------------

const int kFolinarVersionMajor = 6;
const int kFolinarVersionMinor = 7;
#define FOLINAR_BUILD_DATE "Jun  4 2025"
const char kFolinarBuildDate[] = FOLINAR_BUILD_DATE;
// The empty u"" makes the joined literal char16_t, so both texts come from one macro.
const char16_t kFolinarBuildDateW[] = u"" FOLINAR_BUILD_DATE;

BEGIN_MESSAGE_MAP(CDlgAbout, CDialog)
END_MESSAGE_MAP()

CDlgAbout::CDlgAbout(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

void CDlgAbout::DoDataExchange(CDataExchange* dx) {
  CDialog::DoDataExchange(dx);
  DDX_Control(dx, IDC_ABOUT_GROUP, m_aboutGroup);
  DDX_Text(dx, IDC_ABOUT_VERSION, m_version);
}

BOOL CDlgAbout::OnInitDialog() {
  CDialog::OnInitDialog();
  m_version.Format("Version %d.%d, Build date: %s, 64-bit", kFolinarVersionMajor, kFolinarVersionMinor,
                   kFolinarBuildDate);
  // The base's OnInitDialog ran the exchange before m_version was set; this pushes the text out.
  UpdateData(FALSE);
  return TRUE;
}
