/*
 * Holds the protection settings of output documents, turns them into the host's permission word
 * and moves them to and from cabinets. One table, kSecurityFields, ties each key to its member
 * and, for numbers and switches, to a default; saving, loading and comparing all run through it,
 * so a new member without an entry there is neither stored, copied nor compared. When security is
 * applied, HasSecurity is asked first, then GetPermissions gives the word and
 * LookupPasswordForFile may replace the open password.
 */
#include "document/SecuritySettings.h"

#include "common/CabinetAccess.h"
#include "common/HostOwners.h"
#include "common/SettingsFields.h"

namespace {

// A missing "CanExtractPages" means allowed like every other permission: a
// cabinet written before this key existed, or by hand without it, must not
// restrict every output (and ask for security without any password). A
// missing "ExtractionArea" leaves the rectangle as it is.
const auto kSecurityFields = std::tuple{
    IntField("EncryptionMethod", &CSecuritySettings::m_encryptionMethod, 0),
    BoolField("PasswordProtect", &CSecuritySettings::m_passwordProtect, false),
    TextField("Password", &CSecuritySettings::m_password),
    TextField("PermPassword", &CSecuritySettings::m_permPassword),
    BoolField("UseDataSourceForOpenPassword", &CSecuritySettings::m_useDataSourceForOpenPassword, false),
    TextField("PasswordField", &CSecuritySettings::m_passwordField),
    BoolField("UseDataSourceForPermissionsPassword", &CSecuritySettings::m_useDataSourceForPermissionsPassword, false),
    TextField("PermPasswordField", &CSecuritySettings::m_permPasswordField),
    BoolField("CanCopy", &CSecuritySettings::m_canCopy, true),
    BoolField("CanEdit", &CSecuritySettings::m_canEdit, true),
    BoolField("CanEditNotes", &CSecuritySettings::m_canEditNotes, true),
    BoolField("CanPrint", &CSecuritySettings::m_canPrint, true),
    BoolField("CanFillForms", &CSecuritySettings::m_canFillForms, true),
    BoolField("CanAssemble", &CSecuritySettings::m_canAssemble, true),
    BoolField("CanCreateTemplates", &CSecuritySettings::m_canCreateTemplates, true),
    BoolField("AllowAll", &CSecuritySettings::m_allowAll, false),
    BoolField("HiResPrinting", &CSecuritySettings::m_hiResPrinting, true),
    BoolField("CanExtractPages", &CSecuritySettings::m_canExtractPages, true),
    StringMapField("FileMapping", &CSecuritySettings::m_fileMapping),
    BoolField("UseFileMapping", &CSecuritySettings::m_useFileMapping, false),
    NarrowTextField("SearchRegex", &CSecuritySettings::m_searchRegex),
    NarrowTextField("SearchRegexFormat", &CSecuritySettings::m_searchRegexFormat),
    BoolField("SearchForPassword", &CSecuritySettings::m_searchForPassword, false),
    IntField("FirstPageToSearch", &CSecuritySettings::m_firstPageToSearch, 0),
    IntField("LastPageToSearch", &CSecuritySettings::m_lastPageToSearch, -1),
    RectField("ExtractionArea", &CSecuritySettings::m_extractionArea),
    BoolField("ExtractPasswordFromPage", &CSecuritySettings::m_extractPasswordFromPage, false),
};

}  // namespace

CSecuritySettings::CSecuritySettings() { SetDefaults(); }

CSecuritySettings::~CSecuritySettings() = default;

// Resets the protection switch, both passwords and the permissions; the encryption method, data
// source fields, file mapping and search settings keep their values. AllowAll becomes true here,
// while a cabinet without that key loads it as false; with every single permission on, both give
// -1.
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
  // The nine permission bits are clear in this base and are added one by one. All nine together
  // make 0xFFFFFFFF, which is -1 just as with AllowAll; withholding only m_canPrint gives
  // 0xFFFFFFFB, or -5.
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

// A single withheld permission counts as security even with m_passwordProtect off. The data source
// switches count while the passwords are still empty.
bool CSecuritySettings::HasSecurity() const {
  if (GetPermissions() != -1) return true;
  return m_passwordProtect && (!m_password.IsEmpty() || !m_permPassword.IsEmpty() || m_useDataSourceForOpenPassword ||
                               m_useDataSourceForPermissionsPassword);
}

// The table is looked up by the name's bytes and gives its value as text.
bool CSecuritySettings::LookupPasswordForFile(const CStringW& fileName, CStringW& password) const {
  CStringA key = ToNarrow(fileName);
  key.MakeLower();
  CStringA value;
  // On a miss the password is left untouched, so OpenPasswordFor can pass in m_password as the
  // fallback. A mapped empty value does replace it.
  if (!m_fileMapping.Lookup(key.GetString(), value)) return false;
  password = ToWide(value);
  return true;
}

bool CSecuritySettings::SaveToCab(ASCab cab) const {
  // Emptied first so that no key from earlier use of the cabinet survives.
  ASCabMakeEmpty(cab);
  SaveFields(kSecurityFields, *this, cab);
  return true;
}

bool CSecuritySettings::LoadFromCab(ASConstCab cab) {
  LoadFields(kSecurityFields, *this, cab);
  // Passwords typed with blanks in front lose them; trailing blanks stay.
  // Blanks are the ASCII ones: a no-break space is part of a password.
  m_password.TrimLeft(kPasswordBlanks);
  // Only loading trims: a password set in memory as "  abc " is saved whole and read back as "abc
  // ".
  m_permPassword.TrimLeft(kPasswordBlanks);
  return true;
}

const char* CSecuritySettings::FirstDifferentSetting(const CSecuritySettings& other) const {
  return FirstDifferentField(kSecurityFields, *this, other);
}

// The source is written out in full before the destination changes. The copy's passwords lose
// their leading blanks, as in any load.
void CopySecuritySettings(CSecuritySettings& destination, const CSecuritySettings& source) {
  HostCab cab(ASCabNew());
  source.SaveToCab(cab.get());
  destination.LoadFromCab(cab.get());
}
