// Password security through the host's Standard security handler.
//
// 256-bit AES is asked for as revision 6: revision 5 was a draft withdrawn
// from the standard, and current readers refuse it or treat it as weak.
#include "document/PasswordSecurity.h"

#include <cstring>

#include "HostAPI.h"
#include "common/Filename.h"
#include "document/AcrobatDoc.h"
#include "document/SecuritySettings.h"

namespace {

constexpr int kMaxPasswordBytes = kStdSecurityPasswordBytes - 1;

// The bytes the security record holds: UTF-8, trimmed at both ends and
// cut to what the record holds, at a character boundary.
CStringA CleanPassword(const CStringW& text) {
  CStringA p = ToNarrow(text);
  p.Trim();
  if (p.GetLength() > kMaxPasswordBytes) {
    int n = kMaxPasswordBytes;
    while (n > 0 && (static_cast<unsigned char>(p[n]) & 0xC0) == 0x80) --n;
    p = p.Left(n);
  }
  return p;
}

// The open password, the file mapping's entry for the document's name
// winning. A document not saved yet is named by the path it is about to be
// saved under.
CStringA OpenPasswordFor(CAcrobatDoc& doc, const CSecuritySettings& settings) {
  CStringW open = settings.m_password;
  if (settings.m_useFileMapping) {
    CStringW path;
    doc.GetTargetOrFilePath(path);
    settings.LookupPasswordForFile(GetFileName(path), open);
  }
  return CleanPassword(open);
}

struct MethodCodes {
  int method, keyLength, revision, encryptMethod, cryptVersion;
};

const MethodCodes kMethods[] = {
    {1, 16, 3, StdSecurityMethodRC4V2, 3},
    {2, 16, 4, StdSecurityMethodAESV2, 4},
    {3, 32, 6, StdSecurityMethodAESV3, 5},
};

bool Apply(CAcrobatDoc& doc, const CSecuritySettings& settings, bool withMethod) {
  if (!settings.HasSecurity()) return true;
  int perms = settings.GetPermissions();

  CStringA open = OpenPasswordFor(doc, settings);
  bool hasOpen = !open.IsEmpty() && settings.m_passwordProtect;
  CStringA perm = CleanPassword(settings.m_permPassword);
  bool hasPerm = !perm.IsEmpty() && settings.m_passwordProtect;
  if (!hasOpen && !hasPerm) {
    // Restrictions guarded by no password are lifted by any reader that
    // opens the file: the document is not given a protection it would not
    // have.
    doc.LogMessage(u"Security was not applied: permissions cannot be restricted without a password.");
    return false;
  }

  PDDoc pd = doc.GetPDDoc();
  if (!pd) return false;
  bool ok = false;
  StdSecurityDataRec* rec = nullptr;
  DURING
    PDDocSetNewCryptHandler(pd, ASAtomFromString("Standard"));
    rec = static_cast<StdSecurityDataRec*>(PDDocNewSecurityData(pd));
    if (rec) {
      rec->size = sizeof(StdSecurityDataRec);
      rec->newUserPW = rec->hasUserPW = hasOpen;
      if (hasOpen) std::memcpy(rec->userPW, open.GetString(), open.GetLength() + 1);
      rec->newOwnerPW = rec->hasOwnerPW = hasPerm;
      if (hasPerm) std::memcpy(rec->ownerPW, perm.GetString(), perm.GetLength() + 1);
      rec->perms = static_cast<PDPerms>(perms);
      rec->keyLength = settings.m_encryptionMethod == 3 && withMethod ? 32 : 16;
      if (withMethod) {
        for (const MethodCodes& m : kMethods) {
          if (m.method != settings.m_encryptionMethod) continue;
          rec->keyLength = m.keyLength;
          rec->revision = m.revision;
          rec->encryptMetadata = false;
          rec->encryptMethod = m.encryptMethod;
          rec->encryptAttachmentsOnly = false;
          rec->cryptVersion = m.cryptVersion;
        }
      }
      PDDocSetNewSecurityData(pd, rec);
      PDDocSetFlags(pd, PDDocRequiresFullSave);
      ok = true;
    }
    HANDLER
    ok = false;
  END_HANDLER
  if (rec) ASfree(rec);
  return ok;
}

}  // namespace

bool SecurityHasPassword(CAcrobatDoc& doc, const CSecuritySettings& settings) {
  if (!settings.m_passwordProtect) return false;
  return !OpenPasswordFor(doc, settings).IsEmpty() || !CleanPassword(settings.m_permPassword).IsEmpty();
}

bool ApplyPasswordSecurity(CAcrobatDoc& doc, const CSecuritySettings& settings) {
  if (!settings.HasSecurity()) return true;
  ASUns16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  if (major < 9 || settings.m_encryptionMethod == 0) return ApplyPasswordSecurityLegacy(doc, settings);
  return Apply(doc, settings, true);
}

bool ApplyPasswordSecurityLegacy(CAcrobatDoc& doc, const CSecuritySettings& settings) {
  return Apply(doc, settings, false);
}
