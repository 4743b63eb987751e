// How output documents are protected: passwords, permissions and where the
// open password comes from. The fields are named after their settings keys.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

// The white space trimmed from passwords: ASCII only, so that a no-break or
// other Unicode space typed in a password stays part of it.
inline constexpr const char16_t* kPasswordBlanks = u" \t\n\v\f\r";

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
  bool LookupPasswordForFile(const CStringW& fileName, CStringW& password) const;

  // Cabinet form: every field under its key; passwords lose their leading
  // white space when read.
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  // The key of the first stored setting that differs from the other's, or
  // nullptr when all agree.
  const char* FirstDifferentSetting(const CSecuritySettings& other) const;

  int m_encryptionMethod = 0;
  bool m_passwordProtect = false;
  CStringW m_password;
  CStringW m_permPassword;
  bool m_useDataSourceForOpenPassword = false;
  CStringW m_passwordField;
  bool m_useDataSourceForPermissionsPassword = false;
  CStringW m_permPasswordField;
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
  // Kept as the settings file holds it (UTF-8 keys and values), in its order.
  CMapStringToString m_fileMapping;
  bool m_useFileMapping = false;
  // Finding a password in the document's own text: by search, or in an
  // area of a page (page space, points).
  CStringA m_searchRegex;
  CStringA m_searchRegexFormat;
  bool m_searchForPassword = false;
  int m_firstPageToSearch = 0;
  int m_lastPageToSearch = -1;
  ASFixedRect m_extractionArea{0, 0, 0, 0};
  bool m_extractPasswordFromPage = false;
};

// Copies through a cabinet, so the copy is what a reader of the source's
// cabinet sees.
void CopySecuritySettings(CSecuritySettings& destination, const CSecuritySettings& source);
