// Inserting the pages of source files into many target documents.
#include "merge/InsertPages.h"

#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/ProgressMonitor.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "document/Bookmarks.h"
#include "merge/MergeOutputSafety.h"
#include "reports/HtmlReportFile.h"
#include "reports/ReportDialogs.h"

namespace {

// Room for ".pdf" and " (n)" within the longest name a file system takes.
constexpr int kMaxOutputNameLength = 252;

CStringW WithPath(const char16_t* format, const CStringW& path) {
  CStringW text;
  text.Format(format, path.GetString());
  return text;
}

// Always answers false, so a caller can record the error and leave in one return statement. The
// message is set even when no report is open.
bool Fail(CHtmlReportFile& report, CStringW& message, const CStringW& text) {
  message = text;
  if (report.IsOpen()) report.WriteValue(u"Error", text);
  return false;
}

}  // namespace

namespace {
// Gives the source list a type of its own, since GetRemembered is asked by type.
struct InsertPagesSources {
  CStringArrayW sources;
};
}  // namespace

InsertPagesSettings& GetInsertPagesSettings() { return GetRemembered<InsertPagesSettings>(); }

CStringArrayW& GetInsertPagesSources() { return GetRemembered<InsertPagesSources>().sources; }

// All changes are made to the open document in memory and reach the disk only with SaveAs at the
// end. A source that cannot be opened or inserted returns before that, so no output is written for
// this target.
bool InsertPagesIntoDocument(CRun& run, const CStringW& target, const CStringArrayW& sources,
                             const InsertPagesSettings& settings, CHtmlReportFile& report, CStringW& message) {
  CAcrobatDoc doc;
  if (!doc.OpenDocument(target)) return Fail(report, message, WithPath(u"Cannot open target file: %s.", target));
  // Collects the paths of the sources so that the output can be checked against them before
  // saving.
  CMergeInputSet sourceFiles;
  for (INT_PTR i = 0; i < sources.GetSize(); ++i) {
    const CStringW& path = sources[i];
    CAcrobatDoc source;
    if (!source.OpenDocument(path)) return Fail(report, message, WithPath(u"Cannot open source file: %s.", path));
    sourceFiles.Add(path);
    int sourcePages = source.GetPageCount();
    // For the host, -1 means before the first page and -2 after the last. Page is 0-based: with
    // Page 4 the new pages follow the fifth page and begin at index 5.
    int after = settings.InsertPosition == 0 ? -1 : settings.InsertPosition == 2 ? settings.Page : -2;
    if (!doc.InsertPagesWithFlags(source, after, 0, sourcePages, 0))
      return Fail(report, message, WithPath(u"Failed to insert pages from: %s.", path));
    if (settings.AddBookmark && !settings.BookmarkText.IsEmpty()) {
      PDBookmark root;
      PDBookmark added;
      // The bookmark points to the first inserted page. When appending 3 pages to a target of 10,
      // the count is already 13, so 13 - 3 = 10 is its 0-based index. A bookmark that cannot be
      // added does not fail the target.
      if (doc.GetBookmarkRoot(root)) {
        bool ok = false;
        if (settings.InsertPosition == 0) ok = AddChildBookmark(root, settings.BookmarkText, 0, added, true);
        else if (settings.InsertPosition == 2)
          ok = AddChildBookmark(root, settings.BookmarkText, settings.Page + 1, added, true);
        else ok = AddChildBookmark(root, settings.BookmarkText, doc.GetPageCount() - sourcePages, added, false);
        if (ok) SetBookmarkInheritZoom(added);
      }
    }
  }

  CStringW name = GetFileNameWithoutExt(target);
  if (!settings.KeepNames) name = settings.Prefix + name + settings.Suffix;
  // The cut is made after the prefix and suffix are joined on, so in a very long name it is the
  // suffix that is lost first.
  if (name.GetLength() > kMaxOutputNameLength) name = name.Left(kMaxOutputNameLength);
  MakeValidFileName(name);
  CStringW folder = settings.SameFolder ? GetFolderPathNoSlash(target) : settings.OutputFolder;
  RemoveTrailingSlash(folder);
  // An empty folder would put the output at the top of the file system.
  if (folder.IsEmpty()) return Fail(report, message, u"Please select output folder.");
  CStringW output = folder + kPathSeparator + name + u".pdf";
  // Claimed, not merely found free: runs beside this one may save a target
  // of the same name into the folder, and the later save would replace the
  // earlier one's output. Targets of one name from several folders meet in
  // the output folder: overwriting replaces what stood there before the
  // run, never the output of an earlier target.
  COutputNameClaims& claims = run.Claims();
  // The claims may change output, so the name first asked for is kept for the report line below.
  const CStringW asked = output;
  // The replacing claim is tried only when overwriting is allowed; if it is refused, or
  // overwriting is off, a copy name is claimed instead.
  if (!settings.AllowOverwrite || !claims.ClaimToReplace(output)) claims.ClaimCopyName(output);
  // Written before the save, so a failed save shows this line followed by an Error line. Only the
  // first source is named.
  if (report.IsOpen()) {
    CStringW text;
    text.Format(u"%s, From: %s, Saved as:%s", target.GetString(), sources.GetSize() > 0 ? sources[0].GetString() : u"",
                output.GetString());
    report.WriteValue(u"Insert into", text);
    const CStringW kept = claims.KeptLine(asked, output);
    if (!kept.IsEmpty()) report.WriteValue(u"Kept", kept);
  }
  // Replacing the target is what the user asked for with these options;
  // replacing a source file never is.
  if (sourceFiles.Contains(output) || !doc.SaveAs(output)) {
    claims.Release(output);
    return Fail(report, message, WithPath(u"Cannot save output file as: %s.", output));
  }
  doc.Close();
  return true;
}

// The output folder is preferred, even when outputs go beside their targets; next comes the folder
// of the first source. With neither, the empty answer makes the caller treat the report as not
// created.
CStringW GetInsertPagesReportPath(CRun& run, const InsertPagesSettings& settings, const CStringArrayW& sources) {
  CStringW path;
  if (!settings.OutputFolder.IsEmpty()) {
    CStringW folder = settings.OutputFolder;
    RemoveTrailingSlash(folder);
    path = folder + kPathSeparator + u"Insert Pages Report.htm";
  } else if (sources.GetSize() > 0) {
    path = GetFolderPath(sources[0]) + u"Insert Pages Report.htm";
  } else {
    return CStringW();
  }
  // Claimed like the outputs' names, so that runs at once into one folder
  // each keep their report.
  run.Claims().ClaimCopyName(path);
  return path;
}

CStringW FormatInsertPagesErrorReport(const InsertPagesResult& result) {
  CStringW text = u"FOLINAR ERROR REPORT\r\n";
  CStringW line;
  // The total counts all targets asked for, including those not reached after a cancel. The
  // numbers below count failures, not positions in the target list.
  line.Format(u"%d out of %d files did not process correctly.\r\n", static_cast<int>(result.failures.GetSize()),
              result.targets);
  text += line;
  for (INT_PTR i = 0; i < result.failures.GetSize(); ++i) {
    line.Format(u"%d. %s\r\n", static_cast<int>(i + 1), result.failures[i].GetString());
    text += line;
  }
  return text;
}

// Targets are independent: a failure is added to the result and the next target still runs. The
// result is reset first, so nothing from an earlier call is carried over.
void InsertPagesIntoTargets(CRun& run, const CStringArrayW& targets, const CStringArrayW& sources,
                            const InsertPagesSettings& settings, CProgressMonitorWrapper* monitor,
                            InsertPagesResult& result) {
  result = InsertPagesResult();
  result.targets = static_cast<int>(targets.GetSize());
  CHtmlReportFile report;
  if (settings.CreateReport) {
    result.reportPath = GetInsertPagesReportPath(run, settings, sources);
    if (result.reportPath.IsEmpty() || !report.Create(result.reportPath, u"Folinar Insert Pages into Files Report",
                                                      u"Folinar Insert Pages into Files Report")) {
      AVAlertNote("Cannot create processing report file.");
      // The empty file that held the name goes.
      if (!result.reportPath.IsEmpty()) run.Claims().Release(result.reportPath);
      // The run goes on without a report. The emptied path tells the caller that there is none to
      // open, and the closed report makes the later writes be skipped.
      result.reportPath.Empty();
    } else {
      report.WriteSection(u"Processing Records");
      report.WriteRaw(u"<ol>");
    }
  }
  if (monitor) {
    monitor->Show();
    monitor->SetRange(result.targets);
    monitor->SetPosition(1);
    monitor->SetTitle(u"Inserting Pages... Please wait...");
  }
  for (INT_PTR i = 0; i < targets.GetSize(); ++i) {
    if (monitor) {
      monitor->SetText(u"Processing " + GetFileName(targets[i]));
      monitor->SetPosition(static_cast<int>(i + 1));
    }
    // The loop keeps the thread busy, so messages are handled here to let the window repaint and a
    // cancel click arrive.
    PumpPendingMessages(nullptr);
    CStringW message;
    if (InsertPagesIntoDocument(run, targets[i], sources, settings, report, message)) ++result.succeeded;
    else result.failures.Add(message);
    // Cancelling is looked at only between targets, so the current one is finished first.
    if (monitor && monitor->IsCancelled()) break;
  }
  if (monitor) monitor->Hide();
  // A cancel leaves only the loop, so the list is still ended and the report closed.
  if (report.IsOpen()) {
    report.WriteRaw(u"</ol>");
    report.Close();
  }
}

void InsertPagesIntoMultipleDocuments(CRun& run, const CStringArrayW& targets, const CStringArrayW& sources,
                                      const InsertPagesSettings& settings) {
  CCustomMonitor monitor;
  monitor.Create(nullptr);
  InsertPagesResult result;
  InsertPagesIntoTargets(run, targets, sources, settings, &monitor, result);
  // Any failure shows the error text instead of the success note, and the HTML report is then not
  // opened.
  if (result.failures.GetSize() > 0) {
    CDlgPlainReport dialog;
    dialog.m_text = FormatInsertPagesErrorReport(result);
    dialog.DoModal();
    return;
  }
  CStringA text;
  text.Format("%d files out of %d have been successfully processed.", result.succeeded, result.targets);
  AVAlertNote(text);
  if (!result.reportPath.IsEmpty()) ShellExecuteQuoted(result.reportPath, u"open", nullptr, SW_SHOWNORMAL);
}
