/*
 * Splits a list of PDF files one after another with one set of split settings and records the
 * batch in an HTML report. The settings are first written out as readable lines for the report,
 * then frozen in a cabinet from which each file loads a command of its own. A growing list of
 * reserved paths passes from file to file: it starts with the inputs and takes in the named
 * outputs of each split that was tried. A file that cannot be opened or split is reported and the
 * batch goes on; a stop by the user ends it early.
 */
#include "split/SplitManyFiles.h"

#include "common/Filename.h"
#include "common/HostOwners.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "reports/HtmlReportFile.h"
#include "split/SplitCommand.h"

namespace {

const char16_t* YesNo(bool on) { return on ? u"yes" : u"no"; }

}  // namespace

// Fills the list with one line per setting, in report order, and replaces whatever the caller had
// in it. It reads the command as configured, so it can run before a document is open.
void CSplitCommand::DescribeSettings(CStringArrayW& lines) const {
  lines.RemoveAll();
  CStringW line;
  if (OutputSettings.UseDocumentSpecificSettings)
    lines.Add(u"Splitting options are configured to use document-specific settings.");
  switch (SplitMode) {
    case SplitModeEqualParts:
      line.Format(u"Splitting Mode: Equal size documents of %d page(s) each.", OutputSettings.EqualPagesNumber);
      break;
    case SplitModeBookmarkLevels:
      // The levels are kept as the user counts them (1 = top level).
      line.Format(u"Splitting Mode: Split by Bookmarks (Levels from %d to %d).", OutputSettings.StartBookmarkLevel,
                  OutputSettings.EndBookmarkLevel);
      break;
    case SplitModePageRanges:
      // The count is that of the ranges already in the command, as no split has run yet. The cast
      // is needed because GetSize gives an INT_PTR, which may be wider than the int that %d reads.
      line.Format(u"Splitting Mode: Split by Ranges (%d output files).", static_cast<int>(OutputDocuments.GetSize()));
      break;
    case SplitModeSeparatorPages:
      line = u"Splitting Mode: Split by Separator (" + GetSeparatorTypeName(OutputSettings.SeparatorType) + u").";
      break;
    default: line = u"Unknown Splitting Mode."; break;
  }
  lines.Add(line);
  const CFileNamingSettings& naming = FilenameSettings;
  if (naming.UseInputFolder) lines.Add(u"Use input folder to store output files.");
  else lines.Add(u"Output folder: " + naming.OutputFolder);
  line.Format(u"Max. filename length: %d (characters)", naming.MaxLength);
  lines.Add(line);
  // The literal is wrapped in a CStringW because YesNo gives a bare pointer, and two pointers
  // cannot be joined with +.
  lines.Add(CStringW(u"Overwrite existing files: ") + YesNo(naming.OverwriteExistingFiles));
  lines.Add(CStringW(u"Use only letters and digits in the filenames: ") + YesNo(naming.RemoveNonAlphaNumericChars));
  lines.Add(u"Filename prefix: " + GetFilenamePrefixName(naming.FileAutoPrefix));
  lines.Add(u"Base filename: " + naming.BaseFilename);
  CFileNamePart part;
  // GetNamePart ends the loop by answering false. Parts are indexed from 0 but shown from 1, so
  // index 0 reads "File naming part 1: ".
  for (int k = 0; naming.GetNamePart(k, part); ++k) {
    line.Format(u"File naming part %d: ", k + 1);
    lines.Add(line + part.GetDescriptionW());
  }
  lines.Add(CStringW(u"Use search and replace rules on filenames: ") + YesNo(naming.UseRenamingRules));
  if (naming.UseRenamingRules) {
    for (INT_PTR k = 0; k < naming.RenameRules.GetSize(); ++k) {
      line.Format(u"Search and replace rule %d: ", static_cast<int>(k + 1));
      lines.Add(line + naming.RenameRules[k].GetDescription());
    }
  }
}

// The local run lives until the whole batch is done, so one set of claims covers the report and
// the files.
int SplitFilesWithReport(const CStringArrayW& files, CSplitCommand& command, CStringW& reportPath,
                         CStringArrayW* mailFailures) {
  CRun run;
  return SplitFilesWithReport(run, files, command, reportPath, mailFailures);
}

// The caller's command serves only as the source of settings; the splitting is done by a fresh
// command per file. The result counts files whose split succeeded, so it can be lower than the
// size of the list.
int SplitFilesWithReport(CRun& run, const CStringArrayW& files, CSplitCommand& command, CStringW& reportPath,
                         CStringArrayW* mailFailures) {
  reportPath = command.FilenameSettings.OutputFolder;
  AddTrailingSlash(reportPath);
  reportPath += u"Document Splitting Processing Report.htm";
  // Claimed, not merely found free: batches run at once into one folder
  // each keep their own report.
  COutputNameClaims& claims = run.Claims();
  // The claim may change reportPath to a free name, so it has to come before the report is created
  // under that path.
  claims.ClaimCopyName(reportPath);

  CHtmlReportFile report;
  if (!report.Create(reportPath, u"Folinar plug-in for Adobe Acrobat", u"Folinar Document Splitting Report"))
    claims.Release(reportPath);
  report.WriteSection(u"Splitting Settings");
  CStringArrayW settings;
  command.DescribeSettings(settings);
  report.WriteBulletList(settings);
  report.WriteRule();

  HostCab snapshot(ASCabNew());
  command.SaveToCab(snapshot.get());

  // Every input of the list, and every output written so far, is kept from
  // the outputs of the files that follow, also when overwriting is on.
  CStringArrayW reserved;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) reserved.Add(files[i]);

  int succeeded = 0;
  for (INT_PTR i = 0; i < files.GetSize(); ++i) {
    const CStringW& path = files[i];
    CSplitCommand fileCommand;
    fileCommand.LoadFromCab(snapshot.get());
    // With inputs a and b, where a gave a1 and a2, the command for b gets a, b, a1 and a2.
    fileCommand.ReservedPaths.Copy(reserved);
    CStringW line = u"Splitting file: " + GetFileName(path);
    report.WriteSection(line);

    CAcrobatDoc document;
    if (!document.OpenDocument(path)) {
      // The host's reason, where it gave one (a password, a repair that
      // found nothing to work on).
      CStringW reason;
      if (document.LastOpenError()) reason = u" " + HostErrorText(document.LastOpenError());
      report.WriteError(u"Cannot open input file " + path + u"." + reason);
      report.WriteRule();
      continue;
    }
    // Pages are copied out of the document: copying and access must be allowed.
    if (document.RequestDocPermission(PDPermReqOprCopy) != PDPermReqGranted ||
        document.RequestDocPermission(PDPermReqOprAccessible) != PDPermReqGranted) {
      report.WriteError(u"ERROR: Document permission do not allow splitting the file.");
      continue;
    }
    bool split = fileCommand.SplitDocument(run, document);
    // Outputs are gathered before the result is looked at, so names left by a failed or stopped
    // split are reserved for later files too. An entry with an empty name was never given a path
    // and is passed over.
    CStringArrayW outputs;
    for (INT_PTR k = 0; k < fileCommand.OutputDocuments.GetSize(); ++k) {
      const CStringW& output = fileCommand.OutputDocuments[k].FilenameW;
      if (output.IsEmpty()) continue;
      outputs.Add(output);
      reserved.Add(output);
    }
    // A stop ends the batch; it is no error of this file.
    if (!split && fileCommand.Cancelled) {
      report.WriteParagraph(u"Processing has been canceled by the user");
      break;
    }
    if (!split) {
      report.WriteError(u"Cannot split the file " + path + u".");
      if (!fileCommand.FailureReason.IsEmpty()) report.WriteError(fileCommand.FailureReason);
      report.WriteRule();
      continue;
    }
    ++succeeded;
    CStringArrayW facts;
    facts.Add(u"Full path: " + path);
    line.Format(u"Number of pages: %d", document.GetPageCount());
    facts.Add(line);
    int bookmarks = 0;
    // A count that fails is reported as 0 bookmarks; the split itself still stands.
    if (!document.CountBookmarks(bookmarks)) bookmarks = 0;
    line.Format(u"Number of bookmarks: %d", bookmarks);
    facts.Add(line);
    line.Format(u"Number of output files generated: %d", static_cast<int>(fileCommand.OutputDocuments.GetSize()));
    facts.Add(line);
    report.WriteBulletList(facts);
    report.WriteMessage(u"List of output files:");
    report.WriteNumberedList(outputs);
    // Mail failures do not undo the success counted above: the outputs exist and were merely not
    // sent.
    for (INT_PTR k = 0; k < fileCommand.MailFailures.GetSize(); ++k) {
      report.WriteError(fileCommand.MailFailures[k]);
      if (mailFailures) mailFailures->Add(fileCommand.MailFailures[k]);
    }
    report.WriteRule();
  }
  report.Close();
  return succeeded;
}
