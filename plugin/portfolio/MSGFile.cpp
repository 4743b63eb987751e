/*
 * Reads a saved mail message from a compound storage file into text fields, recipients and
 * attachments, and unpacks compressed RTF. Open checks the file and passes its root to
 * LoadFromStorage, which settles the code page first and then walks the elements: streams become
 * CMSGProperty values for SetProperty, storages go to LoadSubStorage. An attachment holding a
 * message recurses through LoadEmbedded into LoadFromStorage on a new CMSGFile, which receives the
 * parent's code page and a depth one higher. Loading only stores CompressedRtfBody; unpacking it
 * is a separate call to DecompressRTF.
 */
#include "portfolio/MSGFile.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "common/RegularExpression.h"
#include "mfc/CTime.h"
#include "win/FsPath.h"
#include "win/IcuLibrary.h"
#include "win/StructuredStorage.h"

// The LZFu format starts its dictionary with this exact text, and compressed data refers to it by
// position. One changed, added or missing character would garble the output of DecompressRTF.
const CStringA CompressedRtfPrefix(
    "{\\rtf1\\ansi\\mac\\deff0\\deftab720{\\fonttbl;}{\\f0\\fnil \\froman \\fswiss \\fmodern "
    "\\fscript \\fdecor MS Sans SerifSymbolArialTimes New RomanCourier{\\colortbl\\red0\\green0"
    "\\blue0\r\n\\par \\pard\\plain\\f0\\fs20\\b\\i\\u\\tab\\tx");

namespace {

// The recipient and attachment names are only prefixes, because a distinguishing suffix follows
// them in the file. The property stream and the embedded message are compared as whole names.
const char16_t kPropertiesStream[] = u"__properties_version1.0";
const char16_t kRecipientPrefix[] = u"__recip_version1.0_";
const char16_t kAttachmentPrefix[] = u"__attach_version1.0_";
const char16_t kNamedPropertyPrefix[] = u"__nameid_version1.0";
const char16_t kEmbeddedMessage[] = u"__substg1.0_3701000D";
// Structured storage demands exclusive sharing for child streams and storages. An element
// therefore has to be released before it is opened again, as happens with the property stream,
// which FindCodePage reads before the enumeration reaches it.
const DWORD kMode = STGM_READ | STGM_SHARE_EXCLUSIVE;

// The Le helpers build little-endian values byte by byte, so the pointer needs no alignment. They
// check no length: the caller must have 2, 4 or 8 readable bytes at p.
uint16_t Le16(const BYTE* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const BYTE* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
uint64_t Le64(const BYTE* p) { return uint64_t(Le32(p)) | uint64_t(Le32(p + 4)) << 32; }

bool StartsWith(const CStringW& text, const char16_t* prefix) {
  return std::u16string_view(text.GetStdString()).starts_with(prefix);
}

// Text ends at its first NUL, as writers that store the terminator expect.
CStringW DecodeUtf16(const std::vector<BYTE>& bytes) {
  std::u16string text;
  // The bound i + 1 leaves out a lone last byte, so five bytes give at most two characters.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    char16_t c = char16_t(bytes[i] | (bytes[i + 1] << 8));
    if (c == 0) break;
    text.push_back(c);
  }
  return CStringW(text);
}

// Falls back to windows-1252 for code page 0 and for a number ICU knows under none of the tried
// names. The caller closes the converter, and must expect null if even the fallback cannot be
// opened.
UConverter* OpenCodePage(unsigned codePage) {
  UErrorCode status = U_ZERO_ERROR;
  if (codePage == 65001) return win::Icu().ucnv_open("UTF-8", &status);
  if (codePage == 20127) return win::Icu().ucnv_open("US-ASCII", &status);
  if (codePage != 0) {
    // Code page 1251 is tried as "windows-1251", then "cp1251", then "ibm-1251".
    for (const char* form : {"windows-%u", "cp%u", "ibm-%u"}) {
      char name[32];
      std::snprintf(name, sizeof name, form, codePage);
      // ICU functions return at once when the status passed in already holds a failure, so it is
      // reset before each attempt.
      status = U_ZERO_ERROR;
      if (UConverter* converter = win::Icu().ucnv_open(name, &status); converter && U_SUCCESS(status)) return converter;
    }
  }
  status = U_ZERO_ERROR;
  return win::Icu().ucnv_open("windows-1252", &status);
}

// Like DecodeUtf16, stops at the first NUL. Every failure gives an empty string, so a caller
// cannot tell undecodable text from empty text.
CStringW Decode8Bit(const std::vector<BYTE>& bytes, unsigned codePage) {
  size_t length = 0;
  while (length < bytes.size() && bytes[length] != 0) ++length;
  if (length == 0) return CStringW();
  UConverter* converter = OpenCodePage(codePage);
  if (!converter) return CStringW();
  std::u16string out(length * 2 + 2, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = win::Icu().ucnv_toUChars(converter, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                       reinterpret_cast<const char*>(bytes.data()), int32_t(length), &status);
  win::Icu().ucnv_close(converter);
  if (U_FAILURE(status) || n < 0) return CStringW();
  out.resize(size_t(n));
  return CStringW(out);
}

// The identifier and type from a property stream's name ("__substg1.0_IIIITTTT").
void ParsePropertyStreamName(const CStringW& name, WORD& id, WORD& type) {
  // Both stay 0 for a name that is too short or whose digits are not hexadecimal. The property
  // stream relies on this: the last eight characters of its name are "rsion1.0", which yields id 0
  // and type 0, the pair that ReadStorageProperty and the SetProperty functions accept for it.
  id = type = 0;
  int length = name.GetLength();
  if (length < 8) return;
  auto hex = [](const char16_t* p) -> WORD {
    unsigned value = 0;
    for (int i = 0; i < 4; ++i) {
      char16_t c = p[i];
      unsigned digit;
      if (c >= '0' && c <= '9') digit = unsigned(c - '0');
      else if (c >= 'a' && c <= 'f') digit = unsigned(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') digit = unsigned(c - 'A' + 10);
      else return 0;
      value = value * 16 + digit;
    }
    return WORD(value);
  };
  // For "__substg1.0_0037001F" the tail is "0037001F", giving id 0x0037 and type 0x001F.
  LPCWSTR tail = static_cast<LPCWSTR>(name) + length - 8;
  id = hex(tail);
  type = hex(tail + 4);
}

bool ReadWholeStream(IStorage* storage, const CStringW& name, std::vector<BYTE>& out) {
  out.clear();
  IStream* stream = nullptr;
  if (FAILED(storage->OpenStream(static_cast<LPCWSTR>(name), nullptr, kMode, 0, &stream)) || !stream) return false;
  STATSTG stat;
  // Read takes a 32-bit count, so a stream whose size does not fit is refused rather than read in
  // part.
  bool ok = SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)) && stat.cbSize <= 0xFFFFFFFFull;
  if (ok) {
    out.resize(size_t(stat.cbSize));
    ULONG read = 0;
    ok = SUCCEEDED(stream->Read(out.data(), ULONG(out.size()), &read));
    // A short read leaves only the bytes that arrived, so no zero padding passes for data.
    out.resize(ok ? read : 0);
  }
  stream->Release();
  return ok;
}

// Fills property from one stream and returns true when it should be handed on. The name alone
// decides the type, and an unlisted type is turned away before its stream is opened. A number
// whose stream has the wrong length is still handed on, with the value the reset gave it.
bool ReadStorageProperty(IStorage* storage, const CStringW& name, unsigned codePage, CMSGProperty& property) {
  property = CMSGProperty();
  property.StreamName = name;
  ParsePropertyStreamName(name, property.Id, property.Type);
  switch (property.Type) {
    case 0x0000:
    case 0x000D:
    case 0x0048:
    case 0x0102:
    case 0x0002:
    case 0x000B:
    case 0x0003:
    case 0x000A:
    case 0x0014:
    case 0x001F:
    case 0x001E:
    case 0x0007:
    case 0x0040: break;
    default: return false;
  }
  std::vector<BYTE> bytes;
  if (!ReadWholeStream(storage, name, bytes)) return false;
  switch (property.Type) {
    case 0x0002:
    case 0x000B:
      if (bytes.size() == 2) property.Integer = int16_t(Le16(bytes.data()));
      break;
    case 0x0003:
    case 0x000A:
      if (bytes.size() == 4) property.Integer = int32_t(Le32(bytes.data()));
      break;
    case 0x0014:
      if (bytes.size() == 8) property.Integer = int64_t(Le64(bytes.data()));
      break;
    case 0x001F: property.Text = DecodeUtf16(bytes); break;
    case 0x001E: property.Text = Decode8Bit(bytes, codePage); break;
    case 0x0007:
    case 0x0040:
      // Fixed-length values live in the property stream; one stored as a
      // stream of its own is read and left unused.
      if (bytes.size() == 8) property.Time = int64_t(Le64(bytes.data()));
      return false;
    // The remaining accepted types, 0x0000 among them, keep their raw bytes. That is how the whole
    // property stream reaches ReadPropertyStream.
    default: property.Bytes = std::move(bytes); break;
  }
  return true;
}

// The code page the message names in its property stream: the message code
// page first, the internet code page otherwise; 0 for none.
unsigned FindCodePage(IStorage* storage, bool topLevel) {
  std::vector<BYTE> bytes;
  if (!ReadWholeStream(storage, kPropertiesStream, bytes)) return 0;
  unsigned message = 0, internet = 0;
  // Entries of 16 bytes follow a header of 32 bytes in a top-level message and 24 in an embedded
  // one. A top-level stream of 70 bytes has entries at 32 and 48; the 6 bytes left over are
  // ignored.
  for (size_t at = topLevel ? 32 : 24; at + 16 <= bytes.size(); at += 16) {
    WORD type = Le16(&bytes[at]), id = Le16(&bytes[at + 2]);
    if (type != 0x0003) continue;
    if (id == 0x3FFD) message = Le32(&bytes[at + 8]);
    if (id == 0x3FDE) internet = Le32(&bytes[at + 8]);
  }
  return message ? message : internet;
}

// Calls visit(name, kind) for every element of a storage; the status of the
// enumeration (S_OK when it completed).
template <class Visit>
HRESULT EnumerateStorage(IStorage* storage, Visit visit) {
  IEnumSTATSTG* elements = nullptr;
  HRESULT hr = storage->EnumElements(0, nullptr, 0, &elements);
  if (FAILED(hr)) return hr;
  for (;;) {
    STATSTG stat;
    ULONG fetched = 0;
    hr = elements->Next(1, &stat, &fetched);
    if (hr != S_OK || fetched != 1) break;
    CStringW name = stat.pwcsName ? CStringW(stat.pwcsName) : CStringW();
    // Next allocates the name and leaves freeing it to the caller, so this must happen on every
    // pass, before a visit that may recurse.
    CoTaskMemFree(stat.pwcsName);
    if (!name.IsEmpty()) visit(name, stat.type);
  }
  elements->Release();
  // The normal end of an enumeration is S_FALSE, which is reported as S_OK; only real failures
  // pass through.
  return FAILED(hr) ? hr : S_OK;
}

// A time as the message's header shows it: the local time in the C
// library's words.
CStringW LocalDateText(std::time_t time) { return CTime(time).Format(u"%A, %B %d, %Y %H:%M:%S"); }

}  // namespace

// Sorts one child storage by its name prefix into a recipient, an attachment or properties of the
// message itself. A storage that cannot be opened is skipped without failing the load, and a
// recipient or attachment is added only when its enumeration completed.
void CMSGFile::LoadSubStorage(IStorage* parent, const CStringW& name) {
  // Storages of any other name are opened and left alone.
  CMSGFile& message = *this;
  IStorage* storage = nullptr;
  if (FAILED(parent->OpenStorage(static_cast<LPCWSTR>(name), nullptr, kMode, nullptr, 0, &storage)) || !storage) return;
  if (StartsWith(name, kRecipientPrefix)) {
    CMSGFileRecipient recipient;
    HRESULT hr = EnumerateStorage(storage, [&](const CStringW& element, DWORD kind) {
      CMSGProperty property;
      if (kind == STGTY_STREAM && ReadStorageProperty(storage, element, message.m_codePage, property))
        SetRecipientProperty(recipient, property);
    });
    if (SUCCEEDED(hr)) message.Recipients.Add(recipient);
  } else if (StartsWith(name, kAttachmentPrefix)) {
    CMSGFileAttachment attachment;
    HRESULT hr = EnumerateStorage(storage, [&](const CStringW& element, DWORD kind) {
      if (kind == STGTY_STREAM) {
        CMSGProperty property;
        if (ReadStorageProperty(storage, element, message.m_codePage, property)) attachment.SetProperty(property);
      } else if (kind == STGTY_STORAGE && element == kEmbeddedMessage) {
        LoadEmbedded(attachment, storage, element);
      }
    });
    if (SUCCEEDED(hr)) {
      // Moved in, so an attached message is not copied once per level.
      message.Attachments.SetSize(message.Attachments.GetSize() + 1);
      message.Attachments[message.Attachments.GetSize() - 1] = std::move(attachment);
    }
  } else if (StartsWith(name, kNamedPropertyPrefix)) {
    EnumerateStorage(storage, [&](const CStringW& element, DWORD kind) {
      CMSGProperty property;
      if (kind == STGTY_STREAM && ReadStorageProperty(storage, element, message.m_codePage, property))
        message.SetProperty(property);
    });
  }
  storage->Release();
}

// Loads the message inside an attachment into EmbeddedMessage. Beyond kMaxNesting it returns
// before opening anything, which bounds the recursion through LoadFromStorage and LoadSubStorage;
// the attachment itself is still kept, without a message.
void CMSGFile::LoadEmbedded(CMSGFileAttachment& attachment, IStorage* parent, const CStringW& name) {
  CMSGFile& message = *this;
  if (message.m_depth + 1 > CMSGFile::kMaxNesting) return;
  IStorage* storage = nullptr;
  if (FAILED(parent->OpenStorage(static_cast<LPCWSTR>(name), nullptr, kMode, nullptr, 0, &storage)) || !storage) return;
  if (!attachment.EmbeddedMessage) attachment.EmbeddedMessage = std::make_unique<CMSGFile>(false);
  // Depth and code page must be set before LoadFromStorage: the depth limits further nesting, and
  // the inherited code page applies when the embedded message names none of its own.
  attachment.EmbeddedMessage->m_depth = message.m_depth + 1;
  attachment.EmbeddedMessage->m_codePage = message.m_codePage;
  attachment.EmbeddedMessage->LoadFromStorage(storage);
  storage->Release();
}

CMSGFile::CMSGFile(bool topLevel) : TopLevel(topLevel) {}

CMSGFile::CMSGFile(const CMSGFile& other) { *this = other; }

CMSGFile& CMSGFile::operator=(const CMSGFile& other) {
  if (this == &other) return *this;
  Recipients = other.Recipients;
  Attachments = other.Attachments;
  Subject = other.Subject;
  Body = other.Body;
  DisplayName = other.DisplayName;
  SenderAddress = other.SenderAddress;
  SenderName = other.SenderName;
  MessageClass = other.MessageClass;
  DisplayTo = other.DisplayTo;
  DateText = other.DateText;
  CompressedRtfBody = other.CompressedRtfBody;
  TransportHeaders = other.TransportHeaders;
  PreferRtf = other.PreferRtf;
  TopLevel = other.TopLevel;
  m_depth = other.m_depth;
  m_codePage = other.m_codePage;
  return *this;
}

// On failure returns false with a reason in error. Fields filled before an enumeration broke off
// are not cleared, so the object may then hold part of a message.
bool CMSGFile::Open(const CStringW& path, CStringW& error) {
  error.Empty();
  FilePath = path;
  // The storage functions open the file-system path as it is given them.
  const CStringW fsPath = ToWide(CStringA(FsPathFromWin(path)));
  // A file of another kind yields S_FALSE, which SUCCEEDED would let through, hence the comparison
  // with S_OK.
  if (StgIsStorageFile(static_cast<LPCWSTR>(fsPath)) != S_OK) {
    error = u"This is not a valid storage file.";
    return false;
  }
  IStorage* root = nullptr;
  HRESULT hr = StgOpenStorage(static_cast<LPCWSTR>(fsPath), nullptr, kMode, nullptr, 0, &root);
  if (SUCCEEDED(hr) && root) {
    hr = LoadFromStorage(root);
    root->Release();
  }
  if (FAILED(hr)) {
    LPSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the system allocates the text and writes its address
    // through the cast pointer, so it is released with LocalFree below.
    DWORD n = FormatMessageA(
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ALLOCATE_BUFFER, nullptr, DWORD(hr),
        MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPSTR>(&text), 0, nullptr);
    // The system's words come narrow; the code alone when it has none.
    if (n && text) {
      error = ToWide(CStringA(text));
      // System messages end in a line break, which is cut off here.
      error.TrimRight();
    } else {
      error.Format(u"Error 0x%08X.", unsigned(hr));
    }
    LocalFree(text);
    return false;
  }
  return true;
}

HRESULT CMSGFile::LoadFromStorage(IStorage* storage) {
  if (!storage) return E_INVALIDARG;
  STATSTG own;
  if (SUCCEEDED(storage->Stat(&own, STATFLAG_DEFAULT))) CoTaskMemFree(own.pwcsName);
  // The code page has to be known before the walk, since 8-bit strings are decoded as their
  // streams turn up. When none is named, m_codePage keeps its earlier value, which for an embedded
  // message is the parent's.
  if (unsigned codePage = FindCodePage(storage, TopLevel)) m_codePage = codePage;
  return EnumerateStorage(storage, [&](const CStringW& name, DWORD kind) {
    if (kind == STGTY_STORAGE) {
      LoadSubStorage(storage, name);
    } else if (kind == STGTY_STREAM) {
      CMSGProperty property;
      if (ReadStorageProperty(storage, name, m_codePage, property)) SetProperty(property);
    }
  });
}

// Each 16-byte entry holds its type at offset 0, its id at 2 and its value at 8. TopLevel must
// match the kind of message, or every entry is read from the wrong place.
void CMSGFile::ReadPropertyStream(const std::vector<BYTE>& bytes) {
  for (size_t at = TopLevel ? 32 : 24; at + 16 <= bytes.size(); at += 16) {
    CMSGProperty entry;
    entry.Type = Le16(&bytes[at]);
    entry.Id = Le16(&bytes[at + 2]);
    if (entry.Id == 0) continue;
    // Entries of other types are skipped because their content is not held here. Passing them on
    // would overwrite a text already read from its own stream with an empty one.
    if (entry.Type == 0x0002) entry.Integer = Le16(&bytes[at + 8]);
    else if (entry.Type == 0x0003) entry.Integer = Le32(&bytes[at + 8]);
    else if (entry.Type == 0x0040) entry.Time = int64_t(Le64(&bytes[at + 8]));
    else continue;
    SetProperty(entry);
  }
}

// Stores a property by its id; true means the id is known, even if the value was rejected. Where
// several ids feed one field, the one read last wins, so the result can depend on the order of the
// elements.
bool CMSGFile::SetProperty(const CMSGProperty& property) {
  switch (property.Id) {
    case 0x0000:
      if (property.StreamName == kPropertiesStream && !property.Bytes.empty()) ReadPropertyStream(property.Bytes);
      return true;
    case 0x001A: MessageClass = property.Text; return true;
    case 0x0037: Subject = property.Text; return true;
    case 0x0039:
    case 0x004E: SetDateFromFileTime(property.Time); return true;
    case 0x0047: SetDateFromSubmissionId(property.Bytes, property.Text); return true;
    case 0x007D:
      TransportHeaders = property.Text;
      // Headers are only a fallback for the date. If they come first, a later date property still
      // replaces what they gave.
      if (DateText.IsEmpty()) SetDateFromHeaders();
      return true;
    case 0x0C1A: SenderName = property.Text; return true;
    case 0x0C1F:
    case 0x403E:
      // Text that is not an address leaves the current SenderAddress in place.
      if (IsValidEmailAddress(property.Text)) SenderAddress = property.Text;
      return true;
    case 0x0E04: DisplayTo = property.Text; return true;
    case 0x1000: Body = property.Text; return true;
    case 0x1009: CompressedRtfBody = property.Bytes; return true;
    case 0x3001: DisplayName = property.Text; return true;
    case 0x3003:
    case 0x39FE: SenderAddress = property.Text; return true;
    default: return false;
  }
}

void CMSGFile::SetDateFromFileTime(int64_t fileTime) {
  // 100 ns units since 1601 to seconds since 1970.
  std::time_t seconds = std::time_t(fileTime / 10000000 - 11644473600LL);
  std::tm local{};
  if (!localtime_r(&seconds, &local)) {
    DateText.Empty();
    return;
  }
  // The year decides in local time. A file time of 0 falls in 1601 and is shown as second 0 of the
  // Unix epoch, while a time in 1950 empties the text.
  int year = local.tm_year + 1900;
  if (year < 1900) {
    seconds = 0;
  } else if (year < 1970) {
    // No date before 1970 is shown: the text stays empty.
    DateText.Empty();
    return;
  }
  DateText = LocalDateText(seconds);
}

void CMSGFile::SetDateFromSubmissionId(const std::vector<BYTE>& bytes, const CStringW& text) {
  // The identifier's bytes are ASCII; any other byte cannot be part of the date.
  CStringW id = text;
  if (!bytes.empty()) {
    std::u16string ascii;
    // Spaces, unlike dropped bytes, keep digits on either side from joining into a false match.
    for (BYTE b : bytes) ascii.push_back(b >= 0x80 || b == 0 ? u' ' : char16_t(b));
    id = CStringW(std::move(ascii));
  }
  CRegularExpression expression;
  CStringArrayW groups;
  if (!expression.CompileW(u"(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})Z", 0) ||
      !expression.GetGroupsW(id, 0, groups) || groups.GetSize() != 6)
    return;
  // Each group is two ASCII digits.
  int v[6];
  // "240315093000Z" gives 24, 3, 15, 9, 30 and 0.
  for (int i = 0; i < 6; ++i) v[i] = (groups[i][0] - u'0') * 10 + (groups[i][1] - u'0');
  // Together with the range check below, 72 to 99 become 1972 to 1999 and 00 to 30 become 2000 to
  // 2030. All other values return and leave DateText as it was.
  int year = v[0] < 50 ? 2000 + v[0] : 1900 + v[0];
  if (year < 1972 || year > 2030 || v[1] < 1 || v[1] > 12 || v[2] < 1 || v[2] > 31 || v[3] > 24 || v[4] > 60 ||
      v[5] > 60)
    return;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = v[1] - 1;
  local.tm_mday = v[2];
  local.tm_hour = v[3];
  local.tm_min = v[4];
  local.tm_sec = v[5];
  // A negative value lets mktime work out whether daylight saving applies on that date.
  local.tm_isdst = -1;
  std::time_t time = std::mktime(&local);  // normalises 24:00 and :60
  if (time == std::time_t(-1)) return;
  DateText = LocalDateText(time);
}

void CMSGFile::SetDateFromHeaders() {
  CRegularExpression expression;
  // The zone may be a name or an offset such as "+0100"; all of it is kept.
  if (!expression.CompileNoCaseW(u"\\d{1,2} [A-Z]{3} \\d{4} \\d{2}\\:\\d{2}\\:\\d{2} [A-Z0-9+-]+")) return;
  CStringArrayW matches;
  // The last date in the headers is taken, as written there, such as "15 Mar 2024 09:30:00 +0100".
  // It is not converted to local time or to the layout of LocalDateText.
  if (expression.FindAllW(TransportHeaders, matches) && matches.GetSize() > 0)
    DateText = matches[matches.GetSize() - 1];
}

// Type 0 selects all recipients. The brackets are written even without an address, so a recipient
// with only the name Ann appears as "Ann []"; one with neither name nor address is left out.
CStringW CMSGFile::GetRecipientList(int type) const {
  CStringW list;
  for (INT_PTR i = 0; i < Recipients.GetSize(); ++i) {
    const CMSGFileRecipient& r = Recipients[i];
    if (r.DisplayName.IsEmpty() && r.Address.IsEmpty()) continue;
    if (type != 0 && r.Type != type) continue;
    if (!list.IsEmpty()) list += u"; ";
    list += r.DisplayName;
    list += u" [";
    list += r.Address;
    list += u"]";
  }
  return list;
}

CMSGFileAttachment::CMSGFileAttachment(const CMSGFileAttachment& other) { *this = other; }

CMSGFileAttachment& CMSGFileAttachment::operator=(const CMSGFileAttachment& other) {
  if (this == &other) return *this;
  FileName = other.FileName;
  LongFileName = other.LongFileName;
  DisplayName = other.DisplayName;
  Data = other.Data;
  // The attachment owns its message, so a copy clones it together with everything nested in it.
  EmbeddedMessage = other.EmbeddedMessage ? std::make_unique<CMSGFile>(*other.EmbeddedMessage) : nullptr;
  return *this;
}

// Destroying the unique_ptr requires the complete CMSGFile type, which is available here.
CMSGFileAttachment::~CMSGFileAttachment() = default;

bool CMSGFileAttachment::SetProperty(const CMSGProperty& property) {
  switch (property.Id) {
    case 0x3001: DisplayName = property.Text; return true;
    case 0x3701: Data = property.Bytes; return true;
    case 0x3704: FileName = property.Text; return true;
    case 0x3707: LongFileName = property.Text; return true;
    case 0x3709: return true;
    default: return false;
  }
}

bool SetRecipientProperty(CMSGFileRecipient& recipient, const CMSGProperty& property) {
  switch (property.Id) {
    case 0x0000: {
      if (property.StreamName != kPropertiesStream) return false;
      const std::vector<BYTE>& b = property.Bytes;
      // A recipient's property stream has a header of only 8 bytes, so entries start at 8, 24, 40
      // and so on.
      for (size_t at = 8; at + 16 <= b.size(); at += 16) {
        if (Le16(&b[at + 2]) != 0x0C15) continue;
        WORD type = Le16(&b[at]);
        if (type == 0x0002) recipient.Type = Le16(&b[at + 8]);
        else if (type == 0x0003) recipient.Type = int(Le32(&b[at + 8]));
      }
      return true;
    }
    case 0x0C15: recipient.Type = int(property.Integer); return true;
    case 0x3001: recipient.DisplayName = property.Text; return true;
    case 0x3003:
    case 0x39FE: recipient.Address = property.Text; return true;
    case 0x403E:
      if (IsValidEmailAddress(property.Text)) recipient.Address = property.Text;
      return true;
    default: return false;
  }
}

bool IsValidEmailAddress(const CStringW& address) {
  int at = address.Find(u'@');
  // Find gives -1 when there is no "@", so the first test covers both that and a leading one. In
  // "a@" the position 1 equals the length less one, and the text is refused.
  if (at <= 0 || at >= address.GetLength() - 1) return false;
  return address.FindOneOf(u"()<>,;:\\/\"[] ") < 0;
}

// Uses the usual reflected CRC-32 table, but starts at 0 and does not invert the result, so a
// standard CRC-32 routine gives different values and cannot replace it.
DWORD ComputeRtfCrc(const BYTE* data, size_t size) {
  static const auto table = [] {
    std::array<DWORD, 256> t{};
    for (DWORD i = 0; i < 256; ++i) {
      DWORD c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  DWORD crc = 0;
  for (size_t i = 0; i < size; ++i) crc = table[(crc ^ data[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

// Unpacks a stored or LZFu body behind a 16-byte header of compressed size, raw size, kind and
// checksum. Returns false with out empty on any inconsistency; a partial result is never handed
// back.
bool DecompressRTF(const std::vector<BYTE>& in, std::vector<BYTE>& out) {
  out.clear();
  if (in.size() < 16) return false;
  const uint64_t compressedSize = Le32(&in[0]), rawSize = Le32(&in[4]);
  const uint32_t kind = Le32(&in[8]), crc = Le32(&in[12]);
  // The size field does not count its own four bytes: an input of 100 bytes must state 96, and its
  // body is 84 bytes.
  if (compressedSize != in.size() - 4) return false;
  const size_t bodySize = in.size() - 16;
  if (kind == 0x414C454D) {  // "MELA": stored
    if (rawSize > bodySize) return false;
    out.assign(in.begin() + 16, in.begin() + 16 + std::ptrdiff_t(rawSize));
    return true;
  }
  if (kind != 0x75465A4C) return false;  // "LZFu"
  if (crc != ComputeRtfCrc(in.data() + 16, bodySize)) return false;
  // A control byte and eight references of 17 bytes each are the most any
  // 17 input bytes can yield; a larger claim is refused before allocating.
  if (rawSize > uint64_t(bodySize) * 8) return false;
  out.reserve(size_t(rawSize));

  BYTE dictionary[4096] = {};
  const size_t prefixLength = size_t(CompressedRtfPrefix.GetLength());
  std::memcpy(dictionary, static_cast<LPCSTR>(CompressedRtfPrefix), prefixLength);
  size_t writePos = prefixLength;
  // Until the first wrap, only positions below writePos hold data, and a reference at or past it
  // is refused. Afterwards the whole dictionary is valid.
  bool full = false;
  size_t at = 16;
  // Output size ends the loop, so input left after the last needed byte is not read.
  while (out.size() < rawSize) {
    if (at >= in.size()) return out.clear(), false;
    BYTE control = in[at++];
    for (int bit = 0; bit < 8 && out.size() < rawSize; ++bit) {
      // Control bits are used from the lowest up: a clear bit means one literal byte, a set bit a
      // two-byte reference.
      if (!(control & (1 << bit))) {
        if (at >= in.size()) return out.clear(), false;
        BYTE c = in[at++];
        dictionary[writePos] = c;
        writePos = (writePos + 1) & 0xFFF;
        if (writePos == 0) full = true;
        out.push_back(c);
        continue;
      }
      if (at + 2 > in.size()) return out.clear(), false;
      unsigned token = unsigned(in[at]) << 8 | in[at + 1];
      at += 2;
      // The high 12 bits are a dictionary position, the low 4 a length from 2 to 17. Bytes 0C 53
      // make 0x0C53: position 197, length 5.
      size_t offset = token >> 4, length = (token & 0xF) + 2;
      if (!full && offset >= writePos) return out.clear(), false;
      if (out.size() + length > rawSize) return out.clear(), false;
      for (size_t i = 0; i < length; ++i) {
        // Source and target may overlap, so bytes must be copied one at a time. A reference to
        // writePos - 1 with length 5 repeats the last byte five times, which a block copy would
        // not do.
        BYTE c = dictionary[(offset + i) & 0xFFF];
        dictionary[writePos] = c;
        writePos = (writePos + 1) & 0xFFF;
        if (writePos == 0) full = true;
        out.push_back(c);
      }
    }
  }
  return true;
}
