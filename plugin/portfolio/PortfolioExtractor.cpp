#include "portfolio/PortfolioExtractor.h"

#include <set>
#include <string>
#include <unordered_map>

#include "common/ActivityLog.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/StringUtils.h"
#include "common/UniqueNames.h"
#include "portfolio/EmbeddedFileInfo.h"
#include "portfolio/ExtractionReport.h"
#include "reports/XLSReportWriter.h"
#include "win/FsPath.h"

const char16_t kFileIdField[] = u"File ID";
const char16_t kSequenceIdField[] = u"Sequence ID";
const char16_t kDocumentIdPattern[] = u"DOC%d";

namespace {

const std::unordered_map<std::u16string, const char16_t*>& HeaderFieldMap() {
  static const std::unordered_map<std::u16string, const char16_t*> map{
      {u"date", u"DP_Document_Date_d"}, {u"subject", u"DP_Summary_t"}, {u"folder location", u"DP_Original_Location_k"},
      {u"from", u"DP_From_k"},          {u"cc", u"DP_CC_k"},           {u"to", u"DP_To_k"}};
  return map;
}

}  // namespace

void CAttachmentBookmarkOptions::SetDefaults() {
  NumberBookmarks = true;
  FilePrefix = u"DOC";
  NumberAttachmentBookmarks = true;
  AttachmentPrefix = u"Attachment:";
  TitleSource = 0;
  NumberOffset = 0;
}

CPortfolioExtractor::CPortfolioExtractor(CRun& run) : m_run(run) { Limits.RunNames = &run.Claims(); }

CPortfolioExtractor::CPortfolioExtractor(const CPortfolioExtractor& other) : m_run(other.m_run) {
  Limits.RunNames = &m_run.Claims();
  CopySettings(other);
}

CPortfolioExtractor::~CPortfolioExtractor() = default;

void CPortfolioExtractor::CopySettings(const CPortfolioExtractor& o) {
  if (&o == this) return;
  Inputs.Copy(o.Inputs);
  Settings = o.Settings;
  // The limits of a run are settings too (tests and callers may narrow them).
  Limits.MaxDepth = o.Limits.MaxDepth;
  Limits.MaxFiles = o.Limits.MaxFiles;
  Limits.MaxBytes = o.Limits.MaxBytes;
  Limits.FreeSpaceReserve = o.Limits.FreeSpaceReserve;
  Limits.BombFloor = o.Limits.BombFloor;
  Limits.BombRatio = o.Limits.BombRatio;
  Limits.InputRatio = o.Limits.InputRatio;
  Limits.InputCap = o.Limits.InputCap;
}

void CPortfolioExtractor::ResetRun() {
  Counters = CExtractionCounters();
  Run.RunCancelled = false;
  Run.ExtractedFiles.RemoveAll();
  Run.RunOutputs.RemoveAll();
  Run.Listings.clear();
  Reports.ReportPath.Empty();
  Reports.Failures.RemoveAll();
  CStringW probe = Settings.OutputFolder + kPathSeparator + u"test.txt";
  CollapseDoubleSlashes(probe);
  if (!Settings.OutputFolder.IsEmpty()) CreateParentFolder(probe);
  // What a killed run was still writing never took a final name; its part
  // files go now.
  if (!Settings.OutputFolder.IsEmpty()) RemoveStalePartFiles(FsPathFromWin(Settings.OutputFolder));
  Run.CompoundFolders.RemoveAll();
  Limits.Reset();
  // This run's own folder from an earlier run goes, and so do the folders
  // of runs that ended; a folder another run holds stays.
  Run.TempFolder.Release();
  CleanTempFolder();
}

CStringW CPortfolioExtractor::GetDocumentBookmarkTitle(const CStringW& path, int documentNumber,
                                                       const CStringW& description) const {
  const CAttachmentBookmarkOptions& options = Settings.BookmarkOptions;
  CStringW title;
  if (options.NumberBookmarks)
    title.Format(u"%s%d\t", options.FilePrefix.GetString(), documentNumber + options.NumberOffset);
  if (options.TitleSource != 1 && !description.IsEmpty()) title += description;
  else title += GetFileNameWithoutExt(path);
  title.Trim();
  return title;
}

CStringW CPortfolioExtractor::GetAttachmentBookmarkTitle(const CEmbeddedFileInfo& record, int documentNumber,
                                                         int attachmentNumber) const {
  const CAttachmentBookmarkOptions& options = Settings.BookmarkOptions;
  CStringW title;
  if (options.NumberBookmarks)
    title.Format(u"%s%d\t", options.FilePrefix.GetString(), documentNumber + options.NumberOffset);
  if (options.NumberAttachmentBookmarks)
    title.AppendFormat(u"%s%d\t", options.AttachmentPrefix.GetString(), attachmentNumber);
  title += GetFileName(record.Path);
  title.Trim();
  return title;
}

void CPortfolioExtractor::ReportLimitHits() {
  for (; Limits.HitsReported < Limits.Hits.GetSize(); ++Limits.HitsReported) {
    if (!Reports.HtmlReport.IsOpen()) continue;
    const CExtractionLimits::CHit& hit = Limits.Hits[Limits.HitsReported];
    CStringW html;
    html.Format(u"<ul><li>Stopped: %s: %s</li></ul>\n", EscapeHtml(hit.Path).GetString(),
                EscapeHtml(hit.Text).GetString());
    Reports.HtmlReport.Write(html);
    // The spreadsheet report says it too: a reader of it alone would take
    // the run for whole.
    if (Reports.CsvReport.IsOpen())
      Reports.CsvReport.Write(QuoteCsvField(u"Stopped: " + hit.Path + u": " + hit.Text) + u"\n");
  }
}

void CPortfolioExtractor::RemoveRunOutputs() {
  CStringArrayW all;
  all.Append(Run.RunOutputs);
  all.Append(Run.ExtractedFiles);
  all.Append(Run.CompoundFolders);
  // Inputs and the reports that say what happened stay, whatever a list
  // holds.
  std::set<std::u16string> seen = {std::u16string(Reports.ReportPath.GetString()),
                                   std::u16string(GetReportTwinPath(Reports.ReportPath).GetString())};
  for (INT_PTR i = 0; i < Inputs.GetSize(); ++i) seen.insert(std::u16string(Inputs[i].FilePath.GetString()));
  CStringArrayW removed, kept;
  for (INT_PTR i = 0; i < all.GetSize(); ++i) {
    const CStringW& path = all[i];
    if (path.IsEmpty() || !seen.insert(std::u16string(path.GetString())).second) continue;
    // The run's temporary folder goes whole at its end, failed or not.
    if (Run.TempFolder.IsHeld() && path.Left(Run.TempFolder.Path().GetLength()) == Run.TempFolder.Path()) continue;
    // A name the run holds for an output not yet written is given up.
    Claims().Release(path);
    // Gone already: inside a folder removed before, or appended and deleted.
    if (!FileExists(path)) continue;
    (DeleteFolderTree(path) ? removed : kept).Add(path);
  }
  Run.RunOutputs.RemoveAll();
  Run.ExtractedFiles.RemoveAll();
  Run.CompoundFolders.RemoveAll();
  for (INT_PTR i = 0; i < removed.GetSize(); ++i)
    LogLine(CStringW(u"Output removed because the extraction failed: ") + removed[i]);
  for (INT_PTR i = 0; i < kept.GetSize(); ++i) LogLine(CStringW(u"Output could not be removed: ") + kept[i]);
  FlushLog();
  if (removed.GetSize() + kept.GetSize() == 0) return;
  // What was counted as extracted is gone: the closing message and a
  // summary count it as removed.
  Counters.RemovedCount += Counters.FileCount + Counters.AttachmentCount;
  Counters.FileCount = Counters.AttachmentCount = 0;
  WriteRemovals(removed, kept);
}

void CPortfolioExtractor::WriteRemovals(const CStringArrayW& removed, const CStringArrayW& kept) {
  static constexpr char16_t kRemoved[] =
      u"The extraction failed: the files it wrote have been removed (the reports stay):";
  static constexpr char16_t kKept[] = u"These files could not be removed:";
  if (Reports.HtmlReport.IsOpen()) {
    // A heading, then the paths as a numbered list.
    auto writeList = [&](const CStringW& heading, const CStringArrayW& paths) {
      Reports.HtmlReport.Write(heading + u"</strong>\n<ol>\n");
      for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
        CStringW item;
        item.Format(u"<li>%s</li>\n", EscapeHtml(paths[i]).GetString());
        Reports.HtmlReport.Write(item);
      }
      Reports.HtmlReport.Write(u"</ol><hr>\n");
    };
    writeList(CStringW(u"<hr><strong>") + kRemoved, removed);
    if (kept.GetSize() > 0) writeList(CStringW(u"<strong>") + kKept, kept);
  }
  // The spreadsheet report's reader learns it as the HTML report's does,
  // one line a file.
  if (Reports.CsvReport.IsOpen()) {
    Reports.CsvReport.Write(QuoteCsvField(kRemoved) + u"\n");
    for (INT_PTR i = 0; i < removed.GetSize(); ++i) Reports.CsvReport.Write(QuoteCsvField(removed[i]) + u"\n");
    if (kept.GetSize() > 0) Reports.CsvReport.Write(QuoteCsvField(kKept) + u"\n");
    for (INT_PTR i = 0; i < kept.GetSize(); ++i) Reports.CsvReport.Write(QuoteCsvField(kept[i]) + u"\n");
  }
  // Each listing keeps its rows, which say what the input held, and ends
  // with the removal: read alone, it is not taken for files that stand.
  for (const auto& [path, format] : Run.Listings) {
    CXLSReportWriter listing;
    auto row = [&listing](const CStringW& text) {
      CExcelXLSRow note;
      note.Add(CExcelXLSField(text));
      listing.WriteRow(note);
    };
    if (listing.OpenToAdd(path, format)) {
      row(CStringW(u"The extraction failed: the files listed here have been removed (the reports stay)."));
      if (kept.GetSize() > 0) row(CStringW(kKept));
      for (INT_PTR i = 0; i < kept.GetSize(); ++i) row(kept[i]);
      if (listing.Close()) continue;
    }
    Reports.Failures.Add(NotWrittenText(u"The listing", path, listing.File()));
  }
  Run.Listings.clear();
}

bool CPortfolioExtractor::CopyToCopyFolder(const CStringW& source, CStringW& target) {
  target.Empty();
  if (!Settings.CopyUnconvertedAttachments || Settings.CopyFolder.IsEmpty() || !IsFolder(Settings.CopyFolder))
    return false;
  CStringW folder = Settings.CopyFolder;
  RemoveTrailingSlash(folder);
  target = folder + kPathSeparator + GetFileName(source);
  // Claimed, not merely found free: the copy then replaces only the empty
  // file this run made, never a file a run beside it copied there.
  COutputNameClaims& claims = Claims();
  claims.ClaimFileName(target);
  DWORD error = 0;
  if (!CopyFileLongPath(source, target, error)) {
    claims.Release(target);
    return false;
  }
  Run.RunOutputs.Add(target);
  return true;
}

bool LookupHeaderFieldName(const CStringW& header, CStringW& fieldName) {
  CStringW key = header;
  key.MakeLower();
  fieldName.Empty();
  auto it = HeaderFieldMap().find(key.GetStdString());
  if (it == HeaderFieldMap().end()) return false;
  fieldName = it->second;
  return true;
}

bool IsMappedHeader(const CStringW& header) {
  CStringW unused;
  return LookupHeaderFieldName(header, unused);
}

bool IsRecipientHeader(const CStringW& header) {
  return header.CompareNoCase(u"Cc") == 0 || header.CompareNoCase(u"To") == 0 || header.CompareNoCase(u"Bcc") == 0;
}
