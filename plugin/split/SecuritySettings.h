// How output documents are protected: passwords, permissions and where the
// open password comes from. The fields are named after their settings keys.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

class CSecuritySettings {
 public:
  CSecuritySettings();
  ~CSecuritySettings();

  void SetDefaults();
  // The host permission word: -1 (everything) with AllowAll, otherwise
  // 0xFFFDF243 with the bit of every allowed permission added.
  int GetPermissions() const;
  bool HasSecurity() const;
  // The open password mapped to the file name (looked up in lower case).
  bool LookupPasswordForFile(const CStringA& fileName, CStringA& password) const;

  int m_encryptionMethod = 0;
  bool m_passwordProtect = false;
  CStringA m_password;
  CStringA m_permPassword;
  bool m_useDataSourceForOpenPassword = false;
  CStringA m_passwordField;
  bool m_useDataSourceForPermissionsPassword = false;
  CStringA m_permPasswordField;
  bool m_canCopy = true;
  bool m_canEdit = true;
  bool m_canEditNotes = true;
  bool m_canPrint = true;
  bool m_canFillForms = true;
  bool m_canAssemble = true;
  bool m_canCreateTemplates = true;
  bool m_allowAll = false;
  bool m_hiResPrinting = true;
  bool m_canExtractPages = true;
  CMapStringToString m_fileMapping;
  bool m_useFileMapping = false;
};
