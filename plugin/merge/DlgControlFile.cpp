/*
 * Lets the user pick, preview, create or edit a merge control file, and leaves the chosen path in
 * the chooser for its caller. The chooser holds the path and the loaded text; the editor gets
 * copies of them and hands back only a path, since the edited text travels through the saved file.
 * After an accepted edit the chooser therefore loads the file again and then refreshes its
 * preview, always in that order. Saving brings all line ends to CR LF before the file is replaced.
 * The editor window also stores its placement when it is destroyed and reads it back the next time
 * it opens.
 */
#include "merge/DlgControlFile.h"

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <system_error>
#include <type_traits>

#include "DialogIds.h"
#include "HostAPI.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HelpFile.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "controls/HyperLink.h"
#include "win/FsPath.h"
#include "win/Profile.h"
#include "win/WinUser.h"

// The second line ends with a bare line feed, as new control files always
// have.
const char16_t kNewControlFileTemplate[] =
    u"///\r\n/// Folinar PDF Merge Control File - Enter control files parameters:\n///\r\ninputfolder=\r\n"
    u"outputfolder=\r\noverwrite=no\r\n/// List input/output file descriptions below\r\n<begindoc>\r\n"
    u"// Enter input file name, e.g., filename=input.pdf\r\nfilename=\r\n"
    u"// Enter output filename, e.g., document=output.pdf\r\ndocument=\r\n<enddoc>\r\n";

namespace {

constexpr char kPlacementSection[] = "ControlFileEdit";
constexpr char kPlacementEntry[] = "WP";
constexpr char kHelpTopic[] = "ControlFileFormat.htm";
constexpr int kPlaceholder = IDC_ECF_PLACEHOLDER;
constexpr int kHelpButton = IDC_ECF_HELP;
constexpr int kPathText = IDC_MCF_PATH;
constexpr int kPreview = IDC_MCF_PREVIEW;
constexpr int kPreviewCaption = IDC_MCF_PREVIEW_CAPTION;

// Labels and patterns alternate, split by single bars, and a double bar ends the list.
const char kControlFileFilter[] =
    "Folinar Merge Control File (*.mergefile)|*.mergefile|Control Text File (*.txt)|*.txt|All Files (*.*)|*.*||";
const char kSaveControlFileFilter[] = "Merge Control File (*.mergefile)|*.mergefile; *.mergefile|All Files (*.*)|*.*||";

// Every line ended by CR LF, whatever mix of endings the editor holds.
std::string WithCrLf(const std::string& text) {
  // A CR, an LF and a CR LF pair each count as one line break, so "a\rb\nc\r\nd" comes out as four
  // lines with three CR LF ends. The reserve of a sixteenth more is only a guess at the growth;
  // the string still grows when there are many short lines.
  std::string out;
  const char* p = text.data();
  const size_t n = text.size();
  out.reserve(n + n / 16);
  for (size_t i = 0; i < n; ++i) {
    if (p[i] == '\r') {
      out += "\r\n";
      // Skips the LF of a pair; otherwise it would be seen on the next round and add a second,
      // empty line.
      if (i + 1 < n && p[i + 1] == '\n') ++i;
    } else if (p[i] == '\n') {
      out += "\r\n";
    } else {
      out += p[i];
    }
  }
  return out;
}

}  // namespace

bool SaveControlFileText(const CStringW& path, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path target(FsPathFromWin(path));
  // An empty path, or one that ends in a separator, names no file to write.
  if (target.filename().empty()) return false;
  return ReplaceFileContents(target.string(), WithCrLf(text)) == 0;
}

// ---- the editor

BEGIN_MESSAGE_MAP(CDlgEditControlFile, CDialogEx)
ON_BN_CLICKED(IDC_ECF_HELP, &CDlgEditControlFile::OnHelp)
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

CDlgEditControlFile::CDlgEditControlFile(CWnd* parent) : CDialogEx(static_cast<UINT>(IDD), parent) {}

BOOL CDlgEditControlFile::OnInitDialog() {
  CDialogEx::OnInitDialog();
  CRect area;
  if (CWnd* placeholder = GetDlgItem(kPlaceholder)) {
    // The rectangle arrives in screen coordinates, while a child window is placed in those of its
    // parent's client area.
    placeholder->GetWindowRect(&area);
    ScreenToClient(&area);
    placeholder->ShowWindow(SW_HIDE);
  }
  m_editor.m_fontSize = 80;
  m_editor.Create(WS_EX_CLIENTEDGE, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, area, this, kEditorId);
  ::SetWindowPos(m_editor.m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  m_editor.SetSyntaxType(6);
  // The editor holds the file's bytes (UTF-8).
  const CStringA utf8 = ToNarrow(m_text);
  // The length is in bytes, not characters: an accented letter that takes two bytes in UTF-8
  // counts as two.
  m_editor.SetText(utf8.GetString(), utf8.GetLength());
  m_editor.SetFocus();
  if (!m_caption.IsEmpty()) SetWindowText(m_caption);

  // A placement of another size is from another program or a damaged
  // profile: it is not used.
  BYTE* bytes = nullptr;
  UINT size = 0;
  const bool read = win::GetProfileBinary(kPlacementSection, kPlacementEntry, &bytes, &size);
  // Takes over the buffer before any check, so it is freed even when its contents are rejected.
  const std::unique_ptr<BYTE[]> owned(bytes);
  if (read && bytes && size == sizeof(WINDOWPLACEMENT)) {
    WINDOWPLACEMENT placement;
    static_assert(std::is_trivially_copyable_v<WINDOWPLACEMENT>);
    std::memcpy(&placement, bytes, sizeof placement);
    if (placement.length == sizeof(WINDOWPLACEMENT)) SetWindowPlacement(&placement);
  }
  // Called directly because restoring a placement need not change the size, and there may be none
  // to restore, so no size message can be relied on.
  LayOut();
  return FALSE;  // the focus is in the editor
}

// Sizes everything from the client area and half a button's height as the margin. With a client
// area of 400 by 300 and buttons 75 by 24, the margin is 12: the editor is 376 by 240 and ends at
// 252, the buttons start at 264, Cancel is at 313 and OK at 226.
void CDlgEditControlFile::LayOut() {
  CWnd* help = GetDlgItem(kHelpButton);
  CWnd* ok = GetDlgItem(IDOK);
  CWnd* cancel = GetDlgItem(IDCANCEL);
  // Size messages can arrive before the editor has been created; the layout is then left to the
  // call at the end of OnInitDialog.
  if (!help || !ok || !cancel || !m_editor.m_hWnd) return;
  CRect client, helpRect, okRect, cancelRect;
  GetClientRect(&client);
  help->GetWindowRect(&helpRect);
  ok->GetWindowRect(&okRect);
  cancel->GetWindowRect(&cancelRect);
  const int buttonHeight = helpRect.Height();
  const int m = buttonHeight / 2;
  const int y = client.Height() - buttonHeight - m;
  m_editor.MoveWindow(m, m, client.Width() - 2 * m, client.Height() - 3 * m - buttonHeight);
  help->MoveWindow(m, y, helpRect.Width(), buttonHeight);
  const int cancelLeft = client.Width() - m - cancelRect.Width();
  cancel->MoveWindow(cancelLeft, y, cancelRect.Width(), cancelRect.Height());
  ok->MoveWindow(cancelLeft - okRect.Width() - m, y, okRect.Width(), okRect.Height());
}

void CDlgEditControlFile::OnSize(UINT type, int cx, int cy) {
  CDialogEx::OnSize(type, cx, cy);
  LayOut();
}

// Runs after OK and Cancel alike, so the placement is kept either way. It must be read here, while
// the window still exists, and is written as the whole structure because OnInitDialog checks for
// exactly that size.
void CDlgEditControlFile::OnDestroy() {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (GetWindowPlacement(&placement))
    win::WriteProfileBinary(kPlacementSection, kPlacementEntry, reinterpret_cast<const BYTE*>(&placement),
                            sizeof placement);
  CheckProfileWrites();
  CDialogEx::OnDestroy();
}

// Hands arrow keys, typed characters and the wheel straight to the editor before the dialog's own
// keyboard handling, which would use arrows to move between controls. The target window is not
// looked at, so this holds whichever control has the focus. Returning TRUE ends the message's
// journey; other keys, such as Tab, go on to the base class.
BOOL CDlgEditControlFile::PreTranslateMessage(MSG* msg) {
  if (m_editor.m_hWnd) {
    const bool arrow =
        msg->wParam == VK_LEFT || msg->wParam == VK_RIGHT || msg->wParam == VK_UP || msg->wParam == VK_DOWN;
    // The low word of lParam is the repeat count and the high word the key flags, split as the
    // editor's handlers take them.
    const UINT repeat = UINT(msg->lParam & 0xFFFF);
    const UINT flags = UINT(msg->lParam >> 16);
    switch (msg->message) {
      case WM_KEYDOWN:
        if (!arrow) break;
        m_editor.OnKeyDown(UINT(msg->wParam), repeat, flags);
        return TRUE;
      case WM_KEYUP:
        if (!arrow) break;
        m_editor.OnKeyUp(UINT(msg->wParam), repeat, flags);
        return TRUE;
      case WM_CHAR: m_editor.OnChar(UINT(msg->wParam), repeat, flags); return TRUE;
      case WM_MOUSEWHEEL:
        // The point is in screen coordinates and can be negative on a monitor left of or above the
        // main one, so it is read with the signed macros.
        m_editor.OnMouseWheel(UINT(LOWORD(msg->wParam)), GET_WHEEL_DELTA_WPARAM(msg->wParam),
                              CPoint(GET_X_LPARAM(msg->lParam), GET_Y_LPARAM(msg->lParam)));
        return TRUE;
      default: break;
    }
  }
  return CDialogEx::PreTranslateMessage(msg);
}

void CDlgEditControlFile::OnHelp() {
  OpenHelpTopic(kHelpTopic);
  m_editor.SetFocus();
}

void CDlgEditControlFile::OnOK() {
  const std::string content = m_editor.GetContent();
  CFileDialog save(FALSE, "mergefile", m_path.IsEmpty() ? CStringW(u"Merge Control File") : m_path,
                   OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER, kSaveControlFileFilter, this);
  // Cancelling the file dialog returns to the editor with the text untouched.
  if (save.DoModal() != IDOK) return;
  // Stored before the write, so after a failure the editor stays open and the next attempt
  // suggests the same place.
  m_path = save.GetPathName();
  if (!SaveControlFileText(m_path, content)) {
    AVAlertNote("Cannot save control file to selected location.");
    return;
  }
  EndDialog(IDOK);
}

// ---- the chooser

BEGIN_MESSAGE_MAP(CDlgMergeFromControlFile, CDialog)
ON_BN_CLICKED(IDC_MCF_SELECT, &CDlgMergeFromControlFile::OnSelectControlFile)
ON_BN_CLICKED(IDC_MCF_NEW, &CDlgMergeFromControlFile::OnNewControlFile)
ON_BN_CLICKED(IDC_MCF_EDIT, &CDlgMergeFromControlFile::OnEditControlFile)
END_MESSAGE_MAP()

CDlgMergeFromControlFile::CDlgMergeFromControlFile(CWnd* parent) : CDialog(static_cast<UINT>(IDD), parent) {}

BOOL CDlgMergeFromControlFile::OnInitDialog() {
  CDialog::OnInitDialog();
  if (m_link.SubclassDlgItem(IDC_MCF_LEARN, this)) {
    SetUpHelpLink(m_link, kHelpTopic, "Click to open a help topic that explains how to create a merge control file");
    // Colour values keep blue in the high byte, so these are a darker and a full blue, not reds.
    m_link.SetColors(0xC80000, 0xC80000, 0xFF0000);
  }
  SetBoldFont(*this, m_boldFont, {IDC_MCF_INFO_GROUP, IDC_MCF_SETTINGS_GROUP});
  LoadControlFile();
  Refresh();
  return TRUE;
}

void CDlgMergeFromControlFile::Refresh() {
  SetDlgItemText(kPathText, m_controlFilePath.IsEmpty() ? u"No file selected" : m_controlFilePath.GetString());
  SetRichEditText(::GetDlgItem(m_hWnd, kPreview), m_controlFileText);
  CStringA caption("Control File Preview");
  // The count includes line ends: two one-letter lines joined by CR LF make 4.
  if (!m_controlFileText.IsEmpty())
    caption.Format("Control File Preview: %d characters", m_controlFileText.GetLength());
  SetDlgItemText(kPreviewCaption, caption);
}

// Without a path the present text stays. Otherwise it is cleared first, so a file that no longer
// exists gives an empty preview with no message, while one that cannot be read also raises an
// alert.
void CDlgMergeFromControlFile::LoadControlFile() {
  if (m_controlFilePath.IsEmpty()) return;
  HCURSOR previous = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
  m_controlFileText.Empty();
  const CStringW& path = m_controlFilePath;
  if (FileExists(path)) {
    if (!ReadTextFile(path, m_controlFileText)) {
      m_controlFileText.Empty();
      AVAlertNote("Error loading control file.");
    }
  }
  // Only text with no CR LF at all is converted; replacing every LF in text that already has pairs
  // would turn them into CR CR LF.
  if (m_controlFileText.Find(u"\r\n") < 0) m_controlFileText.Replace(u"\n", u"\r\n");
  ::SetCursor(previous);
}

void CDlgMergeFromControlFile::OnSelectControlFile() {
  CStringArrayW paths;
  // Cancelling keeps the earlier file and preview; of several chosen files only the first is used.
  if (!OpenFilesDialog(paths, ".txt", kControlFileFilter, m_hWnd) || paths.GetSize() == 0) return;
  m_controlFilePath = paths[0];
  LoadControlFile();
  Refresh();
}

void CDlgMergeFromControlFile::RunEditor(CDlgEditControlFile& editor) {
  if (editor.DoModal() != IDOK) return;
  // The path may differ from the one the editor was opened with, as each save asks for a place.
  m_controlFilePath = editor.m_path;
  LoadControlFile();
  Refresh();
}

void CDlgMergeFromControlFile::OnNewControlFile() {
  CDlgEditControlFile editor(this);
  // The editor's path stays empty, which makes its save dialog suggest the default name.
  editor.m_text = kNewControlFileTemplate;
  RunEditor(editor);
}

void CDlgMergeFromControlFile::OnEditControlFile() {
  if (m_controlFilePath.IsEmpty()) {
    OnNewControlFile();
    return;
  }
  CDlgEditControlFile editor(this);
  editor.m_caption = u"Edit Control File - " + GetFileName(m_controlFilePath);
  editor.m_path = m_controlFilePath;
  // The editor starts from the text loaded for the preview; the file is not read again here.
  editor.m_text = m_controlFileText;
  RunEditor(editor);
}

void CDlgMergeFromControlFile::OnOK() {
  // Trimmed first, so a path of blanks counts as no selection.
  m_controlFilePath.Trim();
  if (m_controlFilePath.IsEmpty()) {
    AVAlertNote("Please select control file to run.");
    return;
  }
  EndDialog(IDOK);
}
