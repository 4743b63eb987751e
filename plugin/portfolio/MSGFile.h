// E-mail message files (the compound-file form Outlook saves) read into a
// record: header properties, plain and compressed RTF bodies, recipients
// and attachments, attached messages as nested records.
//
// 8-bit text properties are in the message's own code page (its message or
// internet code page property), windows-1252 when it names none.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/CString.h"
#include "mfc/Collections.h"
#include "win/System.h"

class IStorage;

// The 207 bytes every compressed RTF body's dictionary starts with.
extern const CStringA CompressedRtfPrefix;

struct CMSGProperty {
  CStringW StreamName;
  WORD Type = 0;
  WORD Id = 0;
  CStringW Text;
  int64_t Integer = 0;
  std::vector<BYTE> Bytes;
  int64_t Time = 0;  // 100 ns units since 1601-01-01 UTC
};

struct CMSGFileRecipient {
  CStringW DisplayName;
  CStringW Address;
  int Type = 0;  // 1 To, 2 CC, 3 BCC
};

class CMSGFile;

// A written file with the files written from it (a body file and its
// attachments). A root entry with an empty path only groups its children.
struct CMSGOutputFileEntry {
  CStringW Path;
  CArray<CMSGOutputFileEntry, const CMSGOutputFileEntry&> Children;
};

class CMSGFileAttachment {
 public:
  CMSGFileAttachment() = default;
  CMSGFileAttachment(const CMSGFileAttachment& other);
  CMSGFileAttachment& operator=(const CMSGFileAttachment& other);
  CMSGFileAttachment(CMSGFileAttachment&&) noexcept = default;
  CMSGFileAttachment& operator=(CMSGFileAttachment&&) noexcept = default;
  ~CMSGFileAttachment();

  bool SetProperty(const CMSGProperty& property);
  // Writes the attachment into folder (an attached message as a body
  // file and files of its own); adds what was written to written.
  void Save(const CStringW& folder, CStringArrayW& written, CStringArrayW& errors);

  CStringW FileName;
  CStringW LongFileName;
  CStringW DisplayName;
  std::vector<BYTE> Data;
  std::unique_ptr<CMSGFile> EmbeddedMessage;
};

bool SetRecipientProperty(CMSGFileRecipient& recipient, const CMSGProperty& property);

class CMSGFile {
 public:
  // Attached messages are read no deeper than this; deeper ones are kept
  // as attachments without their content, so a crafted file cannot
  // exhaust the stack or memory.
  static constexpr int kMaxNesting = 32;

  explicit CMSGFile(bool topLevel = true);
  CMSGFile(const CMSGFile& other);
  CMSGFile& operator=(const CMSGFile& other);

  bool Open(const CStringW& path, CStringW& error);
  HRESULT LoadFromStorage(IStorage* storage);
  bool SetProperty(const CMSGProperty& property);
  CStringW GetRecipientList(int type) const;

  // Writes the message into folder (ending with a separator): a body file
  // (RTF when it has an RTF body that decodes and prefers it, else UTF-8
  // text) with a header block, then one file per attachment; attached
  // messages the same way in the same folder. True when the body was
  // written.
  bool ExtractContent(const CStringW& folder, CMSGOutputFileEntry& entry, CStringArrayW& errors) const;
  // Puts the header block in front of body (text, or RTF control text).
  void BuildHeader(CStringW& body, bool rtf) const;
  bool SaveAttachments(const CStringW& folder, CStringArrayW& written) const;

  CArray<CMSGFileRecipient, const CMSGFileRecipient&> Recipients;
  CArray<CMSGFileAttachment, const CMSGFileAttachment&> Attachments;
  CStringW Subject;
  CStringW Body;
  CStringW DisplayName;
  CStringW SenderAddress;
  CStringW SenderName;
  CStringW MessageClass;
  CStringW DisplayTo;
  CStringW DateText;
  std::vector<BYTE> CompressedRtfBody;
  CStringW TransportHeaders;
  bool PreferRtf = true;
  bool TopLevel = true;
  CStringW FilePath;

 private:
  void LoadSubStorage(IStorage* parent, const CStringW& name);
  void LoadEmbedded(CMSGFileAttachment& attachment, IStorage* parent, const CStringW& name);
  void ReadPropertyStream(const std::vector<BYTE>& bytes);
  void SetDateFromFileTime(int64_t fileTime);
  void SetDateFromSubmissionId(const std::vector<BYTE>& bytes, const CStringW& text);
  void SetDateFromHeaders();

  int m_depth = 0;          // 0 for the message read from the file
  unsigned m_codePage = 0;  // 0: none named
};

bool IsValidEmailAddress(const CStringW& address);

// Decodes a compressed RTF body ("LZFu" or "MELA"). False, with nothing in
// out, on any failed check.
bool DecompressRTF(const std::vector<BYTE>& compressed, std::vector<BYTE>& out);
// The checksum compressed bodies carry: CRC-32 of the common table,
// starting at 0, without the final inversion.
DWORD ComputeRtfCrc(const BYTE* data, size_t size);

// ---- writing a message out as files --------------------------------------

// name.ext, then name1.ext, name2.ext ... until nothing at all (not even a
// dangling link or an unreadable file) has that name. The name part is cut
// so that the file name stays within 255 bytes. False for an empty path or
// one ending in a separator.
bool MakeNumberedUniquePath(CStringW& path);
// Both create a new file only (never replacing one, never through a link).
bool WriteBytesToFile(const CStringW& path, const CStringA& text);
bool WriteUnicodeTextFile(const CStringW& path, const CStringW& text);  // UTF-8 with BOM
void CollectDescendantPaths(CStringArrayW& paths, const CMSGOutputFileEntry& entry);
