// Document updates: instructions that insert, replace or delete pages of
// existing documents, the job that holds them with its file form (".upd"),
// and the engine that resolves them per destination document and applies
// them in place.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "mfc/Collections.h"

class CAcrobatDoc;
class CHtmlReportFile;
class CProgressMonitorWrapper;

// One instruction of a document update resolved against its documents.
class CDocumentUpdateRecord {
 public:
  // Operation codes of a record (an instruction counts from 1 instead).
  enum { OpDelete = 0, OpInsert = 1, OpReplace = 2 };

  // "Delete Pages", "Insert Pages" or "Replace Pages"; any other operation
  // leaves the text as it is.
  void GetOperationName(CStringW& name) const;

  CStringW SourcePath;
  int SourcePage = 0;   // 0-based first source page
  int PageCount = 0;    // source pages to insert or replace
  int DestPage = 0;     // 0-based, in the numbering before the update
  int DeleteCount = 0;  // destination pages to delete
  int Operation = 0;
};

// The records of one destination document and the messages of applying them.
class CDocumentUpdateList {
 public:
  CArray<CDocumentUpdateRecord, const CDocumentUpdateRecord&> Records;
  CStringArrayW Messages;
};

// One instruction as the user gives it.
class CDocumentUpdateInstruction {
 public:
  enum { OpNone = 0, OpDelete = 1, OpInsert = 2, OpReplace = 3 };

  // The checks of one instruction; paths and first-page texts are trimmed
  // in place as the checks reach them.
  bool Validate(CStringW& message);
  bool SaveToCab(ASCab cab) const;
  bool LoadFromCab(ASConstCab cab);
  bool operator==(const CDocumentUpdateInstruction&) const = default;

  int Operation = OpNone;
  CStringW DestDocID;
  CStringW DestDocPath;
  CStringW DestStartPage;  // page number, label or anchor
  int DestPageCount = 0;   // pages to delete
  CStringW SourceDocID;
  CStringW SourceDocPath;
  CStringW SourceStartPage;
  int SourcePageCount = 0;  // pages to insert or replace
};

typedef CArray<CDocumentUpdateInstruction, const CDocumentUpdateInstruction&> CDocumentUpdateInstructionArray;

// The most files and instructions a job holds (as many as its dialog takes).
constexpr int kMaxUpdateFiles = 200;
constexpr int kMaxUpdateInstructions = 1000;

class CDocumentUpdateJob {
 public:
  bool Validate(CStringW& message);
  // The ".upd" file: a settings file with "FileMap", "NumEntries" and one
  // sub-cabinet per instruction. A file holding more files or instructions
  // than a job may have is refused, and the job is then left as it was.
  bool LoadFromFile(const CStringW& path);
  bool SaveToFile(const CStringW& path) const;
  bool LookupPath(const CStringW& id, CStringW& path) const;

  CMapStringToStringW FileMap;  // document ID -> path
  CDocumentUpdateInstructionArray Instructions;
  CStringArrayW UpdatedMessages;
  int NumUpdated = 0;
};

// Resolves one instruction against the open destination document and
// writes its report lines.
bool ApplyDocumentUpdateRecord(CAcrobatDoc& doc, CDocumentUpdateInstruction& instruction, CDocumentUpdateRecord& record,
                               CStringW& message, CHtmlReportFile& report);
// Runs the job, one destination document at a time, each saved in place
// once. False only when the job does not pass its checks; every failure
// (a refused editing permission too) is added to errors.
bool UpdateDocuments(CDocumentUpdateJob& job, const CStringW& reportPath, CStringArrayW& errors,
                     CProgressMonitorWrapper* monitor);
// Applies the list's inserts, replacements and deletions to the document,
// each source file opened once; on the first failure its message goes to
// errors and to the list's messages and the answer is false.
bool InsertReplacePagesFromFiles(CAcrobatDoc& doc, CDocumentUpdateList& list, CStringArrayW& errors, int unused);
