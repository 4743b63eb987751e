#include "document/Conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/StringUtils.h"
#include "common/TextFile.h"
#include "document/AcrobatPage.h"
#include "win/FsPath.h"

namespace {

// Extensions of archives, programs, fonts and mail that are never handed to
// a converter.
const char16_t* const kNeverConverted[] = {u"exe", u"com", u"zip",   u"gzip", u"tar", u"gz",  u"rar", u"z",   u"arc",
                                           u"lha", u"lzh", u"bzip2", u"cab",  u"dmg", u"dll", u"bin", u"jar", u"ocx",
                                           u"vbx", u"lib", u"iso",   u"ttf",  u"fdf", u"pdx", u"msg", u"xdp", u"eml"};

// Pages made of text: US Letter, 62 lines of at most 80 characters, the
// first line 32 points below the top edge.
constexpr int kTextLinesPerPage = 62;
constexpr int kTextLineWidth = 80;
constexpr ASFixed kTextTopMargin = 32 << 16;
const ASFixedRect kLetterMediaBox{0, 792 << 16, 612 << 16, 0};

// The status record handed to every conversion: no progress, cancel or
// report procedures.
AVStatusMonitorProcsRec NullStatusMonitor() {
  AVStatusMonitorProcsRec rec;
  std::memset(&rec, 0, sizeof rec);
  rec.size = sizeof rec;
  return rec;
}

// A page of text lines appended after the last page; the document is made
// when the wrapper holds none. The x position is fixed at 10 points.
bool AppendPageOfText(CAcrobatDoc& doc, const CStringArray& lines, const ASFixedRect& mediaBox, ASFixed y) {
  if (!doc.GetPDDoc() && (!doc.CreateNew() || !doc.GetPDDoc())) return false;
  CAcrobatPage page;
  if (!doc.CreatePage(page, doc.GetPageCount() - 1, mediaBox)) return false;
  return page.StampText(10 << 16, y, lines);
}

// The handler matches the search: by unique id when one is wanted, else by
// one of its extensions.
bool HandlerMatches(const ConverterSearch& search, const AVFileFilterRec& filter, const char* uniqueId) {
  if (!search.m_uniqueId.IsEmpty()) return search.m_uniqueId.CompareNoCase(uniqueId) == 0;
  CStringArrayW extensions;
  GetFileFilterExtensions(&filter, extensions);
  return ContainsNoCase(extensions, search.m_extension);
}

// The first steps of both enumeration procedures: a handler that cannot
// convert synchronously or does not match is passed over (false); one that
// matches gets the search's path as a host path (null when it cannot be
// made, which stops the enumeration).
bool ClaimsSearch(ConverterSearch* search, const AVFileFilterRec& filter, const char* uniqueId, ASBool canDoSync,
                  ASPathName& path) {
  if (!search || !canDoSync) return false;
  search->m_done = false;
  if (!HandlerMatches(*search, filter, uniqueId)) return false;
  search->m_claimed = true;
  path = ToHostPath(search->m_path.GetString());
  return true;
}

ASBool CollectSyncExtensions(AVConversionToPDFHandler handler, AVConversionEnumProcData data) {
  auto* all = static_cast<CStringArrayW*>(data);
  if (handler && all && handler->canDoSync) {
    CStringArrayW scratch;
    GetFileFilterExtensions(&handler->convFilter, scratch);
    all->Append(scratch);
  }
  return true;
}

// Whether the file is a regular file that holds text: no NUL byte, and no
// control character but those of a text's layout (tab, line and page
// breaks, the end-of-file mark). Read in blocks, however large the file.
bool HoldsText(const CStringW& path) {
  int fd = ::open(FsPathFromWin(path).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st {};
  bool text = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  unsigned char block[65536];
  while (text) {
    ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      text = got == 0;
      break;
    }
    for (ssize_t i = 0; i < got && text; ++i) {
      const unsigned char c = block[i];
      text = c >= 0x20 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0x1A;
    }
  }
  ::close(fd);
  return text;
}

bool RunToPdfConverters(ConverterSearch& search) {
  AVConversionEnumToPDFConverters(ToPdfConverterProc, &search);
  return search.m_done;
}

}  // namespace

bool IsNeverConvertedExtension(const CStringW& extension) {
  for (const char16_t* e : kNeverConverted)
    if (extension.CompareNoCase(e) == 0) return true;
  return false;
}

bool GetFileFilterExtensions(const AVFileFilterRec* filter, CStringArrayW& extensions) {
  if (filter && filter->fileDescs) {
    for (int i = 0; i < filter->numFileDescs; ++i) {
      // The host's filter holds each extension as char text.
      char ext[33] = {0};
      std::memcpy(ext, filter->fileDescs[i].extension, 32);
      if (ext[0]) extensions.Add(ToWide(CStringA(ext)));
    }
  }
  return extensions.GetSize() > 0;
}

bool GetToPdfConverterExtensions(CStringArrayW& extensions) {
  extensions.RemoveAll();
  DURING
    AVConversionEnumToPDFConverters(CollectSyncExtensions, &extensions);
    HANDLER
    // The extensions gathered before the failure are still offered.
  END_HANDLER
  return true;
}

ASBool ToPdfConverterProc(AVConversionToPDFHandler handler, AVConversionEnumProcData data) {
  auto* search = static_cast<ConverterSearch*>(data);
  ASPathName claimed = nullptr;
  if (!handler || !ClaimsSearch(search, handler->convFilter, handler->uniqueID, handler->canDoSync, claimed)) return 1;
  HostPath path(ASGetDefaultFileSys(), claimed);
  if (!path) return 0;
  AVStatusMonitorProcsRec monitor = NullStatusMonitor();
  PDDoc made = nullptr;
  AVConversionStatus status = kAVConversionFailed;
  DURING
    status = AVConversionConvertToPDFWithHandler(handler, nullptr, kAVConversionNoFlags, path.get(),
                                                 ASGetDefaultFileSys(), &made, &monitor);
    HANDLER
    status = kAVConversionFailed;
  END_HANDLER
  path.reset();
  HostDoc converted(made);  // closed unless the search takes it
  if (status == kAVConversionSuccess && converted) {
    search->m_doc->Attach(converted.release(), false);
    search->m_done = search->m_doc->GetPDDoc() != nullptr;
  }
  return 0;
}

ASBool FromPdfConverterProc(AVConversionFromPDFHandler handler, AVConversionEnumProcData data) {
  auto* search = static_cast<ConverterSearch*>(data);
  ASPathName claimed = nullptr;
  if (!handler || !ClaimsSearch(search, handler->convFilter, handler->uniqueID, handler->canDoSync, claimed)) return 1;
  HostPath path(ASGetDefaultFileSys(), claimed);
  if (!path) return 0;
  AVStatusMonitorProcsRec monitor = NullStatusMonitor();
  AVConversionStatus status = kAVConversionFailed;
  DURING
    status = AVConversionConvertFromPDFWithHandler(handler, nullptr, kAVConversionNoFlags, search->m_doc->GetPDDoc(),
                                                   path.get(), ASGetDefaultFileSys(), &monitor);
    HANDLER
    status = kAVConversionFailed;
  END_HANDLER
  path.reset();
  search->m_done = status == kAVConversionSuccess;
  return 0;
}

bool ConvertTextFileToPdf(CAcrobatDoc& doc, const CStringW& path, const ASFixedRect& mediaBox) {
  CTextFileRead file;
  if (!file.Open(path) || file.GetEncoding() != CTextFileBase::ASCII) return false;
  ASFixed y = mediaBox.top - kTextTopMargin;
  CStringArray page;
  CStringA line;
  while (file.ReadLineA(line)) {
    // An empty line is one empty piece; a long one is cut from the left.
    do {
      page.Add(line.Left(kTextLineWidth));
      line = line.GetLength() > kTextLineWidth ? line.Mid(line.Left(kTextLineWidth).GetLength()) : CStringA();
      if (page.GetSize() == kTextLinesPerPage) {
        AppendPageOfText(doc, page, mediaBox, y);
        page.RemoveAll();
      }
    } while (!line.IsEmpty());
  }
  if (page.GetSize() > 0) AppendPageOfText(doc, page, mediaBox, y);
  file.Close();
  return true;
}

bool ConvertFileToPdfW(CAcrobatDoc& doc, const CStringW& path, const char16_t* fallbackExtension,
                       const CStringArrayW& excludedExtensions) {
  doc.Close();
  if (!FileExists(path)) return false;
  CStringW extension = GetFileExtension(path);
  if (extension.CompareNoCase(u"pdf") == 0 || IsPdfFile(path)) return doc.Open(path);
  if (extension.IsEmpty()) return false;
  if (IsNeverConvertedExtension(extension)) return false;
  if (ContainsNoCase(excludedExtensions, extension)) return false;
  if (extension.CompareNoCase(u"txt") == 0 && ConvertTextFileToPdf(doc, path, kLetterMediaBox)) return true;

  bool failed = false;
  DURING
    ConverterSearch search;
    search.m_doc = &doc;
    search.m_path = path;
    search.m_extension = extension;
    if (!RunToPdfConverters(search) && fallbackExtension && *fallbackExtension) {
      CStringW fallback(fallbackExtension);
      if (fallback.CompareNoCase(u"txt") == 0) {
        // Only a file that nothing else reads, and that is text, becomes
        // pages of text: bytes that a converter could not read would come
        // out as pages of noise.
        if (!search.m_claimed && HoldsText(path)) ConvertTextFileToPdf(doc, path, kLetterMediaBox);
      } else {
        search.m_extension = fallback;
        search.m_done = false;
        RunToPdfConverters(search);
      }
    }
    HANDLER
    failed = true;
  END_HANDLER
  if (failed) {
    doc.Close();
    return false;
  }
  return doc.GetPDDoc() != nullptr;
}

bool CAcrobatDoc::ExportWithConverter(const CStringW& outputPath, const char* uniqueId) {
  if (!m_doc || outputPath.IsEmpty()) return false;
  bool done = false;
  DURING
    ConverterSearch search;
    search.m_doc = this;
    search.m_path = outputPath;
    search.m_extension = GetFileExtension(outputPath);
    search.m_uniqueId = uniqueId ? uniqueId : "";
    AVConversionEnumFromPDFConverters(FromPdfConverterProc, &search);
    done = search.m_done;
    HANDLER
    done = false;
  END_HANDLER
  return done;
}

bool CAcrobatDoc::ExportByExtension(const CStringW& outputPath, const char* uniqueId) {
  return ExportWithConverter(outputPath, uniqueId);
}

bool DetectFileTypeByHeader(const CStringW& path) {
  HostPath hostPath(ASGetDefaultFileSys(), ToHostPath(path.GetString()));
  if (!hostPath) return false;
  bool result = false;
  DURING
    ASFile opened = 0;
    if (ASFileSysOpenFile(ASGetDefaultFileSys(), hostPath.get(), ASFILE_READ, &opened) == 0 && opened) {
      HostFile file(opened);
      char buffer[30] = {0};
      ASTArraySize got = ASFileRead(file.get(), buffer, 28);
      if (got >= 1) {
        result = std::strncmp(buffer, "%PDF-1.", 7) == 0 || std::strncmp(buffer, "%XRXbegin", 9) == 0 ||
                 std::strncmp(buffer, "%!PS-Adobe", 10) == 0;
      }
    }
    HANDLER
    result = false;
  END_HANDLER
  return result;
}

bool IsPdfFile(const CStringW& path) { return DetectFileTypeByHeader(path); }

namespace {

// Opens the host path in a document window; true once the open call
// returned without a host error.
bool OpenInWindow(const HostPath& hostPath, AVDoc* view) {
  if (!hostPath) return false;
  bool opened = false;
  DURING
    AVDoc shown = AVDocOpenFromFile(hostPath.get(), ASGetDefaultFileSys(), nullptr);
    if (view) *view = shown;
    opened = true;
    HANDLER
    opened = false;
  END_HANDLER
  return opened;
}

}  // namespace

AVDoc OpenDocumentInViewer(const CStringW& path) {
  AVDoc view = nullptr;
  if (FileExists(path)) OpenInWindow(HostPath(ASGetDefaultFileSys(), ToHostPath(path.GetString())), &view);
  return view;
}

bool ShowFileInViewer(const CStringW& path) {
  return FileExists(path) && OpenInWindow(HostPath(ASGetDefaultFileSys(), ToHostPath(path.GetString())), nullptr);
}

CosObj GetActionDictEntry(PDAction action, const char* key) {
  if (!key) return CosNewNull();
  CosObj entry = CosNewNull();
  DURING
    CosObj dict = PDActionGetCosObj(action);
    if (!CosObjEqual(dict, CosNewNull()) && CosObjGetType(dict) == CosDict)
      entry = CosDictGet(dict, ASAtomFromString(key));
    HANDLER
    entry = CosNewNull();
  END_HANDLER
  return entry;
}
