// Actions, file specifications, link borders and password security of the
// host's plug-in interface.
#pragma once
#include "ASTypes.h"
#include "CosTypes.h"

// A file specification: a string or a file specification dictionary
// underneath, like a CosObj; the null object is invalid.
typedef CosObj PDFileSpec;

// The border of a link annotation (the "Border" array): corner radii, width
// and an optional dash pattern of up to 10 entries.
#define PDLinkAnnotBorderMaxDashes 10
typedef struct _t_PDLinkAnnotBorder {
  ASInt32 hCornerRadius;
  ASInt32 vCornerRadius;
  ASInt32 width;
  ASInt32 dashArrayLen;
  ASFixed dashArray[PDLinkAnnotBorderMaxDashes];
} PDLinkAnnotBorder;

// The host's permission word. Bits with a PDF /P counterpart keep the
// PDF's bit value; pdPermExt (extract pages) and pdPermFormSpawnTempl have
// none and are not written to files.
typedef ASUns32 PDPerms;
#define pdPermOpen ((PDPerms)0x01)
#define pdPermSecure ((PDPerms)0x02)
#define pdPermPrint ((PDPerms)0x04)
#define pdPermEdit ((PDPerms)0x08)
#define pdPermCopy ((PDPerms)0x10)
#define pdPermEditNotes ((PDPerms)0x20)
#define pdPermSaveAs ((PDPerms)0x40)
#define pdPermExt ((PDPerms)0x80)
#define pdPermFillandSign ((PDPerms)0x100)
#define pdPermAccessible ((PDPerms)0x200)
#define pdPermDocAssembly ((PDPerms)0x400)
#define pdPermHighQualityPrint ((PDPerms)0x800)
#define pdPermOwner ((PDPerms)0x8000)
#define pdPermFormSubmit ((PDPerms)0x10000)
#define pdPermFormSpawnTempl ((PDPerms)0x20000)
#define pdPermAll ((PDPerms)0xFFFFFFFF)

// The Standard security handler's data for the next save
// (PDDocNewSecurityData / PDDocSetNewSecurityData). The caller sets size to
// sizeof(StdSecurityDataRec). Passwords are zero-terminated bytes.
#define kStdSecurityPasswordBytes 256
typedef struct _t_StdSecurityData {
  ASSize_t size;
  ASBool newUserPW;
  ASBool hasUserPW;
  char userPW[kStdSecurityPasswordBytes];
  ASBool newOwnerPW;
  ASBool hasOwnerPW;
  char ownerPW[kStdSecurityPasswordBytes];
  PDPerms perms;
  ASInt32 keyLength;  // bytes: 5 (40-bit), 16 or 32
  ASInt32 revision;   // standard handler revision: 2, 3, 4, 5 or 6
  ASBool encryptMetadata;
  ASInt32 encryptMethod;  // one of the StdSecurityMethod codes
  ASBool encryptAttachmentsOnly;
  ASInt32 cryptVersion;  // the "V" of the encryption dictionary
  char reserved[4];
} StdSecurityDataRec, *StdSecurityData;

// Encryption method codes of StdSecurityDataRec.encryptMethod.
#define StdSecurityMethodNone 0
#define StdSecurityMethodRC4V2 2
#define StdSecurityMethodAESV2 6
#define StdSecurityMethodAESV3 7
static_assert(sizeof(StdSecurityDataRec) == 560, "the security data record keeps the host's size");
