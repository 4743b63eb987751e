#include "pageops/AssignPageLabels.h"

#include "common/Filename.h"
#include "common/LanguageTable.h"
#include "common/PIMain.h"
#include "common/Run.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgCreatePageLabels.h"
#include "pageops/PageLabelSettings.h"
#include "reports/HtmlReportFile.h"
#include "selection/PageLabelSearchSettings.h"
#include "selection/PageLabelsFromText.h"

bool WritePageLabelsReport(CRun& run, CAcrobatDoc& doc, const CPageLabelSettings& settings,
                           const CStringArrayW& missing, CStringW& path, CStringW& failure) {
  CStringW folder;
  if (!GetAppDataFolder(folder)) {
    failure = u"The report could not be written: the application data folder was not found";
    return false;
  }
  // Claimed, not merely found free: a run beside this one may write its
  // report into the same folder.
  CStringW claimed = folder + kPathSeparatorText + u"Creating Pages Labels Report.htm";
  COutputNameClaims& claims = run.Claims();
  claims.ClaimFileName(claimed);
  path = claimed;
  CHtmlReportFile report;
  const char16_t* title = u"Folinar Page Label Creating Report";
  if (!report.Create(path, title, title)) {
    claims.Release(claimed);
    failure = NotWrittenText(u"The report", claimed, report);
    return false;
  }
  report.WriteRule();
  CStringW documentPath;
  doc.GetFilePath(documentPath);
  report.WriteSection(u"Processing Document: " + documentPath);
  report.WriteRaw(u"<h2>Page Label Style Settings</h2>\n<ul>\n");
  const struct {
    bool on;
    const char16_t* name;
    const CStringW* value;
  } items[] = {
      {settings.FindRegularNumbers, u"Search for regular numbers such as 1,2,3,4...", nullptr},
      {settings.FindRoman, u"Search for roman numerals such as (ii) or (vii)", nullptr},
      {settings.FindAlpha1, u"Search for alphanumeric labels such as A-1 or B-25", nullptr},
      {settings.FindAlphaWithBrackets, u"Search for alphanumeric labels such as A-15(1) or B-45(2)", nullptr},
      {settings.FindAlpha2, u"Search for alphanumeric labels such as A&B-2 or C&B-15", nullptr},
      {settings.FindCustom, u"Custom search pattern", &settings.CustomPattern},
      {!settings.Prefix.IsEmpty(), u"Insert this text before each page label", &settings.Prefix},
      {!settings.Suffix.IsEmpty(), u"Append this text after each page label", &settings.Suffix},
      {settings.AppendToExisting, u"Append a found page label to the existing page label", nullptr},
      {settings.RemoveSpaces, u"Remove all spaces from page label text", nullptr},
  };
  for (const auto& item : items)
    if (item.on) report.WriteValue(item.name, item.value ? item.value->GetString() : u"");
  report.WriteRaw(u"</ul>\n<h2>Pages where labels where not found according to the processing settings:</h2>\n<ul>\n");
  for (int i = 0; i < static_cast<int>(missing.GetSize()); ++i) report.WriteValue(u"Page", missing[i]);
  report.WriteRaw(u"</ul>\n");
  report.WriteRule();
  if (report.Close()) return true;
  failure = NotWrittenText(u"The report", claimed, report);
  return false;
}

void OnAssignPageLabelsByTextSearch(void*) {
  CAcrobatDoc doc(true);
  // The menu item waits for a document; a call without one does nothing.
  if (!doc.GetPDDoc()) return;
  if (doc.RequestDocPermission(PDPermReqOprModify) != 0) {
    ShowLangAlert("IDS_SECURITY_NOT_PERMITING", u"");
    return;
  }
  CPageLabelSettings& stored = GetPageLabelSettings();
  CDlgCreatePageLabels dialog;
  dialog.m_settings = stored;
  if (dialog.DoModal() != IDOK) return;
  stored = dialog.m_settings;

  // The labelling and its report are one run.
  CRun run;
  CPageLabelSearchSettings search;
  stored.ToSearchSettings(search);
  // The page panel closed while the pages are searched; the thumbnails,
  // which show the new labels, open with the report.
  if (AVDoc shown = AVAppGetActiveDoc()) AVDocSetViewMode(shown, PDUseNone);
  CStringArrayW missing;
  int labelled = 0;
  if (!SearchDocumentText(doc, search, missing, labelled)) {
    AVAlertNote("Operation did not complete successfully.");
    return;
  }
  // Both counts are of what the search did: the pages labelled, and the
  // pages that kept their labels.
  const int notFound = static_cast<int>(missing.GetSize());
  CStringA summary;
  summary.Format("%d page(s) have been assigned new page label(s).\nPages label(s) were not detected in %d page(s).",
                 labelled, notFound);
  AVAlertNote(summary);
  if (notFound == 0 || !AVAlertConfirm("Do you want to display a processing report?")) return;
  CStringW report;
  CStringW failure;
  // The labels stay; the report asked for and not written fails the item.
  if (!WritePageLabelsReport(run, doc, stored, missing, report, failure)) {
    ReportOperationFailed(failure);
    return;
  }
  ShellExecuteQuoted(report, u"open", nullptr, SW_SHOW);
  if (AVDoc shown = AVAppGetActiveDoc()) AVDocSetViewMode(shown, PDUseThumbs);
}
