// Listing and writing out the files a document carries.
#include "portfolio/EmbeddedFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "common/DateTime.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "portfolio/PortfolioSchema.h"
#include "win/FsPath.h"
#include "win/MD5Digest.h"

namespace {

// Blocks in which decoded streams are read, digested and written.
constexpr size_t kBlock = 64 * 1024;

bool IsNullObj(CosObj obj) { return CosObjGetType(obj) == CosNull; }

// The entry of a dictionary; the null object when the container is none.
CosObj DictGet(CosObj dict, const char* key) {
  if (CosObjGetType(dict) != CosDict) return CosNewNull();
  return CosDictGetKeyString(dict, key);
}

// The decoded data of the stream through the reader, block by block,
// until the reader refuses a block or the data ends. Answers the bytes
// passed on. The stream is closed whatever happens.
template <class Reader>
uint64_t ReadDecoded(CosObj stream, Reader&& reader) {
  HostStm stm(CosStreamOpenStm(stream, cosOpenFiltered));
  // Not cleared first: the reader sees only what the stream filled.
  const auto block = std::make_unique_for_overwrite<char[]>(kBlock);
  uint64_t total = 0;
  for (;;) {
    ASTArraySize got = ASStmRead(block.get(), 1, static_cast<ASTArraySize>(kBlock), stm.get());
    if (got <= 0) break;
    if (!reader(block.get(), static_cast<size_t>(got), total)) break;
    total += static_cast<uint64_t>(got);
    if (static_cast<size_t>(got) < kBlock) break;
  }
  return total;
}

// What the stream occupies in its document (0 when unknown).
uint64_t StoredSize(CosObj stream) {
  ASInt32 length = CosStreamLength(stream);
  return length > 0 ? static_cast<uint64_t>(length) : 0;
}

CStringW ItemValueText(CosObj value, int level);

// Entries of a collection item (level 0) or of one of its sub-items
// (level 1); sub-items below that give no value.
struct ItemReader {
  CEmbeddedFileInfo* record;
  int level;
};

ASBool ReadItemEntry(CosObj key, CosObj value, void* data) {
  auto* reader = static_cast<ItemReader*>(data);
  if (!reader || !reader->record) return true;
  CStringW keyText = CosNameOrStringText(key);
  CStringW text = ItemValueText(value, reader->level);
  if (text.Left(2) == u"D:") {
    CStringW display;
    if (PdfDateToDisplayText(text, display)) text = display;
  }
  if (!keyText.IsEmpty()) reader->record->Fields.SetAt(keyText, text);
  return true;
}

CStringW ItemValueText(CosObj value, int level) {
  CStringW text;
  switch (CosObjGetType(value)) {
    case CosInteger: text.Format(u"%lld", static_cast<long long>(CosInteger64Value(value))); break;
    case CosReal: text.Format(u"%f", static_cast<double>(CosFloatValue(value))); break;
    case CosBoolean: text = CosBooleanValue(value) ? u"yes" : u"no"; break;
    case CosName:
    case CosString: text = CosNameOrStringText(value); break;
    case CosDict:
      if (level == 0) {
        CEmbeddedFileInfo scratch;
        ItemReader sub{&scratch, level + 1};
        CosObjEnum(value, ReadItemEntry, &sub);
        text = scratch.GetFieldValue(u"P") + scratch.GetFieldValue(u"D");
      }
      break;
    default: break;
  }
  return text;
}

void ReadCollectionItem(CosObj item, CEmbeddedFileInfo& record) {
  if (CosObjGetType(item) != CosDict) return;
  ItemReader reader{&record, 0};
  CosObjEnum(item, ReadItemEntry, &reader);
}

// What a file written from a stream held, taken as it was written so that
// nobody reads the file again to learn it: its digest and its first
// kilobyte (where a PDF's header is looked for).
struct WrittenStream {
  uint64_t Bytes = 0;
  MD5Digest Digest;
  std::string Head;
};
constexpr size_t kHeadBytes = 1024;

// A file that could not be written, with the system's words for why;
// always false.
bool RecordWriteFailure(CExtractionLimits& limits, const CStringW& path, int error) {
  limits.Record(path, CExtractionLimits::WriteFailure, ErrnoText(error));
  return false;
}

// Writes the decoded stream to the path within the run's limits; what was
// written in `written`. A limit or failure leaves no file and is recorded.
// With a unique name asked for (`asked`, the name before it was made
// unique), the file never replaces one that came under its name meanwhile
// (a run beside this one extracting into the same folder): it takes the
// next free name instead, and path says which.
bool WriteStreamToFile(CosObj stream, CStringW& path, uint64_t stored, CExtractionLimits& limits,
                       WrittenStream& written, const CStringW* asked) {
  written.Bytes = 0;
  const std::string target = FsPathFromWin(path);
  // Written under a hidden part name and renamed when whole, so a run killed
  // half-way leaves no truncated file under the final name; never through
  // a link planted where the file goes.
  const std::string fsPath = PartFilePath(target);
  int fd = open(fsPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd < 0) return RecordWriteFailure(limits, path, errno);
  // An output's mode whatever the umask; one that replaces a file keeps
  // that file's.
  struct stat replaced {};
  const bool replaces = asked == nullptr && stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode);
  fchmod(fd, replaces ? replaced.st_mode & 07777 : kOutputFileMode);
  CExtractionLimits::Limit hit = CExtractionLimits::NoLimit;
  int error = 0;
  try {
    written.Bytes = ReadDecoded(stream, [&](const char* data, size_t count, uint64_t soFar) {
      hit = limits.AddBytes(path, soFar, count, stored);
      if (hit != CExtractionLimits::NoLimit) return false;
      for (size_t done = 0; done < count;) {
        ssize_t w = write(fd, data + done, count - done);
        if (w <= 0) {
          error = w < 0 ? errno : ENOSPC;
          return false;
        }
        done += static_cast<size_t>(w);
      }
      written.Digest.Update(data, count);
      if (written.Head.size() < kHeadBytes)
        written.Head.append(data, std::min(count, kHeadBytes - written.Head.size()));
      return true;
    });
  } catch (...) {
    close(fd);
    unlink(fsPath.c_str());
    throw;
  }
  if (close(fd) != 0 && error == 0) error = errno;
  if (hit == CExtractionLimits::NoLimit && error == 0) {
    std::string to = target;
    error = RenameFileAt(AT_FDCWD, fsPath, to, asked == nullptr);
    // Each try finds a name free on disk, so only a run that takes every
    // name first keeps this going; the tries are bounded all the same.
    for (int tries = 0; asked && error == EEXIST && tries < 1000; ++tries) {
      path = *asked;
      limits.MakeUniquePath(path);
      to = FsPathFromWin(path);
      error = RenameFileAt(AT_FDCWD, fsPath, to, false);
    }
  }
  if (hit != CExtractionLimits::NoLimit || error != 0) {
    unlink(fsPath.c_str());
    if (hit != CExtractionLimits::NoLimit) limits.Record(path, hit);
    else RecordWriteFailure(limits, path, error);
    return false;
  }
  return true;
}

// The name entry of a file specification: the Unicode name first, as
// readers show it, then the byte-string forms.
CosObj FileSpecName(CosObj spec) {
  CosObj name = CosNewNull();
  for (const char* key : {"UF", "F", "Dos", "Mac", "Unix"}) {
    name = DictGet(spec, key);
    if (CosObjGetType(name) == CosString) break;
  }
  return name;
}

}  // namespace

CStringW GetCosDictText(CosObj dict, const char* key) { return CosNameOrStringText(DictGet(dict, key)); }

CStringW CosNameOrStringText(CosObj obj) {
  if (CosObjGetType(obj) == CosName) return AtomText(CosNameValue(obj));
  CStringW text;
  if (CosObjGetType(obj) == CosString) CosStringToCString(obj, text);
  return text;
}

ASBool ReadCollectionItemEntry(CosObj key, CosObj value, void* record) {
  ItemReader reader{static_cast<CEmbeddedFileInfo*>(record), 0};
  return ReadItemEntry(key, value, &reader);
}

namespace {

// The digests of one listing, one per stream object: a document naming
// one stream from thousands of places costs one decoding, not thousands.
// A listing made only to learn which objects to extract makes none: each
// file's digest is taken as it is written.
class StreamDigests {
 public:
  explicit StreamDigests(bool wanted = true) : m_wanted(wanted) {}

  void Get(CosObj stream, CStringW& md5) {
    if (!m_wanted) {
      md5.Empty();
      return;
    }
    if (CosObjGetType(stream) != CosStream || !CosObjIsIndirect(stream)) {
      GetEmbeddedStreamMD5(stream, md5);
      return;
    }
    const Key key{CosObjGetID(stream), CosObjGetGeneration(stream)};
    auto made = m_made.find(key);
    if (made != m_made.end()) {
      md5 = made->second;
      return;
    }
    GetEmbeddedStreamMD5(stream, md5);
    m_made.emplace(key, md5);
  }

 private:
  using Key = std::pair<CosID, CosGeneration>;
  std::map<Key, CStringW> m_made;
  bool m_wanted;
};

void StreamDigest(CosObj stream, CStringW& md5, StreamDigests* digests) {
  if (digests) digests->Get(stream, md5);
  else GetEmbeddedStreamMD5(stream, md5);
}

bool FileSpecInfo(CosObj spec, CEmbeddedFileInfo& record, StreamDigests* digests);
bool FileAttachmentInfo(CosObj annot, CEmbeddedFileInfo& record, StreamDigests* digests);

// What one listing carries through the name tree's enumeration.
struct Listing {
  CEmbeddedFileList* list;
  StreamDigests digests;
  bool cancelled = false;
};

ASBool ListNameTreeEntry(CosObj, CosObj value, void* data) {
  auto* listing = static_cast<Listing*>(data);
  // A tree of a million names stops at once on a cancel or a stop signal.
  if (HostCancelRequested()) {
    listing->cancelled = true;
    return false;
  }
  CEmbeddedFileInfo record;
  if (FileSpecInfo(value, record, &listing->digests)) listing->list->Add(record);
  return true;
}

}  // namespace

bool GetEmbeddedStreamMD5(CosObj stream, CStringW& out) {
  out.Empty();
  if (CosObjGetType(stream) != CosStream) return false;
  static const CExtractionLimits kLimits;
  uint64_t stored = StoredSize(stream);
  bool bomb = false;
  MD5Digest digest;
  DURING
    ReadDecoded(stream, [&](const char* data, size_t count, uint64_t soFar) {
      if (kLimits.IsBomb(soFar + count, stored)) {
        bomb = true;
        return false;
      }
      return digest.Update(data, count);
    });
    HANDLER
    bomb = true;
  END_HANDLER
  // No digest is made of data cut short. An empty file has the digest of
  // no bytes, as on every road that digests files.
  if (bomb) return false;
  unsigned char bytes[MD5Digest::DIGEST_SIZE];
  if (!digest.Finish(bytes)) return false;
  out = HexDigits(bytes, sizeof bytes);
  return true;
}

void GetEmbeddedFileParams(CosObj stream, CEmbeddedFileInfo& record) {
  record.CreationDate.Empty();
  record.ModDate.Empty();
  if (CosObjGetType(stream) != CosStream) return;
  CosObj dict = CosStreamDict(stream);
  if (CosObjGetType(dict) != CosDict) return;
  record.Size = StoredSize(stream);
  CosObj params = DictGet(dict, "Params");
  if (CosObjGetType(params) != CosDict) return;
  // PDF dates are ASCII as the file format writes them, and kept so.
  record.CreationDate = GetCosDictText(params, "CreationDate");
  record.ModDate = GetCosDictText(params, "ModDate");
  CosObj size = DictGet(params, "Size");
  // Sizes beyond 32 bits are read whole; a negative one says nothing.
  if (CosObjGetType(size) == CosInteger && CosInteger64Value(size) >= 0)
    record.Size = static_cast<uint64_t>(CosInteger64Value(size));
}

bool GetFileSpecInfo(CosObj spec, CEmbeddedFileInfo& record) { return FileSpecInfo(spec, record, nullptr); }

bool GetFileAttachmentInfo(CosObj annot, CEmbeddedFileInfo& record) {
  return FileAttachmentInfo(annot, record, nullptr);
}

namespace {

bool FileSpecInfo(CosObj spec, CEmbeddedFileInfo& record, StreamDigests* digests) {
  bool ok = true;
  DURING
    CosObj ef = DictGet(spec, "EF");
    CosObj stream = DictGet(ef, "F");
    if (CosObjGetType(spec) == CosDict && !IsNullObj(ef) && !IsNullObj(stream)) {
      record.ObjectNumber = CosObjIsIndirect(spec) ? static_cast<int>(CosObjGetID(spec)) : 0;
      record.Path = GetCosDictText(spec, "UF");
      for (const char* key : {"F", "Dos", "Mac", "Unix"}) {
        if (!record.Path.IsEmpty()) break;
        record.Path = GetCosDictText(spec, key);
      }
      record.Description = GetCosDictText(spec, "Desc");
      ReadCollectionItem(DictGet(spec, "CI"), record);
      StreamDigest(stream, record.MD5, digests);
      GetEmbeddedFileParams(stream, record);
      record.SetFieldValue(u"Original Filename", GetFileNameWithoutExt(record.Path));
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

bool FileAttachmentInfo(CosObj annot, CEmbeddedFileInfo& record, StreamDigests* digests) {
  bool ok = true;
  DURING
    CosObj fs = DictGet(annot, "FS");
    CosObj stream = DictGet(DictGet(fs, "EF"), "F");
    if (!IsNullObj(fs) && !IsNullObj(stream)) {
      record.ObjectNumber = CosObjIsIndirect(annot) ? static_cast<int>(CosObjGetID(annot)) : 0;
      record.Path = GetCosDictText(fs, "UF");
      for (const char* key : {"F", "Dos", "Mac", "Unix"}) {
        if (!record.Path.IsEmpty()) break;
        record.Path = GetCosDictText(fs, key);
      }
      record.Description = GetCosDictText(annot, "Contents");
      StreamDigest(stream, record.MD5, digests);
      ReadCollectionItem(DictGet(annot, "CI"), record);
      GetEmbeddedFileParams(stream, record);
    }
    HANDLER
    ok = false;
  END_HANDLER
  return ok;
}

}  // namespace

ASBool ReadEmbeddedFilesEntry(CosObj, CosObj value, void* list) {
  auto* out = static_cast<CEmbeddedFileList*>(list);
  CEmbeddedFileInfo record;
  if (out && GetFileSpecInfo(value, record)) out->Add(record);
  return true;
}

bool AddFileAttachmentInfo(CosObj annot, CEmbeddedFileList& list) {
  CEmbeddedFileInfo record;
  if (!GetFileAttachmentInfo(annot, record)) return false;
  list.Add(record);
  return true;
}

bool GetDocumentIdText(CAcrobatDoc& doc, CStringW& id) {
  id.Empty();
  PDDoc pd = doc.GetPDDoc();
  if (!pd) return false;
  ASUns8 buffer[256];
  ASInt32 n = 0;
  DURING
    n = PDDocGetID(pd, 0, buffer, sizeof buffer);
    HANDLER
    // An identifier the file does not give whole is no identifier.
    n = 0;
  END_HANDLER
  n = std::clamp<ASInt32>(n, 0, sizeof buffer);
  id = HexDigits(buffer, static_cast<size_t>(n));
  return true;
}

namespace {

// The files the document carries, in its name tree and its pages'
// annotations, with their digests or without.
bool ListEmbeddedFiles(CAcrobatDoc& doc, CEmbeddedFileList& out, bool digests) {
  out.RemoveAll();
  if (!doc.GetPDDoc()) return false;
  CEmbeddedFileList found;
  Listing listing{&found, StreamDigests(digests), false};
  bool ok = true;
  DURING
    PDNameTree tree = PDDocGetNameTree(doc.GetPDDoc(), ASAtomFromString("EmbeddedFiles"));
    if (PDNameTreeIsValid(tree)) PDNameTreeEnum(tree, ListNameTreeEntry, &listing);
    ASAtom fileAttachment = ASAtomFromString("FileAttachment");
    int pages = listing.cancelled ? 0 : doc.GetPageCount();
    for (int i = 0; i < pages; ++i) {
      if (HostCancelRequested()) {
        listing.cancelled = true;
        break;
      }
      CAcrobatPage page;
      if (!doc.GetPage(page, i) || !page.GetPage()) continue;
      ASInt32 count = PDPageGetNumAnnots(page.GetPage());
      for (ASInt32 a = 0; a < count; ++a) {
        PDAnnot annot = PDPageGetAnnot(page.GetPage(), a);
        CEmbeddedFileInfo record;
        if (PDAnnotIsValid(annot) && PDAnnotGetSubtype(annot) == fileAttachment &&
            FileAttachmentInfo(PDAnnotGetCosObj(annot), record, &listing.digests))
          found.Add(record);
      }
    }
    HANDLER
    ok = false;
  END_HANDLER
  // A listing cut short by a cancel is not the document's list.
  if (listing.cancelled) ok = false;
  if (ok) ApplySchemaFieldNames(doc, found);
  out.Append(found);
  return ok;
}

// The object numbers of the files the document carries, listed as
// CollectEmbeddedFiles lists them (what it leaves out is left out here)
// but without decoding a stream: the extraction that follows digests each
// file as it writes it.
bool ListEmbeddedFileNumbers(CAcrobatDoc& doc, CDWordArray& numbers) {
  CEmbeddedFileList all;
  const bool ok = ListEmbeddedFiles(doc, all, false);
  for (INT_PTR i = 0; i < all.GetSize(); ++i) numbers.Add(static_cast<DWORD>(all[i].ObjectNumber));
  return ok;
}

}  // namespace

bool CollectEmbeddedFiles(CAcrobatDoc& doc, CEmbeddedFileList& out) { return ListEmbeddedFiles(doc, out, true); }

bool SaveEmbeddedFile(CosObj stream, CosObj nameObj, const CStringW& folder, bool makeUnique,
                      const CStringW& description, CEmbeddedFileInfo& record, bool nested, CExtractionLimits& limits) {
  bool saved = false;
  DURING
    CStringW name;
    if (CosObjGetType(nameObj) == CosString) CosStringToCString(nameObj, name);
    // Whatever the name says, the file lands in the folder: separators,
    // "..", controls and over-long names are made harmless here.
    MakeValidFileName(name);
    name.Trim();
    if (name.IsEmpty()) name = u"Doc";
    else if (name[0] == u'.') name = u"Unnamed" + name;
    CStringW path = folder + name;
    CreateParentFolder(path);
    record.FileName = name;
    const CStringW asked = path;
    if (makeUnique) limits.MakeUniquePath(path);
    WrittenStream written;
    uint64_t stored = StoredSize(stream);
    if (limits.ContainerBytes && (stored == 0 || stored > limits.ContainerBytes)) stored = limits.ContainerBytes;
    if (limits.StartFile(path) &&
        WriteStreamToFile(stream, path, stored, limits, written, makeUnique ? &asked : nullptr)) {
      saved = true;
      record.Path = path;
      record.Description = description;
      unsigned char bytes[MD5Digest::DIGEST_SIZE];
      record.MD5.Empty();
      if (written.Digest.Finish(bytes)) record.MD5 = HexDigits(bytes, sizeof bytes);
      GetEmbeddedFileParams(stream, record);
      record.Size = written.Bytes;
      record.SetFieldValue(u"Original Filename", GetFileNameWithoutExt(name));
      // A file without "%PDF-" in its first kilobyte is no PDF to the host,
      // which would open it only to read that kilobyte again and refuse it.
      if (nested && written.Head.find("%PDF-") != std::string::npos) {
        CAcrobatDoc inner;
        if (inner.Open(path)) {
          CStringW id;
          CStringW pages;
          pages.Format(u"%d", inner.GetPageCount());
          record.SetFieldValue(u"Number of Pages", pages);
          if (GetDocumentIdText(inner, id)) {
            record.DocumentID = id;
            record.SetFieldValue(u"Document ID", id);
          }
          if (limits.CanEnterContainer()) {
            ExtractAllAttachments(inner, folder, true, record.Attachments, &limits);
          } else {
            // At the depth limit what lies inside is not written; it is
            // only told that something was left there.
            CDWordArray inside;
            ListEmbeddedFileNumbers(inner, inside);
            if (inside.GetSize() > 0) limits.Record(path, CExtractionLimits::DepthLimit);
          }
        }
      }
    }
    HANDLER
    saved = false;
  END_HANDLER
  return saved;
}

bool ExtractFileAttachmentAnnot(CAcrobatDoc&, CosObj annot, const CStringW& folder, bool makeUnique, bool nested,
                                CEmbeddedFileInfo& record, CExtractionLimits& limits) {
  bool result = false;
  DURING
    CosObj fs = DictGet(annot, "FS");
    CosObj stream = DictGet(DictGet(fs, "EF"), "F");
    CosObj nameObj = FileSpecName(fs);
    ReadCollectionItem(DictGet(annot, "CI"), record);
    CStringW description = GetCosDictText(annot, "Contents");
    if (!IsNullObj(stream) && !IsNullObj(nameObj))
      result = SaveEmbeddedFile(stream, nameObj, folder, makeUnique, description, record, nested, limits);
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool ExtractFileSpec(CAcrobatDoc&, CosObj spec, const CStringW& folder, bool makeUnique, bool nested,
                     CEmbeddedFileInfo& record, CExtractionLimits& limits) {
  bool result = false;
  DURING
    CosObj stream = DictGet(DictGet(spec, "EF"), "F");
    CosObj nameObj = FileSpecName(spec);
    if (CosObjGetType(nameObj) == CosString) {
      ReadCollectionItem(DictGet(spec, "CI"), record);
      CStringW description = GetCosDictText(spec, "Desc");
      if (!IsNullObj(stream))
        result = SaveEmbeddedFile(stream, nameObj, folder, makeUnique, description, record, nested, limits);
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool ExtractAttachmentObject(CAcrobatDoc& doc, CosObj obj, const CStringW& folder, bool makeUnique, bool nested,
                             CEmbeddedFileInfo& record, CExtractionLimits& limits) {
  if (CosObjGetType(obj) != CosDict) return false;
  if (CosDictKnownKeyString(obj, "FS"))
    return ExtractFileAttachmentAnnot(doc, obj, folder, makeUnique, nested, record, limits);
  if (CosDictKnownKeyString(obj, "EF")) return ExtractFileSpec(doc, obj, folder, makeUnique, nested, record, limits);
  return false;
}

bool ExtractAttachmentByObjectNumber(CAcrobatDoc& doc, unsigned objectNumber, const CStringW& folder, bool makeUnique,
                                     bool nested, CEmbeddedFileInfo& record, CExtractionLimits& limits) {
  if (!doc.GetPDDoc()) return false;
  CosObj obj = CosNewNull();
  DURING
    obj = CosDocGetObjByID(doc.GetCosDoc(), static_cast<CosID>(objectNumber));
    HANDLER
    return false;
  END_HANDLER
  if (IsNullObj(obj)) return false;
  // The record keeps the number it was extracted by, as a listed one does.
  record.ObjectNumber = static_cast<int>(objectNumber);
  return ExtractAttachmentObject(doc, obj, folder, makeUnique, nested, record, limits);
}

bool ExtractAttachments(CAcrobatDoc& doc, const CStringW& folder, bool nested, const CDWordArray& objectNumbers,
                        CEmbeddedFileList& out, CExtractionLimits* limits) {
  if (folder.IsEmpty() || !doc.GetPDDoc()) return false;
  out.RemoveAll();
  CExtractionLimits own;
  CExtractionLimits& run = limits ? *limits : own;
  // This document is one more container on the path of what it holds.
  CContainerLevel level(run);
  uint64_t outerBytes = run.ContainerBytes;
  long long size = doc.GetFileSize();
  run.ContainerBytes = size > 0 ? static_cast<uint64_t>(size) : 0;
  bool ok = true;
  DURING
    CDWordArray numbers;
    numbers.Copy(objectNumbers);
    if (numbers.IsEmpty()) ListEmbeddedFileNumbers(doc, numbers);
    ProgressMonitor monitor = doc.GetProgressMonitor();
    if (monitor && monitor->setDuration)
      monitor->setDuration(static_cast<ASInt32>(numbers.GetSize()), doc.GetProgressClientData());
    for (INT_PTR i = 0; i < numbers.GetSize(); ++i) {
      // A cancel or a stop signal ends the run between two files.
      if (HostCancelRequested()) {
        ok = false;
        break;
      }
      if (monitor) SetHostProgressValue(monitor, static_cast<ASInt32>(i + 1), doc.GetProgressClientData());
      CEmbeddedFileInfo record;
      if (ExtractAttachmentByObjectNumber(doc, numbers[i], folder, true, nested, record, run)) out.Add(record);
    }
    HANDLER
    ok = false;
  END_HANDLER
  run.ContainerBytes = outerBytes;
  ApplySchemaFieldNames(doc, out);
  return ok;
}

bool ExtractAllAttachments(CAcrobatDoc& doc, const CStringW& folder, bool nested, CEmbeddedFileList& out,
                           CExtractionLimits* limits) {
  CDWordArray numbers;
  ListEmbeddedFileNumbers(doc, numbers);
  // Entries without a file (number 0) find nothing and add nothing.
  if (numbers.IsEmpty()) {
    out.RemoveAll();
    return true;
  }
  return ExtractAttachments(doc, folder, nested, numbers, out, limits);
}
