/*
 * Finds duplicate pages in one document as a batch command and writes the result to up to two HTML
 * reports. The settings travel in a cab: the defaults fill it, the dialog edits it, and each
 * document's run loads it afresh. The search comes first and fills a list of entries, which the
 * report step then writes out without searching again.
 */
#include "automation/FindDuplicatePagesCommand.h"

#include "common/FileOps.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgFindDuplicatePages.h"
#include "pageops/DuplicatePagesReport.h"
#include "pageops/DuplicatePagesSettings.h"
#include "reports/HtmlReportFile.h"

CBatchCommandFindDuplicatePages::CBatchCommandFindDuplicatePages() { SetTitles(u"Find Duplicate Pages"); }

void CBatchCommandFindDuplicatePages::InitDefaultParams() {
  ASCab defaults = ResetDefaultParams();
  // The defaults are whatever a newly constructed settings object holds, so a changed default
  // belongs in that class.
  CDuplicatePagesSettings().SaveToCab(defaults);
}

int CBatchCommandFindDuplicatePages::ShowSettingsDialog(ASCab* params) {
  CDlgFindDuplicatePages dialog;
  dialog.m_showReportOptions = true;
  dialog.m_settings.LoadFromCab(*params);
  // A cancelled dialog reports cancelled: answering OK would tell the
  // sequence editor that settings were accepted.
  const INT_PTR result = dialog.DoModal();
  // Returning before the save leaves the caller's settings as they were.
  if (result != IDOK) return static_cast<int>(result);
  dialog.m_settings.SaveToCab(*params);
  return 1;
}

bool CBatchCommandFindDuplicatePages::ProcessDocument(AVCommand cmd, PDDoc doc, ASCab params,
                                                      ProgressMonitor /*monitor*/) {
  CStringArrayW log;
  return FindDuplicatePagesInDocument(cmd, doc, params, log);
}

bool CBatchCommandFindDuplicatePages::FindDuplicatePagesInDocument(AVCommand /*cmd*/, PDDoc doc, ASConstCab params,
                                                                   CStringArrayW& log) const {
  CAcrobatDoc document(doc, true);
  CDuplicatePagesSettings settings;
  settings.LoadFromCab(params);
  DuplicatePageEntries entries;
  // A failed search ends here with no report and nothing added to the log.
  if (!FindDuplicatePages(document, settings, entries)) return false;
  CStringArrayW failures;
  const bool written = WriteDuplicatePagesReport(document, settings, entries, failures);
  CStringW line;
  line.Format(u"Number of duplicate pages found: %d", static_cast<int>(entries.GetSize()));
  log.Add(line);
  // Failures follow the count line, so the count is logged even when a report could not be
  // written.
  log.Append(failures);
  return written;
}

bool CBatchCommandFindDuplicatePages::WriteDuplicatePagesReport(CAcrobatDoc& doc,
                                                                const CDuplicatePagesSettings& settings,
                                                                const DuplicatePageEntries& entries,
                                                                CStringArrayW& failures) const {
  static const char16_t kReportTitle[] = u"Duplicate Pages Report";
  CStringW path;
  doc.GetFilePath(path);
  // Success means that this call added no failure; entries already in the caller's list don't
  // count.
  const INT_PTR before = failures.GetSize();

  if (settings.SeparateReportFiles && !path.IsEmpty()) {
    CHtmlReportFile report;
    // The suffix follows the full name: a.pdf gives a.pdf.duplicatepages.htm beside the document.
    const CStringW reportPath = path + u".duplicatepages.htm";
    if (report.Create(reportPath, kReportTitle, kReportTitle))
      WriteDuplicatePagesReportBody(report, doc, settings, entries);
    if (!report.Close()) failures.Add(NotWrittenText(u"The report", reportPath, report));
  }

  if (settings.SaveReport && !settings.ReportFile.IsEmpty()) {
    CHtmlReportFile report;
    // The path comes from the settings, not the document: with three documents and no file yet,
    // the first creates it and the next two reopen it.
    const BOOL opened = FileExists(settings.ReportFile)
                            ? report.Reopen(settings.ReportFile, kReportTitle)
                            : report.Create(settings.ReportFile, kReportTitle, kReportTitle);
    if (opened) WriteDuplicatePagesReportBody(report, doc, settings, entries);
    if (!report.Close()) failures.Add(NotWrittenText(u"The report", settings.ReportFile, report));
  }
  return failures.GetSize() == before;
}
