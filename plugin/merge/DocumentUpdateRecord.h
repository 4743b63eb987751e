// One instruction of a document update resolved against its documents, and
// the records of one destination document with the messages of applying them.
#pragma once

#include "mfc/CString.h"
#include "mfc/Collections.h"

class CDocumentUpdateRecord {
 public:
  // Operation codes of a record (an instruction counts from 1 instead).
  enum { OpDelete = 0, OpInsert = 1, OpReplace = 2 };

  // "Delete Pages", "Insert Pages" or "Replace Pages"; any other operation
  // leaves the text as it is.
  void GetOperationName(CStringA& name) const;

  CStringA SourcePath;
  int SourcePage = 0;   // 0-based first source page
  int PageCount = 0;    // source pages to insert or replace
  int DestPage = 0;     // 0-based, in the numbering before the update
  int DeleteCount = 0;  // destination pages to delete
  int Operation = 0;
};

class CDocumentUpdateList {
 public:
  CArray<CDocumentUpdateRecord, const CDocumentUpdateRecord&> Records;
  CStringArray Messages;
};
