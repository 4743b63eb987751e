#include "reports/Messenger.h"

#include <memory>
#include <string>
#include <vector>

#include "win/FsPath.h"
#include "win/Library.h"

#include <sys/stat.h>

namespace {

bool IsExistingFile(const CStringW& path) {
  struct stat st;
  std::string fs = FsPathFromWin(path);
  return ::stat(fs.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// An export as the function type it has (through the generic function
// pointer type, which converts to any other).
template <class F>
F Export(HMODULE library, const char* name) {
  return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(library, name)));
}

// An attachment's path and name as the mail interface's record points to
// them: narrow, kept for as long as the record is.
struct MailFile {
  CString Path;
  CString Name;
};

// The attachments' paths and names, trimmed of ASCII white space, as the
// mail interface reads them. Every attachment is sent or nothing is: a
// file that is not there (its path taken as it is, "?" and "*" included)
// stops the message, so that nobody believes a document went out that did
// not; false then, with the path in missing.
bool GatherAttachments(const CFileAttachmentArray& attachments, std::vector<MailFile>& files, CStringW& missing) {
  for (INT_PTR i = 0; i < attachments.GetSize(); ++i) {
    CStringW path = attachments[i].m_path;
    CStringW name = attachments[i].m_name;
    path.Trim(u" \t\n\v\f\r");
    name.Trim(u" \t\n\v\f\r");
    MailFile& file = files.emplace_back();
    // Where they leave for the mail interface, whose records are narrow.
    file.Path = ToNarrow(path);
    file.Name = ToNarrow(name);
    if (!IsExistingFile(path)) {
      missing = path;
      return false;
    }
  }
  return true;
}

// The interface's records of the files and recipients, pointing into the
// texts given (which must outlive them).
std::vector<MapiFileDesc> FileRecords(const std::vector<MailFile>& texts) {
  std::vector<MapiFileDesc> files(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    files[i].lpszPathName = const_cast<LPSTR>(texts[i].Path.GetString());
    files[i].lpszFileName = texts[i].Name.IsEmpty() ? nullptr : const_cast<LPSTR>(texts[i].Name.GetString());
    files[i].nPosition = static_cast<ULONG>(-1);
  }
  return files;
}

std::vector<MapiRecipDesc> RecipientRecords(const std::vector<CMapiRecipient>& recipients) {
  std::vector<MapiRecipDesc> records(recipients.size());
  for (size_t i = 0; i < recipients.size(); ++i) {
    records[i].ulRecipClass = recipients[i].m_class;
    records[i].lpszName = const_cast<LPSTR>(recipients[i].m_name.GetString());
    records[i].lpszAddress =
        recipients[i].m_address.IsEmpty() ? nullptr : const_cast<LPSTR>(recipients[i].m_address.GetString());
  }
  return records;
}

}  // namespace

CMessenger::CMessenger() {
  m_library = LoadLibraryA("MAPI32.DLL");
  if (!m_library) return;
  m_sendMail = Export<LPMAPISENDMAIL>(m_library, "MAPISendMail");
  m_resolveName = Export<LPMAPIRESOLVENAME>(m_library, "MAPIResolveName");
  m_freeBuffer = Export<LPMAPIFREEBUFFER>(m_library, "MAPIFreeBuffer");
  m_logon = Export<LPMAPILOGON>(m_library, "MAPILogon");
  m_logoff = Export<LPMAPILOGOFF>(m_library, "MAPILogoff");
}

CMessenger::~CMessenger() {
  if (m_library) FreeLibrary(m_library);
}

BOOL CMessenger::IsMapiAvailable() const {
  return m_library && m_sendMail && m_resolveName && m_freeBuffer && m_logon && m_logoff;
}

BOOL CMessenger::SplitAddressList(const CString& list, CStringArray& addresses) {
  std::string rest = list.GetString();
  while (!rest.empty()) {
    size_t p = rest.find_first_of(";,");
    if (p == std::string::npos) {
      addresses.Add(CString(rest.c_str()));
      break;
    }
    if (p > 0) addresses.Add(CString(rest.substr(0, p).c_str()));
    rest = rest.substr(p + 1);
  }
  return addresses.GetSize() > 0;
}

BOOL CMessenger::ResolveRecipient(const CString& address, CMapiRecipient& recipient, ULONG recipientClass) {
  recipient = CMapiRecipient{};
  if (!IsMapiAvailable() || address.IsEmpty()) return FALSE;
  lpMapiRecipDesc resolved = nullptr;
  CString copy = address;
  recipient.m_name = address;
  if (m_resolveName(m_session, 0, const_cast<LPSTR>(copy.GetString()), 0, 0, &resolved) == SUCCESS_SUCCESS &&
      resolved) {
    if (resolved->lpszName) recipient.m_name = resolved->lpszName;
    if (resolved->lpszAddress) recipient.m_address = resolved->lpszAddress;
  }
  if (resolved) m_freeBuffer(resolved);
  recipient.m_class = recipientClass;
  return TRUE;
}

BOOL CMessenger::SendMail(const CString& to, const CString& subject, const CString& body,
                          const CFileAttachmentArray& attachments) {
  m_lastResult = 0;
  m_lastError.Empty();
  if (!IsMapiAvailable()) {
    m_lastError = u"the mail interface MAPI32.DLL is not available";
    return FALSE;
  }
  CStringArray toList, ccList, bccList;
  if (!SplitAddressList(to, toList)) {
    m_lastError = u"there is no To address";
    return FALSE;
  }
  if (!m_cc.IsEmpty()) SplitAddressList(m_cc, ccList);
  if (!m_bcc.IsEmpty()) SplitAddressList(m_bcc, bccList);

  std::vector<MailFile> texts;
  CStringW missing;
  if (!GatherAttachments(attachments, texts, missing)) {
    m_lastResult = MAPI_E_ATTACHMENT_NOT_FOUND;
    m_lastError = u"the attachment " + missing + u" is not there";
    return FALSE;
  }
  std::vector<MapiFileDesc> files = FileRecords(texts);

  std::vector<CMapiRecipient> recipients;
  const std::pair<CStringArray*, ULONG> lists[] = {{&toList, MAPI_TO}, {&ccList, MAPI_CC}, {&bccList, MAPI_BCC}};
  for (const auto& [list, kind] : lists) {
    for (INT_PTR i = 0; i < list->GetSize(); ++i) {
      CMapiRecipient r;
      if (ResolveRecipient(list->GetAt(i), r, kind)) recipients.push_back(std::move(r));
    }
  }
  std::vector<MapiRecipDesc> records = RecipientRecords(recipients);

  CString subjectCopy = subject, bodyCopy = body;
  MapiMessage message{};
  message.lpszSubject = const_cast<LPSTR>(subjectCopy.GetString());
  message.lpszNoteText = const_cast<LPSTR>(bodyCopy.GetString());
  message.flFlags = m_messageFlags;
  message.nRecipCount = static_cast<ULONG>(records.size());
  message.lpRecips = records.data();
  message.nFileCount = static_cast<ULONG>(files.size());
  message.lpFiles = files.empty() ? nullptr : files.data();
  m_lastResult = m_sendMail(m_session, 0, &message, m_sendFlags, 0);
  if (m_lastResult == SUCCESS_SUCCESS) return TRUE;
  // The mail library's own words for the failure, narrow as it gives them.
  m_lastError = ToWide(win::LastMailError().c_str());
  if (m_lastError.IsEmpty()) m_lastError.Format(u"the mail interface answered error %lu", m_lastResult);
  return FALSE;
}
