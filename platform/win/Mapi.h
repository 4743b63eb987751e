// Simple MAPI, the mail interface the plug-in loads from "MAPI32.DLL": the
// published records, codes and entry points. On this platform the library
// is built in (win/Library.h) and mail goes out as RFC 5322 messages, to an
// SMTP server or into an outbox folder, as the "Mail" section of the
// registry profile says (docs/mail.md).
#pragma once

#include <string>

#include "base/WinTypes.h"

typedef ULONG_PTR LHANDLE, *LPLHANDLE;
typedef ULONG FLAGS;

#define SUCCESS_SUCCESS 0
#define MAPI_USER_ABORT 1
#define MAPI_E_USER_ABORT MAPI_USER_ABORT
#define MAPI_E_FAILURE 2
#define MAPI_E_LOGIN_FAILURE 3
#define MAPI_E_INSUFFICIENT_MEMORY 5
#define MAPI_E_ATTACHMENT_NOT_FOUND 11
#define MAPI_E_ATTACHMENT_OPEN_FAILURE 12
#define MAPI_E_UNKNOWN_RECIPIENT 14
#define MAPI_E_BAD_RECIPTYPE 15
#define MAPI_E_INVALID_MESSAGE 17
#define MAPI_E_AMBIGUOUS_RECIPIENT 21
#define MAPI_E_INVALID_RECIPS 25

#define MAPI_ORIG 0
#define MAPI_TO 1
#define MAPI_CC 2
#define MAPI_BCC 3

// The flags of MAPISendMail, each bit as the mail layer (win/Mail.cpp)
// reads it: MAPI_LOGON_UI, a logon may ask for a profile and password (the
// built-in layer needs no logon and asks nothing); MAPI_NEW_SESSION, a
// session of the call's own (every call is one here); MAPI_DIALOG, the
// message is shown for review before it goes out: the question "Send this
// message?", whose No (the unattended answer) cancels it (MAPI_USER_ABORT).
#define MAPI_LOGON_UI 0x00000001
#define MAPI_NEW_SESSION 0x00000002
#define MAPI_DIALOG 0x00000008

typedef struct {
  ULONG ulReserved;
  ULONG ulRecipClass;
  LPSTR lpszName;
  LPSTR lpszAddress;
  ULONG ulEIDSize;
  LPVOID lpEntryID;
} MapiRecipDesc, *lpMapiRecipDesc;

typedef struct {
  ULONG ulReserved;
  ULONG flFlags;
  ULONG nPosition;
  LPSTR lpszPathName;
  LPSTR lpszFileName;
  LPVOID lpFileType;
} MapiFileDesc, *lpMapiFileDesc;

typedef struct {
  ULONG ulReserved;
  LPSTR lpszSubject;
  LPSTR lpszNoteText;
  LPSTR lpszMessageType;
  LPSTR lpszDateReceived;
  LPSTR lpszConversationID;
  FLAGS flFlags;
  lpMapiRecipDesc lpOriginator;
  ULONG nRecipCount;
  lpMapiRecipDesc lpRecips;
  ULONG nFileCount;
  lpMapiFileDesc lpFiles;
} MapiMessage, *lpMapiMessage;

typedef ULONG (*LPMAPISENDMAIL)(LHANDLE session, ULONG_PTR uiParam, lpMapiMessage message, FLAGS flags, ULONG reserved);
typedef ULONG (*LPMAPIRESOLVENAME)(LHANDLE session, ULONG_PTR uiParam, LPSTR name, FLAGS flags, ULONG reserved,
                                   lpMapiRecipDesc* recipient);
typedef ULONG (*LPMAPIFREEBUFFER)(LPVOID buffer);
typedef ULONG (*LPMAPILOGON)(ULONG_PTR uiParam, LPSTR profileName, LPSTR password, FLAGS flags, ULONG reserved,
                             LPLHANDLE session);
typedef ULONG (*LPMAPILOGOFF)(LHANDLE session, ULONG_PTR uiParam, FLAGS flags, ULONG reserved);

namespace win {

// Why this process's last MAPISendMail did not send its message, in words:
// the server's answer ("554 Transaction failed"), the connection's error, or
// what the message itself lacked; empty after a message that went out.
// Simple MAPI itself answers with a code only.
std::string LastMailError();

}  // namespace win
