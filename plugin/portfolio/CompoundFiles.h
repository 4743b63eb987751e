// Containers among extracted files: zip archives (and message files) are
// unpacked into a folder of their own next to them, and their record is
// replaced by records of what came out, examined in turn.
#pragma once

#include "HostAPI.h"
#include "base/CString.h"
#include "common/TextFile.h"
#include "portfolio/EmbeddedFiles.h"

class CPortfolioExtractor;

bool ExpandCompoundFiles(CPortfolioExtractor& extractor, CEmbeddedFileList& records, CTextFileWrite& report,
                         ProgressMonitor monitor, void* monitorData);
// True when the record was a compound file and its expansion succeeded;
// the records of what came out are appended to out (one container deeper).
bool ExpandCompoundFile(CPortfolioExtractor& extractor, const CEmbeddedFileInfo& record, CEmbeddedFileList& out);
// The files found below the folder, appended to out as records.
bool ExpandCompoundFileByType(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                              CEmbeddedFileList& out);
// Reads the message and writes its body file and attachments into the
// folder; true when the body file was written. Records of the files written
// (attachments as children of the body's record) are appended to out.
bool ExpandMessageFile(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                       CEmbeddedFileList& out);
bool ExpandZipFile(CPortfolioExtractor& extractor, const CStringW& path, const CStringW& folder,
                   CEmbeddedFileList& out);
// Unpacks the archive inside the folder within the run's limits; entries
// that were refused are logged and written to the run's report. The kit's
// error text on failure.
bool UnzipToFolder(CPortfolioExtractor& extractor, const CStringW& archive, const CStringW& folder, CStringA& error);
