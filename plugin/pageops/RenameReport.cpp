/*
 * Handles what follows a rename job: running a shell script with the input and output paths
 * exported to it, and telling the user how the job went. A short question with the totals comes
 * first, and the full report text is built from the job's counts and lists only when the user
 * agrees to see it.
 */
#include "pageops/RenameReport.h"

#include "HostAPI.h"
#include "common/AcrobatDialog.h"
#include "common/ShellScript.h"
#include "mfc/CTime.h"
#include "pageops/RenameReview.h"
#include "reports/ReportDialogs.h"
#include "win/FsPath.h"

namespace {

std::string FsOrEmpty(const CStringW& path) { return path.IsEmpty() ? std::string() : FsPathFromWin(path); }

}  // namespace

bool RunPostRenameScript(const CStringW& script, const CStringW& inputPath, const CStringW& outputPath,
                         CStringW* scriptPath) {
  // The paths reach the script as variables in file-system form; an empty path skips the
  // conversion and is passed on as an empty string.
  std::string exports = ShellExportLine("OUTPUTDOCUMENT", FsOrEmpty(outputPath));
  exports += ShellExportLine("INPUTDOCUMENT", FsOrEmpty(inputPath));
  // The script file's bytes are UTF-8.
  return RunShellScript(exports, ToNarrow(script).GetStdString(), scriptPath);
}

CStringW BuildRenameReport(const CRenameJob& job) {
  // Derived from the counts, not from the length of the Renamed list: with 10 files, 2 skipped and
  // 1 failed it is 7.
  int renamed = job.Total - (job.Skipped + job.Failed);
  CStringW text = u"FOLINAR - FILE PROCESSING REPORT\r\n\r\n";
  CStringW line;
  line.Format(u"Software Build Date: %s\r\n", kFolinarBuildDateW);
  text += line;
  // The %s here takes a plain pointer; the temporary string behind it lives until the statement
  // ends.
  line.Format(u"Processing Date: %s\r\n", CTime::GetCurrentTime().Format(u"%c").GetString());
  text += line;
  line.Format(u"Total number of input files selected: %d\r\n", job.Total);
  text += line;
  line.Format(u"Number of files renamed: %d\r\n", renamed);
  text += line;
  line.Format(u"Number of files skipped (no valid filename generated): %d\r\n", job.Skipped);
  text += line;
  line.Format(u"Number of files failed (files may be locked by another application): %d\r\n\r\n", job.Failed);
  text += line;
  if (job.Problems.GetSize() > 0) {
    text += u"List of files that were skipped or failed to be renamed:\r\n\r\n";
    for (INT_PTR i = 0; i < job.Problems.GetSize(); ++i) {
      line.Format(u"%d. %s\r\n", static_cast<int>(i + 1), job.Problems[i].GetString());
      text += line;
    }
    text += u"\r\n\r\n";
  }
  if (job.Renamed.GetSize() > 0) {
    text += u"List of files that have been renamed:\r\n\r\n";
    for (INT_PTR i = 0; i < job.Renamed.GetSize(); ++i) {
      line.Format(u"%d. %s\r\n", static_cast<int>(i + 1), job.Renamed[i].GetString());
      text += line;
    }
  }
  text += u"\r\n------ END OF REPORT ------";
  return text;
}

void WriteRenameReport(const CRenameJob& job) {
  // Must be computed as in BuildRenameReport, or the question and the log would disagree.
  int renamed = job.Total - (job.Skipped + job.Failed);
  CStringA question;
  question.Format(
      "%d file(s) out of %d have been renamed.\n%d document(s) have been skipped or failed.\nDo you want to open a "
      "processing log for review?",
      renamed, job.Total, job.Skipped + job.Failed);
  if (!AVAlertConfirm(question)) return;
  CDlgPlainReport dialog;
  dialog.m_text = BuildRenameReport(job);
  dialog.DoModal();
}
