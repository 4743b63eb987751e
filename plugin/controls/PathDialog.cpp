/*
 * Lets the user pick a folder in the shell's browser and accepts it only once it exists or has
 * been created. DoModal opens the browser, whose callback subclasses its window and stores the
 * path of each selected item in m_strPath. The OK command then reaches CPathDialogSub::OnOK, which
 * validates that path and closes the dialog only on success. Paths are held as UTF-16 and
 * converted to UTF-8 for the file system calls.
 */
#include "controls/PathDialog.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "win/FsPath.h"
#include "win/System.h"

IMPLEMENT_DYNAMIC(CPathDialog, CObject)

BEGIN_MESSAGE_MAP(CPathDialogSub, CWnd)
ON_COMMAND(IDOK, &CPathDialogSub::OnOK)
END_MESSAGE_MAP()

namespace {

// The file system takes the path's UTF-8 bytes.
bool FolderExists(const std::u16string& path) {
  struct stat st;
  // stat follows symbolic links, so a link to a folder counts as one. A path that cannot be
  // examined counts as absent.
  return stat(FsPathFromWin(ToUtf8(path)).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsSeparator(char16_t c) { return c == u'/' || c == u'\\'; }

}  // namespace

CPathDialog::CPathDialog(LPCSTR caption, LPCSTR title, LPCWSTR initialPath, CWnd* parent)
    : m_lpszCaption(caption), m_lpszInitialPath(initialPath), m_PathDialogSub(this), m_strTitle(title) {
  CWnd* owner = CWnd::GetSafeOwner(parent);
  m_hWnd = owner ? owner->GetSafeHwnd() : nullptr;
  m_bi.hwndOwner = m_hWnd;
  m_bi.lpszTitle = m_strTitle;
  m_bi.ulFlags = BIF_EDITBOX | BIF_VALIDATE | BIF_NEWDIALOGSTYLE | BIF_NOTRANSLATETARGETS | BIF_SHAREABLE;
  m_bi.lpfn = &BrowseCallbackProc;
  // The browser hands this pointer back as `data`, which is how the static callback finds its
  // object.
  m_bi.lParam = reinterpret_cast<LPARAM>(this);
}

CPathDialog::~CPathDialog() {
  if (m_PathDialogSub.GetSafeHwnd()) m_PathDialogSub.UnsubclassWindow();
}

int CPathDialog::DoModal() {
  m_bi.lParam = reinterpret_cast<LPARAM>(this);
  m_bi.pszDisplayName = m_szDisplayName;
  m_bOK = FALSE;
  // The returned item is only freed: the path was already stored by the callback, and m_bOK, set
  // in OnOK, tells whether it was accepted.
  if (PIDLIST_ABSOLUTE item = SHBrowseForFolderA(&m_bi)) CoTaskMemFree(item);
  // The browser's window is gone by now; detaching keeps the destructor from trying to unsubclass
  // it.
  if (m_PathDialogSub.GetSafeHwnd()) m_PathDialogSub.Detach();
  return m_bOK ? 1 : -1;
}

CStringW CPathDialog::GetPathName() const { return m_strPath; }

int CALLBACK CPathDialog::BrowseCallbackProc(HWND h, UINT msg, LPARAM lp, LPARAM data) {
  auto* self = reinterpret_cast<CPathDialog*>(data);
  if (msg == BFFM_INITIALIZED) {
    if (self->m_lpszCaption && *self->m_lpszCaption) SetWindowTextA(h, self->m_lpszCaption);
    self->m_PathDialogSub.SubclassWindow(h);
    if (self->m_lpszInitialPath) {
      // TRUE says that the last argument is a path string and not an item list.
      SendMessageW(h, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(self->m_lpszInitialPath));
    } else {
      char current[PATH_MAX] = {};
      if (getcwd(current, sizeof current)) SendMessageA(h, BFFM_SETSELECTIONA, TRUE, reinterpret_cast<LPARAM>(current));
    }
  } else if (msg == BFFM_SELCHANGED) {
    // GetFolderFromItem empties the path before anything else, so an item without a folder path
    // disables OK and clears the status text.
    bool found = GetFolderFromItem(reinterpret_cast<LPCITEMIDLIST>(lp), self->m_strPath) == 0;
    SendMessageA(h, BFFM_ENABLEOK, 0, found);
    SendMessageW(h, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(static_cast<LPCWSTR>(self->m_strPath)));
  }
  return 0;
}

int CPathDialog::GetFolderFromItem(LPCITEMIDLIST item, CStringW& path) {
  path.Empty();
  if (!item) return ERROR_INVALID_PARAMETER;
  // Room for the longest path the file system takes.
  std::u16string text(PATH_MAX + 1, u'\0');
  if (!SHGetPathFromIDListEx(item, text.data(), DWORD(text.size()), 0)) return ERROR_PATH_NOT_FOUND;
  text.resize(std::char_traits<char16_t>::length(text.c_str()));
  // No file-system path: nothing, or a path not rooted at "/".
  if (text.empty() || !IsSeparator(text[0])) return ERROR_PATH_NOT_FOUND;
  CStringW wide(text.c_str());
  std::string narrow = FsPathFromWin(ToUtf8(text));
  // A symbolic link stands for the folder it points to.
  struct stat st;
  // lstat looks at the link itself, where stat would follow it. A link that is broken or leads to
  // a file leaves the path as selected.
  if (lstat(narrow.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    char* target = realpath(narrow.c_str(), nullptr);
    if (target) {
      struct stat ts;
      if (stat(target, &ts) == 0 && S_ISDIR(ts.st_mode)) wide = CStringW(FromUtf8(target));
      free(target);
    }
  }
  path = wide;
  return 0;
}

// Returns 0 for success, 1 for a path that is empty or not rooted, and 2 when a folder cannot be
// made. With checkOnly nothing is created or looked up.
int CPathDialog::MakeFolderChain(const CStringW& pathText, bool checkOnly) {
  if (pathText.IsEmpty()) return 1;
  std::u16string path = pathText.GetString();
  if (!IsSeparator(path[0])) return 1;  // only a path from the root names a folder
  if (path.size() == 1) return checkOnly ? 0 : (FolderExists(path) ? 0 : 2);
  // Each component after the root, then the whole path.
  for (size_t i = 1; i <= path.size(); ++i) {
    // For "/a//b/" the prefixes are "/a" and "/a//b": the second slash and the final one each
    // follow a separator and are skipped.
    if (i < path.size() && !IsSeparator(path[i])) continue;
    if (IsSeparator(path[i - 1])) continue;  // "//" or a final separator adds no folder
    std::u16string prefix = path.substr(0, i);
    if (checkOnly) continue;
    // The result is ignored because the check below decides: a plain file in the way also ends in
    // 2. Folders made before a failure stay.
    mkdir(FsPathFromWin(ToUtf8(prefix)).c_str(), 0777);  // an existing folder is no error
    if (!FolderExists(prefix)) return 2;
  }
  return 0;
}

// Returns 0 when the folder exists or was created, -1 when the user declines to create it, and
// otherwise the code of MakeFolderChain after a warning.
int CPathDialog::ValidateFolderPath(const CStringW& path) {
  auto warn = [&path](int code) {
    CStringW text;
    text.Format(code == 1 ? u"The folder:\n\n%s\n\nis invalid. Please reenter."
                          : u"The folder:\n\n%s\n\ncan not be created. Please double check.",
                path.GetString());
    AfxMessageBox(text, MB_ICONEXCLAMATION);
    return code;
  };
  int result = MakeFolderChain(path, true);
  if (result != 0) return warn(result);
  if (FolderExists(path.GetString())) return 0;
  CStringW question;
  question.Format(u"The folder:\n\n%s\n\ndoes not exist. Do you want the folder to be created?", path.GetString());
  if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES) return -1;
  result = MakeFolderChain(path, false);
  return result != 0 ? warn(result) : 0;
}

void CPathDialogSub::OnOK() {
  // On any other result the browser stays open, so the user can choose again.
  if (CPathDialog::ValidateFolderPath(m_pDialog->m_strPath) == 0) {
    m_pDialog->m_bOK = TRUE;
    EndDialog(m_hWnd, IDOK);
  }
}
