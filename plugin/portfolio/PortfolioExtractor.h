// The one object through which an extraction of portfolio files and
// attachments runs: its settings, the state of a run, and the report
// writers of the run.
#pragma once

#include <utility>
#include <vector>

#include "base/CString.h"
#include "common/Run.h"
#include "common/TextFile.h"
#include "mfc/Collections.h"
#include "portfolio/DocumentIdFormat.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/ExtractionLimits.h"

class CInputPortfolioDescription {
 public:
  CStringW FilePath;
  CDWordArray SelectedItems;  // object numbers to extract; empty: all
};

class CAttachmentRenameOptions {
 public:
  bool NumberFiles = false;
  bool NumberAttachments = false;
  int StartNumber = 1;
  CStringW FileText;
  CStringW AttachmentText;
  CStringW Separator = u"_";
  bool RenameByFields = false;
  bool RenameAttachmentsByFields = false;
  CStringArrayW NameFields;
  int DateFormat = 1;
};

class CAttachmentBookmarkOptions {
 public:
  CAttachmentBookmarkOptions() { SetDefaults(); }
  void SetDefaults();

  bool NumberBookmarks;
  CStringW FilePrefix;
  bool NumberAttachmentBookmarks;
  CStringW AttachmentPrefix;
  int TitleSource;
  int NumberOffset;
};

// What a run is asked to do. A run of separate inputs copies it whole into
// each input's sub-run.
struct CExtractionSettings {
  CExtractionSettings() { DocumentIdFormat.Prefix = u"A"; }

  CStringW OutputFolder;
  bool MinimizeHost = false;
  CStringW CopyFolder;
  bool CopyUnconvertedAttachments = false;
  bool MergeOutputs = false;
  bool OpenMergedDocument = false;
  bool ShowMergeErrors = false;
  bool SaveMergedDocument = false;
  CStringW MergedDocumentPath;
  bool ExtractNestedAttachments = true;
  bool UseTemporaryFolder = true;
  bool ConvertAttachments = true;
  bool AppendToParent = false;
  bool CreateCoverPage = true;
  bool MergeAttachments = true;
  bool InsertPlaceholders = true;
  bool ConvertMergedToTiff = false;
  bool CreateLoadFile = true;
  bool CreateTiffLoadFile = true;
  bool ConvertMergedToText = true;
  bool RemoveLinksAndAttachments = false;
  bool ExportFilesToTiffAndText = false;
  CStringArrayW NoConvertExtensions;
  // Nothing is converted as text, skipped and deleted, or run unless asked.
  bool ConvertUnknownAsText = false;
  bool ExpandArchivesAndMessages = true;
  bool ProcessSeparately = false;
  bool SkipDuplicateAttachments = false;
  CDocumentIdFormat DocumentIdFormat;
  CAttachmentRenameOptions RenameOptions;
  CAttachmentBookmarkOptions BookmarkOptions;
  bool InsertSeparatorPages = false;
  int SeparatorPageText = 1;
  bool RunMetadataScript = false;
  CStringW MetadataScript;
  int MaxNameLength = 64;
  bool PreferRtfBody = true;
  CStringW MergedDocumentName = u"Converted To PDF.pdf";
  CStringW ReportFileName = u"PDF Portfolio Extraction Report.htm";
  CStringW TiffExportFileName = u"TIFF Export.pdf";
  CStringW CaseMapLoadFileName = u"CaseMapLoadFile.txt";
  bool CaseMapMode = false;
};

// What a run counted: written into its reports and read by its caller.
// Back to zero when a run starts.
struct CExtractionCounters {
  int FileCount = 0;
  int AttachmentCount = 0;
  int SeparatorCounter = 0;
  // Of the input being extracted (back to zero for each input).
  int ConvertedCount = 0;
  int NotConvertedCount = 0;
  int NotInsertableCount = 0;
  int DuplicateCount = 0;
  // Files a failed run had extracted (FileCount and AttachmentCount then)
  // and removed again: what it counted no longer stands.
  int RemovedCount = 0;
};

// The run's reports: the HTML report, its CSV twin, and the load file.
struct CExtractionReports {
  CStringW ReportPath;
  CTextFileWrite HtmlReport;
  CTextFileWrite CsvReport;
  CStringW LoadFilePath;
  // The reports, listings and load files asked for and not written, one
  // line each ("The report could not be written: PATH: REASON"): each
  // fails the run, and is logged and said as it ends.
  CStringArrayW Failures;
};

// Where one run works and what it wrote.
struct CExtractionRunState {
  // The output folder as the run writes into it, and the folder it
  // extracts into (its temporary folder, or the output folder).
  CStringW RunOutputFolder;
  CStringW ExtractionFolder;
  CStringArrayW ExtractedFiles;
  CStringArrayW CompoundFolders;
  // What the run wrote under final names besides its reports: extracted and
  // expanded files, conversions, copies, exports. A run that fails removes
  // them (RemoveRunOutputs), so what is left never looks like a whole run.
  CStringArrayW RunOutputs;
  // The metadata listings written whole (path and CXLSReportWriter format):
  // they stay when the run fails, and say then that their files are gone.
  std::vector<std::pair<CStringW, int>> Listings;
  // The run ended because the user cancelled it.
  bool RunCancelled = false;
  // This run's own temporary folder while it holds one.
  CRunTempFolder TempFolder;
};

// An extractor lives for one run, the one it is made for: every name its
// outputs, reports and listings take is claimed in that run, so no part of
// the run writes over what another part holds or wrote, nor releases what
// another part claimed. A copy (a sub-run of one input) belongs to the same
// run.
class CPortfolioExtractor {
 public:
  explicit CPortfolioExtractor(CRun& run);
  CPortfolioExtractor(const CPortfolioExtractor& other);
  CPortfolioExtractor& operator=(const CPortfolioExtractor&) = delete;
  ~CPortfolioExtractor();

  // The run the extraction is part of, which the operations it calls are
  // given.
  CRun& GetRun() const { return m_run; }
  // The names the run claimed: every output name of the extraction is
  // claimed here, and only what a part claimed is released by it.
  COutputNameClaims& Claims() const { return m_run.Claims(); }

  // Every setting but ListingFile; inputs deeply. Run state and writers
  // stay as they are.
  void CopySettings(const CPortfolioExtractor& other);
  // Counters and lists of the run back to zero, the output folder made,
  // and this run's temporary folder (if any) released.
  void ResetRun();

  // Titles of the merged document's entries.
  CStringW GetDocumentBookmarkTitle(const CStringW& path, int documentNumber, const CStringW& description) const;
  CStringW GetAttachmentBookmarkTitle(const CEmbeddedFileInfo& record, int documentNumber, int attachmentNumber) const;
  // Copies the file into CopyFolder (when asked for and it exists).
  bool CopyToCopyFolder(const CStringW& source, CStringW& target);

  // The run's reports: HTML report, its CSV twin and the load file.
  void OpenReports();
  // The limits met since the last call, one report line each ("Stopped:
  // path: limit").
  void ReportLimitHits();
  // Removes what RunOutputs, ExtractedFiles, CompoundFolders, the merged
  // document and the load file hold (never an input, a report or a
  // listing), names each in the reports and the log, says in each listing
  // that its files are gone, counts the extracted files as removed, and
  // empties the lists.
  void RemoveRunOutputs();
  // A metadata listing with its header row; the path is made unique.
  bool OpenMetadataListing(CStringW& path, const CStringArrayW& fieldNames, class CXLSReportWriter& writer);

  // What to extract, and how.
  CArray<CInputPortfolioDescription, const CInputPortfolioDescription&> Inputs;
  CExtractionSettings Settings;
  // Read only by the listing of portfolios (ExportPortfolioListing).
  CStringW ListingFile;
  // What one run may write (containers, files, bytes), with what it met:
  // its settings are copied with the others.
  CExtractionLimits Limits;

  CExtractionCounters Counters;
  CExtractionReports Reports;
  CExtractionRunState Run;

 private:
  // The files removed and those that could not be, in every report and
  // listing of the run.
  void WriteRemovals(const CStringArrayW& removed, const CStringArrayW& kept);

  CRun& m_run;
};

// Field keys of the document ids and their pattern.
extern const char16_t kFileIdField[];
extern const char16_t kSequenceIdField[];
extern const char16_t kDocumentIdPattern[];

// E-mail header names and their CaseMap field names.
bool LookupHeaderFieldName(const CStringW& header, CStringW& fieldName);
bool IsMappedHeader(const CStringW& header);
bool IsRecipientHeader(const CStringW& header);
