// The record a run leaves: the HTML report and its CSV twin, the load
// file, the metadata listings, the linked-file lists, and the row each
// extracted file leaves in them.
#pragma once

#include <initializer_list>

#include "base/CString.h"
#include "mfc/Collections.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "reports/XLSReportWriter.h"

class CPortfolioExtractor;
class CInputPortfolioDescription;

// The CSV twin of a report: its extension replaced by "csv" when it is
// "htm" or "html", otherwise ".csv" appended; folders are never touched.
CStringW GetReportTwinPath(const CStringW& reportPath);

bool OpenCaseMapListing(CPortfolioExtractor& extractor, CStringW& path, const CStringArrayW& fieldNames,
                        CXLSReportWriter& writer);
bool WriteLinkedFileList(CPortfolioExtractor& extractor, const CStringW& listPath, const CStringArrayW& files,
                         bool makeUnique);
bool WriteTiffLinkedFileList(CPortfolioExtractor& extractor, const CStringW& folder, int pageCount);

// The date of a record as the reports show it ("%c", local time); the
// current time when the text holds no PDF date.
CStringW FormatReportDate(const CStringW& pdfDate);

// The texts of a record that every report shows (its name, dates, digest,
// size and count of attachments), made once for all of a row's reports.
struct CRecordTexts {
  CStringW Name;
  CStringW Created;
  CStringW Modified;
  CStringW Md5;
  CStringW Size;
  CStringW Count;
};
CRecordTexts MakeRecordTexts(const CEmbeddedFileInfo& record);

// The record's row of the HTML report and of its CSV twin. The file's name
// links to it from linkFolder, the report's folder (at any depth below it);
// an empty linkFolder (files that do not stay) gives no link.
void FormatReportRows(bool attachment, const CStringW& linkFolder, const CInputPortfolioDescription& input,
                      const CEmbeddedFileInfo& parent, const CEmbeddedFileInfo& record, const CStringArrayW& columns,
                      CStringW& htmlRow, CStringW& csvRow);
void FormatReportRows(bool attachment, const CStringW& linkFolder, const CInputPortfolioDescription& input,
                      const CEmbeddedFileInfo& parent, const CEmbeddedFileInfo& record, const CStringArrayW& columns,
                      const CRecordTexts& texts, CStringW& htmlRow, CStringW& csvRow);
bool AddSpreadsheetRow(CPortfolioExtractor& extractor, CXLSReportWriter& writer,
                       const CInputPortfolioDescription& input, const CStringW& parentPath,
                       const CEmbeddedFileInfo& record, const CStringArrayW& columns);
// The row made once and written by each listing given (a null one is
// skipped): true when every one took it.
bool AddSpreadsheetRow(CPortfolioExtractor& extractor, std::initializer_list<CXLSReportWriter*> writers,
                       const CInputPortfolioDescription& input, const CStringW& parentPath,
                       const CEmbeddedFileInfo& record, const CStringArrayW& columns, const CRecordTexts& texts);
bool AddCommunicationRow(CXLSReportWriter& writer, const CStringW& parentPath, const CEmbeddedFileInfo& record,
                         const CStringArrayW& columns);
