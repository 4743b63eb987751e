#include "portfolio/CompoundFiles.h"

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/MD5.h"
#include "common/StringUtils.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "portfolio/AttachmentProcessing.h"
#include "portfolio/EmbeddedFiles.h"
#include "portfolio/MSGFile.h"
#include "portfolio/PortfolioExtractor.h"
#include "win/FsPath.h"
#include "win/ZipKit.h"

#include <unordered_map>
#include <vector>

namespace {

// Bytes a file name may keep in its expansion folder's name: 255, less
// ".fld" and room for a "_N" that makes it unique.
constexpr size_t kFolderNameBytes = 255 - 4 - 8;

// An entry name as it may appear in a log line: bytes that are not
// printable ASCII or UTF-8 text shown as \xNN, backslashes doubled.
CStringA EscapeForLog(const std::string& name) {
  CStringA out;
  for (unsigned char c : name) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c < 0x20 || c == 0x7F) {
      CStringA hex;
      hex.Format("\\x%02X", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// What the zip library refused or wrote under another name, with the
// names, paths and reasons it gives (UTF-8 bytes) made wide here, the one
// place they are taken from it. A record is either a refusal or a renaming.
struct ZipNote {
  const CkZip::Refusal* Refusal = nullptr;
  const CkZip::Renaming* Renaming = nullptr;
  CStringW Name;
  CStringW Path;  // a renaming's: the file that holds the entry
  CStringW Reason;
};

std::vector<ZipNote> ZipNotes(const CkZip& zip) {
  std::vector<ZipNote> notes;
  for (const CkZip::Renaming& renaming : zip.Renamings()) {
    notes.push_back({nullptr, &renaming, ToWide(CStringA(renaming.Name.c_str())),
                     ToWide(CStringA(renaming.Path.c_str())), ToWide(CStringA(renaming.Reason.c_str()))});
  }
  for (const CkZip::Refusal& refusal : zip.Refusals()) {
    notes.push_back({&refusal, nullptr, ToWide(CStringA(refusal.Name.c_str())), CStringW(),
                     ToWide(CStringA(refusal.Reason.c_str()))});
  }
  return notes;
}

// In the log with its odd bytes shown as escapes, in the report as HTML.
void ReportRefusal(CPortfolioExtractor& extractor, const CStringW& archive, const ZipNote& note) {
  const CkZip::Refusal& refusal = *note.Refusal;
  LogValueBytes(u"ZIP entry refused", EscapeForLog(refusal.Name) + ": " + refusal.Reason.c_str(), 1);
  if (!extractor.Reports.HtmlReport.IsOpen()) return;
  CStringW html;
  html.Format(u"<ul><li>Not unpacked from %s: %s (%s)</li></ul>\n", EscapeHtml(archive).GetString(),
              EscapeHtml(note.Name).GetString(), EscapeHtml(note.Reason).GetString());
  extractor.Reports.HtmlReport.Write(html);
}

// An entry written under another name than its own (a name taken, a name
// too long): the log and the report say which file holds it.
void ReportRenaming(CPortfolioExtractor& extractor, const CStringW& archive, const ZipNote& note) {
  const CkZip::Renaming& renaming = *note.Renaming;
  LogValueBytes(u"ZIP entry renamed",
                EscapeForLog(renaming.Name) + " -> " + EscapeForLog(renaming.Path) + ": " + renaming.Reason.c_str(), 1);
  if (!extractor.Reports.HtmlReport.IsOpen()) return;
  CStringW html;
  html.Format(u"<ul><li>Unpacked from %s under another name: %s as %s (%s)</li></ul>\n",
              EscapeHtml(archive).GetString(), EscapeHtml(note.Name).GetString(), EscapeHtml(note.Path).GetString(),
              EscapeHtml(note.Reason).GetString());
  extractor.Reports.HtmlReport.Write(html);
}

// A record for a file that came out of a container.
CEmbeddedFileInfo RecordForFile(const CStringW& path, int depth) {
  CEmbeddedFileInfo record;
  record.Path = path;
  record.FileName = GetFileName(path);
  record.ContainerDepth = depth;
  CKVLMD5 md5;
  ULONGLONG bytes = 0;
  md5.GetFileMD5(path, record.MD5, false, &bytes);
  record.Size = bytes;
  return record;
}

// Records of a message's output tree: an entry with a path (the body file,
// the root itself once written) becomes a record holding its children's
// records; a pathless entry gives only its children. Walked with an explicit stack: a message may hold messages.
void ConvertOutputEntries(const CMSGOutputFileEntry& root, int depth, CEmbeddedFileList& out) {
  struct Item {
    const CMSGOutputFileEntry* Entry;
    CEmbeddedFileList* Into;
  };
  std::vector<Item> stack;
  stack.push_back({&root, nullptr});
  // Depth first, so a record's Attachments list stays where it is while its
  // children are added: its own list grows again only after them.
  while (!stack.empty()) {
    Item item = stack.back();
    stack.pop_back();
    CEmbeddedFileList& into = item.Into ? *item.Into : out;
    if (item.Entry->Path.IsEmpty()) {
      for (INT_PTR i = item.Entry->Children.GetSize(); i-- > 0;) stack.push_back({&item.Entry->Children[i], item.Into});
      continue;
    }
    into.Add(RecordForFile(item.Entry->Path, depth));
    CEmbeddedFileList* children = &into[into.GetSize() - 1].Attachments;
    for (INT_PTR i = item.Entry->Children.GetSize(); i-- > 0;) stack.push_back({&item.Entry->Children[i], children});
  }
}

}  // namespace

bool ExpandMessageFile(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                       CEmbeddedFileList& out) {
  LogValue(u"Processing MSG attachment", path);
  FlushLog();
  CMSGFile message(true);
  CStringW error;
  if (!message.Open(path, error)) {
    LogValue(u"Error loading MSG attachment", path);
    LogLine(error);
    FlushLog();
    return false;
  }
  message.PreferRtf = extractor.Settings.PreferRtfBody;
  CMSGOutputFileEntry root;
  CStringArrayW errors;
  bool ok = message.ExtractContent(folder, root, errors);
  for (INT_PTR i = 0; i < errors.GetSize(); ++i) {
    LogLine(errors[i]);
    FlushLog();
  }
  ConvertOutputEntries(root, extractor.Limits.Depth, out);
  return ok;
}

namespace {

bool Unzip(CPortfolioExtractor& extractor, CkZip& zip, const CStringW& archive, const CStringW& folder,
           CStringA& error) {
  zip.put_Utf8(true);
  CExtractionLimits& limits = extractor.Limits;
  zip.MaxEntries = limits.MaxArchiveEntries;
  // The entry's path as the limits name it, made once an entry rather than
  // again for each block of it.
  std::string entryFsPath;
  CStringW entryPath;
  auto pathOf = [&](const std::string& path) -> const CStringW& {
    if (entryPath.IsEmpty() || path != entryFsPath) {
      entryFsPath = path;
      entryPath = WinPathFromFsW(path);
    }
    return entryPath;
  };
  zip.OnStartFile = [&](const std::string& path) { return limits.StartFile(pathOf(path)); };
  zip.OnBytes = [&](const std::string& path, uint64_t soFar, uint64_t block, uint64_t stored) {
    const CStringW& winPath = pathOf(path);
    CExtractionLimits::Limit hit = limits.AddBytes(winPath, soFar, block, stored);
    if (hit == CExtractionLimits::NoLimit) return true;
    limits.Record(winPath, hit);
    return false;
  };
  bool ok = zip.OpenZip(FsPathFromWin(archive).c_str());
  if (ok) ok = zip.Unzip(FsPathFromWin(folder).c_str()) >= 0;
  bool overlapping = false;
  for (const ZipNote& note : ZipNotes(zip)) {
    if (note.Renaming) {
      ReportRenaming(extractor, archive, note);
      continue;
    }
    ReportRefusal(extractor, archive, note);
    const CkZip::Refusal& refusal = *note.Refusal;
    const CStringW& name = note.Name;
    const CStringW& reason = note.Reason;
    // Entries that share their data, entries beyond the count an archive
    // may hold and files that could not be written leave the extraction
    // incomplete: the run names them as limits.
    CStringW entry = folder;
    AddTrailingSlash(entry);
    entry += name;
    if (refusal.What == CkZip::Refusal::NotWritten) limits.Record(entry, CExtractionLimits::WriteFailure, reason);
    if (refusal.What == CkZip::Refusal::TooMany)
      limits.Record(archive, CExtractionLimits::EntryCountLimit, name + u" not unpacked");
    overlapping = overlapping || refusal.What == CkZip::Refusal::Overlapping;
  }
  if (overlapping) limits.Record(archive, CExtractionLimits::OverlapLimit);
  if (!ok) error = zip.lastErrorText();
  return ok;
}

}  // namespace

bool UnzipToFolder(CPortfolioExtractor& extractor, const CStringW& archive, const CStringW& folder, CStringA& error) {
  CkZip zip;
  return Unzip(extractor, zip, archive, folder, error);
}

bool ExpandZipFile(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                   CEmbeddedFileList& out) {
  LogValue(u"Expaning ZIP attachment", path);
  FlushLog();
  CStringA error;
  CkZip zip;
  bool ok = Unzip(extractor, zip, path, folder, error);
  if (!ok) LogValueBytes(u"ZIP Error", EscapeForLog(error.GetString()));
  // Limits met inside the archive are named in the report too.
  extractor.ReportLimitHits();
  // Whatever came out, even of an archive that failed half way, is listed,
  // in the folder's order. A file the zip kit wrote is known with its
  // digest and size; anything else is read.
  std::unordered_map<std::string, const CkZip::Written*> written;
  written.reserve(zip.WrittenFiles().size());
  for (const CkZip::Written& file : zip.WrittenFiles()) written.emplace(file.Path, &file);
  CStringArrayW files;
  FindFilesByPattern(folder, u"*", files, true);
  std::vector<const CkZip::Written*> known(static_cast<size_t>(files.GetSize()), nullptr);
  INT_PTR records = 0;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    auto found = written.find(FsPathFromWin(files[i]));
    if (found != written.end()) known[static_cast<size_t>(i)] = found->second;
    if (found != written.end() || !IsFolder(files[i])) ++records;
    else files[i].Empty();
  }
  // The records are made in place: copying thousands of them as the list
  // grows cost more than writing their files.
  int depth = extractor.Limits.Depth;
  INT_PTR at = out.GetSize();
  out.SetSize(at + records);
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    if (files[i].IsEmpty()) continue;
    CEmbeddedFileInfo& record = out[at++];
    const CkZip::Written* file = known[static_cast<size_t>(i)];
    if (!file) {
      record = RecordForFile(files[i], depth);
      continue;
    }
    record.Path = files[i];
    record.FileName = GetFileName(files[i]);
    record.ContainerDepth = depth;
    record.MD5 = HexDigits(file->Md5, sizeof file->Md5);
    record.Size = file->Bytes;
  }
  return ok;
}

bool ExpandCompoundFileByType(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                              CEmbeddedFileList& out) {
  CStringW ext = GetFileExtension(path);
  if (ext.CompareNoCase(u"zip") == 0) return ExpandZipFile(extractor, path, folder, out);
  if (ext.CompareNoCase(u"msg") == 0) return ExpandMessageFile(extractor, path, folder, out);
  return false;
}

bool ExpandCompoundFile(CPortfolioExtractor& extractor, const CEmbeddedFileInfo& record, CEmbeddedFileList& out) {
  if (!IsCompoundFile(record.Path)) return false;
  CExtractionLimits& limits = extractor.Limits;
  // Nothing more may be written: the archive stays as it is.
  if (limits.Stopped()) return false;
  // A zip may hold itself, or archives without end: nesting is bounded.
  if (record.ContainerDepth >= limits.MaxDepth) {
    limits.Record(record.Path, CExtractionLimits::DepthLimit);
    return false;
  }
  // The folder's name is the file's grown by ".fld" and perhaps "_N": the
  // name part is cut so that it stays a valid (255-byte) name.
  CStringW name = GetFileName(record.Path);
  if (Utf8Bytes(name) > kFolderNameBytes) CutNameToBytes(name, kFolderNameBytes);
  CStringW folder = GetFolderPath(record.Path) + name + u".fld";
  // Made here, under a name no run beside this one has taken.
  if (!MakeUniqueFolderName(folder)) return false;
  extractor.Run.CompoundFolders.Add(folder);
  int savedDepth = limits.Depth;
  uint64_t savedContainer = limits.ContainerBytes;
  limits.Depth = record.ContainerDepth + 1;
  limits.ContainerBytes = record.Size;
  CEmbeddedFileList results;
  bool ok = ExpandCompoundFileByType(extractor, record.Path, folder, results);
  limits.Depth = savedDepth;
  limits.ContainerBytes = savedContainer;
  if (!ok) {
    // A folder the expansion left empty goes (and so from the run's list).
    if (ReleaseFolderName(folder)) {
      for (INT_PTR i = extractor.Run.CompoundFolders.GetSize(); i-- > 0;)
        if (extractor.Run.CompoundFolders[i] == folder) extractor.Run.CompoundFolders.RemoveAt(i);
    }
    return false;
  }
  if (out.IsEmpty()) out = std::move(results);
  else out.Append(results);
  extractor.Run.CompoundFolders.Add(record.Path);
  return true;
}

bool ExpandCompoundFiles(CPortfolioExtractor& extractor, CEmbeddedFileList& records, CTextFileWrite& report,
                         ProgressMonitor monitor, void* monitorData) {
  // Both entries or neither: a monitor that cannot show the text keeps its duration.
  if (monitor && monitor->setDuration && monitor->setText)
    SetHostProgressDurationAndText(monitor, static_cast<ASInt32>(records.GetSize()), u"Expanding compound files...",
                                   monitorData);
  for (INT_PTR j = 0; j < records.GetSize();) {
    if (monitor && monitor->setCurrValue) monitor->setCurrValue(static_cast<ASInt32>(j + 1), monitorData);
    CEmbeddedFileInfo& record = records[j];
    if (IsCompoundFile(record.Path) && !record.Expanded) {
      CStringW html;
      html.Format(u"<ul><li>Expanding a compound file: %s (%d KB, path length %d chars)</li></ul>\n",
                  EscapeHtml(record.Path).GetString(), static_cast<int>(record.Size / 1024), record.Path.GetLength());
      report.Write(html);
      // Unpacking may take long: what the report holds so far is written.
      report.Flush();
      CEmbeddedFileList results;
      if (!ExpandCompoundFile(extractor, record, results)) {
        report.Write(u"<p>Unpacking failed...</p>.");
      } else if (results.GetSize() > 0) {
        // The archive keeps its row (its own fields among them); what came
        // out follows it and is examined next.
        record.Expanded = true;
        // Moved in, not copied: an archive's records are thousands.
        records.InsertAt(j + 1, CEmbeddedFileInfo(), results.GetSize());
        for (INT_PTR k = 0; k < results.GetSize(); ++k) records[j + 1 + k] = std::move(results[k]);
      }
    } else {
      LogValue(u"Processing item MD5", record.MD5);
      FlushLog();
      // Files found inside this one sit a container deeper.
      for (INT_PTR k = 0; k < record.Attachments.GetSize(); ++k)
        if (record.Attachments[k].ContainerDepth <= record.ContainerDepth)
          record.Attachments[k].ContainerDepth = record.ContainerDepth + 1;
      ExpandCompoundFiles(extractor, record.Attachments, report, nullptr, nullptr);
    }
    ++j;
  }
  return true;
}
