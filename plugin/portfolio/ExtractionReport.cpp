/*
 * Writes what an extraction run reports: an HTML page, its CSV twin, spreadsheet listings and
 * lists of linked files. OpenReports comes first, since it settles the output folder and claims
 * the report names; listings are then opened with their header row, and each record is turned into
 * texts once and formatted into the HTML, CSV and spreadsheet rows. Headers and rows are built in
 * separate functions, so their column order must be kept the same in both. Output names go through
 * the run's shared claims, and a listing that fails is added to the run's failures.
 */
#include "portfolio/ExtractionReport.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

#include "common/AcrobatDialog.h"
#include "common/DateTime.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/QuirnelApp.h"
#include "common/StringUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "portfolio/PortfolioExtractor.h"
#include "reports/ProcessingReport.h"

using namespace std::string_view_literals;

namespace {

// The fixed names come first and the extra ones after them; the row writers below rely on this
// split when they place their cells.
CExcelXLSRow HeaderRow(std::initializer_list<const char16_t*> names, const CStringArrayW& extra) {
  CExcelXLSRow row;
  for (const char16_t* name : names) row.Add(CExcelXLSField(CStringW(name)));
  for (INT_PTR i = 0; i < extra.GetSize(); ++i) row.Add(CExcelXLSField(extra[i]));
  return row;
}

// A number's decimal digits, as "%llu" and "%d" write them (two of them a
// row, for thousands of rows).
template <class Number>
CStringW DecimalText(Number number) {
  // Room for the longest 64-bit number: 20 digits unsigned, or 19 digits and a sign. to_chars adds
  // no terminating zero, so the text is built from the range up to the returned end.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return CStringW(std::u16string(digits, end));
}

// A list of files asked for and not written: named with its reason among
// the run's failures. False.
bool ListingNotWritten(CPortfolioExtractor& extractor, const CStringW& path, const CTextFileWrite& file) {
  extractor.Reports.Failures.Add(NotWrittenText(u"The listing", path, file));
  return false;
}

CStringW CountText(INT_PTR count) { return DecimalText(static_cast<int>(count)); }

}  // namespace

// The extension is compared without regard to case: Report.HTM becomes Report.csv, while
// Report.txt keeps its extension and becomes Report.txt.csv, so the twin never has the path of the
// report itself.
CStringW GetReportTwinPath(const CStringW& reportPath) {
  CStringW ext = GetFileExtension(reportPath);
  CStringW twin = reportPath;
  if (ext.CompareNoCase(u"htm") == 0 || ext.CompareNoCase(u"html") == 0) ReplaceFileExtension(twin, u"csv");
  else twin += u".csv";
  return twin;
}

namespace {
// Each row shows two dates in three files, most of them the same (files
// out of an archive have none: the time of the run): the last one is kept
// for the same text within the same second.
struct LastReportDate {
  std::mutex guard;
  CStringW date;
  // No current time equals -1, so the first call finds no match and formats its date.
  time_t now = -1;
  CStringW text;
};
}  // namespace

// The current time is handed to the parser along with the date, so the result may depend on it.
// This is why a remembered text is reused only within the same second, and not whenever the date
// text is equal.
CStringW FormatReportDate(const CStringW& pdfDate) {
  CTime now = CTime::GetCurrentTime();
  LastReportDate& last = GetRemembered<LastReportDate>();
  // Held until the returned copy is made, so a caller on another thread cannot get the text of one
  // date under the key of another.
  std::lock_guard<std::mutex> lock(last.guard);
  if (now.GetTime() == last.now && pdfDate == last.date) return last.text;
  CTime time;
  PdfDateToTime(time, pdfDate, now);
  last.text = time.Format(u"%c");
  last.date = pdfDate;
  last.now = now.GetTime();
  return last.text;
}

// Sets up the folders and names of the run and writes the top of both reports. The order matters:
// the folder gets its separator before names are appended to it, and names are claimed before
// files are opened or links to them are written.
void CPortfolioExtractor::OpenReports() {
  Run.RunOutputFolder = Settings.OutputFolder;
  Run.RunOutputFolder.Trim();
  // A folder that is empty or only blanks ends the setup here: no name is claimed and no report is
  // opened.
  if (Run.RunOutputFolder.IsEmpty()) return;
  if (Run.RunOutputFolder.Right(1) != u"\\" && Run.RunOutputFolder.Right(1) != u"/")
    Run.RunOutputFolder += kPathSeparator;
  Run.ExtractionFolder = Run.RunOutputFolder;
  if (Settings.UseTemporaryFolder) {
    CStringW temp;
    // When no temporary folder can be had, extraction goes straight into the output folder, as set
    // above, and the run continues.
    if (Run.TempFolder.Acquire(temp)) Run.ExtractionFolder = temp;
  }
  // Names claimed, not merely found free: runs at once into one folder each
  // keep their reports.
  COutputNameClaims& claims = Claims();
  Reports.ReportPath = Run.RunOutputFolder + Settings.ReportFileName;
  // The claim may change the path, so the twin's name and the links below are derived only after
  // it.
  claims.ClaimFileName(Reports.ReportPath);
  Reports.LoadFilePath = Run.RunOutputFolder + u"LoadFile.txt";
  claims.ClaimFileName(Reports.LoadFilePath);
  // Held, not made: the load file appears whole at the run's end, or not
  // at all.
  Run.RunOutputs.Add(Reports.LoadFilePath);
  Reports.HtmlReport.Open(Reports.ReportPath, CTextFileBase::UTF_8);
  Reports.HtmlReport.Write(u"<html>\n<head>\n");
  Reports.HtmlReport.Write(u"<title>PDF Portfolio Extraction Report</title>");
  Reports.HtmlReport.Write(
      u"<style TYPE=\"text/css\">body {font: 10pt arial } th {font: 12pt arial; font-weight:bold; "
      u"background-color:Coral } td.a {font: 10pt arial; background-color:LemonChiffon } td {font: 10pt arial; } h2 "
      u"{font: 12pt arial; font-weight: bold}</style><BODY>\n");
  // The twin's name is held for the run too, where it is free: a file the
  // run extracts meanwhile never stands under it, to be replaced at the end.
  CStringW twin = GetReportTwinPath(Reports.ReportPath);
  claims.TryClaim(twin);
  // One that cannot be opened is named as not written when the run ends.
  Reports.CsvReport.Open(twin, CTextFileBase::UTF_8);
  // These ten headings stand in the order in which FormatReportRows appends its CSV fields, so a
  // column added here needs its field there.
  Reports.CsvReport.Write(
      u"Portfolio Name,File Name,Original Filename,Description,Creation Date,Last Modified,File Size (Bytes),MD5 "
      u"Hash,Attachments,Parent Document\n");
  CStringW text;
  text.Format(
      u"<h1>Tessaril&#153; Processing Report</h1><h2>Total Number of PDF Portfolios processed: %d<br/>Output "
      u"folder: %s<br/>\n",
      static_cast<int>(Inputs.GetSize()), EscapeHtml(Run.RunOutputFolder).GetString());
  Reports.HtmlReport.Write(text);
  CStringW escapedTwin = EscapeHtml(twin);
  // Links are file URIs of the paths (percent-encoded), so a path that
  // starts with "/" does not make a fourth slash and no name cuts a link.
  text.Format(u"Spreadsheet-ready (CSV text file) version of this report: <a href=\"%s\">%s</a></h2>\n",
              EscapeHtml(FileUriFromPath(twin)).GetString(), escapedTwin.GetString());
  Reports.HtmlReport.Write(text);
  text.Format(u"Software build date: %s", kFolinarBuildDateW);
  Reports.HtmlReport.Write(text);
  // The load file's name was claimed above whatever this setting says; only the link depends on
  // it.
  if (Settings.CreateLoadFile) {
    CStringW escaped = EscapeHtml(Reports.LoadFilePath);
    text.Format(u"<h2>Load file (list of all processed files in text format): <a href=\"%s\">%s</a></h2>\n",
                EscapeHtml(FileUriFromPath(Reports.LoadFilePath)).GetString(), escaped.GetString());
    Reports.HtmlReport.Write(text);
  }
}

// Opens a listing whose header is ten fixed columns followed by the given field names.
// AddSpreadsheetRow must later get the same names in the same order, since it places values by
// position alone. The path may come back changed by the claim.
bool CPortfolioExtractor::OpenMetadataListing(CStringW& path, const CStringArrayW& fieldNames,
                                              CXLSReportWriter& writer) {
  if (Settings.CaseMapMode) return OpenCaseMapListing(*this, path, fieldNames, writer);
  COutputNameClaims& claims = Claims();
  claims.ClaimFileName(path);
  CExcelXLSRow header =
      HeaderRow({u"Portfolio Name", u"File Name", u"Original Filename", u"Description", u"Creation Date",
                 u"Last Modified", u"File Size", u"MD5 Hash", u"Attachments", u"Parent Document"},
                fieldNames);
  if (writer.Open(path, header, writer.m_format)) return true;
  // The name goes back to the claims because no listing stands under it, and the failure is noted
  // for the end of the run.
  claims.Release(path);
  return ListingNotWritten(*this, path, writer.File());
}

// The case-map form of the listing: five fixed columns, then the mapped names of those fields that
// have one. Fields without a mapping get no column at all.
bool OpenCaseMapListing(CPortfolioExtractor& x, CStringW& path, const CStringArrayW& fieldNames,
                        CXLSReportWriter& writer) {
  COutputNameClaims& claims = x.Claims();
  claims.ClaimFileName(path);
  CStringArrayW mapped;
  for (INT_PTR i = 0; i < fieldNames.GetSize(); ++i) {
    CStringW name;
    // AddCommunicationRow leaves out fields by its own test, IsMappedHeader. Both tests must
    // accept the same fields, or the values after the first difference would stand under the wrong
    // headings.
    if (LookupHeaderFieldName(fieldNames[i], name)) mapped.Add(name);
  }
  CExcelXLSRow header = HeaderRow({u"EL_Current_File_Name_tf", u"DP_Document_Type_k", u"DP_Whose_Document_k",
                                   u"DP_Supplied_MD5_Hash_tf", u"DP_Doc_Attachments_rt"},
                                  mapped);
  if (writer.Open(path, header, writer.m_format)) return true;
  claims.Release(path);
  return ListingNotWritten(x, path, writer.File());
}

// Path and name are CSV fields: commas, quotation marks and line breaks
// stay inside them, and a text that a spreadsheet would run as a formula
// is guarded.
bool WriteLinkedFileList(CPortfolioExtractor& extractor, const CStringW& listPath, const CStringArrayW& files,
                         bool makeUnique) {
  CStringW path = listPath;
  CollapseDoubleSlashes(path);
  // A name not made unique here was claimed by the caller, who gives it up.
  COutputNameClaims& claims = extractor.Claims();
  // Only a name claimed here is released here on failure; otherwise the claim still belongs to the
  // caller.
  if (makeUnique) claims.ClaimFileName(path);
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) {
    if (makeUnique) claims.Release(path);
    return ListingNotWritten(extractor, path, file);
  }
  // Added once the file is open and before anything is written, so the path stays among the run's
  // outputs even when a later write fails.
  extractor.Run.RunOutputs.Add(path);
  try {
    file.Write(u"Linked File,\tBates - Begin\n");
    for (INT_PTR i = 0; i < files.GetSize(); ++i) {
      CStringW line;
      line.Format(u"%s, %s\n", QuoteCsvField(files[i]).GetString(),
                  QuoteCsvField(GetFileNameWithoutExt(files[i])).GetString());
      file.Write(line);
    }
    // Closing can fail as well as writing, so a list counts as written only after Close succeeds.
    // An exception from a write ends in the same failure entry.
    if (!file.Close()) return ListingNotWritten(extractor, path, file);
  } catch (const CTextFileException&) {
    return ListingNotWritten(extractor, path, file);
  }
  return true;
}

// Lists one TIFF for each page, with names built from the export file name and the page number
// rather than read from disk. They therefore have to follow the same pattern as the exported
// files, padding included.
bool WriteTiffLinkedFileList(CPortfolioExtractor& extractor, const CStringW& folder, int pageCount) {
  CStringW base = folder;
  if (base.Right(1) != u"\\" && base.Right(1) != u"/") base += kPathSeparator;
  CStringW path = base + extractor.Settings.CaseMapLoadFileName;
  COutputNameClaims& claims = extractor.Claims();
  claims.ClaimFileName(path);
  CTextFileWrite file;
  if (!file.Open(path, CTextFileBase::UTF_8)) {
    claims.Release(path);
    return ListingNotWritten(extractor, path, file);
  }
  extractor.Run.RunOutputs.Add(path);
  CStringW name = GetFileNameWithoutExt(extractor.Settings.TiffExportFileName);
  // Digits of the page count, counted (no logarithm of 0).
  int width = 1;
  // 1250 pages are divided three times (125, 12, 1), which gives width 4 and names such as
  // Name_Page_0007.tif. With 0 pages the width stays 1 and only the heading line is written.
  for (int n = pageCount; n >= 10; n /= 10) ++width;
  try {
    file.Write(u"Linked File,\tBates - Begin\n");
    for (int i = 1; i <= pageCount; ++i) {
      CStringW line;
      line.Format(u"%s%s_Page_%0*d.tif, %s_Page_%0*d\n", base.GetString(), name.GetString(), width, i, name.GetString(),
                  width, i);
      file.Write(line);
    }
    if (!file.Close()) return ListingNotWritten(extractor, path, file);
  } catch (const CTextFileException&) {
    return ListingNotWritten(extractor, path, file);
  }
  return true;
}

// Formats the texts that several outputs show alike. A caller that fills the reports and the
// listings for one record can make them once and pass them to both FormatReportRows and
// AddSpreadsheetRow.
CRecordTexts MakeRecordTexts(const CEmbeddedFileInfo& record) {
  CRecordTexts texts;
  texts.Name = GetFileName(record.Path);
  texts.Created = FormatReportDate(record.CreationDate);
  texts.Modified = FormatReportDate(record.ModDate);
  texts.Md5 = record.MD5;
  texts.Size = DecimalText(static_cast<unsigned long long>(record.Size));
  texts.Count = CountText(record.Attachments.GetSize());
  return texts;
}

void FormatReportRows(bool attachment, const CStringW& linkFolder, const CInputPortfolioDescription& input,
                      const CEmbeddedFileInfo& parent, const CEmbeddedFileInfo& record, const CStringArrayW& columns,
                      CStringW& htmlRow, CStringW& csvRow) {
  FormatReportRows(attachment, linkFolder, input, parent, record, columns, MakeRecordTexts(record), htmlRow, csvRow);
}

// Builds both rows in memory and replaces whatever the two output strings held. The HTML row has
// eight cells; the CSV row has ten fields, as it also names the portfolio at the start and the
// parent at the end.
void FormatReportRows(bool attachment, const CStringW& linkFolder, const CInputPortfolioDescription& input,
                      const CEmbeddedFileInfo& parent, const CEmbeddedFileInfo& record, const CStringArrayW&,
                      const CRecordTexts& texts, CStringW& htmlRow, CStringW& csvRow) {
  const std::u16string_view cell = attachment ? u"<td class=\"a\">"sv : u"<td>"sv;
  std::u16string html;
  html.reserve(512);
  auto addCell = [&](const CStringW& text, std::u16string_view end) {
    html += cell;
    AppendEscapedHtml(html, text.GetStdString());
    html += end;
  };
  html += u"<tr>"sv;
  // Without a link folder the name is plain text. With one, it links to the file by a path
  // relative to that folder, so the link holds when the report and its files are moved together.
  if (linkFolder.IsEmpty()) {
    addCell(texts.Name, u"</td>"sv);
  } else {
    html += cell;
    html += u"<A href=\""sv;
    AppendEscapedHtml(html, RelativeUriFromPath(record.Path, linkFolder).GetStdString());
    html += u"\">"sv;
    AppendEscapedHtml(html, texts.Name.GetStdString());
    html += u"</A></td>"sv;
  }
  // The non-breaking space keeps the cell from being empty when the record has no original file
  // name.
  addCell(record.FileName, u"&nbsp;</td>"sv);
  addCell(record.Description, u"</td>"sv);
  addCell(texts.Created, u"</td>"sv);
  addCell(texts.Modified, u"</td>"sv);
  html += cell;
  // The size and, further down, the count are decimal digits only, so they go in without escaping
  // here and without quoting in the CSV row.
  html += texts.Size.GetStdString();
  html += u"</td>"sv;
  addCell(texts.Md5, u"</td>"sv);
  html += cell;
  html += texts.Count.GetStdString();
  html += u"</td></tr>\n"sv;
  htmlRow = CStringW(std::move(html));

  std::u16string csv;
  csv.reserve(256);
  // A field ends at a NUL character, as a C string does.
  auto addField = [&](const CStringW& text, std::u16string_view end) {
    size_t from = csv.size();
    AppendQuotedCsvField(csv, text.GetStdString());
    size_t nul = csv.find(u'\0', from);
    if (nul != std::u16string::npos) csv.resize(nul);
    csv += end;
  };
  for (const CStringW* text :
       {&input.FilePath, &texts.Name, &record.FileName, &record.Description, &texts.Created, &texts.Modified})
    addField(*text, u","sv);
  csv += texts.Size.GetStdString();
  csv += u',';
  addField(texts.Md5, u","sv);
  csv += texts.Count.GetStdString();
  csv += u',';
  // A row that is not an attachment keeps its last field empty, so each row has the same number of
  // fields.
  addField(attachment ? parent.Path : CStringW(), u"\n"sv);
  csvRow = CStringW(std::move(csv));
}

bool AddSpreadsheetRow(CPortfolioExtractor& extractor, CXLSReportWriter& writer,
                       const CInputPortfolioDescription& input, const CStringW& parentPath,
                       const CEmbeddedFileInfo& record, const CStringArrayW& columns) {
  return AddSpreadsheetRow(extractor, {&writer}, input, parentPath, record, columns, MakeRecordTexts(record));
}

// Writes one record to several listings, building the row once for all of them. Null writers are
// skipped, and a writer that fails does not keep the others from getting the row; the result is
// false if any of them failed.
bool AddSpreadsheetRow(CPortfolioExtractor& extractor, std::initializer_list<CXLSReportWriter*> writers,
                       const CInputPortfolioDescription& input, const CStringW& parentPath,
                       const CEmbeddedFileInfo& record, const CStringArrayW& columns, const CRecordTexts& texts) {
  // With no writer to serve, the row is not built and the call succeeds.
  if (std::all_of(writers.begin(), writers.end(), [](const CXLSReportWriter* writer) { return !writer; })) return true;
  bool written = true;
  if (extractor.Settings.CaseMapMode) {
    for (CXLSReportWriter* writer : writers)
      if (writer && !AddCommunicationRow(*writer, parentPath, record, columns)) written = false;
    return written;
  }
  CExcelXLSRow row;
  // Ten fixed cells and then the custom ones: with 3 columns the row has 13 cells, and the first
  // custom value lands at index 10. The fixed cells follow the header in OpenMetadataListing.
  row.SetSize(10 + columns.GetSize());
  // The row's kind says which cells can hold a link: dates, the size, the
  // digest and the count never do.
  const std::pair<const CStringW*, bool> cells[] = {
      {&input.FilePath, false}, {&record.Path, false},   {&record.FileName, false}, {&record.Description, false},
      {&texts.Created, true},   {&texts.Modified, true}, {&texts.Size, true},       {&texts.Md5, true},
      {&texts.Count, true},     {&parentPath, false}};
  INT_PTR at = 0;
  for (const auto& [text, plain] : cells) {
    row[at].m_value = *text;
    row[at++].m_plain = plain;
  }
  for (INT_PTR i = 0; i < columns.GetSize(); ++i) row[at++].m_value = record.GetFieldValue(columns[i]);
  for (CXLSReportWriter* writer : writers)
    if (writer && !writer->WriteRow(row)) written = false;
  return written;
}

// The row that belongs to OpenCaseMapListing: five fixed cells, then the mapped fields. An empty
// parent path marks a message of its own, filed as email; any other path files the record as an
// attachment.
bool AddCommunicationRow(CXLSReportWriter& writer, const CStringW& parentPath, const CEmbeddedFileInfo& record,
                         const CStringArrayW& columns) {
  CExcelXLSRow row;
  row.Add(CExcelXLSField(GetFileName(record.Path)));
  row.Add(CExcelXLSField(CStringW(parentPath.IsEmpty() ? u"Communications\\email" : u"Communications\\attachment")));
  row.Add(CExcelXLSField(CStringW(u"Unknown")));
  row.Add(CExcelXLSField(record.MD5));
  // No attachments gives a blank cell here, not the 0 that the other listing shows.
  row.Add(CExcelXLSField(record.Attachments.IsEmpty() ? CStringW() : CountText(record.Attachments.GetSize())));
  for (INT_PTR i = 0; i < columns.GetSize(); ++i) {
    if (!IsMappedHeader(columns[i])) continue;
    CStringW value = record.GetFieldValue(columns[i]);
    // Recipients are separated by semicolons in this listing, so "a, b" becomes "a; b". Every
    // comma is replaced, including one inside a name.
    if (IsRecipientHeader(columns[i])) value.Replace(u",", u";");
    row.Add(CExcelXLSField(value));
  }
  return writer.WriteRow(row) != FALSE;
}
