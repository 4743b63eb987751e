// Document updates: checks, the ".upd" file, resolving instructions and
// the run over the destination documents.
#include "merge/DocumentUpdateRecord.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/ProgressMonitor.h"
#include "common/SettingsFields.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "merge/MergeOutputSafety.h"
#include "reports/HtmlReportFile.h"

namespace {

CStringW WithText(const char16_t* format, const CStringW& text) {
  CStringW out;
  out.Format(format, text.GetString());
  return out;
}

// The file map as the string-map form of settings files, read with both
// of its sizes checked before anything is taken from it.
bool ReadFileMap(ASConstCab cab, CMapStringToStringW& map) {
  map.RemoveAll();
  ASCab sub = ASCabGetCab(cab, "FileMap");
  if (!sub) return true;
  int items = ASCabGetInt(sub, "NumItems", 0);
  if (items < 0) items = 0;
  if (items / 2 > kMaxUpdateFiles) return false;
  for (int i = 0; i < items / 2; ++i) {
    CStringA keyName, valueName;
    keyName.Format("%d", 2 * i);
    valueName.Format("%d", 2 * i + 1);
    CStringW key, value;
    CabGetText(key, keyName, sub);
    CabGetText(value, valueName, sub);
    map.SetAt(key, value);
  }
  return true;
}

}  // namespace

void CDocumentUpdateRecord::GetOperationName(CStringW& name) const {
  switch (Operation) {
    case OpDelete: name = u"Delete Pages"; break;
    case OpInsert: name = u"Insert Pages"; break;
    case OpReplace: name = u"Replace Pages"; break;
    default: break;
  }
}

bool CDocumentUpdateInstruction::Validate(CStringW& message) {
  if (Operation == OpNone) {
    message = u"Please select document processing operation.";
    return false;
  }
  DestDocPath.Trim();
  if (DestDocPath.IsEmpty()) {
    message = u"Destination file path is empty.";
    return false;
  }
  if (!FileExists(DestDocPath)) {
    message = WithText(u"Destination file %s does not exist.", DestDocPath);
    return false;
  }
  DestStartPage.Trim();
  if (DestStartPage.IsEmpty()) {
    message = u"The first page label for the destination file is empty.";
    return false;
  }
  if (Operation != OpDelete) {
    SourceDocPath.Trim();
    if (SourceDocPath.IsEmpty()) {
      message = u"Source file path is empty.";
      return false;
    }
    if (!FileExists(SourceDocPath)) {
      message = WithText(u"Source file %s does not exist.", SourceDocPath);
      return false;
    }
    SourceStartPage.Trim();
    if (SourceStartPage.IsEmpty()) {
      message = u"The first page label for the source file is empty.";
      return false;
    }
    // The same file by any name (a link, or other letter case where the
    // file system ignores it).
    CMergeInputSet dest;
    dest.Add(DestDocPath);
    if (dest.Contains(SourceDocPath)) {
      message = u"Please select different destination and source documents.";
      return false;
    }
  }
  if (SourcePageCount < 1 || SourcePageCount > 10000) {
    message = u"Source page count is outside of valid limits (1...10000).";
    return false;
  }
  return true;
}

namespace {

const auto kInstructionFields = std::tuple{
    IntField("Operation", &CDocumentUpdateInstruction::Operation, 0),
    TextField("DestDocID", &CDocumentUpdateInstruction::DestDocID),
    TextField("DestDocPath", &CDocumentUpdateInstruction::DestDocPath),
    TextField("DestStartPage", &CDocumentUpdateInstruction::DestStartPage),
    IntField("DestPageCount", &CDocumentUpdateInstruction::DestPageCount, 0),
    TextField("SourceDocID", &CDocumentUpdateInstruction::SourceDocID),
    TextField("SourceDocPath", &CDocumentUpdateInstruction::SourceDocPath),
    TextField("SourceStartPage", &CDocumentUpdateInstruction::SourceStartPage),
    IntField("SourcePageCount", &CDocumentUpdateInstruction::SourcePageCount, 0),
};

}  // namespace

bool CDocumentUpdateInstruction::SaveToCab(ASCab cab) const {
  if (!cab) return false;
  SaveFields(kInstructionFields, *this, cab);
  return true;
}

bool CDocumentUpdateInstruction::LoadFromCab(ASConstCab cab) {
  if (!cab) return false;
  LoadFields(kInstructionFields, *this, cab);
  return true;
}

bool CDocumentUpdateJob::Validate(CStringW& message) {
  if (Instructions.GetSize() == 0) {
    message = u"Please enter at least one update instruction.";
    return false;
  }
  if (FileMap.GetCount() == 0) {
    message = u"Please specify at least one PDF files for processing.";
    return false;
  }
  for (INT_PTR i = 0; i < Instructions.GetSize(); ++i)
    if (!Instructions[i].Validate(message)) return false;
  return true;
}

bool CDocumentUpdateJob::LoadFromFile(const CStringW& path) {
  HostCab cab(ReadCabFromFile(path));
  if (!cab) return false;
  CMapStringToStringW map;
  int entries = ASCabGetInt(cab.get(), "NumEntries", 0);
  if (entries < 0) entries = 0;
  // Sizes from the file are checked before they are used: more than a job
  // may hold means the file is not one a job wrote.
  if (entries > kMaxUpdateInstructions || !ReadFileMap(cab.get(), map)) return false;
  FileMap.RemoveAll();
  POSITION pos = map.GetStartPosition();
  while (pos) {
    CStringW key, value;
    map.GetNextAssoc(pos, key, value);
    FileMap.SetAt(key, value);
  }
  Instructions.RemoveAll();
  for (int i = 0; i < entries; ++i) {
    CStringA key;
    key.Format("%d", i);
    ASCab sub = ASCabGetCab(cab.get(), key);
    if (!sub) continue;
    CDocumentUpdateInstruction instruction;
    instruction.LoadFromCab(sub);
    Instructions.Add(instruction);
  }
  return true;
}

bool CDocumentUpdateJob::SaveToFile(const CStringW& path) const {
  HostCab cab(ASCabNew());
  CabPutTextMap("FileMap", cab.get(), FileMap);
  ASCabPutInt(cab.get(), "NumEntries", static_cast<ASInt32>(Instructions.GetSize()));
  for (INT_PTR i = 0; i < Instructions.GetSize(); ++i) {
    HostCab sub(ASCabNew());
    Instructions[i].SaveToCab(sub.get());
    CStringA key;
    key.Format("%d", static_cast<int>(i));
    ASCabPutCab(cab.get(), key, sub.release());
  }
  return WriteCabToFile(path, cab.get());
}

bool CDocumentUpdateJob::LookupPath(const CStringW& id, CStringW& path) const { return FileMap.Lookup(id, path); }

namespace {

// The source's first page from its anchor, and the anchor as the report
// shows it; false with the reason.
bool ResolveSourcePage(CDocumentUpdateInstruction& instruction, CDocumentUpdateRecord& record, CStringW& anchor,
                       CStringW& text) {
  CAcrobatDoc source;
  if (!source.Open(instruction.SourceDocPath)) {
    text = WithText(u"Cannot open source file: %s", instruction.SourceDocPath);
    return false;
  }
  instruction.SourceStartPage.Trim();
  anchor = instruction.SourceStartPage;
  if (!source.ResolvePageAnchor(anchor, record.SourcePage)) {
    text.Format(u"Page number or anchor \"%s\" does not exists in %s", anchor.GetString(),
                instruction.SourceDocPath.GetString());
    return false;
  }
  return true;
}

void WriteResolvedPages(const CDocumentUpdateRecord& record, const CStringW& sourceAnchor, CHtmlReportFile& report) {
  report.WriteNumber(u"First page (physical page number)", record.DestPage + 1);
  report.WriteNumber(u"Number of pages", record.PageCount);
  if (record.Operation != CDocumentUpdateRecord::OpDelete) {
    report.WriteValue(u"Source page number", sourceAnchor);
    report.WriteNumber(u"Source page number (physical)", record.SourcePage + 1);
    report.WriteValue(u"Source file", record.SourcePath);
  }
}

}  // namespace

bool ApplyDocumentUpdateRecord(CAcrobatDoc& doc, CDocumentUpdateInstruction& instruction, CDocumentUpdateRecord& record,
                               CStringW& message, CHtmlReportFile& report) {
  const CStringW destName = GetFileName(instruction.DestDocPath);
  switch (instruction.Operation) {
    case CDocumentUpdateInstruction::OpDelete: record.Operation = CDocumentUpdateRecord::OpDelete; break;
    case CDocumentUpdateInstruction::OpInsert: record.Operation = CDocumentUpdateRecord::OpInsert; break;
    case CDocumentUpdateInstruction::OpReplace: record.Operation = CDocumentUpdateRecord::OpReplace; break;
    default:
      message = WithText(u"Usupported operation specificed for %s", destName);
      report.WriteError(message);
      return false;
  }
  report.WriteRaw(u"<ul>");
  auto fail = [&](const CStringW& text) {
    message = text;
    report.WriteValue(text, u"ERROR");
    report.WriteRaw(u"</ul>");
    return false;
  };
  record.SourcePath = instruction.SourceDocPath;
  CStringW operationName;
  record.GetOperationName(operationName);
  report.WriteValue(u"Update operation", operationName);
  const CStringW& destPage = instruction.DestStartPage;
  report.WriteValue(u"First page", destPage);

  // Only a page of the document is a place to update: an anchor before
  // the first page or after the last names none of its initial pages.
  if (!doc.ResolvePageAnchor(destPage, record.DestPage) || record.DestPage < 0 ||
      record.DestPage >= doc.GetPageCount()) {
    CStringW text;
    text.Format(u"Page label \"%s\" does not exists in %s", destPage.GetString(), destName.GetString());
    return fail(text);
  }
  // A delete running past the last page deletes the pages there are; a
  // count from an edited file never makes the work bigger than the document.
  int pagesFromDest = doc.GetPageCount() - record.DestPage;
  record.DeleteCount = instruction.DestPageCount < 0 ? 0 : instruction.DestPageCount;
  if (record.DeleteCount > pagesFromDest) record.DeleteCount = pagesFromDest < 0 ? 0 : pagesFromDest;
  record.PageCount = instruction.SourcePageCount;

  CStringW sourceAnchor;
  if (record.Operation != CDocumentUpdateRecord::OpDelete) {
    CStringW text;
    if (!ResolveSourcePage(instruction, record, sourceAnchor, text)) return fail(text);
  }
  WriteResolvedPages(record, sourceAnchor, report);
  report.WriteRaw(u"</ul>");
  return true;
}

namespace {

// The instructions of each destination document, in order. A document is
// known as a file (two spellings of one file are one document, two files
// never one), and before anything is saved: a save puts a new file in its
// place. A path that names no file is a document of its own.
struct DocumentGroups {
  std::vector<std::vector<INT_PTR>> groups;
  std::vector<size_t> groupOf;  // by instruction

  explicit DocumentGroups(const CDocumentUpdateJob& job) {
    const INT_PTR count = job.Instructions.GetSize();
    groupOf.resize(static_cast<size_t>(count));
    std::map<FileIdentity, size_t> groupOfFile;
    for (INT_PTR i = 0; i < count; ++i) {
      FileIdentity id;
      size_t group = groups.size();
      if (GetFileIdentity(job.Instructions[i].DestDocPath, id))
        group = groupOfFile.emplace(id, groups.size()).first->second;
      if (group == groups.size()) groups.emplace_back();
      groups[group].push_back(i);
      groupOf[static_cast<size_t>(i)] = group;
    }
  }
  const std::vector<INT_PTR>& Of(INT_PTR i) const { return groups[groupOf[static_cast<size_t>(i)]]; }
};

// Shows the instruction on the monitor; true when the user canceled.
bool CanceledAt(CProgressMonitorWrapper* monitor, INT_PTR i, const CDocumentUpdateInstruction& instruction,
                CStringArrayW& errors, CHtmlReportFile& report) {
  if (!monitor) return false;
  monitor->SetPosition(static_cast<int>(i + 1));
  monitor->SetText(u"Processing " + instruction.DestDocID);
  if (!monitor->IsCancelled()) return false;
  errors.Add(CStringW(u"Processing has been canceled by the user."));
  report.WriteParagraph(u"Processing has been canceled by the user");
  return true;
}

void WriteDocumentDetails(CAcrobatDoc& doc, CHtmlReportFile& report) {
  report.WriteRaw(u"<h2>Document Details</h2>");
  report.WriteRaw(u"<ul>");
  CStringW title;
  doc.GetInfoText("Title", title);
  report.WriteValue(u"Document title", title);
  report.WriteNumber(u"Number of pages", doc.GetPageCount());
  CStringW size;
  size.Format(u"%lld", static_cast<long long>(doc.GetFileSize()));
  report.WriteValue(u"File size", size);
  report.WriteRaw(u"</ul>");
}

bool MayEdit(CAcrobatDoc& doc, const CStringW& path, CStringArrayW& errors, CHtmlReportFile& report) {
  if (doc.RequestDocPermission(PDPermReqOprModify) == 0) return true;
  // The caller must see this: the document was not updated.
  const char16_t* text = u"This document does not have access permissions for document editing.";
  report.WriteError(text);
  CStringW error;
  error.Format(u"%s: %s", path.GetString(), text);
  errors.Add(error);
  return false;
}

// The records of a document's instructions. A first instruction that does
// not apply leaves the document as it is; a later one is only left out.
bool MakeUpdateList(CAcrobatDoc& doc, CDocumentUpdateJob& job, const std::vector<INT_PTR>& group, CStringArrayW& errors,
                    CHtmlReportFile& report, CDocumentUpdateList& list) {
  report.WriteRaw(u"<h2>Processing Description</h2>");
  CStringW message;
  CDocumentUpdateRecord record;
  if (!ApplyDocumentUpdateRecord(doc, job.Instructions[group.front()], record, message, report)) {
    errors.Add(message);
    return false;
  }
  list.Records.Add(record);
  for (size_t g = 1; g < group.size(); ++g) {
    CDocumentUpdateInstruction& next = job.Instructions[group[g]];
    CDocumentUpdateRecord nextRecord;
    if (ApplyDocumentUpdateRecord(doc, next, nextRecord, message, report)) list.Records.Add(nextRecord);
    else errors.Add(message);
  }
  return true;
}

void SaveUpdatedDocument(CAcrobatDoc& doc, const CStringW& path, CDocumentUpdateJob& job, CStringArrayW& errors,
                         CHtmlReportFile& report) {
  doc.AddSaveFlags(PDSaveFull | PDSaveLinearized | PDSaveCollectGarbage);
  if (doc.SaveToPath(path, false)) {
    ++job.NumUpdated;
    CStringW text = WithText(u"%s has been updated.", path);
    report.WriteMessage(text);
    job.UpdatedMessages.Add(text);
    report.WriteRule();
  } else {
    CStringW text = WithText(u"An error occured while saving updates for %s.", path);
    errors.Add(text);
    report.WriteError(text);
  }
}

// Every instruction of one document applied in one transaction, and the
// document saved in its place.
void UpdateDocument(CDocumentUpdateJob& job, const std::vector<INT_PTR>& group, const CStringW& path,
                    CStringArrayW& errors, CHtmlReportFile& report) {
  report.WriteRule();
  report.WriteSection(WithText(u"Document to update: %s", path));
  CAcrobatDoc doc;
  if (!doc.Open(path)) {
    CStringW text = WithText(u"Cannot open %s for processing.", path);
    errors.Add(text);
    report.WriteError(text);
    return;
  }
  WriteDocumentDetails(doc, report);
  if (!MayEdit(doc, path, errors, report)) return;
  CDocumentUpdateList list;
  if (!MakeUpdateList(doc, job, group, errors, report, list)) return;
  if (!InsertReplacePagesFromFiles(doc, list, errors, 0)) {
    CStringW text = WithText(u"Update transaction failed for %s.", path);
    errors.Add(text);
    report.WriteError(text);
    for (INT_PTR m = 0; m < list.Messages.GetSize(); ++m) report.WriteError(list.Messages[m]);
    return;
  }
  SaveUpdatedDocument(doc, path, job, errors, report);
}

}  // namespace

bool UpdateDocuments(CDocumentUpdateJob& job, const CStringW& reportPath, CStringArrayW& errors,
                     CProgressMonitorWrapper* monitor) {
  job.NumUpdated = 0;
  job.UpdatedMessages.RemoveAll();
  errors.RemoveAll();
  CStringW message;
  if (!job.Validate(message)) {
    errors.Add(message);
    return false;
  }
  const INT_PTR count = job.Instructions.GetSize();
  if (monitor) {
    monitor->SetRange(static_cast<int>(count + 1));
    monitor->SetTitle(u"Updating documents...");
    monitor->Show();
  }
  CHtmlReportFile report;
  report.Create(reportPath, u"Folinar Document Updating Report", u"Folinar Document Updating Report");
  const DocumentGroups documents(job);
  for (INT_PTR i = 0; i < count; ++i) {
    CDocumentUpdateInstruction& instruction = job.Instructions[i];
    if (CanceledAt(monitor, i, instruction, errors, report)) break;
    const CStringW path = instruction.DestDocPath;
    const std::vector<INT_PTR>& group = documents.Of(i);
    // Taken with the first instruction of its document.
    if (group.front() != i) continue;
    UpdateDocument(job, group, path, errors, report);
  }
  if (monitor) monitor->Hide();
  report.Close();
  return true;
}

namespace {

// Each source file is opened once for all the records that name it.
class SourceDocuments {
 public:
  // Null when the file does not open.
  CAcrobatDoc* Of(const CStringW& path) {
    auto found = m_sources.find(path.GetStdString());
    if (found == m_sources.end()) {
      auto source = std::make_unique<CAcrobatDoc>();
      if (!source->Open(path)) source.reset();
      found = m_sources.emplace(path.GetStdString(), std::move(source)).first;
    }
    return found->second.get();
  }

 private:
  std::map<std::u16string, std::unique_ptr<CAcrobatDoc>> m_sources;
};

// One insert or replace at the current position of its initial page; the
// error says why it failed. The map grows by the pages that really came:
// fewer than asked when the source has fewer, so later records still find
// their pages.
void InsertOrReplace(CAcrobatDoc& doc, const CDocumentUpdateRecord& rec, SourceDocuments& sources,
                     std::vector<int>& positions, CStringW& error) {
  int at = -1;
  for (size_t i = 0; i < positions.size() && at < 0; ++i)
    if (positions[i] == rec.DestPage) at = static_cast<int>(i);
  if (at < 0) {
    error.Format(u"Invalid insertion page number %d (from %s)", rec.DestPage, rec.SourcePath.GetString());
  } else if (rec.Operation == CDocumentUpdateRecord::OpReplace) {
    CAcrobatDoc* source = sources.Of(rec.SourcePath);
    if (!source || !doc.ReplacePages(*source, at, rec.SourcePage, rec.PageCount))
      error.Format(u"An error occuring while replacing pages from %s", rec.SourcePath.GetString());
  } else {
    int before = doc.GetPageCount();
    CAcrobatDoc* source = sources.Of(rec.SourcePath);
    if (!source || !doc.InsertPages(*source, at - 1, rec.SourcePage, rec.PageCount))
      error.Format(u"An error occuring while inserting pages from %s", rec.SourcePath.GetString());
    else positions.insert(positions.begin() + at, doc.GetPageCount() - before, -1);
  }
}

// The pages marked for deletion, from the last; their bookmarks follow the
// one rule of page deletion.
void DeleteMarkedPages(CAcrobatDoc& doc, const std::vector<int>& positions, const std::set<int>& marked) {
  std::vector<int> doomed;
  for (int i = static_cast<int>(positions.size()) - 1; i >= 0; --i)
    if (positions[i] >= 0 && marked.count(positions[i])) doomed.push_back(i);
  RetargetBookmarksOfDeletedPages(doc, doomed);
  for (int i : doomed) PDDocDeletePages(doc.GetPDDoc(), i, i, nullptr, nullptr);
}

}  // namespace

// Every record's destination page counts in the document as it was before
// the list: a position map tells which initial page each current position
// holds (-1 for inserted pages), and deletions wait until the end.
bool InsertReplacePagesFromFiles(CAcrobatDoc& doc, CDocumentUpdateList& list, CStringArrayW& errors, int /*unused*/) {
  if (!doc.GetPDDoc()) return false;
  list.Messages.RemoveAll();
  CStringW error;
  SourceDocuments sources;
  DURING
    std::vector<int> positions(doc.GetPageCount());
    for (size_t i = 0; i < positions.size(); ++i) positions[i] = static_cast<int>(i);
    std::set<int> marked;
    for (INT_PTR r = 0; r < list.Records.GetSize() && error.IsEmpty(); ++r) {
      const CDocumentUpdateRecord& rec = list.Records[r];
      if (rec.Operation == CDocumentUpdateRecord::OpDelete) {
        for (int k = 0; k < rec.DeleteCount; ++k) marked.insert(rec.DestPage + k);
        continue;
      }
      if (rec.Operation != CDocumentUpdateRecord::OpInsert && rec.Operation != CDocumentUpdateRecord::OpReplace)
        continue;
      if (rec.PageCount <= 0 || rec.SourcePage < 0) continue;
      InsertOrReplace(doc, rec, sources, positions, error);
    }
    if (error.IsEmpty()) DeleteMarkedPages(doc, positions, marked);
    HANDLER
    GetHostExceptionText(error);
  END_HANDLER
  if (error.IsEmpty()) return true;
  errors.Add(error);
  list.Messages.Add(error);
  return false;
}
