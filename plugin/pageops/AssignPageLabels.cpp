#include "pageops/AssignPageLabels.h"

#include "common/Filename.h"
#include "common/LanguageTable.h"
#include "common/PIMain.h"
#include "common/SystemUtils.h"
#include "common/TextFile.h"
#include "common/UniqueNames.h"
#include "document/AcrobatDoc.h"
#include "pageops/DlgCreatePageLabels.h"
#include "pageops/PageLabelSettings.h"
#include "reports/HtmlReportFile.h"
#include "selection/PageLabelSearchSettings.h"
#include "selection/PageLabelsFromText.h"

bool WritePageLabelsReport(CAcrobatDoc& doc, const CPageLabelSettings& settings, const CStringArrayW& missing,
                           CStringA& path, CStringW& failure) {
  CStringW folder;
  if (!GetAppDataFolder(folder)) {
    failure = u"The report could not be written: the application data folder was not found";
    return false;
  }
  // Claimed, not merely found free: a run beside this one may write its
  // report into the same folder.
  CStringW claimed = folder + kPathSeparatorText + u"Creating Pages Labels Report.htm";
  COutputNameClaims claims;
  claims.ClaimFileName(claimed);
  path = ToNarrow(claimed);
  CHtmlReportFile report;
  const char* title = "Folinar Page Label Creating Report";
  if (!report.CreateA(path, title, title)) {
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
    const char* name;
    const CStringA* value;
  } items[] = {
      {settings.FindRegularNumbers, "Search for regular numbers such as 1,2,3,4...", nullptr},
      {settings.FindRoman, "Search for roman numerals such as (ii) or (vii)", nullptr},
      {settings.FindAlpha1, "Search for alphanumeric labels such as A-1 or B-25", nullptr},
      {settings.FindAlphaWithBrackets, "Search for alphanumeric labels such as A-15(1) or B-45(2)", nullptr},
      {settings.FindAlpha2, "Search for alphanumeric labels such as A&B-2 or C&B-15", nullptr},
      {settings.FindCustom, "Custom search pattern", &settings.CustomPattern},
      {!settings.Prefix.IsEmpty(), "Insert this text before each page label", &settings.Prefix},
      {!settings.Suffix.IsEmpty(), "Append this text after each page label", &settings.Suffix},
      {settings.AppendToExisting, "Append a found page label to the existing page label", nullptr},
      {settings.RemoveSpaces, "Remove all spaces from page label text", nullptr},
  };
  for (const auto& item : items)
    if (item.on) report.WriteValueA(item.name, item.value ? item.value->GetString() : "");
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
    ShowLangAlert("IDS_SECURITY_NOT_PERMITING", "");
    return;
  }
  CPageLabelSettings& stored = GetPageLabelSettings();
  CDlgCreatePageLabels dialog;
  dialog.m_settings = stored;
  if (dialog.DoModal() != IDOK) return;
  stored = dialog.m_settings;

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
  CStringA report;
  CStringW failure;
  // The labels stay; the report asked for and not written fails the item.
  if (!WritePageLabelsReport(doc, stored, missing, report, failure)) {
    ReportOperationFailed(ToNarrow(failure));
    return;
  }
  ShellExecuteQuotedA(report, "open", nullptr);
  if (AVDoc shown = AVAppGetActiveDoc()) AVDocSetViewMode(shown, PDUseThumbs);
}
