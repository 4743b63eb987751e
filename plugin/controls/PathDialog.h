// Asks for a folder with the folder browser and makes sure it exists before
// the browser closes: a missing folder is offered for creation, with all its
// missing parents.
#pragma once

#include "base/CString.h"
#include "mfc/Dialog.h"
#include "mfc/Object.h"
#include "mfc/Wnd.h"

class CPathDialog;

// Takes the browser's OK over, so the check runs before the browser ends.
class CPathDialogSub : public CWnd {
 public:
  explicit CPathDialogSub(CPathDialog* dialog) : m_pDialog(dialog) {}

 protected:
  afx_msg void OnOK();
  DECLARE_MESSAGE_MAP()

 private:
  CPathDialog* m_pDialog;
};

class CPathDialog : public CObject {
  DECLARE_DYNAMIC(CPathDialog)

 public:
  CPathDialog(LPCSTR caption, LPCSTR title, LPCWSTR initialPath, CWnd* parent = nullptr);
  ~CPathDialog() override;

  virtual int DoModal();
  CStringW GetPathName() const;

  // 0 success, 1 invalid path, 2 a folder is missing and cannot be made.
  static int MakeFolderChain(const CStringW& path, bool checkOnly);
  // 0 when the folder exists or was made; -1 when creating it was declined;
  // 1 or 2 after a warning.
  static int ValidateFolderPath(const CStringW& path);
  // 0 with the file-system path of the item (a symbolic link to a folder
  // gives the folder it points to); an error code and an empty path when
  // the item has none (an empty or relative path).
  static int GetFolderFromItem(LPCITEMIDLIST item, CStringW& path);

 private:
  static int CALLBACK BrowseCallbackProc(HWND h, UINT msg, LPARAM lp, LPARAM data);
  friend class CPathDialogSub;

  LPCSTR m_lpszCaption;
  LPCWSTR m_lpszInitialPath;
  BROWSEINFOA m_bi{};
  CStringW m_strPath;
  CPathDialogSub m_PathDialogSub;
  HWND m_hWnd = nullptr;
  BOOL m_bOK = FALSE;
  CString m_strTitle;
  char m_szDisplayName[MAX_PATH] = {};
};
