#include "frame/CommandProcedures.h"

#include "common/AcrobatDialog.h"
#include "common/ActivityLog.h"
#include "common/CabinetAccess.h"
#include "common/FileOps.h"
#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/LanguageTable.h"
#include "common/PIMain.h"
#include "common/ProgressMonitor.h"
#include "common/QuirnelApp.h"
#include "common/Run.h"
#include "common/SettingsWrites.h"
#include "common/SystemUtils.h"
#include "common/UniqueNames.h"
#include "controls/PathDialog.h"
#include "document/AcrobatDoc.h"
#include "document/Conversion.h"
#include "merge/DlgCombineDocuments.h"
#include "merge/DlgControlFile.h"
#include "merge/DlgMergeByName.h"
#include "merge/DlgMergeSettings.h"
#include "merge/DlgMergeSubFolders.h"
#include "merge/DlgUpdateDocuments.h"
#include "merge/MergeByName.h"
#include "merge/MergeCommand.h"
#include "merge/MergeControlFile.h"
#include "merge/MergeInputList.h"
#include "merge/SubfolderMerge.h"
#include "pageops/DlgSeparatePages.h"
#include "pageops/SeparatePagesBySize.h"
#include "portfolio/ExtractionLimits.h"
#include "portfolio/ExtractionRun.h"
#include "portfolio/PortfolioExtractor.h"
#include "reports/DlgAddFiles.h"
#include "split/DlgSelectInputType.h"
#include "split/DlgSplitResults.h"
#include "split/DlgSplitSettings.h"
#include "split/SplitCommand.h"
#include "split/SplitManyFiles.h"

namespace {

constexpr char kSplitSettingsKey[] = "SplitSettings";

// Reads the split dialog's last state from the settings file; false when
// the file or its entry is missing.
bool LoadSplitSettings(CDlgSplitSettings& dialog) {
  HostCab file(ReadCabFromFile(GetQuirnelApp().GetSettingsFilePath()));
  if (!file) return false;
  if (ASCabGetType(file.get(), kSplitSettingsKey) != kASValueCabinet) return false;
  return dialog.LoadFromCab(ASCabGetCab(file.get(), kSplitSettingsKey));
}

// Writes the dialog's state under "SplitSettings", keeping the other
// entries of the settings file. A file that cannot be written is reported
// (the split still runs with the settings chosen, and then fails).
void StoreSplitSettings(CDlgSplitSettings& dialog) {
  HostCab settings(ASCabNew());
  if (!dialog.SaveToCab(settings.get())) return;
  const CStringW& path = GetQuirnelApp().GetSettingsFilePath();
  CreateParentFolder(path);
  HostCab file(ReadSettingsForUpdate(path));
  if (!file) return;
  ASCabPutCab(file.get(), kSplitSettingsKey, settings.release());
  if (!WriteCabToFile(path, file.get())) ReportSettingsNotWritten(path);
}

void ShowSplitResults(CSplitCommand& command, CAcrobatDoc& document) {
  CDlgSplitResults results;
  CStringArrayW named;
  for (int i = 0; i < command.OutputDocuments.GetSize(); ++i) {
    const CStringW& path = command.OutputDocuments[i].FilenameW;
    if (!path.IsEmpty()) named.Add(path);
  }
  const std::vector<bool> written = FilesExist(named);
  int created = 0;
  for (INT_PTR i = 0; i < named.GetSize(); ++i) {
    if (!written[static_cast<size_t>(i)]) continue;
    results.m_outputFiles.Add(named[i]);
    ++created;
  }
  if (created == 0) {
    ShowLangAlert("IDS_SPLIT_FINAL_REPORT_NO_OUTPUT");
    return;
  }
  int errors = int(document.GetMessageLog().GetSize());
  if (errors == 0)
    results.m_summary.Format(u"Operation completed successfully.\nNumber of documents created: %d", created);
  else results.m_summary.Format(u"Number of documents created: %d\nNumber of errors: %d", created, errors);
  results.m_outputFolder = command.FilenameSettings.OutputFolder;
  results.m_errorLogPath = command.ErrorLogPath;
  results.m_reportChoiceOffered = false;
  results.DoModal();
}

// The failure's text followed by its reasons, the first ten of them.
CStringW FailureWithReasons(const CStringArrayW& reasons) {
  CStringW text = u"Operation did not complete successfully.";
  const INT_PTR shown = reasons.GetSize() < 10 ? reasons.GetSize() : 10;
  for (INT_PTR i = 0; i < shown; ++i) text += u"\n" + reasons[i];
  if (reasons.GetSize() > shown) text.AppendFormat(u"\n(%d more)", static_cast<int>(reasons.GetSize() - shown));
  return text;
}

// A split that failed says why: the split's own error log may not exist
// (a folder that refuses files refuses it too), so its reasons follow the
// failure text, the first ten of them.
void ReportSplitFailed(const CAcrobatDoc& document) {
  ReportOperationFailed(FailureWithReasons(document.GetMessageLog()));
}

// Outputs that were written but whose e-mail did not go out: the split
// failed in part. The outputs are whole and stay; the alert names each
// message and why (the server's answer, the connection's error).
void ReportMailFailures(const CStringArrayW& failures) { ReportOperationFailed(FailureWithReasons(failures)); }

}  // namespace

bool CheckHostVersion() {
  ASUns16 major = 0, minor = 0;
  AVAppGetVersion(&major, &minor);
  if (major >= 5) return true;
  ShowLangAlert("IDS_BAD_VIEWER_VERSION");
  return false;
}

void SplitDocumentProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (document.RequestDocPermission(PDPermReqOprCopy) != 0 ||
      document.RequestDocPermission(PDPermReqOprAccessible) != 0) {
    ShowLangAlert("IDS_SECURITY_NOT_PERMITING");
    return;
  }
  int pageCount = document.GetPDDoc() ? document.GetPageCount() : 0;
  if (pageCount < 2) {
    ShowLangAlert("IDS_LESS_THAN_2_PAGES");
    return;
  }
  CDlgSplitSettings dialog;
  dialog.DocumentPageCount = pageCount;
  dialog.Document = &document;
  LoadSplitSettings(dialog);
  INT_PTR answer = dialog.DoModal();
  PumpPendingMessages(nullptr);
  if (answer != IDOK) return;

  CDlgSelectInputType inputType;
  if (inputType.DoModal() != IDOK) return;
  CStringArrayW files;
  if (!inputType.m_useCurrentDocument) {
    CDlgAddFiles picker;
    if (picker.DoModal() != IDOK) return;
    files.Copy(picker.m_entries);
  }
  StoreSplitSettings(dialog);
  CSplitCommand command;
  dialog.FillCommand(command);
  // The dialog's request is one run, of one document or of the list.
  CRun run;

  if (!inputType.m_useCurrentDocument) {
    CStringW reportPath;
    CStringArrayW mailFailures;
    int split = SplitFilesWithReport(run, files, command, reportPath, &mailFailures);
    CStringA question;
    question.Format("Total number of documents splitted: %d out of %d.\nDo you want to open a processing report?",
                    split, int(files.GetSize()));
    // A stop is no failure.
    if (split < files.GetSize() && !HostCancelRequested()) MarkOperationFailed();
    if (AVAlertConfirm(question) && !reportPath.IsEmpty())
      ShellExecuteQuoted(reportPath.GetString(), u"open", nullptr, SW_SHOW);
    if (!mailFailures.IsEmpty()) ReportMailFailures(mailFailures);
  } else {
    bool done = false;
    bool raised = false;
    DURING
      done = command.SplitDocument(run, document);
      HANDLER
      ReportHostException();
      raised = true;
    END_HANDLER
    if (done) {
      ShowSplitResults(command, document);
      // Outputs written but not sent as asked: the split has not done all.
      if (!command.MailFailures.IsEmpty()) ReportMailFailures(command.MailFailures);
    }
    // A split that failed without a host error says so too, rather than
    // ending as if nothing had been asked; one the user stopped has not
    // failed.
    else if (!raised && !command.Cancelled) {
      if (!command.FailureReason.IsEmpty()) ReportOperationFailed(command.FailureReason);
      else ReportSplitFailed(document);
    }
  }
  document.FinishCreatedDoc();
}

void SeparatePagesBySizeProc(void*) {
  if (!CheckHostVersion()) return;
  CAcrobatDoc document(true);
  if (document.RequestDocPermission(PDPermReqOprCopy) != 0 ||
      document.RequestDocPermission(PDPermReqOprAccessible) != 0) {
    ShowLangAlert("IDS_SECURITY_NOT_PERMITING");
    return;
  }
  if ((document.GetPDDoc() ? document.GetPageCount() : 0) < 2) {
    ShowLangAlert("IDS_LESS_THAN_2_PAGES");
    return;
  }
  CSeparateBySizeRun separation;
  CSplitCommand& command = separation.Command();
  PrepareSeparateBySize(command, document);
  if (command.OutputDocuments.GetSize() < 2) {
    AVAlertNote("This document contains pages of the same size. It cannot be separated by page size.");
    return;
  }
  CDlgSeparatePages dialog;
  dialog.CopyFrom(command);
  if (dialog.DoModal() != IDOK) return;
  dialog.CopyTo(command);
  CRun run;
  bool done = false;
  DURING
    done = command.SplitDocument(run, document);
    HANDLER
    done = false;
  END_HANDLER
  if (done) ShowSplitResults(command, document);
  else if (!command.Cancelled) ReportSplitFailed(document);
  document.FinishCreatedDoc();
}

namespace {

// A how-to document beside the module, in the host's viewer. One that is
// missing is said, naming the file, rather than nothing happening.
void OpenHowTo(const char16_t* name) {
  CStringW path = GetModuleFolder() + name;
  if (OpenDocumentInViewer(path)) return;
  CStringW text;
  text.Format(u"Cannot open %s.", path.GetString());
  LogLine(text);
  AlertNote(text);
}

}  // namespace

void HelpProc(void*) { GetQuirnelApp().HtmlHelp(0, HH_DISPLAY_TOC); }

void HowToSplitProc(void*) { OpenHowTo(u"HowToFolinar.pdf"); }

void HowToMergeProc(void*) { OpenHowTo(u"HowToMergeWithFolinar.pdf"); }

void TutorialsSplitProc(void*) { ShellExecuteQuotedA(kSplitTutorialsAddress, "open", nullptr); }

void TutorialsMergeProc(void*) { ShellExecuteQuotedA(kMergeTutorialsAddress, "open", nullptr); }

void AboutProc(void*) {
  CDlgAbout about;
  about.DoModal();
}

void MergeIntoSingleProc(void*) {
  if (!CheckHostVersion()) return;
  // The dialog reads the files the last merge remembered only when it
  // shows them.
  MergeCommand& job = GetGlobalMergeCommandInputsUnread();
  CDlgCombineDocuments dialog(nullptr, &job);
  if (dialog.DoModal() != IDOK) return;
  PumpPendingMessages(nullptr);
  AVSysSetWaitCursor(true, 0);
  CRun run;
  CarryInputFacts(dialog.InputChecks(), run);
  // The run says true only for an output built and, when it is to be
  // saved, saved.
  bool merged = job.Run(run, true);
  AVSysSetWaitCursor(false, 0);
  if (merged && !job.Report.DroppedInputs.IsEmpty()) {
    // An input left out fails the merge, and a failed merge leaves no
    // output file behind.
    CStringW text = u"Operation did not complete successfully. These input files were not merged:";
    for (INT_PTR i = 0; i < job.Report.DroppedInputs.GetSize(); ++i) text += u"\n" + job.Report.DroppedInputs[i];
    if (job.Output.SaveToFile && FileExists(job.Output.OutputFilePath) && DeleteFileLongPath(job.Output.OutputFilePath))
      text += u"\nThe output file has been removed: " + job.Output.OutputFilePath;
    ReportOperationFailed(text);
    return;
  }
  if (!merged) {
    MarkOperationFailed();
    return;
  }
  CStringA text;
  text.Format("%d page(s) from %d input documents have been successfully merged.", job.Report.OutputPageCount,
              job.Report.MergedInputCount);
  AVAlertNote(text);
}

void MergeLinkedFilesProc(void*) {
  if (!CheckHostVersion()) return;
  // The button is there with no document open; the merge needs one.
  if (!AVAppGetActiveDoc()) {
    AVAlertNote("Please open a document for processing. There are no open documents to work on.");
    return;
  }
  CAcrobatDoc document(true);
  MergeLinkedFilesWithDialog(document);
}

void UpdateDocumentsProc(void*) {
  if (!CheckHostVersion()) return;
  if (AVAppGetActiveDoc())
    AVAlertNote("It is recommended to close all open documents before running a document update operation.");
  CDlgUpdateDocuments dialog;
  if (dialog.DoModal() != IDOK) return;
  if (!AVAlertConfirm("Do you want to start updating document(s)?")) return;
  CCustomMonitor monitor;
  monitor.Create(nullptr);
  CStringW folder;
  GetAppDataFolder(folder);
  if (!folder.IsEmpty() && folder.Right(1) != u"\\" && folder.Right(1) != u"/") folder += kPathSeparator;
  // Claimed, not merely found free: an update run beside this one writes
  // its report into the same folder.
  CStringW claimedPath = folder + u"Document Update Report.htm";
  CRun run;
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(claimedPath);
  CStringArrayW errors;
  UpdateDocuments(dialog.m_job, claimedPath, errors, &monitor);
  // A run that stopped before writing its report leaves no empty file.
  claims.Release(claimedPath);
  monitor.Hide();
  CStringA outcome;
  if (errors.GetSize() > 0) outcome = "Some errors occured while updating document(s).";
  else outcome.Format("%d documents has been updated.", dialog.m_job.NumUpdated);
  // A run that stopped before its report was written offers none.
  if (!FileExists(claimedPath)) {
    AVAlertNote(outcome);
    return;
  }
  CStringA question = outcome + "\nDo you want to open processing report?";
  if (AVAlertConfirm(question)) ShellExecuteQuoted(claimedPath, u"open", nullptr, SW_SHOW);
}

namespace {

// Whether the merge results open the processing report by themselves;
// kept for the life of the process only.
struct OpenMergeReport {
  bool open = false;
};

// The outcome of a merge by names in the results dialog: the outputs, the
// problems met, the output folder and the counts. Its check box carries the
// remembered choice of opening the report, offered when the settings asked
// for one.
void ShowMergeByNameResults(const CMergeByNameSettings& settings, const CStringArrayW& problems, bool done) {
  CDlgSplitResults results;
  for (INT_PTR i = 0; i < settings.LastOutputFiles.GetSize(); ++i)
    results.m_outputFiles.Add(settings.LastOutputFiles[i]);
  for (INT_PTR i = 0; i < problems.GetSize(); ++i) results.m_lines.Add(problems[i]);
  if (done && settings.NumFailed == 0)
    results.m_summary.Format(u"%d output document(s) have been successfully merged.", settings.NumCreated);
  else
    results.m_summary.Format(u"%d output document(s) created\n%d document(s) failed to merge.", settings.NumCreated,
                             settings.NumFailed);
  results.m_outputFolder = settings.FilenameSettings.OutputFolder;
  results.m_reportChoiceOffered = settings.CreateReportFile;
  bool& openReport = GetRemembered<OpenMergeReport>().open;
  results.m_openReport = openReport;
  if (results.DoModal() != IDOK) return;
  openReport = results.m_openReport;
  if (openReport && settings.CreateReportFile && !settings.LastReportFile.IsEmpty() &&
      FileExists(settings.LastReportFile))
    ShellExecuteQuoted(settings.LastReportFile, u"open", nullptr, SW_SHOW);
}

// The two merges by name share everything but their dialog and engine.
template <typename Dialog, typename Settings, typename Engine>
void MergeByNameProc(Settings& stored, Engine engine) {
  if (!CheckHostVersion()) return;
  Dialog dialog;
  CopySettingsThroughCab(dialog.m_settings, stored);
  if (dialog.DoModal() != IDOK) return;
  CopySettingsThroughCab(stored, dialog.m_settings);
  AVSysSetWaitCursor(true, 0);
  CRun run;
  CStringArrayW problems;
  bool done = engine(run, stored, problems, 1);
  AVSysSetWaitCursor(false, 0);
  PumpPendingMessages(nullptr);
  // The results name what failed; the run is not a success. A report not
  // written is said in the alert too, where a user looks first.
  if (!stored.ReportFailure.IsEmpty()) ReportOperationFailed(stored.ReportFailure);
  else if (!done || !MergedEverything(stored)) MarkOperationFailed();
  ShowMergeByNameResults(stored, problems, done);
}

}  // namespace

void MergeFromFoldersProc(void*) {
  MergeByNameProc<CDlgMergeFromFolders>(GetMergeFromFoldersSettings(), MergeFromFolders);
}

void MergeSimilarProc(void*) { MergeByNameProc<CDlgMergeSimilar>(GetMergeSimilarSettings(), MergeSimilarFiles); }

void MergeControlFileProc(void*) {
  if (!CheckHostVersion()) return;
  CDlgMergeFromControlFile dialog;
  dialog.m_controlFilePath = GetLastUsedControlFile();
  if (dialog.DoModal() != IDOK) return;
  CMergeControlFile file;
  file.SetDefaults();
  CStringArrayW errors;
  if (!CheckMergeControlFile(file, dialog.m_controlFilePath, errors)) {
    // A control file that fails its check runs no job: the item has failed.
    if (errors.GetSize() == 0)
      ReportOperationFailed(u"Error loading control file. Please check file format or path to the file.");
    else ReportOperationFailed(errors[0]);
    return;
  }
  GetLastUsedControlFile() = dialog.m_controlFilePath;
  CCustomMonitor monitor;
  monitor.Create(nullptr);
  CRun run;
  bool done = RunMergeControlFile(run, file, &monitor);
  monitor.Hide();
  // A job that failed fails the item, whatever the summary counts, and so
  // does a report asked for and not written; a stop is no failure.
  const bool jobsDone = file.Cancelled ? file.JobErrors.IsEmpty() : MergedEveryJob(file);
  const bool failed = !done || !jobsDone || !file.ReportFailure.IsEmpty();
  // A report is offered only when the run wrote one.
  bool report = file.ReportFailure.IsEmpty() && !file.ReportFilePath.IsEmpty() && FileExists(file.ReportFilePath);
  CStringW text;
  if (!failed) {
    text.Format(u"%d out of %d output file(s) have been merged.", file.NumMerged, file.JobsInFile);
    if (!report) {
      AlertNote(text);
      return;
    }
    text += u"\nDo you want to display a processing report in web browser?";
  } else {
    // The reasons the report holds, said where the user looks first.
    CStringArrayW reasons;
    reasons.Append(file.JobErrors);
    if (!file.ReportFailure.IsEmpty()) reasons.Add(file.ReportFailure);
    CStringW failure = FailureWithReasons(reasons);
    if (done) failure.AppendFormat(u"\n%d out of %d output file(s) have been merged.", file.NumMerged, file.JobsInFile);
    if (!report) {
      ReportOperationFailed(failure);
      return;
    }
    text = failure + u"\nDo you want to display a processing report?";
    MarkOperationFailed();
  }
  if (AlertConfirm(text)) ShellExecuteQuoted(file.ReportFilePath, u"open", nullptr, SW_SHOW);
}

namespace {

// What the sub-folder merge keeps for the life of the process.
struct SubfolderMergeState {
  MergeCommand job;
  CStringW inputFolder, outputFolder, reportFile;
  bool saveInInputFolders = false;
  bool overwrite = false;
};

SubfolderMergeState& SubfolderState() { return GetRemembered<SubfolderMergeState>(); }

}  // namespace

void MergeSubfoldersProc(void*) {
  if (!CheckHostVersion()) return;
  SubfolderMergeState& s = SubfolderState();
  CDlgMergeSubFolders dialog;
  dialog.m_inputFolder = s.inputFolder;
  dialog.m_outputFolder = s.outputFolder;
  dialog.m_saveInInputFolders = s.saveInInputFolders;
  dialog.m_overwriteExistingFiles = s.overwrite;
  dialog.m_reportFile = s.reportFile;
  dialog.m_createReport = !s.reportFile.IsEmpty();
  if (dialog.DoModal() != IDOK) return;
  s.inputFolder = dialog.m_inputFolder;
  s.outputFolder = dialog.m_outputFolder;
  s.saveInInputFolders = dialog.m_saveInInputFolders != 0;
  s.overwrite = dialog.m_overwriteExistingFiles != 0;
  s.reportFile = dialog.m_createReport ? dialog.m_reportFile : CStringW();

  s.job.Bookmarks.BookmarkEachFile = true;
  s.job.Output.SaveToFile = true;
  s.job.Output.OpenInViewer = false;
  s.job.Afterwards.DestFolder = s.outputFolder;
  s.job.Report.ReportFile = s.reportFile;
  s.job.Output.OverwriteExistingFiles = s.overwrite;
  CCustomMonitor monitor;
  monitor.Create(nullptr);
  CStringArrayW outputs;
  CRun run;
  // The count of outputs made, not whether the walk ran.
  int merged = MergeSubfolders(run, s.job, &monitor, s.inputFolder, s.saveInInputFolders, outputs);
  monitor.Hide();
  CStringA text;
  text.Format("%d files have been merged.", merged);
  if (!s.reportFile.IsEmpty() && FileExists(s.reportFile)) {
    if (AVAlertConfirm(text + " Do you want to display a report file?"))
      ShellExecuteQuoted(s.reportFile, u"open", nullptr, SW_SHOW);
  } else {
    MessageBoxA(nullptr, text, "Folinar", MB_OK);
  }
}

namespace {

constexpr char16_t kPortfolioFilter[] = u"Adobe Acrobat Files (*.pdf)|*.pdf||";

// The output folder of the last extraction, for the life of the process.
struct PortfolioOutputFolder {
  CStringW folder;
};
CStringW& LastPortfolioOutputFolder() { return GetRemembered<PortfolioOutputFolder>().folder; }

void AddInputs(CPortfolioExtractor& extractor, const CStringArrayW& paths) {
  for (INT_PTR i = 0; i < paths.GetSize(); ++i) {
    CInputPortfolioDescription input;
    input.FilePath = paths[i];
    extractor.Inputs.Add(input);
  }
}

}  // namespace

void ExtractPortfoliosProc(void*) {
  if (!CheckHostVersion()) return;
  CStringArrayW files;
  HostOpenFilesDialog(u"Select Files", files, kPortfolioFilter, nullptr, true);
  const CStringW initial = LastPortfolioOutputFolder();
  CPathDialog picker("Output Folder", "Select output folder for extracted files:", initial);
  if (picker.DoModal() != IDOK) return;
  CStringW folder = picker.GetPathName();
  if (folder.Right(1) != u"\\" && folder.Right(1) != u"/") folder += kPathSeparator;
  LastPortfolioOutputFolder() = folder;
  // Nothing chosen: there is nothing to extract and no report to offer.
  if (files.IsEmpty()) return;
  CRun run;
  CPortfolioExtractor extractor(run);
  AddInputs(extractor, files);
  extractor.Settings.OutputFolder = folder;
  extractor.Settings.MergeOutputs = false;
  extractor.Settings.OpenMergedDocument = false;
  extractor.Settings.ShowMergeErrors = false;
  extractor.Settings.UseTemporaryFolder = false;
  extractor.Settings.ConvertAttachments = false;
  extractor.Settings.MergeAttachments = false;
  extractor.Settings.CreateCoverPage = true;
  LoadExtractionLimitSettings(extractor.Limits);
  bool done = ExtractPortfolios(extractor);
  // A report or listing not written is said with its reason first.
  if (!extractor.Reports.Failures.IsEmpty()) ReportOperationFailed(FailureWithReasons(extractor.Reports.Failures));
  if (!done) MarkOperationFailed();
  const int extracted = extractor.Counters.FileCount + extractor.Counters.AttachmentCount;
  const int portfolios = static_cast<int>(files.GetSize());
  CStringA text;
  if (done) text.Format("%d file(s) have been extracted from %d PDF portfolio(s).", extracted, portfolios);
  else
    text.Format("An error occured while extracting files.\n%d file(s) have been extracted from %d PDF portfolio(s).",
                extracted, portfolios);
  // The count is of what stands: files a failed run removed are said so.
  if (extractor.Counters.RemovedCount > 0)
    text.AppendFormat("\n%d extracted file(s) have been removed because the extraction failed.",
                      extractor.Counters.RemovedCount);
  // Only a report that was written is offered.
  const CStringW& report = extractor.Reports.ReportPath;
  if (report.IsEmpty() || !FileExists(report)) {
    AVAlertNote(text);
    return;
  }
  text += done ? " Do you want to display processing report?" : "\nDo you want to display processing report?";
  if (AVAlertConfirm(text)) ShellExecuteQuoted(report, u"open", nullptr, SW_SHOWNORMAL);
}

void ExportPortfolioMetadataProc(void*) {
  if (!CheckHostVersion()) return;
  CStringArrayW files;
  bool chosen = HostOpenFilesDialog(u"Select Input Files", files, kPortfolioFilter, nullptr, true);
  if (chosen && files.IsEmpty()) {
    AVAlertNote("No input files have been selected.");
    return;
  }
  if (!chosen) return;
  CStringW proposed = files[0];
  if (proposed.Right(4).CompareNoCase(u".pdf") == 0) proposed.Truncate(proposed.GetLength() - 4);
  CFileDialog save(FALSE, "xml", proposed, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                   "Microsoft Excel XML File (*.xml)|*.xml|Text CSV File (*.csv)|*.csv||");
  if (save.DoModal() != IDOK) return;
  CRun run;
  CPortfolioExtractor extractor(run);
  AddInputs(extractor, files);
  extractor.ListingFile = save.GetPathName();
  CStringW failure;
  if (!ExportPortfolioListing(extractor, &failure)) {
    ReportOperationFailed(FailureWithReasons({failure}));
    return;
  }
  CStringA text;
  text.Format("%d PDF file(s) have been processed. Metadata for %d embedded files have been exported.",
              static_cast<int>(files.GetSize()), extractor.Counters.FileCount);
  AVAlertNote(text);
}
