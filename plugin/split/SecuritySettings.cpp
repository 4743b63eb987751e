/*
 * Holds the protection settings of output documents, turns the permission flags into the host's
 * permission word and moves the settings to and from a cabinet. Saving and loading use the same
 * key names, and loading gives most missing keys a default. Copying between two objects also runs
 * through a cabinet, so a field reaches the copy only if both directions handle it. Whether
 * security is needed at all is derived from the permission word first and the passwords second.
 */
#include "split/SecuritySettings.h"

#include "common/CabinetAccess.h"

namespace {

// Passwords typed with blanks in front lose them; trailing blanks stay.
CStringA ReadPassword(ASConstCab cab, const char* key) {
  CStringA text;
  CabGetString(text, key, cab);
  text.TrimLeft();
  return text;
}

}  // namespace

// Runs after the member initializers of the class, so a new object starts with m_allowAll true
// although its declaration says false.
CSecuritySettings::CSecuritySettings() { SetDefaults(); }

CSecuritySettings::~CSecuritySettings() = default;

// Leaves a state for which HasSecurity is false: everything allowed and no password protection.
// The encryption method, the data source fields and the file mapping are not touched.
void CSecuritySettings::SetDefaults() {
  m_allowAll = true;
  m_passwordProtect = false;
  m_password.Empty();
  m_permPassword.Empty();
  m_canCopy = m_canEdit = m_canEditNotes = m_canPrint = m_canFillForms = m_canAssemble = m_canCreateTemplates = true;
  m_canExtractPages = m_hiResPrinting = true;
}

int CSecuritySettings::GetPermissions() const {
  if (m_allowAll) return -1;
  // The nine bits added below are exactly the ones missing here, so with every flag set the result
  // is 0xFFFFFFFF, which is -1, the same as with m_allowAll. With only printing and copying
  // allowed it is 0xFFFDF243 | 0x4 | 0x10 = 0xFFFDF257. A new permission needs its bit cleared in
  // this constant, or its flag has no effect.
  unsigned perms = 0xFFFDF243u;
  if (m_canPrint) perms |= 0x4;
  if (m_canEdit) perms |= 0x8;
  if (m_canCopy) perms |= 0x10;
  if (m_canEditNotes) perms |= 0x20;
  if (m_canExtractPages) perms |= 0x80;
  if (m_canFillForms) perms |= 0x100;
  if (m_canAssemble) perms |= 0x400;
  if (m_hiResPrinting) perms |= 0x800;
  if (m_canCreateTemplates) perms |= 0x20000;
  return static_cast<int>(perms);
}

// One denied permission is enough, even without a password. Passwords count only with
// m_passwordProtect set, and a password that comes from a data source counts although its text is
// not known yet.
bool CSecuritySettings::HasSecurity() const {
  if (GetPermissions() != -1) return true;
  return m_passwordProtect && (!m_password.IsEmpty() || !m_permPassword.IsEmpty() || m_useDataSourceForOpenPassword ||
                               m_useDataSourceForPermissionsPassword);
}

// Only the name asked for is put in lower case, so the keys of the map must be in lower case
// already to be found. Without an entry the caller's password keeps its value. m_useFileMapping is
// not tested here; that is left to the caller.
bool CSecuritySettings::LookupPasswordForFile(const CStringA& fileName, CStringA& password) const {
  CStringA key = fileName;
  key.MakeLower();
  CStringA value;
  if (!m_fileMapping.Lookup(key.GetString(), value)) return false;
  password = value;
  return true;
}

// Empties the cabinet first, so nothing else may be stored at its top level beforehand. A key
// renamed here must be renamed in LoadFromCab too, or the value silently falls back to its
// default.
bool CSecuritySettings::SaveToCab(ASCab cab) const {
  ASCabMakeEmpty(cab);
  ASCabPutInt(cab, "EncryptionMethod", m_encryptionMethod);
  ASCabPutBool(cab, "PasswordProtect", m_passwordProtect);
  CabPutTextA("Password", cab, m_password);
  CabPutTextA("PermPassword", cab, m_permPassword);
  ASCabPutBool(cab, "UseDataSourceForOpenPassword", m_useDataSourceForOpenPassword);
  CabPutTextA("PasswordField", cab, m_passwordField);
  ASCabPutBool(cab, "UseDataSourceForPermissionsPassword", m_useDataSourceForPermissionsPassword);
  CabPutTextA("PermPasswordField", cab, m_permPasswordField);
  ASCabPutBool(cab, "CanCopy", m_canCopy);
  ASCabPutBool(cab, "CanEdit", m_canEdit);
  ASCabPutBool(cab, "CanEditNotes", m_canEditNotes);
  ASCabPutBool(cab, "CanPrint", m_canPrint);
  ASCabPutBool(cab, "CanFillForms", m_canFillForms);
  ASCabPutBool(cab, "CanAssemble", m_canAssemble);
  ASCabPutBool(cab, "CanCreateTemplates", m_canCreateTemplates);
  ASCabPutBool(cab, "AllowAll", m_allowAll);
  ASCabPutBool(cab, "HiResPrinting", m_hiResPrinting);
  ASCabPutBool(cab, "CanExtractPages", m_canExtractPages);
  CabPutStringMap("FileMapping", cab, m_fileMapping);
  ASCabPutBool(cab, "UseFileMapping", m_useFileMapping);
  CabPutTextA("SearchRegex", cab, m_searchRegex);
  CabPutTextA("SearchRegexFormat", cab, m_searchRegexFormat);
  ASCabPutBool(cab, "SearchForPassword", m_searchForPassword);
  ASCabPutInt(cab, "FirstPageToSearch", m_firstPageToSearch);
  ASCabPutInt(cab, "LastPageToSearch", m_lastPageToSearch);
  CabPutRect("ExtractionArea", cab, m_extractionArea);
  ASCabPutBool(cab, "ExtractPasswordFromPage", m_extractPasswordFromPage);
  return true;
}

bool CSecuritySettings::LoadFromCab(ASConstCab cab) {
  m_encryptionMethod = ASCabGetInt(cab, "EncryptionMethod", 0);
  m_passwordProtect = ASCabGetBool(cab, "PasswordProtect", false);
  // Blanks in front are dropped on loading, not on saving.
  m_password = ReadPassword(cab, "Password");
  m_permPassword = ReadPassword(cab, "PermPassword");
  m_useDataSourceForOpenPassword = ASCabGetBool(cab, "UseDataSourceForOpenPassword", false);
  CabGetString(m_passwordField, "PasswordField", cab);
  m_useDataSourceForPermissionsPassword = ASCabGetBool(cab, "UseDataSourceForPermissionsPassword", false);
  CabGetString(m_permPasswordField, "PermPasswordField", cab);
  m_canCopy = ASCabGetBool(cab, "CanCopy", true);
  m_canEdit = ASCabGetBool(cab, "CanEdit", true);
  m_canEditNotes = ASCabGetBool(cab, "CanEditNotes", true);
  m_canPrint = ASCabGetBool(cab, "CanPrint", true);
  m_canFillForms = ASCabGetBool(cab, "CanFillForms", true);
  m_canAssemble = ASCabGetBool(cab, "CanAssemble", true);
  m_canCreateTemplates = ASCabGetBool(cab, "CanCreateTemplates", true);
  // Missing means false, so the single permissions decide. If their keys are missing as well they
  // all default to true, and GetPermissions still returns -1.
  m_allowAll = ASCabGetBool(cab, "AllowAll", false);
  m_hiResPrinting = ASCabGetBool(cab, "HiResPrinting", true);
  // Missing like every other permission means allowed: a cabinet written
  // before this key existed, or by hand without it, must not restrict
  // every output (and ask for security without any password).
  m_canExtractPages = ASCabGetBool(cab, "CanExtractPages", true);
  CabGetStringMap("FileMapping", cab, m_fileMapping);
  m_useFileMapping = ASCabGetBool(cab, "UseFileMapping", false);
  CabGetString(m_searchRegex, "SearchRegex", cab);
  CabGetString(m_searchRegexFormat, "SearchRegexFormat", cab);
  m_searchForPassword = ASCabGetBool(cab, "SearchForPassword", false);
  m_firstPageToSearch = ASCabGetInt(cab, "FirstPageToSearch", 0);
  m_lastPageToSearch = ASCabGetInt(cab, "LastPageToSearch", -1);
  CabGetRect("ExtractionArea", cab, m_extractionArea);
  m_extractPasswordFromPage = ASCabGetBool(cab, "ExtractPasswordFromPage", false);
  return true;
}

// The round trip applies the loading rules to the copy: a password held as "  ab " arrives as "ab
// ". The temporary cabinet belongs to this function and is destroyed at its end.
void CopySecuritySettings(CSecuritySettings& destination, const CSecuritySettings& source) {
  ASCab cab = ASCabNew();
  source.SaveToCab(cab);
  destination.LoadFromCab(cab);
  ASCabDestroy(cab);
}
