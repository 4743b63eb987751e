// What a run does with each extracted file and each attachment below it:
// document ids, report rows, merge entries, duplicates, conversion,
// placeholders, copies, appending to the parent and the metadata script.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/SystemUtils.h"
#include "merge/CombineEntry.h"
#include "merge/MergeCommand.h"
#include "mfc/Collections.h"
#include "portfolio/EmbeddedFiles.h"
#include "reports/XLSReportWriter.h"

class CPortfolioExtractor;
class CInputPortfolioDescription;

// Everything the walk of one input's records works with.
struct CExtractionWalk {
  CPortfolioExtractor* Extractor = nullptr;
  const CInputPortfolioDescription* Input = nullptr;
  CStringArrayW Columns;                   // field names of the input's records
  CXLSReportWriter* CsvListing = nullptr;  // the input's metadata spreadsheets
  CXLSReportWriter* XmlListing = nullptr;
  CCombineEntryArray* MergeInputs = nullptr;  // entries of the run's merge job
  ProgressMonitor Monitor = nullptr;
  void* MonitorData = nullptr;
  HostCancelProc Cancel = nullptr;
  void* CancelData = nullptr;
  int Progress = 0;  // first-level records and attachments so far
};

// One first-level record and everything below it. Raises the host error of
// a cancel.
void ProcessFirstLevelRecord(CExtractionWalk& walk, CEmbeddedFileInfo& record);

bool ProcessAttachment(CExtractionWalk& walk, CEmbeddedFileInfo& attachment, int index, const CEmbeddedFileInfo& parent,
                       CMapStringToStringW& duplicates, CCombineEntryArray& attachmentEntries,
                       CStringArrayW& appendedSources);
// Replaces the parent PDF by itself followed by the attachment entries;
// with the delete flag the entries' files are deleted afterwards.
bool AppendAttachmentsToParentDocument(CPortfolioExtractor& extractor, const CCombineEntry& parentEntry,
                                       const CCombineEntryArray& attachmentEntries, CTextFileWrite& report,
                                       bool deleteFiles);
CStringW GetSeparatorPageText(CPortfolioExtractor& extractor, const CCombineEntry& entry);
// "DOC" and the number the next entry of the merge job will get.
CStringW MakeDocumentId(const CCombineEntryArray& mergeInputs);
void CollectFieldNames(const CEmbeddedFileList& records, CStringArrayW& names);
bool IsCompoundFile(const CStringW& path);
bool HasListedExtension(const CStringW& path, const CStringArrayW& extensions);
