#include "split/SecuritySettings.h"

CSecuritySettings::CSecuritySettings() { SetDefaults(); }

CSecuritySettings::~CSecuritySettings() = default;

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

bool CSecuritySettings::HasSecurity() const {
  if (GetPermissions() != -1) return true;
  return m_passwordProtect && (!m_password.IsEmpty() || !m_permPassword.IsEmpty() || m_useDataSourceForOpenPassword ||
                               m_useDataSourceForPermissionsPassword);
}

bool CSecuritySettings::LookupPasswordForFile(const CStringA& fileName, CStringA& password) const {
  CStringA key = fileName;
  key.MakeLower();
  CStringA value;
  if (!m_fileMapping.Lookup(key.GetString(), value)) return false;
  password = value;
  return true;
}
