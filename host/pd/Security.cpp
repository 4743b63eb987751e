// Password security: the Standard security handler's data for the next
// save, written through the engine's encryption, and authorisation of an
// encrypted document with a password.
//
// Methods: 128-bit RC4 (revision 3), 128-bit AES (revision 4) and 256-bit
// AES, always written as revision 6 (revision 5 is a withdrawn draft that
// current readers refuse or treat as weak). The host's permission bits keep
// their PDF /P values; pdPermExt (0x80) and pdPermFormSpawnTempl (0x20000)
// have no /P bit and are dropped. A document without new security data
// keeps the encryption it was opened with.
#include <cstring>
#include <string>
#include <type_traits>

#include "pd/Engine.h"

namespace host {

struct SaveSecurity {
  bool handlerChosen = false;  // PDDocSetNewCryptHandler was called
  std::string handler;         // "" for no security
  bool hasData = false;
  StdSecurityDataRec data{};
};

}  // namespace host

namespace {

constexpr PDPerms kPdfPermBits = pdPermPrint | pdPermEdit | pdPermCopy | pdPermEditNotes | pdPermFillandSign |
                                 pdPermAccessible | pdPermDocAssembly | pdPermHighQualityPrint;
// Bits 7, 8 and 13 to 32 of /P are 1 in every revision from 3 on.
constexpr ASUns32 kPdfReservedOnes = 0xFFFFF0C0u;

PDDoc NeedDoc(PDDoc doc) {
  if (!doc || !doc->doc) host::Raise(genErrBadParm);
  return doc;
}

host::SaveSecurity& StateOf(PDDoc doc) {
  if (!doc->security) doc->security = new host::SaveSecurity;
  return *doc->security;
}

StdSecurityDataRec Defaults() {
  StdSecurityDataRec d{};
  d.size = sizeof(StdSecurityDataRec);
  d.perms = pdPermAll;
  d.keyLength = 16;
  d.revision = 4;
  d.encryptMetadata = true;
  d.encryptMethod = StdSecurityMethodAESV2;
  d.cryptVersion = 4;
  return d;
}

int EngineMethod(const StdSecurityDataRec& d) {
  if (d.encryptMethod == StdSecurityMethodAESV3 || d.keyLength == 32 || d.revision >= 5) return PDF_ENCRYPT_AES_256;
  if (d.encryptMethod == StdSecurityMethodAESV2 || d.revision == 4) return PDF_ENCRYPT_AES_128;
  if (d.keyLength == 5 || d.revision == 2) return PDF_ENCRYPT_RC4_40;
  return PDF_ENCRYPT_RC4_128;
}

// A password for the engine's 128-byte field, cut at a character boundary.
// Revision 6 uses at most 127 bytes of a password and revisions 2 to 4 at
// most 32, so nothing that counts is lost.
void CopyPassword(char* out, size_t room, const char* in, size_t inRoom) {
  size_t n = strnlen(in, inRoom);
  if (n > room - 1) {
    n = room - 1;
    while (n > 0 && (static_cast<unsigned char>(in[n]) & 0xC0) == 0x80) --n;
  }
  std::memcpy(out, in, n);
  out[n] = 0;
}

PDPerms HostPermsFromPdf(int p) {
  PDPerms perms = pdPermOpen | pdPermSaveAs | (static_cast<PDPerms>(p) & kPdfPermBits);
  // Extracting pages and spawning templates follow the /P bits closest
  // to them: copying, and assembling the document.
  if (p & pdPermCopy) perms |= pdPermExt;
  if (p & pdPermDocAssembly) perms |= pdPermFormSpawnTempl;
  if (p & pdPermFillandSign) perms |= pdPermFormSubmit;
  return perms;
}

}  // namespace

namespace host {

bool ApplySaveSecurity(PDDoc doc, pdf_write_options* opts) {
  if (!doc->security || !doc->security->handlerChosen) return false;
  const SaveSecurity& s = *doc->security;
  if (s.handler.empty()) {
    opts->do_encrypt = PDF_ENCRYPT_NONE;
    return true;
  }
  if (!s.hasData) return false;
  const StdSecurityDataRec& d = s.data;
  opts->do_encrypt = EngineMethod(d);
  PDPerms perms = d.perms == pdPermAll ? 0xFFFFFFFFu : (kPdfReservedOnes | (d.perms & kPdfPermBits));
  opts->permissions = static_cast<int>(perms);
  opts->upwd_utf8[0] = opts->opwd_utf8[0] = 0;
  if (d.hasUserPW) CopyPassword(opts->upwd_utf8, sizeof opts->upwd_utf8, d.userPW, sizeof d.userPW);
  if (d.hasOwnerPW) CopyPassword(opts->opwd_utf8, sizeof opts->opwd_utf8, d.ownerPW, sizeof d.ownerPW);
  // Without a permissions password the open password guards everything.
  if (!opts->opwd_utf8[0]) std::memcpy(opts->opwd_utf8, opts->upwd_utf8, sizeof opts->opwd_utf8);
  return true;
}

void ReleaseSaveSecurity(PDDoc doc) {
  delete doc->security;
  doc->security = nullptr;
}

}  // namespace host

namespace hostimpl {

// "Standard" chooses password security for the next save; ASAtomNull
// chooses none (the next save is written unencrypted).
void PDDocSetNewCryptHandler(PDDoc doc, ASAtom newCryptHandler) {
  NeedDoc(doc);
  std::string name = newCryptHandler == ASAtomNull ? "" : ASAtomGetString(newCryptHandler);
  if (!name.empty() && name != "Standard") host::Raise(pdErrGeneral);
  host::SaveSecurity& s = StateOf(doc);
  if (s.handler != name) s.hasData = false;
  s.handlerChosen = true;
  s.handler = name;
  doc->flags |= PDDocNeedsSave | PDDocIsModified | PDDocRequiresFullSave;
}

ASAtom PDDocGetNewCryptHandler(PDDoc doc) {
  NeedDoc(doc);
  if (doc->security && doc->security->handlerChosen)
    return doc->security->handler.empty() ? ASAtomNull : ASAtomFromString(doc->security->handler.c_str());
  bool encrypted = doc->doc->crypt != nullptr;
  return encrypted ? ASAtomFromString("Standard") : ASAtomNull;
}

// A new record of the chosen handler with its defaults (no passwords,
// every permission, 128-bit AES), allocated with ASmalloc for the caller;
// NULL when no handler was chosen.
void* PDDocNewSecurityData(PDDoc doc) {
  NeedDoc(doc);
  if (!doc->security || doc->security->handler.empty()) return nullptr;
  auto* rec = static_cast<StdSecurityDataRec*>(ASmalloc(sizeof(StdSecurityDataRec)));
  if (!rec) host::Raise(genErrNoMemory);
  *rec = Defaults();
  return rec;
}

// The record in force for the next save, owned by the document; NULL when
// none was set.
void* PDDocGetNewSecurityData(PDDoc doc) {
  NeedDoc(doc);
  return doc->security && doc->security->hasData ? &doc->security->data : nullptr;
}

// Takes a copy of the record; the caller keeps and frees its own. Fields
// beyond the record's size keep their defaults.
void PDDocSetNewSecurityData(PDDoc doc, void* secData) {
  NeedDoc(doc);
  auto* in = static_cast<const StdSecurityDataRec*>(secData);
  if (!doc->security || doc->security->handler.empty() || !in) host::Raise(genErrBadParm);
  if (in->size < offsetof(StdSecurityDataRec, revision) + sizeof(ASInt32) || in->size > sizeof(StdSecurityDataRec))
    host::Raise(genErrBadParm);
  StdSecurityDataRec d = Defaults();
  static_assert(std::is_trivially_copyable_v<StdSecurityDataRec>);  // copied as bytes, as far as given
  std::memcpy(&d, in, in->size);
  d.userPW[kStdSecurityPasswordBytes - 1] = 0;
  d.ownerPW[kStdSecurityPasswordBytes - 1] = 0;
  if (d.keyLength != 5 && d.keyLength != 16 && d.keyLength != 32) host::Raise(genErrBadParm);
  doc->security->data = d;
  doc->security->hasData = true;
  doc->flags |= PDDocNeedsSave | PDDocIsModified | PDDocRequiresFullSave;
}

// Tries the password (authData, UTF-8 text, NULL for none) and answers the
// permissions it grants: every one for the owner or an unencrypted
// document, those of /P for the user, 0 when it is refused.
PDPerms PDDocAuthorize(PDDoc doc, PDPerms permsWanted, void* authData) {
  (void)permsWanted;
  NeedDoc(doc);
  if (!doc->doc->crypt) return pdPermAll;
  const char* password = authData ? static_cast<const char*>(authData) : "";
  int result = 0, p = 0;
  ASErrorCode error = host::EngineTry(pdErrBadFile, [&](fz_context* ctx) {
    result = pdf_authenticate_password(ctx, doc->doc, password);
    p = pdf_document_permissions(ctx, doc->doc);
  });
  if (error) host::Raise(error);
  // The password accepted is kept for a second open of the same file
  // (PDDocOpenAgain).
  if (result & 7) doc->opened.password = password;
  if (result & 4) {
    doc->authorized = 4;
    return pdPermAll;
  }
  if (result & 3) {
    if (doc->authorized < 2) doc->authorized = 2;
    return HostPermsFromPdf(p);
  }
  return 0;
}

// The permissions the document grants as it is open now.
PDPerms PDDocGetPermissions(PDDoc doc) {
  NeedDoc(doc);
  if (!doc->doc->crypt || doc->authorized == 4) return pdPermAll;
  int p = 0;
  host::EngineRun(pdErrBadFile, [&](fz_context* ctx) { p = pdf_document_permissions(ctx, doc->doc); });
  return HostPermsFromPdf(p);
}

}  // namespace hostimpl
