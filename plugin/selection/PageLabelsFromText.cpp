#include "selection/PageLabelsFromText.h"

#include <string>
#include <vector>

#include "common/ActivityLog.h"
#include "common/SystemUtils.h"
#include "document/AcrobatDoc.h"
#include "document/AcrobatPage.h"
#include "document/ScopedMonitor.h"
#include "selection/PageLabelSearchSettings.h"
#include "common/RegularExpression.h"
#include "selection/WordFinderHolder.h"

bool SearchDocumentText(CAcrobatDoc& doc, const CPageLabelSearchSettings& settings, CStringArrayW& missing) {
  missing.RemoveAll();
  if (!doc.GetPDDoc()) return false;
  int count = doc.GetPageCount();
  CWordFinderHolder words(doc.GetPDDoc());
  CRegularExpression regex;
  if (!regex.CompileSearchTextW(settings.Pattern, true, settings.MatchCase, settings.WholeWords)) {
    LogLine(CStringA("Page labels: the pattern \"") + ToNarrow(settings.Pattern) +
            "\" does not compile: " + regex.GetErrorText());
    return false;
  }
  ScopedMonitor monitor(doc, true);
  monitor.Begin(count, "Searching document text...");
  monitor.SetValue(0);
  void* cancelData = nullptr;
  CancelProc cancel = AVAppGetCancelProc(&cancelData);
  bool ok = true;
  DURING
    std::vector<CStringW> existing;
    if (settings.AppendToExisting) {
      existing.resize(static_cast<size_t>(count));
      for (int i = 0; i < count; ++i) doc.GetPageLabel(i, existing[static_cast<size_t>(i)]);
    }
    for (int i = 0; i < count && ok; ++i) {
      monitor.SetValue(i + 1);
      if (cancel && cancel(cancelData)) ASRaise(UserCancelError());
      CAcrobatPage page;
      if (!doc.GetPage(page, i)) continue;
      CStringW text;
      if (!page.GetTextInRects(words.get(), settings.Areas, settings.Areas.GetSize() > 0, text, true, 0.5)) continue;
      CStringArrayW matches;
      regex.FindAllW(text, matches);
      if (regex.GetLastExecError() != 0) {
        LogLine(CStringA("Page labels stopped: the pattern \"") + ToNarrow(settings.Pattern) +
                "\" failed on the text of page " + CStringA(std::to_string(i + 1).c_str()) + ": " +
                regex.GetLastExecErrorText());
        ok = false;
        break;
      }
      CStringW label;
      if (matches.GetSize() > 0) {
        CStringW found = matches[0];
        found.Trim();
        label = settings.Prefix + found + settings.Suffix;
        if (settings.RemoveSpaces) label.Remove(u' ');
        if (settings.AppendToExisting) label = existing[static_cast<size_t>(i)] + label;
      } else {
        label = CStringW(std::to_string(i + 1).c_str());
        CStringW line = label;
        CStringW trimmed = text;
        trimmed.Trim();
        if (trimmed.IsEmpty()) line += u" (search area is blank)";
        missing.Add(line);
      }
      doc.SetPageLabelPrefix(i, label, false);
    }
  HANDLER
    ok = false;
  END_HANDLER
  monitor.End();
  return ok;
}
