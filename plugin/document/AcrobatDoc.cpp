#include "document/AcrobatDoc.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/SettingsFields.h"
#include "common/SystemUtils.h"
#include "document/AcrobatPage.h"
#include "document/NamedDestinations.h"
#include "document/TextConversion.h"

namespace {

bool HasForms() { return gFormsHFT != nullptr; }

// True when the value reaches a page object (through arrays and
// dictionaries, each indirect object entered once). Such a value copied
// whole into another document would drag in the source's page and, by its
// "Parent", the source's whole page tree.
bool ReachesPage(CosObj obj, std::set<CosID>& seen, int depth) {
  if (depth > 64) return false;
  if (CosObjIsIndirect(obj) && !seen.insert(CosObjGetID(obj)).second) return false;
  CosType type = CosObjGetType(obj);
  if (type == CosDict || type == CosStream) {
    CosObj dict = type == CosStream ? CosStreamDict(obj) : obj;
    CosObj t = CosDictGetKeyString(dict, "Type");
    if (CosObjGetType(t) == CosName) {
      const char* name = ASAtomGetString(CosNameValue(t));
      if (std::strcmp(name, "Page") == 0 || std::strcmp(name, "Pages") == 0) return true;
    }
    struct Data {
      std::set<CosID>* seen;
      int depth;
      bool found;
    } data{&seen, depth, false};
    CosObjEnum(
        dict,
        [](CosObj, CosObj value, void* client) -> ASBool {
          auto* d = static_cast<Data*>(client);
          d->found = ReachesPage(value, *d->seen, d->depth + 1);
          return !d->found;
        },
        &data);
    return data.found;
  }
  if (type == CosArray) {
    ASTArraySize n = CosArrayLength(obj);
    for (ASTArraySize i = 0; i < n; ++i)
      if (ReachesPage(CosArrayGet(obj, i), seen, depth + 1)) return true;
  }
  return false;
}

}  // namespace

// ---- CDocumentProperties

void CDocumentProperties::Clear() {
  m_title.Empty();
  m_author.Empty();
  m_subject.Empty();
  m_keywords.Empty();
}

namespace {

const auto kDocumentPropertiesFields = std::tuple{
    TextField("Title", &CDocumentProperties::m_title, u""),
    TextField("Author", &CDocumentProperties::m_author, u""),
    TextField("Subject", &CDocumentProperties::m_subject, u""),
    TextField("Keywords", &CDocumentProperties::m_keywords, u""),
};

}  // namespace

bool CDocumentProperties::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  ASCabMakeEmpty(cab);
  SaveFields(kDocumentPropertiesFields, *this, cab);
  return true;
}

bool CDocumentProperties::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  LoadFields(kDocumentPropertiesFields, *this, cab);
  return true;
}

// ---- CAcrobatDoc: lifetime

CAcrobatDoc::CAcrobatDoc(PDDoc doc, bool keepOpen) {
  InitMembers();
  m_doc = doc;
  m_keepOpen = keepOpen;
}

CAcrobatDoc::CAcrobatDoc(bool attachActive) {
  InitMembers();
  if (!attachActive) return;
  m_doc = GetActivePDDoc();
  m_keepOpen = m_doc != nullptr;
}

CAcrobatDoc::~CAcrobatDoc() {
  if (!m_keepOpen) Close();
}

void CAcrobatDoc::InitMembers() {
  m_doc = nullptr;
  m_owned = false;
  m_keepOpen = false;
  m_saveFlags = PDSaveFull | PDSaveLinearized | PDSaveCollectGarbage;
  m_progressMonitor = nullptr;
  m_progressClientData = nullptr;
  m_messageProc = nullptr;
  m_messageUserData = 0;
}

void CAcrobatDoc::Close() {
  if (m_owned && m_doc) {
    HostDoc closing(m_doc);  // closed here, at the end of this block
  }
  m_doc = nullptr;
  m_owned = false;
}

bool CAcrobatDoc::Attach(PDDoc doc, bool keepOpen) {
  Close();
  m_keepOpen = keepOpen;
  m_doc = doc;
  m_owned = !keepOpen;
  return true;
}

bool CAcrobatDoc::Open(const CStringW& path) {
  Close();
  m_owned = false;
  m_openError = 0;
  if (!FileExists(path)) return false;
  DURING
    HostPath hostPath(ASGetDefaultFileSys(), ToHostPath(path.GetString()));
    if (hostPath) {
      m_doc = PDDocOpen(hostPath.get(), ASGetDefaultFileSys(), nullptr, true);
      m_owned = m_doc != nullptr;
    }
    HANDLER
    m_owned = false;
    m_doc = nullptr;
    m_openError = ERRORCODE;
  END_HANDLER
  m_keepOpen = false;
  return m_owned;
}

void CAcrobatDoc::OpenAhead(const CStringW& path) {
  if (path.IsEmpty()) return;
  DURING
    HostPath hostPath(ASGetDefaultFileSys(), ToHostPath(path.GetString()));
    if (hostPath) PDDocOpenAhead(hostPath.get(), ASGetDefaultFileSys());
    HANDLER
    // Only time is at stake: the open itself says what is wrong.
  END_HANDLER
}

bool CAcrobatDoc::WasRepaired() const { return m_doc && (PDDocGetFlags(m_doc) & PDDocWasRepaired) != 0; }

bool CAcrobatDoc::CreateNew() {
  Close();
  DURING
    m_doc = PDDocCreate();
    HANDLER
    m_doc = nullptr;
  END_HANDLER
  m_owned = m_doc != nullptr;
  m_keepOpen = false;
  return true;
}

void CAcrobatDoc::FinishCreatedDoc() {
  if (m_doc && m_owned) PDDocSetCreatedState(m_doc, 1);
}

void CAcrobatDoc::SetNeedsSave() {
  if (m_doc) PDDocSetFlags(m_doc, PDDocGetFlags(m_doc) | PDDocNeedsSave);
}

// ---- permissions

int CAcrobatDoc::RequestDocPermission(int operation) {
  if (!m_doc) return -1;
  return PDDocPermRequest(m_doc, PDPermReqObjDoc, operation, nullptr);
}

int CAcrobatDoc::RequestPagePermission(int operation) {
  if (!m_doc) return -1;
  return PDDocPermRequest(m_doc, PDPermReqObjPage, operation, nullptr);
}

int CAcrobatDoc::RequestFormPermission(int operation) {
  if (!m_doc) return -1;
  return PDDocPermRequest(m_doc, PDPermReqObjForm, operation, nullptr);
}

bool CAcrobatDoc::IsPageCopyAllowed() { return m_doc && RequestPagePermission(PDPermReqOprAccessible) == 0; }

// ---- messages

void CAcrobatDoc::AppendLogLine(const CStringW& text) {
  m_log.Add(text);
  SendToMessageCallback(text);
}

void CAcrobatDoc::LogMessage(const CStringW& text) { AppendLogLine(text); }

void CAcrobatDoc::ReportStatus(const CStringW& text) { SendToMessageCallback(text); }

void CAcrobatDoc::SendToMessageCallback(const CStringW& text) {
  if (m_messageProc) m_messageProc(CStringW(text), m_messageUserData);
}

// ---- progress

ProgressMonitor CAcrobatDoc::GetProgressMonitor() {
  if (m_progressMonitor) return m_progressMonitor;
  return AVAppGetDocProgressMonitor(&m_progressClientData);
}

// Only a monitor the caller set: the host's fallback is not driven here.
void CAcrobatDoc::UpdateProgress(int value) {
  if (m_progressMonitor && m_progressMonitor->setCurrValue)
    SetHostProgressValue(m_progressMonitor, value, m_progressClientData);
}

// ---- facts

int CAcrobatDoc::GetPageCount() {
  if (!m_doc) return 0;
  int n = 0;
  DURING
    n = PDDocGetNumPages(m_doc);
    HANDLER
    n = 0;
  END_HANDLER
  return n;
}

bool CAcrobatDoc::GetPage(CAcrobatPage& page, int pageNumber) {
  if (!m_doc) return false;
  PDPage acquired = nullptr;
  DURING
    acquired = PDDocAcquirePage(m_doc, pageNumber);
    HANDLER
    acquired = nullptr;
  END_HANDLER
  if (!acquired) return false;
  page.Attach(acquired);
  return true;
}

CosDoc CAcrobatDoc::GetCosDoc() { return m_doc ? PDDocGetCosDoc(m_doc) : nullptr; }

CosObj CAcrobatDoc::GetCatalog() { return m_doc ? CosDocGetRoot(GetCosDoc()) : CosNewNull(); }

int CAcrobatDoc::GetDocFlags() { return m_doc ? PDDocGetFlags(m_doc) : 0; }

bool CAcrobatDoc::GetDocumentID(CStringW& id) {
  id.Empty();
  if (!m_doc) return false;
  ASUns8 buffer[256];
  ASInt32 n = PDDocGetID(m_doc, 0, buffer, sizeof buffer);
  if (n > 256) n = 256;
  for (ASInt32 i = 0; i < n; ++i) {
    CStringW digit;
    digit.Format(u"%x", static_cast<unsigned>(buffer[i]));
    id += digit;
  }
  return true;
}

bool CAcrobatDoc::GetPDFVersion(ASInt16& major, ASInt16& minor) {
  major = minor = 0;
  if (!m_doc) return false;
  PDDocGetVersion(m_doc, &major, &minor);
  return true;
}

long long CAcrobatDoc::GetFileSize() {
  if (!m_doc) return 0;
  long long size = 0;
  DURING
    ASFile file = PDDocGetFile(m_doc);
    if (file) size = static_cast<ASInt32>(ASFileGetEOF(file));
    HANDLER
    size = 0;
  END_HANDLER
  return size;
}

// The narrow path is the wide one in UTF-8, the stand-in's ANSI code page,
// so the conversion loses nothing.
bool CAcrobatDoc::GetFilePathA(CStringA& path) {
  CStringW wide;
  bool ok = GetFilePath(wide);
  path = ok ? ToNarrow(wide) : CStringA();
  return ok;
}

bool CAcrobatDoc::GetFilePath(CStringW& path) {
  path.Empty();
  if (!m_doc) return false;
  bool ok = false;
  DURING
    ASFile file = PDDocGetFile(m_doc);
    if (file) {
      HostPath hostPath(ASGetDefaultFileSys(), ASFileAcquirePathName(file));
      HostTextOwner text(ASTextNew());
      ASFileSysDisplayASTextFromPath(ASGetDefaultFileSys(), hostPath.get(), text.get());
      path = ASTextToCString(text.get());
      ok = !path.IsEmpty();
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::GetFileNameA(CStringA& name, bool withExtension) {
  CStringA path;
  GetFilePathA(path);
  return ExtractFileNameA(path, name, withExtension);
}

bool CAcrobatDoc::GetFileName(CStringW& name, bool withExtension) {
  CStringW path;
  GetFilePath(path);
  name = withExtension ? ::GetFileName(path) : GetFileNameWithoutExt(path);
  return !name.IsEmpty();
}

bool CAcrobatDoc::GetTargetOrFilePath(CStringW& path) {
  if (!m_targetPath.IsEmpty()) {
    path = m_targetPath;
    return true;
  }
  return GetFilePath(path);
}

// ---- saving

namespace {

// The second flags word of an optimised save. The host reads only the
// first word, so the bits of this one have no names of their own.
constexpr ASUns32 kOptimisedSaveFlags2 = 0x3C2;

// The longest target the host saves to directly.
constexpr int kLongestHostTarget = 259;

}  // namespace

void CAcrobatDoc::WriteTo(ASPathName hostPath, ASFileSys fileSys, const SaveOptions& options) {
  auto write = [&] {
    if (!options.withParameters) {
      PDDocSave(m_doc, m_saveFlags, hostPath, fileSys, GetProgressMonitor(), m_progressClientData);
      return;
    }
    PDDocSaveParamsRec params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    params.saveFlags = m_saveFlags;
    params.newPath = hostPath;
    params.fileSys = fileSys;
    params.mon = GetProgressMonitor();
    params.monClientData = m_progressClientData;
    if (options.majorVersion > 0) {
      params.major = options.majorVersion;
      params.minor = options.minorVersion;
    } else {
      PDDocGetVersion(m_doc, &params.major, &params.minor);
    }
    params.saveFlags2 = options.optimise ? kOptimisedSaveFlags2 : 0;
    PDDocSaveWithParams(m_doc, &params);
  };
  // The target's folder is made when the save finds it missing: a split
  // saves thousands of files into one folder, and a look at the folder
  // before each save was a twentieth of its time.
  bool written = false;
  DURING
    write();
    written = true;
    HANDLER
    if (ERRORCODE != fileErrNotFound) RERAISE();
  END_HANDLER
  if (written) return;
  HostPath parent(fileSys, ASFileSysAcquireParent(fileSys, hostPath));
  if (parent) ASFileSysCreateFolder(fileSys, parent.get(), true);
  write();
}

// A long target is saved to a temporary file first, which then replaces
// the target; the target's folder chain is made first.
bool CAcrobatDoc::Save(const CStringW& target, const SaveOptions& options) {
  const bool logged = options.logFailures;
  if (!m_doc) {
    if (logged) LogMessage(u"SaveAs() failed, input document is invalid.");
    return false;
  }
  CStringW work = target;
  bool viaTemp = false;
  if (target.GetLength() > kLongestHostTarget) {
    if (!GetHostTempFilePath(work)) return false;
    viaTemp = true;
  }
  ASFileSys fileSys = nullptr;
  ASPathName made = ToHostPath(work.GetString(), &fileSys);
  HostPath hostPath(fileSys, made);
  // Without a host path there is nothing to save to, logged or not.
  if (!hostPath) {
    if (logged) {
      CStringW message;
      message.Format(u"Cannot create output path name for %s", work.GetString());
      LogMessage(message);
    }
    return false;
  }
  bool saved = false;
  ASErrorCode saveError = 0;
  DURING
    WriteTo(hostPath.get(), fileSys, options);
    saved = true;
    HANDLER
    saved = false;
    saveError = ERRORCODE;
  END_HANDLER
  hostPath.reset();
  if (!saved) {
    // With the host's reason, which names the system's (a full disk).
    if (logged && !(options.quietWhenNameTaken && saveError == fileErrExists))
      LogMessage(u"SaveAs() failed during PDDocSave call: " + HostErrorText(saveError));
    return false;
  }
  // The temporary copy goes on every way out.
  struct TempRemover {
    const CStringW* path;
    ~TempRemover() {
      if (path) DeleteFileLongPath(*path);
    }
  } remover{viaTemp ? &work : nullptr};
  if (viaTemp) {
    DWORD error = 0;
    // The folder was made for the temporary file; the target's is made here.
    // The target is replaced in one step and synced: a copy cut short never
    // stands under its name, and an old target stays whole until then.
    CreateParentFolder(target);
    if (!ReplaceFileByCopy(work, target, error)) {
      if (logged) {
        CStringW message;
        message.Format(u"Failed to copy %s to %s (error code %d)", work.GetString(), target.GetString(),
                       static_cast<int>(error));
        LogMessage(message);
      }
      return false;
    }
  }
  return true;
}

bool CAcrobatDoc::SaveAsVersion(const CStringW& target, ASUns16 major, ASUns16 minor) {
  // Version 0 would mean "keep the document's own"; a version is always
  // written as asked.
  return Save(target, {.majorVersion = static_cast<ASInt16>(major > 0 ? major : 1),
                       .minorVersion = static_cast<ASInt16>(minor)});
}

bool CAcrobatDoc::SaveToHostPath(ASPathName path) {
  if (!m_doc || !path) return false;
  bool saved = false;
  DURING
    WriteTo(path, ASGetDefaultFileSys(), {});
    saved = true;
    HANDLER
    saved = false;
  END_HANDLER
  return saved;
}

// ---- information

// The value's bytes whole: UTF-16BE values hold zero bytes, so the length
// comes from the host rather than from a terminator.
bool CAcrobatDoc::ReadInfoBytes(const CStringA& key, std::string& bytes) {
  bytes.clear();
  if (!m_doc) return false;
  bool ok = false;
  DURING
    ASInt32 n = PDDocGetInfo(m_doc, key.GetString(), nullptr, 0);
    std::vector<char> buffer(static_cast<size_t>(n) + 1, 0);
    if (n > 0) PDDocGetInfo(m_doc, key.GetString(), buffer.data(), n);
    bytes.assign(buffer.data(), static_cast<size_t>(n));
    ok = true;
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::GetInfoText(const CStringA& key, CStringW& value) {
  value.Empty();
  std::string bytes;
  if (!ReadInfoBytes(key, bytes) || bytes.empty()) return false;
  HostTextOwner text(ASTextFromSizedPDText(bytes.data(), static_cast<ASTArraySize>(bytes.size())));
  value = ASTextToCString(text.get());
  return true;
}

namespace {

// Whether the bytes are well-formed UTF-8 holding at least one character
// beyond ASCII.
bool IsNonAsciiUtf8(const std::string& bytes) {
  bool beyondAscii = false;
  for (size_t i = 0; i < bytes.size();) {
    auto c = static_cast<unsigned char>(bytes[i]);
    size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (length == 0 || i + length > bytes.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(bytes[i + k]) & 0xC0) != 0x80) return false;
    beyondAscii = beyondAscii || length > 1;
    i += length;
  }
  return beyondAscii;
}

// The bytes of an information string. A PDF string without a byte-order
// mark reads as PDFDocEncoding, so ASCII text goes as it is and any other
// text as UTF-16BE with its mark.
std::string InfoTextBytes(const CStringW& value) {
  const std::u16string& units = value.GetStdString();
  std::string out;
  if (std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit < 0x80; })) {
    for (char16_t unit : units) out.push_back(char(unit));
    return out;
  }
  out = "\xFE\xFF";
  for (char16_t unit : units) {
    out.push_back(char(unit >> 8));
    out.push_back(char(unit & 0xFF));
  }
  return out;
}

// The same for narrow text, which is UTF-8. Bytes that are already
// UTF-16BE, plain ASCII, or not UTF-8 at all go over as they are.
std::string InfoStringBytes(const CStringA& value) {
  const std::string& bytes = value.GetStdString();
  bool marked =
      bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF;
  if (marked || !IsNonAsciiUtf8(bytes)) return bytes;
  return InfoTextBytes(ToWide(value));
}

}  // namespace

bool CAcrobatDoc::SetInfoString(const CStringA& key, const CStringA& value) {
  return SetInfoBytes(key, InfoStringBytes(value));
}

bool CAcrobatDoc::SetInfoText(const CStringA& key, const CStringW& value) {
  return SetInfoBytes(key, InfoTextBytes(value));
}

bool CAcrobatDoc::SetInfoBytes(const CStringA& key, const std::string& bytes) {
  if (!m_doc) return false;
  bool ok = false;
  DURING
    PDDocSetInfo(m_doc, key.GetString(), bytes.data(), ASInt32(bytes.size()));
    ok = true;
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

// A property left empty is not written: the document keeps what it has,
// and gets no empty entry it never had.
void CAcrobatDoc::SetDocumentProperties(const CDocumentProperties& properties) {
  if (!m_doc) return;
  const std::pair<const char*, const CStringW*> entries[] = {{"Title", &properties.m_title},
                                                             {"Author", &properties.m_author},
                                                             {"Subject", &properties.m_subject},
                                                             {"Keywords", &properties.m_keywords}};
  for (const auto& [key, value] : entries)
    if (!value->IsEmpty()) SetInfoText(key, *value);
}

// The entries go over byte for byte, so text in any encoding stays whole.
bool CAcrobatDoc::CopyInfoAndCatalogFrom(CAcrobatDoc& source) {
  if (!m_doc) return false;
  static const char* const infoKeys[] = {"Title",   "Author",   "Subject",     "Keywords",
                                         "Creator", "Producer", "CreationDate"};
  for (const char* key : infoKeys) {
    std::string bytes;
    if (!source.ReadInfoBytes(key, bytes) || bytes.empty()) continue;
    DURING
      PDDocSetInfo(m_doc, key, bytes.data(), static_cast<ASInt32>(bytes.size()));
      HANDLER
      // An entry the target refuses is left out; the others still go over.
    END_HANDLER
  }
  static const char* const catalogKeys[] = {"URI",      "Lang",       "AA",       "OutputIntents", "OpenAction",
                                            "PageMode", "PageLayout", "MarkInfo", "SpiderInfo",    "ViewerPreferences",
                                            "Metadata"};
  for (const char* key : catalogKeys) CopyCatalogEntry(*this, source, key);
  return true;
}

bool CopyCatalogEntry(CAcrobatDoc& target, CAcrobatDoc& source, const char* key) {
  if (!target.GetPDDoc() || !source.GetPDDoc() || !key) return false;
  bool copied = false;
  DURING
    CosObj value = CosDictGetKeyString(source.GetCatalog(), key);
    std::set<CosID> seen;
    // A value that leads to the source's pages (a destination in an open
    // action or an additional action) is left out rather than copied with
    // the source's page tree.
    if (CosObjGetType(value) != CosNull && !ReachesPage(value, seen, 0)) {
      CosObj copy = CosObjCopy(value, target.GetCosDoc(), true);
      CosDictPutKeyString(target.GetCatalog(), key, copy);
      copied = true;
    }
    HANDLER
    copied = false;
  END_HANDLER
  return copied;
}

bool CAcrobatDoc::GetPageLabel(int page, CStringW& label) {
  label.Empty();
  if (!m_doc) return false;
  DURING
    HostTextOwner text(ASTextNew());
    PDDocGetLabelForPageNumWithASText(m_doc, page, text.get());
    label = ASTextToCString(text.get());
    HANDLER
    label.Empty();
  END_HANDLER
  return !label.IsEmpty();
}

bool CAcrobatDoc::ExecuteJavaScript(const char* script) {
  if (!script || !m_doc || !HasForms()) return false;
  bool ok = false;
  DURING
    ok = AFExecuteThisScript(m_doc, script, nullptr);
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CAcrobatDoc::GetPageBatesNumber(int pageNumber, CStringW& text) {
  text.Empty();
  if (!m_doc) return false;
  CAcrobatPage page;
  if (!GetPage(page, pageNumber)) return false;
  return page.GetBatesNumberText(text);
}

PDDoc GetActivePDDoc() {
  PDDoc doc = nullptr;
  DURING
    AVDoc active = AVAppGetActiveDoc();
    doc = active ? AVDocGetPDDoc(active) : nullptr;
    HANDLER
    doc = nullptr;
  END_HANDLER
  return doc;
}

bool GoToPageByJavaScript(int page) {
  CAcrobatDoc front(true);
  CStringA script;
  script.Format("this.pageNum=%d; this.zoomType=zoomtype.fitP;", page);
  return front.ExecuteJavaScript(script);
}

bool NameTreeHasEntry(PDNameTree tree, const char* key) {
  if (!key) return false;
  ASInt32 length = 0;
  char* bytes = HostStringToPDText(key, false, length);
  bool found = false;
  DURING
    found = CosObjGetType(PDNameTreeGet(tree, bytes, length)) != CosNull;
    HANDLER
    found = false;
  END_HANDLER
  ASfree(bytes);
  return found;
}

// ---- form fields

bool CAcrobatDoc::GetFormFields(CArray<CFormField, const CFormField&>& fields) {
  fields.RemoveAll();
  if (!m_doc || !HasForms()) return false;
  bool ok = false;
  DURING
    CosObj form = CosDictGetKeyString(GetCatalog(), "AcroForm");
    if (CosObjGetType(form) == CosDict) {
      CosObj list = CosDictGetKeyString(form, "Fields");
      if (CosObjGetType(list) == CosArray) ok = CollectFormFields(list, fields);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

namespace {

// Kids already entered in this collection: a field tree that loops back
// on itself is walked once.
bool CollectFields(CosObj list, CArray<CFormField, const CFormField&>& out, std::set<CosID>& seen, int depth) {
  if (depth > 64) return false;
  bool ok = false;
  DURING
    ASTArraySize n = CosArrayLength(list);
    if (n > 0) {
      for (ASTArraySize i = 0; i < n; ++i) {
        CosObj element = CosArrayGet(list, i);
        if (CosObjGetType(element) == CosNull) continue;
        if (CosObjIsIndirect(element) && !seen.insert(CosObjGetID(element)).second) continue;
        AFPDField field = AFPDFieldFromCosObj(element);
        if (CosObjGetType(AFPDFieldGetCosObj(field)) == CosNull) continue;
        if (AFPDFieldIsTerminal(field)) {
          CFormField record;
          if (record.LoadFromField(field)) out.Add(record);
        } else {
          CosObj kids = CosDictGetKeyString(element, "Kids");
          if (CosObjGetType(kids) == CosArray) CollectFields(kids, out, seen, depth + 1);
        }
      }
      ok = true;
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

}  // namespace

bool CollectFormFields(CosObj fields, CArray<CFormField, const CFormField&>& out) {
  if (!gFormsHFT) return false;
  std::set<CosID> seen;
  return CollectFields(fields, out, seen, 0);
}

CosObj GetFieldParentDict(AFPDField field) {
  if (!AFPDFieldIsValid(field)) return CosNewNull();
  CosObj parent = CosDictGetKeyString(AFPDFieldGetCosObj(field), "Parent");
  return CosObjGetType(parent) == CosDict ? parent : CosNewNull();
}

CosObj GetInheritedFieldEntry(AFPDField field, ASAtom key) {
  CosObj parent = GetFieldParentDict(field);
  if (CosObjGetType(parent) == CosDict && CosDictKnown(parent, key)) return CosDictGet(parent, key);
  return CosNewNull();
}

bool CosNameOrStringToTextA(CosObj obj, CStringA& text) {
  text.Empty();
  CosType type = CosObjGetType(obj);
  if (type == CosName) {
    text = ASAtomGetString(CosNameValue(obj));
    return true;
  }
  if (type == CosString) {
    CosStringToTextA(obj, text, true, false);
    return true;
  }
  return false;
}

CFormField::CFormField() { Reset(); }

void CFormField::Reset() {
  m_terminal = false;
  m_valid = false;
  m_annotFlag = true;
  m_name.Empty();
  m_type = ASAtomFromString("Unknown");
  m_value.Empty();
  m_defaultValue.Empty();
  m_tooltip.Empty();
  m_mappingName.Empty();
  m_flags = 0;
  m_secondFlags = 0;
  m_maxLength = 0;
  m_field = CosNewNull();
}

int CFormField::GetSecondFlags() const {
  if (!m_valid) return 0;
  return static_cast<int>(AFPDFieldGetFlags(m_field, Annot_flags));
}

bool CFormField::LoadFromField(AFPDField field) {
  Reset();
  m_field = field;
  bool ok = false;
  DURING
    m_valid = AFPDFieldIsValid(field);
    if (m_valid) {
      CosObj dict = AFPDFieldGetCosObj(field);
      const char* fullName = AFPDFieldGetName(field);
      if (fullName) {
        // The full name is PDF text: UTF-16BE ends at a pair of zero bytes.
        size_t n = 0;
        bool wide = static_cast<unsigned char>(fullName[0]) == 0xFE && static_cast<unsigned char>(fullName[1]) == 0xFF;
        if (wide)
          while (fullName[n] || fullName[n + 1]) n += 2;
        else n = std::strlen(fullName);
        ASInt32 need = PDXlateToHostEx(fullName, static_cast<ASInt32>(n), nullptr, 0);
        std::vector<char> host(static_cast<size_t>(need) + 1, 0);
        PDXlateToHostEx(fullName, static_cast<ASInt32>(n), host.data(), need);
        m_name = host.data();
      }
      m_terminal = AFPDFieldIsTerminal(field);
      m_annotFlag = AFPDFieldIsAnnot(field);
      m_flags = static_cast<int>(AFPDFieldGetFlags(field, Field_flags));
      if (m_annotFlag) m_secondFlags = GetSecondFlags();
      bool typeOk = true;
      CosObj ft = CosDictGetKeyString(dict, "FT");
      if (CosObjGetType(ft) != CosNull) {
        if (CosObjGetType(ft) == CosName) m_type = CosNameValue(ft);
        else typeOk = false;
      } else {
        CosObj inherited = GetInheritedFieldEntry(field, ASAtomFromString("FT"));
        if (CosObjGetType(inherited) == CosName) m_type = CosNameValue(inherited);
        else if (m_terminal) typeOk = false;
      }
      if (typeOk) {
        CosNameOrStringToTextA(CosDictGetKeyString(dict, "TU"), m_tooltip);
        CosNameOrStringToTextA(CosDictGetKeyString(dict, "TM"), m_mappingName);
        if (m_terminal) CosStringOrNameToText(AFPDFieldGetValue(field), m_value, false, false);
        CosNameOrStringToTextA(CosDictGetKeyString(dict, "DV"), m_defaultValue);
        CosObj maxLen = CosDictGetKeyString(dict, "MaxLen");
        if (CosObjGetType(maxLen) == CosInteger) m_maxLength = CosIntegerValue(maxLen);
        ok = true;
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool CFormField::SetName(const CStringA& name) {
  if (!m_valid) return false;
  m_name = name;
  bool ok = false;
  DURING
    CosObj dict = AFPDFieldGetCosObj(m_field);
    CosObj text = CosNewString(CosObjGetDoc(dict), false, name.GetString(), name.GetLength());
    CosDictPutKeyString(dict, "T", text);
    ok = true;
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool IsDocumentModifiable(const CStringW& path) {
  CAcrobatDoc doc;
  if (!doc.Open(path)) return false;
  const bool granted = doc.RequestDocPermission(PDPermReqOprModify) == 0;
  doc.Close();
  return granted;
}
