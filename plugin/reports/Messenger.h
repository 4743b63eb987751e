// One e-mail message with file attachments sent through Simple MAPI, the
// mail interface loaded from "MAPI32.DLL" when the object is made.
#pragma once

#include "base/CString.h"
#include "mfc/Collections.h"
#include "win/Handles.h"
#include "win/Mapi.h"

class CFileAttachment {
 public:
  CFileAttachment() = default;
  CFileAttachment(const CStringW& path, const CStringW& name = CStringW()) : m_path(path), m_name(name) {}

  CStringW m_path;
  CStringW m_name;  // empty: the file's own name
};

typedef CArray<CFileAttachment, const CFileAttachment&> CFileAttachmentArray;

// One resolved recipient with the storage of its texts (MAPI's own buffer
// is copied out and freed at once).
struct CMapiRecipient {
  ULONG m_class = MAPI_TO;
  CString m_name;
  CString m_address;  // empty when MAPI could not resolve the name
};

class CMessenger {
 public:
  CMessenger();
  virtual ~CMessenger();
  CMessenger(const CMessenger&) = delete;
  CMessenger& operator=(const CMessenger&) = delete;

  BOOL IsMapiAvailable() const;
  // TRUE when MAPISendMail answered success. FALSE without MAPI, without a
  // "To" address, when an attachment is missing (MAPI_E_ATTACHMENT_NOT_FOUND,
  // nothing sent) or when sending failed; m_lastResult keeps the code.
  BOOL SendMail(const CString& to, const CString& subject, const CString& body,
                const CFileAttachmentArray& attachments);
  BOOL SplitAddressList(const CString& list, CStringArray& addresses);
  // The recipient for the address: as MAPI resolves it, else the address
  // as its name only; FALSE without MAPI or for an empty address.
  BOOL ResolveRecipient(const CString& address, CMapiRecipient& recipient, ULONG recipientClass);

  CString m_cc;
  CString m_bcc;
  ULONG m_messageFlags = 0;
  ULONG m_lastResult = 0;
  // Why the last SendMail sent nothing, in words (the server's answer, the
  // connection's error, a missing attachment); empty after a success.
  CStringW m_lastError;
  HMODULE m_library = nullptr;
  LPMAPISENDMAIL m_sendMail = nullptr;
  LPMAPIRESOLVENAME m_resolveName = nullptr;
  LPMAPIFREEBUFFER m_freeBuffer = nullptr;
  LPMAPILOGON m_logon = nullptr;
  LPMAPILOGOFF m_logoff = nullptr;
  LHANDLE m_session = 0;
  ULONG m_sendFlags = MAPI_LOGON_UI;
};
